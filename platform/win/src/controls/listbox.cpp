// "ListBox" and "ComboLBox" (the list of a combo box): single, multiple and extended selection,
// sorted lists, owner-drawn items of fixed and variable height, tab stops and the directory fill.
//
// Items are drawn at once through a window DC when their state changes, so that owner-draw
// sequences reach the owner in order. Known gaps: multi-column lists lay out as one column; the
// window scroll bar's range and position are kept but its look is USER's. A guess: with several tab
// stops, tabs past the last one go on at the interval between the last two.
#include <algorithm>
#include <cstring>
#include <vector>

#include "controls/control_common.h"
#include "controls/listbox_internal.h"
#include "winplat/casemap.h"

namespace win::ctl {
namespace {

// One list entry. Lists that keep strings fill text; the others store the caller's value in data,
// and LB_GETTEXT then hands back four bytes of it.
struct Item {
  std::string text;
  LONG_PTR data = 0;
  bool selected = false;
  // 0 means the item has no height of its own, and height_of falls back to the list's item_height.
  int height = 0;
};

constexpr int kDefaultTabStop = 32;  // dialog units between the default tab stops

struct ListState {
  std::vector<Item> items;
  int caret = -1;   // focus item; the selection in single-selection lists
  // The fixed end of a Shift range; -1 until a plain or Ctrl selection sets it.
  int anchor = -1;  // extended selection
  // Index of the first item shown. Item rectangles are measured from it, so changing it scrolls
  // the list.
  int top = 0;
  bool focus = false;
  // Cleared by select_single and set_caret while they draw the old item without its focus mark,
  // and set again before the new item gets its own.
  bool caret_shown = true;
  bool tracking = false;
  HFONT font = nullptr;
  int item_height = 16;
  std::vector<int> tabs;  // pixels
  HWND combo = nullptr;   // the combo box this list belongs to
  int h_extent = 0;
  bool vbar = false;  // created with WS_VSCROLL (the bit goes while the bar is hidden)
};

// Reads the style bits as they apply to this list. LBS_NOTIFY is forced on for a combo's list, so
// that the user's selection changes reach the combo whatever the list window was created with.
DWORD styles(HWND h, ListState* s) {
  DWORD st = style_of(h);
  if (!s->combo) return st;
  // A combo's list takes its owner-draw and sort bits from the combo.
  DWORD cs = style_of(s->combo), out = st & ~(LBS_SORT | LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS);
  if (cs & CBS_SORT) out |= LBS_SORT;
  if (cs & CBS_OWNERDRAWFIXED) out |= LBS_OWNERDRAWFIXED;
  if (cs & CBS_OWNERDRAWVARIABLE) out |= LBS_OWNERDRAWVARIABLE;
  if (cs & CBS_HASSTRINGS) out |= LBS_HASSTRINGS;
  return out | LBS_NOTIFY;
}

bool owner_draw(HWND h, ListState* s) {
  return (styles(h, s) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}
// Decides how the LPARAM of an insert or a find is read: as a pointer to text, or as a plain value
// when an owner-drawn list lacks LBS_HASSTRINGS.
bool has_strings(HWND h, ListState* s) {
  return !owner_draw(h, s) || (styles(h, s) & LBS_HASSTRINGS);
}
bool multi_sel(HWND h, ListState* s) {
  return (styles(h, s) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}
bool variable(HWND h, ListState* s) { return (styles(h, s) & LBS_OWNERDRAWVARIABLE) != 0; }

// Where owner-draw messages go, with the control type and id they carry.
HWND owner_of(HWND h, ListState* s) { return s->combo ? GetParent(s->combo) : GetParent(h); }
UINT ctl_type(ListState* s) { return s->combo ? ODT_COMBOBOX : ODT_LISTBOX; }
WORD ctl_id(HWND h, ListState* s) { return s->combo ? id_of(s->combo) : id_of(h); }
HWND ctl_hwnd(HWND h, ListState* s) { return s->combo ? s->combo : h; }

// A combo's list reports to the combo with kLbNotify, not to the combo's parent, which leaves the
// combo to decide what to pass on.
void lb_notify(HWND h, ListState* s, WORD code) {
  if (s->combo) {
    SendMessage(s->combo, kLbNotify, code, 0);
    return;
  }
  notify(h, code);
}

// An index outside the list, such as -1, gives the height shared by the list; LB_GETITEMHEIGHT
// relies on this for lists without variable heights.
int height_of(ListState* s, int i) {
  if (i >= 0 && i < int(s->items.size()) && s->items[size_t(i)].height > 0)
    return s->items[size_t(i)].height;
  return s->item_height;
}

// Adds up heights from top to i, so the result is in client coordinates and may lie outside the
// client area. With top 2 and heights of 16, item 4 spans 32 to 48 and item 0 spans -32 to -16.
// The index must be in the list when it lies above top.
RECT item_rect(HWND h, ListState* s, int i) {
  RECT cr;
  GetClientRect(h, &cr);
  int y = 0;
  if (i >= s->top)
    for (int k = s->top; k < i; ++k) y += height_of(s, k);
  else
    for (int k = i; k < s->top; ++k) y -= height_of(s, k);
  return RECT{0, y, cr.right, y + height_of(s, i)};
}

// Counts the whole items that fit from top down; one cut off at the bottom doesn't count. A client
// height of 50 with items of 16 gives 3, since the fourth would end at 64. The result is at least
// 1, so paging by it always moves. With variable heights it depends on where top is.
int visible_count(HWND h, ListState* s) {
  RECT cr;
  GetClientRect(h, &cr);
  int y = 0, n = 0;
  for (int k = s->top; k < int(s->items.size()); ++k) {
    y += height_of(s, k);
    if (y > cr.bottom) break;
    ++n;
  }
  // With no item at or below top there is nothing to add up, so the count is estimated from the
  // shared height. The fallback to 16 avoids dividing by zero when an owner measured its items as
  // 0.
  if (s->items.empty() || int(s->items.size()) <= s->top) {
    int ih = s->item_height > 0 ? s->item_height : 16;
    return std::max(1, cr.bottom / ih);
  }
  return std::max(1, n);
}

// The range runs from 0 to the last useful top: 10 items with 4 visible give 0 to 6. The test is
// on vbar because WS_VSCROLL itself is taken away while the bar is hidden, and testing the style
// would keep the bar from coming back.
void update_scroll(HWND h, ListState* s) {
  if (!s->vbar) return;
  int n = int(s->items.size());
  int vis = visible_count(h, s);
  int max = n > vis ? n - vis : 0;
  if (style_of(h) & LBS_DISABLENOSCROLL) {
    // The bar stays, disabled while everything fits.
    SetScrollRange(h, SB_VERT, 0, std::max(max, 1), FALSE);
    EnableScrollBar(h, SB_VERT, max ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
  } else {
    // An empty range, 0 to 0, makes SetScrollRange hide the bar; a later non-empty one brings it
    // back. The branch above avoids this by making the range at least 0 to 1.
    SetScrollRange(h, SB_VERT, 0, max, FALSE);
  }
  // The position follows the range because SetScrollPos clamps it to the range in force.
  SetScrollPos(h, SB_VERT, s->top, TRUE);
}

UINT item_state(HWND h, ListState* s, int i) {
  UINT st = 0;
  if (i >= 0 && i < int(s->items.size()) && s->items[size_t(i)].selected) st |= ODS_SELECTED;
  // In an empty list both i and caret are -1, so the focus mark drawn for item -1 also carries
  // ODS_FOCUS.
  if (s->focus && s->caret_shown && i == s->caret) st |= ODS_FOCUS;
  if (!IsWindowEnabled(h)) st |= ODS_DISABLED;
  return st;
}

// The next tab stop after x (pixels from the text's left edge): every stop given, then on at the
// last interval; a single stop repeats; none gives one every 32 dialog units.
int next_tab_stop(HWND h, const ListState* s, int x) {
  int step = 0;
  if (s->tabs.size() > 1) {
    // The test is strict, so text that ends exactly on a stop moves on to the next. With stops 40
    // and 100, x = 30 gives 40. At x = 100 the step of 60 takes over and gives 160, and x = 170
    // gives 220.
    for (int stop : s->tabs)
      if (stop > x) return stop;
    int last = s->tabs.back();
    step = last - s->tabs[s->tabs.size() - 2];
    if (step > 0) return last + ((x - last) / step + 1) * step;
  }
  if (s->tabs.size() == 1) step = s->tabs[0];
  // Reached with no stops, and also when the given ones yield no positive step, for example when
  // the last two are equal. A dialog unit is a quarter of the base width, so a width of 8 puts the
  // stops 64 pixels apart.
  if (step <= 0) step = dlg::mul_div(kDefaultTabStop, dialog_base_units(GetParent(h)).cx, 4);
  // Staying at x avoids a division by zero; draw_tabbed still gets on, as it moves past the tab
  // character itself.
  if (step <= 0) return x;
  return (x / step + 1) * step;
}

// One line of text with its tabs taken to the list's tab stops, centred in r's height.
void draw_tabbed(HWND h, const ListState* s, HDC dc, const std::string& text, const RECT& r) {
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  int y = r.top + (r.bottom - r.top - tm.tmHeight) / 2;
  // Kept relative to r.left, since tab stops are measured from the text's left edge and not from
  // the window's.
  int x = 0;
  // Each pass draws the run up to the next tab. The condition admits start == text.size(), which
  // happens after a trailing tab; the loop then ends at the break, because no further tab is
  // found.
  for (size_t start = 0; start <= text.size();) {
    size_t tab = text.find('\t', start);
    size_t end = tab == std::string::npos ? text.size() : tab;
    int n = int(end - start);
    if (n > 0) {
      ExtTextOut(dc, r.left + x, y, ETO_CLIPPED, &r, text.data() + start, UINT(n), nullptr);
      x += LOWORD(GetTextExtent(dc, text.data() + start, n));
    }
    if (tab == std::string::npos) break;
    x = next_tab_stop(h, s, x);
    start = tab + 1;
  }
}

// Paints background and text but no focus mark, which is draw_item's part. The index must be
// valid.
void draw_text_item(HWND h, ListState* s, HDC dc, int i, const RECT& r) {
  const Item& it = s->items[size_t(i)];
  bool sel = it.selected;
  FillRect(dc, &r, sel ? sys_brush(COLOR_HIGHLIGHT) : ctl_color(ctl_hwnd(h, s), dc, CTLCOLOR_LISTBOX));
  // An enabled, unselected item uses the text colour the DC holds at this point, so the ctl_color
  // call has to stay ahead of it. The previous colour is kept and put back at the end, or a
  // highlighted item would pass its colour on to the next one painted.
  COLORREF oc = SetTextColor(dc, sel ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                     : (IsWindowEnabled(h) ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT)));
  SetBkMode(dc, TRANSPARENT);
  RECT tr = r;
  // Only the text is indented; the background above fills the full rectangle, so the highlight
  // reaches the edge.
  tr.left += 2;
  if (style_of(h) & LBS_USETABSTOPS) {
    draw_tabbed(h, s, dc, it.text, tr);
  } else {
    DrawText(dc, it.text.c_str(), int(it.text.size()), &tr,
             DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
  }
  SetTextColor(dc, oc);
}

// One item (or the empty list's focus mark with i == -1) drawn with action.
void draw_item(HWND h, ListState* s, HDC dc, int i, UINT action) {
  if (owner_draw(h, s)) {
    DRAWITEMSTRUCT di{};
    di.CtlType = ctl_type(s);
    di.CtlID = ctl_id(h, s);
    // Index -1 becomes the largest UINT here, which is how the owner recognises the empty list's
    // focus mark.
    di.itemID = UINT(i);
    di.itemAction = action;
    di.itemState = item_state(h, s, i);
    di.hwndItem = h;
    di.hDC = dc;
    di.rcItem = i >= 0 ? item_rect(h, s, i) : RECT{0, 0, 0, s->item_height};
    // The empty list's mark spans the client width and is one item high.
    if (i < 0) GetClientRect(h, &di.rcItem), di.rcItem.bottom = s->item_height;
    di.itemData = i >= 0 ? DWORD(s->items[size_t(i)].data) : 0;
    // The send is synchronous, so di and the DC in it stay valid while the owner draws.
    if (HWND o = owner_of(h, s)) SendMessage(o, WM_DRAWITEM, di.CtlID, (LPARAM)&di);
    return;
  }
  if (i < 0) return;
  RECT r = item_rect(h, s, i);
  // For a focus change alone, gaining the focus adds just the rectangle over the item as it
  // stands, while losing it repaints the item to cover the rectangle.
  if (action != ODA_FOCUS) draw_text_item(h, s, dc, i, r);
  if (s->focus && s->caret_shown && i == s->caret) focus_rect(dc, r);
  else if (action == ODA_FOCUS) draw_text_item(h, s, dc, i, r);
}

bool item_visible(HWND h, ListState* s, int i) {
  if (i < s->top) return false;
  RECT cr, r = item_rect(h, s, i);
  GetClientRect(h, &cr);
  // A partly visible last item counts as visible, unlike in visible_count, because its shown part
  // must be redrawn too.
  return r.top < cr.bottom;
}

// Draws one item straight away, skipping hidden windows and items out of view. Index -1 passes the
// visibility test because the empty list's mark has no item to look up. The caller must update the
// item, caret and focus state first, since that state is what gets drawn.
void draw_now(HWND h, ListState* s, int i, UINT action) {
  if (!IsWindowVisible(h)) return;
  if (i >= 0 && !item_visible(h, s, i)) return;
  HDC dc = GetDC(h);
  if (!dc) return;
  HGDIOBJ old = select_font(dc, s->font);
  draw_item(h, s, dc, i, action);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
}

void paint(HWND h, ListState* s, HDC dc) {
  HGDIOBJ old = select_font(dc, s->font);
  RECT cr;
  GetClientRect(h, &cr);
  HBRUSH bg = ctl_color(ctl_hwnd(h, s), dc, CTLCOLOR_LISTBOX);
  // The whole client area is filled first, which also covers the space below the last item;
  // WM_ERASEBKGND can therefore do nothing.
  FillRect(dc, &cr, bg);
  int n = int(s->items.size());
  for (int i = s->top; i < n; ++i) {
    RECT r = item_rect(h, s, i);
    if (r.top >= cr.bottom) break;
    draw_item(h, s, dc, i, ODA_DRAWENTIRE);
  }
  if (n == 0 && s->focus && owner_draw(h, s)) draw_item(h, s, dc, -1, ODA_FOCUS);
  SelectObject(dc, old);
}

// The scroll bar is brought up to date even under LBS_NOREDRAW, which holds back just the repaint.
void redraw_all(HWND h, ListState* s) {
  update_scroll(h, s);
  if (style_of(h) & LBS_NOREDRAW) return;
  dlg::repaint(h);
  (void)s;
}

// Moves top as little as needed. An item above top becomes the top; for one below, top goes down
// until the item's bottom fits. With a client height of 48 and items of 16, showing item 3 from
// top 0 needs one step, which moves its bottom from 64 to 48. The loop also stops at i itself, so
// an item taller than the window ends up at the top.
void ensure_visible(HWND h, ListState* s, int i) {
  if (i < 0 || i >= int(s->items.size())) return;
  int before = s->top;
  if (i < s->top) {
    s->top = i;
  } else {
    while (s->top < i) {
      RECT cr, r = item_rect(h, s, i);
      GetClientRect(h, &cr);
      if (r.bottom <= cr.bottom) break;
      ++s->top;
    }
  }
  if (s->top != before) redraw_all(h, s);
}

// Single selection: the move A -> B as its owner sees it (focus off, unselect, select, focus on).
void select_single(HWND h, ListState* s, int to) {
  int from = s->caret;
  // An item that has the caret but isn't selected must still go through, because LB_SETCARETINDEX
  // can leave a single-selection list in that state. Apart from -1, the target must be a valid
  // index.
  if (from == to && (to < 0 || s->items[size_t(to)].selected)) return;
  if (s->focus && from >= 0) {
    // Hidden before the draw, so that the old item is drawn without its focus mark although the
    // caret is still on it.
    s->caret_shown = false;
    draw_now(h, s, from, ODA_FOCUS);
  }
  if (from >= 0 && from < int(s->items.size()) && s->items[size_t(from)].selected) {
    s->items[size_t(from)].selected = false;
    draw_now(h, s, from, ODA_SELECT);
  }
  s->caret = to;
  // Scrolling comes after the old item is drawn and before the new one, so the draws below use the
  // new item's final place. For -1 this does nothing.
  ensure_visible(h, s, to);
  if (to >= 0) {
    s->items[size_t(to)].selected = true;
    draw_now(h, s, to, ODA_SELECT);
  }
  s->caret_shown = true;
  if (s->focus && to >= 0) draw_now(h, s, to, ODA_FOCUS);
}

// Moves the focus mark and scrolls to it but leaves the selected flags alone, which lets
// multiple-selection lists keep caret and selection apart.
void set_caret(HWND h, ListState* s, int to) {
  if (to == s->caret) return;
  if (s->focus && s->caret >= 0) {
    s->caret_shown = false;
    draw_now(h, s, s->caret, ODA_FOCUS);
  }
  s->caret = to;
  s->caret_shown = true;
  ensure_visible(h, s, to);
  if (s->focus && to >= 0) draw_now(h, s, to, ODA_FOCUS);
}

// Ignores bad indexes and items already in the wanted state, so loops over a whole list redraw
// just the items that change.
void set_selected(HWND h, ListState* s, int i, bool on) {
  if (i < 0 || i >= int(s->items.size()) || s->items[size_t(i)].selected == on) return;
  s->items[size_t(i)].selected = on;
  draw_now(h, s, i, ODA_SELECT);
}

// Negative when a sorts before b. Without strings the owner decides from the two data values; an
// item that isn't in the list yet goes in with index -1.
int compare_items(HWND h, ListState* s, const Item& a, int ia, const Item& b, int ib) {
  if (has_strings(h, s)) return lstrcmpi(a.text.c_str(), b.text.c_str());
  COMPAREITEMSTRUCT ci{};
  ci.CtlType = ctl_type(s);
  ci.CtlID = ctl_id(h, s);
  ci.hwndItem = h;
  ci.itemID1 = UINT(ia);
  ci.itemData1 = DWORD(a.data);
  ci.itemID2 = UINT(ib);
  ci.itemData2 = DWORD(b.data);
  HWND o = owner_of(h, s);
  // Takes the answer's low 16 bits as signed, so 0xFFFF counts as -1. Without an owner the items
  // compare as equal.
  return o ? int(int16_t(SendMessage(o, WM_COMPAREITEM, ci.CtlID, (LPARAM)&ci))) : 0;
}

// Asks the owner for a height: the item's own when it is given, otherwise the one shared by the
// list.
void measure(HWND h, ListState* s, int i, Item* it) {
  MEASUREITEMSTRUCT mi{};
  mi.CtlType = ctl_type(s);
  mi.CtlID = ctl_id(h, s);
  mi.itemID = UINT(i);
  RECT cr;
  GetClientRect(h, &cr);
  mi.itemWidth = UINT(cr.right);
  // Filled in before the send, so an owner that leaves the field alone gets the font's height.
  mi.itemHeight = UINT(font_height(s->font));
  mi.itemData = it ? DWORD(it->data) : 0;
  if (HWND o = owner_of(h, s)) SendMessage(o, WM_MEASUREITEM, mi.CtlID, (LPARAM)&mi);
  if (it)
    it->height = int(mi.itemHeight);
  else
    s->item_height = int(mi.itemHeight);
}

// Adds an item and returns its index. With sort set, at is ignored; otherwise -1 appends and other
// indexes outside 0 to n are refused.
LRESULT insert(HWND h, ListState* s, int at, LPARAM lp, bool sort) {
  Item it;
  if (has_strings(h, s))
    it.text = lp ? (LPCSTR)lp : "";
  else
    it.data = lp;
  int n = int(s->items.size());
  // Message handlers read indexes as signed 16-bit values; this limit keeps the highest one at
  // 32766.
  if (n >= 0x7FFF) {
    lb_notify(h, s, WORD(LBN_ERRSPACE));
    return LB_ERRSPACE;
  }
  if (sort) {
    // Takes the place of the first item that sorts after the new one, so equal items stay in order
    // of arrival: a second "c" added to a, c, e goes to index 2. The search is linear and relies
    // on the list being in order already.
    at = n;
    for (int i = 0; i < n; ++i)
      if (compare_items(h, s, it, -1, s->items[size_t(i)], i) < 0) {
        at = i;
        break;
      }
  } else if (at < 0 || at > n) {
    if (at != -1) return LB_ERR;
    at = n;
  }
  // Measured before it goes in, so the item has its height by the time the redraw needs it. The
  // owner is told the index the item will have.
  if (variable(h, s)) measure(h, s, at, &it);
  s->items.insert(s->items.begin() + at, std::move(it));
  // Caret and anchor stay with their items rather than their numbers: after an insert at 2, a
  // caret on 2 moves to 3.
  if (s->caret >= at) ++s->caret;
  if (s->anchor >= at) ++s->anchor;
  redraw_all(h, s);
  return at;
}

// Tells an owner-drawing parent that an item is about to go, so that it can release what the
// item's data refers to. The item must still be in the list, because its data is read here.
void delete_notice(HWND h, ListState* s, int i) {
  if (has_strings(h, s) && !owner_draw(h, s)) return;
  if (!owner_draw(h, s)) return;
  DELETEITEMSTRUCT di{};
  di.CtlType = ctl_type(s);
  di.CtlID = ctl_id(h, s);
  di.itemID = UINT(i);
  di.hwndItem = h;
  di.itemData = DWORD(s->items[size_t(i)].data);
  if (HWND o = owner_of(h, s)) SendMessage(o, WM_DELETEITEM, di.CtlID, (LPARAM)&di);
}

void reset(HWND h, ListState* s) {
  for (int i = int(s->items.size()) - 1; i >= 0; --i) {
    // The owner runs code of its own during each notice and may remove items, so the index is
    // checked again.
    if (i >= int(s->items.size())) continue;
    delete_notice(h, s, i);
  }
  s->items.clear();
  s->caret = s->anchor = -1;
  s->top = 0;
  redraw_all(h, s);
}

// Starts after start, wraps round and looks at start itself last: with 5 items and start 3 the
// order is 4, 0, 1, 2, 3. A start outside the list begins at 0. Text matches without regard to
// case, in full or as a prefix; a list without strings compares the data value instead.
int find(HWND h, ListState* s, int start, LPCSTR text, bool exact) {
  int n = int(s->items.size());
  if (n == 0) return LB_ERR;
  int from = (start < 0 || start >= n) ? 0 : start + 1;
  for (int k = 0; k < n; ++k) {
    int i = (from + k) % n;
    const Item& it = s->items[size_t(i)];
    if (!has_strings(h, s)) {
      if (it.data == (LONG_PTR)text) return i;
      continue;
    }
    std::string t = text ? text : "";
    if (exact ? casemap::equal_nocase(it.text, t)
              : it.text.size() >= t.size() && casemap::equal_nocase(it.text.substr(0, t.size()), t))
      return i;
  }
  return LB_ERR;
}

// Gives -1 just for an empty list; other points are taken to the nearest item. kLbItemFromPoint
// adds the tests for points that miss the items.
int index_at(HWND h, ListState* s, POINT p) {
  int n = int(s->items.size());
  if (n == 0) return -1;
  // Above the window this names the item before top, so a drag held there scrolls the list up item
  // by item.
  if (p.y < 0) return std::max(0, s->top - 1);
  for (int i = s->top; i < n; ++i) {
    RECT r = item_rect(h, s, i);
    if (p.y < r.bottom) return i;
  }
  return n - 1;
}

// A selection change made by the user: keys and the mouse.
void user_select(HWND h, ListState* s, int i, bool shift, bool ctrl) {
  if (i < 0 || i >= int(s->items.size())) return;
  DWORD st = styles(h, s);
  if (st & LBS_EXTENDEDSEL) {
    // The anchor stays put while the other end moves, and items outside the range are unselected.
    // With the anchor on 2, going to 5 selects 2 to 5, and going on to 1 leaves 1 to 2.
    if (shift && s->anchor >= 0) {
      int a = std::min(s->anchor, i), b = std::max(s->anchor, i);
      for (int k = 0; k < int(s->items.size()); ++k) set_selected(h, s, k, k >= a && k <= b);
    } else if (ctrl) {
      s->anchor = i;
      set_selected(h, s, i, !s->items[size_t(i)].selected);
    } else {
      s->anchor = i;
      for (int k = 0; k < int(s->items.size()); ++k) set_selected(h, s, k, k == i);
    }
    set_caret(h, s, i);
  } else if (st & LBS_MULTIPLESEL) {
    // Moves just the caret here; toggling is done by the space bar in key and by the click in
    // WM_LBUTTONDOWN.
    set_caret(h, s, i);
  } else {
    // Choosing the selected item again changes nothing, so no LBN_SELCHANGE goes out.
    if (s->caret == i && s->items[size_t(i)].selected) return;
    select_single(h, s, i);
  }
  // Sent for user input; LB_SETCURSEL and the other messages call the select functions directly
  // and stay silent.
  if (st & LBS_NOTIFY) lb_notify(h, s, LBN_SELCHANGE);
}

LRESULT key(HWND h, ListState* s, WPARAM vk) {
  int n = int(s->items.size());
  if (n == 0) return 0;
  int cur = s->caret < 0 ? 0 : s->caret;
  // A page is one item less than what is visible, so one item of the old view stays in sight: 8
  // visible items move by 7.
  int page = std::max(1, visible_count(h, s) - 1);
  int to = -1;
  switch (vk) {
    case VK_UP: to = std::max(0, cur - 1); break;
    // With no caret yet, Down goes to the first item and not to the second.
    case VK_DOWN: to = std::min(n - 1, s->caret < 0 ? 0 : cur + 1); break;
    case VK_PRIOR: to = std::max(0, cur - page); break;
    case VK_NEXT: to = std::min(n - 1, cur + page); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    case VK_SPACE:
      if (styles(h, s) & LBS_MULTIPLESEL) {
        set_selected(h, s, cur, !s->items[size_t(cur)].selected);
        if (styles(h, s) & LBS_NOTIFY) lb_notify(h, s, LBN_SELCHANGE);
      }
      return 0;
    default: return 0;
  }
  user_select(h, s, to, dlg::key_down(VK_SHIFT), false);
  return 0;
}

// Serves both window classes. The state exists from WM_NCCREATE to WM_NCDESTROY; messages outside
// that span go to the default procedure.
LRESULT CALLBACK list_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ListState* s = state_of<ListState>(h);
  if (!s && msg != WM_NCCREATE) return DefWindowProc(h, msg, wp, lp);
  // A dropped combo list leaves the mouse to its combo box.
  if (s && s->combo && msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST && !(style_of(h) & WS_CHILD))
    return SendMessage(s->combo, kComboMouse, msg, lp);
  switch (msg) {
    case WM_NCCREATE:
      s = attach_state<ListState>(h);
      // Recorded now, because SetScrollRange may take the style bit away later.
      s->vbar = (style_of(h) & WS_VSCROLL) != 0;
      s->item_height = font_height(nullptr);
      // The parameter is taken as a combo handle just for the "ComboLBox" class; in an ordinary
      // list box it can be any value of the creator's.
      if (auto* cs = (CREATESTRUCT*)lp; cs && cs->lpCreateParams && is_combo_list(h))
        s->combo = (HWND)cs->lpCreateParams;
      return DefWindowProc(h, msg, wp, lp);
    case WM_CREATE:
      // Must come before the height adjustment below, which divides by the height the owner gives
      // here.
      if (owner_draw(h, s)) measure(h, s, 0, nullptr);
      if (!(style_of(h) & LBS_NOINTEGRALHEIGHT) && !s->combo && s->item_height > 0) {
        RECT wr, cr;
        GetWindowRect(h, &wr);
        GetClientRect(h, &cr);
        // Shortens the window so that it ends on a whole item: a client height of 100 with items
        // of 16 loses 4 and shows 6. Windows no taller than one item are left alone.
        int extra = cr.bottom % s->item_height;
        if (extra && cr.bottom > s->item_height)
          SetWindowPos(h, nullptr, 0, 0, wr.right - wr.left, wr.bottom - wr.top - extra,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      update_scroll(h, s);
      return 0;
    case WM_NCDESTROY:
      // Runs while the state still exists, so an owner that draws the items gets its WM_DELETEITEM
      // notices.
      reset(h, s);
      free_state<ListState>(h);
      return DefWindowProc(h, msg, wp, lp);
    case WM_GETDLGCODE:
      // Keeps a dialog from using the arrow keys and characters for its own navigation.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_ADDSTRING:
      // Sorting applies to LB_ADDSTRING; LB_INSERTSTRING puts the item where it is told even in a
      // sorted list.
      return insert(h, s, -1, lp, (styles(h, s) & LBS_SORT) != 0);
    case LB_INSERTSTRING:
      // Indexes arrive as 16-bit values and are sign-extended, so 0xFFFF is read as -1.
      return insert(h, s, int(int16_t(wp)), lp, false);
    case LB_DELETESTRING: {
      int i = int(int16_t(wp));
      if (i < 0 || i >= int(s->items.size())) return LB_ERR;
      delete_notice(h, s, i);
      s->items.erase(s->items.begin() + i);
      // Deleting the caret's or anchor's item leaves that field at -1; items further down move up
      // by one. With caret 4 and anchor 2, deleting item 2 gives caret 3 and anchor -1.
      if (s->caret == i) s->caret = -1;
      else if (s->caret > i) --s->caret;
      if (s->anchor >= i) s->anchor = s->anchor == i ? -1 : s->anchor - 1;
      if (s->top > 0 && s->top >= int(s->items.size())) --s->top;
      redraw_all(h, s);
      return LRESULT(s->items.size());
    }
    case LB_RESETCONTENT:
      reset(h, s);
      return 0;
    case LB_GETCOUNT:
      return LRESULT(s->items.size());
    case LB_GETTEXT: {
      int i = int(int16_t(wp));
      if (i < 0 || i >= int(s->items.size()) || !lp) return LB_ERR;
      if (!has_strings(h, s)) {
        DWORD d = DWORD(s->items[size_t(i)].data);
        std::memcpy((void*)lp, &d, 4);
        return 4;
      }
      const std::string& t = s->items[size_t(i)].text;
      // The terminator is copied too, so the caller's buffer needs one byte more than
      // LB_GETTEXTLEN reports.
      std::memcpy((void*)lp, t.c_str(), t.size() + 1);
      return LRESULT(t.size());
    }
    case LB_GETTEXTLEN: {
      int i = int(int16_t(wp));
      if (i < 0 || i >= int(s->items.size())) return LB_ERR;
      return has_strings(h, s) ? LRESULT(s->items[size_t(i)].text.size()) : 4;
    }
    case LB_GETITEMDATA: {
      int i = int(int16_t(wp));
      if (i < 0 || i >= int(s->items.size())) return LB_ERR;
      return s->items[size_t(i)].data;
    }
    case LB_SETITEMDATA: {
      int i = int(int16_t(wp));
      if (i < 0 || i >= int(s->items.size())) return LB_ERR;
      s->items[size_t(i)].data = lp;
      return LB_OKAY;
    }
    case LB_SETCURSEL: {
      int i = int(int16_t(wp));
      if (multi_sel(h, s)) return LB_ERR;
      if (i < 0 || i >= int(s->items.size())) {
        // An index such as -1 clears the selection, and the answer is LB_ERR even though the
        // request was carried out.
        select_single(h, s, -1);
        return LB_ERR;
      }
      select_single(h, s, i);
      return i;
    }
    case LB_GETCURSEL:
      // In multiple-selection lists this is the caret, whether or not its item is selected.
      if (multi_sel(h, s)) return s->caret;
      return (s->caret >= 0 && s->caret < int(s->items.size()) && s->items[size_t(s->caret)].selected)
                 ? s->caret
                 : LB_ERR;
    case LB_SETSEL: {
      if (!multi_sel(h, s)) return LB_ERR;
      int i = int(int16_t(LOWORD(lp)));
      // Index -1 applies the change to the whole list.
      if (i == -1) {
        for (int k = 0; k < int(s->items.size()); ++k) set_selected(h, s, k, wp != 0);
        return LB_OKAY;
      }
      if (i < 0 || i >= int(s->items.size())) return LB_ERR;
      set_selected(h, s, i, wp != 0);
      return LB_OKAY;
    }
    case LB_GETSEL: {
      int i = int(int16_t(wp));
      if (i < 0 || i >= int(s->items.size())) return LB_ERR;
      return s->items[size_t(i)].selected ? 1 : 0;
    }
    case LB_GETSELCOUNT: {
      if (!multi_sel(h, s)) return LB_ERR;
      return std::count_if(s->items.begin(), s->items.end(), [](const Item& it) { return it.selected; });
    }
    case LB_GETSELITEMS: {
      if (!multi_sel(h, s) || !lp) return LB_ERR;
      auto* out = (int16_t*)lp;
      int n = 0;
      // Writes the selected indexes in rising order as 16-bit values, stopping at the wp entries
      // the caller has room for.
      for (int k = 0; k < int(s->items.size()) && n < int(wp); ++k)
        if (s->items[size_t(k)].selected) out[n++] = int16_t(k);
      return n;
    }
    case LB_SELITEMRANGE: {
      if (!multi_sel(h, s)) return LB_ERR;
      int a = LOWORD(lp), b = HIWORD(lp);
      // The ends may come in either order, and the part past the last item is ignored.
      if (a > b) std::swap(a, b);
      for (int k = a; k <= b && k < int(s->items.size()); ++k) set_selected(h, s, k, wp != 0);
      return LB_OKAY;
    }
    case LB_SETCARETINDEX: {
      int i = int(int16_t(wp));
      if (i < 0 || i >= int(s->items.size())) return LB_ERR;
      set_caret(h, s, i);
      return LB_OKAY;
    }
    case LB_GETCARETINDEX:
      return s->caret;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      return find(h, s, int(int16_t(wp)), (LPCSTR)lp, msg == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
      int i = find(h, s, int(int16_t(wp)), (LPCSTR)lp, false);
      if (i < 0) return LB_ERR;
      // A multiple-selection list adds the found item to its selection; otherwise the selection
      // moves to it.
      if (multi_sel(h, s)) set_selected(h, s, i, true), set_caret(h, s, i);
      else select_single(h, s, i);
      return i;
    }
    case LB_GETTOPINDEX:
      return s->top;
    case LB_SETTOPINDEX: {
      int i = int(int16_t(wp));
      // 0 is accepted even when the list is empty.
      if (i < 0 || (i >= int(s->items.size()) && i != 0)) return LB_ERR;
      s->top = i;
      redraw_all(h, s);
      return LB_OKAY;
    }
    case LB_GETITEMRECT: {
      int i = int(int16_t(wp));
      if (i < 0 || i >= int(s->items.size()) || !lp) return LB_ERR;
      *(RECT*)lp = item_rect(h, s, i);
      return LB_OKAY;
    }
    case LB_SETITEMHEIGHT: {
      int hgt = LOWORD(lp);
      if (hgt <= 0 || hgt > 255) return LB_ERR;
      int i = int(int16_t(wp));
      if (variable(h, s)) {
        if (i < 0 || i >= int(s->items.size())) return LB_ERR;
        s->items[size_t(i)].height = hgt;
      } else {
        s->item_height = hgt;
      }
      redraw_all(h, s);
      return LB_OKAY;
    }
    case LB_GETITEMHEIGHT:
      return height_of(s, variable(h, s) ? int(int16_t(wp)) : -1);
    case LB_SETTABSTOPS: {
      // Dialog units (16-bit ints); none puts back the default.
      if (!(style_of(h) & LBS_USETABSTOPS)) return FALSE;
      SIZE u = dialog_base_units(GetParent(h));
      s->tabs.clear();
      auto* stops = (const int16_t*)lp;
      for (int k = 0; k < int(wp) && stops; ++k) s->tabs.push_back(dlg::mul_div(stops[k], u.cx, 4));
      redraw_all(h, s);
      return TRUE;
    }
    case LB_SETHORIZONTALEXTENT:
      s->h_extent = int(wp);
      return 0;
    case LB_GETHORIZONTALEXTENT:
      return s->h_extent;
    case LB_SETCOLUMNWIDTH:
      return 0;
    case LB_DIR: {
      std::string path = lp ? (LPCSTR)lp : "*.*";
      return dlg::fill_dir_list(h, path, UINT(wp), false);
    }
    case WM_SETFOCUS:
      // Set before drawing, since item_state and draw_item read it to decide on the focus mark;
      // WM_KILLFOCUS clears it first for the same reason.
      s->focus = true;
      if (s->items.empty() && owner_draw(h, s))
        draw_now(h, s, -1, ODA_FOCUS);
      else if (s->caret >= 0)
        draw_now(h, s, s->caret, ODA_FOCUS);
      lb_notify(h, s, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focus = false;
      if (s->items.empty() && owner_draw(h, s))
        draw_now(h, s, -1, ODA_FOCUS);
      else if (s->caret >= 0)
        draw_now(h, s, s->caret, ODA_FOCUS);
      lb_notify(h, s, LBN_KILLFOCUS);
      return 0;
    case WM_KEYDOWN: {
      if (styles(h, s) & LBS_WANTKEYBOARDINPUT) {
        LRESULT r = SendMessage(owner_of(h, s), WM_VKEYTOITEM, wp,
                                MAKELPARAM(vok_handle_value(h), s->caret));
        // The owner's answer decides what follows: -2 means it has dealt with the key, 0 or more
        // is an item to select, and other negative values let the list handle the key as usual.
        // WM_CHAR below follows the same rule.
        if (r == -2) return 0;
        if (r >= 0) {
          user_select(h, s, int(r), false, false);
          return 0;
        }
      }
      return key(h, s, wp);
    }
    case WM_CHAR: {
      if (styles(h, s) & LBS_WANTKEYBOARDINPUT) {
        LRESULT r = SendMessage(owner_of(h, s), WM_CHARTOITEM, wp,
                                MAKELPARAM(vok_handle_value(h), s->caret));
        if (r == -2) return 0;
        if (r >= 0) {
          user_select(h, s, int(r), false, false);
          return 0;
        }
      }
      if (wp < 0x20 || !has_strings(h, s)) return 0;
      char t[2] = {char(wp), 0};
      // Starting after the caret makes repeated presses of a letter step through the items that
      // begin with it, and wrap round to the first.
      int i = find(h, s, s->caret, t, false);
      if (i >= 0) user_select(h, s, i, false, false);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      if (!s->combo && GetFocus() != h) SetFocus(h);
      // Changing the focus runs other windows' code, which may destroy this one, so the window and
      // its state are looked up again.
      if (!IsWindow(h) || !(s = state_of<ListState>(h))) return 0;
      int i = index_at(h, s, MAKEPOINT(lp));
      if (styles(h, s) & LBS_MULTIPLESEL) {
        if (i >= 0) {
          set_caret(h, s, i);
          set_selected(h, s, i, !s->items[size_t(i)].selected);
          if (styles(h, s) & LBS_NOTIFY) lb_notify(h, s, LBN_SELCHANGE);
        }
        return 0;
      }
      if (i >= 0) user_select(h, s, i, (wp & MK_SHIFT) != 0, (wp & MK_CONTROL) != 0);
      if (!s->combo) {
        // With the capture, moves and the button's release arrive even outside the window. A
        // combo's list leaves this to the combo, which sets tracking through kLbTrack.
        SetCapture(h);
        s->tracking = true;
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->tracking && !(styles(h, s) & LBS_MULTIPLESEL)) {
        int i = index_at(h, s, MAKEPOINT(lp));
        // Dragging in an extended list counts as Shift and stretches the range from the anchor.
        // Testing against the caret skips moves that stay within one item.
        if (i >= 0 && i != s->caret) user_select(h, s, i, (styles(h, s) & LBS_EXTENDEDSEL) != 0, false);
      }
      return 0;
    case WM_LBUTTONUP:
      if (s->tracking) {
        s->tracking = false;
        ReleaseCapture();
      }
      return 0;
    case WM_LBUTTONDBLCLK: {
      int i = index_at(h, s, MAKEPOINT(lp));
      if (i >= 0) user_select(h, s, i, false, false);
      if (styles(h, s) & LBS_NOTIFY) lb_notify(h, s, LBN_DBLCLK);
      return 0;
    }
    case WM_VSCROLL: {
      int n = int(s->items.size()), vis = visible_count(h, s), t = s->top;
      switch (wp) {
        case SB_LINEUP: --t; break;
        case SB_LINEDOWN: ++t; break;
        case SB_PAGEUP: t -= vis; break;
        case SB_PAGEDOWN: t += vis; break;
        case SB_TOP: t = 0; break;
        case SB_BOTTOM: t = n; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: t = LOWORD(lp); break;
        default: return 0;
      }
      // Brings the steps above back into range: with 10 items and 4 visible, SB_BOTTOM sets 10 and
      // ends at 6.
      t = std::clamp(t, 0, std::max(0, n - vis));
      if (t != s->top) {
        s->top = t;
        redraw_all(h, s);
      }
      return 0;
    }
    case WM_SETFONT:
      s->font = (HFONT)(UINT_PTR)wp;
      // Owner-drawn lists keep the height their owner measured.
      if (!owner_draw(h, s)) s->item_height = font_height(s->font);
      if (LOWORD(lp)) redraw_all(h, s);
      return 0;
    case WM_GETFONT:
      return (LRESULT)(UINT_PTR)vok_handle_value(s->font);
    case WM_SIZE:
      update_scroll(h, s);
      return 0;
    case WM_ENABLE:
      dlg::repaint(h);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      return paint_with(h, [&](HDC dc) { paint(h, s, dc); });
    case kLbSetCombo:
      s->combo = (HWND)(UINT_PTR)wp;
      return 0;
    case kLbTrack:
      s->tracking = wp != 0;
      return 0;
    case kLbItemFromPoint: {
      POINT p = MAKEPOINT(lp);
      RECT cr;
      GetClientRect(h, &cr);
      if (!PtInRect(&cr, p)) return -1;
      int i = index_at(h, s, p);
      if (i < 0) return -1;
      RECT r = item_rect(h, s, i);
      // index_at gives the last item for points below it, so the empty space there has to be told
      // apart here.
      return p.y < r.bottom ? i : -1;
    }
    case kLbHighlight: {
      int i = int(int16_t(wp));
      // An index outside the list leaves the highlight as it was, unlike LB_SETCURSEL, which
      // clears it.
      if (i >= 0 && i < int(s->items.size())) select_single(h, s, i);
      return 0;
    }
    default:
      return DefWindowProc(h, msg, wp, lp);
  }
}

}  // namespace

// Goes by the window class and not by the list's state, so WM_NCCREATE can call it before the
// combo is known.
bool is_combo_list(HWND h) {
  char b[16] = {};
  GetClassName(h, b, sizeof b);
  return casemap::equal_nocase(b, "ComboLBox");
}

void register_listbox() {
  register_control("ListBox", list_proc, CS_DBLCLKS);
  // CS_SAVEBITS suits a list that drops over other windows, as the screen beneath can be restored
  // without repainting them. CS_DBLCLKS is what makes WM_LBUTTONDBLCLK arrive.
  register_control("ComboLBox", list_proc, CS_DBLCLKS | CS_SAVEBITS);
}

}  // namespace win::ctl
