// The library's global state: one copy for every task that uses the library.
#pragma once

#include "ctldefs.h"

class TCustmCtl;

struct TResLib {
  HINSTANCE task;     // instance of the task that registered it
  HINSTANCE library;
};

struct TQuorlibState {
  HINSTANCE instance = 0;
  HINSTANCE faceLib = 0;  // 0 when it could not be loaded
  HFONT listFont = 0;
  TCustmCtl* objects = nullptr;  // newest first
  TResLib resLibs[8] = {};
  int resLibCount = 0;
  HWND savedCapture = 0;  // the capture holder when a button took the capture
  WORD orderBoxKey = 0;   // the key an order box holds (Shift, Ctrl or space)
  // Message box: the task and variable of SETMSGBOXPARAM, the dialog class style while shown.
  HTASK boxTask = 0;
  HWND* boxVariable = nullptr;
  WORD savedClassStyle = 0;
};

TQuorlibState& Ql();

// The calling task's instance (the program's), 0 when no program runs.
HINSTANCE TaskInstance();

// Length of the family word "Sculpa" heading every class name.
constexpr int CLASS_LETTER = 6;
