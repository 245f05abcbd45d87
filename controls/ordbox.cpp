/*
 * A list box whose rows can be marked and moved by mouse or keyboard. Each record holds an
 * optional flag word, an optional 4-byte value and the text; Create fixes the offsets before rows
 * arrive. MsgHandler serves the LB_ and OBM_ calls and turns input into modes: Control or a drag
 * on number or text moves the caret's row through MoveTo, Shift extends marks through MarkRange
 * and ExtendMarks. These end in SetCaret, Scroll and Notify, which keep picture and parent in
 * step. The held key is shared by all order boxes through Ql().
 */
#include "ordbox.h"

#include <cstring>
#include <utility>
#include <vector>

#include "contour.h"
#include "qlstate.h"
#include "quorlib.h"

namespace {

const COLORREF GREY = 0x808080;
const int MARK_W = 7, MARK_H = 11;
const UINT AUTOSCROLL_MS = 55;

// Notification codes to the parent.
enum : WORD { ON_MARKS = 1, ON_CARET = 2, ON_MOVED = 3, ON_DBLCLK = 4, ON_FOCUS = 5, ON_UNFOCUS = 6 };
// Search modes; bit 4: find only.
enum { SM_CHAR = 1, SM_DATA = 2, SM_PREFIX = 3, SM_FINDONLY = 4 };

BOOL InRect(const RECT& r, POINT p) { return r.right > r.left && PtInRect(&r, p); }

char Upper(char c) {
  AnsiUpperBuff(&c, 1);
  return c;
}

}  // namespace

const char* TOrderBox::ClassName() { return QL_ORDERBOX; }

// Sent and not posted: the parent has handled the notice, and may have called back into the box,
// before the next statement runs. State must therefore be consistent before each Notify.
void TOrderBox::Notify(WORD code) {
  SendMessage(HParent, WM_COMMAND, Id, MAKELONG(vok_handle_value(HWindow), code));
}

WORD TOrderBox::Flags(int position) {
  const char* rec = items.Record((unsigned short)position);
  if (!rec || !HasFlags()) return 0;
  WORD f;
  // Copied bytewise because the word sits at the start of a char record that need not be aligned.
  std::memcpy(&f, rec, sizeof f);
  return f;
}

void TOrderBox::SetFlags(int position, WORD flags) {
  char* rec = items.Record((unsigned short)position);
  if (rec && HasFlags()) std::memcpy(rec, &flags, sizeof flags);
}

void TOrderBox::Create() {
  Ql().orderBoxKey = 0;
  // With flags and OB_DATA the value starts at byte 2 and the text at 6; without flags they start
  // at 0 and 4. Records passed to LB_ADDSTRING must have the same layout.
  dataOffset = HasFlags() ? 2 : 0;
  textOffset = dataOffset + ((Style & OB_DATA) ? 4 : 0);
  items.SetPrefixLength((unsigned short)textOffset);
  CountIn();
  UpdateScrollBar();
  if (!(Style & OB_NOSYSFONT)) SetFont(0, FALSE);
}

int TOrderBox::SetFont(HFONT font, BOOL redraw) {
  int h = TCustmCtl::SetFont(font, 400, 13, -11);
  // For h = 13 the mark sits 2 pixels below the row's top and a row is 13 + 2 * 2 = 17 pixels
  // high.
  markOffset = (h - MARK_H) / 2 + 1;
  rowHeight = h + 2 * (h / 11 + 1);
  RECT wr, cr;
  GetWindowRect(HWindow, &wr);
  GetClientRect(HWindow, &cr);
  // A window that does not hold whole rows plus its 2 border pixels is resized by Layout;
  // otherwise the new row count is enough.
  if ((wr.bottom - wr.top - 2) % rowHeight) Layout();
  else visibleRows = (cr.bottom - 1) / rowHeight;
  if (redraw) InvalidateRect(HWindow, nullptr, TRUE);
  return h;
}

