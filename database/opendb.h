// Dialog 131 "Open - Data Base" (File > Open) over the user base's document: its logic, and the
// dialog procedure that drives it (edit 441, static 241, directory list 242, OK and Cancel).
#pragma once

#include <windows.h>

#include "vokres.h"
#include "winbase.h"

class TUserDb;

class TOpenDbDlg : public TDirListDlg {
 public:
  enum { FilesPresent = 1, IdNotEmpty = 2 };
  explicit TOpenDbDlg(TUserDb& db) : db(db) { id[0] = 0; }

  // Runs dialog 131 owned by owner: 0 opened, 0x7FFE cancelled, 0x7FFF refused.
  int Run(HWND owner);
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // At initialisation, in the current directory: 0x7FFF when the base is open already; else 0 with
  // the identifier shown taken from the user task and the files checked.
  int Init(LPCSTR currentDir);
  // After a directory change: enable bit 1 follows the check of the files in dir (no message).
  void OnDirChange(LPCSTR dir);
  // The identifier typed: enable bit 2 = not empty.
  void OnIdChange(LPCSTR text);
  BOOL OkEnabled() const { return (enable & (FilesPresent | IdNotEmpty)) == (FilesPresent | IdNotEmpty); }
  // OK in directory dir: 0 opened (the dialog ends with 0); 0x7FFE the identifier cannot be stored
  // (the task has an open database); -1 the open failed (message shown, directory and identifier
  // restored, the dialog stays open; after DB_USERINUSE, IdInUse is set and the identifier is to be
  // selected again).
  int OnOk(LPCSTR dir);
  LPCSTR Id() const { return id; }
  WORD EnableBits() const { return enable; }
  BOOL IdInUse() const { return idInUse; }

 private:
  BOOL InitDialog();
  void CurrentDir(LPSTR buffer, int size);
  void UpdateOk();

  char id[10];
  HWND okButton = 0;
  WORD enable = 0;
  BOOL idInUse = FALSE;
  TUserDb& db;
};
