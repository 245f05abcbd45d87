// The window table, the desktop, extra bytes, tree and geometry helpers.
#include "user/user_state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "win/kernel_module.h"
#include "winplat/machine.h"

namespace win::user {

// Holds the single table of windows and the helpers that read its tree, z-order and geometry. The
// state is created on first use and is not destroyed at exit, so late callers can still reach it.
// ensure_desktop plants the root of the tree; its parent is 0, which is where walks up the parents
// end. Rectangles are stored relative to the parent's client area, and the screen helpers add up
// the ancestors' origins. The rectangle functions at the end stand apart and use no window state.
UserState& state() {
  static UserState& s = *new UserState;
  return s;
}

HTASK current_task() {
  HTASK t = state().task_override;
  return t ? t : GetCurrentTask();
}

std::string hex(Hw h) {
  char b[8];
  std::snprintf(b, sizeof b, "%04X", unsigned(h));
  return b;
}

namespace {
LRESULT CALLBACK desktop_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return DefWindowProc(hwnd, msg, wp, lp);
}
}  // namespace

void ensure_desktop() {
  UserState& s = state();
  // Both tests matter: the handle must be set and must still name a window in the table.
  if (s.desktop && s.windows.get(s.desktop)) return;
  install_dc_host();
  install_session_signal();
  auto cls = std::make_unique<WindowClass>();
  cls->name = "#32769";
  cls->atom = 0x8001;
  cls->kind = ClassKind::System;
  cls->proc = desktop_proc;
  cls->background = vok_make_handle<HBRUSH>(COLOR_BACKGROUND + 1);
  // The list takes over ownership on the next line, so the plain pointer is kept for the window's
  // cls.
  WindowClass* c = cls.get();
  s.classes.push_back(std::move(cls));
  auto w = std::make_unique<Window>();
  w->cls = c;
  c->windows++;
  w->style = WS_VISIBLE | WS_CLIPCHILDREN;
  w->proc = desktop_proc;
  const MachineConfig& m = machine();
  w->rect = RECT{0, 0, m.screen_width, m.screen_height};
  w->client = w->rect;
  w->size_reported = true;
  Window* raw = w.get();
  // The handle exists only once the table has taken the window, hence the pointer saved just
  // before.
  s.desktop = s.windows.add(std::move(w));
  raw->handle = s.desktop;
}

Window* find(Hw h) {
  if (h == 0) return nullptr;
  return state().windows.get(h);
}

Window* find_logged(HWND h, const char* call) {
  Window* w = find(h);
  if (!w) USER_LOG("%s: bad window %s", call, hex(hv(h)).c_str());
  return w;
}

// Extra bytes.
uint32_t ExtraBytes::raw32(int off) const {
  uint32_t v = 0;
  std::memcpy(&v, &m_bytes[size_t(off)], 4);
  return v;
}

bool ExtraBytes::get_word(int off, WORD& out) const {
  // The whole word must fit: with 4 extra bytes, offsets 0 to 2 pass and 3 fails.
  if (off < 0 || off + 2 > size()) return false;
  std::memcpy(&out, &m_bytes[size_t(off)], 2);
  return true;
}

bool ExtraBytes::set_word(int off, WORD v, WORD& prev) {
  // Reading the old value first also does the bounds check, so a bad offset writes nothing.
  if (!get_word(off, prev)) return false;
  std::memcpy(&m_bytes[size_t(off)], &v, 2);
  return true;
}

bool ExtraBytes::get_long(int off, LONG_PTR& out) const {
  if (off < 0 || off + 4 > size()) return false;
  uint32_t raw = raw32(off);
  auto it = m_wide.find(off);
  // The full value counts only while its low 32 bits match the stored bytes. After 0x123456789 is
  // stored the bytes hold 0x23456789; if set_word then changes one half, the match fails and the
  // bytes are sign-extended instead.
  if (it != m_wide.end() && uint32_t(it->second) == raw)
    out = it->second;
  else
    out = LONG_PTR(int32_t(raw));
  return true;
}

bool ExtraBytes::set_long(int off, LONG_PTR v, LONG_PTR& prev) {
  if (!get_long(off, prev)) return false;
  uint32_t raw = uint32_t(v);
  std::memcpy(&m_bytes[size_t(off)], &raw, 4);
  // A value that survives sign extension needs no wide copy. An old copy must go, though: storing
  // 0x23456789 over 0x123456789 leaves the same four bytes, and the old entry would still match.
  if (LONG_PTR(int32_t(raw)) == v)
    m_wide.erase(off);
  else
    m_wide[off] = v;
  return true;
}

// Geometry.
POINT client_origin_screen(const Window& w) {
  POINT p{w.client.left, w.client.top};
  const Window* p_w = find(w.parent);
  // Each client rectangle is relative to the parent's client area, so the offsets add up: a client
  // at x 10 inside a parent whose client is at x 100 on the desktop starts at 110.
  while (p_w) {
    p.x += p_w->client.left;
    p.y += p_w->client.top;
    p_w = find(p_w->parent);
  }
  return p;
}

static POINT parent_origin(const Window& w) {
  const Window* p = find(w.parent);
  return p ? client_origin_screen(*p) : POINT{0, 0};
}

