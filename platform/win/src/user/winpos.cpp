// Show, move, size and z-order: SetWindowPos and what is built on it; the non-client geometry.
#include <algorithm>

#include "user/user_state.h"
#include "winplat/machine.h"

namespace win::user {

// Returns how much the non-client area takes on each side, with the same width left and right.
// Only the top grows for a caption or menu, so bottom always holds the bare frame height, which
// default_minmax relies on.
Frame frame_of(DWORD style, DWORD ex_style, bool has_menu) {
  int bx = 0, by = 0;
  if (style & WS_THICKFRAME) {
    bx = metric(SM_CXFRAME);
    by = metric(SM_CYFRAME);
  } else if ((ex_style & WS_EX_DLGMODALFRAME) ||
             ((style & WS_DLGFRAME) && !(style & WS_BORDER))) {
    bx = metric(SM_CXDLGFRAME);
    by = metric(SM_CYDLGFRAME);
  } else if (style & WS_BORDER) {
    bx = metric(SM_CXBORDER);
    by = metric(SM_CYBORDER);
  }
  Frame f{bx, by, bx, by};
  // Both bits must be set; a plain border or a plain dialog frame gets no caption height.
  if ((style & WS_CAPTION) == WS_CAPTION) f.top += metric(SM_CYCAPTION);
  if (has_menu) f.top += metric(SM_CYMENU);
  return f;
}

RECT nc_calc_client(const Window& w, const RECT& r) {
  // A minimized window has no separate client area, so its client rectangle is the whole window
  // rectangle.
  if (w.style & WS_MINIMIZE) return r;
  bool menu = !w.is_child() && w.menu != nullptr;
  Frame f = frame_of(w.style, w.ex_style, menu);
  RECT c{r.left + f.left, r.top + f.top, r.right - f.right, r.bottom - f.bottom};
  if (w.style & WS_VSCROLL) c.right -= metric(SM_CXVSCROLL);
  if (w.style & WS_HSCROLL) c.bottom -= metric(SM_CYHSCROLL);
  // A window smaller than its own frame gets an empty client area, not an inverted one. With a
  // frame of 4 and a width of 3, left becomes 4 and right -1, and right is then raised to 4.
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  return c;
}

MINMAXINFO default_minmax(const Window& w) {
  Frame f = frame_of(w.style, w.ex_style, false);
  const MachineConfig& m = machine();
  MINMAXINFO mmi{};
  // A maximized window hangs its frame over the screen edges. On a 640x480 screen with a frame of
  // 4, the size is 648x488 and the position is (-4, -4). f.bottom is used because f.top may
  // include the caption.
  mmi.ptMaxSize = POINT{m.screen_width + 2 * f.left, m.screen_height + 2 * f.bottom};
  mmi.ptMaxPosition = POINT{-f.left, -f.bottom};
  mmi.ptMinTrackSize = POINT{metric(SM_CXMINTRACK), metric(SM_CYMINTRACK)};
  mmi.ptMaxTrackSize = mmi.ptMaxSize;
  return mmi;
}

void send_size_move(Hw h) {
  Window* w = find(h);
  if (!w) return;
  POINT pos{w->client.left, w->client.top};
  SIZE sz{w->client.right - w->client.left, w->client.bottom - w->client.top};
  UINT type = (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED
              : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                         : SIZE_RESTORED;
  // The values are recorded before the sends, so a handler that re-enters finds them current. w
  // isn't touched after the first send, because a handler may destroy the window.
  w->size_reported = true;
  w->reported_pos = pos;
  w->reported_size = sz;
  w->reported_type = type;
  send(h, WM_SIZE, type, MAKELPARAM(sz.cx, sz.cy));
  send(h, WM_MOVE, 0, MAKELPARAM(pos.x, pos.y));
}

// Moves owned windows (and theirs) just above their owner, keeping their order.
static void restack_owned(Hw owner) {
  Window* d = find(state().desktop);
  if (!d) return;
  std::vector<Hw> owned;
  for (Hw t : d->children)
    if (Window* tw = find(t); tw && tw->owner == owner) owned.push_back(t);
  // The list of owned windows was taken beforehand because this loop edits d->children. A window
  // already in front of its owner stays where it is.
  for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
    Window* ow = find(*it);
    Window* o = find(owner);
    if (!ow || !o) continue;
    auto& c = d->children;
    auto pos = std::find(c.begin(), c.end(), owner);
    auto me = std::find(c.begin(), c.end(), *it);
    if (pos == c.end() || me == c.end() || me < pos) continue;
    c.erase(me);
    // The erase invalidates iterators and shifts the owner down one place, so its position has to
    // be looked up again before the insert.
    pos = std::find(c.begin(), c.end(), owner);
    c.insert(pos, *it);
  }
  // Windows owned by these have to follow their own owners, so the same pass runs for each of
  // them.
  for (Hw o : owned) restack_owned(o);
}

// Relinks w among its siblings and tells whether the order really changed, by comparing with a
// copy of the child list. A change of the topmost bit alone therefore returns false.
static bool reorder(Window& w, HWND after) {
  Window* p = find(w.parent);
  if (!p) return false;
  std::vector<Hw> before = p->children;
  ULONG_PTR a = (ULONG_PTR)after;
  // These two values set or clear the topmost bit on a top-level window and then link it as for 0.
  // For a child they match neither branch and end up in the last one, as a handle to look up.
  if (a == 0xFFFF && !w.is_child()) {
    w.ex_style |= WS_EX_TOPMOST;
    link_at(w, w.parent, 0, false);
  } else if (a == 0xFFFE && !w.is_child()) {
    w.ex_style &= ~DWORD(WS_EX_TOPMOST);
    link_at(w, w.parent, 0, false);
  } else if (a == 1) {
    link_at(w, w.parent, 0, true);
  } else if (a == 0) {
    link_at(w, w.parent, 0, false);
  } else {
    Window* aw = find(hv(after));
    // The window to insert after must be a sibling and not w itself; otherwise the order is left
    // alone.
    if (aw && aw->parent == w.parent && aw != &w) link_at(w, w.parent, aw->handle, false);
  }
  if (!w.is_child()) restack_owned(w.handle);
  return p->children != before;
}

// All moves, sizes and show or hide changes here end up in this function. Any send may run a
// handler that destroys the window, so w is looked up again after each one. It returns FALSE if
// the window is gone before the new geometry is stored and TRUE if it goes later. Callers that
// pass a null after without SWP_NOZORDER set keep_zorder, since null would otherwise mean the top.
BOOL set_window_pos(Hw h, HWND after, int x, int y, int cx, int cy, UINT flags, bool keep_zorder) {
  UserState& s = state();
  Window* w = find(h);
  if (!w || h == s.desktop) return FALSE;
  WINDOWPOS wp{hw(h), after, x, y, cx, cy, flags};
  // Ignored coordinates are replaced by the current ones, so the WM_WINDOWPOSCHANGING handler sees
  // real values.
  if (flags & SWP_NOMOVE) {
    wp.x = w->rect.left;
    wp.y = w->rect.top;
  }
  if (flags & SWP_NOSIZE) {
    wp.cx = w->rect.right - w->rect.left;
    wp.cy = w->rect.bottom - w->rect.top;
  }
  send(h, WM_WINDOWPOSCHANGING, 0, (LPARAM)&wp);
  w = find(h);
  if (!w) return FALSE;
  // The handler may have edited wp, so flags, position and size are taken from it from here on.
  // The old rectangles are read after the send too, so a nested move counts as the starting point.
  flags = wp.flags;
  RECT old_rect = w->rect;
  RECT old_screen = window_rect_screen(*w);
  bool was_visible = is_visible(*w);
  VisibleSnapshot before;
  // The snapshot has to be taken before the geometry or the style changes, as expose_gained
  // compares against it later.
  if (!(flags & SWP_NOREDRAW)) before = snapshot_visible(window_rect_screen(*w));
  RECT nr = old_rect;
  if (!(flags & SWP_NOMOVE)) OffsetRect(&nr, wp.x - nr.left, wp.y - nr.top);
  if (!(flags & SWP_NOSIZE)) {
    // Negative sizes become zero: a cx of -5 gives right equal to left.
    nr.right = nr.left + std::max(0, wp.cx);
    nr.bottom = nr.top + std::max(0, wp.cy);
  }
  bool moved = nr.left != old_rect.left || nr.top != old_rect.top;
  bool sized = (nr.right - nr.left) != (old_rect.right - old_rect.left) ||
               (nr.bottom - nr.top) != (old_rect.bottom - old_rect.top);
  // Size limits apply to a window with a thick frame in its normal state. Minimized and maximized
  // windows are exempt, which lets place_state shrink one to an icon. With a minimum width of 100,
  // a request for 40 gives 100.
  if (sized && (w->style & WS_THICKFRAME) && !(w->style & (WS_MAXIMIZE | WS_MINIMIZE))) {
    MINMAXINFO mmi = default_minmax(*w);
    send(h, WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
    w = find(h);
    if (!w) return FALSE;
    int ncx = std::clamp(int(nr.right - nr.left), int(mmi.ptMinTrackSize.x), int(mmi.ptMaxTrackSize.x));
    int ncy = std::clamp(int(nr.bottom - nr.top), int(mmi.ptMinTrackSize.y), int(mmi.ptMaxTrackSize.y));
    nr.right = nr.left + ncx;
    nr.bottom = nr.top + ncy;
  }
  // Without a recalculation the client area just travels with the window. If the window goes from
  // left 10 to 30, a client left of 14 becomes 34.
  RECT nc = RECT{w->client.left + nr.left - old_rect.left, w->client.top + nr.top - old_rect.top,
                 w->client.right + nr.left - old_rect.left,
                 w->client.bottom + nr.top - old_rect.top};
  if (sized || (flags & SWP_FRAMECHANGED)) {
    NCCALCSIZE_PARAMS p{};
    // On entry rgrc[0] is the proposed window rectangle; the handler replaces it with the client
    // rectangle, which is read back below.
    p.rgrc[0] = nr;
    p.rgrc[1] = old_rect;
    p.rgrc[2] = w->client;
    p.lppos = &wp;
    send(h, WM_NCCALCSIZE, (flags & SWP_FRAMECHANGED) ? 1 : 0, (LPARAM)&p);
    w = find(h);
    if (!w) return FALSE;
    nc = p.rgrc[0];
  }
  w->rect = nr;
  w->client = nc;
  bool restacked = false;
  if (!(flags & SWP_NOZORDER) && !keep_zorder) restacked = reorder(*w, wp.hwndInsertAfter);
  // If both flags are given, hiding wins because it is applied last.
  if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
  if (flags & SWP_HIDEWINDOW) w->style &= ~DWORD(WS_VISIBLE);
  bool now_visible = is_visible(*w);
  geometry_changed();
  Region restored;
  if (was_visible && !now_visible)
    restored = saveunder_hidden(h, old_screen);
  else if (moved || sized)
    saveunder_forget(h);
  if (was_visible && (moved || sized || !now_visible)) saveunder_touch(old_screen, h);
  if (!(flags & SWP_NOREDRAW)) {
    // Marking stays open across the invalidation and the save-under step, and is closed by
    // end_sync_marking_and_erase below, so that erasing waits until the covered bits are taken.
    begin_sync_marking();
    bool whole = now_visible && (moved || sized || !was_visible || (flags & SWP_FRAMECHANGED));
    if (whole) invalidate_window_area(h, true);
    if (moved || sized || restacked || was_visible != now_visible)
      expose_gained(before, whole ? h : 0, restored);
  }
  // The bits a save-under window covers are taken before it draws anything.
  if (!was_visible && now_visible) saveunder_shown(h);
  if (!(flags & SWP_NOREDRAW)) end_sync_marking_and_erase();
  if (was_visible && !now_visible && !w->destroying) window_going(h, false);
  w = find(h);
  if (!w) return TRUE;
  // The limits above may have changed the request, so the WM_WINDOWPOSCHANGED handler gets the
  // geometry the window really has now.
  wp.x = w->rect.left;
  wp.y = w->rect.top;
  wp.cx = w->rect.right - w->rect.left;
  wp.cy = w->rect.bottom - w->rect.top;
  wp.flags = flags;
  send(h, WM_WINDOWPOSCHANGED, 0, (LPARAM)&wp);
  w = find(h);
  if (!w) return TRUE;
  // in_activation stops a position change made during an activation from starting another one.
  if (!(flags & SWP_NOACTIVATE) && !w->is_child() && now_visible && !s.in_activation &&
      s.active != h)
    activate(h, WA_ACTIVE);
  return TRUE;
}

namespace {

// Counts minimized windows to choose the next icon place; it isn't lowered when a window is
// restored.
int icon_slot = 0;

void show_owned_popups(Hw owner, bool show) {
  Window* d = find(state().desktop);
  if (!d) return;
  // The loop walks a copy because the handlers it calls may create, destroy or reorder windows.
  for (Hw t : std::vector<Hw>(d->children)) {
    Window* tw = find(t);
    if (!tw || tw->owner != owner) continue;
    if (!show && (tw->style & WS_VISIBLE)) {
      send(t, WM_SHOWWINDOW, FALSE, SW_PARENTCLOSING);
      if (!find(t)) continue;
      // The mark separates popups hidden along with their owner from those that were already
      // hidden, so showing the owner again brings back just the marked ones.
      find(t)->hidden_by_owner = true;
      set_window_pos(t, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE, true);
    } else if (show && tw->hidden_by_owner) {
      tw->hidden_by_owner = false;
      send(t, WM_SHOWWINDOW, TRUE, SW_PARENTOPENING);
      set_window_pos(t, nullptr, 0, 0, 0, 0,
                     SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE, true);
    }
  }
}

// Shows a window without changing its minimized or maximized state. A hidden one is activated
// through set_window_pos; a visible one needs the direct call. Children are never activated here.
void show_plain(Hw h, bool activate_it) {
  Window* w = find(h);
  if (!w) return;
  bool child = w->is_child();
  UINT na = (child || !activate_it) ? SWP_NOACTIVATE : 0;
  if (!(w->style & WS_VISIBLE)) {
    send(h, WM_SHOWWINDOW, TRUE, 0);
    if (!find(h)) return;
    set_window_pos(h, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE | na, true);
  } else if (activate_it && !child) {
    activate(h, WA_ACTIVE);
  }
}

void place_state(Hw h, const RECT& r, DWORD set, DWORD clear, bool activate_it) {
  Window* w = find(h);
  if (!w) return;
  bool was_visible = (w->style & WS_VISIBLE) != 0;
  // The style changes before set_window_pos runs, so the size limits and the client calculation
  // already work with the new state.
  w->style = (w->style & ~clear) | set;
  if (!was_visible) {
    send(h, WM_SHOWWINDOW, TRUE, 0);
    if (!find(h)) return;
  }
  // SWP_FRAMECHANGED forces a new client calculation even when the size stays the same.
  UINT flags = SWP_FRAMECHANGED | SWP_NOZORDER | (was_visible ? 0 : SWP_SHOWWINDOW) |
               ((activate_it && !w->is_child()) ? 0 : SWP_NOACTIVATE);
  set_window_pos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, flags, true);
  // A change of state alone (same rectangle) still reports its new size type.
  Window* cw = find(h);
  if (cw) {
    UINT type = (cw->style & WS_MINIMIZE) ? SIZE_MINIMIZED
                : (cw->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                            : SIZE_RESTORED;
    // If a handler already reported this state during set_window_pos, the types match and nothing
    // is sent twice.
    if (type != cw->reported_type) send_size_move(h);
  }
  if (activate_it && find(h) && !find(h)->is_child()) activate(h, WA_ACTIVE);
}

void maximize(Hw h, bool activate_it) {
  Window* w = find(h);
  if (!w) return;
  // The normal rectangle is saved only from the normal state. Saving it from a minimized window
  // would make a later restore return to the icon's rectangle.
  if (!(w->style & (WS_MAXIMIZE | WS_MINIMIZE))) {
    w->normal_rect = w->rect;
    w->has_normal = true;
  }
  bool was_min = (w->style & WS_MINIMIZE) != 0;
  MINMAXINFO mmi = default_minmax(*w);
  send(h, WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
  RECT r{mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
         mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
  place_state(h, r, WS_MAXIMIZE, WS_MINIMIZE, activate_it);
  if (was_min) show_owned_popups(h, true);
}

void minimize(Hw h, bool activate_it) {
  Window* w = find(h);
  // An already minimized window keeps its icon place and is just shown.
  if (!w || (w->style & WS_MINIMIZE)) {
    if (w) show_plain(h, activate_it);
    return;
  }
  if (!(w->style & WS_MAXIMIZE)) {
    w->normal_rect = w->rect;
    w->has_normal = true;
  }
  const MachineConfig& m = machine();
  int sx = metric(SM_CXICONSPACING), sy = metric(SM_CYICONSPACING);
  // Icons fill one row from the left and then start over. With a width of 640 and a spacing of 75
  // there are 8 places, so the ninth gets k = 0 again. For k = 2 and an icon of 32, left is 150 +
  // 21 = 171. The max calls prevent a division by zero.
  int k = icon_slot++ % std::max(1, m.screen_width / std::max(1, sx));
  RECT r{k * sx + (sx - metric(SM_CXICON)) / 2, m.screen_height - sy + 4, 0, 0};
  r.right = r.left + metric(SM_CXICON);
  r.bottom = r.top + metric(SM_CYICON);
  show_owned_popups(h, false);
  place_state(h, r, WS_MINIMIZE, WS_MAXIMIZE, activate_it);
}

void restore(Hw h, bool activate_it) {
  Window* w = find(h);
  if (!w) return;
  if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
    show_plain(h, activate_it);
    return;
  }
  bool was_min = (w->style & WS_MINIMIZE) != 0;
  // Without a saved rectangle, as for a window that got its state by style alone, the current one
  // is kept. Clearing has_normal makes GetWindowPlacement report the live rectangle again.
  RECT r = w->has_normal ? w->normal_rect : w->rect;
  w->has_normal = false;
  place_state(h, r, 0, WS_MINIMIZE | WS_MAXIMIZE, activate_it);
  if (was_min) show_owned_popups(h, true);
}

}  // namespace

void reset_positions() { icon_slot = 0; }

}  // namespace win::user

using namespace win::user;

BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  if (!find_logged(hwnd, "SetWindowPos")) return FALSE;
  return set_window_pos(hv(hwnd), after, x, y, cx, cy, flags, false);
}

void MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint) {
  if (!find_logged(hwnd, "MoveWindow")) return;
  set_window_pos(hv(hwnd), nullptr, x, y, cx, cy,
                 SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW), false);
}

