// Paths the callers give the engine: DOS paths ("C:\VOK\DB", drive letters through the machine
// file) or Linux paths. Each component is found without regard to case.
// TODO: a relative DOS path is taken from the process's directory, not the task's current one.
#pragma once

#include <string>

namespace vista {

// The Linux path of a DOS or Linux path; components that exist are spelt as stored.
std::string to_linux_path(const std::string& path);
// The entry of dir named `name` without regard to case, or dir/name when there is none.
std::string find_in_dir(const std::string& dir, const std::string& name);

}  // namespace vista
