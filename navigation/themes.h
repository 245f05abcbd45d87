// Themes, scales and formats of the navigation index: theme names, the scale codes of the internal
// base, the theme and scale lists that fill dialog controls 380, 320 and 321, and the two palette
// tools that change scale (6100, with the Scale box) and theme (6101) at a clicked point.
#pragma once

#include <windows.h>

#include "navpos.h"
#include "tool.h"
#include "winbase.h"

// Theme n's name (field 1001, 17 bytes) into buffer, or its second name (field 1002, 32 bytes) when
// theme is negative (theme & 0x7FFF). FALSE, buffer emptied, without an open index or such a theme.
BOOL GetThemeName(short theme, LPSTR buffer);
// The slot of the last THEME record of the index, -1 when there is none or no index is open.
short GetThemeCount();

// The internal base's SCALE records. ScaleFromCode: the denominator of a scale code into
// *denominator (optional) and, with text, as decimal text with thousands separators. CodeFromScale:
// the code of a denominator (*code zeroed first). TRUE when found.
BOOL ScaleFromCode(LONG code, LONG* denominator, LPSTR text);
BOOL CodeFromScale(LONG denominator, LONG* code);

// The list of themes of a dialog's control 380 (a list box or a combo box).
class TThemeList {
 public:
  TThemeList() = default;
  ~TThemeList() { Clear(); }
  TThemeList(const TThemeList&) = delete;
  TThemeList& operator=(const TThemeList&) = delete;

  // Fills control 380 of owner with the theme names; with a position (latLong and datum), only the
  // themes with an entry reaching a frame there. mode 1 selects the current position's theme,
  // 0 the first. The selection is announced to owner as WM_COMMAND(380, code -1). FALSE when
  // nothing could be selected or the list could not be made.
  BOOL Fill(HWND owner, short mode, const double* latLong, short datum);
  // A notification of control 380 (code -1: a selection made by the program).
  void OnNotify(short code);
  // The theme number of the selected item, -1 when none.
  short CurrentTheme() const;
  short Current() const { return current; }
  short Count() const { return count; }
  // The theme number of item i, -1 out of range.
  short ThemeAt(short i) const;
  void Clear();

 private:
  void ShowName();
  void RestorePanes();

  short current = -1;
  HLOCAL filter = 0;   // theme numbers of the items when filtered by a position
  short count = 0;
  short listBox = 0;
  short mode = 1;
  short savedPane = -2;
  HWND owner = 0;
};

// One loaded scale and format entry of a theme.
struct TScaleEntry {
  WORD code;
  float format;
  DWORD address;  // the SCALE_FORMAT record
};

// The scales (control 320) and formats (control 321) of one theme, in display order.
class TScaleList {
 public:
  TScaleList() = default;
  ~TScaleList() { Clear(); }
  TScaleList(const TScaleList&) = delete;
  TScaleList& operator=(const TScaleList&) = delete;

  // The theme's record becomes the owner of set 20002. FALSE (theme -1) when not found.
  BOOL SelectTheme(short theme);
  // Loads the entries whose scale code the internal base knows, code descending, then format
  // ascending or descending; with latLong, only those reaching a frame there (stopAtFirst: the
  // first one only). Then, unless stopAtFirst, the entries before and after the reference
  // position (override, else the context's). FALSE, the list cleared, when none is retained.
  BOOL Load(const double* latLong, short datum, BOOL ascending, BOOL stopAtFirst,
            const TNavPosition* reference);
  // Fills control 320 / 321 of owner; mode 1 the current position's, 2 the present selection,
  // 0 the first. FALSE when nothing could be selected.
  BOOL FillScales(HWND owner, short mode);
  BOOL FillFormats(HWND owner, short mode);
  // The entry of the format chosen in 321 within the scale chosen in 320 becomes the selection.
  void StoreSelection(HWND owner);
  DWORD Selection() const { return chosen; }
  void SetSelection(DWORD address) { chosen = address; }
  DWORD NextEntry() const { return next; }
  DWORD PrevEntry() const { return previous; }
  short EntryCount() const { return entryCount; }
  short Theme() const { return theme; }
  // The entry i in display order; FALSE out of range.
  BOOL EntryAt(short i, TScaleEntry* entry) const;
  void Clear();

