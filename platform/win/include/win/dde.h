// Raw DDE messages, with the Windows 3.1 lParam packing:
//   WM_DDE_INITIATE  wParam client, lParam MAKELONG(aApplication, aTopic)
//   WM_DDE_ACK       to an initiate: MAKELONG(aApplication, aTopic);
//                    to an execute: MAKELONG(wStatus, hCommands)
//   WM_DDE_EXECUTE   wParam client, lParam MAKELONG(0, hCommands)
//   WM_DDE_TERMINATE wParam sender, lParam 0
// Atoms are global atoms; command blocks GMEM_DDESHARE global blocks, freed by their sender.
#pragma once

#include "win/types.h"

#define WM_DDE_FIRST 0x03E0
#define WM_DDE_INITIATE (WM_DDE_FIRST)
#define WM_DDE_TERMINATE (WM_DDE_FIRST + 1)
#define WM_DDE_ADVISE (WM_DDE_FIRST + 2)
#define WM_DDE_UNADVISE (WM_DDE_FIRST + 3)
#define WM_DDE_ACK (WM_DDE_FIRST + 4)
#define WM_DDE_DATA (WM_DDE_FIRST + 5)
#define WM_DDE_REQUEST (WM_DDE_FIRST + 6)
#define WM_DDE_POKE (WM_DDE_FIRST + 7)
#define WM_DDE_EXECUTE (WM_DDE_FIRST + 8)
#define WM_DDE_LAST (WM_DDE_FIRST + 8)

// wStatus bits of WM_DDE_ACK.
typedef struct tagDDEACK {
  WORD bAppReturnCode : 8;
  WORD reserved : 6;
  WORD fBusy : 1;
  WORD fAck : 1;
} DDEACK;
