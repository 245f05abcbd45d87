// The comm functions over the port table: four ports, each with its queues, latched errors, DCB,
// backend and traffic log.
//
// Faithfulness: the queues, result codes and the latched-error rule of Windows 3.1's COMM driver;
// no interrupts, so every comm call first moves bytes between the queues and the device. Guesses:
// IE_DEFAULT for a bad parity or stop-bit value and a bad FlushComm queue number; a pty port made
// by us is locked across processes by a file <run dir>/COMn.lock (none without a run directory).
// TODO: the event mask is kept but no event is ever raised; EnableCommNotification posts nothing.
#include <array>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <string>

#include "comm/backend.h"
#include "win/comm.h"
#include "winplat/clock.h"
#include "winplat/env.h"
#include "winplat/log.h"
#include "winplat/machine.h"

namespace win::comm {
namespace {

// Runs the comm functions on one table of ports. A call takes g_mutex, finds its entry with
// open_port and, where data or errors matter, calls pump to move bytes and latch errors. OpenComm
// fills an entry only once its backend has accepted the default settings; release empties it
// again. Errors stay latched until GetCommError, while g_traffic lies outside the entries, so a
// port's record survives closing.
constexpr int kPorts = 4;
// Counted in entries, not bytes, for each port; log_traffic drops the oldest entry to make room.
constexpr size_t kTrafficLimit = 65536;

struct Port {
  bool open = false;
  std::unique_ptr<Backend> backend;
  DCB dcb{};
  size_t rx_cap = 0;
  size_t tx_cap = 0;
  std::deque<uint8_t> rx;
  std::deque<uint8_t> tx;
  uint16_t errors = 0;
  std::unique_ptr<EnvFile> lock;  // released after the backend
  UINT event_word = 0;
  UINT event_mask = 0;
};

// Recursive, so a thread already inside a comm call can come in again, for instance through
// next_due.
std::recursive_mutex g_mutex;
std::array<Port, kPorts> g_ports;
std::array<std::deque<TrafficEntry>, kPorts> g_traffic;
// The clock's handle for next_due, 0 while none is registered. One registration serves all ports.
int g_due_source = 0;
// A test's cap on the next WriteComm of each port; a negative value means no cap.
std::array<int, kPorts> g_write_limit = {-1, -1, -1, -1};

void log_traffic(int port, TrafficKind kind, std::vector<uint8_t> bytes = {}, std::string text = {}) {
  auto& t = g_traffic[port];
  if (t.size() >= kTrafficLimit) t.pop_front();
  t.push_back({clock::now_ms(), kind, std::move(bytes), std::move(text)});
}

// Shows at most 64 bytes, so a large transfer does not flood the log: 0A FF for two bytes, and a
// trailing " ..." when some were left out.
std::string hex(const uint8_t* p, size_t n) {
  std::string s;
  char b[4];
  for (size_t i = 0; i < n && i < 64; ++i) {
    std::snprintf(b, sizeof b, "%02X", p[i]);
    if (i) s += ' ';
    s += b;
  }
  if (n > 64) s += " ...";
  return s;
}

// Gives the same form BuildCommDCB reads, such as 9600,n,8,1. Parity indexes the letters, and a
// value past the last one prints as '?'.
std::string settings_text(const DCB& d) {
  static const char parity[] = "noems";
  std::string stop = d.StopBits == ONE5STOPBITS ? "1.5" : d.StopBits == TWOSTOPBITS ? "2" : "1";
  return std::to_string(d.BaudRate) + "," + (d.Parity < 5 ? parity[d.Parity] : '?') + "," +
         std::to_string(d.ByteSize) + "," + stop;
}

LineSettings line_of(const DCB& d) {
  return {d.BaudRate, d.ByteSize, d.Parity, d.StopBits};
}

// The gate for a cid from outside: null for a number out of range as well as for a closed port, so
// callers need just one test.
Port* open_port(int cid) {
  if (cid < 0 || cid >= kPorts || !g_ports[cid].open) return nullptr;
  return &g_ports[cid];
}

// Adds bits to the latch but logs only those not yet set: with 0x0001 latched, a new 0x0009 logs
// 0x0008. A lasting fault is thus logged once until GetCommError clears it.
void latch(int cid, Port& p, uint16_t bits) {
  uint16_t fresh = bits & ~p.errors;
  p.errors |= bits;
  if (fresh) {
    char t[16];
    std::snprintf(t, sizeof t, "0x%04X", fresh);
    log_traffic(cid, TrafficKind::Error, {}, t);
    WIN_LOG("comm", "COM%d error %s", cid + 1, t);
  }
}

// Moves bytes between the queues and the device.
void pump(int cid, Port& p) {
  if (!p.tx.empty()) {
    // The backend wants one contiguous block, which a deque does not offer.
    std::vector<uint8_t> out(p.tx.begin(), p.tx.end());
    size_t n = p.backend->write(out.data(), out.size());
    if (n) {
      out.resize(n);
      WIN_LOG("comm", "COM%d out %s", cid + 1, hex(out.data(), n).c_str());
      log_traffic(cid, TrafficKind::Out, std::move(out));
      // Only what the device took leaves the queue; the rest goes out at a later pump, in order.
      p.tx.erase(p.tx.begin(), p.tx.begin() + long(n));
    }
  }
  std::vector<uint8_t> in;
  p.backend->read(in);
  if (!in.empty()) {
    // With a capacity of 1024 and 1000 bytes waiting, 40 arriving bytes are split: 24 are queued,
    // 16 are logged as Dropped and CE_RXOVER is latched. The oldest bytes win.
    size_t room = p.rx_cap - p.rx.size();
    size_t take = in.size() < room ? in.size() : room;
    if (take) {
      p.rx.insert(p.rx.end(), in.begin(), in.begin() + long(take));
      WIN_LOG("comm", "COM%d in %s", cid + 1, hex(in.data(), take).c_str());
      log_traffic(cid, TrafficKind::In, std::vector<uint8_t>(in.begin(), in.begin() + long(take)));
    }
    if (take < in.size()) {
      log_traffic(cid, TrafficKind::Dropped, std::vector<uint8_t>(in.begin() + long(take), in.end()));
      latch(cid, p, CE_RXOVER);
    }
  }
  // Comes last, so that errors met by the write and the read above are latched in the same pump.
  if (uint16_t e = p.backend->take_errors()) latch(cid, p, e);
}

std::optional<uint32_t> next_due() {
  std::lock_guard<std::recursive_mutex> g(g_mutex);
  std::optional<uint32_t> best;
  uint32_t now = clock::now_ms();
  for (Port& p : g_ports) {
    if (!p.open) continue;
    auto t = p.backend->next_arrival();
    // Compares distances from now rather than the times themselves, so the 32-bit clock may wrap:
    // at 0xFFFFFFF0 an arrival at 0x00000010 is 32 ms ahead.
    if (t && (!best || uint32_t(*t - now) < uint32_t(*best - now))) best = t;
  }
  return best;
}

void release(int cid, Port& p) {
  // The backend hears of the close while it still exists, and is destroyed before the fresh Port
  // drops the lock.
  if (p.backend) p.backend->closed();
  p.backend.reset();
  p = Port{};
  (void)cid;
  bool any = false;
  for (Port& q : g_ports) any |= q.open;
  // The last port to close also takes next_due off the clock; the next OpenComm registers it
  // again.
  if (!any && g_due_source) {
    clock::remove_due_source(g_due_source);
    g_due_source = 0;
  }
}

// "COM1".."COM4", any case, one trailing ':'; -1 otherwise.
int port_index(const char* name) {
  if (!name) return -1;
  size_t n = std::strlen(name);
  // Lets "com3:" through as "com3", which gives index 2. Setting bit 0x20 folds upper case to
  // lower for the comparison.
  if (n == 5 && name[4] == ':') n = 4;
  if (n != 4 || (name[0] | 0x20) != 'c' || (name[1] | 0x20) != 'o' || (name[2] | 0x20) != 'm')
    return -1;
  if (name[3] < '1' || name[3] > '4') return -1;
  return name[3] - '1';
}

// The cross-process lock of a pty port made by us: Busy when another process holds it; no lock (and
// no error) when the machine has no run directory or the lock file cannot be made.
Result<std::unique_ptr<EnvFile>> take_lock(int cid) {
  const std::string& dir = machine().run_dir;
  // An empty pointer is still a success: the caller goes on without a lock. Only a refused lock
  // gives an error.
  if (dir.empty()) return std::unique_ptr<EnvFile>();
  (void)env().make_dir(dir);  // made on first use; an existing one is fine
  std::string path = dir + "/COM" + std::to_string(cid + 1) + ".lock";
  auto file = env().open(path, EnvOpen::Read | EnvOpen::Write | EnvOpen::Create);
  if (!file) return std::unique_ptr<EnvFile>();
  if (Status s = (*file)->lock(true, false); !s) return Status(Error::Busy, path);
  return std::move(*file);
}

}  // namespace

std::vector<TrafficEntry> traffic(int port) {
  std::lock_guard<std::recursive_mutex> g(g_mutex);
  if (port < 0 || port >= kPorts) return {};
  return {g_traffic[port].begin(), g_traffic[port].end()};
}

void clear_traffic(int port) {
  std::lock_guard<std::recursive_mutex> g(g_mutex);
  if (port >= 0 && port < kPorts) g_traffic[port].clear();
}

std::vector<uint8_t> traffic_bytes(int port, TrafficKind kind) {
  std::vector<uint8_t> out;
  // Works on the copy traffic() returns, so it needs no lock of its own. Entries that carry only
  // text add nothing.
  for (const TrafficEntry& e : traffic(port))
    if (e.kind == kind) out.insert(out.end(), e.bytes.begin(), e.bytes.end());
  return out;
}

// Holds for one WriteComm only, which resets it to -1 even when the write was smaller than the
// limit.
void inject_write_limit(int port, int bytes) {
  std::lock_guard<std::recursive_mutex> g(g_mutex);
  if (port >= 0 && port < kPorts) g_write_limit[port] = bytes;
}

std::string pty_slave_path(int port) {
  std::lock_guard<std::recursive_mutex> g(g_mutex);
  Port* p = open_port(port);
  return p ? p->backend->slave_path() : std::string();
}

// Releases the open ports before clearing the logs and the provider, so that anything closing a
// backend logs is cleared too.
void reset_comm() {
  std::lock_guard<std::recursive_mutex> g(g_mutex);
  for (int i = 0; i < kPorts; ++i)
    if (g_ports[i].open) release(i, g_ports[i]);
  for (auto& t : g_traffic) t.clear();
  if (g_due_source) clock::remove_due_source(g_due_source);
  g_due_source = 0;
  g_write_limit.fill(-1);
  clear_peer_provider();
}

}  // namespace win::comm

