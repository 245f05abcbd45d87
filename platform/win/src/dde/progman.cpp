// The Program Manager peer over raw DDE. Messages posted to its windows are dispatched by an idle
// step, so they are served whenever the program's loops yield, whatever filter they wait with.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "win/dde.h"
#include "win/kernel_atom.h"
#include "win/kernel_memory.h"
#include "win/kernel_profile.h"
#include "win/kernel_system.h"
#include "win/user.h"
#include "winplat/casemap.h"
#include "winplat/dde.h"
#include "winplat/dos_path.h"
#include "winplat/env.h"
#include "winplat/log.h"
#include "winplat/machine.h"
#include "winplat/toolhelp.h"
#include "winplat/user.h"

namespace win::progman {
namespace {

// The peer's whole state, reset by assigning a fresh object. active is an index into groups, or -1
// when no group is selected, so it has to be corrected whenever a group is erased.
struct Peer {
  bool started = false;
  Switches switches;
  std::vector<HWND> windows;
  std::vector<HWND> clients;
  HTASK task = nullptr;
  int idle_id = -1;
  std::vector<Group> groups;
  int active = -1;
  std::string launcher_dir;
  bool launcher_set = false;
};

Peer& peer() {
  static Peer p;
  return p;
}

std::string upper(std::string s) {
  for (auto& c : s) c = char(casemap::to_upper(uint8_t(c)));
  return s;
}

// Compares without regard to case, byte by byte through the platform's case table.
bool same(const std::string& a, const std::string& b) { return upper(a) == upper(b); }

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::string windows_dir() {
  char buf[260] = {};
  GetWindowsDirectory(buf, sizeof buf);
  std::string d = buf;
  if (!d.empty() && d.back() != '\\') d += '\\';
  return d;
}

std::string ini_path() { return windows_dir() + "PROGMAN.INI"; }

// Writes a DOS file whole: a temporary beside it, then renamed.
bool write_file(const std::string& dos, const std::string& text) {
  auto r = dos::resolve(dos);
  if (!r.ok()) return false;
  std::string tmp = r.path.linux_path + ".tmp";
  {
    // The enclosing block closes the temporary before it is renamed.
    auto f = env().open(tmp, EnvOpen::Write | EnvOpen::Create | EnvOpen::Truncate);
    if (!f) return false;
    if (!(*f)->write_at(0, text.data(), text.size())) return false;
  }
  return bool(env().rename(tmp, r.path.linux_path));
}

std::string launcher_dir() {
  auto& p = peer();
  // The flag, not the text, shows that a directory was set by call, so an explicitly empty one
  // still overrides the machine setting.
  if (p.launcher_set) return p.launcher_dir;
  auto it = machine().extra.find("Shell.LauncherDir");
  return it == machine().extra.end() ? std::string() : it->second;
}

// Makes a name usable as part of a file name: each byte other than a letter, digit, hyphen or
// underscore becomes an underscore, so "My App" gives "My_App".
std::string safe(const std::string& s) {
  std::string out;
  for (unsigned char c : s) out += (std::isalnum(c) || c == '-' || c == '_') ? char(c) : '_';
  return out;
}

// An empty result means no launchers are kept. Otherwise the path depends only on the group and
// item names, which lets removal find the file that writing created.
std::string launcher_path(const Group& g, const Item& it) {
  std::string dir = launcher_dir();
  return dir.empty() ? std::string() : dir + "/vok-" + safe(g.name) + "-" + safe(it.name) + ".desktop";
}

// The command line's program and arguments: the first word (or a quoted path) and the rest.
std::vector<std::string> split_command(const std::string& cmd) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false, have = false;
  for (char c : cmd) {
    // A quote also marks a word as present, so "" yields an empty argument. Quotes are dropped and
    // blanks inside them kept: "C:\My Apps\A.EXE" /x gives two words.
    if (c == '"') quoted = !quoted, have = true;
    else if ((c == ' ' || c == '\t') && !quoted) {
      if (have) out.push_back(cur);
      cur.clear();
      have = false;
    } else {
      cur += c;
      have = true;
    }
  }
  if (have) out.push_back(cur);
  return out;
}

// Best effort: if there is no launcher directory, or the program cannot be found, it returns
// without reporting failure to the command.
void write_launcher(const Group& g, const Item& it) {
  std::string path = launcher_path(g, it);
  if (path.empty()) return;
  auto words = split_command(it.cmd_line);
  if (words.empty()) return;
  auto r = dos::resolve(words[0]);
  if (!r.ok() || !r.path.exists || r.path.is_dir) {
    WIN_LOG("progman", "no launcher for %s: program not on a drive", it.cmd_line.c_str());
    return;
  }
  // The launcher runs the program through env, so that VOK_MACHINE is set for it. The DOS program
  // path is replaced by its Linux path, while the arguments stay as written.
  std::vector<std::string> argv = {"env", "VOK_MACHINE=" + machine().path, r.path.linux_path};
  argv.insert(argv.end(), words.begin() + 1, words.end());
  std::string text = "[Desktop Entry]\nType=Application\nName=" + it.name + "\nExec=" +
                     desktop_exec_value(argv) + "\n";
  if (!it.def_dir.empty()) {
    auto d = dos::resolve(it.def_dir);
    if (d.ok() && d.path.is_dir) text += "Path=" + d.path.linux_path + "\n";
  }
  // Written under a temporary name first, so a desktop watching the directory does not pick up
  // half an entry.
  std::string tmp = path + ".tmp";
  std::ofstream(tmp, std::ios::binary | std::ios::trunc) << text;
  std::rename(tmp.c_str(), path.c_str());
}

void remove_launcher(const Group& g, const Item& it) {
  std::string path = launcher_path(g, it);
  if (!path.empty()) ::unlink(path.c_str());
}

std::string group_text(const Group& g) {
  std::string t = "[Group]\r\nName=" + g.name + "\r\n";
  for (size_t i = 0; i < g.items.size(); ++i) {
    const Item& it = g.items[i];
    // Items are numbered from 1 without gaps, because load() stops at the first missing section.
    t += "\r\n[Item" + std::to_string(i + 1) + "]\r\nCmdLine=" + it.cmd_line + "\r\nName=" + it.name +
         "\r\nIconPath=" + it.icon_path + "\r\nIconIndex=" + it.icon_index + "\r\nDefDir=" +
         it.def_dir + "\r\nHotKey=" + it.hot_key + "\r\nMinimize=" + it.minimize + "\r\n";
  }
  return t;
}

// Rewrites every group file and the whole list in PROGMAN.INI. It stops at the first failure,
// leaving what was already written.
bool save() {
  auto& p = peer();
  std::string ini = ini_path();
  // A null key deletes the whole section. Without this, going from three groups to two would leave
  // a stale Group3 entry for load() to find.
  WritePrivateProfileString("Groups", nullptr, nullptr, ini.c_str());
  for (size_t i = 0; i < p.groups.size(); ++i) {
    if (!write_file(p.groups[i].file, group_text(p.groups[i]))) return false;
    std::string key = "Group" + std::to_string(i + 1);
    if (!WritePrivateProfileString("Groups", key.c_str(), p.groups[i].file.c_str(), ini.c_str()))
      return false;
  }
  return true;
}

void load() {
  auto& p = peer();
  p.groups.clear();
  std::string ini = ini_path();
  // Reads Group1 up to Group99 and ends at the first missing or empty entry.
  for (int i = 1; i < 100; ++i) {
    char file[260] = {};
    std::string key = "Group" + std::to_string(i);
    if (!GetPrivateProfileString("Groups", key.c_str(), "", file, sizeof file, ini.c_str())) break;
    Group g;
    g.file = file;
    char buf[512];
    GetPrivateProfileString("Group", "Name", "", buf, sizeof buf, file);
    g.name = buf;
    for (int k = 1;; ++k) {
      std::string sec = "Item" + std::to_string(k);
      if (!GetPrivateProfileString(sec.c_str(), "CmdLine", "", buf, sizeof buf, file)) break;
      Item it;
      // Copied out at once because the helper below reuses the same buffer.
      it.cmd_line = buf;
      auto get = [&](const char* key2) {
        GetPrivateProfileString(sec.c_str(), key2, "", buf, sizeof buf, file);
        return std::string(buf);
      };
      it.name = get("Name");
      it.icon_path = get("IconPath");
      it.icon_index = get("IconIndex");
      it.def_dir = get("DefDir");
      it.hot_key = get("HotKey");
      it.minimize = get("Minimize");
      g.items.push_back(it);
    }
    // A group without a name is dropped, which also covers a listed group file that cannot be
    // read.
    if (!g.name.empty()) p.groups.push_back(g);
  }
}

int find_group(const std::string& name) {
  auto& gs = peer().groups;
  for (size_t i = 0; i < gs.size(); ++i)
    if (same(gs[i].name, name)) return int(i);
  return -1;
}

// Builds an 8.3 file name from the first eight letters and digits. "Main Tools" gives
// MAINTOOL.GRP; if another group has that file, the next try is MAINTOO1.GRP, with the base
// shortened to make room for the number.
std::string group_file_for(const std::string& name) {
  std::string base;
  for (unsigned char c : upper(name))
    if (std::isalnum(c) && base.size() < 8) base += char(c);
  if (base.empty()) base = "GROUP";
  std::string file = windows_dir() + base + ".GRP";
  for (int n = 1; n < 100; ++n) {
    bool used = false;
    for (auto& g : peer().groups) used |= same(g.file, file);
    if (!used) break;
    std::string num = std::to_string(n);
    file = windows_dir() + base.substr(0, 8 - num.size()) + num + ".GRP";
  }
  return file;
}

std::string file_title(const std::string& cmd) {
  auto words = split_command(cmd);
  if (words.empty()) return {};
  std::string w = words[0];
  size_t sep = w.find_last_of("\\/:");
  if (sep != std::string::npos) w = w.substr(sep + 1);
  size_t dot = w.find('.');
  return dot == std::string::npos ? w : w.substr(0, dot);
}

// Carries out one parsed command; names match in any case and an unknown one fails. The item
// commands work on the active group, so CreateGroup or ShowGroup has to come first.
bool run_one(const std::string& name, std::vector<std::string> args) {
  auto& p = peer();
  // Missing arguments read as empty, so optional ones need no length checks.
  auto arg = [&](size_t i) { return i < args.size() ? args[i] : std::string(); };
  std::string n = upper(name);
  if (n == "CREATEGROUP") {
    if (arg(0).empty() || args.size() > 2) return false;
    // Creating a group that already exists only makes it active, so repeating an installation does
    // not duplicate it.
    int g = find_group(arg(0));
    if (g < 0) {
      Group grp;
      grp.name = arg(0);
      grp.file = group_file_for(grp.name);
      p.groups.push_back(grp);
      g = int(p.groups.size() - 1);
    }
    p.active = g;
    return save();
  }
  if (n == "SHOWGROUP") {
    int g = find_group(arg(0));
    // A missing or non-numeric value converts to 0 and is refused by the range check. The number
    // is only validated; no window is shown or resized.
    int cmd = std::atoi(arg(1).c_str());
    if (g < 0 || cmd < 1 || cmd > 8) return false;
    p.active = g;
    return true;
  }
  if (n == "ADDITEM") {
    if (p.active < 0 || arg(0).empty() || args.size() > 10) return false;
    Item it;
    it.cmd_line = arg(0);
    // Empty fields get defaults: the name comes from the program file, the icon from the command
    // line, and the icon index is 0.
    it.name = arg(1).empty() ? file_title(it.cmd_line) : arg(1);
    it.icon_path = arg(2).empty() ? it.cmd_line : arg(2);
    it.icon_index = arg(3).empty() ? "0" : arg(3);
    it.def_dir = arg(6);
    it.hot_key = arg(7);
    it.minimize = arg(8);
    Group& g = p.groups[size_t(p.active)];
    g.items.push_back(it);
    if (!save()) return false;
    // The launcher is written only after the group was saved, and a problem with it does not fail
    // the command.
    write_launcher(g, it);
    return true;
  }
  if (n == "DELETEGROUP") {
    int g = find_group(arg(0));
    if (g < 0) return false;
    // A copy, because the names and file path are still needed after the group is erased.
    Group grp = p.groups[size_t(g)];
    for (const auto& it : grp.items) remove_launcher(grp, it);
    p.groups.erase(p.groups.begin() + g);
    // Keeps the index on the same group. With groups 0 to 2 and 2 active, deleting 0 makes it 1;
    // deleting the active one selects none.
    if (p.active == g) p.active = -1;
    else if (p.active > g) --p.active;
    auto r = dos::resolve(grp.file);
    if (r.ok() && r.path.exists) (void)env().remove_file(r.path.linux_path);
    return save();
  }
  if (n == "DELETEITEM") {
    if (p.active < 0) return false;
    Group& g = p.groups[size_t(p.active)];
    for (size_t i = 0; i < g.items.size(); ++i)
      if (same(g.items[i].name, arg(0))) {
        // Must come before the erase, since the launcher's path is built from the item's name.
        // Only the first item with a matching name is deleted.
        remove_launcher(g, g.items[i]);
        g.items.erase(g.items.begin() + long(i));
        return save();
      }
    return false;
  }
  return false;
}

LRESULT CALLBACK peer_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto& p = peer();
  HWND client = vok_make_handle<HWND>(wp);
  switch (msg) {
    case WM_DDE_INITIATE: {
      ATOM app = LOWORD(lp), topic = HIWORD(lp);
      ATOM progman = GlobalFindAtom("PROGMAN");
      // A zero application or topic atom is a wildcard. If no PROGMAN atom exists, the request is
      // declined even when both are wildcards.
      if ((app && app != progman) || (topic && topic != progman) || !progman) return 0;
      // Ignores conversations opened by the peer's own windows, so two peer windows do not connect
      // to each other.
      if (client == hwnd || std::find(p.windows.begin(), p.windows.end(), client) != p.windows.end())
        return 0;
      // The name is added twice so that each half of the acknowledgement carries its own atom
      // reference.
      ATOM a = GlobalAddAtom("PROGMAN"), t = GlobalAddAtom("PROGMAN");
      p.clients.push_back(client);
      // The answer to an initiate is sent, not posted, because the client collects replies while
      // its own broadcast is still running.
      SendMessage(client, WM_DDE_ACK, (WPARAM)vok_handle_value(hwnd), MAKELPARAM(a, t));
      return 0;
    }
    case WM_DDE_EXECUTE: {
      HGLOBAL h = vok_make_handle<HGLOBAL>(HIWORD(lp));
      const char* text = static_cast<const char*>(GlobalLock(h));
      bool ok = false;
      if (text) {
        // The block need not end in a zero byte, so the length is limited by the block's size. The
        // text is copied so the memory can be unlocked before commands run.
        std::string commands(text, strnlen(text, GlobalSize(h)));
        GlobalUnlock(h);
        WIN_LOG("progman", "exec %s", commands.c_str());
        ok = run_commands(commands);
      }
      // The commands have already run by now; the silent and negative switches change only what
      // the client is told.
      if (p.switches.silent) return 0;
      // 0x8000 is the positive acknowledgement bit.
      WORD status = ok && !p.switches.negative ? 0x8000 : 0;
      WIN_LOG("progman", "ack %#x", status);
      // The command handle goes back in the high word, so the client can tell which request was
      // answered.
      PostMessage(client, WM_DDE_ACK, (WPARAM)vok_handle_value(hwnd), MAKELPARAM(status, HIWORD(lp)));
      return 0;
    }
    case WM_DDE_TERMINATE:
      // DDE expects each terminate to be answered with one, so the client can finish closing.
      PostMessage(client, WM_DDE_TERMINATE, (WPARAM)vok_handle_value(hwnd), 0);
      p.clients.erase(std::remove(p.clients.begin(), p.clients.end(), client), p.clients.end());
      return 0;
    case WM_DDE_REQUEST:
    case WM_DDE_POKE:
    case WM_DDE_ADVISE:
    case WM_DDE_UNADVISE:
      // Only execute is supported. These get a negative acknowledgement with the item atom
      // returned, so the client does not wait until it times out.
      PostMessage(client, WM_DDE_ACK, (WPARAM)vok_handle_value(hwnd), MAKELPARAM(0, HIWORD(lp)));
      return 0;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

}  // namespace

// Parses a sequence of [Name] or [Name(arg, ...)] with optional blanks between commands. Text that
// is empty or only blanks is an error. On failure the output may already hold the commands before
// the mistake, so it must be used only when the result is true.
bool parse_commands(const std::string& text,
                    std::vector<std::pair<std::string, std::vector<std::string>>>* out) {
  out->clear();
  size_t i = 0, n = text.size();
  auto blanks = [&] {
    while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  };
  blanks();
  if (i == n) return false;
  while (i < n) {
    if (text[i] != '[') return false;
    ++i;
    size_t start = i;
    while (i < n && text[i] != '(' && text[i] != ']') ++i;
    std::string name = trim(text.substr(start, i - start));
    if (name.empty() || i == n) return false;
    std::vector<std::string> args;
    if (text[i] == '(') {
      ++i;
      for (;;) {
        blanks();
        std::string arg;
        if (i < n && text[i] == '"') {
          ++i;
          for (;;) {
            if (i >= n) return false;
            if (text[i] == '"') {
              // Two quotes inside a quoted argument stand for one: "say ""hi""" gives say "hi".
              if (i + 1 < n && text[i + 1] == '"') {
                arg += '"';
                i += 2;
                continue;
              }
              ++i;
              break;
            }
            arg += text[i++];
          }
          blanks();
        } else {
          size_t a = i;
          // An unquoted argument runs to the next delimiter and is trimmed. A quote or bracket in
          // the middle stops it and then fails the checks below.
          while (i < n && text[i] != ',' && text[i] != ')' && text[i] != '[' && text[i] != ']' &&
                 text[i] != '"')
            ++i;
          arg = trim(text.substr(a, i - a));
        }
        if (i >= n) return false;
        // Empty arguments count, so [X()] has one empty argument while [X] has none.
        args.push_back(arg);
        if (text[i] == ',') {
          ++i;
          continue;
        }
        if (text[i] == ')') {
          ++i;
          break;
        }
        return false;
      }
      blanks();
    }
    if (i >= n || text[i] != ']') return false;
    ++i;
    out->emplace_back(name, args);
    blanks();
  }
  return true;
}

bool run_commands(const std::string& text) {
  std::vector<std::pair<std::string, std::vector<std::string>>> cmds;
  // The whole text is parsed before anything runs, so a syntax error changes nothing. A command
  // that fails later stops the rest, but the effects of earlier ones remain.
  if (!parse_commands(text, &cmds)) return false;
  for (auto& [name, args] : cmds)
    if (!run_one(name, args)) return false;
  return true;
}

// Each argument is quoted, with quote, backtick, dollar and backslash escaped. A percent sign is
// doubled because a single one starts a field code: 100% becomes "100%%".
std::string desktop_exec_value(const std::vector<std::string>& argv) {
  std::string out;
  for (const auto& a : argv) {
    std::string q = "\"";
    for (char c : a) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') q += '\\';
      if (c == '%') q += '%';
      q += c;
    }
    q += '"';
    if (!out.empty()) out += ' ';
    out += q;
  }
  // The string escape of desktop entries applies on top: each backslash doubled.
  std::string file;
  // Run over the finished line, so it also doubles the backslashes added above. One backslash in
  // an argument ends up as four in the file.
  for (char c : out) {
    if (c == '\\') file += '\\';
    file += c;
  }
  return file;
}