void BringWindowToTop(HWND hwnd) {
  if (!find_logged(hwnd, "BringWindowToTop")) return;
  // SWP_NOACTIVATE is left out, so a visible top-level window is also activated.
  set_window_pos(hv(hwnd), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE, false);
}

// Returns whether the window had WS_VISIBLE before the call, not whether the command worked; an
// unknown command is logged and returns the same value.
BOOL ShowWindow(HWND hwnd, int cmd) {
  Window* w = find_logged(hwnd, "ShowWindow");
  if (!w) return FALSE;
  Hw h = w->handle;
  BOOL was = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  bool child = w->is_child();
  switch (cmd) {
    case SW_HIDE:
      // Hiding a hidden window sends no messages.
      if (!was) return FALSE;
      send(h, WM_SHOWWINDOW, FALSE, 0);
      if (!find(h)) return was;
      set_window_pos(h, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | (child ? SWP_NOACTIVATE : 0), true);
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE: restore(h, true); break;
    case SW_SHOWNOACTIVATE: restore(h, false); break;
    case SW_SHOW: show_plain(h, true); break;
    case SW_SHOWNA: show_plain(h, false); break;
    case SW_SHOWMAXIMIZED: maximize(h, true); break;
    case SW_SHOWMINIMIZED: minimize(h, true); break;
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: minimize(h, false); break;
    default: USER_LOG("ShowWindow: bad command %d", cmd); break;
  }
  return was;
}

