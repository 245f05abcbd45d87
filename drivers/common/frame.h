// The exchange every driver makes with its player: empty both queues, write one command, read the
// reply one byte at a time until it is complete or its time-out has passed. Drivers keep no state;
// everything here works on the caller's buffers.
#pragma once

#include "player.h"

enum { COMMAND_SIZE = 128, REPLY_SIZE = 256 };

// A command being built (at most COMMAND_SIZE bytes; what does not fit is dropped and marks the
// command as bad, which the exchange answers with prWriteFailed).
struct TCommand {
  BYTE bytes[COMMAND_SIZE];
  int length;
  BOOL overflow;

  TCommand() : length(0), overflow(FALSE) {}
  void Add(BYTE b);
  void Add(LPCSTR text);
  // The decimal digits of n, unsigned or as a signed 32-bit number.
  void AddUnsigned(DWORD n);
  void AddSigned(LONG n);
};

// Writes the decimal digits of n and a NUL into out (at least 11 bytes); returns the digit count.
int FormatUnsigned(LPSTR out, DWORD n);

// When a reply is complete: after `count` bytes, or once `terminator` (0-255) has been stored;
// -1 leaves either test out. With skipNul, NUL bytes are read but not stored.
struct TReplyEnd {
  int count;
  int terminator;
  BOOL skipNul;
};

// What came back. data is zero-filled past length and data[REPLY_SIZE - 1] is always 0.
struct TReply {
  BYTE data[REPLY_SIZE];
  int length;
  BOOL timedOut;  // the time-out passed while nothing was arriving
  BOOL overrun;   // REPLY_SIZE - 1 bytes came and the reply was still not complete
};

// One exchange on port. FlushComm both queues, write cmd, then, unless seconds is 0, read until the
// reply is complete. Returns prOk when the reply is complete or none is awaited (seconds 0),
// prWriteFailed when the command is bad or not written whole (nothing is read), prReadFailed on a
// time-out or an overrun (reply says which, and holds what came). The time-out runs from the
// command, but the clock is read only while nothing arrives: a player that keeps sending is stopped
// by the end of the buffer instead.
WORD Exchange(int port, const TCommand& cmd, WORD seconds, const TReplyEnd& end, TReply& reply);

// Waits until GetCurrentTime() has passed its start value by more than ms.
void BusyWait(DWORD ms);

// Bounds a repetition of exchanges: Expired() once more than ms have gone since construction.
class TRepeatLimit {
 public:
  explicit TRepeatLimit(DWORD ms);
  BOOL Expired() const;

 private:
  DWORD m_start;
  DWORD m_ms;
};

// The repeated status inquiries of a driver give up after this long, with prReadFailed.
enum { REPEAT_LIMIT_MS = 60000 };

// Frame arguments.
inline BOOL IsNoFrame(ULONG_PTR a) { return DWORD(a) == NO_FRAME; }
inline BOOL IsTimeCodeTarget(ULONG_PTR a) { return (DWORD(a) & FRAME_TIMECODE) != 0; }
inline DWORD FrameOf(ULONG_PTR a) { return DWORD(a) & ~FRAME_TIMECODE; }
// The number a time-code player is addressed by: FRTOTM of the frame for a time-code target, the
// argument itself for a frame target. Needs Tessary (FRTOTM).
DWORD PlayerAddress(ULONG_PTR a);

// Copies len bytes of src (stopping at a NUL) into the caller's frame-text buffer with a NUL.
// prOk, or prReadFailed with the buffer untouched when the text would not fit FRAME_TEXT_SIZE.
WORD PutFrameText(LPSTR dst, const BYTE* src, int len);
// Copies at most DISC_ID_SIZE - 1 bytes of src (stopping at a NUL) into the identifier buffer.
void PutDiscId(LPSTR dst, const BYTE* src, int len);
// Ends opReadFrame on a player that answers in time codes on time-code discs: when the disc flags
// in *lengthOut lack DISC_FRAMES, text is rewritten by TMTOFR into the frame count; then *lengthOut
// is the text length. Needs Tessary (TMTOFR).
void PutFrameCount(LPSTR text, WORD* lengthOut);
