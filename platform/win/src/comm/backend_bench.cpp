// Bench ports: bytes go to the peer at once, on the current clock; the peer's bytes are taken when
// their arrival time has come.
#include <dlfcn.h>

#include <mutex>
#include <string>

#include "comm/backend.h"
#include "winplat/clock.h"
#include "winplat/env.h"
#include "winplat/log.h"

namespace win::comm {
namespace {

// Connects a COM port to a peer object in this process. open_bench asks the installed provider for
// a peer, after loading the bench library if no provider is set, and wraps it in a BenchBackend
// that stamps traffic with the current clock time. g_provider_mutex guards g_provider, which is
// copied out so that the provider itself runs without the lock.
std::mutex g_provider_mutex;
PeerProvider g_provider;

class BenchBackend : public Backend {
 public:
  explicit BenchBackend(std::shared_ptr<Peer> peer) : m_peer(std::move(peer)) {}

  Status apply(const DCB&, const LineSettings& line) override {
    if (line.baud == 0) return {Error::Unsupported, "baud rate"};
    m_peer->line_changed(line);
    return {};
  }
  size_t write(const uint8_t* data, size_t n) override {
    // Returning 0 leaves the bytes in the port's output queue, since pump erases only what was
    // taken.
    if (!m_peer->connected()) return 0;
    m_peer->receive(data, n, clock::now_ms());
    return n;
  }
  void read(std::vector<uint8_t>& out) override {
    if (m_peer->connected()) m_peer->take_arrived(clock::now_ms(), out);
  }
  void flush_in() override { m_peer->receive_flushed(clock::now_ms()); }
  void flush_out() override {}
  uint16_t take_errors() override { return m_peer->connected() ? 0 : CE_IOE; }
  // Sleeps no longer than until the next arrival: at time 1000 with a byte due at 1003, a wait of
  // 10 becomes 3. A byte due at 998 gives a difference of 0xFFFFFFFE, which counts as overdue, so
  // there is no sleep.
  void wait_readable(uint32_t ms) override {
    if (clock::mode() != ClockMode::Real) return;
    auto next = m_peer->next_arrival_ms();
    uint32_t now = clock::now_ms();
    if (next && uint32_t(*next - now) < 0x80000000u && *next - now < ms) ms = *next - now;
    if (next && uint32_t(*next - now) >= 0x80000000u) return;
    if (ms) env().sleep_ms(ms);
  }
  std::optional<uint32_t> next_arrival() const override { return m_peer->next_arrival_ms(); }
  void opened() override { m_peer->port_opened(clock::now_ms()); }
  void closed() override { m_peer->port_closed(clock::now_ms()); }

  Peer& peer() { return *m_peer; }

 private:
  std::shared_ptr<Peer> m_peer;
};

// Loads the bench library beside this one and lets it install its default bench.
void load_default_bench() {
  // The address of this very function tells dladdr which binary holds it, and so which directory
  // to search.
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&load_default_bench), &info) || !info.dli_fname) return;
  std::string path = info.dli_fname;
  size_t slash = path.rfind('/');
  path = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/libvokbench.so";
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!lib) {
    WIN_LOG("comm", "no bench: %s", dlerror());
    return;
  }
  if (auto install = reinterpret_cast<void (*)()>(dlsym(lib, "vok_bench_install_default"))) install();
}

}  // namespace

void set_peer_provider(PeerProvider provider) {
  std::lock_guard<std::mutex> g(g_provider_mutex);
  g_provider = std::move(provider);
}

void clear_peer_provider() { set_peer_provider({}); }

Result<std::unique_ptr<Backend>> open_bench(const std::string& port, const std::string& device) {
  PeerProvider provider;
  {
    std::lock_guard<std::mutex> g(g_provider_mutex);
    provider = g_provider;
  }
  if (!provider) {
    // Runs with the mutex free: an installer that calls set_peer_provider locks it, and std::mutex
    // cannot be locked twice by one thread.
    load_default_bench();
    std::lock_guard<std::mutex> g(g_provider_mutex);
    provider = g_provider;
  }
  if (!provider) return Status(Error::NotFound, "no bench");
  std::shared_ptr<Peer> peer = provider(port, device);
  if (!peer) return Status(Error::NotFound, "no bench device for " + port);
  if (!peer->connected()) return Status(Error::IoError, port + ": device gone");
  return std::unique_ptr<Backend>(new BenchBackend(std::move(peer)));
}

}  // namespace win::comm
