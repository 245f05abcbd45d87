// Menus: menu objects, templates, the menu bar, the system menu, pop-up windows and the modal menu
// loop; accelerator tables.
// Gaps: one menu-bar row (no wrapping), no owner-drawn items, no TrackPopupMenu.
#include <algorithm>
#include <cstring>
#include <map>

#include "user/user_state.h"
#include "win/gdi.h"
#include "win/kernel_resource.h"
#include "win/kernel_system.h"
#include "winplat/casemap.h"
#include "winplat/machine.h"
#include "winplat/resource_templates.h"
#include "winplat/resources.h"
#include "winplat/user.h"

namespace win::user {
namespace {

// One entry of a menu. A non-zero popup makes it a submenu entry and id then stays 0; otherwise id
// is the command. Bitmap handles are only stored and drawn from here, and destroying the menu does
// not delete them.
struct MenuItem {
  UINT flags = 0;  // MF_ state and kind bits, without MF_BYPOSITION or MF_END
  UINT id = 0;
  uint16_t popup = 0;
  std::string text;
  HBITMAP bitmap = nullptr;  // MF_BITMAP items
  HBITMAP check_off = nullptr, check_on = nullptr;
};

struct Menu {
  bool popup = false;
  std::vector<MenuItem> items;
};

// A loaded accelerator table. TranslateAccelerator scans the entries in table order, so that order
// decides between two entries for the same key.
struct Accel {
  std::vector<AcceleratorEntry> entries;
};

// All menu data of the program, addressed by 16-bit handle. The two handle ranges do not overlap,
// so a value belongs to at most one of the tables. Code holds handles rather than Menu pointers
// wherever a window procedure may run in between, because the program can destroy a menu there.
struct MenuState {
  MenuState() : menus(0x8000, 0xBFFF), accels(0xC000, 0xFFFE) {}  // apart from windows and GDI
  HandleTable<Menu> menus;
  HandleTable<Accel> accels;
  std::map<std::pair<uint16_t, std::string>, uint16_t> loaded_accels;
  std::map<Hw, uint16_t> sys_menus;  // window -> its system-menu copy
  bool in_loop = false;
};

// The state is allocated once and never deleted, so it stays usable while other static objects are
// being torn down at exit.
MenuState& ms() {
  static MenuState& s = *new MenuState;
  return s;
}

Menu* menu_of(HMENU h) { return ms().menus.get(vok_handle_value(h)); }
HMENU hm(uint16_t v) { return vok_make_handle<HMENU>(v); }

uint16_t new_menu(bool popup) {
  auto m = std::make_unique<Menu>();
  m->popup = popup;
  return ms().menus.add(std::move(m));
}

// Destroys a menu together with its submenus. The submenu handles are copied first because
// removing h ends the life of the items they are read from. Since h leaves the table before the
// recursion, a menu that contains itself ends the descent: the second lookup of h finds nothing.
void destroy_menu(uint16_t h) {
  Menu* m = ms().menus.get(h);
  if (!m) return;
  std::vector<uint16_t> subs;
  for (auto& i : m->items)
    if (i.popup) subs.push_back(i.popup);
  ms().menus.remove(h);
  for (uint16_t s : subs) destroy_menu(s);
}

// Where find_item found an entry. The pointer and index hold only until the menu is destroyed or
// its item list changes, so look the item up again after sending a message.
struct ItemRef {
  Menu* menu = nullptr;
  uint16_t handle = 0;
  size_t index = 0;
};

// Resolves the position-or-command argument that the menu API shares. By position, only menu h
// itself is searched. By command, the search goes depth first through submenus, the first match
// wins, and neither separators nor submenu entries match. The depth limit stops the descent when
// menus contain each other.
bool find_item(uint16_t h, UINT pos, UINT flags, ItemRef& out, int depth = 0) {
  Menu* m = ms().menus.get(h);
  if (!m || depth > 16) return false;
  if (flags & MF_BYPOSITION) {
    if (pos >= m->items.size()) return false;
    out = ItemRef{m, h, pos};
    return true;
  }
  for (size_t i = 0; i < m->items.size(); ++i) {
    MenuItem& it = m->items[i];
    if (!it.popup && it.id == pos && !(it.flags & MF_SEPARATOR)) {
      out = ItemRef{m, h, i};
      return true;
    }
    if (it.popup && find_item(it.popup, pos, flags, out, depth + 1)) return true;
  }
  return false;
}

// Besides flagged separators, an entry with no id, text, bitmap or submenu counts as one. Layout,
// drawing and keyboard movement all rely on this same test.
bool is_separator(const MenuItem& i) {
  return (i.flags & MF_SEPARATOR) || (!i.popup && i.id == 0 && i.text.empty() && !i.bitmap);
}

// Appends parsed template items to menu h, creating a child menu for each pop-up entry. The menu
// is fetched by handle for each item, after any children have been added to the same table,
// instead of keeping a pointer across the recursion.
void build(uint16_t h, const std::vector<MenuTemplateItem>& items) {
  for (const MenuTemplateItem& t : items) {
    MenuItem i;
    i.flags = t.flags & ~UINT(MF_END);
    i.text = t.text;
    if (t.is_popup()) {
      i.popup = new_menu(true);
      build(i.popup, t.children);
    } else {
      i.id = t.id;
      if (t.is_separator()) i.flags |= MF_SEPARATOR;
    }
    if (Menu* m = ms().menus.get(h)) m->items.push_back(std::move(i));
  }
}

// Rebuilds an item from the flags, id and text arguments of AppendMenu, InsertMenu and ModifyMenu.
// It clears the old contents before it can fail on an unknown submenu handle, so callers pass a
// scratch item and copy it into the menu only on success. The mask drops MF_BYPOSITION, which
// describes the caller's position argument and not the item.
bool set_item(MenuItem& it, UINT flags, UINT_PTR id, LPCSTR text) {
  it.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_BITMAP | MF_OWNERDRAW | MF_POPUP |
                      MF_MENUBARBREAK | MF_MENUBREAK | MF_SEPARATOR | MF_HELP | MF_USECHECKBITMAPS);
  it.popup = 0;
  it.id = 0;
  it.bitmap = nullptr;
  it.text.clear();
  if (flags & MF_POPUP) {
    if (!ms().menus.get(uint16_t(id))) return false;
    it.popup = uint16_t(id);
  } else {
    it.id = UINT(id);
  }
  // With MF_BITMAP the text argument carries a bitmap handle, so it must not be read as a string.
  // Separators and owner-drawn items keep an empty text for the same reason: their argument need
  // not be a string.
  if (flags & MF_BITMAP)
    it.bitmap = (HBITMAP)text;
  else if (!(flags & (MF_SEPARATOR | MF_OWNERDRAW)) && text)
    it.text = text;
  return true;
}

// The text as drawn (no '&' markers, the '\t' part apart).
void split_text(const std::string& s, std::string& label, std::string& accel) {
  size_t tab = s.find('\t');
  // Without a tab, find returns npos and substr takes the whole string. "Save\tCtrl+S" gives the
  // label "Save" and the accelerator text "Ctrl+S".
  label = s.substr(0, tab);
  accel = tab == std::string::npos ? "" : s.substr(tab + 1);
}

// Finds the upper-cased letter after the first single '&', or 0 if there is none. A doubled "&&"
// stands for a literal ampersand and is stepped over: in "Save && E&xit" the pair is skipped and
// the result is 'X'. A '&' at the very end marks nothing.
char mnemonic_of(const std::string& s) {
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i] == '&') {
      if (s[i + 1] == '&') {
        ++i;
        continue;
      }
      return char(casemap::to_upper(uint8_t(s[i + 1])));
    }
  }
  return 0;
}