void TOrderBox::Layout() {
  RECT wr, cr;
  GetWindowRect(HWindow, &wr);
  GetClientRect(HWindow, &cr);
  int winW = wr.right - wr.left, winH = wr.bottom - wr.top;
  // Cuts the height to whole rows: 100 pixels with rows of 17 become 5 * 17 + 2 = 87. MoveWindow
  // brings WM_SIZE and with it a second Layout, which finds a fitting height and sets the columns,
  // so this call returns.
  if (rowHeight && (winH - 2) % rowHeight) {
    POINT p = {wr.left, wr.top};
    ScreenToClient(HParent, &p);
    MoveWindow(HWindow, p.x, p.y, winW, winH / rowHeight * rowHeight + 2, TRUE);
    return;
  }
  // An empty rectangle means that the column is not there: painting, caret and mouse all skip it.
  // The early returns below rely on this.
  SetRectEmpty(&numberCol);
  SetRectEmpty(&textCol);
  SetRectEmpty(&markCol);
  SetRectEmpty(&scrollFrame);
  int s = GetSystemMetrics(SM_CXVSCROLL);
  DWORD ws = DWORD(GetWindowLong(HWindow, GWL_STYLE));
  if (!(ws & WS_VSCROLL) || winW <= s) return;
  HDC dc = GetDC(HWindow);
  HFONT font = Font();
  HGDIOBJ was = font ? SelectObject(dc, font) : 0;
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  if (font) SelectObject(dc, was);
  ReleaseDC(HWindow, dc);
  int W = cr.right, H = cr.bottom, avg = tm.tmAveCharWidth, g = 3, n = 0;
  int rows = rowHeight ? (H - 1) / rowHeight : 0;
  if (Style & OB_NUMBERS) {
    n = 6 * avg + avg / 2;
    // Too narrow for the rest: the columns stay empty, but visibleRows is still set because
    // scrolling and the caret depend on it.
    if (W < n + g) {
      visibleRows = rows;
      return;
    }
    numberCol.right = n;
    g = 5;
  }
  numberCol.bottom = H - 1;
  int textEnd = W;
  if (Style & OB_MARKS) {
    if (W < n + s + g) {
      visibleRows = rows;
      return;
    }
    SetRect(&markCol, W - s - 2, 0, W - 3, H - 1);
    textEnd = markCol.left;
  }
  BOOL border = (ws & WS_BORDER) != 0;
  // In window coordinates, as the bar lies outside the client area; the three columns are in
  // client coordinates. A top of 1 also tells DrawScrollFrame that the window has a border.
  SetRect(&scrollFrame, winW - s, border ? 1 : 0, winW - 1, border ? H + 1 : H - 1);
  // Columns lie 3 pixels apart. With W = 200, a bar width of 17 and avg = 6 the numbers take 0 to
  // 39, the text 42 to 178 and the marks 181 to 197.
  if (textEnd >= n + g + 2 * avg + 2) SetRect(&textCol, n ? n + 3 : 0, 0, textEnd - 3, H - 1);
  visibleRows = rows;
}

void TOrderBox::UpdateScrollBar() {
  int count = Count();
  BOOL fits = count <= visibleRows;
  // A range of 0 to 0 would hide the bar: it is only disabled when everything fits.
  if (!fits) SetScrollRange(HWindow, SB_VERT, 0, count - visibleRows, FALSE);
  if (top) SetScrollPos(HWindow, SB_VERT, top, TRUE);
  // While top is not 0 the bar stays usable even if all rows would fit, so that the user can still
  // scroll back.
  BOOL disable = fits && top == 0;
  EnableScrollBar(HWindow, SB_VERT, disable ? ESB_DISABLE_BOTH : ESB_ENABLE_BOTH);
  if (disable) State |= OS_BARDISABLED;
  else State &= ~OS_BARDISABLED;
  HDC dc = GetWindowDC(HWindow);
  DrawScrollFrame(dc);
  ReleaseDC(HWindow, dc);
}

void TOrderBox::DrawScrollFrame(HDC dc) {
  if (scrollFrame.right <= scrollFrame.left) return;
  if (scrollFrame.top == 1) {
    HPEN pen = CreatePen(PS_SOLID, 1, GREY);
    HGDIOBJ was = SelectObject(dc, pen);
    ::MoveTo(dc, scrollFrame.left, scrollFrame.top);
    LineTo(dc, scrollFrame.left, scrollFrame.bottom);
    SelectObject(dc, was);
    DeleteObject(pen);
  } else {
    PAINTCONTOUR(dc, scrollFrame, CT_SUNKEN, GREY, 0);
  }
}

// Bits of flags: 1 permits shifting the pixels for steps of one or two rows, 8 forbids it, 2 and 4
// leave the first or last row out of the shift. In the other cases the whole client area is
// repainted.
void TOrderBox::Scroll(int code, int position, int flags) {
  int old = top;
  switch (code) {
    case SB_LINEUP: top -= 1; break;
    case SB_LINEDOWN: top += 1; break;
    // Pages overlap by one row: with 5 visible rows, top goes from 10 to 6.
    case SB_PAGEUP: top += 1 - visibleRows; break;
    case SB_PAGEDOWN: top += visibleRows - 1; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: top = position; break;
    case SB_ENDSCROLL:
      // The frame is drawn again at the next mouse move over the non-client area. Disabling the
      // bar also waits until here, when the list has been scrolled back to the top and everything
      // fits.
      State |= OS_FRAMEDIRTY;
      if (top == 0 && Count() <= visibleRows && !(State & OS_BARDISABLED)) UpdateScrollBar();
      return;
    default: return;
  }
  // The last page stays full: 20 rows with 5 visible allow a top of 15 at most.
  int last = Count() > visibleRows ? Count() - visibleRows : 0;
  if (top > last) top = last;
  if (top < 0) top = 0;
  if (top == old) return;
  int delta = top - old;
  if ((flags & 1) && !(flags & 8) && (delta == 1 || delta == -1 || delta == 2 || delta == -2)) {
    RECT cr;
    GetClientRect(HWindow, &cr);
    InflateRect(&cr, -1, -1);
    if (flags & 2) cr.top += rowHeight;
    if (flags & 4) cr.bottom -= rowHeight;
    ScrollWindow(HWindow, 0, -delta * rowHeight, &cr, &cr);
    // Paints the uncovered strip at once, so that a following step shifts finished pixels.
    UpdateWindow(HWindow);
  } else {
    InvalidateRect(HWindow, nullptr, TRUE);
  }
  SetScrollPos(HWindow, SB_VERT, top, TRUE);
  HDC dc = GetWindowDC(HWindow);
  DrawScrollFrame(dc);
  ReleaseDC(HWindow, dc);
}