using namespace win;
using namespace win::comm;

int OpenComm(LPCSTR name, UINT cbInQueue, UINT cbOutQueue) {
  std::lock_guard<std::recursive_mutex> g(g_mutex);
  int cid = port_index(name);
  std::string text;
  if (cid >= 0) {
    auto it = machine().ports.find("COM" + std::to_string(cid + 1));
    if (it != machine().ports.end()) text = it->second;
  }
  // A port the machine does not configure, or sets to "none", looks the same to the program as a
  // bad name.
  if (cid < 0 || text.empty() || text == "none") {
    WIN_LOG("comm", "OpenComm(\"%s\"): no such port", name ? name : "(null)");
    return IE_BADID;
  }
  if (g_ports[cid].open) return IE_OPEN;
  // Splits at the first colon: "tty:/dev/ttyS0" gives the kind "tty" and the argument
  // "/dev/ttyS0". Without a colon the whole text is the kind and the argument is empty.
  std::string kind = text.substr(0, text.find(':'));
  std::string arg = text.find(':') == std::string::npos ? "" : text.substr(text.find(':') + 1);
  // Devices carry their own lock (flock on the device); a pty we make is published under the run
  // directory, so that name is locked; a bench device lives in this process only.
  std::unique_ptr<EnvFile> lock;
  if (kind == "pty" && arg.empty()) {
    auto taken = take_lock(cid);
    if (!taken) {
      WIN_LOG("comm", "OpenComm(\"%s\"): open in another process", name);
      return IE_OPEN;
    }
    lock = std::move(*taken);
  }

  std::string port_name = "COM" + std::to_string(cid + 1);
  // Starts as a failure, so an unknown kind, or "tty" without a device, ends as IE_HARDWARE below.
  Result<std::unique_ptr<Backend>> backend = Status(Error::InvalidArgument, "backend " + text);
  if (kind == "tty" && !arg.empty()) {
    backend = open_tty(arg);
  } else if (kind == "pty") {
    // A link is asked for only when we make the pty ourselves and there is a run directory to hold
    // it.
    std::string link = machine().run_dir.empty() || !arg.empty() ? "" : machine().run_dir + "/" + port_name;
    backend = open_pty(arg, link);
  } else if (kind == "bench") {
    backend = open_bench(port_name, arg);
  }
  auto give_up = [&](int code) {
    lock.reset();
    return code;
  };
  if (!backend) {
    WIN_LOG("comm", "OpenComm(\"%s\"): %s", name, backend.status().to_string().c_str());
    return give_up(backend.error() == Error::Busy ? IE_OPEN : IE_HARDWARE);
  }
  // Checked after the device is opened, so a port in use or a missing device is reported ahead of
  // a zero queue size.
  if (cbInQueue == 0 || cbOutQueue == 0) return give_up(IE_MEMORY);

  Port& p = g_ports[cid];
  DCB dcb{};
  std::string def = "COM" + std::to_string(cid + 1) + ":" + machine().port_default;
  // A default the parser rejects does not stop the open: the port starts at 9600,n,8,1 instead.
  if (BuildCommDCB(def.c_str(), &dcb) != 0) {
    def = "COM" + std::to_string(cid + 1) + ":9600,n,8,1";
    (void)BuildCommDCB(def.c_str(), &dcb);
  }
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
  // Applied before the table entry is touched, so a refusal leaves the port closed.
  if (Status s = (*backend)->apply(dcb, line_of(dcb)); !s) {
    WIN_LOG("comm", "OpenComm(\"%s\"): %s", name, s.to_string().c_str());
    return give_up(IE_HARDWARE);
  }
  try {
    p.rx_cap = cbInQueue;
    p.tx_cap = cbOutQueue;
    p.rx = std::deque<uint8_t>();
    p.tx = std::deque<uint8_t>();
  } catch (const std::bad_alloc&) {
    p = Port{};
    return give_up(IE_MEMORY);
  }
  p.backend = std::move(*backend);
  p.dcb = dcb;
  p.lock = std::move(lock);
  p.open = true;
  if (!g_due_source) g_due_source = clock::add_due_source(next_due);
  log_traffic(cid, TrafficKind::Open, {}, text);
  log_traffic(cid, TrafficKind::Settings, {}, settings_text(dcb));
  WIN_LOG("comm", "OpenComm(\"%s\", %u, %u) = %d (%s)", name, cbInQueue, cbOutQueue, cid, text.c_str());
  // Told last, when the entry is complete and marked open.
  p.backend->opened();
  return cid;
}