RECT window_rect_screen(const Window& w) {
  POINT o = parent_origin(w);
  return RECT{w.rect.left + o.x, w.rect.top + o.y, w.rect.right + o.x, w.rect.bottom + o.y};
}

RECT client_rect_screen(const Window& w) {
  POINT o = parent_origin(w);
  return RECT{w.client.left + o.x, w.client.top + o.y, w.client.right + o.x,
              w.client.bottom + o.y};
}

Hw top_level_of(Hw h) {
  Window* w = find(h);
  while (w && w->is_child()) {
    Window* p = find(w->parent);
    // A WS_CHILD window placed directly on the desktop counts as top-level itself.
    if (!p || p->handle == state().desktop) break;
    w = p;
  }
  return w && w->handle != state().desktop ? w->handle : 0;
}

bool is_visible(const Window& w) {
  const Window* p = &w;
  while (p) {
    if (!(p->style & WS_VISIBLE)) return false;
    if (p->handle == state().desktop) return true;
    p = find(p->parent);
  }
  return true;
}

// Follows parents and not owners, and a window is not its own descendant.
bool is_descendant(Hw ancestor, Hw h) {
  Window* w = find(h);
  while (w) {
    if (w->parent == ancestor) return true;
    w = find(w->parent);
  }
  return false;
}

// Z-order.
void unlink(Window& w) {
  Window* p = find(w.parent);
  if (!p) return;
  auto& c = p->children;
  c.erase(std::remove(c.begin(), c.end(), w.handle), c.end());
}

// Places a window among a parent's children: at the bottom, just below insert_after, or at the top
// of its kind when insert_after is 0 or not found there. An unknown parent changes nothing.
void link_at(Window& w, Hw parent, Hw insert_after, bool bottom) {
  Window* p = find(parent);
  if (!p) return;
  auto& c = p->children;
  // Drops an entry already in this list, so restacking under the same parent leaves no duplicate.
  c.erase(std::remove(c.begin(), c.end(), w.handle), c.end());
  w.parent = parent;
  if (bottom) {
    c.push_back(w.handle);
    return;
  }
  if (insert_after) {
    auto it = std::find(c.begin(), c.end(), insert_after);
    if (it != c.end()) {
      c.insert(it + 1, w.handle);
      return;
    }
  }
  // The top of its kind: below the topmost windows unless it is one.
  size_t pos = 0;
  // With two topmost windows followed by A, an ordinary window goes in at position 2, just above
  // A; a topmost one goes in at 0.
  if (!(w.ex_style & WS_EX_TOPMOST)) {
    while (pos < c.size()) {
      Window* o = find(c[pos]);
      if (!o || !(o->ex_style & WS_EX_TOPMOST)) break;
      ++pos;
    }
  }
  c.insert(c.begin() + long(pos), w.handle);
}

}  // namespace win::user

using namespace win::user;

// Rectangles.
void SetRect(LPRECT r, int l, int t, int rr, int b) {
  if (r) *r = RECT{l, t, rr, b};
}
void SetRectEmpty(LPRECT r) {
  if (r) *r = RECT{0, 0, 0, 0};
}
void CopyRect(LPRECT d, const RECT* s) {
  if (d && s) *d = *s;
}
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right &&
         a->bottom == b->bottom;
}
// The left and top edges are inside, the right and bottom edges outside, so rectangles that share
// an edge never both claim a point.
BOOL PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
void OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
}
void InflateRect(LPRECT r, int dx, int dy) {
  if (!r) return;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
}
BOOL IntersectRect(LPRECT d, const RECT* a, const RECT* b) {
  if (!d) return FALSE;
  if (!a || !b) {
    *d = RECT{0, 0, 0, 0};
    return FALSE;
  }
  // Rectangles that merely touch give zero width or height, which counts as empty.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    *d = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *d = r;
  return TRUE;
}
BOOL UnionRect(LPRECT d, const RECT* a, const RECT* b) {
  if (!d) return FALSE;
  // An empty rectangle adds nothing, so the result is the other one unchanged and not stretched to
  // the empty one's corner.
  bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
  if (ea && eb) {
    *d = RECT{0, 0, 0, 0};
    return FALSE;
  }
  if (ea) {
    *d = *b;
    return TRUE;
  }
  if (eb) {
    *d = *a;
    return TRUE;
  }
  *d = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
            std::max(a->bottom, b->bottom)};
  return TRUE;
}
BOOL SubtractRect(LPRECT d, const RECT* a, const RECT* b) {
  if (!d || !a) return FALSE;
  RECT r = *a;
  RECT i;
  // Cuts only when b spans a's full height or width and reaches an edge, since the rest must stay
  // one rectangle. From 0-100 wide, a full-height b at 60-120 leaves 0-60; a b at 40-60 leaves a
  // whole.
  if (b && IntersectRect(&i, a, b)) {
    if (i.top == r.top && i.bottom == r.bottom) {
      if (i.left == r.left) r.left = i.right;
      else if (i.right == r.right) r.right = i.left;
    } else if (i.left == r.left && i.right == r.right) {
      if (i.top == r.top) r.top = i.bottom;
      else if (i.bottom == r.bottom) r.bottom = i.top;
    }
  }
  if (IsRectEmpty(&r)) {
    *d = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *d = r;
  return TRUE;
}