// Measures the text without its mnemonic markers: "&File" is measured as "File", and "&&" counts
// as one ampersand. If no screen device context is available, the size falls back to 8 pixels a
// character and a height of 16.
SIZE text_size(const std::string& s) {
  std::string plain;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&' && i + 1 < s.size()) ++i;
    plain += s[i];
  }
  HDC dc = GetDC(nullptr);
  SIZE sz{int(plain.size()) * 8, 16};
  if (dc) {
    DWORD e = GetTextExtent(dc, plain.c_str(), int(plain.size()));
    sz = SIZE{LOWORD(e), HIWORD(e)};
    ReleaseDC(nullptr, dc);
  }
  return sz;
}

void fill(HDC hdc, RECT r, COLORREF c) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  HBRUSH b = CreateSolidBrush(c);
  FillRect(hdc, &r, b);
  DeleteObject(b);
}

// Bar layout: item rectangles in window coordinates.
std::vector<RECT> bar_layout(Hw h) {
  std::vector<RECT> out;
  Window* w = find(h);
  if (!w || !w->menu) return out;
  Menu* m = menu_of(w->menu);
  if (!m) return out;
  Frame f = frame_of(w->style, w->ex_style, false);
  int top = f.top, left = f.left;
  // Width between the side borders. Window coordinates start at the window's own corner, so
  // callers add the window's screen position before they compare with the mouse.
  int width = (w->rect.right - w->rect.left) - f.left - f.right;
  int x = left;
  for (const MenuItem& it : m->items) {
    SIZE s = it.bitmap ? SIZE{32, 16} : text_size(it.text);
    // Each item is 16 pixels wider than its text, which DrawText later centres. The height leaves
    // out the last row of the band, where draw_menu_bar draws the dividing line.
    out.push_back(RECT{x, top, x + s.cx + 16, top + metric(SM_CYMENU) - 1});
    x += s.cx + 16;
  }
  // MF_HELP pushes its item and those after it to the right end.
  for (size_t i = 0; i < m->items.size(); ++i)
    if (m->items[i].flags & MF_HELP) {
      // The shift is the free space right of the last item. With left 4, width 400 and the last
      // item ending at 250, it is 154, and the last item then ends at 404, the inner right edge.
      // When the items already fill the bar, nothing moves.
      int shift = left + width - out.back().right;
      if (shift > 0)
        for (size_t j = i; j < out.size(); ++j) OffsetRect(&out[j], shift, 0);
      break;
    }
  return out;
}