int CloseComm(int cid) {
  std::lock_guard<std::recursive_mutex> g(g_mutex);
  Port* p = open_port(cid);
  if (!p) return IE_BADID;
  pump(cid, *p);
  // Gives unsent bytes up to 100 ms to leave, and then drops them with the port. Only the real
  // clock moves on by itself, so other modes get the single pump above.
  if (!p->tx.empty() && clock::mode() == ClockMode::Real) {
    uint32_t start = clock::now_ms();
    while (!p->tx.empty() && clock::now_ms() - start < 100) {
      env().sleep_ms(1);
      pump(cid, *p);
    }
  }
  log_traffic(cid, TrafficKind::Close);
  WIN_LOG("comm", "CloseComm(%d)", cid);
  release(cid, *p);
  return 0;
}

int SetCommState(const DCB* dcb) {
  std::lock_guard<std::recursive_mutex> g(g_mutex);
  if (!dcb) return IE_NOPEN;
  int cid = dcb->Id;
  Port* p = open_port(cid);
  if (!p) return IE_NOPEN;
  // The checks come before any change, and p->dcb is stored only after the backend accepts. A
  // refused call thus leaves GetCommState answering with the old settings.
  if (dcb->ByteSize < 4 || dcb->ByteSize > 8) return IE_BYTESIZE;
  if (dcb->Parity > SPACEPARITY || dcb->StopBits > TWOSTOPBITS) return IE_DEFAULT;
  // Offers waiting output to the device under the old settings before they change.
  pump(cid, *p);
  if (Status s = p->backend->apply(*dcb, line_of(*dcb)); !s) {
    WIN_LOG("comm", "SetCommState(COM%d): %s", cid + 1, s.to_string().c_str());
    return s.error() == Error::Unsupported ? IE_BAUDRATE : IE_HARDWARE;
  }
  p->dcb = *dcb;
  log_traffic(cid, TrafficKind::Settings, {}, settings_text(*dcb));
  WIN_LOG("comm", "SetCommState(COM%d) %s", cid + 1, settings_text(*dcb).c_str());
  return 0;
}

