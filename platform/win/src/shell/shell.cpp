// SHELL: FindExecutable and ShellExecute over the desktop's associations; started children as
// tasks with proxy windows.
//
// Guesses: instance handles are unique within this process only (0x7000-0x7FFF); the proxy never
// raises the application's real window.
#include "win/shellapi.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "win/kernel_module.h"
#include "win/user.h"
#include "winplat/dos_path.h"
#include "winplat/handle_table.h"
#include "winplat/log.h"
#include "winplat/shell.h"
#include "winplat/toolhelp.h"
#include "winplat/user.h"

// Finds the desktop program for a document and starts it, giving the caller an instance handle as
// if a Windows task had been started. A DOS path goes through find_for to a Linux path and an
// association, then start expands the Exec line, spawns the program and records a ShellChild with
// a task and an off-screen proxy window. An idle step later calls reap_children, which removes all
// three once the process has ended. The state is shared through shell(), with no locking.
extern char** environ;

namespace win {
namespace {

constexpr size_t result_max = 80;  // FindExecutable's lpResult, with the NUL

struct ShellState {
  AssociationSource source;
  // Error codes are small numbers returned in the same type, so handles from 0x7000 up cannot be
  // mistaken for one.
  HandleTable<ShellChild> children{0x7000, 0x7FFF};
  // -1 while no idle step is registered; start adds one with the first child and reset_shell takes
  // it away.
  int idle_id = -1;
  ATOM proxy_class = 0;
};

ShellState& shell() {
  static ShellState s;
  return s;
}

// Runs a program and returns what it printed on stdout (first line, trimmed); "" on failure.
std::string capture_line(const std::vector<std::string>& argv) {
  int fds[2];
  // Close-on-exec keeps the pipe's own descriptors out of the child; the copy that dup2 makes as
  // descriptor 1 loses that flag and stays open.
  if (::pipe2(fds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(fds[1]);
  // The parent's write end has to be closed by now, or the read loop would not see the end of the
  // output after the child exits.
  std::string out;
  if (rc == 0) {
    char buf[512];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0 && out.size() < 4096) out.append(buf, size_t(n));
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Output of a program that failed or was killed does not count, so an error text cannot pass
    // for an answer.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out.clear();
  }
  ::close(fds[0]);
  size_t end = out.find('\n');
  if (end != std::string::npos) out.resize(end);
  while (!out.empty() && (out.back() == ' ' || out.back() == '\r')) out.pop_back();
  return out;
}

// A program or launcher of its own: executable bit, ELF or "#!" start, or a desktop entry.
bool is_runnable(const std::string& linux_path) {
  struct stat st{};
  if (::stat(linux_path.c_str(), &st) == 0 && (st.st_mode & 0111)) return true;
  if (linux_path.size() >= 8 && strcasecmp(linux_path.c_str() + linux_path.size() - 8, ".desktop") == 0)
    return true;
  // A file that cannot be opened reads 0 bytes and counts as not runnable.
  std::ifstream in(linux_path, std::ios::binary);
  char head[4] = {};
  in.read(head, 4);
  // The literal is split because "\x7fE" would be read as one longer hex escape, E being a hex
  // digit.
  return (in.gcount() >= 4 && std::memcmp(head, "\x7f" "ELF", 4) == 0) ||
         (in.gcount() >= 2 && head[0] == '#' && head[1] == '!');
}

// argv[0] searched in PATH; "" when not found.
std::string find_program(const std::string& name) {
  // A name with a slash is tested as it stands and not searched in PATH.
  if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0 ? name : "";
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty PATH element means the current directory.
    std::string p = (dir.empty() ? "." : dir) + "/" + name;
    if (::access(p.c_str(), X_OK) == 0) return p;
  }
  return {};
}

// The Exec value of a desktop entry found in the XDG data folders.
std::string desktop_exec(const std::string& entry) {
  std::vector<std::string> dirs;
  // The user's folder is put before the system ones, so the user's own entry wins. An empty
  // XDG_DATA_HOME counts as unset.
  if (const char* home = std::getenv("XDG_DATA_HOME"); home && *home) dirs.push_back(home);
  else if (const char* h = std::getenv("HOME")) dirs.push_back(std::string(h) + "/.local/share");
  const char* data = std::getenv("XDG_DATA_DIRS");
  std::stringstream ds(data && *data ? data : "/usr/local/share:/usr/share");
  for (std::string d; std::getline(ds, d, ':');)
    if (!d.empty()) dirs.push_back(d);
  for (const auto& d : dirs) {
    std::ifstream in(d + "/applications/" + entry);
    if (!in) continue;
    bool in_entry = false;
    for (std::string line; std::getline(in, line);) {
      // An entry can hold further groups with Exec lines of their own, such as desktop actions;
      // the flag limits the search to the main group.
      if (!line.empty() && line[0] == '[') in_entry = line.rfind("[Desktop Entry]", 0) == 0;
      else if (in_entry && line.rfind("Exec=", 0) == 0) return line.substr(5);
    }
  }
  return {};
}

LRESULT CALLBACK proxy_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of the command internally, so they are masked off before
      // the comparison.
      if ((wp & 0xFFF0) == SC_CLOSE) {
        for (const auto& c : shell_children())
          if (c.proxy == hwnd && c.pid > 0) {
            WIN_LOG("shell", "close %d", c.pid);
            ::kill(c.pid, SIGTERM);
          }
        // The default handling is skipped so the proxy outlives the request: the program may take
        // time to end or refuse, and reap_children destroys the window when the process is gone.
        return 0;
      }
      break;
    case WM_ERASEBKGND:
      // Claims that the background is erased; nothing is drawn in this window.
      return 1;
    case WM_PAINT:
      // Without validation the update region would stay and WM_PAINT would come again and again.
      ValidateRect(hwnd, nullptr);
      return 0;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

HWND make_proxy(const std::string& title) {
  auto& s = shell();
  WNDCLASS wc{};
  // The class is registered on the first call only; later proxies find it by name.
  if (!GetClassInfo(nullptr, "ShellChild", &wc)) {
    wc = WNDCLASS{};
    wc.lpfnWndProc = proxy_proc;
    wc.lpszClassName = "ShellChild";
    s.proxy_class = register_system_class(wc);
  }
  // The window has no size and lies far off the screen, yet is visible to the window manager's own
  // rules.
  return CreateWindow("ShellChild", title.c_str(), WS_POPUP | WS_VISIBLE, -32000, -32000, 0, 0,
                      nullptr, nullptr, nullptr, nullptr);
}

std::string base_module_name(const std::string& program) {
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole name.
  // "/usr/bin/soffice.bin" gives "soffice", and "/usr/bin/libreoffice" is cut to "libreoff".
  std::string base = program.substr(program.find_last_of('/') + 1);
  size_t dot = base.find('.');
  // A leading dot is kept, as cutting there would leave an empty name.
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  return base.substr(0, 8);
}

// FindExecutable's work: the Linux path and the association, or an error code.
struct Found {
  int error = 0;
  std::string linux_path;
  Association assoc;
};

Found find_for(LPCSTR file, LPCSTR directory) {
  Found f;
  if (!file || !*file) {
    f.error = SE_ERR_FNF;
    return f;
  }
  std::string dos = file;
  // A drive letter or a leading slash makes the path stand alone. Otherwise the directory is put
  // in front: "a.txt" with "C:\DOCS" becomes "C:\DOCS\a.txt".
  bool relative = !(dos.size() >= 2 && dos[1] == ':') && dos[0] != '\\' && dos[0] != '/';
  if (relative && directory && *directory) {
    std::string dir = directory;
    if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
    dos = dir + dos;
  }
  auto r = dos::resolve(dos);
  if (!r.ok()) {
    // Any failure other than a missing file is reported as a missing path.
    f.error = r.dos_error == dos::ERR_FILE_NOT_FOUND ? SE_ERR_FNF : SE_ERR_PNF;
    return f;
  }
  if (!r.path.exists || r.path.is_dir) {
    f.error = SE_ERR_FNF;
    return f;
  }
  f.linux_path = r.path.linux_path;
  // Programs and launchers are refused before any association is asked for, so only documents go
  // further.
  if (is_runnable(f.linux_path)) {
    f.error = SE_ERR_NOASSOC;
    return f;
  }
  // A source set by set_association_source replaces the desktop's lookup entirely.
  f.assoc = shell().source ? shell().source(f.linux_path) : mime_association(f.linux_path);
  // A path may have at most 79 characters, which with the NUL fills the 80 bytes that
  // FindExecutable may write. An empty program is turned down as well.
  if (f.assoc.error == 0 && (f.assoc.program.empty() || f.assoc.program.size() >= result_max))
    f.assoc.error = SE_ERR_NOASSOC;
  f.error = f.assoc.error;
  return f;
}

HINSTANCE code(int error) { return vok_make_handle<HINSTANCE>(WORD(error)); }

HINSTANCE start(const Association& assoc, const std::string& linux_path, const std::string& url) {
  auto argv = expand_exec(assoc.exec, linux_path, url);
  if (argv.empty()) return code(SE_ERR_NOASSOC);
  if (log::enabled("shell")) {
    std::string line = "exec";
    for (const auto& a : argv) line += " " + a;
    log::write("shell", "%s", line.c_str());
  }
  int pid = spawn_process(argv);
  // spawn_process returns a negated errno value, which is reduced here to access denied or file
  // not found.
  if (pid < 0) return code(pid == -EACCES || pid == -EPERM ? SE_ERR_ACCESSDENIED : SE_ERR_FNF);
  auto& s = shell();
  auto child = std::make_unique<ShellChild>();
  // The object moves into the table below but stays at the same address, so c remains usable for
  // filling in the rest.
  ShellChild* c = child.get();
  c->pid = pid;
  uint16_t value = s.children.add(std::move(child));
  // The table gives 0 when it has no handle left. The program is already running then, so it is
  // ended and waited for, since no record would remain to reap it.
  if (!value) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    return code(SE_ERR_OOM);
  }
  c->instance = vok_make_handle<HINSTANCE>(value);
  std::string name = base_module_name(assoc.program.empty() ? argv[0] : assoc.program);
  c->task = add_task(GetCurrentTask(), c->instance, c->instance, name);
  c->proxy = make_proxy(name);
  if (c->proxy) SetActiveWindow(c->proxy);
  // One step serves all children. It tells the idle loop that something happened only when a reap
  // changed the number of children.
  if (s.idle_id < 0)
    s.idle_id = add_idle_step([](const IdleInfo&) {
      size_t before = shell().children.size();
      reap_children();
      return shell().children.size() != before;
    });
  return c->instance;
}

}  // namespace

