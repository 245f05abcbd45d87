/*
 * Sends framed text commands to a player over a port and turns the answers into TPlayer result
 * codes. PanaSend carries the traffic: it builds the frame, exchanges it and, when an answer was
 * awaited, hands the bytes to PanaParse. PanaOperate maps operation codes to command letters, and
 * its helpers for the tray and the frame number also look into the raw reply themselves. Nothing
 * is kept between calls, so the caller passes the port, and whether the player has a lock, each
 * time.
 */
#include "panasonic.h"

#include <string.h>

void PanaBuild(LPCSTR letters, DWORD n, TCommand& cmd) {
  cmd.Add(BYTE(PANA_STX));
  cmd.Add(letters);
  if (n != NO_FRAME) {
    cmd.AddUnsigned(n);
    cmd.Add(BYTE(':'));
  }
  cmd.Add(BYTE(PANA_ETX));
}

static BOOL IsDigit(BYTE c) { return c >= '0' && c <= '9'; }

static WORD PanaError(const BYTE* digits) {
  // Anything but two digits, such as a number cut short, counts as a failed read.
  if (!IsDigit(digits[0]) || !IsDigit(digits[1])) return TPlayer::prReadFailed;
  switch ((digits[0] - '0') * 10 + (digits[1] - '0')) {
    case 1: return TPlayer::prDiskCapacity;
    case 2: return TPlayer::prUnreadableDisc;
    case 3: return TPlayer::prNoDisc;
    case 4: return TPlayer::prSearchTimeout;
    case 5: return TPlayer::prSemiconductors;
    case 6: return TPlayer::prFocus;
    case 7: return TPlayer::prMotor;
    case 8: return TPlayer::prHeadLocked;
    case 12: return TPlayer::prFog;
    case 17: return TPlayer::prLoadFailed;
    case 18: return TPlayer::prHeatDamage;
    case 20: return TPlayer::prBufferFull;
    case 21: return TPlayer::prTransmission;
    case 36: return TPlayer::prBattery;
    default: return TPlayer::prReadFailed;
  }
}

WORD PanaParse(const TReply& reply) {
  // data[REPLY_SIZE - 1] is always 0, so every walk below ends inside the buffer.
  const BYTE* r = reply.data;
  // Becomes TRUE once one item is recognised; a 0 before that means nothing came, hence
  // prWriteFailed. STX 'P' 'F' ETX moves i from 0 to 4, where the 0 then gives prOk.
  BOOL judged = FALSE;
  int i = 0;
  while (i < REPLY_SIZE) {
    BYTE c = r[i];
    if (c == 0) return judged ? TPlayer::prOk : TPlayer::prWriteFailed;
    if (c == PANA_ACK) {
      // An acknowledge followed by CR takes three bytes: the one after the CR is skipped unseen,
      // as it is after a CR on its own.
      i += (i + 1 < REPLY_SIZE && r[i + 1] == '\r') ? 3 : 1;
    } else if (c == '\r') {
      i += 2;
    } else if (c == PANA_NAK) {
      return i + 2 < REPLY_SIZE ? PanaError(r + i + 1) : WORD(TPlayer::prReadFailed);
    } else if (c == PANA_STX) {
      if (i + 3 >= REPLY_SIZE) return TPlayer::prReadFailed;
      BYTE letter = r[i + 1];
      if (letter == 'E') return PanaError(r + i + 2);
      if ((letter == 'I' && r[i + 2] == 'R') || (letter == 'N' && r[i + 2] == 'O')) {
        if (letter == 'I' && i + 8 < REPLY_SIZE && memcmp(r + i + 3, "*****", 5) == 0)
          return TPlayer::prNoReply;
        while (i < REPLY_SIZE && r[i] != PANA_ETX) ++i;
        ++i;
      } else {
        // An echo is STX, two letters and ETX, four bytes; one that starts with 'Z', such as
        // "ZEJ", has three letters and takes five.
        i += letter == 'Z' ? 5 : 4;
      }
    } else {
      return TPlayer::prReadFailed;
    }
    judged = TRUE;
  }
  return judged ? TPlayer::prOk : TPlayer::prWriteFailed;
}

BOOL PanaText(const TReply& reply, char letter, LPSTR text, int size, BOOL cut) {
  const BYTE* r = reply.data;
  int i = 0;
  while (i < reply.length && r[i] != BYTE(letter)) ++i;
  if (i < reply.length) ++i;
  while (i < reply.length && r[i] == '0') ++i;
  // With letter 'O', the reply STX "NO00123" ETX gives n = 3 and the text "123". All zeros, or a
  // reply without the letter, give an empty text and TRUE.
  int n = 0;
  while (i + n < reply.length && r[i + n] != PANA_ETX) ++n;
  if (n >= size) {
    if (!cut) return FALSE;
    n = size - 1;
  }
  memcpy(text, r + i, n);
  text[n] = 0;
  return TRUE;
}

