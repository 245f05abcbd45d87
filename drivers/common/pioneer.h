// The two Pioneer protocols: the ASCII commands of the LD-V8000 (Ostrel) and the byte codes of the
// LD-V6000A (Fennick).
#pragma once

#include "frame.h"

// LD-V8000: ["FR" before the number of SM and SE] [digits of n] command CR. The reply runs to its
// CR; NULs are not kept.
void OstrelBuild(LPCSTR command, DWORD n, TCommand& cmd);
// The reply judged from its first character ('P' skipped): 'E' and two digits an error number,
// 'R', '#', a digit or 'X' done, anything else (an empty reply too) prReadFailed.
WORD OstrelParse(const TReply& reply);
// One command (n NO_FRAME for none); reply, when given, receives what came.
WORD OstrelSend(int port, LPCSTR command, DWORD n = NO_FRAME, WORD seconds = 1, TReply* reply = nullptr);
// The text of a ?F or ?P reply: without its leading '0's and its final CR, at most size - 1 bytes.
// FALSE when it does not fit.
BOOL OstrelText(const TReply& reply, LPSTR text, int size);
// The disc flags of a ?D reply.
WORD OstrelDiscFlags(const TReply& reply);
// Judges a ?U reply after its exchange gave result: the identifier of characters 120-127 when they
// begin with the product prefix, else prNoReply; results other than prOk and prWriteFailed stay.
WORD OstrelUserData(WORD result, const TReply& reply, LPSTR id);

// LD-V6000A: the digits of n as code bytes, the command, then the status request unless the
// command is one (0xD5) or the frame request (0xD3).
enum { FENNICK_STATUS = 0xD5, FENNICK_FRAME = 0xD3 };
void FennickBuild(BYTE code, DWORD n, TCommand& cmd);
// The result told by reply byte 1.
WORD FennickParse(const TReply& reply);
// One command; state, when given, receives the three reply bytes of 0xF1 and 0xD5 (zeros unless
// the result is prOk). 0x3D and 0xE7 are followed by a 440 ms wait whatever their result.
WORD FennickSend(int port, BYTE code, DWORD n = NO_FRAME, WORD seconds = 1, BYTE* state = nullptr);
// 0xD3, then the status request; text receives the frame number as decimal text.
WORD FennickReadFrame(int port, LPSTR text);
