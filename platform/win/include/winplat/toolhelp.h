// The task list TOOLHELP walks, beside KERNEL's own task (GetCurrentTask): tasks that the platform
// adds for its service tasks and for started applications. Values 0x6000-0x60FF.
#pragma once

#include <string>
#include <vector>

#include "win/types.h"

namespace win {

struct TaskRecord {
  HTASK task = nullptr;
  HTASK parent = nullptr;
  HINSTANCE instance = nullptr;
  HMODULE module = nullptr;
  std::string module_name;  // capitals, at most 8 characters
};

// Adds a task; its handle, or 0 when the list is full. The name is cut to 8 characters and put in
// capitals.
HTASK add_task(HTASK parent, HINSTANCE instance, HMODULE module, const std::string& module_name);
// Removes an added task; false when it is not one.
bool remove_task(HTASK task);
bool task_alive(HTASK task);
// The walk as TOOLHELP gives it: the program's own task first, then the added ones in creation
// order. Ended children are reaped first.
std::vector<TaskRecord> task_list();

// Forgets every added task (test isolation).
void reset_toolhelp();

}  // namespace win