int GetCommState(int cid, DCB* dcb) {
  std::lock_guard<std::recursive_mutex> g(g_mutex);
  Port* p = open_port(cid);
  if (!p || !dcb) return IE_BADID;
  *dcb = p->dcb;
  // SetCommState finds its port through Id, so the copy must name this one even if the stored DCB
  // does not.
  dcb->Id = BYTE(cid);
  return 0;
}

int ReadComm(int cid, void* buf, int n) {
  std::lock_guard<std::recursive_mutex> g(g_mutex);
  Port* p = open_port(cid);
  if (!p) return IE_BADID;
  pump(cid, *p);
  // On the real clock a program polling an empty port waits up to 1 ms here, which keeps its loop
  // from spinning.
  if (p->rx.empty() && clock::mode() == ClockMode::Real) {
    p->backend->wait_readable(1);
    pump(cid, *p);
  }
  int copied = 0;
  auto* out = static_cast<uint8_t*>(buf);
  while (out && copied < n && !p->rx.empty()) {
    out[copied++] = p->rx.front();
    p->rx.pop_front();
  }
  // A negative count still means that many bytes were delivered: 5 bytes with an error latched
  // give -5. With no bytes the result is 0 either way, so only GetCommError shows the error.
  return p->errors ? -copied : copied;
}

