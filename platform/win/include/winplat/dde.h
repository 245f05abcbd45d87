// DDEML internals: the cross-process transport, its frames, and test hooks.
//
// Namespace: one folder per emulated machine, "$XDG_RUNTIME_DIR/vok/<machine id>/dde" (mode 0700;
// the id is a hash of the machine file's path, "default" for the built-in machine), or
// "<run dir>/dde" when XDG_RUNTIME_DIR is unset. A registered service listens on
// "<SERVICE>-<pid>.sock" there. Every accepted and every opened connection is checked with
// SO_PEERCRED: another user's peer is closed at once. A socket refusing connections is removed.
//
// Frames: u32 length (of what follows, at most 1 MiB), u8 kind, then the fields every frame
// carries, little-endian: u32 conv (the receiver's conversation), u32 from_conv (the sender's),
// u32 xid, str service, str topic, str item, u16 format, str format name (registered formats;
// the receiver uses its own number for that name), u16 options, u16 status, u8 flags (1 context,
// 2 data, 4 accepted), [CONVCONTEXT, 16 bytes], [u32 size, data], u16 pair count, pairs (str
// service, str topic). str = u16 length + CP1252 bytes. Kinds: 1 HELLO (xid = protocol version,
// conv = pid), 2 CONNECT, 3 WILDCONNECT, 4 CONNECT_REPLY, 5 REQUEST, 6 POKE, 7 EXECUTE,
// 8 ADVSTART, 9 ADVSTOP, 10 REPLY, 11 ADVDATA, 12 DISCONNECT.
// One connection carries one conversation. Output per connection is bounded (1 MiB): overflow or
// a malformed frame ends that connection's conversation only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "win/ddeml.h"

namespace win::dde {

enum class Kind : uint8_t {
  Hello = 1, Connect, WildConnect, ConnectReply, Request, Poke, Execute, AdvStart, AdvStop, Reply,
  AdvData, Disconnect,
};

constexpr uint32_t max_frame = 1u << 20;

struct Frame {
  Kind kind = Kind::Hello;
  uint32_t conv = 0, from_conv = 0, xid = 0;
  std::string service, topic, item;
  uint16_t format = 0;
  std::string format_name;
  uint16_t options = 0, status = 0;
  bool accepted = false;
  std::optional<CONVCONTEXT> context;
  std::optional<std::vector<uint8_t>> data;
  std::vector<std::pair<std::string, std::string>> pairs;
};

// The frame with its length prefix.
std::vector<uint8_t> encode(const Frame& f);
// Parses one frame from the start of a buffer. Returns the bytes it took (0 = incomplete), or -1
// for a malformed frame (bad length, kind, or field).
long decode(const uint8_t* data, size_t n, Frame* out);

// The namespace folder (created, mode 0700, when missing); "" when it cannot be made or is not
// the user's own.
std::string runtime_dir();
// Services with a listening socket in the namespace (socket names, "SERVICE-PID").
std::vector<std::string> listed_sockets();

// Polls the sockets once (waiting at most timeout_ms); true when something arrived. The message
// loop's idle step calls it with 0.
bool poll_sockets(int timeout_ms);

// Test hook: peers are taken to have this uid (-1 = their real one).
void force_peer_uid(long uid);

// Back to power-on: every instance, conversation, handle and socket dropped without callbacks.
void reset_ddeml();

}  // namespace win::dde

// The Program Manager peer: a platform service task with a hidden top-level window (class
// "Progman", title "Program Manager") answering raw DDE on the topic PROGMAN. Its groups live in
// the emulated Windows directory: PROGMAN.INI [Groups] Group<n>=<WINDIR>\<NAME>.GRP, each group
// file a text file of ours ([Group] Name; [Item<n>] CmdLine, Name, IconPath, IconIndex, DefDir,
// HotKey, Minimize). Each item also gets a desktop launcher "vok-<group>-<item>.desktop" in the
// launcher folder (machine file [Shell] LauncherDir; none when unset), whose Exec runs the item's
// program (resolved through the drives) with VOK_MACHINE set. A program whose machine file has
// [Shell] ProgramManager=1 finds the peer running (started before its start-up routines). Log channel "progman": "exec TEXT",
// "ack STATUS".
namespace win::progman {

struct Switches {
  bool absent = false;    // no peer window at all
  bool silent = false;    // never acknowledges an execute
  bool negative = false;  // acknowledges every execute with status 0
  bool twice = false;     // a second peer window also answers the initiate
};

struct Item {
  std::string cmd_line, name, icon_path, icon_index, def_dir, hot_key, minimize;
};
struct Group {
  std::string name, file;  // file: DOS path of the group file
  std::vector<Item> items;
};

// Starts the peer (its task and window(s)); reads the existing groups. Idempotent.
void start(const Switches& switches = {});
// The peer's window(s), first the one that serves executes.
std::vector<HWND> windows();
const std::vector<Group>& groups();
// Runs a command block as an execute would: true when every command succeeded.
bool run_commands(const std::string& text);
// Parses a command block into (name, arguments); false on a syntax error.
bool parse_commands(const std::string& text,
                    std::vector<std::pair<std::string, std::vector<std::string>>>* out);
// Quotes arguments by the desktop entry rules (for an Exec value).
std::string desktop_exec_value(const std::vector<std::string>& argv);
// The launcher folder in use ("" = none); tests set one.
void set_launcher_dir(const std::string& linux_dir);
// Stops the peer and forgets it (test isolation).
void reset();

}  // namespace win::progman
