// Locate by toponym: dialog 125 finds a toponym of a family by name and moves the map to it at a
// chosen theme, scale and format; dialog 128 steps through the toponyms that share a name.
// Also the main window's three toponym commands.
#pragma once

#include <windows.h>

#include "navpos.h"
#include "themes.h"
#include "winbase.h"

class TAppWindow;
class TToponymBase;

class TLocateToponymDlg : public TModalDlg {
 public:
  // Runs dialog 125 over parent; afterwards shows the zoom target where the map went.
  explicit TLocateToponymDlg(HWND parent);
  ~TLocateToponymDlg() override;
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The located point in map-window pixels, x = -1 when nothing was located.
  POINT located = {-1, -1};

 private:
  BOOL Open();
  void FillFamily();
  void ListFromIndex();
  void OnSearch();
  void OnThemeNotify(short code);
  void ReloadScales(short mode);
  // Moves the map to the selected toponym: TRUE when it went there.
  BOOL Locate();
  void End(short result);

  TToponymBase& store;
  TThemeList themes;
  TScaleList scales;
  HGLOBAL addresses = 0;  // 200 addresses of the listed toponyms
  BOOL listed = FALSE;    // in the main window's notification list
};

class TToponymChoiceDlg : public TModalDlg {
 public:
  // The toponyms of chosen's name in the current family, shown at the scale list's selection.
  TToponymChoiceDlg(TScaleList& scales, TToponymBase& store, POINT* located, BYTE theme,
                    DWORD chosen);
  ~TToponymChoiceDlg() override;
  // Runs dialog 128: 1 OK (the map at the last toponym shown), 0 Cancel.
  short Run(HWND owner);
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  short Index() const { return index; }
  short Count() const { return count; }
  short Stepping() const { return stepping; }

 private:
  enum { StepStopped = 0, StepForward = 1, StepBackward = 2, TimerId = 100 };
  BOOL Open();
  void Show();
  BOOL Step(short delta);
  void StartStepping(short direction);
  void StopStepping();
  void OnIndexScroll(WORD code, short position);
  void OnPeriodScroll(WORD code, short position);

  TScaleList& scales;
  TToponymBase& store;
  POINT* located;
  TNavPosition position = {0, 0.0f, 0};
  BOOL positionPending = TRUE;
  BYTE theme;
  DWORD chosen;
  HGLOBAL block = 0;  // the addresses, grown by 200 at a time
  short index = 0, count = 0;
  short stepping = StepStopped;
  short period = 5;  // seconds
};

// The main window's commands: the family editor (then the menus), the import, the locate dialog.
void CmToponymFamily(TAppWindow& app, LPARAM);
void CmToponymImport(TAppWindow& app, LPARAM);
void CmLocateToponym(TAppWindow& app, LPARAM);