void set_association_source(AssociationSource source) { shell().source = std::move(source); }

Association mime_association(const std::string& linux_path) {
  Association a;
  // The error stands until the last step has succeeded, so each early return below reports no
  // association.
  a.error = SE_ERR_NOASSOC;
  std::string type = capture_line({"xdg-mime", "query", "filetype", linux_path});
  if (type.empty()) return a;
  std::string entry = capture_line({"xdg-mime", "query", "default", type});
  // The entry is appended to a folder path in desktop_exec, so a name with a slash is refused to
  // keep the lookup in the applications folders.
  if (entry.empty() || entry.find('/') != std::string::npos) return a;
  std::string exec = desktop_exec(entry);
  if (exec.empty() || !split_exec(exec, &a.exec) || a.exec.empty()) return a;
  a.program = find_program(a.exec[0]);
  if (a.program.empty()) return a;
  a.error = 0;
  return a;
}

bool split_exec(const std::string& exec, std::vector<std::string>* out) {
  out->clear();
  std::string cur;
  // have marks an argument as begun even when it is empty, so "" in quotes yields an empty
  // argument while repeated blanks yield none.
  bool have = false, quoted = false;
  for (size_t i = 0; i < exec.size(); ++i) {
    char c = exec[i];
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\' && i + 1 < exec.size() && std::strchr("\"`$\\", exec[i + 1])) {
        cur += exec[++i];
      } else {
        cur += c;
      }
    } else if (c == '"') {
      // Quotes do not end an argument: a"b c"d becomes the single argument ab cd.
      quoted = have = true;
    } else if (c == ' ' || c == '\t') {
      if (have) out->push_back(cur);
      cur.clear();
      have = false;
    } else {
      cur += c;
      have = true;
    }
  }
  // An unclosed quote fails the whole line; out may already hold the earlier arguments then and is
  // not to be used.
  if (quoted) return false;
  if (have) out->push_back(cur);
  return true;
}

