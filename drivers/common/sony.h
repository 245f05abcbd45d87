// The Sony single-byte protocol shared by Kestrin, Tesmor, Taloma and Dravon: the command framing,
// the reply rules, and the status, settle and tray sequences of the family.
#pragma once

#include "frame.h"

enum {
  SONY_ENTER = 0x40,
  SONY_ACK = 0x0A,
  SONY_COMPLETION = 0x01,
  SONY_NAK = 0x0B,
  SONY_STATUS = 'g',
  SONY_ADDRESS = 0x60,
  SONY_ID = 'y',
  SONY_LVR_ID = 0xE2,
};

enum TSonyModel { smKestrin, smTesmor, smTaloma, smDravon };

// Five status bytes of a 'g' reply.
struct TSonyStatus {
  BYTE s[5];
};

// Where an exchange puts what the special replies carry; every pointer may be null.
struct TSonyOut {
  TSonyStatus* status;  // 'g'
  LPSTR text;           // 0x60: the frame text (FRAME_TEXT_SIZE bytes)
  LPSTR id;             // 'y', 0xE2: the identifier (DISC_ID_SIZE bytes)
};

// The command byte, then each number that is not -1 as its digits and ENTER; the numbers are
// written signed for the LVR, unsigned for the others.
void SonyBuild(TSonyModel model, BYTE code, DWORD n1, DWORD n2, TCommand& cmd);
// Bytes awaited for a command.
int SonyReplyCount(const TCommand& cmd);
// The ordinary reply, judged from its first byte.
WORD SonyParse(TSonyModel model, const TReply& reply);
// Turns the exchange's result and the reply into the command's result, special replies first.
WORD SonyJudge(TSonyModel model, BYTE code, WORD exchanged, const TReply& reply, const TSonyOut& out);

// One command with up to two numbers (NO_FRAME for none) and its time-out in seconds.
WORD SonySend(TSonyModel model, int port, BYTE code, DWORD n1 = NO_FRAME, DWORD n2 = NO_FRAME,
              WORD seconds = 1, const TSonyOut& out = TSonyOut{});

// Polls 'g' while the player is busy (status[0] bit 4), at most 1000 times (then prWriteFailed);
// the model's no-disc, open and off states end it with their results. status holds the last reply.
WORD SonyStatusPoll(TSonyModel model, int port, TSonyStatus& status);
// Polls 'g' until the player has settled on a frame, at most 1001 times; failures end the poll and
// are not reported.
void SonySettle(TSonyModel model, int port);
// 0x60 into the caller's frame text; *length gets its length.
WORD SonyReadAddress(TSonyModel model, int port, LPSTR text, WORD* length);
// 't', then '*' when the panel unlock went through; an open tray counts as done.
WORD SonyOpenTray(TSonyModel model, int port);

// Operations 1-18 and above of the LDP-1200, LDP-1450 and LVR drivers (opInit is each driver's own).
// opSearch sends 'C' a (T5) with a as given: the caller converts a time-code target.
WORD SonyOperate(TSonyModel model, WORD op, int port, ULONG_PTR a, ULONG_PTR b);
