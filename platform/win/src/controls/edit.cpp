// "Edit": single-line and multi-line text fields.
//
// The text is kept in a moveable block of the local heap (EM_GETHANDLE / EM_SETHANDLE), rewritten
// after every change. Multi-line text uses "\r\n" line ends and wraps at the client width unless
// ES_AUTOHSCROLL. Known gaps: no word-break procedures, tab stops are every 8 average characters,
// EM_FMTLINES is accepted and does nothing.
#include <algorithm>
#include <cstring>
#include <vector>

#include "controls/control_common.h"
#include "winplat/casemap.h"

namespace win::ctl {
namespace {

constexpr int kMargin = 1;

// One displayed row, as a byte range of EditState::text. A row made by wrapping is followed
// directly by the next one, while a row ended by "\r\n" leaves a gap of two bytes before the next
// start.
struct Line {
  int start = 0;
  int len = 0;  // without the line end
};

// State of one edit window, made in WM_NCCREATE and freed in WM_NCDESTROY. text is the master
// copy; block and lines are derived from it and must be refreshed by sync_block and layout after a
// change. anchor and caret are byte offsets into text, in either order, and the selection runs
// from the smaller up to but not including the larger.
struct EditState {
  std::string text;
  HLOCAL block = nullptr;
  int anchor = 0;
  int caret = 0;
  // Checked only by limited replacements (typing, pasting, EM_REPLACESEL); set_text and
  // EM_SETHANDLE can store longer text.
  int limit = 30000;
  bool modified = false;
  bool focus = false;
  bool tracking = false;
  HFONT font = nullptr;
  int scroll_x = 0;      // pixels, single-line
  int first_line = 0;    // multi-line
  char password = '*';
  std::string undo_text;
  int undo_anchor = 0, undo_caret = 0;
  bool can_undo = false;
  std::vector<Line> lines;
  bool vbar = false;  // created with WS_VSCROLL (the bit goes while the bar is hidden)
};

bool multi(HWND h) { return (style_of(h) & ES_MULTILINE) != 0; }

// Copies the text, with a terminator, into the local heap block. A block is kept while its size
// lies between need and need + 64, so that typing does not resize it at each key: 100 characters
// need 101 bytes, and a block of 101 to 165 bytes stays as it is.
void sync_block(HWND h, EditState* s) {
  UINT need = UINT(std::min<size_t>(s->text.size() + 1, 0xFFFE));
  if (!s->block) {
    s->block = LocalAlloc(LMEM_MOVEABLE, need);
  } else if (LocalSize(s->block) < need || LocalSize(s->block) > need + 64) {
    if (!LocalReAlloc(s->block, need, LMEM_MOVEABLE))
      CTL_LOG("edit %04X: block not resized", unsigned(vok_handle_value(h)));
  }
  if (!s->block) {
    CTL_LOG("edit %04X: no local memory", unsigned(vok_handle_value(h)));
    return;
  }
  char* p = (char*)LocalLock(s->block);
  if (!p) return;
  // If the block could not grow, the copy is cut to its real size and still ends in a zero byte.
  UINT n = std::min<UINT>(LocalSize(s->block), need);
  if (n) {
    std::memcpy(p, s->text.data(), n - 1);
    p[n - 1] = 0;
  }
  LocalUnlock(s->block);
}

int text_width(HDC dc, const char* p, int n) {
  if (n <= 0) return 0;
  SIZE sz{};
  GetTextExtentPoint(dc, p, n, &sz);
  return sz.cx;
}

// The password form has one substitute character per text byte, so callers can use the same
// offsets in the shown string as in the text.
std::string shown_text(HWND h, EditState* s, int start, int len) {
  if (style_of(h) & ES_PASSWORD && !multi(h)) return std::string(size_t(len), s->password);
  return s->text.substr(size_t(start), size_t(len));
}

// Rebuilds the row table from the text, the font and the client width, so it has to run again
// whenever one of these changes. At least one row results, even for empty text, and other
// functions index lines relying on that. A trailing line end yields an empty last row: "a\r\n"
// gives {0,1} and {3,0}.
void layout(HWND h, EditState* s) {
  s->lines.clear();
  if (!multi(h)) {
    s->lines.push_back({0, int(s->text.size())});
    return;
  }
  RECT r;
  GetClientRect(h, &r);
  int width = r.right - r.left - 2 * kMargin;
  bool wrap = !(style_of(h) & ES_AUTOHSCROLL) && width > 0;
  HDC dc = GetDC(h);
  HGDIOBJ old = dc ? select_font(dc, s->font) : nullptr;
  const std::string& t = s->text;
  size_t pos = 0;
  while (true) {
    size_t end = t.find("\r\n", pos);
    size_t para_end = end == std::string::npos ? t.size() : end;
    size_t at = pos;
    while (true) {
      // The rest of the paragraph becomes one row when it fits, when wrapping is off, or when
      // there is no DC to measure with.
      if (!wrap || !dc || text_width(dc, t.data() + at, int(para_end - at)) <= width) {
        s->lines.push_back({int(at), int(para_end - at)});
        break;
      }
      // Longest prefix that fits, broken after a blank when there is one.
      size_t fit = at + 1;
      while (fit < para_end && text_width(dc, t.data() + at, int(fit + 1 - at)) <= width) ++fit;
      // fit starts one past at, so each row takes at least one character and the loop advances
      // even in a very narrow window. With "hello world" and room for 8 characters, fit is 8, the
      // blank at offset 5 sets brk to 6, and the rows are "hello " and "world".
      size_t brk = fit;
      for (size_t k = fit; k > at; --k)
        if (t[k - 1] == ' ') {
          brk = k;
          break;
        }
      s->lines.push_back({int(at), int(brk - at)});
      at = brk;
    }
    if (end == std::string::npos) break;
    pos = end + 2;
  }
  if (dc) {
    SelectObject(dc, old);
    ReleaseDC(h, dc);
  }
}

// Searches backwards for the last row that starts at or before index. An offset on a wrap boundary
// thus belongs to the later row: with rows starting at 0 and 6, offset 6 is row 1 and offset 5 is
// row 0.
int line_of(EditState* s, int index) {
  int n = int(s->lines.size());
  for (int i = n - 1; i >= 0; --i)
    if (index >= s->lines[size_t(i)].start) return i;
  return 0;
}

int line_height(EditState* s) { return font_height(s->font); }

// Counts whole rows only, but at least 1, so that paging and scrolling still move in a window
// lower than one row.
int visible_lines(HWND h, EditState* s) {
  RECT r;
  GetClientRect(h, &r);
  int lh = line_height(s);
  return std::max(1, (r.bottom - r.top) / (lh > 0 ? lh : 16));
}

// Paints the background, then each row in normal colours, and then the selected part again on top
// in highlight colours. Rows start at first_line and stop at the bottom of the client area.
void draw(HWND h, HDC dc) {
  EditState* s = state_of<EditState>(h);
  if (!s) return;
  RECT r;
  GetClientRect(h, &r);
  HBRUSH bg = ctl_color(h, dc, CTLCOLOR_EDIT);
  FillRect(dc, &r, bg);
  HGDIOBJ old = select_font(dc, s->font);
  if (!IsWindowEnabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  SetBkMode(dc, TRANSPARENT);
  int lh = line_height(s);
  int lo = std::min(s->anchor, s->caret), hi = std::max(s->anchor, s->caret);
  // The selection is hidden without the focus unless ES_NOHIDESEL is set, which is why focus
  // changes repaint the window.
  bool show_sel = lo != hi && (s->focus || (style_of(h) & ES_NOHIDESEL));
  for (size_t i = size_t(multi(h) ? s->first_line : 0); i < s->lines.size(); ++i) {
    int y = r.top + int(i - size_t(multi(h) ? s->first_line : 0)) * lh;
    if (y >= r.bottom) break;
    const Line& ln = s->lines[i];
    std::string shown = shown_text(h, s, ln.start, ln.len);
    int x0 = r.left + kMargin - (multi(h) ? 0 : s->scroll_x);
    if (!multi(h)) {
      int w = text_width(dc, shown.data(), int(shown.size()));
      DWORD align = style_of(h) & 3;
      if (align == ES_CENTER) x0 = (r.right - w) / 2;
      else if (align == ES_RIGHT) x0 = r.right - kMargin - w;
    }
    TextOut(dc, x0, y, shown.data(), int(shown.size()));
    if (show_sel) {
      // Clips the selection to this row. A selection of 3 to 12 over a row of offsets 6 to 16
      // gives a = 6 and b = 12; a row outside the selection gives a >= b and gets no highlight.
      int a = std::max(lo, ln.start), b = std::min(hi, ln.start + ln.len);
      if (a < b) {
        int xa = x0 + text_width(dc, shown.data(), a - ln.start);
        int xb = x0 + text_width(dc, shown.data(), b - ln.start);
        RECT sr{xa, y, xb, y + lh};
        FillRect(dc, &sr, sys_brush(COLOR_HIGHLIGHT));
        COLORREF oc = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        TextOut(dc, xa, y, shown.data() + (a - ln.start), b - a);
        SetTextColor(dc, oc);
      }
    }
  }
  SelectObject(dc, old);
}

void place_caret(HWND h, EditState* s) {

  // The caret exists only between WM_SETFOCUS and WM_KILLFOCUS, so without the focus there is
  // nothing to move.
  if (!s->focus) return;
  HDC dc = GetDC(h);
  if (!dc) return;
  HGDIOBJ old = select_font(dc, s->font);
  int li = line_of(s, s->caret);
  const Line& ln = s->lines[size_t(li)];
  std::string shown = shown_text(h, s, ln.start, ln.len);
  int x = kMargin + text_width(dc, shown.data(), s->caret - ln.start) -
          (multi(h) ? 0 : s->scroll_x);
  // Rows count from first_line, so y is negative when the caret's row has been scrolled off the
  // top.
  int y = (multi(h) ? li - s->first_line : 0) * line_height(s);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  SetCaretPos(x, y);
}

// A multi-line edit's window bar follows the view.
void update_bar(HWND h, EditState* s) {
  // The test uses vbar, not the style bit, because a hidden bar has lost WS_VSCROLL and would then
  // not come back.
  if (!multi(h) || !s->vbar) return;
  int n = int(s->lines.size()), vis = visible_lines(h, s);
  // The range is the highest possible first row: 30 rows with 10 visible give 0 to 20, and text
  // that fits gives 0 to 0. It is set without a redraw because SetScrollPos redraws the bar next.
  SetScrollRange(h, SB_VERT, 0, n > vis ? n - vis : 0, FALSE);
  SetScrollPos(h, SB_VERT, s->first_line, TRUE);
}

// Scrolls so that the caret is in view.
void scroll_to_caret(HWND h, EditState* s) {
  RECT r;
  GetClientRect(h, &r);
  if (multi(h)) {
    int li = line_of(s, s->caret);
    int vis = visible_lines(h, s);
    int before = s->first_line;
    if (li < s->first_line) s->first_line = li;
    // Puts the caret's row at the bottom of the view: with 10 visible rows, row 25 makes
    // first_line 16, so rows 16 to 25 show.
    if (li >= s->first_line + vis) s->first_line = li - vis + 1;
    update_bar(h, s);
    if (before != s->first_line) notify(h, EN_VSCROLL);
  } else {
    HDC dc = GetDC(h);
    if (!dc) return;
    HGDIOBJ old = select_font(dc, s->font);
    std::string shown = shown_text(h, s, 0, int(s->text.size()));
    int x = text_width(dc, shown.data(), s->caret);
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    int w = r.right - r.left - 2 * kMargin;
    if (x < s->scroll_x) s->scroll_x = x;
    // Scrolls just far enough: with w = 100 and the caret at x = 130, scroll_x becomes 30.
    if (x > s->scroll_x + w) s->scroll_x = x - w;
  }
  place_caret(h, s);
}

// Common tail of each edit and undo. layout comes first because scrolling and caret placement read
// the row table, and the block is rewritten before EN_UPDATE and EN_CHANGE so that a parent
// reading it in its handler finds the new text.
void changed(HWND h, EditState* s) {
  s->modified = true;
  layout(h, s);
  sync_block(h, s);
  scroll_to_caret(h, s);
  update_bar(h, s);
  dlg::repaint(h);
  notify(h, EN_UPDATE);
  // The parent may destroy the window while handling EN_UPDATE, which frees s, so from here on
  // only the handle is used.
  if (IsWindow(h)) notify(h, EN_CHANGE);
}

// Undo has a single level. This must run before text, anchor or caret are replaced, and each call
// overwrites the previous snapshot.
void save_undo(EditState* s) {
  s->undo_text = s->text;
  s->undo_anchor = s->anchor;
  s->undo_caret = s->caret;
  s->can_undo = true;
}

// A single-line field without ES_AUTOHSCROLL cannot scroll sideways under typing, so its whole
// text has to fit the client width. t is the complete text as it would be after the edit, and
// without a DC it is accepted unmeasured.
bool fits_width(HWND h, EditState* s, const std::string& t) {
  if (multi(h) || (style_of(h) & ES_AUTOHSCROLL)) return true;
  RECT r;
  GetClientRect(h, &r);
  HDC dc = GetDC(h);
  if (!dc) return true;
  HGDIOBJ old = select_font(dc, s->font);
  std::string shown = (style_of(h) & ES_PASSWORD) ? std::string(t.size(), s->password) : t;
  int w = text_width(dc, shown.data(), int(shown.size()));
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return w <= r.right - r.left - 2 * kMargin;
}

// Applies the case style byte by byte and, for a single line, keeps only the part before the first
// line end: "ab\r\ncd" becomes "ab".
std::string convert(HWND h, std::string t) {
  DWORD st = style_of(h);
  for (char& c : t) {
    if (st & ES_UPPERCASE) c = char(casemap::to_upper(uint8_t(c)));
    else if (st & ES_LOWERCASE) c = char(casemap::to_lower(uint8_t(c)));
  }
  if (!multi(h)) {
    // A single line keeps no line ends.
    size_t cut = t.find_first_of("\r\n");
    if (cut != std::string::npos) t.resize(cut);
  }
  return t;
}

// Replaces the selection with t (typed, pasted or EM_REPLACESEL). false when refused.
bool replace_selection(HWND h, EditState* s, std::string t, bool limited) {
  // Conversion comes first so that the limit and the width are checked against the text that will
  // really be stored.
  t = convert(h, t);
  int lo = std::min(s->anchor, s->caret), hi = std::max(s->anchor, s->caret);
  // The selected bytes are about to go, so they count as free: limit 10, text 9 and selection 2
  // leave room for 3. The inner min keeps the unsigned subtraction from wrapping when the text is
  // already over the limit; room is then 0.
  size_t room = size_t(s->limit) - std::min<size_t>(size_t(s->limit), s->text.size() - size_t(hi - lo));
  bool cut = false;
  if (limited && t.size() > room) {
    // Text over the limit is shortened and the part that fits is still inserted, with EN_MAXTEXT
    // sent and false returned. Text that is too wide, below, is refused as a whole.
    t.resize(room);
    cut = true;
  }
  std::string next = s->text.substr(0, size_t(lo)) + t + s->text.substr(size_t(hi));
  if (limited && !fits_width(h, s, next)) {
    notify(h, EN_MAXTEXT);
    return false;
  }
  // Nothing to insert and nothing to delete: the undo snapshot and the modified flag stay
  // untouched and no EN_CHANGE goes out.
  if (t.empty() && lo == hi) {
    if (cut) notify(h, EN_MAXTEXT);
    return !cut;
  }
  save_undo(s);
  s->text = std::move(next);
  s->anchor = s->caret = lo + int(t.size());
  if (cut) notify(h, EN_MAXTEXT);
  changed(h, s);
  return !cut;
}

// Accepts offsets in either order and beyond the text. The caret ends up at the higher one, so it
// is the end of the selection that scrolls into view.
void set_sel(HWND h, EditState* s, int a, int b) {
  int n = int(s->text.size());
  a = std::clamp(a, 0, n);
  b = std::clamp(b, 0, n);
  if (a > b) std::swap(a, b);
  s->anchor = a;
  s->caret = b;
  scroll_to_caret(h, s);
  dlg::repaint(h);
}

// Moves the caret and, unless extend is set, drops the selection by bringing the anchor along. A
// target between '\r' and '\n' is pushed on in the direction of travel: in "a\r\nb", going right
// from 1 lands on 3, and going left from 3 lands on 1.
void move_caret(HWND h, EditState* s, int to, bool extend) {
  to = std::clamp(to, 0, int(s->text.size()));
  // Never inside a line end.
  if (to > 0 && to < int(s->text.size()) && s->text[size_t(to - 1)] == '\r' &&
      s->text[size_t(to)] == '\n')
    to += to > s->caret ? 1 : -1;
  s->caret = to;
  if (!extend) s->anchor = to;
  scroll_to_caret(h, s);
  dlg::repaint(h);
}

// Skips blanks to the left, then the word before them: in "foo bar  ", offset 9 goes to 4.
int word_left(EditState* s, int i) {
  while (i > 0 && s->text[size_t(i - 1)] == ' ') --i;
  while (i > 0 && s->text[size_t(i - 1)] != ' ' && s->text[size_t(i - 1)] != '\n') --i;
  return i;
}
// Skips the rest of the word and then the blanks after it, so it stops at the start of the next
// word: in "foo bar", offset 0 goes to 4.
int word_right(EditState* s, int i) {
  int n = int(s->text.size());
  while (i < n && s->text[size_t(i)] != ' ' && s->text[size_t(i)] != '\r') ++i;
  while (i < n && s->text[size_t(i)] == ' ') ++i;
  return i;
}

std::string selected(EditState* s) {
  int lo = std::min(s->anchor, s->caret), hi = std::max(s->anchor, s->caret);
  return s->text.substr(size_t(lo), size_t(hi - lo));
}

// The combo box whose field this edit is, or 0.
HWND combo_of(HWND h) {
  HWND p = GetParent(h);
  // The control id alone could belong to an ordinary edit in a dialog, so the parent's class name
  // is checked as well.
  if (!p || GetDlgCtrlID(h) != 1001) return nullptr;
  char b[16] = {};
  GetClassName(p, b, sizeof b);
  return casemap::equal_nocase(b, "ComboBox") ? p : nullptr;
}

bool read_only(HWND h) { return (style_of(h) & ES_READONLY) != 0; }

void copy(HWND h, EditState* s) {
  // Password text must not reach the clipboard.
  if (style_of(h) & ES_PASSWORD) return;
  std::string t = selected(s);
  // An empty selection leaves the clipboard's present contents alone.
  if (!t.empty()) dlg::put_clipboard_text(h, t);
}
void clear(HWND h, EditState* s) {
  if (read_only(h) || s->anchor == s->caret) return;
  // Not limited, because a deletion has to work even when the remaining text is still over the
  // limit or too wide.
  replace_selection(h, s, "", false);
}
void paste(HWND h, EditState* s) {
  if (read_only(h)) return;
  replace_selection(h, s, dlg::get_clipboard_text(h), true);
}

// Maps a client point to a text offset. The row is clamped to the existing rows, so a point below
// the text hits the last row, and a point above the client area can reach rows before first_line,
// which lets a drag scroll upwards.
int index_at(HWND h, EditState* s, POINT p) {
  int li = multi(h) ? std::clamp(s->first_line + p.y / std::max(1, line_height(s)), 0,
                                 int(s->lines.size()) - 1)
                    : 0;
  const Line& ln = s->lines[size_t(li)];
  HDC dc = GetDC(h);
  if (!dc) return ln.start;
  HGDIOBJ old = select_font(dc, s->font);
  std::string shown = shown_text(h, s, ln.start, ln.len);
  int x = p.x - kMargin + (multi(h) ? 0 : s->scroll_x);
  int best = 0;
  for (int k = 0; k <= ln.len; ++k) {
    int w = text_width(dc, shown.data(), k);
    int next = k < ln.len ? text_width(dc, shown.data(), k + 1) : w;
    best = k;
    // The boundary lies in the middle of each character. With characters 8 pixels wide, x = 11
    // gives offset 1, since 11 is less than 12, and x = 13 gives offset 2. Past the end of the
    // row, best stays at ln.len.
    if (x < (w + next) / 2) break;
  }
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return ln.start + best;
}

LRESULT key_down(HWND h, EditState* s, WPARAM vk) {
  // Shift keeps the anchor, so movement keys extend the selection; Ctrl widens the step to a word
  // or to the whole text.
  bool shift = dlg::key_down(VK_SHIFT), ctrl = dlg::key_down(VK_CONTROL);
  int li = line_of(s, s->caret);
  switch (vk) {
    case VK_LEFT:
      move_caret(h, s, ctrl ? word_left(s, s->caret) : s->caret - 1, shift);
      break;
    case VK_RIGHT:
      move_caret(h, s, ctrl ? word_right(s, s->caret) : s->caret + 1, shift);
      break;
    case VK_HOME:
      move_caret(h, s, ctrl ? 0 : s->lines[size_t(li)].start, shift);
      break;
    case VK_END: {
      const Line& ln = s->lines[size_t(li)];
      move_caret(h, s, ctrl ? int(s->text.size()) : ln.start + ln.len, shift);
      break;
    }
    case VK_UP:
    case VK_DOWN: {
      // A single line has no rows to move between, so Up and Down act like Left and Right.
      if (!multi(h)) {
        move_caret(h, s, vk == VK_UP ? s->caret - 1 : s->caret + 1, shift);
        break;
      }
      int to = li + (vk == VK_UP ? -1 : 1);
      if (to < 0 || to >= int(s->lines.size())) break;
      int col = s->caret - s->lines[size_t(li)].start;
      const Line& ln = s->lines[size_t(to)];
      // The column is counted in characters, not pixels, and is cut to the target row: column 10
      // moving to a row of 4 characters lands at its end.
      move_caret(h, s, ln.start + std::min(col, ln.len), shift);
      break;
    }
    case VK_DELETE:
      // Shift+Delete is cut. In a read-only field clear does nothing, so only the copy happens.
      if (shift) {
        copy(h, s);
        clear(h, s);
      } else if (!read_only(h)) {
        if (s->anchor == s->caret) {
          // Selects the next character so that clear can remove it; a "\r\n" pair goes as one
          // unit, so half a line end is not left behind. At the end of the text, min keeps the
          // anchor on the caret and clear does nothing.
          int n = (s->caret + 1 < int(s->text.size()) && s->text[size_t(s->caret)] == '\r') ? 2 : 1;
          s->anchor = std::min(int(s->text.size()), s->caret + n);
        }
        clear(h, s);
      }
      break;
    case VK_INSERT:
      if (ctrl) copy(h, s);
      else if (shift) paste(h, s);
      break;
    default:
      return DefWindowProc(h, WM_KEYDOWN, vk, 0);
  }
  return 0;
}

// Handles WM_CHAR. Ctrl+C, Ctrl+X and Ctrl+V arrive here as the control characters 3, 0x18 and
// 0x16, and work apart from the Insert and Delete combinations in key_down.
void typed(HWND h, EditState* s, uint8_t ch) {
  switch (ch) {
    case 3: copy(h, s); return;
    case 0x18: copy(h, s); clear(h, s); return;
    case 0x16: paste(h, s); return;
    case 8:
      if (read_only(h)) return;
      if (s->anchor == s->caret) {
        if (s->caret == 0) return;
        // Backspace takes a whole line end: in "a\r\nb" with the caret at 3, the two bytes before
        // it match, so the anchor moves to 1 and both are deleted.
        int n = (s->caret >= 2 && s->text.compare(size_t(s->caret - 2), 2, "\r\n") == 0) ? 2 : 1;
        s->anchor = s->caret - n;
      }
      clear(h, s);
      return;
    default: break;
  }
  if (read_only(h)) return;
  if (ch == 13 || ch == 10) {
    // Either character is stored as "\r\n", the only line end that layout recognises. A
    // single-line field swallows the key.
    if (multi(h)) replace_selection(h, s, "\r\n", true);
    return;
  }
  if (ch == 9) {
    if (multi(h)) replace_selection(h, s, "\t", true);
    return;
  }
  if (ch < 0x20) return;
  replace_selection(h, s, std::string(1, char(ch)), true);
}

// Replaces the whole text for WM_SETTEXT; null counts as empty. The limit is not applied, the
// modified flag is left as it was, and the undo snapshot is dropped.
void set_text(HWND h, EditState* s, const char* t) {
  std::string next = t ? t : "";
  if (!multi(h)) next = convert(h, next);
  bool same = next == s->text;
  s->text = std::move(next);
  s->anchor = s->caret = 0;
  s->scroll_x = 0;
  s->first_line = 0;
  s->can_undo = false;
  layout(h, s);
  sync_block(h, s);
  update_bar(h, s);
  place_caret(h, s);
  dlg::repaint(h);
  // Setting identical text still resets the selection and the scroll position, but the parent is
  // not told of a change.
  if (same) return;
  notify(h, EN_UPDATE);
  if (IsWindow(h)) notify(h, EN_CHANGE);
}

LRESULT CALLBACK edit_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  EditState* s = state_of<EditState>(h);
  // Messages can arrive before WM_NCCREATE has attached the state and after WM_NCDESTROY has freed
  // it; these get default handling.
  if (!s && msg != WM_NCCREATE) return DefWindowProc(h, msg, wp, lp);
  if (s && s->lines.empty()) layout(h, s);  // messages before WM_CREATE see one empty line
  switch (msg) {
    case WM_NCCREATE: {
      s = attach_state<EditState>(h);
      auto* cs = (CREATESTRUCT*)lp;
      s->vbar = (style_of(h) & WS_VSCROLL) != 0;
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
        s->text = multi(h) ? std::string(cs->lpszName) : convert(h, cs->lpszName);
      sync_block(h, s);
      // Without a local block the window is refused, since FALSE from WM_NCCREATE makes the
      // creation fail.
      if (!s->block) return FALSE;
      return DefWindowProc(h, msg, wp, lp);
    }
    case WM_CREATE:
      layout(h, s);
      return 0;
    case WM_NCDESTROY:
      // The block handle lives in the state, so it has to be freed first.
      if (s->block) LocalFree(s->block);
      free_state<EditState>(h);
      return DefWindowProc(h, msg, wp, lp);
    case WM_SIZE:
      // The wrap width follows the client width, so the rows are computed again.
      layout(h, s);
      return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      auto* m = (const MSG*)lp;
      // Only the DLGC_WANTALLKEYS bit is taken from the combo's answer; the other bits are the
      // edit's own.
      if (HWND combo = combo_of(h)) code |= SendMessage(combo, WM_GETDLGCODE, wp, lp) & DLGC_WANTALLKEYS;
      // Enter is claimed only for a Return key message in a field with ES_WANTRETURN; otherwise a
      // dialog may use it for its default button.
      if (multi(h) && (style_of(h) & ES_WANTRETURN) && m && m->message == WM_KEYDOWN &&
          m->wParam == VK_RETURN)
        code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETTEXT:
      set_text(h, s, (LPCSTR)lp);
      return TRUE;
    case WM_GETTEXT: {
      auto* buf = (LPSTR)lp;
      if (!buf || wp == 0) return 0;
      // wp counts the terminator too: a buffer of 5 receives 4 characters and a zero byte, and the
      // result is 4.
      size_t n = std::min(s->text.size(), size_t(wp - 1));
      std::memcpy(buf, s->text.data(), n);
      buf[n] = 0;
      return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
      return LRESULT(s->text.size());
    case EM_GETSEL:
      return MAKELRESULT(std::min(s->anchor, s->caret), std::max(s->anchor, s->caret));
    case EM_SETSEL: {
      int a = LOWORD(lp), b = HIWORD(lp);
      // An end of 0xFFFF means the end of the text, so a low word of 0 with a high word of 0xFFFF
      // selects everything.
      if (b == 0xFFFF) b = int(s->text.size());
      set_sel(h, s, a, b);
      return 0;
    }
    case EM_REPLACESEL:
      replace_selection(h, s, lp ? (LPCSTR)lp : "", true);
      return 0;
    case EM_LIMITTEXT:
      s->limit = wp ? int(wp) : 65535;
      return 0;
    case EM_GETMODIFY:
      return s->modified;
    case EM_SETMODIFY:
      s->modified = wp != 0;
      return 0;
    case EM_GETLINECOUNT:
      return LRESULT(s->lines.size());
    case EM_LINEINDEX: {
      int li = int(int16_t(wp));
      // The cast to int16_t turns 0xFFFF into -1, which asks for the row holding the caret.
      if (li == -1) li = line_of(s, s->caret);
      if (li < 0 || li >= int(s->lines.size())) return -1;
      return s->lines[size_t(li)].start;
    }
    case EM_LINEFROMCHAR: {
      int i = int(int16_t(wp));
      return line_of(s, i < 0 ? s->caret : i);
    }
    case EM_LINELENGTH: {
      int i = int(int16_t(wp));
      return s->lines[size_t(line_of(s, i < 0 ? s->caret : i))].len;
    }
    case EM_GETLINE: {
      int li = int(wp);
      auto* buf = (LPSTR)lp;
      if (!buf || li < 0 || li >= int(s->lines.size())) return 0;
      WORD max;
      // The caller passes the buffer's capacity in its first two bytes, so it has to be read
      // before the text overwrites it. No terminator is written; the caller relies on the returned
      // count.
      std::memcpy(&max, buf, 2);
      const Line& ln = s->lines[size_t(li)];
      int n = std::min<int>(ln.len, max);
      std::memcpy(buf, s->text.data() + ln.start, size_t(n));
      return n;
    }
    case EM_GETFIRSTVISIBLELINE:
      return multi(h) ? s->first_line : 0;
    case EM_LINESCROLL:
      if (multi(h)) {
        // The low word is a signed row count and the high word is ignored. The view may go on
        // until the last row is at the top, further than WM_VSCROLL allows.
        s->first_line = std::clamp(s->first_line + int(int16_t(LOWORD(lp))), 0,
                                   std::max(0, int(s->lines.size()) - 1));
        update_bar(h, s);
        place_caret(h, s);
        dlg::repaint(h);
      }
      return TRUE;
    case WM_VSCROLL: {
      if (!multi(h)) return 0;
      int to = s->first_line;
      switch (wp) {
        case SB_TOP: to = 0; break;
        case SB_BOTTOM: to = int(s->lines.size()); break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: to = LOWORD(lp); break;
        case SB_ENDSCROLL: return 0;
        default:
          SendMessage(h, EM_SCROLL, wp, 0);
          return 0;
      }
      int vis = visible_lines(h, s);
      // Bar movements stop when the last row reaches the bottom of the view; SB_BOTTOM asks for
      // one row too many and depends on this clamp.
      to = std::clamp(to, 0, std::max(0, int(s->lines.size()) - vis));
      if (to != s->first_line) {
        // EM_LINESCROLL takes a difference, so going from row 20 to row 5 sends -15, which its
        // int16_t cast restores from the low word.
        SendMessage(h, EM_LINESCROLL, 0, MAKELPARAM(to - s->first_line, 0));
        notify(h, EN_VSCROLL);
      }
      return 0;
    }
    case EM_SCROLL: {
      if (!multi(h)) return 0;
      int vis = visible_lines(h, s), d = 0;
      switch (wp) {
        case SB_LINEUP: d = -1; break;
        case SB_LINEDOWN: d = 1; break;
        case SB_PAGEUP: d = -vis; break;
        case SB_PAGEDOWN: d = vis; break;
        default: return 0;
      }
      SendMessage(h, EM_LINESCROLL, 0, MAKELPARAM(d, 0));
      return MAKELRESULT(d, 1);
    }
    case EM_GETRECT: {
      auto* r = (LPRECT)lp;
      if (r) GetClientRect(h, r);
      return 0;
    }
    case EM_SETRECT:
    case EM_SETRECTNP:
    case EM_FMTLINES:
    case EM_SETWORDBREAKPROC:
      return 0;
    case EM_SETTABSTOPS:
      return TRUE;
    case EM_GETWORDBREAKPROC:
      return 0;
    case EM_CANUNDO:
      return s->can_undo;
    case EM_EMPTYUNDOBUFFER:
      s->can_undo = false;
      return 0;
    case EM_UNDO:
    case WM_UNDO: {
      if (!s->can_undo) return FALSE;
      // Undo swaps the current state with the snapshot and leaves can_undo set, so a second undo
      // brings the undone edit back.
      std::string t = s->text;
      int a = s->anchor, c = s->caret;
      s->text = s->undo_text;
      s->anchor = s->undo_anchor;
      s->caret = s->undo_caret;
      s->undo_text = t;
      s->undo_anchor = a;
      s->undo_caret = c;
      changed(h, s);
      return TRUE;
    }
    case EM_SETREADONLY:
      // The flag is kept only in the window style, and read_only looks it up on each action, so a
      // change applies at once.
      SetWindowLong(h, GWL_STYLE, LONG_PTR(wp ? style_of(h) | ES_READONLY : style_of(h) & ~ES_READONLY));
      return TRUE;
    case EM_SETPASSWORDCHAR:
      s->password = char(wp);
      dlg::repaint(h);
      return 0;
    case EM_GETPASSWORDCHAR:
      return uint8_t(s->password);
    case EM_GETHANDLE:
      // Refreshed first, so the program finds the current text in the block it is given.
      sync_block(h, s);
      return (LRESULT)(UINT_PTR)vok_handle_value(s->block);
    case EM_SETHANDLE: {
      auto nb = (HLOCAL)(UINT_PTR)wp;
      const char* p = nb ? (const char*)LocalLock(nb) : nullptr;
      // A null handle or a block that cannot be locked leaves the old text and block in place.
      if (!p) return 0;
      s->text.assign(p, strnlen(p, LocalSize(nb)));
      LocalUnlock(nb);
      s->block = nb;  // the previous block is the program's now
      s->anchor = s->caret = 0;
      s->first_line = 0;
      s->scroll_x = 0;
      s->modified = false;
      s->can_undo = false;
      layout(h, s);
      // Now works on the new block, which may be resized to suit the text it holds.
      sync_block(h, s);
      dlg::repaint(h);
      return 0;
    }
    case WM_CUT:
      copy(h, s);
      clear(h, s);
      return 0;
    case WM_COPY:
      copy(h, s);
      return 0;
    case WM_PASTE:
      paste(h, s);
      return 0;
    case WM_CLEAR:
      clear(h, s);
      return 0;
    case WM_CHAR:
      typed(h, s, uint8_t(wp));
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // The field of a combo box leaves the list keys to the combo.
      if (HWND combo = combo_of(h)) {
        bool dropped = SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0) != 0;
        bool list_key = wp == VK_UP || wp == VK_DOWN || wp == VK_F4 || wp == VK_PRIOR || wp == VK_NEXT;
        // Return and Escape belong to the combo only while its list is open; with the list closed
        // the field handles them itself.
        if (list_key || (dropped && (wp == VK_RETURN || wp == VK_ESCAPE)))
          return SendMessage(combo, msg, wp, lp);
      }
      if (msg == WM_SYSKEYDOWN) return DefWindowProc(h, msg, wp, lp);
      return key_down(h, s, wp);
    case WM_SETFOCUS:
      // Set before place_caret, which does nothing without the focus. The caret must also be
      // created before it can be positioned, and its height comes from the current font.
      s->focus = true;
      CreateCaret(h, nullptr, 1, line_height(s));
      place_caret(h, s);
      ShowCaret(h);
      dlg::repaint(h);
      notify(h, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focus = false;
      DestroyCaret();
      dlg::repaint(h);
      notify(h, EN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != h) SetFocus(h);
      // SetFocus runs other handlers, EN_SETFOCUS in the parent among them, and they may destroy
      // this window. The state pointer is therefore fetched again before use.
      if (!IsWindow(h) || !(s = state_of<EditState>(h))) return 0;
      int i = index_at(h, s, MAKEPOINT(lp));
      move_caret(h, s, i, (wp & MK_SHIFT) != 0);
      SetCapture(h);
      s->tracking = true;
      return 0;
    }
    case WM_MOUSEMOVE:
      // Extending keeps the anchor where the button went down, so the selection grows and shrinks
      // with the mouse.
      if (s->tracking) move_caret(h, s, index_at(h, s, MAKEPOINT(lp)), true);
      return 0;
    case WM_LBUTTONUP:
      if (s->tracking) {
        s->tracking = false;
        ReleaseCapture();
      }
      return 0;
    case WM_LBUTTONDBLCLK: {
      // Selects the word around the click: in "foo bar", offset 5 widens to 4 and 7.
      int i = index_at(h, s, MAKEPOINT(lp));
      int a = i, b = i, n = int(s->text.size());
      while (a > 0 && s->text[size_t(a - 1)] != ' ' && s->text[size_t(a - 1)] != '\n') --a;
      while (b < n && s->text[size_t(b)] != ' ' && s->text[size_t(b)] != '\r') ++b;
      set_sel(h, s, a, b);
      return 0;
    }
    case WM_SETFONT:
      s->font = (HFONT)(UINT_PTR)wp;
      // Character widths decide where rows wrap, so the row table is rebuilt even when no repaint
      // is asked for.
      layout(h, s);
      if (LOWORD(lp)) dlg::repaint(h);
      return 0;
    case WM_GETFONT:
      return (LRESULT)(UINT_PTR)vok_handle_value(s->font);
    case WM_ENABLE:
      dlg::repaint(h);
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased, because draw fills the whole client area itself.
      return 1;
    case WM_PAINT:
      return paint_with(h, [&](HDC dc) { draw(h, dc); });
    default:
      return DefWindowProc(h, msg, wp, lp);
  }
}

}  // namespace

// CS_DBLCLKS is needed for Windows to send WM_LBUTTONDBLCLK, on which word selection depends.
void register_edit() { register_control("Edit", edit_proc, CS_DBLCLKS); }

}  // namespace win::ctl