std::vector<std::string> expand_exec(const std::vector<std::string>& exec, const std::string& target,
                                     const std::string& url) {
  std::vector<std::string> out;
  bool placed = false;
  for (const auto& arg : exec) {
    if (arg == "%f" || arg == "%F" || arg == "%u" || arg == "%U") {
      // The first file code takes the target and later ones vanish. {"gedit", "%U"} with an empty
      // url and /tmp/a.txt gives {"gedit", "/tmp/a.txt"}; with a url, %u and %U take that instead.
      if (!placed) out.push_back((arg == "%u" || arg == "%U") && !url.empty() ? url : target);
      placed = true;
      continue;
    }
    std::string a;
    for (size_t i = 0; i < arg.size(); ++i) {
      if (arg[i] != '%' || i + 1 >= arg.size()) {
        a += arg[i];
      } else if (arg[++i] == '%') {
        a += '%';
      }  // other field codes inside an argument are dropped
    }
    // An argument made only of dropped codes, such as "%i", disappears, while one that was empty
    // from the start is kept.
    if (!a.empty() || arg.empty()) out.push_back(a);
  }
  // An Exec without a field code still gets the file, last.
  if (!placed && !out.empty()) out.push_back(target);
  return out;
}

int spawn_process(const std::vector<std::string>& argv) {
  if (argv.empty()) return -EINVAL;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A session of its own detaches the program from this process's terminal, so a Ctrl+C there does
  // not reach it.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &fa, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
  // posix_spawnp returns the error number itself and does not report through errno. A started
  // child has to be waited for by the caller, which start arranges through the table.
  return rc == 0 ? int(pid) : -rc;
}