COLORREF item_text_color(const MenuItem& it, bool hilite) {
  if (it.flags & MF_GRAYED) return GetSysColor(COLOR_GRAYTEXT);
  return GetSysColor(hilite ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
}

// The loop state, read by the pop-up windows' painting.
struct Level {
  uint16_t menu = 0;
  Hw window = 0;       // the pop-up window ("#32768"); 0 for the bar
  int selected = -1;
  std::vector<RECT> rects;  // items, client coordinates of the pop-up
};

// State of one run of the modal loop. It lives on run_loop's stack and the helpers reach it
// through g_loop, so they may be called only while that pointer is set. The command field means
// something only when chose is true; done alone ends the loop without a command.
struct Loop {
  Hw owner = 0;
  bool system = false;
  uint16_t root = 0;       // the bar menu or the system menu
  std::vector<Level> levels;  // [0] = the bar (or the system menu's row), then open pop-ups
  bool done = false;
  UINT command = 0;
  bool chose = false;
  POINT at{};
};
Loop* g_loop = nullptr;

const int k_check_w = 13;

// Draws the mark at the left of a pop-up item. Once an item has either custom bitmap, the built-in
// tick is no longer used: a state without its own bitmap shows nothing. The text and background
// colours are set before BitBlt because a monochrome source takes its colours from the
// destination.
void draw_check(HDC hdc, const MenuItem& it, RECT r, bool hilite) {
  bool checked = (it.flags & MF_CHECKED) != 0;
  HBITMAP bm = checked ? it.check_on : it.check_off;
  int cy = (r.top + r.bottom - k_check_w) / 2;
  if (it.check_on || it.check_off) {
    if (!bm) return;
    HDC mem = CreateCompatibleDC(hdc);
    if (!mem) return;
    HGDIOBJ old = SelectObject(mem, bm);
    SetTextColor(hdc, item_text_color(it, hilite));
    SetBkColor(hdc, GetSysColor(hilite ? COLOR_HIGHLIGHT : COLOR_MENU));
    BitBlt(hdc, r.left + 2, cy, k_check_w, k_check_w, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    return;
  }
  if (!checked) return;
  COLORREF c = item_text_color(it, hilite);
  int x = r.left + 3, y = cy + 6;
  // The tick is made of columns two pixels high: three stepping down to the right, then six
  // stepping up. With x = 10 and y = 20 the first stroke covers columns 10 to 12 and the second 13
  // to 18, whose last column starts at row 16.
  for (int i = 0; i < 3; ++i) fill(hdc, RECT{x + i, y + i, x + i + 1, y + i + 2}, c);
  for (int i = 0; i < 6; ++i) fill(hdc, RECT{x + 3 + i, y + 1 - i, x + 4 + i, y + 3 - i}, c);
}

void draw_label(HDC hdc, const MenuItem& it, RECT r, bool hilite, bool bar) {
  fill(hdc, r, GetSysColor(hilite ? COLOR_HIGHLIGHT : COLOR_MENU));
  if (is_separator(it)) {
    int y = (r.top + r.bottom) / 2;
    fill(hdc, RECT{r.left, y, r.right, y + 1}, GetSysColor(COLOR_MENUTEXT));
    return;
  }
  std::string label, accel;
  split_text(it.text, label, accel);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, item_text_color(it, hilite));
  RECT t = r;
  if (bar) {
    DrawText(hdc, label.c_str(), int(label.size()), &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    return;
  }
  draw_check(hdc, it, r, hilite);
  t.left += k_check_w + 4;
  t.right -= 8;
  DrawText(hdc, label.c_str(), int(label.size()), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  if (!accel.empty())
    DrawText(hdc, accel.c_str(), int(accel.size()), &t,
             DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// Computes client rectangles for a pop-up's items and the window size, with a one-pixel border all
// round. A label of 60 and an accelerator text of 40 give 1 + 13 + 4 + 60 + 16 + 40 + 8 + 1 = 143.
// The terms match the offsets in draw_label, so the two must change together.
std::vector<RECT> popup_layout(uint16_t menu, SIZE& total) {
  std::vector<RECT> out;
  Menu* m = ms().menus.get(menu);
  total = SIZE{0, 0};
  if (!m) return out;
  int label_w = 0, accel_w = 0, y = 1;
  for (const MenuItem& it : m->items) {
    std::string label, accel;
    split_text(it.text, label, accel);
    label_w = std::max(label_w, int(text_size(label).cx));
    if (!accel.empty()) accel_w = std::max(accel_w, int(text_size(accel).cx));
  }
  int width = 1 + k_check_w + 4 + label_w + (accel_w ? 16 + accel_w : 0) + 8 + 1;
  for (const MenuItem& it : m->items) {
    int h = is_separator(it) ? metric(SM_CYMENU) / 2 : metric(SM_CYMENU);
    out.push_back(RECT{1, y, width - 1, y + h});
    y += h;
  }
  total = SIZE{width, y + 1};
  return out;
}

// Maps a pop-up window back to its level. The result is null outside a loop, and also during
// window creation, since open_popup adds the level only once the window exists.
Level* level_of_window(Hw h) {
  if (!g_loop) return nullptr;
  for (Level& l : g_loop->levels)
    if (l.window == h) return &l;
  return nullptr;
}

// Window procedure of the pop-ups. It keeps no data of its own and draws from the running loop's
// level. BeginPaint and EndPaint run even when no level is found, because otherwise the area would
// stay invalid and WM_PAINT would keep coming. Refusing activation leaves the owner the active
// window while its menu is open.
LRESULT CALLBACK popup_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    Level* l = level_of_window(hv(hwnd));
    Menu* m = l ? ms().menus.get(l->menu) : nullptr;
    if (hdc && m) {
      RECT all;
      GetClientRect(hwnd, &all);
      COLORREF line = GetSysColor(COLOR_WINDOWFRAME);
      fill(hdc, RECT{all.left, all.top, all.right, all.top + 1}, line);
      fill(hdc, RECT{all.left, all.bottom - 1, all.right, all.bottom}, line);
      fill(hdc, RECT{all.left, all.top, all.left + 1, all.bottom}, line);
      fill(hdc, RECT{all.right - 1, all.top, all.right, all.bottom}, line);
      for (size_t i = 0; i < m->items.size() && i < l->rects.size(); ++i)
        draw_label(hdc, m->items[i], l->rects[i], int(i) == l->selected, false);
    }
    EndPaint(hwnd, &ps);
    return 0;
  }
  if (msg == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  return DefWindowProc(hwnd, msg, wp, lp);
}

void ensure_popup_class() {
  WNDCLASS probe;
  if (GetClassInfo(nullptr, "#32768", &probe)) return;
  WNDCLASS wc{};
  wc.style = CS_SAVEBITS | CS_DBLCLKS;
  wc.lpfnWndProc = popup_proc;
  wc.hbrBackground = (HBRUSH)(COLOR_MENU + 1);
  wc.lpszClassName = "#32768";
  register_system_class(wc, 0x8000);
}

// The bar has no window of its own: it is part of the owner's frame, so its highlight changes by
// redrawing that frame.
void redraw_level(Level& l) {
  if (l.window)
    InvalidateRect(hw(l.window), nullptr, FALSE);
  else
    frame_changed(g_loop->owner);
}

// Closes pop-ups from the innermost outwards. The level is taken off the list before its window is
// destroyed, so messages sent during destruction no longer find it.
void close_levels_from(size_t from) {
  while (g_loop->levels.size() > from) {
    Hw w = g_loop->levels.back().window;
    g_loop->levels.pop_back();
    if (w) DestroyWindow(hw(w));
  }
}

// Tells the owner which item is highlighted. A submenu entry reports its submenu's handle where a
// command item reports its id, and MF_POPUP in the flags tells the two apart. Items loaded from
// the system menu also carry MF_SYSMENU.
void menu_select(const Level& l) {
  Menu* m = ms().menus.get(l.menu);
  if (!m || l.selected < 0 || size_t(l.selected) >= m->items.size()) return;
  const MenuItem& it = m->items[size_t(l.selected)];
  UINT flags = (it.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_BITMAP | MF_POPUP |
                            MF_SEPARATOR | MF_HELP)) |
               (it.popup ? MF_POPUP : 0) | (g_loop->system ? MF_SYSMENU : 0);
  WPARAM wp = it.popup ? WPARAM(it.popup) : WPARAM(it.id);
  send(g_loop->owner, WM_MENUSELECT, wp, MAKELPARAM(flags, l.menu));
}

// Opens the pop-up of the selected item of level `at`, as level at + 1.
void open_popup(size_t at) {
  Level& l = g_loop->levels[at];
  Menu* m = ms().menus.get(l.menu);
  if (!m || l.selected < 0) return;
  MenuItem& it = m->items[size_t(l.selected)];
  if (!it.popup || (it.flags & (MF_GRAYED | MF_DISABLED))) return;
  // Both values are copied before the send, since the owner commonly edits its menus while
  // handling WM_INITMENUPOPUP and the item reference may then be stale.
  uint16_t sub = it.popup;
  int index = l.selected;
  send(g_loop->owner, WM_INITMENUPOPUP, WPARAM(sub),
       MAKELPARAM(index, g_loop->system ? 1 : 0));
  // The handler may have destroyed the submenu or reset the menu state, so both are tested again.
  // The layout is computed only after this point and thus includes the handler's changes.
  if (!g_loop || !ms().menus.get(sub)) return;
  POINT pos{};
  Window* ow = find(g_loop->owner);
  if (!ow) return;
  if (at == 0 && !g_loop->system) {
    std::vector<RECT> bar = bar_layout(g_loop->owner);
    RECT wr = window_rect_screen(*ow);
    // Bar rectangles are relative to the window, hence the added screen position. The extra pixel
    // skips the dividing line: with a frame top of 22 and a menu height of 18, items end at 39 and
    // the pop-up starts at 40.
    if (size_t(index) < bar.size()) pos = POINT{wr.left + bar[size_t(index)].left, wr.top + bar[size_t(index)].bottom + 1};
  } else if (at == 0) {
    RECT wr = window_rect_screen(*ow);
    Frame f = frame_of(ow->style, ow->ex_style, false);
    pos = POINT{wr.left + f.left, wr.top + f.bottom + metric(SM_CYCAPTION)};
  } else {
    Window* pw = find(l.window);
    if (pw) {
      RECT pr = window_rect_screen(*pw);
      // A nested pop-up overlaps its parent by 4 pixels and lines up with the item that opened it.
      pos = POINT{pr.right - 4, pr.top + l.rects[size_t(index)].top};
    }
  }
  SIZE total;
  Level nl;
  nl.menu = sub;
  nl.rects = popup_layout(sub, total);
  ensure_popup_class();
  const MachineConfig& mc = machine();
  // A pop-up that would leave the screen is moved back, but not past the left or top edge. On a
  // screen 640 wide, a pop-up of width 143 wanted at 600 opens at 497.
  if (pos.x + total.cx > mc.screen_width) pos.x = std::max(0, mc.screen_width - int(total.cx));
  if (pos.y + total.cy > mc.screen_height) pos.y = std::max(0, mc.screen_height - int(total.cy));
  HWND pw = CreateWindowEx(WS_EX_TOPMOST, "#32768", "", WS_POPUP, pos.x, pos.y, total.cx,
                           total.cy, hw(g_loop->owner), nullptr, nullptr, nullptr);
  if (!pw || !g_loop) return;
  nl.window = hv(pw);
  g_loop->levels.push_back(nl);
  ShowWindow(pw, SW_SHOWNA);
  UpdateWindow(pw);
}

// Moves the highlight of one level. Deeper pop-ups belonged to the old item and are closed first.
// Selecting the current item again returns at once, so moving the mouse within an item leaves its
// submenu open. An index of -1 clears the highlight without a WM_MENUSELECT.
void select(size_t at, int index) {
  Level& l = g_loop->levels[at];
  if (l.selected == index) return;
  close_levels_from(at + 1);
  Level& cur = g_loop->levels[at];
  cur.selected = index;
  redraw_level(cur);
  if (index >= 0) menu_select(cur);
}

// Only records the choice. run_loop posts the command after the pop-ups are gone and the loop
// state has been restored.
void choose(const MenuItem& it) {
  g_loop->done = true;
  g_loop->chose = true;
  g_loop->command = it.id;
}

// The level and item under a screen point: popups first (innermost), then the bar.
bool item_at(POINT s, size_t& level, int& index) {
  for (size_t i = g_loop->levels.size(); i-- > 0;) {
    Level& l = g_loop->levels[i];
    if (l.window) {
      Window* w = find(l.window);
      if (!w) continue;
      RECT r = window_rect_screen(*w);
      if (!PtInRect(&r, s)) continue;
      POINT c{s.x - r.left, s.y - r.top};
      level = i;
      index = -1;
      for (size_t k = 0; k < l.rects.size(); ++k)
        if (PtInRect(&l.rects[k], c)) index = int(k);
      return true;
    }
    if (!g_loop->system) {
      Window* ow = find(g_loop->owner);
      if (!ow) return false;
      RECT wr = window_rect_screen(*ow);
      std::vector<RECT> bar = bar_layout(g_loop->owner);
      for (size_t k = 0; k < bar.size(); ++k) {
        RECT r = bar[k];
        OffsetRect(&r, wr.left, wr.top);
        if (PtInRect(&r, s)) {
          level = 0;
          index = int(k);
          return true;
        }
      }
    }
  }
  return false;
}

// Steps to the next item that is not a separator, wrapping at both ends. The double modulo keeps
// the index non-negative: with 5 items, going back from 0 gives (-1 % 5 + 5) % 5 = 4. Starting at
// -1 with step 1 yields the first usable item. If there are only separators, the start is
// returned.
int next_item(const Level& l, int from, int step) {
  Menu* m = ms().menus.get(l.menu);
  if (!m || m->items.empty()) return -1;
  int n = int(m->items.size());
  int i = from;
  for (int tries = 0; tries < n; ++tries) {
    i = ((i + step) % n + n) % n;
    if (!is_separator(m->items[size_t(i)])) return i;
  }
  return from;
}

// Opens the selected item's submenu or chooses its command; greyed and disabled commands do
// nothing. Keyboard use also highlights the first item of the opened submenu, while the mouse
// leaves it unselected. Opening a submenu can reallocate the level list, so the new level is
// fetched afresh instead of going through l.
void activate_selected(size_t at, bool keyboard = true) {
  Level& l = g_loop->levels[at];
  Menu* m = ms().menus.get(l.menu);
  if (!m || l.selected < 0) return;
  const MenuItem& it = m->items[size_t(l.selected)];
  if (it.popup) {
    if (g_loop->levels.size() == at + 1) open_popup(at);
    if (keyboard && g_loop->levels.size() > at + 1) {
      Level& nl = g_loop->levels[at + 1];
      if (nl.selected < 0) select(at + 1, next_item(nl, -1, 1));
    }
    return;
  }
  if (it.flags & (MF_GRAYED | MF_DISABLED)) return;
  choose(it);
}

void handle_key(UINT vk) {
  size_t top = g_loop->levels.size() - 1;
  switch (vk) {
    case VK_ESCAPE:
      if (top == 0 || (top == 1 && !g_loop->system && false)) {
        g_loop->done = true;
      } else {
        close_levels_from(top);
        // Escape goes back one level at a time. On a menu bar the highlight remains after the last
        // pop-up closes, but the system menu has no visible row to return to, so its loop ends.
        if (g_loop->levels.size() == 1 && g_loop->system) g_loop->done = true;
      }
      break;
    case VK_MENU:
    case VK_F10: g_loop->done = true; break;
    case VK_LEFT:
    case VK_RIGHT:
      if (!g_loop->system) {
        // Must be read before select, which closes the open pop-ups. It lets Left and Right carry
        // an open pop-up along to the neighbouring bar item.
        bool reopen = g_loop->levels.size() > 1;
        int to = next_item(g_loop->levels[0], g_loop->levels[0].selected, vk == VK_LEFT ? -1 : 1);
        select(0, to);
        if (reopen) open_popup(0);
      }
      break;
    case VK_UP:
    case VK_DOWN:
      if (top == 0 && !g_loop->system) {
        // From the bar, either vertical key opens the pop-up and highlights its first item. If the
        // bar item has no submenu, no level is added and nothing else happens.
        open_popup(0);
        if (g_loop->levels.size() > 1) select(1, next_item(g_loop->levels[1], -1, 1));
      } else {
        select(top, next_item(g_loop->levels[top], g_loop->levels[top].selected,
                              vk == VK_UP ? -1 : 1));
      }
      break;
    case VK_RETURN: activate_selected(top); break;
  }
}

// Looks for a typed letter in the innermost open level only, ignoring case; the first matching
// item is selected and activated. Without a match the owner is asked through WM_MENUCHAR, and a
// zero high word in its answer means it ignored the key, hence the beep.
void handle_char(UINT ch) {
  size_t top = g_loop->levels.size() - 1;
  Level& l = g_loop->levels[top];
  Menu* m = ms().menus.get(l.menu);
  char want = char(casemap::to_upper(uint8_t(ch)));
  if (m)
    for (size_t i = 0; i < m->items.size(); ++i)
      if (mnemonic_of(m->items[i].text) == want) {
        select(top, int(i));
        activate_selected(top);
        return;
      }
  LRESULT r = send(g_loop->owner, WM_MENUCHAR, WPARAM(ch),
                   MAKELPARAM(l.window ? MF_POPUP : 0, l.menu));
  if (HIWORD(r) == 0) MessageBeep(0);
}

void refresh_system_menu(Hw h);

// Runs one modal menu session, from the opening messages to the posted command. The click point is
// used with by_mouse, and a non-zero mnemonic acts as a first typed letter. A second call while a
// menu is open returns without effect.
void run_loop(Hw owner, bool system, POINT click, bool by_mouse, UINT mnemonic) {
  Window* w = find(owner);
  if (!w || ms().in_loop) return;
  uint16_t root = 0;
  if (system) {
    refresh_system_menu(owner);
    root = vok_handle_value(GetSystemMenu(hw(owner), FALSE));
  } else {
    root = vok_handle_value(w->menu);
  }
  if (!ms().menus.get(root)) return;
  Loop loop;
  loop.owner = owner;
  loop.system = system;
  loop.root = root;
  ms().in_loop = true;
  Loop* saved = g_loop;
  g_loop = &loop;
  // Capture brings mouse input from outside the owner into this loop too, so a click elsewhere can
  // close the menu.
  HWND prev_capture = SetCapture(hw(owner));
  // Sent before any layout or selection, so the owner can still adjust the menu before it is used.
  send(owner, WM_INITMENU, WPARAM(root), 0);
  if (system) {
    // The system menu is one pop-up under the system box.
    Level bar;
    bar.menu = 0;
    loop.levels.push_back(bar);
    auto sys = std::make_unique<Menu>();
    // The system menu has no bar, so a temporary menu with a single entry stands in as level 0.
    // open_popup can then treat the real system menu as an ordinary submenu.
    uint16_t wrapper = ms().menus.add(std::move(sys));
    Menu* wm = ms().menus.get(wrapper);
    MenuItem holder;
    holder.popup = root;
    wm->items.push_back(holder);
    loop.levels[0].menu = wrapper;
    loop.levels[0].selected = 0;
    open_popup(0);
    if (loop.levels.size() > 1 && !by_mouse) select(1, next_item(loop.levels[1], -1, 1));
    loop.levels[0].menu = wrapper;
  } else {
    Level bar;
    bar.menu = root;
    loop.levels.push_back(bar);
    if (by_mouse) {
      size_t lv;
      int idx;
      if (item_at(click, lv, idx) && idx >= 0) {
        select(0, idx);
        open_popup(0);
      }
    } else if (mnemonic) {
      select(0, next_item(loop.levels[0], -1, 1));
      handle_char(mnemonic);
    } else {
      select(0, next_item(loop.levels[0], -1, 1));
    }
  }
  {
    LoopScope scope(LoopKind::Menu, hw(owner));
    MSG m;
    while (!loop.done && find(owner)) {
      if (!PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) {
        // Sent when the queue is empty, just before GetMessage blocks. The handler may end the
        // loop, which is why done is tested again right after.
        send(owner, WM_ENTERIDLE, MSGF_MENU, LPARAM(owner));
        if (loop.done) break;
      }
      if (!GetMessage(&m, nullptr, 0, 0)) {
        // WM_QUIT was consumed here but is meant for the program's main loop, so it is posted
        // again with the same exit code.
        PostQuitMessage(int(m.wParam));
        break;
      }
      if (CallMsgFilter(&m, MSGF_MENU)) continue;
      if (loop.done) break;
      bool mouse = m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST;
      bool nc_mouse = m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK;
      if (mouse || nc_mouse) {
        POINT s = m.pt;
        size_t lv = 0;
        int idx = -1;
        bool over = item_at(s, lv, idx);
        // The bar lies in the non-client area, so its mouse messages arrive as the NC variants.
        // Both groups share one order, and the offset maps one onto the other: WM_NCLBUTTONDOWN,
        // 0xA1 - 0xA0 + 0x200 = 0x201, is WM_LBUTTONDOWN. The position comes from m.pt, which is
        // in screen coordinates for both kinds.
        UINT base = mouse ? m.message : m.message - WM_NCMOUSEMOVE + WM_MOUSEMOVE;
        if (base == WM_MOUSEMOVE) {
          if (over && idx >= 0) {
            // Worked out before select changes the highlight and closes the pop-up. While a pop-up
            // is open, sliding along the bar opens the next one without another click.
            bool bar_switch = lv == 0 && !loop.system && loop.levels.size() > 1 &&
                              loop.levels[0].selected != idx;
            select(lv, idx);
            if (bar_switch) open_popup(0);
          }
        } else if (base == WM_LBUTTONDOWN || base == WM_RBUTTONDOWN) {
          if (!over) {
            loop.done = true;
          } else if (lv == 0 && !loop.system && idx >= 0) {
            // A second press on the bar item whose pop-up is open closes the menu.
            if (loop.levels[0].selected == idx && loop.levels.size() > 1) {
              loop.done = true;
            } else {
              select(0, idx);
              open_popup(0);
            }
          }
        } else if (base == WM_LBUTTONUP || base == WM_RBUTTONUP) {
          // Releasing the button over a pop-up item activates it, which also serves press, drag
          // and release in one movement.
          if (over && idx >= 0 && (lv > 0 || loop.system)) {
            select(lv, idx);
            activate_selected(lv, false);
          } else if (over && lv == 0 && loop.levels.size() > 1 && loop.levels[1].selected < 0) {
            // A click on the bar leaves the pop-up open.
          }
        }
        continue;
      }
      if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
        handle_key(m.wParam);
        // Translation produces the WM_CHAR or WM_SYSCHAR that handle_char needs for mnemonics. Alt
        // and F10 are left out because they have just ended the loop.
        if (m.wParam != VK_MENU && m.wParam != VK_F10) TranslateMessage(&m);
        continue;
      }
      if (m.message == WM_CHAR || m.message == WM_SYSCHAR) {
        // Enter (13) and Escape (27) were already handled as key-down messages; passing their
        // characters on would search for a mnemonic and beep.
        if (m.wParam != 13 && m.wParam != 27) handle_char(m.wParam);
        continue;
      }
      if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP) continue;
      DispatchMessage(&m);
    }
  }
  // Needs g_loop still pointing at this loop, so it comes before the saved pointer is restored.
  close_levels_from(1);
  // Removes just the temporary menu. destroy_menu would follow its single entry and destroy the
  // window's real system menu as well.
  if (loop.system) ms().menus.remove(loop.levels[0].menu);
  g_loop = saved;
  ms().in_loop = false;
  // Capture is given back only if the owner still holds it; a handler that took it during the loop
  // keeps it.
  if (GetCapture() == hw(owner)) {
    if (prev_capture)
      SetCapture(prev_capture);
    else
      ReleaseCapture();
  }
  // Comes after g_loop is restored, so draw_menu_bar no longer sees a selected item and paints the
  // bar without a highlight.
  frame_changed(owner);
  if (!find(owner)) return;
  // Flags of 0xFFFF with a null menu tell the owner that the menu has closed.
  send(owner, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
  // The command is posted, not sent, so it is handled after this function has unwound and the
  // handler may open another menu.
  if (loop.chose) {
    if (loop.system)
      PostMessage(hw(owner), WM_SYSCOMMAND, WPARAM(loop.command), MAKELPARAM(click.x, click.y));
    else
      PostMessage(hw(owner), WM_COMMAND, WPARAM(loop.command), 0);
  }
}

// Builds a window's own copy of the system menu. Entries without text in the table become
// separators. Close is greyed at creation for classes with CS_NOCLOSE.
uint16_t make_system_menu(Hw h) {
  uint16_t m = new_menu(true);
  struct Def {
    const char* text;
    UINT id;
  };
  static const Def defs[] = {{"&Restore", SC_RESTORE}, {"&Move", SC_MOVE},
                             {"&Size", SC_SIZE},       {"Mi&nimize", SC_MINIMIZE},
                             {"Ma&ximize", SC_MAXIMIZE}, {nullptr, 0},
                             {"&Close\tAlt+F4", SC_CLOSE}, {nullptr, 0},
                             {"S&witch To...\tCtrl+Esc", SC_TASKLIST}};
  Menu* menu = ms().menus.get(m);
  for (const Def& d : defs) {
    MenuItem it;
    if (d.text) {
      it.text = d.text;
      it.id = d.id;
    } else {
      it.flags = MF_SEPARATOR;
    }
    menu->items.push_back(it);
  }
  Window* w = find(h);
  if (w && (w->cls->style & CS_NOCLOSE))
    for (auto& it : menu->items)
      if (it.id == SC_CLOSE) it.flags |= MF_GRAYED;
  return m;
}

// Greys the system commands to fit the window's current state and styles. An ordinary window has
// Restore greyed, a maximized one Move, Size and Maximize. Close is not touched, so a program's
// own change to it survives.
void refresh_system_menu(Hw h) {
  Window* w = find(h);
  if (!w) return;
  HMENU m = GetSystemMenu(hw(h), FALSE);
  bool maxed = (w->style & WS_MAXIMIZE) != 0, mined = (w->style & WS_MINIMIZE) != 0;
  auto set = [&](UINT id, bool grey) {
    EnableMenuItem(m, id, MF_BYCOMMAND | (grey ? MF_GRAYED : MF_ENABLED));
  };
  set(SC_RESTORE, !maxed && !mined);
  set(SC_MOVE, maxed);
  set(SC_SIZE, !(w->style & WS_THICKFRAME) || maxed || mined);
  set(SC_MINIMIZE, !(w->style & WS_MINIMIZEBOX) || mined);
  set(SC_MAXIMIZE, !(w->style & WS_MAXIMIZEBOX) || maxed);
}

}  // namespace

// True when the window must not be closed from its frame. A window that no longer exists counts as
// blocked. Without a system-menu copy only the class style matters; with one, a greyed or disabled
// Close item blocks too.
bool close_blocked(Hw h) {
  Window* w = find(h);
  if (!w) return true;
  if (w->cls->style & CS_NOCLOSE) return true;
  auto it = ms().sys_menus.find(h);
  if (it == ms().sys_menus.end()) return false;
  ItemRef r;
  if (!find_item(it->second, SC_CLOSE, MF_BYCOMMAND, r)) return false;
  return (r.menu->items[r.index].flags & (MF_GRAYED | MF_DISABLED)) != 0;
}

// Entry point for the mouse and keyboard menu commands, applied to the top-level window of h. The
// low four bits of sc hold the hit code: 0xF093 is SC_MOUSEMENU with HTSYSMENU (3). For the
// keyboard, the low byte of lp is the typed character: a space opens the system menu and 0 enters
// the bar.
void enter_menu_loop(Hw h, WPARAM sc, LPARAM lp) {
  Hw top = top_level_of(h);
  Window* w = find(top);
  if (!w) return;
  UINT code = UINT(sc & 0x000F);
  if ((sc & 0xFFF0) == SC_MOUSEMENU) {
    POINT p = MAKEPOINT(lp);
    bool system = code == HTSYSMENU;
    if (!system && !w->menu) return;
    run_loop(top, system, p, true, 0);
    return;
  }
  UINT ch = UINT(lp & 0xFF);
  if (ch == ' ') {
    if (w->style & WS_SYSMENU) run_loop(top, true, POINT{0, 0}, false, 0);
    return;
  }
  // TODO: Alt alone on a window without a menu bar (3.1 selects the system box).
  if (!w->menu) {
    if (ch) MessageBeep(0);
    return;
  }
  if (ch) {
    // The letter is checked against the bar before the loop starts, so an Alt+letter that matches
    // nothing only beeps and sends no menu messages.
    Menu* m = menu_of(w->menu);
    char want = char(casemap::to_upper(uint8_t(ch)));
    bool any = false;
    if (m)
      for (const MenuItem& it : m->items) any = any || mnemonic_of(it.text) == want;
    if (!any) {
      MessageBeep(0);
      return;
    }
  }
  run_loop(top, false, POINT{0, 0}, false, ch);
}

// Gives a window its class's default menu unless it already has one. The window is looked up again
// after LoadMenu, so no stale pointer is written through.
void load_class_menu(Hw h) {
  Window* w = find(h);
  if (!w || w->menu || !w->cls->menu_name) return;
  HMENU m = LoadMenu(w->cls->instance, w->cls->menu_name);
  if ((w = find(h))) w->menu = m;
}

void draw_menu_bar(Hw h, HDC hdc, const RECT& band) {
  Window* w = find(h);
  if (!w) return;
  fill(hdc, RECT{band.left, band.top, band.right, band.bottom - 1}, GetSysColor(COLOR_MENU));
  fill(hdc, RECT{band.left, band.bottom - 1, band.right, band.bottom},
       GetSysColor(COLOR_WINDOWFRAME));
  Menu* m = menu_of(w->menu);
  if (!m) return;
  std::vector<RECT> rects = bar_layout(h);
  // The highlight is drawn only for the window that owns the running loop, and not while that
  // window's system menu is open.
  int sel = (g_loop && g_loop->owner == h && !g_loop->system) ? g_loop->levels[0].selected : -1;
  for (size_t i = 0; i < m->items.size() && i < rects.size(); ++i)
    draw_label(hdc, m->items[i], rects[i], int(i) == sel, true);
}

// Releases the system-menu copy of a window that is going away. The bar menu is not handled here.
void menu_window_freed(Hw h) {
  auto it = ms().sys_menus.find(h);
  if (it != ms().sys_menus.end()) {
    destroy_menu(it->second);
    ms().sys_menus.erase(it);
  }
}

void reset_menus() {
  ms().menus.clear();
  ms().accels.clear();
  ms().loaded_accels.clear();
  ms().sys_menus.clear();
  ms().in_loop = false;
  g_loop = nullptr;
}

}  // namespace win::user

