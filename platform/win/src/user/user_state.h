// USER's internal state: classes, windows and the tree, the focus, activation and capture holders.
// One state per process, on the program's one thread. Callers hold a Window* only between sends:
// any SendMessage may destroy windows, so the window is looked up again after each one.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "win/user.h"
#include "winplat/atom.h"
#include "winplat/handle_table.h"
#include "winplat/gdi.h"
#include "winplat/log.h"

namespace win::user {

using Hw = uint16_t;

inline Hw hv(HWND h) { return vok_handle_value(h); }
inline HWND hw(Hw v) { return vok_make_handle<HWND>(v); }

// Extra bytes of a window or class. Words and longs keep their byte layout; a long also keeps its
// full pointer-sized value, returned while its four bytes still hold what was stored.
class ExtraBytes {
 public:
  void resize(int n) { m_bytes.assign(size_t(n > 0 ? n : 0), 0); m_wide.clear(); }
  int size() const { return int(m_bytes.size()); }
  bool get_word(int off, WORD& out) const;
  bool set_word(int off, WORD v, WORD& prev);
  bool get_long(int off, LONG_PTR& out) const;
  bool set_long(int off, LONG_PTR v, LONG_PTR& prev);

 private:
  uint32_t raw32(int off) const;
  std::vector<uint8_t> m_bytes;
  std::map<int, LONG_PTR> m_wide;
};

enum class ClassKind { Application, Global, System };

struct WindowClass {
  std::string name;  // the registered spelling
  ATOM atom = 0;
  ClassKind kind = ClassKind::Application;
  HINSTANCE instance = nullptr;
  UINT style = 0;
  WNDPROC proc = nullptr;
  WORD cb_cls_extra = 0;  // the stored word (SetClassWord may change it without reallocating)
  int cb_wnd_extra = 0;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  LPCSTR menu_name = nullptr;  // points at menu_text, or an integer resource
  std::string menu_text;
  ExtraBytes extra;
  int windows = 0;
};

struct Prop {
  std::string key;  // upper case; "#n" for an integer atom
  std::string name;
  HANDLE value;
};

struct Window {
  Hw handle = 0;
  WindowClass* cls = nullptr;
  DWORD style = 0;
  DWORD ex_style = 0;
  WORD id = 0;
  HINSTANCE instance = nullptr;
  HTASK task = nullptr;
  Hw parent = 0;  // the desktop for top-level windows; 0 only for the desktop
  Hw owner = 0;
  std::vector<Hw> children;  // z-order, top first
  RECT rect{};    // window rectangle in the parent's client coordinates
  RECT client{};  // client rectangle in the same coordinates
  WNDPROC proc = nullptr;
  ExtraBytes extra;
  std::string text;
  std::vector<Prop> props;
  HMENU menu = nullptr;
  HMENU sys_menu = nullptr;

  Region update;              // client coordinates
  bool erase_pending = false;
  bool nc_dirty = false;
  bool sync_pending = false;  // invalidated by a move, size or show: erased before it returns

  bool destroying = false;
  bool doomed = false;  // being destroyed with an ancestor or owner: not a target any more
  bool nc_active = false;
  bool size_reported = false;  // WM_SIZE / WM_MOVE sent at least once
  POINT reported_pos{};        // client origin last sent in WM_MOVE
  SIZE reported_size{};        // client size last sent in WM_SIZE
  UINT reported_type = 0;      // SIZE_ type last sent
  bool hidden_by_owner = false;  // an owned popup hidden while its owner is minimised
  RECT normal_rect{};          // restored rectangle while minimised or maximised
  bool has_normal = false;
  Hw last_active_popup = 0;