RECT TOrderBox::RowRect(const RECT& column, int position) const {
  // Row top starts at y = 2 and its rectangle one pixel above: with rows of 17 the first covers 1
  // to 18, the next 18 to 35.
  int y = (position - top) * rowHeight + 2;
  RECT r = {column.left + 1, y - 1, column.right - 1, y + rowHeight - 1};
  return r;
}

void TOrderBox::InvalidateRows(int from, int to) {
  if (from > to) std::swap(from, to);
  RECT cr;
  GetClientRect(HWindow, &cr);
  cr.top = (from - top) * rowHeight + 1;
  cr.bottom = (to - top + 1) * rowHeight + 2;
  InvalidateRect(HWindow, &cr, TRUE);
}

void TOrderBox::InvalidateMark(int position) {
  if (position < top || position >= top + visibleRows || markCol.right <= markCol.left) return;
  RECT r = RowRect(markCol, position);
  InvalidateRect(HWindow, &r, TRUE);
}

void TOrderBox::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(HWindow, &ps);
  if (dc) PaintRows(dc, ps.rcPaint);
  EndPaint(HWindow, &ps);
}

void TOrderBox::PaintRows(HDC dc, const RECT& area) {
  int count = Count();
  // Turns the area into rows, with last exclusive: rows of 17 and an area from 35 to 52 give top +
  // 2 and top + 3, one row. The fallback to 1 avoids a division by zero while no row height is
  // set.
  int first = top + (area.top - 1) / (rowHeight ? rowHeight : 1);
  int last = top + (area.bottom - 2) / (rowHeight ? rowHeight : 1) + 1;
  if (first < top) first = top;
  if (last > count) last = count;
  HFONT font = Font();
  HGDIOBJ was = font ? SelectObject(dc, font) : 0;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, (State & CS_DISABLED) ? GREY : GetSysColor(COLOR_WINDOWTEXT));
  std::vector<char> rec(items.Longest() + 1u);
  RECT hit;
  if (numberCol.right > numberCol.left && IntersectRect(&hit, &numberCol, &area)) {
    for (int r = first; r < last; ++r) {
      int y = (r - top) * rowHeight + 2;
      RECT t = {numberCol.left + 4, y, numberCol.right - 4, y + rowHeight - 2};
      char number[8];
      wsprintf(number, "%d", r + 1);
      DrawText(dc, number, -1, &t, DT_RIGHT | DT_SINGLELINE);
    }
    PAINTCONTOUR(dc, numberCol, CT_SUNKEN, GREY, 0);
  }
  if (textCol.right > textCol.left && IntersectRect(&hit, &textCol, &area)) {
    for (int r = first; r < last; ++r) {
      if (!items.Get(rec.data(), (unsigned short)r, 0)) continue;
      int y = (r - top) * rowHeight + 2;
      RECT t = {textCol.left + 4, y, textCol.right - 4, y + rowHeight - 2};
      DrawText(dc, rec.data() + textOffset, -1, &t, DT_LEFT | DT_SINGLELINE);
    }
    PAINTCONTOUR(dc, textCol, CT_SUNKEN, GREY, 0);
  }
  if (markCol.right > markCol.left && IntersectRect(&hit, &markCol, &area)) {
    HINSTANCE lib = QuorlibInstance();
    HBITMAP marked = LoadBitmap(lib, MAKEINTRESOURCE(1));
    HBITMAP locked = LoadBitmap(lib, MAKEINTRESOURCE(2));
    HDC mem = CreateCompatibleDC(dc);
    for (int r = first; r < last; ++r) {
      WORD f = Flags(r);
      // Only marked rows have a picture: a locked row without a mark looks like any other unmarked
      // one.
      if (!(f & IF_MARKED)) continue;
      HBITMAP pic = ((State & CS_DISABLED) || (f & IF_LOCKED)) ? locked : marked;
      if (!pic || !mem) continue;
      HGDIOBJ old = SelectObject(mem, pic);
      BitBlt(dc, markCol.left + 4, (r - top) * rowHeight + 2 + markOffset, MARK_W, MARK_H, mem, 0,
             0, SRCCOPY);
      // A bitmap still selected into a context cannot be deleted, so each is taken out before the
      // deletions below.
      SelectObject(mem, old);
    }
    if (mem) DeleteDC(mem);
    if (marked) DeleteObject(marked);
    if (locked) DeleteObject(locked);
    PAINTCONTOUR(dc, markCol, CT_SUNKEN, GREY, 0);
  }
  if (font) SelectObject(dc, was);
  // Last, so that the caret lies over the text and the column contours.
  DrawCaret(dc, FALSE);
}

