// Window creation and destruction, window words, text, properties and the tree queries.
#include <algorithm>
#include <cstring>

#include "user/user_state.h"
#include "win/kernel_module.h"
#include "winplat/casemap.h"
#include "winplat/machine.h"
#include "winplat/user.h"

namespace win::user {
namespace {

// Creates windows, tears them down and answers queries about them. CreateWindowEx links the new
// window into the tree before its first message, sends the creation messages in turn and shows it
// last. destroy_window marks everything that will go and hides the window, then destroy_messages
// sends the closing messages and free_window drops the table entries. Handlers may destroy windows
// during a send, so the code holds on to handles and looks the window up again afterwards. The
// word, text, property, tree and geometry calls all work on that same table.
void parent_notify(Hw h, UINT event) {
  Window* w = find(h);
  if (!w) return;
  WORD id = w->id;
  Hw cur = h;
  while (true) {
    Window* c = find(cur);
    // The climb ends at the first window that is not a child or that asks for no notification. A
    // top-level window is still told about a child, but passes nothing further up.
    if (!c || !c->is_child() || (c->ex_style & WS_EX_NOPARENTNOTIFY)) return;
    Hw parent = c->parent;
    if (parent == state().desktop) return;
    // Every ancestor hears of the window that started the climb, with its own id, and not of the
    // child in between.
    send(parent, WM_PARENTNOTIFY, event, MAKELPARAM(h, id));
    cur = parent;
  }
}

void mark_doomed(Hw h, std::vector<Hw>& out) {
  Window* w = find(h);
  if (!w) return;
  out.push_back(h);
  for (Hw c : std::vector<Hw>(w->children)) mark_doomed(c, out);
}

void free_window(Hw h) {
  Window* w = find(h);
  if (!w) return;
  // Iterates over a copy, because each freed child unlinks itself from this very list.
  for (Hw c : std::vector<Hw>(w->children)) free_window(c);
  w = find(h);
  if (!w) return;
  UserState& s = state();
  unlink(*w);
  w->cls->windows--;
  if (s.focus == h) s.focus = 0;
  if (s.active == h) s.active = 0;
  if (s.capture == h) s.capture = 0;
  // Runs while the window is still in the table, as the menu clean-up looks it up by handle.
  window_freed(h);
  // Owned windows that outlived their owner lose it.
  s.windows.for_each([&](uint16_t, Window& o) {
    if (o.owner == h) o.owner = 0;
    if (o.last_active_popup == h) o.last_active_popup = 0;
  });
  s.windows.remove(h);
}

void destroy_messages(Hw h) {
  // WM_DESTROY reaches a parent before its children and WM_NCDESTROY after them. For parent P with
  // child C the order is: P destroy, C destroy, C ncdestroy, P ncdestroy.
  send(h, WM_DESTROY, 0, 0);
  Window* w = find(h);
  if (!w) return;
  for (Hw c : std::vector<Hw>(w->children)) {
    Window* cw = find(c);
    if (!cw) continue;
    // Makes destroy_window refuse the child if a handler tries to destroy it while its messages
    // are under way.
    cw->destroying = true;
    destroy_messages(c);
  }
  send(h, WM_NCDESTROY, 0, 0);
  free_window(h);
}

// Turns a property name or atom into its lookup key. Names are upper-cased, so case does not
// matter; a global atom that has a name shares the key of that name, and any other integer becomes
// its number, so 16 gives "#16".
std::string prop_key(LPCSTR name, std::string* spelling) {
  if (!name) return {};
  if (IS_INTRESOURCE(name)) {
    WORD a = LOWORD((ULONG_PTR)name);
    if (a >= 0xC000) {
      auto n = global_atoms().name(a);
      if (n) {
        if (spelling) *spelling = *n;
        return casemap::upper(*n);
      }
    }
    std::string k = "#" + std::to_string(a);
    if (spelling) *spelling = k;
    return k;
  }
  if (spelling) *spelling = name;
  return casemap::upper(name);
}

void collect_descendants(Hw h, std::vector<Hw>& out) {
  Window* w = find(h);
  if (!w) return;
  for (Hw c : w->children) {
    out.push_back(c);
    collect_descendants(c, out);
  }
}

}  // namespace

bool destroy_window(Hw h) {
  Window* w = find(h);
  // A second call for a window already on its way out fails here, which stops a WM_DESTROY handler
  // from recursing.
  if (!w || h == state().desktop || w->destroying) return false;
  w->destroying = true;
  std::vector<Hw> doomed;
  mark_doomed(h, doomed);
  // Windows it owns (and theirs) go with it.
  if (Window* desk = find(state().desktop))
    for (bool grew = true; grew;) {
      grew = false;
      for (Hw t : desk->children) {
        Window* tw = find(t);
        if (tw && tw->owner && std::count(doomed.begin(), doomed.end(), tw->owner) &&
            !std::count(doomed.begin(), doomed.end(), t)) {
          mark_doomed(t, doomed);
          grew = true;
        }
      }
    }
  // The parent hears first, while the window is still whole; its handler may destroy the window,
  // hence the lookup that follows.
  if (w->is_child()) parent_notify(h, WM_DESTROY);
  w = find(h);
  if (!w) return true;
  // Marks the whole group before hiding and activation changes begin, so that none of it is still
  // taken for a live target.
  for (Hw d : doomed)
    if (Window* dw = find(d)) dw->doomed = true;
  if (w->style & WS_VISIBLE)
    set_window_pos(h, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE, true);
  window_going(h, true);
  clipboard_owner_going(h);
  // Clears timers and posted messages for the whole group before any member gets WM_DESTROY.
  for (Hw d : doomed) {
    kill_window_timers(d);
    drop_posted_for(d);
  }
  // Owned windows go first, each completely.
  std::vector<Hw> owned;
  // Gathers the owned windows first, as each destruction changes the desktop's list. Windows owned
  // by those go in the nested calls.
  if (Window* desk = find(state().desktop))
    for (Hw t : desk->children)
      if (Window* tw = find(t); tw && tw->owner == h) owned.push_back(t);
  for (Hw o : owned) destroy_window(o);
  if (!find(h)) return true;
  destroy_messages(h);
  return true;
}

}  // namespace win::user

