// Paths the callers give the engine: DOS paths ("C:\VOK\DB", resolved by the platform's path
// service against the task's drives and current directory) or Linux paths (from "/", for tools and
// tests). Each component is found without regard to case.
#pragma once

#include <string>

namespace vista {

// The Linux path of a DOS or Linux path; components that exist are spelt as stored.
std::string to_linux_path(const std::string& path);
// The entry of dir named `name` (a DOS name), found as the path service finds a component; dir/name
// when there is none. Every file of a database is named through it.
std::string find_in_dir(const std::string& dir, const std::string& name);

}  // namespace vista