// Draws the contour of the caret's row in each existing column, on dc or, if that is 0, on a
// context of its own. The look follows from State and caret as they are now, so callers change
// these first and, when the caret leaves a row, erase before they change it.
void TOrderBox::DrawCaret(HDC dc, BOOL erase) {
  int pos = CaretPos();
  if (pos < top || pos >= top + visibleRows || pos >= Count()) return;
  BOOL selected = caret >= 0;
  CONTOUR kind;
  // The first match wins: a drag or a move shows raised even in range mode, and range mode hides
  // the focus look.
  if (erase) kind = CT_FLAT;
  else if ((State & OS_CAPTURED) || (State & OS_MOVE)) kind = CT_RAISED;
  else if (State & OS_RANGE) kind = CT_SUNKEN2;
  else if (State & OS_FOCUSED) kind = selected ? CT_SUNKEN : CT_DOTS;
  else kind = selected ? CT_DOTS3D : CT_FLAT;
  HDC own = dc ? dc : GetDC(HWindow);
  const RECT* cols[3] = {&numberCol, &textCol, &markCol};
  for (const RECT* c : cols) {
    if (c->right <= c->left) continue;
    CONTOUR k = (c == &markCol && kind == CT_SUNKEN2) ? CONTOUR(CT_RAISED) : kind;
    RECT r = RowRect(*c, pos);
    PAINTCONTOUR(own, r, k, k == CT_DOTS ? 0 : GREY, 0);
  }
  if (!dc) ReleaseDC(HWindow, own);
}

LRESULT TOrderBox::Add(const char* record, int position, BOOL insert) {
  if (!record) return LB_ERR;
  int count = Count();
  // Appending ignores the position, and an insertion outside the list goes to the end, so -1
  // appends.
  if (!insert || position < 0 || position > count) position = count;
  int done = insert ? items.Insert(record, (unsigned short)position) : items.Add(record);
  if (!done) return LB_ERRSPACE;
  // The caret stays with its record when a row comes in at or before it. An unselected caret is
  // stored as the complement, hence the opposite direction: 4 becomes 5, and -5, which is also row
  // 4, becomes -6.
  if (caret != -1 && CaretPos() >= position) caret = caret >= 0 ? caret + 1 : caret - 1;
  UpdateScrollBar();
  InvalidateRows(position, insert ? top + visibleRows : position);
  return position;
}

LRESULT TOrderBox::Delete(int position) {
  if (position < 0 || position >= Count()) return LB_ERR;
  if (!items.Delete((unsigned short)position)) return LB_ERR;
  int count = Count();
  int pos = CaretPos();
  // If the caret's own row goes, the caret is put without selection on the first visible row, or
  // on the last row if the list has become shorter than top.
  if (pos == position) caret = count ? ~(top < count ? top : count - 1) : -1;
  else if (pos > position) caret = caret >= 0 ? caret - 1 : caret + 1;
  int last = count > visibleRows ? count - visibleRows : 0;
  // Fewer rows can leave top behind the last full page; the whole picture then changes, not just
  // the rows from position on.
  if (top > last) {
    top = last;
    InvalidateRect(HWindow, nullptr, TRUE);
  }
  UpdateScrollBar();
  InvalidateRows(position, top + visibleRows);
  return count;
}

void TOrderBox::Reset() {
  items.Clear();
  top = 0;
  caret = -1;
  // MoveTo does nothing while movePos is negative, so a move in progress ends with the old
  // content.
  moveSource = movePos = -1;
  UpdateScrollBar();
  InvalidateRect(HWindow, nullptr, TRUE);
}

