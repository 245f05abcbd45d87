/*
 * Keeps the process's open tasks in one map keyed by number. A caller's area holds a magic word at
 * offset 0 and the task number at offset 4; creating writes both, finding checks both, and
 * destroying zeroes the area, so a later lookup through it gives nullptr.
 */
#include "api/task.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include "util/bytes.h"
#include "vista/vista.h"
#include "winplat/machine.h"

namespace vista {

namespace {
constexpr uint32_t kTaskMagic = 0x4B545356;  // "VSTK"

std::map<uint32_t, std::unique_ptr<Task>>& tasks() {
  static std::map<uint32_t, std::unique_ptr<Task>> t;
  return t;
}
// Numbers start at 1 and are not handed back, so an old copy of an area does not find a newer
// task.
uint32_t g_next_task = 1;
}  // namespace

Task* find_task(const VS_TASK* area) {
  if (!area || get_u32(area->area) != kTaskMagic) return nullptr;
  auto it = tasks().find(get_u32(area->area + 4));
  return it == tasks().end() ? nullptr : it->second.get();
}

Task* create_task(VS_TASK* area) {
  auto t = std::make_unique<Task>();
  t->id = g_next_task++;
  std::memset(area->area, 0, sizeof area->area);
  put_u32(area->area, kTaskMagic);
  put_u32(area->area + 4, t->id);
  Task* raw = t.get();
  tasks()[t->id] = std::move(t);
  return raw;
}

void destroy_task(VS_TASK* area) {
  if (Task* t = find_task(area)) tasks().erase(t->id);
  std::memset(area->area, 0, sizeof area->area);
}

std::vector<Task*> all_tasks() {
  std::vector<Task*> out;
  for (auto& [id, t] : tasks()) out.push_back(t.get());
  return out;
}

std::string registry_dir() {
  // A variable that is set but empty counts as unset.
  if (const char* e = std::getenv("VOK_VISTA_USERS"); e && *e) return e;
  const std::string& run = win::machine().run_dir;
  return (run.empty() ? std::string("/tmp") : run) + "/vista-users";
}

}  // namespace vista
