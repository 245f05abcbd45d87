// DDEML's process state, shared by the API (ddeml.cpp) and the socket transport (transport.cpp).
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "win/ddeml.h"
#include "winplat/atom.h"
#include "winplat/dde.h"

namespace win::dde {

// Where a conversation's other side is: a conversation of this process, or a connection.
struct Peer {
  uint32_t local_conv = 0;  // this process
  int conn = -1;            // a connection's id
  uint32_t remote_conv = 0; // the other process's conversation
  bool remote() const { return conn >= 0; }
};

struct Link {
  uint16_t item = 0;  // HSZ
  UINT format = 0;
  bool warm = false;
};

struct Conversation {
  uint32_t id = 0;  // the HCONV value
  uint32_t inst = 0;
  bool client = false;
  uint16_t service = 0, topic = 0;  // HSZ, one reference of the instance each
  Peer peer;
  bool connected = false;
  std::vector<Link> links;  // server side: live advise links
};

// A unit of work posted to an instance's hidden window, or a reply waited for.
struct Work {
  Frame frame;
  Peer from;
  uint32_t target_inst = 0;  // for CONNECT / WILDCONNECT
};

struct Instance {
  uint32_t id = 0;
  PFNCALLBACK callback = nullptr;
  DWORD flags = 0;
  HWND window = nullptr;
  UINT last_error = 0;
  std::set<uint16_t> services;     // registered (HSZ)
  std::map<uint16_t, int> strings; // HSZ -> references held
  std::deque<Work> inbox;
  bool waiting = false;  // a synchronous transaction is waiting
};

struct DataBlock {
  uint32_t inst = 0;
  std::vector<uint8_t> bytes;
  uint16_t item = 0;
  UINT format = 0;
  bool app_owned = false;
};

// Generation-tagged tables: value = generation << 16 | slot (slot 1-0xFFFF).
template <class T>
class Table {
 public:
  uint32_t add(std::unique_ptr<T> obj) {
    uint16_t slot = 1;
    while (slot < 0xFFFF && m_slots.count(slot)) ++slot;
    if (m_slots.count(slot)) return 0;
    uint32_t gen = ++m_generation & 0x7FFF;
    if (gen == 0) gen = ++m_generation & 0x7FFF;
    uint32_t value = (gen + 1) << 16 | slot;
    m_slots[slot] = {value, std::move(obj)};
    return value;
  }
  T* get(uint32_t value) const {
    auto it = m_slots.find(uint16_t(value & 0xFFFF));
    return it != m_slots.end() && it->second.first == value ? it->second.second.get() : nullptr;
  }
  bool remove(uint32_t value) {
    if (!get(value)) return false;
    m_slots.erase(uint16_t(value & 0xFFFF));
    return true;
  }
  std::vector<uint32_t> values() const {
    std::vector<uint32_t> v;
    for (auto& [slot, e] : m_slots) v.push_back(e.first);
    return v;
  }
  void clear() { m_slots.clear(); }

 private:
  std::map<uint16_t, std::pair<uint32_t, std::unique_ptr<T>>> m_slots;
  uint32_t m_generation = 0;
};

struct State {
  Table<Instance> instances;
  Table<Conversation> convs;
  Table<DataBlock> data;
  AtomTable strings;
  std::map<uint32_t, std::optional<Frame>> pending;  // xid -> reply
  uint32_t next_xid = 1;
  std::vector<uint32_t> instance_order;  // creation order
  long forced_uid = -1;
  int idle_step = -1;
};

State& state();

// Transport (transport.cpp).
// Starts / stops listening for a service of an instance; false when the socket cannot be made.
bool listen_service(uint32_t inst, const std::string& service);
void unlisten_service(uint32_t inst, const std::string& service);
void unlisten_all(uint32_t inst);
// Sockets of other processes offering a service ("" = every one), oldest first.
std::vector<std::string> socket_paths(const std::string& service);
// Opens a connection to a server socket: its id, or -1.
int open_connection(const std::string& path);
// Queues a frame on a connection; false when the connection is gone or overflowed (it is then
// closed and its conversation ends).
bool send_frame(int conn, const Frame& f);
void close_connection(int conn);
// The instance whose listener accepted a connection (0 for one this process opened).
uint32_t connection_instance(int conn);
void reset_transport();

// API side (ddeml.cpp): a frame arrived from a connection.
void frame_arrived(int conn, Frame&& f);
// A connection closed: its conversation ends.
void connection_closed(int conn);
// Makes sure the idle step that polls the sockets is installed.
void ensure_polling();

}  // namespace win::dde