// Searches the rows after start, wraps round and leaves start itself out: 5 rows and start 3 give
// 4, 0, 1, 2. A start of -1 covers all rows from 0. Returns the row or -1 and, without
// SM_FINDONLY, selects the row and notifies the parent.
int TOrderBox::Search(int start, const void* key, int mode) {
  int kind = mode & 3;
  if (!key || (kind == SM_DATA && !(Style & OB_DATA))) return -1;
  int count = Count();
  if (count == 0) return -1;
  if (start >= count) start = count - 1;
  if (start < -1) start = -1;
  char first = 0;
  if (kind == SM_CHAR) first = Upper(*(const char*)key);
  int keyLen = kind == SM_PREFIX ? lstrlen((const char*)key) : 0;
  std::vector<char> rec(items.Longest() + 1u);
  for (int step = 1; step < count + (start == -1 ? 1 : 0); ++step) {
    int i = (start + step) % count;
    if (i == start) break;
    const char* r = items.Record((unsigned short)i);
    const char* text = r + textOffset;
    BOOL match = FALSE;
    if (kind == SM_CHAR) {
      match = *text && Upper(*text) == first;
    } else if (kind == SM_DATA) {
      DWORD d;
      std::memcpy(&d, r + dataOffset, sizeof d);
      match = d == *(const DWORD*)key;
    } else if (lstrlen(text) >= keyLen) {
      // lstrcmpi compares whole strings, so the text is first cut to the key's length in a buffer.
      std::memcpy(rec.data(), text, size_t(keyLen));
      rec[size_t(keyLen)] = 0;
      match = lstrcmpi(rec.data(), (const char*)key) == 0;
    }
    if (match) {
      if (!(mode & SM_FINDONLY)) SetCaret(i, TRUE, TRUE);
      return i;
    }
  }
  return -1;
}

void TOrderBox::ScrollIntoView(int position, BOOL towardsStart) {
  if (position >= top && position < top + visibleRows) return;
  // Scrolls as little as needed: a row above becomes the first visible one, a row below the last.
  // Row 12 with 5 visible rows gives a top of 8.
  int want = towardsStart || position < top ? position : position - visibleRows + 1;
  // During a move by key the rows change as well as their place, so the area is repainted instead
  // of shifted.
  Scroll(SB_THUMBPOSITION, want, (State & OS_MOVE) ? 8 : 1);
}

void TOrderBox::SetCaret(int position, BOOL select, BOOL notify) {
  if (position < -1 || position >= Count()) return;
  int old = caret;
  // Erasing needs the old caret and the old top, so it comes before scrolling and before the
  // assignment.
  DrawCaret(0, TRUE);
  if (position >= 0) ScrollIntoView(position, position < top);
  // -1 means no caret, a value from 0 a selected row, and the complement an unselected one: row 3
  // is stored as -4.
  caret = position < 0 ? -1 : (select ? position : ~position);
  DrawCaret(0, FALSE);
  if (notify && caret != old) Notify(ON_CARET);
}

// Bits of flags: 1 repaints the mark, 2 notifies the parent, 4 changes a locked row too. Returns
// TRUE when the mark was changed.
BOOL TOrderBox::ToggleMark(int position, int flags) {
  if (!(Style & OB_MARKS) || position < 0 || position >= Count()) return FALSE;
  WORD f = Flags(position);
  if ((f & IF_LOCKED) && !(flags & 4)) return FALSE;
  SetFlags(position, WORD(f ^ IF_MARKED));
  if (flags & 1) InvalidateMark(position);
  if (flags & 2) Notify(ON_MARKS);
  return TRUE;
}

void TOrderBox::MarkRange(int from, int to, BOOL polarity) {
  if (from > to) std::swap(from, to);
  BOOL changed = FALSE;
  for (int i = from; i <= to && i < Count(); ++i) {
    if (i < 0) continue;
    // Each row is repainted but not reported; one notice follows for the whole range. Locked rows
    // refuse the change and do not count.
    if (!!(Flags(i) & IF_MARKED) != !!polarity && ToggleMark(i, 1)) changed = TRUE;
  }
  if (changed) Notify(ON_MARKS);
}

// One row at a time, so that every row passed is told.
void TOrderBox::MoveTo(int target) {
  if (target == NONE || target == movePos || movePos < 0) return;
  if (target == ABOVE || target == BELOW) {
    WORD bit = target == ABOVE ? OS_AUTOUP : OS_AUTODOWN;
    if (!(State & bit)) {
      // ABOVE and BELOW also serve as timer ids. The state bit prevents a second start, and the
      // first step is made at once below; WM_TIMER brings the others.
      SetTimer(HWindow, target == ABOVE ? ABOVE : BELOW, AUTOSCROLL_MS, nullptr);
      State |= bit;
    }
    // Outside the window the goal is the next hidden row, limited to the list, so each tick moves
    // the row by one.
    target = target == ABOVE ? top - 1 : top + visibleRows;
    if (target < 0) target = 0;
    if (target >= Count()) target = Count() - 1;
    Scroll(target < top ? SB_LINEUP : SB_LINEDOWN, 0, 1);
  } else {
    StopAutoScroll();
  }
  while (movePos != target) {
    int next = movePos + (target > movePos ? 1 : -1);
    // The record moves first: if that is refused, caret and movePos still name the row where the
    // record lies.
    if (!items.Move((unsigned short)movePos, (unsigned short)next)) return;
    DrawCaret(0, TRUE);
    caret = next;
    InvalidateRows(movePos, next);
    movePos = next;
    ScrollIntoView(next, next < top);
    UpdateWindow(HWindow);
    Notify(ON_MOVED);
  }
}