using namespace win::user;

HMENU CreateMenu(void) { return hm(new_menu(false)); }
HMENU CreatePopupMenu(void) { return hm(new_menu(true)); }

// Submenus go with the menu. A pop-up that must outlive its parent has to be detached with
// RemoveMenu first.
BOOL DestroyMenu(HMENU h) {
  if (!menu_of(h)) return FALSE;
  destroy_menu(vok_handle_value(h));
  return TRUE;
}

BOOL IsMenu(HMENU h) { return menu_of(h) != nullptr; }

HMENU LoadMenu(HINSTANCE inst, LPCSTR name) {
  auto bytes = win::find_resource_bytes(inst, RT_MENU, name);
  if (!bytes) {
    USER_LOG("LoadMenu: no menu resource");
    return nullptr;
  }
  auto items = win::parse_menu_template(bytes->data(), bytes->size());
  if (!items) {
    USER_LOG("LoadMenu: %s", items.status().to_string().c_str());
    return nullptr;
  }
  uint16_t m = new_menu(false);
  build(m, *items);
  return hm(m);
}

HMENU LoadMenuIndirect(const void* tmpl) {
  if (!tmpl) return nullptr;
  // The caller gives no length for a template in memory, so the parser gets 0xFFFF as its upper
  // bound.
  auto items = win::parse_menu_template(tmpl, 0xFFFF);
  if (!items) return nullptr;
  uint16_t m = new_menu(false);
  build(m, *items);
  return hm(m);
}