BOOL CloseWindow(HWND hwnd) {
  if (!find_logged(hwnd, "CloseWindow")) return FALSE;
  // The window is minimized, not destroyed.
  ShowWindow(hwnd, SW_MINIMIZE);
  return TRUE;
}

BOOL OpenIcon(HWND hwnd) {
  if (!find_logged(hwnd, "OpenIcon")) return FALSE;
  ShowWindow(hwnd, SW_SHOWNORMAL);
  return TRUE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp) {
  Window* w = find_logged(hwnd, "GetWindowPlacement");
  if (!w || !wp) return FALSE;
  wp->length = WINDOWPLACEMENT_LENGTH;
  wp->flags = 0;
  // Hidden is tested first, so a hidden minimized window reports SW_HIDE.
  wp->showCmd = !(w->style & WS_VISIBLE)      ? SW_HIDE
                : (w->style & WS_MINIMIZE)    ? SW_SHOWMINIMIZED
                : (w->style & WS_MAXIMIZE)    ? SW_SHOWMAXIMIZED
                                              : SW_SHOWNORMAL;
  wp->ptMinPosition = POINT{-1, -1};
  wp->ptMaxPosition = POINT{-1, -1};
  RECT r = w->has_normal ? w->normal_rect : w->rect;
  wp->rcNormalPosition = r;
  return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* wp) {
  Window* w = find_logged(hwnd, "SetWindowPlacement");
  if (!w || !wp) return FALSE;
  if (wp->length != WINDOWPLACEMENT_LENGTH) {
    USER_LOG("SetWindowPlacement: length %u", unsigned(wp->length));
    return FALSE;
  }
  Hw h = w->handle;
  const RECT& r = wp->rcNormalPosition;
  // A minimized or maximized window doesn't move now; the rectangle is stored for restore. With
  // SW_SHOWNORMAL, the ShowWindow call below then applies it at once.
  if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
    w->normal_rect = r;
    w->has_normal = true;
  } else {
    set_window_pos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE, false);
  }
  // The move above sends messages, so the window may be gone by now; the result is still TRUE.
  if (find(h)) ShowWindow(hwnd, int(wp->showCmd));
  return TRUE;
}
