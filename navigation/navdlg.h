// The Navigation Index dialog (dialog 129, menu CM_NAVINDEX): the indexes of a directory with the
// title and territory of the one selected; OK loads it, Cancel reloads the index shown before.
#pragma once

#include <windows.h>

#include "winbase.h"

class TAppWindow;
class TInternalDb;
class TNavigIndexDb;

class TNavIndexDlg : public TDirListDlg {
 public:
  TNavIndexDlg(TNavigIndexDb& index, TInternalDb& internalBase)
      : index(index), internalBase(internalBase) {
    keptName[0] = 0;
  }
  // Runs the dialog owned by owner: IDOK or IDCANCEL.
  short Run(HWND owner);
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The index in the current directory dir: its files tested (messages only with showMessages), the
  // index opened without navigating, the title and territory of its first INDEX_INFO read (128
  // bytes each), the index closed; the index's name and directory are put back. TRUE with a title.
  BOOL Examine(LPCSTR name, LPCSTR dir, BOOL showMessages, LPSTR title, LPSTR territory);

 private:
  BOOL InitDialog();
  void FillIndexes();
  void OnSelect();
  void OnOk();
  void OnCancel();
  void CurrentDir(LPSTR buffer, int size);
  void SelectedName(LPSTR buffer, int size);

  TNavigIndexDb& index;
  TInternalDb& internalBase;
  BOOL navigationWasOn = FALSE;
  char keptName[9];
};

// The menu command CM_NAVINDEX.
void CmNavIndex(TAppWindow& app, LPARAM lParam);