int WriteComm(int cid, const void* buf, int n) {
  std::lock_guard<std::recursive_mutex> g(g_mutex);
  Port* p = open_port(cid);
  if (!p) return IE_BADID;
  if (n <= 0 || !buf) return 0;
  // Empties the queue as far as the device allows, to make room for the new bytes.
  pump(cid, *p);
  size_t room = p->tx_cap - p->tx.size();
  // With a capacity of 16 and 10 bytes queued, a write of 10 takes 6, latches CE_TXFULL and
  // returns -6.
  size_t take = size_t(n) < room ? size_t(n) : room;
  if (g_write_limit[cid] >= 0) {
    if (size_t(g_write_limit[cid]) < take) take = size_t(g_write_limit[cid]);
    g_write_limit[cid] = -1;
  }
  auto* in = static_cast<const uint8_t*>(buf);
  p->tx.insert(p->tx.end(), in, in + take);
  if (take < size_t(n)) latch(cid, *p, CE_TXFULL);
  // Sends the new bytes now, as no background thread here would do it later.
  pump(cid, *p);
  return take == size_t(n) ? n : -int(take);
}

int FlushComm(int cid, int queue) {
  std::lock_guard<std::recursive_mutex> g(g_mutex);
  Port* p = open_port(cid);
  if (!p) return IE_BADID;
  // No pump first, since that would send the very bytes to be thrown away.
  if (queue == 0) {
    size_t n = p->tx.size();
    p->tx.clear();
    p->backend->flush_out();
    log_traffic(cid, TrafficKind::FlushOut, {}, std::to_string(n));
    return 0;
  }
  if (queue == 1) {
    // Bytes that reached the device before the flush are discarded too. They are read out
    // directly, past the receive queue, so they cannot cause CE_RXOVER. With 3 queued and 5
    // arrived the log says 8 but holds only the 5, as the others were logged on arrival.
    std::vector<uint8_t> arrived;
    p->backend->read(arrived);
    size_t n = p->rx.size() + arrived.size();
    p->rx.clear();
    p->backend->flush_in();
    if (uint16_t e = p->backend->take_errors()) latch(cid, *p, e);
    log_traffic(cid, TrafficKind::FlushIn, std::move(arrived), std::to_string(n));
    return 0;
  }
  return IE_DEFAULT;
}

