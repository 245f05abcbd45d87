// Import of toponym files ("*.top"): one toponym a line, latitude TAB longitude TAB name, in the
// datum chosen in dialog 114. The whole file is verified first, the free disk space estimated,
// then every line becomes a TOPONYM of the chosen family in one transaction and the family's
// alphabetical index is rebuilt.
#pragma once

#include <windows.h>

#include "progress.h"
#include "winbase.h"

// One line of a toponym file (the newline, if any, included): 1 with the toponym's latitude,
// longitude (degrees) and name (47 bytes), 0 for a blank line, IDS_TOPOCOORDS when a number is
// missing, not finite or off the sphere, IDS_TOPOFORMAT when the name is empty or longer than 46
// characters.
short ParseToponymLine(LPCSTR line, double* latitude, double* longitude, LPSTR name);

// The bytes an import needs for that many read attempts (the toponym lines plus one).
DWORD ToponymImportSpace(DWORD attempts);

// Imports the file at path (shown in messages as shownName) into the named family, created when
// missing, with the datum: 0 done, or the string id of the error whose message was shown
// (IDS_TOPOFORMAT and IDS_TOPOCOORDS before anything is written; IDS_NODISKSPACE for too little
// free space, or a disk full during the import; IDS_LOCKWRITE for another engine failure).
// Toponyms inserted before a failure of the import pass stay, with the family's index rebuilt.
// inserted (optional) receives the number of toponyms added.
short ImportToponymFile(LPCSTR path, LPCSTR shownName, LPCSTR family, short datum,
                        TProgressDlg& progress, LONG* inserted = nullptr);

// Dialog 114 "Import - Toponyms": a family, a datum and a "*.top" file.
class TImportToponymsDlg : public TDirListDlg {
 public:
  // Runs the dialog over owner: 1 when a file was imported (or the disk is too full to try), 0
  // cancelled.
  explicit TImportToponymsDlg(HWND owner);
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Open();
  void ListTopFiles();
  void UpdateOk();
  void OnOk();
  void End(short result);

  TProgressDlg progress{0};
  char family[40] = "";
  BOOL familyChosen = FALSE;
  BOOL fileChosen = FALSE;
};