void start(const Switches& switches) {
  auto& p = peer();
  if (p.started) return;
  // Set before the absent check, so an absent peer counts as started and later calls do nothing
  // until reset().
  p.started = true;
  p.switches = switches;
  if (switches.absent) return;
  WNDCLASS wc{};
  // The class can still be registered from an earlier start, as reset() does not remove it.
  if (!GetClassInfo(nullptr, "Progman", &wc)) {
    wc = WNDCLASS{};
    wc.lpfnWndProc = peer_proc;
    wc.lpszClassName = "Progman";
    register_system_class(wc);
  }
  p.task = add_task(nullptr, nullptr, nullptr, "PROGMAN");
  for (int i = 0; i < (switches.twice ? 2 : 1); ++i) {
    HWND w = CreateWindow("Progman", "Program Manager", WS_OVERLAPPED, 0, 0, 100, 100, nullptr,
                          nullptr, nullptr, nullptr);
    if (w) p.windows.push_back(w);
  }
  // Groups are read before the idle step exists, so no command is served against an empty list.
  load();
  // The peer's own queue: messages posted to its windows are served when a loop yields.
  p.idle_id = add_idle_step([](const IdleInfo&) {
    // PeekMessage finding nothing runs the idle steps again: not this one.
    static bool serving = false;
    if (serving) return false;
    serving = true;
    bool did = false;
    for (HWND w : peer().windows) {
      MSG m;
      // The window is checked on every pass because a dispatched message may destroy it.
      // PM_NOYIELD keeps this peek from yielding to other tasks.
      while (IsWindow(w) && PeekMessage(&m, w, 0, 0, PM_REMOVE | PM_NOYIELD)) {
        DispatchMessage(&m);
        did = true;
      }
    }
    serving = false;
    return did;
  });
}

std::vector<HWND> windows() { return peer().windows; }
// A reference to live data, unlike the copy windows() returns: commands and reset() change what it
// shows.
const std::vector<Group>& groups() { return peer().groups; }

void set_launcher_dir(const std::string& dir) {
  peer().launcher_dir = dir;
  peer().launcher_set = true;
}

// Undoes start() so that it can run again, also dropping switches and any launcher directory set
// by call. Files on disk stay.
void reset() {
  auto& p = peer();
  // Windows go first, while the peer state that their procedure uses is still intact.
  for (HWND w : p.windows)
    if (IsWindow(w)) DestroyWindow(w);
  if (p.task) remove_task(p.task);
  if (p.idle_id >= 0) remove_idle_step(p.idle_id);
  p = Peer{};
}

}  // namespace win::progman