  bool is_child() const { return (style & WS_CHILD) != 0; }
};

struct UserState {
  UserState() : windows(2, 0x3FFE) {}  // below the GDI handles (0x4000-0x7FFE)
  HandleTable<Window> windows;
  Hw desktop = 0;
  std::list<std::unique_ptr<WindowClass>> classes;
  AtomTable class_atoms;
  Hw active = 0;
  Hw focus = 0;
  Hw capture = 0;
  int default_position_count = 0;
  bool in_activation = false;
  uint32_t focus_generation = 0;
  HTASK task_override = nullptr;  // TaskScope
};

UserState& state();
HTASK current_task();  // the TaskScope's task, else GetCurrentTask()
void ensure_desktop();

Window* find(Hw h);
inline Window* find(HWND h) { return find(hv(h)); }
// Logs the bad handle on "user" and returns nullptr.
Window* find_logged(HWND h, const char* call);

// Classes.
WindowClass* resolve_class(LPCSTR name, HINSTANCE instance);
void unregister_module_classes(HINSTANCE instance);

// Geometry helpers.
POINT client_origin_screen(const Window& w);   // screen position of w's client (0, 0)
RECT window_rect_screen(const Window& w);
RECT client_rect_screen(const Window& w);
Hw top_level_of(Hw h);  // the top-level ancestor (itself for a top-level window); 0 for none
bool is_visible(const Window& w);  // its own and every ancestor's WS_VISIBLE
bool is_descendant(Hw ancestor, Hw h);

// Non-client geometry: the client rectangle for a window rectangle.
RECT nc_calc_client(const Window& w, const RECT& window_rect);
// The non-client frame widths: sides and the top (caption and menu) band.
struct Frame {
  int left, top, right, bottom;
};
Frame frame_of(DWORD style, DWORD ex_style, bool has_menu);

// Z-order.
void unlink(Window& w);
void link_at(Window& w, Hw parent, Hw insert_after, bool bottom);
void raise_top_level(Hw h, Hw after);

// Creation and destruction.
bool destroy_window(Hw h);
void window_freed(Hw h);     // the other areas forget the window (timers, menus, DCs)
void load_class_menu(Hw h);  // a new top-level window takes its class's menu
MINMAXINFO default_minmax(const Window& w);
// The window under a screen point by the mouse hit test, and its hit code; the desktop when none.
Hw hit_test(POINT screen, int& code);

// Messages.
LRESULT send(Hw h, UINT msg, WPARAM wp, LPARAM lp);
inline LRESULT send(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return send(hv(h), msg, wp, lp); }
void drop_posted_for(Hw h);
void kill_window_timers(Hw h);

// Activation and focus.
void activate(Hw h, UINT how);  // WA_ACTIVE or WA_CLICKACTIVE; 0 deactivates the task
void window_going(Hw h, bool destroying);  // hidden or destroyed: activation, focus, capture move
HWND set_focus(Hw h);

// A second instance's SetActiveWindow of the first instance's window (another process).
void forward_foreign_activation(HWND hwnd);

// The queue's sources other than posted messages (input, painting).
bool next_input_message(MSG& out, Hw filter, UINT min, UINT max, bool remove);
bool input_pending();
bool next_paint_message(MSG& out, Hw filter);
bool paint_pending();
POINT cursor_pos();
// TranslateMessage's character for a key-down message: 0 when the key makes none.
uint8_t key_char(const MSG& m);

// The presenter's events into the input queue; true when any arrived.
bool pump_presenter();
void reset_queue();
void reset_input();
void reset_paint();
void reset_system_settings();

// Defaults of DefWindowProc supplied by the painting, input and menu code.
bool close_blocked(Hw h);  // Close greyed in the system menu, or CS_NOCLOSE
void enter_menu_loop(Hw h, WPARAM sc, LPARAM lp);
void move_size_loop(Hw h, WPARAM sc, LPARAM lp);
bool menu_key_alone();     // Alt went down and up with no other key between
void caption_changed(Hw h);
LRESULT default_set_cursor(Hw h, WPARAM wp, LPARAM lp);
LRESULT default_erase_background(Hw h, HDC hdc);
void default_paint(Hw h);
void default_nc_paint(Hw h);
// Draws the menu bar of a top-level window into its band (window DC coordinates).
void draw_menu_bar(Hw h, HDC hdc, const RECT& band);
LRESULT default_ctl_color(HDC hdc, UINT type);

// Positions.
BOOL set_window_pos(Hw h, HWND after, int x, int y, int cx, int cy, UINT flags, bool keep_zorder);
void send_size_move(Hw h);  // WM_SIZE and WM_MOVE with the current client rectangle

// System metrics, shared with the non-client code.
int metric(int index);

void reset_positions();

// Painting hooks (filled in by the painting code).
void geometry_changed();
void invalidate_everything();  // every window, frame and client, with erase
void frame_changed(Hw h);      // the frame needs WM_NCPAINT
void install_dc_host();
void paint_window_freed(Hw h);
// The visible region of the window (whole window or client) in screen coordinates.
// What a DC of the window may draw on (whole: window rather than client area). With shown, what
// the window itself shows on the screen: every visible sibling above and child taken off whatever
// the window's clipping styles say (what exposure compares).
Region visible_region(Hw h, bool whole, bool shown = false);
HBRUSH sys_color_brush(int index);  // a cached solid brush of a system colour
void hide_caret_for_paint(Hw h);
void input_window_freed(Hw h);
void menu_window_freed(Hw h);
void reset_menus();
void clipboard_owner_going(Hw h);
void reset_clipboard();
void install_session_signal();
// The second-instance channel.
void publish_program_classes(const WindowClass& changed);
bool read_published_class(const char* name, WNDCLASS* out, WORD* cls_extra, std::string* spelled);
bool poll_instance_requests();
void reset_instance();
// Save-under of CS_SAVEBITS windows.
void saveunder_shown(Hw h);
Region saveunder_hidden(Hw h, const RECT& old_rect);  // the screen area put back, or empty
void saveunder_touch(const RECT& screen_rc, Hw by);   // something at rc changed (not by `by`)
void saveunder_forget(Hw h);
void reset_saveunder();
void check_session_end();  // a pending SIGTERM ends the session now
void show_caret_after_paint(Hw h);
void invalidate_window_area(Hw h, bool erase);
// Visible regions of every visible window, before a change; after it, each window gets what it
// gained invalidated (except the subtree of `except`, painted whole anyway).
using VisibleSnapshot = std::map<Hw, Region>;
VisibleSnapshot snapshot_visible(const RECT& area);  // windows overlapping area (screen)
void expose_gained(const VisibleSnapshot& before, Hw except, const Region& restored = Region());
// While marking, invalidations also mark the windows for the synchronous erase that ends a move,
// size or show (frame and background at once; WM_PAINT itself comes later, with nothing to erase).
void begin_sync_marking();
void end_sync_marking_and_erase();

std::string hex(Hw h);

}  // namespace win::user

#define USER_LOG(...) WIN_LOG("user", __VA_ARGS__)
