// The framed ASCII protocol of the Panasonic players (Pellix, Varkel): STX, the command letters,
// the number's digits and ':' when there is one, ETX. The reply runs to its ETX; NULs are not kept.
#pragma once

#include "frame.h"

enum { PANA_STX = 0x02, PANA_ETX = 0x03, PANA_ACK = 0x06, PANA_NAK = 0x15 };

void PanaBuild(LPCSTR letters, DWORD n, TCommand& cmd);
// The reply judged from its first byte: acknowledges, line ends, echoes and data replies are
// skipped; an error number or a refusal gives its result; prNoReply for an identifier inquiry
// answered "*****".
WORD PanaParse(const TReply& reply);
// The text of a data reply ("NO@", "IR"): after the first `letter`, leading '0's skipped, cut at
// the ETX, at most size - 1 characters (cut = TRUE) or FALSE when longer (cut = FALSE).
BOOL PanaText(const TReply& reply, char letter, LPSTR text, int size, BOOL cut);
// One command (n NO_FRAME for none); reply, when given, receives what came.
WORD PanaSend(int port, LPCSTR letters, DWORD n = NO_FRAME, WORD seconds = 1, TReply* reply = nullptr);

// The operations both drivers share; hasLock: the player has the panel lock (OL).
WORD PanaRelease(int port, BOOL hasLock);
WORD PanaOperate(WORD op, int port, ULONG_PTR a, ULONG_PTR b, BOOL hasLock);
// ON 8, sent again once when it fails.
WORD PanaPowerOn(int port);