HMENU GetMenu(HWND hwnd) {
  Window* w = find(hwnd);
  return w && !w->is_child() ? w->menu : nullptr;
}

// A null menu removes the bar. The previous menu is not destroyed and remains the caller's to
// free. SWP_FRAMECHANGED has the frame worked out again, since the bar takes height from the
// client area.
BOOL SetMenu(HWND hwnd, HMENU menu) {
  Window* w = find_logged(hwnd, "SetMenu");
  if (!w || w->is_child() || (menu && !menu_of(menu))) return FALSE;
  w->menu = menu;
  set_window_pos(w->handle, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED, false);
  return TRUE;
}

void DrawMenuBar(HWND hwnd) {
  if (find_logged(hwnd, "DrawMenuBar")) frame_changed(hv(hwnd));
}

HMENU GetSubMenu(HMENU h, int pos) {
  Menu* m = menu_of(h);
  if (!m || pos < 0 || size_t(pos) >= m->items.size()) return nullptr;
  return m->items[size_t(pos)].popup ? hm(m->items[size_t(pos)].popup) : nullptr;
}

int GetMenuItemCount(HMENU h) {
  Menu* m = menu_of(h);
  return m ? int(m->items.size()) : -1;
}

// Submenu entries and bad positions give -1, separators 0.
UINT GetMenuItemID(HMENU h, int pos) {
  Menu* m = menu_of(h);
  if (!m || pos < 0 || size_t(pos) >= m->items.size()) return UINT(-1);
  const MenuItem& it = m->items[size_t(pos)];
  if (it.popup) return UINT(-1);
  return is_separator(it) ? 0 : it.id;
}