int GetCommError(int cid, COMSTAT* stat) {
  std::lock_guard<std::recursive_mutex> g(g_mutex);
  Port* p = open_port(cid);
  if (!p) {
    if (stat) *stat = COMSTAT{};
    return CE_MODE;
  }
  // Pumps first, so the answer includes errors and byte counts up to this moment; reading then
  // clears the latch.
  pump(cid, *p);
  int bits = p->errors;
  p->errors = 0;
  if (stat) {
    stat->status = p->backend->hold_status(p->dcb);
    stat->cbInQue = UINT(p->rx.size());
    stat->cbOutQue = UINT(p->tx.size());
  }
  return bits;
}

LONG EscapeCommFunction(int cid, int function) {
  std::lock_guard<std::recursive_mutex> g(g_mutex);
  Port* p = open_port(cid);
  if (!p) return -1;
  p->backend->escape(function);
  return 0;
}

UINT* SetCommEventMask(int cid, UINT mask) {
  std::lock_guard<std::recursive_mutex> g(g_mutex);
  Port* p = open_port(cid);
  if (!p) return nullptr;
  p->event_mask = mask;
  // Points into the static port table, so the address stays valid after the port closes, when the
  // word is reset to 0.
  return &p->event_word;
}

UINT GetCommEventMask(int cid, int clear) {
  std::lock_guard<std::recursive_mutex> g(g_mutex);
  Port* p = open_port(cid);
  if (!p) return 0;
  // Returns and clears only the events named in clear; the others stay for a later call.
  UINT w = p->event_word & UINT(clear);
  p->event_word &= UINT(~clear);
  return w;
}

BOOL EnableCommNotification(int cid, HWND, int, int) {
  std::lock_guard<std::recursive_mutex> g(g_mutex);
  return open_port(cid) ? 1 : 0;
}

int TransmitCommChar(int cid, char ch) {
  std::lock_guard<std::recursive_mutex> g(g_mutex);
  Port* p = open_port(cid);
  if (!p) return -1;
  // Jumps ahead of bytes already queued: with A and B waiting, X goes out as X, A, B.
  p->tx.push_front(uint8_t(ch));
  pump(cid, *p);
  return 0;
}

int UngetCommChar(int cid, char ch) {
  std::lock_guard<std::recursive_mutex> g(g_mutex);
  Port* p = open_port(cid);
  if (!p) return -1;
  // Goes to the front, so the next ReadComm returns it before anything received.
  p->rx.push_front(uint8_t(ch));
  return 0;
}

int SetCommBreak(int cid) {
  std::lock_guard<std::recursive_mutex> g(g_mutex);
  Port* p = open_port(cid);
  if (!p) return -1;
  // The break lasts until ClearCommBreak; a backend without a break line ignores it.
  p->backend->set_break(true);
  return 0;
}

int ClearCommBreak(int cid) {
  std::lock_guard<std::recursive_mutex> g(g_mutex);
  Port* p = open_port(cid);
  if (!p) return -1;
  p->backend->set_break(false);
  return 0;
}