 private:
  short GroupOfEntry(short entry) const;

  short theme = -1;
  DWORD previous = 0, next = 0;
  HLOCAL entries = 0;   // TScaleEntry, display order
  short entryCount = 0;
  HLOCAL groups = 0;    // one byte per scale: index of its first entry
  short groupCount = 0;
  DWORD chosen = 0;
};

// The floating Scale box (dialog 148) of the Change Scale tool.
class TScaleTool;
class TScaleBox : public TModelessDlg {
 public:
  explicit TScaleBox(TScaleTool& tool) : TModelessDlg(1, 0), tool(tool) {}
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Create(LPCSTR templateName, LONG parameter) override;
  // Destroys the window, repaints the map window and erases the navigation target.
  void Close();

 private:
  TScaleTool& tool;
  HBRUSH keyBrush = 0;
};

// The scale and format dialog (dialog 139) over a scale list.
class TScaleFormatDlg : public TModalDlg {
 public:
  explicit TScaleFormatDlg(TScaleList& list) : list(list) {}
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Placed beside the map pixel of the target. 1 for OK (the list's selection is then the chosen
  // entry), 0 Cancel, -1 when it failed.
  short Run(HWND owner, POINT targetPixel);

 private:
  TScaleList& list;
  POINT target = {0, 0};
  BOOL notified = FALSE;
};

// Tool 6100: the scales and formats of the current theme at the clicked point.
class TScaleTool : public TTool {
 public:
  TScaleTool();
  ~TScaleTool() override;
  void LButtonDown(WORD keys, POINT* point) override;
  void LButtonUp(WORD, POINT*) override {}
  void RButtonDown(WORD, POINT*) override {}
  void Activate() override {}
  // Closes the Scale box; 0.
  short Command(WORD id) override;
  HCURSOR GetCursor() override;

  // The Scale box when it is open, else 0.
  HWND ScaleBox() const;
  // Closes the Scale box when it is open.
  void CloseBox();
  // Goes to an entry's position at the tool's point (mode 12); the frame number or GoTo's code.
  LONG GoToEntry(DWORD address);
  // The box's buttons 310, 311, 320 and 2.
  void OnBoxCommand(WORD id);
  TScaleList& List() { return list; }

 private:
  void ShowScales(POINT pixel, BOOL convert);

  TScaleList list;
  TScaleBox box;
  TScaleFormatDlg dialog;
  double point[2] = {0, 0};
};

// The Change Theme dialog (dialog 146): themes 380, scales 320, formats 321.
class TThemeTool;
class TThemeDlg : public TModalDlg {
 public:
  explicit TThemeDlg(TThemeTool& tool) : tool(tool) {}
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  TThemeTool& tool;
};

// Tool 6101: the themes covering the clicked point, each with its scales and formats.
class TThemeTool : public TTool {
 public:
  TThemeTool();
  ~TThemeTool() override;
  void LButtonDown(WORD keys, POINT* point) override;
  void LButtonUp(WORD, POINT*) override {}
  void RButtonDown(WORD, POINT*) override {}
  void Activate() override {}
  // Cancels the open dialog; 0.
  short Command(WORD id) override;
  HCURSOR GetCursor() override;

  // Runs dialog 146 for a map pixel: 1 moved, 0 cancelled, -1 failed to open, -2 no entry chosen,
  // -3 the move failed.
  short Open(POINT pixel);

 private:
  friend class TThemeDlg;
  BOOL OnInit(HWND dialog);
  void FillSelected(HWND dialog, short mode);
  short OnOk(HWND dialog);
  void FreeLists();

  TThemeDlg dialog;
  POINT pixel = {0, 0};
  double point[2] = {0, 0};
  TThemeList themes;
  TScaleList* lists = 0;
  short listCount = 0;
  BOOL notified = FALSE;
  HWND openDialog = 0;
};
