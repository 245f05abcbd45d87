// DDE sockets: listeners per registered service, one connection per conversation, polled without
// blocking from the message loop and from waiting transactions.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "ddeml_state.h"
#include "winplat/casemap.h"
#include "winplat/log.h"
#include "winplat/machine.h"

namespace win::dde {
namespace {

// Carries DDE frames between processes over Unix stream sockets kept in a private directory.
// listen_service publishes a socket named after the service and the process id, socket_paths finds
// those of other processes and open_connection connects to one. poll_sockets accepts, reads and
// cuts the input into frames for frame_arrived, while send_frame queues output that flush writes
// as far as the socket takes it. All of them share the Transport held by tr(). Connections are
// known outside by id, and a callback may close one, so they are looked up again after each
// callback.
constexpr size_t max_output = 1u << 20;

struct Listener {
  int fd = -1;
  uint32_t inst = 0;
  std::string path;
};

struct Connection {
  int fd = -1;
  uint32_t inst = 0;  // listener's instance, 0 for an opened one
  std::vector<uint8_t> in, out;
};

struct Transport {
  std::map<std::string, Listener> listeners;  // upper-cased service -> listener
  std::map<int, Connection> conns;
  int next_conn = 1;
};

Transport& tr() {
  static Transport t;
  return t;
}

std::string upper(const std::string& s) {
  std::string u = s;
  for (auto& c : u) c = char(casemap::to_upper(uint8_t(c)));
  return u;
}

// Compares the user id the kernel reports for the other end with our own. A forced_uid of 0 or
// more replaces the reported id, and a failed query counts as another user.
bool peer_is_us(int fd) {
  struct ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  long uid = state().forced_uid >= 0 ? state().forced_uid : long(cred.uid);
  return uid == long(::getuid());
}

// A file name without path characters for a service.
std::string safe_name(const std::string& s) {
  std::string out;
  // The dash must go because it separates the service from the process id in the file name:
  // "a-b.c" becomes "a_b_c".
  for (char c : s) out += (c == '/' || c == '\0' || c == '-' || c == '.') ? '_' : c;
  return out;
}

// 32-bit FNV-1a, which turns a machine path of any length into eight hex digits for a directory
// name.
uint32_t fnv(const std::string& s) {
  uint32_t h = 2166136261u;
  for (char c : s) h = (h ^ uint8_t(c)) * 16777619u;
  return h;
}

void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// The entry is erased before connection_closed runs, so the callback already finds the connection
// gone. Iterators and references to it are dead after this call.
void drop(int id) {
  auto& t = tr();
  auto it = t.conns.find(id);
  if (it == t.conns.end()) return;
  ::close(it->second.fd);
  t.conns.erase(it);
  connection_closed(id);
}

void flush(Connection& c) {
  while (!c.out.empty()) {
    ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
    // A full socket or an error leaves the rest queued; poll_sockets asks for POLLOUT as long as
    // something is.
    if (n <= 0) return;
    c.out.erase(c.out.begin(), c.out.begin() + n);
  }
}

}  // namespace

std::string runtime_dir() {
  std::string base;
  if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x) {
    const std::string& mp = machine().path;
    char id[16];
    std::snprintf(id, sizeof id, "%08x", fnv(mp));
    base = std::string(x) + "/vok/" + (mp.empty() ? std::string("default") : std::string(id));
  } else {
    base = machine().run_dir;
  }
  std::string dir = base + "/dde";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  ::chmod(dir.c_str(), 0700);
  struct stat st{};
  // An empty result means no usable directory: it must belong to this user and give group and
  // others no rights. Callers then make or list no sockets.
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & 077) != 0)
    return {};
  return dir;
}

std::vector<std::string> listed_sockets() {
  std::vector<std::string> out;
  for (const auto& p : socket_paths("")) {
    std::string name = std::filesystem::path(p).stem().string();
    out.push_back(name);
  }
  return out;
}

