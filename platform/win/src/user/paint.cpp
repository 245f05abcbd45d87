// Painting: visible regions for GDI's window DCs, update regions, WM_PAINT in paint order,
// BeginPaint/EndPaint, exposure, scrolling and the default backgrounds.
#include <algorithm>
#include <map>

#include "user/user_state.h"
#include "win/gdi.h"
#include "winplat/clock.h"
#include "winplat/screen.h"

namespace win::user {
namespace {

// The client area with its origin moved to 0,0, the coordinates in which update regions are kept.
// The rect and client fields themselves are relative to the parent's client area.
Region client_box(const Window& w) {
  return Region::rect(0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top);
}

bool has_frame(const Window& w) {
  return w.rect.left != w.client.left || w.rect.top != w.client.top ||
         w.rect.right != w.client.right || w.rect.bottom != w.client.bottom;
}

// Adds rgn (client coordinates of h) to h's update region; children it overlaps follow unless h
// clips them.
int sync_marking = 0;

// The region is cut to the client area before it is stored, so update never reaches outside it.
// While sync_marking is above zero the window is also queued for end_sync_marking_and_erase.
void invalidate_region(Hw h, Region rgn, bool erase, bool children) {
  Window* w = find(h);
  if (!w) return;
  rgn = rgn & client_box(*w);
  if (!rgn.empty()) {
    w->update = w->update | rgn;
    if (erase) w->erase_pending = true;
    if (sync_marking) w->sync_pending = true;
  }
  if (!children || (w->style & WS_CLIPCHILDREN) || rgn.empty()) return;
  for (Hw c : w->children) {
    Window* cw = find(c);
    if (!cw || !(cw->style & WS_VISIBLE)) continue;
    Region part = rgn & Region::rect(cw->rect);
    if (part.empty()) continue;
    // From the parent's client coordinates to the child's own.
    part.offset(-cw->client.left, -cw->client.top);
    Region in_client = part & client_box(*cw);
    // Whatever falls outside the child's client area lies on its frame, which has no update
    // region, only the nc_dirty flag.
    if (!(part - in_client).empty() && has_frame(*cw)) cw->nc_dirty = true;
    invalidate_region(c, part, erase, true);
  }
}

// Marks the frame and whole client area of h and its full subtree, ignoring WS_CLIPCHILDREN and
// visibility. The call to invalidate_region passes false for children because the loop below
// reaches each of them itself.
void invalidate_all_of(Hw h, bool erase) {
  Window* w = find(h);
  if (!w) return;
  if (has_frame(*w)) {
    w->nc_dirty = true;
    if (sync_marking) w->sync_pending = true;
  }
  invalidate_region(h, client_box(*w), erase, false);
  for (Hw c : std::vector<Hw>(w->children)) invalidate_all_of(c, erase);
}

bool needs_paint(const Window& w) { return !w.update.empty() || w.nc_dirty; }

// The first window needing paint in paint order under h (h included).
Hw first_to_paint(Hw h, Hw filter) {
  Window* w = find(h);
  if (!w || !(w->style & WS_VISIBLE)) return 0;
  // The filter limits which window may be returned, not which are searched, so a match deep below
  // other dirty windows is still found. A hidden window ends the search of its subtree.
  if (needs_paint(*w) && (!filter || filter == h)) return h;
  for (Hw c : w->children)
    if (Hw p = first_to_paint(c, filter)) return p;
  return 0;
}

HBRUSH brush_of(HBRUSH b, bool& temporary) {
  temporary = false;
  uintptr_t v = (uintptr_t)b;
  // A class background may be a system colour index plus one instead of a brush: COLOR_WINDOW is
  // 5, so the value 6 selects it. Such a brush is made here, and temporary tells the caller to
  // delete it.
  if (v >= 1 && v <= 21) {
    temporary = true;
    return CreateSolidBrush(GetSysColor(int(v - 1)));
  }
  return b;
}

std::map<int, std::pair<COLORREF, HBRUSH>>& sys_brushes() {
  static std::map<int, std::pair<COLORREF, HBRUSH>> m;
  return m;
}

class DcHost : public WindowDcHost {
 public:
  bool is_window(HWND hwnd) override { return find(hwnd) != nullptr; }
  bool has_own_dc(HWND hwnd) override {
    Window* w = find(hwnd);
    return w && (w->cls->style & CS_OWNDC);
  }
  void screen_written(const RECT& rc) override { saveunder_touch(rc, 0); }
  // Origin and visible region are both in screen coordinates. For an unknown window the outputs
  // stay untouched and the result is false.
  bool dc_geometry(HWND hwnd, bool whole, POINT& origin, Region& visible) override {
    Window* w = find(hwnd);
    if (!w) return false;
    RECT r = whole ? window_rect_screen(*w) : client_rect_screen(*w);
    origin = POINT{r.left, r.top};
    visible = visible_region(hv(hwnd), whole);
    return true;
  }
};

DcHost g_host;

}  // namespace

// Returns screen coordinates, empty for a window that is not visible. With whole the frame counts
// too. With shown, children and higher siblings are cut out whatever the clip styles say, giving
// what can really be seen instead of where the window may draw.
Region visible_region(Hw h, bool whole, bool shown) {
  Window* w = find(h);
  if (!w || !is_visible(*w)) return Region();
  Region vis = Region::rect(whole ? window_rect_screen(*w) : client_rect_screen(*w));
  // The desktop has no parent chain to climb; it only loses the area of its visible top-level
  // windows.
  if (h == state().desktop) {
    if (Window* d = find(h))
      for (Hw t : d->children)
        if (Window* tw = find(t); tw && (tw->style & WS_VISIBLE))
          vis = vis - Region::rect(window_rect_screen(*tw));
    return vis;
  }
  // Up the chain: ancestors' client areas, siblings above where the level clips them, and every
  // top-level window above.
  Window* level = w;
  while (level && level->handle != state().desktop) {
    Window* parent = find(level->parent);
    if (!parent) break;
    bool top = parent->handle == state().desktop;
    if (!top) vis = vis & Region::rect(client_rect_screen(*parent));
    // Top-level windows always clip each other; deeper down, a level without WS_CLIPSIBLINGS may
    // draw over its siblings.
    if (top || shown || (level->style & WS_CLIPSIBLINGS)) {
      for (Hw s : parent->children) {
        // Children are listed topmost first, so those before this window are above it and those
        // after cannot cover it.
        if (s == level->handle) break;
        Window* sw = find(s);
        if (sw && (sw->style & WS_VISIBLE)) vis = vis - Region::rect(window_rect_screen(*sw));
      }
    }
    level = parent;
  }
  if (shown || (w->style & WS_CLIPCHILDREN))
    for (Hw c : w->children)
      if (Window* cw = find(c); cw && (cw->style & WS_VISIBLE))
        vis = vis - Region::rect(window_rect_screen(*cw));
  return vis;
}

void install_dc_host() { set_window_dc_host(&g_host); }

void geometry_changed() { window_geometry_changed(); }

void invalidate_everything() {
  ensure_desktop();
  invalidate_all_of(state().desktop, true);
}

void invalidate_window_area(Hw h, bool erase) { invalidate_all_of(h, erase); }

namespace {
// Collects parents before children and skips hidden subtrees. The erase pass relies on this order,
// so that a parent's background does not land on a finished child.
void visible_windows(Hw h, std::vector<Hw>& out) {
  Window* w = find(h);
  if (!w || !(w->style & WS_VISIBLE)) return;
  out.push_back(h);
  for (Hw c : w->children) visible_windows(c, out);
}
}  // namespace

// Taken before a change on screen and handed to expose_gained after it. Windows that do not touch
// area are left out and so are never repainted by that call.
VisibleSnapshot snapshot_visible(const RECT& area) {
  ensure_desktop();
  VisibleSnapshot snap;
  std::vector<Hw> all;
  visible_windows(state().desktop, all);
  for (Hw h : all) {
    Window* w = find(h);
    RECT r = window_rect_screen(*w), i;
    if (IntersectRect(&i, &r, &area)) snap[h] = visible_region(h, true, true);
  }
  return snap;
}

void expose_gained(const VisibleSnapshot& before, Hw except, const Region& restored) {
  // Only windows that overlapped the changed window's old place can gain: the others can at most
  // lose what it now covers.
  for (const auto& [h, old_vis] : before) {
    if (except && (h == except || is_descendant(except, h))) continue;
    Window* w = find(h);
    if (!w || !is_visible(*w)) continue;
    Region now = visible_region(h, true, true);
    // If a window showed x 0 to 50 before and shows 0 to 80 now, and 50 to 60 is in restored, only
    // 60 to 80 needs painting.
    Region gained = (now - old_vis) - restored;
    if (gained.empty()) continue;
    RECT cr = client_rect_screen(*w);
    Region in_client = gained & Region::rect(cr);
    if (!(gained - in_client).empty() && has_frame(*w)) {
      w->nc_dirty = true;
      if (sync_marking) w->sync_pending = true;
    }
    in_client.offset(-cr.left, -cr.top);
    // Children are not followed, since each visible one that touched the area has its own entry in
    // the snapshot.
    invalidate_region(h, in_client, true, false);
  }
}

// Calls nest and must be paired with end_sync_marking_and_erase; only the outermost end does the
// drawing.
void begin_sync_marking() { ++sync_marking; }

// Frame and background of every marked window, parents before their children.
void end_sync_marking_and_erase() {
  if (--sync_marking > 0) return;
  ensure_desktop();
  std::vector<Hw> all;
  visible_windows(state().desktop, all);
  // Handlers run inside this loop may destroy windows, so the list holds handles and each window
  // is looked up again after a send.
  for (Hw h : all) {
    Window* w = find(h);
    if (!w || !w->sync_pending) continue;
    w->sync_pending = false;
    if (!is_visible(*w)) continue;
    if (w->nc_dirty) {
      w->nc_dirty = false;
      send(h, WM_NCPAINT, 1, 0);
      if (!(w = find(h))) continue;
    }
    if (!w->erase_pending || w->update.empty()) continue;
    // Cleared before the send, so an invalidation made by the handler is not lost. The update
    // region stays as it is, and WM_PAINT still follows.
    w->erase_pending = false;
    HDC hdc = GetDC(hw(h));
    if (!hdc) continue;
    win::begin_paint_clip(hdc, w->update);
    LRESULT r = send(h, WM_ERASEBKGND, WPARAM(vok_handle_value(hdc)), 0);
    win::end_paint_clip(hdc);
    ReleaseDC(hw(h), hdc);
    // Not erased: BeginPaint asks again.
    if (!r && (w = find(h))) w->erase_pending = true;
  }
}

bool next_paint_message(MSG& out, Hw filter) {
  ensure_desktop();
  Hw h = first_to_paint(state().desktop, filter);
  if (!h) return false;
  // The message is made up from the window's state and nothing is cleared here. The same window is
  // reported again until BeginPaint or a validation removes its update region and frame mark.
  out = MSG{hw(h), WM_PAINT, 0, 0, win::clock::now_ms(), cursor_pos()};
  return true;
}

bool paint_pending() {
  ensure_desktop();
  return first_to_paint(state().desktop, 0) != 0;
}

void caption_changed(Hw h) {
  Window* w = find(h);
  if (w && has_frame(*w) && (w->style & WS_CAPTION) == WS_CAPTION) w->nc_dirty = true;
}

void frame_changed(Hw h) {
  Window* w = find(h);
  if (w && has_frame(*w)) w->nc_dirty = true;
}

LRESULT default_erase_background(Hw h, HDC hdc) {
  Window* w = find(h);
  // Returning 0 reports the background as not erased, which keeps the erase pending or sets fErase
  // in BeginPaint.
  if (!w || !w->cls->background || !hdc) return 0;
  bool temporary = false;
  HBRUSH b = brush_of(w->cls->background, temporary);
  // The whole client area is filled; the paint clip set by the sender confines it to the update
  // region.
  RECT rc{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  FillRect(hdc, &rc, b);
  if (temporary) DeleteObject(b);
  return 1;
}

void default_paint(Hw h) {
  PAINTSTRUCT ps;
  // Even with nothing to draw, this pair is needed: BeginPaint clears the update region, without
  // which WM_PAINT would be produced endlessly.
  if (BeginPaint(hw(h), &ps)) EndPaint(hw(h), &ps);
}

// Keeps one brush per colour index. The cache owns it, so callers must not delete it.
HBRUSH sys_color_brush(int index) {
  COLORREF c = GetSysColor(index);
  auto& m = sys_brushes();
  auto it = m.find(index);
  if (it != m.end() && it->second.first == c) {
    LOGBRUSH lb;
    // The brush may have been deleted elsewhere, so it is reused only if GetObject still knows it.
    // If the system colour has changed, the old brush is deleted and replaced.
    if (GetObject(it->second.second, sizeof lb, &lb)) return it->second.second;
  } else if (it != m.end()) {
    DeleteObject(it->second.second);
  }
  HBRUSH b = CreateSolidBrush(c);
  m[index] = {c, b};
  return b;
}

LRESULT default_ctl_color(HDC hdc, UINT type) {
  if (!hdc) return 0;
  if (type == CTLCOLOR_SCROLLBAR) {
    SetBkColor(hdc, RGB(255, 255, 255));
    SetTextColor(hdc, RGB(0, 0, 0));
    return (LRESULT)sys_color_brush(COLOR_SCROLLBAR);
  }
  SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
  return (LRESULT)sys_color_brush(COLOR_WINDOW);
}

void paint_window_freed(Hw h) {
  saveunder_forget(h);
  window_destroyed(hw(h));
}

void reset_paint() {
  sys_brushes().clear();
  reset_saveunder();
  install_dc_host();
}

}  // namespace win::user

using namespace win::user;

void InvalidateRect(HWND hwnd, const RECT* rc, BOOL erase) {
  if (!hwnd) {
    invalidate_everything();
    return;
  }
  Window* w = find_logged(hwnd, "InvalidateRect");
  if (!w) return;
  win::Region rgn = rc ? win::Region::rect(*rc)
                       : win::Region::rect(0, 0, w->client.right - w->client.left,
                                           w->client.bottom - w->client.top);
  // The save-under code works in screen coordinates, so the box is converted before the call; the
  // region itself stays in client coordinates.
  RECT box = rgn.box();
  POINT o = client_origin_screen(*w);
  OffsetRect(&box, o.x, o.y);
  saveunder_touch(box, w->handle);
  invalidate_region(w->handle, rgn, erase != FALSE, true);
}

void InvalidateRgn(HWND hwnd, HRGN hrgn, BOOL erase) {
  if (!hrgn) {
    InvalidateRect(hwnd, nullptr, erase);
    return;
  }
  RECT box;
  // GetRgnBox returns 0 for an invalid region, and then nothing is invalidated.
  if (GetRgnBox(hrgn, &box) == 0) return;
  InvalidateRect(hwnd, &box, erase);
}

void ValidateRect(HWND hwnd, const RECT* rc) {
  Window* w = find_logged(hwnd, "ValidateRect");
  if (!w) return;
  if (!rc) {
    // Validating the whole window also has to settle the frame: needs_paint counts nc_dirty, so an
    // unpainted frame would still bring a WM_PAINT. A partial rectangle leaves the frame mark
    // alone.
    if (w->nc_dirty) {
      w->nc_dirty = false;
      send(w->handle, WM_NCPAINT, 1, 0);
      if (!(w = find(hwnd))) return;
    }
    w->update = win::Region();
  } else {
    w->update = w->update - win::Region::rect(*rc);
  }
  // An erase can only be pending for an area that still needs painting.
  if (w->update.empty()) w->erase_pending = false;
}

void ValidateRgn(HWND hwnd, HRGN hrgn) {
  if (!hrgn) {
    ValidateRect(hwnd, nullptr);
    return;
  }
  Window* w = find_logged(hwnd, "ValidateRgn");
  if (!w) return;
  RECT box;
  if (GetRgnBox(hrgn, &box) == 0) return;
  // TODO: only the region's bounding box is validated.
  w->update = w->update - win::Region::rect(box);
  if (w->update.empty()) w->erase_pending = false;
}

void UpdateWindow(HWND hwnd) {
  Window* w = find_logged(hwnd, "UpdateWindow");
  if (!w) return;
  // The subtree is listed before the first message, because handlers may change the child lists.
  // Children go on the stack in reverse: for A, B the stack receives B then A, so A is painted
  // first.
  std::vector<Hw> order;
  std::vector<Hw> stack{w->handle};
  while (!stack.empty()) {
    Hw h = stack.back();
    stack.pop_back();
    order.push_back(h);
    if (Window* x = find(h))
      for (auto it = x->children.rbegin(); it != x->children.rend(); ++it) stack.push_back(*it);
  }
  for (Hw h : order) {
    Window* x = find(h);
    // Checked at the moment of sending, as an earlier handler may have hidden, validated or
    // destroyed this window.
    if (x && is_visible(*x) && needs_paint(*x)) send(h, WM_PAINT, 0, 0);
  }
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rc, BOOL erase) {
  Window* w = find_logged(hwnd, "GetUpdateRect");
  if (!w) return FALSE;
  RECT box = w->update.box();
  // Filled in even when the result is FALSE, and then with the box of an empty region.
  if (rc) *rc = box;
  if (w->update.empty()) return FALSE;
  if (erase && w->erase_pending) {
    w->erase_pending = false;
    HDC hdc = GetDC(hwnd);
    if (hdc) {
      win::begin_paint_clip(hdc, w->update);
      send(w->handle, WM_ERASEBKGND, WPARAM(vok_handle_value(hdc)), 0);
      win::end_paint_clip(hdc);
      ReleaseDC(hwnd, hdc);
    }
  }
  return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  Window* w = find_logged(hwnd, "BeginPaint");
  if (!w || !ps) return nullptr;
  Hw h = w->handle;
  // The caret is taken off before anything is drawn and comes back in EndPaint, so the two calls
  // must be paired.
  hide_caret_for_paint(h);
  if (w->nc_dirty) {
    w->nc_dirty = false;
    send(h, WM_NCPAINT, 1, 0);
    // The WM_NCPAINT handler may have destroyed the window.
    if (!(w = find(h))) return nullptr;
  }
  win::Region update = w->update;
  if (!update.empty()) {
    RECT box = update.box();
    POINT o = client_origin_screen(*w);
    OffsetRect(&box, o.x, o.y);
    saveunder_touch(box, h);
  }
  bool erase = w->erase_pending;
  // The region is copied and cleared before WM_ERASEBKGND is sent, so whatever the handler
  // invalidates starts a new update instead of being wiped.
  w->update = win::Region();
  w->erase_pending = false;
  HDC hdc = GetDC(hwnd);
  *ps = PAINTSTRUCT{};
  ps->hdc = hdc;
  ps->rcPaint = update.box();
  if (!hdc) return nullptr;
  // The clip stays on the DC until EndPaint, holding the erase and the program's own drawing to
  // the update region.
  win::begin_paint_clip(hdc, update);
  if (erase) {
    LRESULT r = send(h, WM_ERASEBKGND, WPARAM(vok_handle_value(hdc)), 0);
    // A handler that returns 0 has not erased, and fErase passes that job to the caller.
    ps->fErase = r ? FALSE : TRUE;
  }
  return hdc;
}

void EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps) return;
  if (ps->hdc) {
    // The clip comes off before the DC is given back, so that it does not carry over to a later
    // use.
    win::end_paint_clip(ps->hdc);
    ReleaseDC(hwnd, ps->hdc);
  }
  show_caret_after_paint(hv(hwnd));
}

