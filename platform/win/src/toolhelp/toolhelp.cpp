// TOOLHELP's task walk over KERNEL's task and the platform's added tasks.
#include "win/toolhelp.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "win/kernel_module.h"
#include "winplat/handle_table.h"
#include "winplat/log.h"
#include "winplat/module.h"
#include "winplat/program.h"
#include "winplat/shell.h"
#include "winplat/toolhelp.h"

namespace win {
namespace {

// Keeps the added tasks and lists them in creation order after the program's own task. The handle
// table owns the records, while order and sequence_of map between creation sequence and handle
// value, so adding or removing a task must update all three. TaskFirst and TaskNext rebuild the
// list on each call and carry their position in the caller's hNext, so no walk state is kept here.
struct TaskState {
  HandleTable<TaskRecord> tasks{0x6000, 0x60FF};
  std::map<uint64_t, uint16_t> order;  // creation sequence -> value
  std::map<uint16_t, uint64_t> sequence_of;
  // Starts at 1 because walk gives sequence 0 to the program's own task.
  uint64_t next_sequence = 1;
};

TaskState& tasks() {
  static TaskState s;
  return s;
}

// Cuts the name to eight characters and upper-cases only a to z: "notepad32" becomes "NOTEPAD3".
std::string module_key(const std::string& name) {
  std::string s = name.substr(0, 8);
  for (auto& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

// Entries with their creation sequence (the program's task is 0).
std::vector<std::pair<uint64_t, TaskRecord>> walk() {
  reap_children();
  std::vector<std::pair<uint64_t, TaskRecord>> out;
  TaskRecord own;
  own.task = GetCurrentTask();
  own.instance = program_instance();
  own.module = own.instance;
  own.module_name = module_key(module_name(own.instance));
  out.emplace_back(0, own);
  auto& s = tasks();
  for (auto [seq, value] : s.order)
    if (const TaskRecord* r = s.tasks.get(value)) out.emplace_back(seq, *r);
  return out;
}

void fill(LPTASKENTRY te, const TaskRecord& r, uint64_t next_sequence) {
  // The caller's dwSize must survive the memset, since TaskNext checks it again when the same
  // entry is passed back.
  DWORD size = te->dwSize;
  std::memset(te, 0, sizeof *te);
  te->dwSize = size;
  te->hTask = r.task;
  te->hTaskParent = r.parent;
  te->hInst = r.instance;
  te->hModule = r.module;
  std::strncpy(te->szModule, r.module_name.c_str(), MAX_MODULE_NAME);
  te->hNext = (HANDLE)(ULONG_PTR)next_sequence;
}

BOOL give(LPTASKENTRY te, uint64_t from_sequence) {
  auto list = walk();
  for (size_t i = 0; i < list.size(); ++i) {
    // Taking the first task at or after the wanted sequence lets a walk go on when that task has
    // been removed: with 0, 2 and 5 left, asking for 3 gives 5.
    if (list[i].first < from_sequence) continue;
    // After the last task, hNext is one past its sequence, so the next call finds nothing and
    // returns FALSE unless a task was added meanwhile.
    uint64_t next = i + 1 < list.size() ? list[i + 1].first : list[i].first + 1;
    fill(te, list[i].second, next);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

HTASK add_task(HTASK parent, HINSTANCE instance, HMODULE module, const std::string& name) {
  auto& s = tasks();
  auto r = std::make_unique<TaskRecord>();
  r->parent = parent;
  r->instance = instance;
  r->module = module;
  r->module_name = module_key(name);
  TaskRecord* raw = r.get();
  uint16_t value = s.tasks.add(std::move(r));
  if (!value) return nullptr;
  // The handle value is known only once the table has taken the record, so task is filled in
  // through the raw pointer.
  raw->task = vok_make_handle<HTASK>(value);
  uint64_t seq = s.next_sequence++;
  s.order[seq] = value;
  s.sequence_of[value] = seq;
  WIN_LOG("toolhelp", "task %#x added (%s)", value, raw->module_name.c_str());
  return raw->task;
}

bool remove_task(HTASK task) {
  auto& s = tasks();
  uint16_t value = vok_handle_value(task);
  if (!s.tasks.get(value)) return false;
  s.tasks.remove(value);
  // The sequence is looked up through sequence_of, so that entry has to be erased after this one.
  s.order.erase(s.sequence_of[value]);
  s.sequence_of.erase(value);
  WIN_LOG("toolhelp", "task %#x removed", value);
  return true;
}

bool task_alive(HTASK task) { return tasks().tasks.get(vok_handle_value(task)) != nullptr; }

std::vector<TaskRecord> task_list() {
  std::vector<TaskRecord> out;
  for (auto& [seq, r] : walk()) out.push_back(r);
  return out;
}

void reset_toolhelp() {
  auto& s = tasks();
  s.tasks.clear();
  s.order.clear();
  s.sequence_of.clear();
  s.next_sequence = 1;
}

}  // namespace win

BOOL TaskFirst(LPTASKENTRY te) {
  if (!te || te->dwSize != sizeof(TASKENTRY)) return FALSE;
  return win::give(te, 0);
}

BOOL TaskNext(LPTASKENTRY te) {
  if (!te || te->dwSize != sizeof(TASKENTRY)) return FALSE;
  return win::give(te, uint64_t((ULONG_PTR)te->hNext));
}