using namespace win::user;

HWND CreateWindow(LPCSTR cls, LPCSTR title, DWORD style, int x, int y, int cx, int cy,
                  HWND parent, HMENU menu, HINSTANCE inst, void* param) {
  return CreateWindowEx(0, cls, title, style, x, y, cx, cy, parent, menu, inst, param);
}

HWND CreateWindowEx(DWORD ex_style, LPCSTR cls_name, LPCSTR title, DWORD style, int x, int y,
                    int cx, int cy, HWND parent, HMENU menu, HINSTANCE inst, void* param) {
  ensure_desktop();
  UserState& s = state();
  WindowClass* c = resolve_class(cls_name, inst);
  if (!c) {
    USER_LOG("CreateWindow: unknown class \"%s\"",
             cls_name && !IS_INTRESOURCE(cls_name) ? cls_name : "#atom");
    return nullptr;
  }
  bool child = (style & WS_CHILD) != 0;
  Hw parent_h = s.desktop, owner_h = 0;
  if (child) {
    Window* p = find_logged(parent, "CreateWindow");
    // A child needs a real parent, so a null or dead handle fails the call.
    if (!p) return nullptr;
    parent_h = p->handle;
  } else if (parent) {
    Window* p = find_logged(parent, "CreateWindow");
    if (!p) return nullptr;
    // Ownership sits with top-level windows: naming a child control as parent makes its top-level
    // ancestor the owner.
    owner_h = top_level_of(p->handle);
  }
  bool overlapped = !child && !(style & WS_POPUP);
  // Without WS_CHILD or WS_POPUP the window is overlapped and gets a caption whether asked for or
  // not.
  if (overlapped) style |= WS_CAPTION | WS_CLIPSIBLINGS;
  auto is_default = [](int v) { return v == CW_USEDEFAULT || v == 0x8000; };
  const win::MachineConfig& m = win::machine();
  // A default x decides y as well, and the y passed in is ignored. Overlapped windows step
  // diagonally by one caption plus one frame: the third is two steps in, and the ninth is back at
  // 0.
  if (is_default(x)) {
    if (overlapped) {
      int k = s.default_position_count++ % 8;
      x = y = k * (metric(SM_CYCAPTION) + metric(SM_CYFRAME));
    } else {
      x = y = 0;
    }
  }
  // A default width sets the height too: on a 640 by 480 screen an overlapped window becomes 480
  // by 360, while a popup or child gets 0 by 0.
  if (is_default(cx)) {
    if (overlapped) {
      cx = m.screen_width * 3 / 4;
      cy = m.screen_height * 3 / 4;
    } else {
      cx = cy = 0;
    }
  }
  bool visible = (style & WS_VISIBLE) != 0;
  auto w = std::make_unique<Window>();
  w->cls = c;
  // The window starts hidden whatever the style says, and ShowWindow makes it visible once
  // creation has succeeded. The creation structure still carries the requested WS_VISIBLE.
  w->style = style & ~WS_VISIBLE;
  w->ex_style = ex_style;
  // The menu argument has two meanings: a child's id, or a top-level window's menu.
  w->id = child ? WORD(vok_handle_value(menu)) : 0;
  w->menu = child ? nullptr : menu;
  w->instance = inst;
  w->task = current_task();
  w->owner = owner_h;
  w->proc = c->proc;
  w->extra.resize(c->cb_wnd_extra);
  w->rect = RECT{x, y, x + cx, y + cy};
  // Stands in as the client area until WM_NCCALCSIZE supplies the real one.
  w->client = w->rect;
  Window* raw = w.get();
  Hw h = s.windows.add(std::move(w));
  if (!h) {
    USER_LOG("CreateWindow: no handle left");
    return nullptr;
  }
  raw->handle = h;
  // Paired with the decrement in free_window, which every failure path from here on has to reach.
  c->windows++;
  // A new child goes to the bottom of its siblings, while a top-level window goes to the top of
  // its kind.
  link_at(*raw, parent_h, 0, child);
  if (!child) load_class_menu(h);

  // WM_GETMINMAXINFO for overlapped and sizable windows; a maximised window takes its size.
  if (overlapped || (style & WS_THICKFRAME)) {
    MINMAXINFO mmi = default_minmax(*raw);
    send(h, WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
    Window* cw = find(h);
    if (!cw) return nullptr;
    if (!child && (cw->style & WS_MAXIMIZE)) {
      // Keeps the requested rectangle for a later restore before the maximised one replaces it.
      cw->normal_rect = cw->rect;
      cw->has_normal = true;
      cw->rect = RECT{mmi.ptMaxPosition.x, mmi.ptMaxPosition.y,
                      mmi.ptMaxPosition.x + mmi.ptMaxSize.x, mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
      cw->client = cw->rect;
    }
  }
  Window* cw = find(h);
  CREATESTRUCT cs{param, inst, menu, parent, cw->rect.bottom - cw->rect.top,
                  cw->rect.right - cw->rect.left, cw->rect.top, cw->rect.left,
                  LONG(style), title, cls_name, ex_style};
  // A refusal here ends with WM_NCDESTROY alone, because WM_CREATE was not sent and no WM_DESTROY
  // is due. The handler may also have destroyed the window itself.
  if (!send(h, WM_NCCREATE, 0, (LPARAM)&cs)) {
    if (find(h)) {
      send(h, WM_NCDESTROY, 0, 0);
      free_window(h);
    }
    return nullptr;
  }
  cw = find(h);
  if (!cw) return nullptr;
  NCCALCSIZE_PARAMS nc{};
  // The message takes the window rectangle in and hands the client rectangle back in the same
  // slot.
  nc.rgrc[0] = cw->rect;
  send(h, WM_NCCALCSIZE, 0, (LPARAM)&nc);
  cw = find(h);
  if (!cw) return nullptr;
  cw->client = nc.rgrc[0];
  // Refreshes the structure, since handlers of the earlier messages may have moved or resized the
  // window.
  cs.x = cw->rect.left;
  cs.y = cw->rect.top;
  cs.cx = cw->rect.right - cw->rect.left;
  cs.cy = cw->rect.bottom - cw->rect.top;
  // From WM_CREATE on, failure goes through the full destruction, WM_DESTROY included.
  if (send(h, WM_CREATE, 0, (LPARAM)&cs) == -1) {
    destroy_window(h);
    return nullptr;
  }
  if (!find(h)) return nullptr;
  send_size_move(h);
  if (!find(h)) return nullptr;
  if (child) parent_notify(h, WM_CREATE);
  if (!find(h)) return nullptr;
  if (visible) ShowWindow(hw(h), SW_SHOW);
  // Showing the window runs handlers too, so the handle is returned only if the window survived
  // them.
  return find(h) ? hw(h) : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
  if (!find_logged(hwnd, "DestroyWindow")) return FALSE;
  return destroy_window(hv(hwnd)) ? TRUE : FALSE;
}

BOOL IsWindow(HWND hwnd) {
  return find(hwnd) ? TRUE : FALSE;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (!proc) return 0;
  return proc(hwnd, msg, wp, lp);
}

// Window words.
WORD GetWindowWord(HWND hwnd, int index) {
  Window* w = find_logged(hwnd, "GetWindowWord");
  if (!w) return 0;
  switch (index) {
    case GWW_HINSTANCE: return vok_handle_value(w->instance);
    case GWW_HWNDPARENT:
      // A child directly on the desktop reports no parent, and a window without WS_CHILD reports
      // its owner.
      return w->is_child() ? (w->parent == state().desktop ? 0 : w->parent) : w->owner;
    case GWW_ID: return w->id;
  }
  // Any other index is a byte offset into the extra bytes; a bad one is logged and reads as 0.
  WORD v = 0;
  if (!w->extra.get_word(index, v)) USER_LOG("GetWindowWord: bad index %d", index);
  return v;
}

WORD SetWindowWord(HWND hwnd, int index, WORD value) {
  Window* w = find_logged(hwnd, "SetWindowWord");
  if (!w) return 0;
  WORD prev = 0;
  switch (index) {
    case GWW_HINSTANCE:
      prev = vok_handle_value(w->instance);
      w->instance = vok_make_handle<HINSTANCE>(value);
      return prev;
    case GWW_HWNDPARENT:
      if (w->is_child()) {
        prev = w->parent == state().desktop ? 0 : w->parent;
        SetParent(hwnd, hw(value));
      } else {
        prev = w->owner;
        // The new owner is raised to its top-level ancestor, as at creation, and a dead handle
        // clears it.
        w->owner = find(value) ? top_level_of(value) : 0;
      }
      return prev;
    case GWW_ID:
      prev = w->id;
      w->id = value;
      return prev;
  }
  if (!w->extra.set_word(index, value, prev)) USER_LOG("SetWindowWord: bad index %d", index);
  return prev;
}

LONG_PTR GetWindowLong(HWND hwnd, int index) {
  Window* w = find_logged(hwnd, "GetWindowLong");
  if (!w) return 0;
  switch (index) {
    case GWL_WNDPROC: return (LONG_PTR)w->proc;
    // Goes through a signed 32-bit value, so a style with the top bit set, such as WS_POPUP, comes
    // back negative.
    case GWL_STYLE: return LONG_PTR(LONG(w->style));
    case GWL_EXSTYLE: return LONG_PTR(LONG(w->ex_style));
  }
  LONG_PTR v = 0;
  if (!w->extra.get_long(index, v)) USER_LOG("GetWindowLong: bad index %d", index);
  return v;
}

LONG_PTR SetWindowLong(HWND hwnd, int index, LONG_PTR value) {
  Window* w = find_logged(hwnd, "SetWindowLong");
  if (!w) return 0;
  LONG_PTR prev = 0;
  switch (index) {
    case GWL_WNDPROC:
      prev = (LONG_PTR)w->proc;
      // A null procedure is ignored, so the window is never left without one, yet the current one
      // is still returned.
      if (value) w->proc = (WNDPROC)value;
      return prev;
    case GWL_STYLE:
      prev = LONG_PTR(LONG(w->style));
      // Only the stored bits change here: nothing is sent, redrawn or restacked. Switching
      // WS_CHILD this way changes what is_child answers from then on.
      w->style = DWORD(value);
      return prev;
    case GWL_EXSTYLE:
      prev = LONG_PTR(LONG(w->ex_style));
      w->ex_style = DWORD(value);
      return prev;
  }
  if (!w->extra.set_long(index, value, prev)) USER_LOG("SetWindowLong: bad index %d", index);
  return prev;
}

// Text.
void SetWindowText(HWND hwnd, LPCSTR text) {
  if (!find_logged(hwnd, "SetWindowText")) return;
  // The text travels as a message, so the window's own procedure decides what to do with it.
  send(hwnd, WM_SETTEXT, 0, (LPARAM)text);
}

int GetWindowText(HWND hwnd, LPSTR buf, int n) {
  if (!find_logged(hwnd, "GetWindowText") || !buf || n <= 0) return 0;
  // Leaves the caller an empty string if the procedure writes nothing.
  buf[0] = 0;
  return int(send(hwnd, WM_GETTEXT, WPARAM(n), (LPARAM)buf));
}

int GetWindowTextLength(HWND hwnd) {
  if (!find_logged(hwnd, "GetWindowTextLength")) return 0;
  return int(send(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// Properties.
BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE value) {
  Window* w = find_logged(hwnd, "SetProp");
  if (!w || !name) return FALSE;
  std::string spelling;
  std::string key = prop_key(name, &spelling);
  for (Prop& p : w->props)
    if (p.key == key) {
      // A known key gets the new value but keeps the spelling it was first set with, which is what
      // EnumProps reports.
      p.value = value;
      return TRUE;
    }
  w->props.push_back(Prop{key, spelling, value});
  return TRUE;
}

HANDLE GetProp(HWND hwnd, LPCSTR name) {
  Window* w = find(hwnd);
  if (!w || !name) return nullptr;
  std::string key = prop_key(name, nullptr);
  for (Prop& p : w->props)
    if (p.key == key) return p.value;
  return nullptr;
}

HANDLE RemoveProp(HWND hwnd, LPCSTR name) {
  Window* w = find(hwnd);
  if (!w || !name) return nullptr;
  std::string key = prop_key(name, nullptr);
  for (auto it = w->props.begin(); it != w->props.end(); ++it)
    if (it->key == key) {
      HANDLE v = it->value;
      w->props.erase(it);
      return v;
    }
  return nullptr;
}

int EnumProps(HWND hwnd, PROPENUMPROC proc) {
  Window* w = find_logged(hwnd, "EnumProps");
  if (!w || !proc) return -1;
  // Works on a copy, so the callback may add or remove properties. One removed midway is still
  // reported.
  std::vector<Prop> snapshot = w->props;
  // Stays -1 when there are no properties; otherwise the result is the callback's last answer, and
  // 0 stops the walk.
  int last = -1;
  for (const Prop& p : snapshot) {
    last = proc(hwnd, p.name.c_str(), p.value);
    if (!last) break;
  }
  return last;
}

// The tree.
HWND GetParent(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) return nullptr;
  if (w->is_child()) return w->parent == state().desktop ? nullptr : hw(w->parent);
  return w->owner ? hw(w->owner) : nullptr;
}

HWND SetParent(HWND child, HWND new_parent) {
  Window* w = find_logged(child, "SetParent");
  if (!w || hv(child) == state().desktop) return nullptr;
  Hw np = new_parent ? hv(new_parent) : state().desktop;
  Window* p = find(np);
  // Refuses the window itself and its own descendants, which would close the parent chain into a
  // loop that walks such as is_visible could not leave.
  if (!p || np == hv(child) || is_descendant(hv(child), np)) return nullptr;
  Hw old = w->parent;
  bool was_visible = (w->style & WS_VISIBLE) != 0;
  if (was_visible) ShowWindow(child, SW_HIDE);
  // Hiding may have run handlers that destroyed the window.
  w = find(child);
  if (!w) return nullptr;
  link_at(*w, np, 0, false);
  if (was_visible) ShowWindow(child, SW_SHOW);
  return old == state().desktop ? GetDesktopWindow() : hw(old);
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  Window* w = find(hwnd);
  if (!w) return nullptr;
  // Owner and first child come from the window itself, so these two also work for the desktop,
  // which has no parent to search.
  if (cmd == GW_OWNER) return w->owner ? hw(w->owner) : nullptr;
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : hw(w->children.front());
  Window* p = find(w->parent);
  if (!p) return nullptr;
  auto& c = p->children;
  auto it = std::find(c.begin(), c.end(), w->handle);
  if (it == c.end()) return nullptr;
  switch (cmd) {
    case GW_HWNDFIRST: return hw(c.front());
    case GW_HWNDLAST: return hw(c.back());
    // Next means lower in z-order: among A, B, C from the top, B's next is C and its previous is
    // A.
    case GW_HWNDNEXT: return it + 1 == c.end() ? nullptr : hw(*(it + 1));
    case GW_HWNDPREV: return it == c.begin() ? nullptr : hw(*(it - 1));
  }
  return nullptr;
}

HWND GetTopWindow(HWND hwnd) {
  Window* w = hwnd ? find(hwnd) : (ensure_desktop(), find(state().desktop));
  if (!w || w->children.empty()) return nullptr;
  return hw(w->children.front());
}

HWND GetNextWindow(HWND hwnd, UINT flag) { return GetWindow(hwnd, flag); }

HWND GetDesktopWindow(void) {
  ensure_desktop();
  return hw(state().desktop);
}

BOOL IsChild(HWND parent, HWND hwnd) {
  Window* w = find(hwnd);
  // Climbs only through WS_CHILD windows, so an owned popup is not a child of its owner.
  while (w && w->is_child()) {
    if (w->parent == hv(parent)) return TRUE;
    w = find(w->parent);
  }
  return FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  Window* w = find(hwnd);
  return w && is_visible(*w);
}

BOOL IsWindowEnabled(HWND hwnd) {
  Window* w = find(hwnd);
  return w && !(w->style & WS_DISABLED);
}

BOOL IsIconic(HWND hwnd) {
  Window* w = find(hwnd);
  return w && (w->style & WS_MINIMIZE);
}

BOOL IsZoomed(HWND hwnd) {
  Window* w = find(hwnd);
  return w && (w->style & WS_MAXIMIZE);
}

HWND GetDlgItem(HWND dlg, int id) {
  Window* w = find(dlg);
  if (!w) return nullptr;
  for (Hw c : w->children) {
    Window* cw = find(c);
    // Looks at direct children only, top first, and compares 16 bits: an id of 65537 finds the
    // child with id 1.
    if (cw && cw->id == WORD(id)) return hw(c);
  }
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  Window* w = find(hwnd);
  return w && w->is_child() ? w->id : 0;
}

namespace {
std::vector<Hw> top_levels() {
  ensure_desktop();
  Window* d = find(state().desktop);
  // Returns a copy, so the callbacks of the enumerations may create, destroy or restack windows.
  return d ? d->children : std::vector<Hw>();
}
}  // namespace

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lp) {
  if (!proc) return FALSE;
  for (Hw h : top_levels())
    if (find(h) && !proc(hw(h), lp)) return FALSE;
  return TRUE;
}

BOOL EnumTaskWindows(HTASK task, WNDENUMPROC proc, LPARAM lp) {
  if (!proc) return FALSE;
  for (Hw h : top_levels()) {
    Window* w = find(h);
    // A null task matches every window.
    if (w && (!task || w->task == task) && !proc(hw(h), lp)) return FALSE;
  }
  return TRUE;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lp) {
  if (!proc || !find(parent)) return FALSE;
  std::vector<Hw> all;
  // Lists all levels before the first callback, each child directly followed by its own
  // descendants.
  collect_descendants(hv(parent), all);
  for (Hw h : all)
    if (find(h) && !proc(hw(h), lp)) return FALSE;
  return TRUE;
}

HWND FindWindow(LPCSTR cls, LPCSTR title) {
  for (Hw h : top_levels()) {
    Window* w = find(h);
    if (!w) continue;
    if (cls) {
      // A class given as an integer is compared by atom, a string by name without regard to case.
      if (IS_INTRESOURCE(cls)) {
        if (w->cls->atom != LOWORD((ULONG_PTR)cls)) continue;
      } else if (!win::casemap::equal_nocase(w->cls->name, cls)) {
        continue;
      }
    }
    // The whole title must match apart from case; a null title or class matches anything.
    if (title && !win::casemap::equal_nocase(w->text, title)) continue;
    return hw(h);
  }
  return nullptr;
}

HTASK GetWindowTask(HWND hwnd) {
  Window* w = find(hwnd);
  return w ? w->task : nullptr;
}

HWND ChildWindowFromPoint(HWND parent, POINT pt) {
  Window* p = find(parent);
  if (!p) return nullptr;
  int cx = p->client.right - p->client.left, cy = p->client.bottom - p->client.top;
  // The point is in the parent's client coordinates. Outside that area the answer is null, and
  // inside it but over no child it is the parent.
  if (pt.x < 0 || pt.y < 0 || pt.x >= cx || pt.y >= cy) return nullptr;
  for (Hw c : p->children) {
    Window* cw = find(c);
    // Child rectangles use the same coordinates, so nothing is converted. Hidden and disabled
    // children count as well.
    if (cw && PtInRect(&cw->rect, pt)) return hw(c);
  }
  return parent;
}

HWND WindowFromPoint(POINT pt) {
  int code = 0;
  Hw h = hit_test(pt, code);
  return h && h != state().desktop ? hw(h) : (h ? hw(h) : nullptr);
}

// Geometry.
void GetWindowRect(HWND hwnd, LPRECT rc) {
  Window* w = find_logged(hwnd, "GetWindowRect");
  if (!rc) return;
  *rc = w ? window_rect_screen(*w) : RECT{0, 0, 0, 0};
}

void GetClientRect(HWND hwnd, LPRECT rc) {
  Window* w = find_logged(hwnd, "GetClientRect");
  if (!rc) return;
  *rc = w ? RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top}
          : RECT{0, 0, 0, 0};
}

void ClientToScreen(HWND hwnd, LPPOINT pt) {
  Window* w = find_logged(hwnd, "ClientToScreen");
  if (!w || !pt) return;
  POINT o = client_origin_screen(*w);
  pt->x += o.x;
  pt->y += o.y;
}

void ScreenToClient(HWND hwnd, LPPOINT pt) {
  Window* w = find_logged(hwnd, "ScreenToClient");
  if (!w || !pt) return;
  POINT o = client_origin_screen(*w);
  pt->x -= o.x;
  pt->y -= o.y;
}

void MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT n) {
  if (!pts) return;
  // A null window stands for the screen, whose origin is (0, 0). Both windows are checked before
  // any point changes.
  POINT a{0, 0}, b{0, 0};
  if (from) {
    Window* w = find_logged(from, "MapWindowPoints");
    if (!w) return;
    a = client_origin_screen(*w);
  }
  if (to) {
    Window* w = find_logged(to, "MapWindowPoints");
    if (!w) return;
    b = client_origin_screen(*w);
  }
  for (UINT i = 0; i < n; ++i) {
    // Goes through the screen: with origins at x 100 and x 30, a point at 5 becomes 5 + 100 - 30 =
    // 75.
    pts[i].x += a.x - b.x;
    pts[i].y += a.y - b.y;
  }
}

void AdjustWindowRectEx(LPRECT rc, DWORD style, BOOL menu, DWORD ex_style) {
  if (!rc) return;
  // Mirrors CreateWindowEx, which gives overlapped windows a caption, so the computed size fits
  // the window that will be made.
  if (!(style & (WS_CHILD | WS_POPUP))) style |= WS_CAPTION;
  Frame f = frame_of(style, ex_style, menu != FALSE);
  // Grows the wanted client area outwards: with 4 wide sides, a left of 0 becomes -4 and a right
  // of 200 becomes 204.
  rc->left -= f.left;
  rc->top -= f.top;
  rc->right += f.right;
  rc->bottom += f.bottom;
}

void AdjustWindowRect(LPRECT rc, DWORD style, BOOL menu) { AdjustWindowRectEx(rc, style, menu, 0); }