bool listen_service(uint32_t inst, const std::string& service) {
  auto& t = tr();
  std::string key = upper(service);
  // A service that already has a listener counts as success, and the listener stays with the
  // instance that made it.
  if (t.listeners.count(key)) return true;
  std::string dir = runtime_dir();
  if (dir.empty()) return false;
  std::string path = dir + "/" + safe_name(service) + "-" + std::to_string(::getpid()) + ".sock";
  sockaddr_un addr{};
  // The path must leave room for its terminating zero, which the strcpy below relies on.
  if (path.size() >= sizeof addr.sun_path) return false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, path.c_str());
  ::unlink(path.c_str());
  // The mask makes bind create the socket file for the owner alone. It applies to the whole
  // process, so it is put back at once.
  mode_t old = ::umask(077);
  int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::umask(old);
  if (rc != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    return false;
  }
  t.listeners[key] = Listener{fd, inst, path};
  ensure_polling();
  WIN_LOG("dde", "listen %s", path.c_str());
  return true;
}

void unlisten_service(uint32_t inst, const std::string& service) {
  auto& t = tr();
  auto it = t.listeners.find(upper(service));
  // An instance can only remove a listener it made itself.
  if (it == t.listeners.end() || it->second.inst != inst) return;
  ::close(it->second.fd);
  ::unlink(it->second.path.c_str());
  t.listeners.erase(it);
}

void unlisten_all(uint32_t inst) {
  auto& t = tr();
  for (auto it = t.listeners.begin(); it != t.listeners.end();) {
    if (it->second.inst == inst) {
      ::close(it->second.fd);
      ::unlink(it->second.path.c_str());
      it = t.listeners.erase(it);
    } else {
      ++it;
    }
  }
}

std::vector<std::string> socket_paths(const std::string& service) {
  std::string dir = runtime_dir();
  std::vector<std::pair<std::filesystem::file_time_type, std::string>> found;
  if (dir.empty()) return {};
  // Sockets of this process are skipped; with process id 123 those are the names ending in
  // "-123.sock".
  std::string own = "-" + std::to_string(::getpid()) + ".sock";
  // Goes through the same replacement as the file names, then ignores case.
  std::string want = upper(safe_name(service));
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    std::string name = e.path().filename().string();
    if (name.size() < 6 || name.substr(name.size() - 5) != ".sock") continue;
    if (name.size() > own.size() && name.substr(name.size() - own.size()) == own) continue;
    // safe_name leaves no dash in the service part, so the last dash is the separator.
    size_t dash = name.rfind('-');
    if (dash == std::string::npos) continue;
    if (!service.empty() && upper(name.substr(0, dash)) != want) continue;
    found.emplace_back(e.last_write_time(ec), e.path().string());
  }
  // Sorts by write time first; equal times fall back to the path.
  std::sort(found.begin(), found.end());
  std::vector<std::string> out;
  for (auto& f : found) out.push_back(f.second);
  return out;
}

int open_connection(const std::string& path) {
  sockaddr_un addr{};
  if (path.size() >= sizeof addr.sun_path) return -1;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, path.c_str());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    // Kept because close may change errno.
    int err = errno;
    ::close(fd);
    if (err == ECONNREFUSED) ::unlink(path.c_str());  // its process died
    return -1;
  }
  if (!peer_is_us(fd)) {
    WIN_LOG("dde", "refused %s: another user", path.c_str());
    ::close(fd);
    return -1;
  }
  // Only now, so that connect itself could wait for the server.
  set_nonblocking(fd);
  auto& t = tr();
  // Ids count up and are not reused, so an old id cannot reach a newer connection.
  int id = t.next_conn++;
  t.conns[id] = Connection{fd, 0, {}, {}};
  // The first frame on an opened connection. The receiving poll_sockets drops it without passing
  // it on.
  Frame hello;
  hello.kind = Kind::Hello;
  hello.xid = 1;
  hello.conv = uint32_t(::getpid());
  send_frame(id, hello);
  ensure_polling();
  return id;
}

bool send_frame(int id, const Frame& f) {
  auto& t = tr();
  auto it = t.conns.find(id);
  if (it == t.conns.end()) return false;
  auto bytes = encode(f);
  Connection& c = it->second;
  if (c.out.size() + bytes.size() > max_output) {
    WIN_LOG("dde", "connection %d: output overflow", id);
    // drop calls connection_closed before send_frame returns, so a caller must be ready for its
    // conversation to end here.
    drop(id);
    return false;
  }
  c.out.insert(c.out.end(), bytes.begin(), bytes.end());
  flush(c);
  return true;
}

