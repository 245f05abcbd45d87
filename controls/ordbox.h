// The order box: a list of numbered items that the user reorders (drag, or Ctrl with the arrows)
// and marks (a click in the mark column, the space bar, Shift over a range). The items are kept in
// a TOrderedStrArray: moving one changes only the display order.
//
// An item record is its prefix, then its zero-terminated text: a flag word (styles OB_MARKS and
// OB_FLAGS; 0x8000 marked, 0x4000 mark locked), then a 32-bit item data (style OB_DATA).
#pragma once

#include "custmctl.h"
#include "strarray.h"

class TOrderBox : public TCustmCtl {
 public:
  enum : DWORD {
    OB_NUMBERS = 0x8000,    // number column
    OB_DATA = 0x4000,       // 32-bit item data in the prefix
    OB_MARKS = 0x2000,      // item flags and the mark column
    OB_FLAGS = 0x1000,      // item flags without the mark column
    OB_NOSYSFONT = 0x0040,  // the system font is not taken at creation
  };
  enum : WORD {
    OS_FOCUSED = 0x02,
    OS_KEYHELD = 0x04,
    OS_CAPTURED = 0x08,
    OS_FRAMEDIRTY = 0x40,  // the scroll frame is redrawn after SB_ENDSCROLL
    OS_MOVE = 0x80,
    OS_RANGE = 0x100,
    OS_AUTOUP = 0x200,
    OS_AUTODOWN = 0x400,
    OS_BARDISABLED = 0x800,
    OS_POLARITY = 0x1000,  // range marking sets the marks (else clears them)
  };
  enum : WORD { IF_MARKED = 0x8000, IF_LOCKED = 0x4000 };

  LRESULT MsgHandler(UINT message, WPARAM wParam, LPARAM lParam) override;
  const char* ClassName() override;
  int RowHeight() const { return rowHeight; }
  int VisibleRows() const { return visibleRows; }

 private:
  enum { ABOVE = 0x8000, BELOW = 0x7FFF, NONE = -1 };
  // Where the caret is, selected or not; -1 for none.
  int CaretPos() const { return caret >= 0 ? caret : (caret == -1 ? -1 : ~caret); }
  int Count() { return items.Count(); }
  WORD Flags(int position);
  void SetFlags(int position, WORD flags);
  BOOL HasFlags() const { return (Style & (OB_MARKS | OB_FLAGS)) != 0; }

  void Create();
  int SetFont(HFONT font, BOOL redraw);
  void Layout();
  void UpdateScrollBar();
  void DrawScrollFrame(HDC dc);
  void Scroll(int code, int position, int flags);
  void Paint();
  void PaintRows(HDC dc, const RECT& area);
  RECT RowRect(const RECT& column, int position) const;
  void DrawCaret(HDC dc, BOOL erase);
  void InvalidateRows(int from, int to);
  void InvalidateMark(int position);

  LRESULT Add(const char* record, int position, BOOL insert);
  LRESULT Delete(int position);
  void Reset();
  int Search(int start, const void* key, int mode);
  void SetCaret(int position, BOOL select, BOOL notify);
  void ScrollIntoView(int position, BOOL towardsStart);
  BOOL ToggleMark(int position, int flags);
  void MarkRange(int from, int to, BOOL polarity);
  void MoveTo(int target);
  void ExtendMarks(int target);
  void OnKeyDown(WORD key);
  void OnLButtonDown(POINT pt);
  void OnDrag(int y);
  int RowAt(int y);
  void StopAutoScroll();
  void Notify(WORD code);

  RECT numberCol = {}, textCol = {}, markCol = {}, scrollFrame = {};
  int rowHeight = 0;
  int visibleRows = 0;
  int top = 0;
  int caret = -1;
  int moveSource = -1, movePos = -1;
  int markOffset = 0;
  int dataOffset = 0;
  int textOffset = 0;
  HWND savedCapture = 0;
  TOrderedStrArray items;
};

// Messages of the order box beside the list-box ones.
#define OBM_SELECTITEMDATA (WM_USER + 100)
#define OBM_FINDITEMDATA (WM_USER + 101)
#define OBM_SETMARK (WM_USER + 102)
#define OBM_GETMARK (WM_USER + 103)
#define OBM_ENUMSTRINGS (WM_USER + 104)
#define OBM_GETMOVEPOS (WM_USER + 105)