// For a submenu entry the high byte holds its number of items: a plain entry with 5 gives 0x0500 |
// 0x0010 = 0x0510. Such entries can be found by position only, since find_item does not match them
// by command. A missing item gives -1.
UINT GetMenuState(HMENU h, UINT id, UINT flags) {
  ItemRef r;
  if (!find_item(vok_handle_value(h), id, flags, r)) return UINT(-1);
  const MenuItem& it = r.menu->items[r.index];
  UINT f = it.flags & ~UINT(MF_POPUP);
  if (is_separator(it)) f |= MF_SEPARATOR;
  if (it.popup) {
    Menu* sub = win::user::ms().menus.get(it.popup);
    f = UINT((sub ? sub->items.size() : 0) << 8) | (f & 0xFF) | MF_POPUP;
  }
  return f;
}

// Without a buffer the full length is returned, so a caller can size one. Otherwise at most n - 1
// characters are copied and a terminator is added. The text is the stored one, with its '&' and
// tab.
int GetMenuString(HMENU h, UINT id, LPSTR buf, int n, UINT flags) {
  ItemRef r;
  if (!find_item(vok_handle_value(h), id, flags, r)) return 0;
  const std::string& t = r.menu->items[r.index].text;
  if (!buf || n <= 0) return int(t.size());
  size_t len = std::min(t.size(), size_t(n - 1));
  std::memcpy(buf, t.data(), len);
  buf[len] = 0;
  return int(len);
}

