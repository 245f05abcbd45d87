// The last steps: the overlay board test, the main program's INI keys and its Program Manager group
// and item.
#pragma once

#include "instfw.h"

// Tests the board through "VW.DLL" and sets BoardModel ("Bravado16" or "Bravado8"); every problem
// is a warning. The result does not stop the installation.
void BoardTest(HWND owner);

// The main program's INI file: the Windows directory + "Vok.Ini".
void IniPath(char* out, int size);
// Writes the directories and the board model of the options chosen.
void WriteIniKeys();

// The raw DDE client of Program Manager.
class TProgMan : public TWindow {
 public:
  enum { NONE = 0, INITIATE = 992, EXECUTE = 1000 };
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  short Register() override;
  short Create() override;

  // Broadcasts the initiate: TRUE when a server answered.
  BOOL Initiate();
  // Sends one command and waits up to 3000 ms for its acknowledgement: FALSE when there is no
  // server, a command is still pending, or the post failed.
  BOOL Execute(LPCSTR command);

  HWND server = 0;
  WORD state = NONE;
};

// Hides the main window, then creates the group and the program's item: FALSE (after message 142)
// when no Program Manager answers.
BOOL AddProgramItem(HWND main);
