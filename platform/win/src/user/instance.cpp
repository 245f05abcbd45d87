// A second instance of the program on the same machine: the first instance publishes its
// program module's classes in "<run dir>/<MODULE>.cls" (its process id first) and listens on the
// datagram socket "<run dir>/<MODULE>.sock"; a later instance reads the classes for
// GetClassInfo(hPrevInstance, ...) and sends "activate HWND" for SetActiveWindow of a window it
// does not have. The first instance activates the window at its next idle point.
// A foreign HWND that happens to equal one of the second instance's own windows reaches its own
// window: a second instance should ask before it creates windows.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "user/user_state.h"
#include "winplat/casemap.h"
#include "winplat/env.h"
#include "winplat/machine.h"
#include "winplat/module.h"
#include "winplat/program.h"
#include "winplat/user.h"

namespace win::user {
namespace {

struct Instance {
  int sock = -1;
  std::string sock_path;
  bool publisher = false;
};

Instance& inst() {
  static Instance s;
  return s;
}

std::string base_path() {
  HINSTANCE prog = program_instance();
  std::string dir = machine().run_dir;
  if (!prog || dir.empty()) return {};
  std::string mod = module_name(prog);
  if (mod.empty()) return {};
  return dir + "/" + mod;
}

bool alive(long pid) { return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM); }

// The publisher's pid in the class file, or 0.
long file_owner(const std::string& path) {
  auto text = env().read_file(path);
  if (!text) return 0;
  return std::strtol(text->c_str(), nullptr, 10);
}

void listen_socket(const std::string& base) {
  Instance& s = inst();
  if (s.sock >= 0) return;
  sockaddr_un addr{};
  std::string path = base + ".sock";
  if (path.size() >= sizeof addr.sun_path) {
    USER_LOG("instance: socket path too long");
    return;
  }
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  ::unlink(path.c_str());
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, path.c_str());
  if (::bind(fd, (sockaddr*)&addr, sizeof addr) != 0) {
    USER_LOG("instance: bind %s: %s", path.c_str(), std::strerror(errno));
    ::close(fd);
    return;
  }
  s.sock = fd;
  s.sock_path = path;
}

}  // namespace

void publish_program_classes(const WindowClass& changed) {
  HINSTANCE prog = program_instance();
  if (!prog || changed.instance != prog || changed.kind == ClassKind::System) return;
  std::string base = base_path();
  if (base.empty()) return;
  std::string path = base + ".cls";
  Instance& s = inst();
  if (!s.publisher) {
    long owner = file_owner(path);
    if (owner && owner != long(::getpid()) && alive(owner)) return;  // we are a later instance
    s.publisher = true;
  }
  std::ostringstream out;
  out << ::getpid() << "\n";
  for (auto& c : state().classes)
    if (c->instance == prog && c->kind != ClassKind::System)
      out << c->name << "\t" << c->style << "\t" << c->cb_cls_extra << "\t" << c->cb_wnd_extra
          << "\n";
  if (Status st = env().write_file_atomic(path, out.str()); !st)
    USER_LOG("instance: %s", st.to_string().c_str());
  listen_socket(base);
}

bool read_published_class(const char* name, WNDCLASS* out, WORD* cls_extra, std::string* spelled) {
  std::string base = base_path();
  if (base.empty()) return false;
  auto text = env().read_file(base + ".cls");
  if (!text) return false;
  std::istringstream in(*text);
  std::string line;
  std::getline(in, line);
  long pid = std::strtol(line.c_str(), nullptr, 10);
  if (pid == long(::getpid()) || !alive(pid)) return false;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string n;
    unsigned style = 0, cls = 0;
    int wnd = 0;
    if (!std::getline(f, n, '\t') || !(f >> style >> cls >> wnd)) continue;
    if (!casemap::equal_nocase(n, name)) continue;
    *out = WNDCLASS{};
    out->style = UINT(style);
    out->cbClsExtra = int(cls);
    out->cbWndExtra = wnd;
    *cls_extra = WORD(cls);
    *spelled = n;
    return true;
  }
  return false;
}

void forward_foreign_activation(HWND hwnd) {
  std::string base = base_path();
  if (base.empty()) {
    USER_LOG("SetActiveWindow: %04X is no window", unsigned(hv(hwnd)));
    return;
  }
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = base + ".sock";
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  char msg[32];
  int n = std::snprintf(msg, sizeof msg, "activate %u", unsigned(hv(hwnd)));
  if (::sendto(fd, msg, size_t(n), 0, (sockaddr*)&addr, sizeof addr) < 0)
    USER_LOG("SetActiveWindow: no first instance for %04X: %s", unsigned(hv(hwnd)),
             std::strerror(errno));
  ::close(fd);
}

bool poll_instance_requests() {
  Instance& s = inst();
  if (s.sock < 0) return false;
  bool acted = false;
  char buf[64];
  while (true) {
    ssize_t n = ::recv(s.sock, buf, sizeof buf - 1, 0);
    if (n <= 0) break;
    buf[n] = 0;
    unsigned h = 0;
    if (std::sscanf(buf, "activate %u", &h) == 1 && find(Hw(h))) {
      HWND target = hw(Hw(h));
      if (IsIconic(target)) ShowWindow(target, SW_RESTORE);
      SetActiveWindow(target);
      acted = true;
    }
  }
  return acted;
}

void reset_instance() {
  Instance& s = inst();
  if (s.sock >= 0) {
    ::close(s.sock);
    ::unlink(s.sock_path.c_str());
  }
  s = Instance();
}

}  // namespace win::user
