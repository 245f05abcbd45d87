// SHELL internals: the association source, the launcher, the started children, for WinHelp and
// tests. Log channel "shell": "exec PROGRAM ARG...", "reaped PID".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "win/types.h"

namespace win {

// What a file opens with. error 0 = found: program is the application's path and exec its desktop
// entry's Exec line split into arguments (field codes %f %F %u %U still in place).
struct Association {
  int error = 0;  // 0, or an SE_ERR_ code
  std::string program;
  std::vector<std::string> exec;
};
using AssociationSource = std::function<Association(const std::string& linux_path)>;
// Replaces the MIME database (tests); nullptr puts it back.
void set_association_source(AssociationSource source);
// The MIME database's answer for a Linux file.
Association mime_association(const std::string& linux_path);

// Splits a desktop entry's Exec value by the Desktop Entry quoting rules; false when malformed.
bool split_exec(const std::string& exec, std::vector<std::string>* out);
// The argument vector for a target: field codes %f %F %u %U become `target` (one argument, %u/%U
// get `url` when not empty), %% a '%', other field codes are dropped.
std::vector<std::string> expand_exec(const std::vector<std::string>& exec, const std::string& target,
                                     const std::string& url = {});

// Starts argv[0] (searched in PATH when it has no '/') with stdin and stdout on /dev/null in a
// session of its own. The pid, or -errno.
int spawn_process(const std::vector<std::string>& argv);

// A started child as a task: its instance handle (> 32), task and proxy window.
struct ShellChild {
  int pid = 0;
  HINSTANCE instance = nullptr;
  HTASK task = nullptr;
  HWND proxy = nullptr;
};
// Opens a Linux file (with a URL form for %u, or "") through its association, as ShellExecute
// does; the instance, or an SE_ERR_ code as its value.
HINSTANCE open_with_association(const std::string& linux_path, const std::string& url);
std::vector<ShellChild> shell_children();
// Collects ended children: their tasks and proxies go. Called by the message loop's idle step and
// by the task walk.
void reap_children();

// Back to power-on: the MIME database as source, children forgotten (not signalled), proxies
// destroyed.
void reset_shell();

}  // namespace win