void TOrderBox::ExtendMarks(int target) {
  // The polarity was taken from the caret's row when range mode began, so the rows passed are
  // given that row's state, marked or unmarked.
  BOOL polarity = (State & OS_POLARITY) != 0;
  int pos = CaretPos();
  if (target == NONE || pos < 0) return;
  if (target == ABOVE || target == BELOW) {
    int next = target == ABOVE ? top - 1 : top + visibleRows;
    if (next < 0 || next >= Count()) return;
    if (!!(Flags(next) & IF_MARKED) != polarity) ToggleMark(next, 1 | 2);
    Scroll(target == ABOVE ? SB_LINEUP : SB_LINEDOWN, 0, 1);
    SetCaret(next, TRUE, TRUE);
    return;
  }
  StopAutoScroll();
  if (target == pos) return;
  // The caret's row already has the wanted state and is left out: from 3 to 6 the rows 4, 5 and 6
  // are set.
  MarkRange(pos + (target > pos ? 1 : -1), target, polarity);
  SetCaret(target, TRUE, TRUE);
}

void TOrderBox::StopAutoScroll() {
  if (State & OS_AUTOUP) KillTimer(HWindow, ABOVE);
  if (State & OS_AUTODOWN) KillTimer(HWindow, BELOW);
  State &= ~(OS_AUTOUP | OS_AUTODOWN);
}

int TOrderBox::RowAt(int y) {
  RECT cr;
  GetClientRect(HWindow, &cr);
  // WM_TIMER passes ABOVE or BELOW in place of a pixel position; both ways of leaving the rows
  // give the same answer.
  if (y == short(ABOVE) || y < 2) return ABOVE;
  if (y == BELOW || y >= cr.bottom) return BELOW;
  int row = top + (y - 1) / (rowHeight ? rowHeight : 1);
  // Below the last record the last row counts. An empty list would give -1, which OnDrag rules out
  // beforehand.
  return row < Count() ? row : Count() - 1;
}

void TOrderBox::OnDrag(int y) {
  if (Count() == 0) return;
  int target = RowAt(y);
  if (State & OS_RANGE) ExtendMarks(target);
  else MoveTo(target);
}

void TOrderBox::OnLButtonDown(POINT pt) {
  int row = top + (pt.y - 1) / (rowHeight ? rowHeight : 1);
  if (pt.y < 1 || row >= Count()) row = -1;
  // A click takes the focus even where there is no row.
  SetFocus(HWindow);
  if (row < 0) return;
  if (InRect(markCol, pt)) {
    if (!(State & OS_RANGE)) {
      SetCaret(row, TRUE, TRUE);
      ToggleMark(row, 1 | 2);
    } else if (row == CaretPos()) {
      savedCapture = SetCapture(HWindow);
      State |= OS_CAPTURED;
    }
    return;
  }
  if ((InRect(numberCol, pt) || InRect(textCol, pt)) && !(State & OS_RANGE)) {
    // Set before SetCaret, so that the row is drawn raised straight away.
    State |= OS_CAPTURED;
    savedCapture = SetCapture(HWindow);
    SetCaret(row, TRUE, TRUE);
    DrawCaret(0, FALSE);
    // MoveTo moves nothing until movePos names a row; from here on mouse moves carry the record
    // along.
    moveSource = movePos = row;
  }
}

void TOrderBox::OnKeyDown(WORD key) {
  int count = Count();
  int pos = CaretPos();
  BOOL modes = (State & (OS_MOVE | OS_RANGE)) != 0;
  if (key == VK_SHIFT || key == VK_CONTROL || key == VK_SPACE) {
    if (modes || pos < 0) return;
    if (key == VK_SHIFT && (!(Style & OB_MARKS) || (Flags(pos) & IF_LOCKED))) return;
    ScrollIntoView(pos, pos < top);
    if (key == VK_SHIFT) {
      // The caret's row decides what the range does: if it is marked, the rows passed are marked,
      // otherwise their marks are removed.
      State |= OS_RANGE;
      if (Flags(pos) & IF_MARKED) State |= OS_POLARITY;
      else State &= ~OS_POLARITY;
    } else if (key == VK_CONTROL) {
      State |= OS_MOVE;
      moveSource = movePos = pos;
    } else {
      ToggleMark(pos, 1 | 2);
    }
    DrawCaret(0, FALSE);
    // Blocks other keys until this one is released: while Space is held WM_KEYDOWN passes nothing
    // on, while Shift or Control is held it still lets the arrows through.
    Ql().orderBoxKey = key;
    State |= OS_KEYHELD;
    return;
  }
  int step;
  switch (key) {
    case VK_UP: case VK_LEFT: step = -1; break;
    case VK_DOWN: case VK_RIGHT: step = 1; break;
    case VK_PRIOR: step = 1 - visibleRows; break;
    case VK_NEXT: step = visibleRows - 1; break;
    case VK_HOME: step = -0x7FFF; break;
    case VK_END: step = 0x7FFF; break;
    default: return;
  }
  if (count == 0) return;
  // An unselected caret is first selected where it stands; the next arrow key moves it.
  if (caret < -1 && (key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT)) {
    SetCaret(pos, TRUE, TRUE);
    return;
  }
  int target = pos < 0 ? 0 : pos + step;
  // Home and End are settled here, whatever their step gives. Other keys stop at the first and
  // last row.
  if (key == VK_HOME || target < 0) target = 0;
  if (key == VK_END || target >= count) target = count - 1;
  if (pos >= 0 && target == pos) return;
  if (State & OS_MOVE) {
    MoveTo(target);
  } else if (State & OS_RANGE) {
    MarkRange(pos + (target > pos ? 1 : -1), target, (State & OS_POLARITY) != 0);
    SetCaret(target, TRUE, TRUE);
  } else {
    SetCaret(target, TRUE, TRUE);
  }
}

