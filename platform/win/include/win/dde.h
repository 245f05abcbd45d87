// Raw DDE messages, with the Windows 3.1 lParam packing:
//   WM_DDE_INITIATE  wParam client, lParam MAKELONG(aApplication, aTopic)
//   WM_DDE_ACK       to an initiate: MAKELONG(aApplication, aTopic);
//                    to an execute: MAKELONG(wStatus, hCommands)
//   WM_DDE_EXECUTE   wParam client, lParam MAKELONG(0, hCommands)
//   WM_DDE_TERMINATE wParam sender, lParam 0
// Atoms are global atoms; command blocks GMEM_DDESHARE global blocks, freed by their sender.
#pragma once

#include "win/types.h"
#include "win/user_defs.h"

// The WM_DDE_* message numbers are USER's (win/user_defs.h).

// wStatus bits of WM_DDE_ACK.
typedef struct tagDDEACK {
  WORD bAppReturnCode : 8;
  WORD reserved : 6;
  WORD fBusy : 1;
  WORD fAck : 1;
} DDEACK;