HINSTANCE open_with_association(const std::string& linux_path, const std::string& url) {
  // The path is a Linux path already, so find_for and its DOS resolving are not used.
  Association a = shell().source ? shell().source(linux_path) : mime_association(linux_path);
  if (a.error != 0) return code(a.error);
  return start(a, linux_path, url);
}

std::vector<ShellChild> shell_children() {
  std::vector<ShellChild> out;
  // The result is a copy, so a caller may go on using it while children are added or reaped.
  shell().children.for_each([&](uint16_t, const ShellChild& c) { out.push_back(c); });
  return out;
}

void reap_children() {
  auto& s = shell();
  // The ended handles are gathered first and removed after the walk, because removal would change
  // the table while for_each goes through it.
  std::vector<uint16_t> ended;
  s.children.for_each([&](uint16_t value, const ShellChild& c) {
    int status = 0;
    pid_t r = ::waitpid(c.pid, &status, WNOHANG);
    // waitpid gives 0 while the child runs. ECHILD means there is no such child left to wait for,
    // so that record is dropped too.
    if (r == c.pid || (r < 0 && errno == ECHILD)) ended.push_back(value);
  });
  for (uint16_t v : ended) {
    ShellChild* c = s.children.get(v);
    WIN_LOG("shell", "reaped %d", c->pid);
    // Copied out because c is gone after the remove. The window is destroyed last, when its
    // messages no longer find the child in the table.
    HWND proxy = c->proxy;
    remove_task(c->task);
    s.children.remove(v);
    if (proxy && IsWindow(proxy)) DestroyWindow(proxy);
  }
}

void reset_shell() {
  auto& s = shell();
  std::vector<HWND> proxies;
  // Tasks and windows are taken down, but the programs get no signal and go on running.
  s.children.for_each([&](uint16_t, const ShellChild& c) {
    proxies.push_back(c.proxy);
    remove_task(c.task);
  });
  s.children.clear();
  for (HWND h : proxies)
    if (h && IsWindow(h)) DestroyWindow(h);
  if (s.idle_id >= 0) remove_idle_step(s.idle_id);
  s.idle_id = -1;
  // With no source set, lookups use mime_association again.
  s.source = nullptr;
}

}  // namespace win

using namespace win;

HINSTANCE FindExecutable(LPCSTR file, LPCSTR directory, LPSTR result) {
  Found f = find_for(file, directory);
  // Emptied before the error check, so a caller gets an empty string on failure.
  if (result) result[0] = 0;
  WIN_LOG("shell", "FindExecutable %s -> %d", file ? file : "(null)", f.error);
  if (f.error != 0) return code(f.error);
  if (result) std::memcpy(result, f.assoc.program.c_str(), f.assoc.program.size() + 1);
  // Values above 32 mean success, and 33 is the smallest of them; no program is started here, so
  // there is no instance to return.
  return code(33);
}

HINSTANCE ShellExecute(HWND, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                       int) {
  // A null or empty operation means open, the single operation supported, in any letter case.
  if (operation && *operation && strcasecmp(operation, "open") != 0) return code(SE_ERR_NOASSOC);
  // Only documents are opened, so parameters meant for a program are refused instead of being
  // dropped silently.
  if (parameters && *parameters) return code(SE_ERR_NOASSOC);
  Found f = find_for(file, directory);
  WIN_LOG("shell", "ShellExecute %s -> %d", file ? file : "(null)", f.error);
  if (f.error != 0) return code(f.error);
  return start(f.assoc, f.linux_path, {});
}