LRESULT TOrderBox::MsgHandler(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      Create();
      return 0;
    case WM_SIZE:
      Layout();
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // Losing the focus ends the key modes, since the release of the key may go to another
      // window.
      if (message == WM_KILLFOCUS) State &= ~(OS_MOVE | OS_RANGE | OS_POLARITY | OS_FOCUSED);
      else State |= OS_FOCUSED;
      DrawCaret(0, FALSE);
      Notify(message == WM_SETFOCUS ? ON_FOCUS : ON_UNFOCUS);
      return 0;
    case WM_ENABLE:
      if (wParam) State &= ~CS_DISABLED;
      else State |= CS_DISABLED;
      InvalidateRect(HWindow, nullptr, TRUE);
      return 1;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND: {
      RECT r;
      GetClipBox((HDC)(UINT_PTR)wParam, &r);
      FillRect((HDC)(UINT_PTR)wParam, &r, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
      return 1;
    }
    case WM_SETFONT:
      SetFont((HFONT)(UINT_PTR)wParam, LOWORD(lParam));
      return 0;
    case WM_NCDESTROY:
      CountOut();
      StopAutoScroll();
      break;
    case WM_NCPAINT: {
      // The base class paints the non-client area first; the frame drawn before it would be
      // painted over.
      LRESULT r = TCustmCtl::MsgHandler(message, wParam, lParam);
      HDC dc = GetWindowDC(HWindow);
      DrawScrollFrame(dc);
      ReleaseDC(HWindow, dc);
      return r;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_NCMOUSEMOVE:
      if (State & OS_FRAMEDIRTY) {
        State &= ~OS_FRAMEDIRTY;
        HDC dc = GetWindowDC(HWindow);
        DrawScrollFrame(dc);
        ReleaseDC(HWindow, dc);
      }
      break;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
    case WM_NCLBUTTONDBLCLK:
      if (State & (OS_MOVE | OS_RANGE)) return 0;
      break;
    case WM_KEYDOWN: {
      WORD held = Ql().orderBoxKey;
      if ((!held || held == VK_SHIFT || held == VK_CONTROL) && !(State & OS_CAPTURED))
        OnKeyDown(WORD(wParam));
      return 0;
    }
    case WM_KEYUP:
      // The key is shared by all order boxes, so only the box that set it, known by OS_KEYHELD,
      // clears it.
      if (wParam == Ql().orderBoxKey && (State & OS_KEYHELD)) {
        State &= ~OS_KEYHELD;
        Ql().orderBoxKey = 0;
        if (State & (OS_MOVE | OS_RANGE)) {
          State &= ~(OS_MOVE | OS_RANGE | OS_POLARITY);
          InvalidateRect(HWindow, nullptr, TRUE);
        }
      }
      return 0;
    case WM_CHAR: {
      BYTE ch = BYTE(wParam);
      if ((State & (OS_KEYHELD | OS_CAPTURED)) || !IsCharAlphaNumeric(char(ch))) break;
      char key = char(ch);
      // The search begins behind the caret, so typing the same letter again goes to the next row
      // that starts with it.
      Search(CaretPos(), &key, SM_CHAR);
      return 0;
    }
    case WM_TIMER:
      // The timer's id is handed on as a position that RowAt recognises.
      if (State & OS_CAPTURED) OnDrag(wParam == ABOVE ? short(ABOVE) : int(BELOW));
      return 0;
    case WM_VSCROLL:
      Scroll(int(wParam), int(short(LOWORD(lParam))), 1);
      return 0;
    case WM_MOUSEMOVE:
      if (State & OS_CAPTURED) OnDrag(short(HIWORD(lParam)));
      return 0;
    case WM_LBUTTONDOWN:
      if (!Ql().orderBoxKey || (State & OS_RANGE))
        OnLButtonDown(POINT{short(LOWORD(lParam)), short(HIWORD(lParam))});
      return 0;
    case WM_LBUTTONUP:
      if (State & OS_CAPTURED) {
        // A window that held the mouse before the drag gets it back if it still exists.
        if (savedCapture && IsWindow(savedCapture)) SetCapture(savedCapture);
        else ReleaseCapture();
        savedCapture = 0;
        State &= ~OS_CAPTURED;
        StopAutoScroll();
        DrawCaret(0, FALSE);
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      if (!(State & (OS_MOVE | OS_RANGE))) {
        int row = top + (short(HIWORD(lParam)) - 1) / (rowHeight ? rowHeight : 1);
        if (row >= 0 && row < Count()) Notify(ON_DBLCLK);
      }
      return 0;

    case LB_ADDSTRING:
      return Add((const char*)lParam, 0, FALSE);
    case LB_INSERTSTRING:
      // The cast restores the sign: 0xFFFF becomes -1 and appends.
      return Add((const char*)lParam, int(short(wParam)), TRUE);
    case LB_DELETESTRING:
      return Delete(int(short(wParam)));
    case LB_RESETCONTENT:
      Reset();
      return 0;
    case LB_SETCURSEL: {
      int pos = int(short(wParam));
      if (pos < -1 || pos >= Count()) return LB_ERR;
      SetCaret(pos, TRUE, FALSE);
      return 0;
    }
    case LB_GETCURSEL:
      return caret >= 0 ? caret : LB_ERR;
    case LB_GETTEXT: {
      // The high bit asks for the prefix alone: 0x8003 means row 3 without its text.
      int pos = int(wParam & 0x7FFF);
      if (!lParam || pos >= Count()) return LB_ERR;
      return items.Get((char*)lParam, (unsigned short)pos, (wParam & 0x8000) != 0) ? 0 : LB_ERR;
    }
    case LB_GETTEXTLEN: {
      int pos = int(short(wParam));
      return pos >= 0 && pos < Count() ? items.Length((unsigned short)pos) : LB_ERR;
    }
    case LB_GETCOUNT:
      return Count();
    case LB_SELECTSTRING:
    case LB_FINDSTRING:
      return Search(int(short(wParam)), (const void*)lParam,
                    SM_PREFIX | (message == LB_FINDSTRING ? SM_FINDONLY : 0));
    case OBM_SELECTITEMDATA:
    case OBM_FINDITEMDATA: {
      DWORD data = DWORD(lParam);
      return Search(int(short(wParam)), &data,
                    SM_DATA | (message == OBM_FINDITEMDATA ? SM_FINDONLY : 0));
    }
    case OBM_SETMARK: {
      int pos = int(short(wParam));
      if (!(Style & OB_MARKS) || pos < 0 || pos >= Count()) return LB_ERR;
      WORD want = WORD(LOWORD(lParam) & (IF_MARKED | IF_LOCKED));
      WORD f = Flags(pos);
      // Takes over the lock bit and then the mark bit, and keeps the other bits of the word.
      // SetFlags is used because ToggleMark would refuse a locked row; the parent is not notified.
      WORD now = WORD((f & ~IF_LOCKED) | (want & IF_LOCKED));
      if ((now & IF_MARKED) != (want & IF_MARKED)) now ^= IF_MARKED;
      SetFlags(pos, now);
      InvalidateMark(pos);
      return 0;
    }
    case OBM_GETMARK: {
      int pos = int(short(wParam));
      if (pos < 0 || pos >= Count()) return LB_ERR;
      return HasFlags() ? (Flags(pos) & (IF_MARKED | IF_LOCKED)) : 1;
    }
    case OBM_ENUMSTRINGS: {
      auto callback = (int (*)(char*, unsigned short))lParam;
      unsigned short start = (unsigned short)(wParam & 0x7FFF);
      if (!callback || start >= Count()) return 0;
      // The buffer lives only for this call, so the callback must copy what it wants to keep.
      HLOCAL h = LocalAlloc(LMEM_MOVEABLE, items.Longest());
      char* buffer = h ? (char*)LocalLock(h) : nullptr;
      if (!buffer) {
        if (h) LocalFree(h);
        return LB_ERR;
      }
      int r = items.EnumString(buffer, callback, start, (wParam & 0x8000) != 0);
      LocalUnlock(h);
      LocalFree(h);
      return r ? 0 : LB_ERR;
    }
    case OBM_GETMOVEPOS:
      // The low word is the row where the move began, the high word where it is now; the parent
      // can ask for both when it receives ON_MOVED.
      return MAKELONG(WORD(moveSource), WORD(movePos));
  }
  return TCustmCtl::MsgHandler(message, wParam, lParam);
}
