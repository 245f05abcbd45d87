// Locks, named transactions and the lock timer of the user base.
//
// Writers begin their transaction, take their locks repeating each request until it is granted,
// and end the transaction, which frees those locks. A writer whose create, write, connect, delete
// or key-store step fails aborts instead, so that no half change is kept. Readers outside
// transactions lock an item only when it is free, try once, and free only what they took.
//
// The lock timer serves the shared mode: a window holding locks registers a TLockClient; after
// five minutes (ten 30-second ticks) without user activity its owner is told to give up.
#pragma once

#include <windows.h>

#include "dbui.h"
#include "vista/vista.h"

class TDatabase;

// Lock spaces of the engine.
enum TLockSpace { LS_RECORD, LS_SET, LS_KEY };

// Begins transaction n ("001".."035") in the database's task: the engine status.
int BeginTransaction(TDatabase& db, int n);
// Ends it, or aborts it when failed is true (the engine status of the end or abort).
int EndTransaction(TDatabase& db, BOOL failed);
// True when an engine status of a write step means the step failed (statuses 1 and 2, which
// callers test as outcomes, and 0 are not failures).
inline BOOL StepFailed(int status) { return status < 0; }

// Locks item (record type, set or key) with kind, repeating while the engine refuses: the final
// engine status.
int LockWait(TDatabase& db, TLockSpace space, WORD item, char kind);
// A group request, repeated while refused.
int LockGroupWait(TDatabase& db, int count, const VS_LOCKREQ* requests);
// A reader's lock: when the item is free for this task, locks it 'r' once and sets *taken.
// 0 (locked now, or already held and used as it is), VS_LOCKED when refused, or an engine error.
int ReadLockIfFree(TDatabase& db, TLockSpace space, WORD item, BOOL* taken);
// Frees a lock this task holds on item: the engine status.
int FreeLock(TDatabase& db, TLockSpace space, WORD item);

// Caption 64, message 80 for a write lock ('w'), else 79, with the kind string (83-87, or 64);
// information icon. The button pressed.
int LockFailedMessage(WORD kind, char lockKind);

class TLockClient {
 public:
  // kind: string id of the data the owner locks (83-87, 64); owner: the window told of the ticks.
  TLockClient(WORD kind, HWND owner) : kind(kind), owner(owner) {}
  ~TLockClient() { Stop(); }
  TLockClient(const TLockClient&) = delete;
  TLockClient& operator=(const TLockClient&) = delete;

  // Makes the client current and its timer run (only while the user base is open shared). TRUE
  // when its timer runs or the base is not shared; FALSE when the timer cannot be had.
  BOOL Start();
  // Takes the client off the timer list; the next one, if any, gets the timer.
  void Stop();
  // An operation of the user: the current client's idle ticks start again.
  void ResetIdle();
  BOOL IsRunning() const { return timer != 0; }
  HWND OwnerWindow() const { return owner; }
  short IdleTicks() const { return idleTicks; }
  void PushFront();
  void Unlink();
  void KillTimer();

  static TLockClient* Head();
  // The handle word of the message box shown at the moment (0 when none).
  static HWND* MessageBoxHandle();
  // The 30-second tick of the current client.
  static void CALLBACK TimerProc(HWND, UINT, UINT, DWORD);

 private:
  WORD kind;
  short idleTicks = 0;
  UINT timer = 0;
  HWND owner;
  TLockClient* next = nullptr;
};