// Appending a pop-up hands it over to this menu, which destroys it along with itself.
BOOL AppendMenu(HMENU h, UINT flags, UINT_PTR id, LPCSTR text) {
  Menu* m = menu_of(h);
  if (!m) return FALSE;
  MenuItem it;
  if (!set_item(it, flags, id, text)) return FALSE;
  m->items.push_back(it);
  return TRUE;
}

// By position, -1 or any position past the end appends. By command, the new item goes in front of
// the one found, in whichever submenu holds it.
BOOL InsertMenu(HMENU h, UINT pos, UINT flags, UINT_PTR id, LPCSTR text) {
  MenuItem it;
  if (!set_item(it, flags, id, text)) return FALSE;
  if (flags & MF_BYPOSITION) {
    Menu* m = menu_of(h);
    if (!m) return FALSE;
    size_t at = pos == UINT(-1) || pos >= m->items.size() ? m->items.size() : pos;
    m->items.insert(m->items.begin() + long(at), it);
    return TRUE;
  }
  ItemRef r;
  if (!find_item(vok_handle_value(h), pos, flags, r)) return FALSE;
  r.menu->items.insert(r.menu->items.begin() + long(r.index), it);
  return TRUE;
}

// The replacement is built separately, so a failed call leaves the item as it was. Check bitmaps
// carry over. A submenu that the new item no longer refers to is destroyed, while one that is kept
// must not be.
BOOL ModifyMenu(HMENU h, UINT pos, UINT flags, UINT_PTR id, LPCSTR text) {
  ItemRef r;
  if (!find_item(vok_handle_value(h), pos, flags, r)) return FALSE;
  MenuItem& it = r.menu->items[r.index];
  MenuItem fresh;
  if (!set_item(fresh, flags, id, text)) return FALSE;
  fresh.check_on = it.check_on;
  fresh.check_off = it.check_off;
  uint16_t old_popup = it.popup;
  it = fresh;
  if (old_popup && old_popup != it.popup) destroy_menu(old_popup);
  return TRUE;
}

// Shared by DeleteMenu, which destroys an attached submenu, and RemoveMenu, which leaves it alive
// for the caller to reuse or destroy.
static BOOL remove_item(HMENU h, UINT pos, UINT flags, bool destroy) {
  ItemRef r;
  if (!find_item(vok_handle_value(h), pos, flags, r)) return FALSE;
  uint16_t popup = r.menu->items[r.index].popup;
  r.menu->items.erase(r.menu->items.begin() + long(r.index));
  if (destroy && popup) destroy_menu(popup);
  return TRUE;
}

BOOL DeleteMenu(HMENU h, UINT pos, UINT flags) { return remove_item(h, pos, flags, true); }
BOOL RemoveMenu(HMENU h, UINT pos, UINT flags) { return remove_item(h, pos, flags, false); }