WORD PanaSend(int port, LPCSTR letters, DWORD n, WORD seconds, TReply* replyOut) {
  TCommand cmd;
  PanaBuild(letters, n, cmd);
  TReplyEnd end = {-1, PANA_ETX, TRUE};
  TReply local;
  TReply& reply = replyOut ? *replyOut : local;
  WORD r = Exchange(port, cmd, seconds, end, reply);
  // With seconds 0 no answer was awaited, so there is nothing to judge.
  if (r != TPlayer::prOk || seconds == 0) return r;
  return PanaParse(reply);
}

WORD PanaPowerOn(int port) {
  WORD r = PanaSend(port, "ON", 8);
  if (r != TPlayer::prOk) r = PanaSend(port, "ON", 8);
  return r;
}

WORD PanaRelease(int port, BOOL hasLock) {
  // Still, unlock, off: each goes out only if the one before succeeded, yet the caller gets prOk
  // whatever happens.
  WORD r = PanaSend(port, "AC", NO_FRAME, 4);
  if (r == TPlayer::prOk && hasLock) r = PanaSend(port, "OL", 0);
  if (r == TPlayer::prOk) PanaSend(port, "OF");
  return TPlayer::prOk;
}

static WORD OpenTray(int port) {
  TReply reply;
  WORD r = PanaSend(port, "PS", NO_FRAME, 1, &reply);
  if (r != TPlayer::prOk) return r;
  const BYTE* z = (const BYTE*)memchr(reply.data, 'Z', reply.length);
  // The tray state has to be read from the raw reply, since PanaParse skips over it. EJ is sent
  // only when the tray is not already reported ejected, and its answer is not awaited.
  BOOL ejected = z && z + 2 < reply.data + REPLY_SIZE && z[1] == 'E' && z[2] == 'J';
  if (!ejected) PanaSend(port, "EJ", NO_FRAME, 0);
  return r;
}

static WORD ReadFrame(int port, LPSTR text, WORD* length) {
  TReply reply;
  WORD r = PanaSend(port, "NO@", NO_FRAME, 1, &reply);
  if (r != TPlayer::prOk) return r;
  // A number too long for the buffer is refused, because a shortened one would name another frame.
  if (!PanaText(reply, 'O', text, FRAME_TEXT_SIZE, FALSE)) return TPlayer::prReadFailed;
  *length = WORD(strlen(text));
  return TPlayer::prOk;
}

WORD PanaOperate(WORD op, int port, ULONG_PTR a, ULONG_PTR b, BOOL hasLock) {
  switch (op) {
    case TPlayer::opRelease: return PanaRelease(port, hasLock);
    case TPlayer::opReversePlay: return PanaSend(port, "PR");
    case TPlayer::opPlay:
      // With a stop frame the player answers when it gets there: nothing is awaited.
      return IsNoFrame(a) ? PanaSend(port, "PF") : PanaSend(port, "PF", DWORD(a), 0);
    case TPlayer::opSpeedReverse: return PanaSend(port, "FR", DWORD(a));
    case TPlayer::opSpeedForward: return PanaSend(port, "FF", DWORD(a));
    case TPlayer::opSpeed2Reverse: return PanaSend(port, "LR", DWORD(a));
    case TPlayer::opSpeed2Forward: return PanaSend(port, "LF", DWORD(a));
    case TPlayer::opStepReverse: return PanaSend(port, "TR");
    case TPlayer::opStepForward: return PanaSend(port, "TF");
    case TPlayer::opScanReverse: return PanaSend(port, "CR");
    case TPlayer::opScanForward: return PanaSend(port, "CF");
    case TPlayer::opSearch: return PanaSend(port, "SR", DWORD(a), 3);
    case TPlayer::opStill: return PanaSend(port, "AC");
    case TPlayer::opOn: return PanaSend(port, "ON", 8);
    case TPlayer::opOff: return PanaSend(port, "OF");
    case TPlayer::opPanelLock: return hasLock ? PanaSend(port, "OL", DWORD(a)) : WORD(TPlayer::prOk);
    case TPlayer::opOpenTray: return OpenTray(port);
    case TPlayer::opReadFrame: return ReadFrame(port, (LPSTR)a, (WORD*)b);
    // 0 is not one of the TPlayer results; opInit ends here too.
    default: return 0;
  }
}