BOOL RedrawWindow(HWND hwnd, const RECT* rc, HRGN hrgn, UINT flags) {
  if (hwnd && !find_logged(hwnd, "RedrawWindow")) return FALSE;
  if (!hwnd) hwnd = GetDesktopWindow();
  if (flags & RDW_INVALIDATE) {
    // A region takes precedence over the rectangle. Invalidation, validation and the immediate
    // update run in this order, so the last step sees the outcome of the first two.
    if (hrgn)
      InvalidateRgn(hwnd, hrgn, (flags & RDW_ERASE) != 0);
    else
      InvalidateRect(hwnd, rc, (flags & RDW_ERASE) != 0);
    if (flags & RDW_FRAME) frame_changed(hv(hwnd));
  }
  if (flags & RDW_VALIDATE) {
    if (hrgn)
      ValidateRgn(hwnd, hrgn);
    else
      ValidateRect(hwnd, rc);
  }
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) UpdateWindow(hwnd);
  return TRUE;
}

void ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
  Window* w = find_logged(hwnd, "ScrollWindow");
  if (!w) return;
  Hw h = w->handle;
  // A caret left on screen would be copied along with the pixels.
  hide_caret_for_paint(h);
  RECT area = scroll ? *scroll
                     : RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  if (clip) IntersectRect(&area, &area, clip);
  win::Region src = win::Region::rect(area);
  // What is visible moves; what the move uncovers, and what was hidden before, gets painted.
  RECT cr = client_rect_screen(*w);
  win::Region vis = visible_region(h, false);
  vis.offset(-cr.left, -cr.top);
  win::Region moved = src & vis;
  moved.offset(dx, dy);
  // Only pixels that were visible and land on a visible place inside the area are good. In a fully
  // visible client 100 high with dy -10, the rows 0 to 100 shift to -10 to 90 and are cut to 0 to
  // 90; rows 90 to 100 are then invalidated below.
  moved = moved & src & vis;
  HDC hdc = GetDC(hwnd);
  if (hdc && !IsRectEmpty(&area)) {
    win::Region dest_clip = moved;
    win::begin_paint_clip(hdc, dest_clip);
    BitBlt(hdc, area.left + dx, area.top + dy, area.right - area.left, area.bottom - area.top, hdc,
           area.left, area.top, SRCCOPY);
    win::end_paint_clip(hdc);
  }
  if (hdc) ReleaseDC(hwnd, hdc);
  w = find(h);
  if (!w) return;
  // Areas still waiting for paint were copied with their stale pixels, so their marks must move
  // too: with dy -10, pending rows 50 to 60 become 40 to 50. Parts pushed out of the area are
  // dropped.
  win::Region inside = w->update & src;
  if (!inside.empty()) {
    win::Region rest = w->update - src;
    inside.offset(dx, dy);
    w->update = rest | (inside & src);
  }
  invalidate_region(h, src - moved, true, true);
  // Child windows move only when the whole client area scrolls. SWP_NOREDRAW is passed because the
  // copy above has already moved their pixels.
  if (!scroll) {
    for (Hw c : std::vector<Hw>(w->children)) {
      Window* cw = find(c);
      if (!cw) continue;
      set_window_pos(c, nullptr, cw->rect.left + dx, cw->rect.top + dy, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW, false);
    }
  }
  show_caret_after_paint(h);
}