// Returns the previous grey and disabled bits, where 0 means enabled, or -1 if the item is
// missing. It does not redraw the bar; DrawMenuBar does that.
BOOL EnableMenuItem(HMENU h, UINT id, UINT flags) {
  ItemRef r;
  if (!find_item(vok_handle_value(h), id, flags, r)) return -1;
  MenuItem& it = r.menu->items[r.index];
  UINT prev = it.flags & (MF_GRAYED | MF_DISABLED);
  it.flags = (it.flags & ~UINT(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return BOOL(prev);
}

DWORD CheckMenuItem(HMENU h, UINT id, UINT flags) {
  ItemRef r;
  if (!find_item(vok_handle_value(h), id, flags, r)) return DWORD(-1);
  MenuItem& it = r.menu->items[r.index];
  DWORD prev = it.flags & MF_CHECKED;
  it.flags = (it.flags & ~UINT(MF_CHECKED)) | (flags & MF_CHECKED);
  return prev;
}

BOOL HiliteMenuItem(HWND hwnd, HMENU h, UINT id, UINT flags) {
  ItemRef r;
  if (!find(hwnd) || !find_item(vok_handle_value(h), id, flags, r)) return FALSE;
  MenuItem& it = r.menu->items[r.index];
  it.flags = (it.flags & ~UINT(MF_HILITE)) | (flags & MF_HILITE);
  frame_changed(hv(hwnd));
  return TRUE;
}

BOOL SetMenuItemBitmaps(HMENU h, UINT pos, UINT flags, HBITMAP off, HBITMAP on) {
  ItemRef r;
  if (!find_item(vok_handle_value(h), pos, flags, r)) return FALSE;
  MenuItem& it = r.menu->items[r.index];
  it.check_off = off;
  it.check_on = on;
  return TRUE;
}

DWORD GetMenuCheckMarkDimensions(void) { return DWORD(MAKELONG(k_check_w, k_check_w)); }

// The copy is made on first request and kept for the window, so program edits persist. It is made
// afresh if the program has destroyed it. With revert the copy is dropped and null returned; the
// next call builds a standard one.
HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  Window* w = find_logged(hwnd, "GetSystemMenu");
  if (!w) return nullptr;
  auto& sm = ms().sys_menus;
  auto it = sm.find(w->handle);
  if (revert) {
    if (it != sm.end()) {
      destroy_menu(it->second);
      sm.erase(it);
    }
    return nullptr;
  }
  if (it != sm.end() && ms().menus.get(it->second)) return hm(it->second);
  uint16_t m = make_system_menu(w->handle);
  sm[w->handle] = m;
  return hm(m);
}

BOOL TrackPopupMenu(HMENU, UINT, int, int, int, HWND, const RECT*) {
  USER_LOG("TrackPopupMenu: not provided");
  return FALSE;
}

HACCEL LoadAccelerators(HINSTANCE inst, LPCSTR name) {
  // Cache key: numeric ids become "#5" style strings and names are upper-cased, so "Main" and
  // "MAIN" share one table. Loading the same table again returns the same handle while it is still
  // valid.
  auto key = std::make_pair(vok_handle_value(inst),
                            IS_INTRESOURCE(name) ? "#" + std::to_string(LOWORD((ULONG_PTR)name))
                                                 : win::casemap::upper(name ? name : ""));
  auto& s = ms();
  if (auto it = s.loaded_accels.find(key); it != s.loaded_accels.end() && s.accels.get(it->second))
    return vok_make_handle<HACCEL>(it->second);
  auto bytes = win::find_resource_bytes(inst, RT_ACCELERATOR, name);
  if (!bytes) {
    USER_LOG("LoadAccelerators: no table");
    return nullptr;
  }
  auto entries = win::parse_accelerator_table(bytes->data(), bytes->size());
  if (!entries) {
    USER_LOG("LoadAccelerators: %s", entries.status().to_string().c_str());
    return nullptr;
  }
  auto a = std::make_unique<Accel>();
  a->entries = *entries;
  uint16_t h = s.accels.add(std::move(a));
  s.loaded_accels[key] = h;
  return vok_make_handle<HACCEL>(h);
}

// Returns 1 once an entry matches, even when the command is then withheld, because the keystroke
// has been used up. It returns 0 only if the message should be processed as usual.
int TranslateAccelerator(HWND hwnd, HACCEL hacc, MSG* msg) {
  Accel* a = ms().accels.get(vok_handle_value(hacc));
  Window* w = find(hwnd);
  if (!a || !w || !msg) return 0;
  UINT m = msg->message;
  bool keydown = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
  bool chr = m == WM_CHAR || m == WM_SYSCHAR;
  if (!keydown && !chr) return 0;
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0,
       alt = GetKeyState(VK_MENU) < 0;
  const win::AcceleratorEntry* hit = nullptr;
  for (const win::AcceleratorEntry& e : a->entries) {
    if (e.flags & FVIRTKEY) {
      if (!keydown || e.key != msg->wParam) continue;
      // All three modifiers must match exactly, so an entry for Ctrl+S does not fire on
      // Ctrl+Shift+S.
      if (bool(e.flags & FSHIFT) != shift || bool(e.flags & FCONTROL) != ctrl ||
          bool(e.flags & FALT) != alt)
        continue;
    } else {
      if (!chr || e.key != msg->wParam) continue;
      // Character entries match translated messages only. FALT asks for WM_SYSCHAR, which Alt
      // produces, and its absence asks for plain WM_CHAR.
      if (bool(e.flags & FALT) != (m == WM_SYSCHAR)) continue;
    }
    hit = &e;
    break;
  }
  if (!hit) return 0;
  UINT cmd = hit->cmd;
  Hw h = w->handle;
  // An item of the window's menu: the two INIT messages first, then its state decides.
  uint16_t bar = vok_handle_value(w->menu);
  ItemRef r;
  bool in_bar = bar && find_item(bar, cmd, MF_BYCOMMAND, r);
  bool in_sys = false;
  if (!in_bar) {
    auto it = ms().sys_menus.find(h);
    in_sys = it != ms().sys_menus.end() && find_item(it->second, cmd, MF_BYCOMMAND, r);
  }
  if (in_bar || in_sys) {
    // A menu command cannot be picked in a disabled or minimized window, so the key is consumed
    // without effect. Commands that are in neither menu skip this test.
    if ((w->style & WS_DISABLED) || (w->style & WS_MINIMIZE)) return 1;
    uint16_t root = in_bar ? bar : ms().sys_menus[h];
    send(h, WM_INITMENU, WPARAM(root), 0);
    if (in_bar) {
      Menu* bm = ms().menus.get(bar);
      if (bm)
        for (size_t i = 0; i < bm->items.size(); ++i) {
          ItemRef inner;
          // Only the top-level pop-up that contains the command, directly or deeper down, gets
          // WM_INITMENUPOPUP.
          if (bm->items[i].popup && find_item(bm->items[i].popup, cmd, MF_BYCOMMAND, inner)) {
            send(h, WM_INITMENUPOPUP, WPARAM(bm->items[i].popup), MAKELPARAM(i, 0));
            break;
          }
        }
    }
    // The handlers of the two messages may have greyed, removed or rebuilt items, so the item is
    // searched for again and the earlier result is not reused.
    ItemRef again;
    if (!find_item(root, cmd, MF_BYCOMMAND, again)) return 1;
    if (again.menu->items[again.index].flags & (MF_GRAYED | MF_DISABLED)) return 1;
    if (in_sys) {
      send(h, WM_SYSCOMMAND, WPARAM(cmd), 0);
      return 1;
    }
  }
  // A high word of 1 in lParam marks the command as coming from an accelerator; the menu loop
  // posts 0 there.
  send(h, WM_COMMAND, WPARAM(cmd), MAKELPARAM(0, 1));
  return 1;
}