void close_connection(int id) {
  auto& t = tr();
  auto it = t.conns.find(id);
  if (it == t.conns.end()) return;
  // One last try to send what is queued; what the socket does not take is lost. Unlike drop, this
  // does not call connection_closed.
  flush(it->second);
  ::close(it->second.fd);
  t.conns.erase(it);
}

uint32_t connection_instance(int id) {
  auto it = tr().conns.find(id);
  return it == tr().conns.end() ? 0 : it->second.inst;
}

// Waits up to timeout_ms and returns true when a connection was accepted, read from or closed.
// Writing queued output alone gives false.
bool poll_sockets(int timeout_ms) {
  auto& t = tr();
  if (t.listeners.empty() && t.conns.empty()) return false;
  // The three lists share one index and are a snapshot: callbacks below may change the maps, so
  // each entry is looked up again by its key or id.
  std::vector<pollfd> fds;
  std::vector<std::pair<bool, std::string>> what;  // listener?, key
  std::vector<int> ids;
  for (auto& [key, l] : t.listeners) {
    fds.push_back({l.fd, POLLIN, 0});
    what.emplace_back(true, key);
    ids.push_back(0);
  }
  for (auto& [id, c] : t.conns) {
    // POLLOUT is asked for only with output queued, since an idle socket is nearly always writable
    // and poll would return at once.
    fds.push_back({c.fd, short(POLLIN | (c.out.empty() ? 0 : POLLOUT)), 0});
    what.emplace_back(false, "");
    ids.push_back(id);
  }
  if (::poll(fds.data(), fds.size(), timeout_ms) <= 0) return false;
  bool got = false;
  for (size_t i = 0; i < fds.size(); ++i) {
    if (!fds[i].revents) continue;
    if (what[i].first) {
      auto it = t.listeners.find(what[i].second);
      if (it == t.listeners.end()) continue;
      int fd = ::accept4(it->second.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) continue;
      if (!peer_is_us(fd)) {
        WIN_LOG("dde", "refused a connection: another user");
        ::close(fd);
        continue;
      }
      int id = t.next_conn++;
      t.conns[id] = Connection{fd, it->second.inst, {}, {}};
      got = true;
      continue;
    }
    int id = ids[i];
    auto it = t.conns.find(id);
    if (it == t.conns.end()) continue;
    if (fds[i].revents & POLLOUT) flush(it->second);
    // A hangup or error also goes on to recv, which tells whether data is left or the connection
    // is over.
    if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    uint8_t buf[65536];
    ssize_t n = ::recv(it->second.fd, buf, sizeof buf, 0);
    if (n <= 0) {
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      drop(id);
      got = true;
      continue;
    }
    it->second.in.insert(it->second.in.end(), buf, buf + n);
    got = true;
    // One read may hold several frames or only part of one. The connection is looked up each time
    // round because frame_arrived may have closed it.
    for (;;) {
      auto c = t.conns.find(id);
      if (c == t.conns.end()) break;
      Frame f;
      long used = decode(c->second.in.data(), c->second.in.size(), &f);
      if (used == 0) break;
      if (used < 0) {
        WIN_LOG("dde", "connection %d: malformed frame", id);
        drop(id);
        break;
      }
      // Taken out before the frame is handled, so a nested poll goes on with the next frame and
      // does not deliver this one twice.
      c->second.in.erase(c->second.in.begin(), c->second.in.begin() + used);
      if (f.kind == Kind::Hello) continue;
      frame_arrived(id, std::move(f));
    }
  }
  return got;
}

// Closes everything without calling connection_closed. next_conn keeps counting, so old ids stay
// invalid.
void reset_transport() {
  auto& t = tr();
  for (auto& [k, l] : t.listeners) {
    ::close(l.fd);
    ::unlink(l.path.c_str());
  }
  for (auto& [id, c] : t.conns) ::close(c.fd);
  t.listeners.clear();
  t.conns.clear();
}

}  // namespace win::dde
