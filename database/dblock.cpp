/*
 * Wraps the engine's lock and transaction calls for one database and runs the idle timer behind
 * the locks of the shared user base. Clients form a list whose head is the one with the running
 * timer; starting another client moves the timer to it, and stopping it hands the timer back to
 * the next. TimerProc counts the head's ticks, and at the limit it empties the whole list and
 * tells each owner whose window still exists to give up.
 */
#include "dblock.h"

#include "database.h"
#include "dbconst.h"
#include "framewk.h"
#include "vokres.h"

namespace {

TLockClient* head = nullptr;
BOOL expiring = FALSE;
HWND messageBox = 0;

// Ten ticks of 30 seconds make the 5 minutes named in the message, and the warning sounds at tick
// 8, after 4 minutes. TimeoutMinutes is text only, so change it together with the ticks.
enum { TickMs = 30000, WarnTick = 8, TimeoutTick = 10, TimeoutMinutes = 5 };

int Lock(TDatabase& db, TLockSpace space, WORD item, char kind) {
  switch (space) {
    case LS_RECORD:
      return VsRecLock(item, kind, db.Area(), db.DbNumber());
    case LS_SET:
      return VsSetLock(item, kind, db.Area(), db.DbNumber());
    default:
      return VsKeyLock(item, kind, db.Area(), db.DbNumber());
  }
}

int Status(TDatabase& db, TLockSpace space, WORD item, char* kind) {
  switch (space) {
    case LS_RECORD:
      return VsRecLockStatus(item, kind, db.Area(), db.DbNumber());
    case LS_SET:
      return VsSetLockStatus(item, kind, db.Area(), db.DbNumber());
    default:
      return VsKeyLockStatus(item, kind, db.Area(), db.DbNumber());
  }
}

BOOL BaseShared() { return UserDb.IsOpen() && UserDb.OpenMode() == 's'; }

}  // namespace

int BeginTransaction(TDatabase& db, int n) { return VsTxBegin(TransactionId(n), db.Area()); }

int EndTransaction(TDatabase& db, BOOL failed) {
  return failed ? VsTxAbort(db.Area()) : VsTxEnd(db.Area());
}

// Only VS_LOCKED repeats the request; another error ends the wait. Yield lets other programs run
// between attempts, so that a holder among them can release the lock.
int LockWait(TDatabase& db, TLockSpace space, WORD item, char kind) {
  int r;
  while ((r = Lock(db, space, item, kind)) == VS_LOCKED) Yield();
  return r;
}

int LockGroupWait(TDatabase& db, int count, const VS_LOCKREQ* requests) {
  int r;
  while ((r = VsLockGroup(short(count), requests, db.Area(), db.DbNumber())) == VS_LOCKED) Yield();
  return r;
}

int ReadLockIfFree(TDatabase& db, TLockSpace space, WORD item, BOOL* taken) {
  *taken = FALSE;
  char kind = 0;
  int r = Status(db, space, item, &kind);
  if (r != 0) return r;
  // A lock is already held here: the result is 0 with *taken FALSE, so the caller may read but
  // must not free it.
  if (kind != 'f') return 0;
  r = Lock(db, space, item, 'r');
  if (r == 0) *taken = TRUE;
  return r;
}

int FreeLock(TDatabase& db, TLockSpace space, WORD item) {
  switch (space) {
    case LS_RECORD:
      return VsRecFree(item, db.Area(), db.DbNumber());
    case LS_SET:
      return VsSetFree(item, db.Area(), db.DbNumber());
    default:
      return VsKeyFree(item, db.Area(), db.DbNumber());
  }
}

int LockFailedMessage(WORD kind, char lockKind) {
  char format[128], what[40], text[200], caption[32];
  LoadString(hInst, lockKind == 'w' ? IDS_LOCKWRITE : IDS_LOCKREAD, format, sizeof format);
  LoadString(hInst, kind, what, sizeof what);
  wsprintf(text, format, (LPCSTR)what);
  LoadString(hInst, IDS_DATABASE, caption, sizeof caption);
  return DbMessageBox(0, text, caption, MB_ICONINFORMATION);
}

// --- the lock timer ---

TLockClient* TLockClient::Head() { return head; }
HWND* TLockClient::MessageBoxHandle() { return &messageBox; }

// The client must not be in the list yet, or the chain could loop; Start calls Unlink first.
void TLockClient::PushFront() {
  next = head;
  head = this;
}

void TLockClient::Unlink() {
  for (TLockClient** p = &head; *p; p = &(*p)->next)
    if (*p == this) {
      *p = next;
      break;
    }
  next = nullptr;
}

void TLockClient::KillTimer() {
  if (timer) DbUi.killTimer(owner, timer);
  timer = 0;
}

BOOL TLockClient::Start() {
  if (!BaseShared()) return TRUE;
  if (timer) {
    ResetIdle();
    return TRUE;
  }
  // Read before PushFront changes head: the explanation is shown for the first client, not for
  // those stacked on it.
  BOOL wasEmpty = head == nullptr;
  if (head != this) {
    if (head) head->KillTimer();
    Unlink();
    PushFront();
  }
  idleTicks = 0;
  timer = DbUi.setTimer(owner, TickMs, TimerProc);
  if (wasEmpty) {
    char format[256], what[40], text[400], caption[32];
    LoadString(hInst, IDS_LOCKTIMER, format, sizeof format);
    LoadString(hInst, kind, what, sizeof what);
    wsprintf(text, format, (LPCSTR)what, TimeoutMinutes);
    LoadString(hInst, IDS_DATABASE, caption, sizeof caption);
    DbMessageBox(owner, text, caption, MB_ICONINFORMATION);
  }
  return timer != 0;
}

void TLockClient::Stop() {
  // During expiry TimerProc empties the list itself; a Stop going further would give a new timer
  // to a client about to be dismissed.
  if (expiring) return;
  KillTimer();
  Unlink();
  if (head && !head->timer) {
    head->idleTicks = 0;
    head->timer = DbUi.setTimer(head->owner, TickMs, TimerProc);
  }
}

void TLockClient::ResetIdle() {
  if (head == this && timer) idleTicks = 0;
}

void CALLBACK TLockClient::TimerProc(HWND, UINT, UINT, DWORD) {
  TLockClient* c = head;
  if (!c) return;
  if (++c->idleTicks < TimeoutTick) {
    if (c->idleTicks == WarnTick) DbUi.playWarning();
    // The owner gets the ticks left: 9 after the first, 2 at the warning, 1 at the last.
    DbUi.sendMessage(c->owner, UM_LOCKTICK, WPARAM(TimeoutTick - c->idleTicks), 0);
    return;
  }
  c->KillTimer();
  if (messageBox) DbUi.sendMessage(messageBox, WM_COMMAND, 255, 0);
  expiring = TRUE;
  while (head) {
    TLockClient* first = head;
    head = first->next;
    first->next = nullptr;
    first->KillTimer();
    // Posted, not sent, so an owner's reaction need not run inside this loop.
    if (DbUi.isWindow(first->owner)) DbUi.postMessage(first->owner, UM_LOCKTIMEOUT, 0, 0);
  }
  expiring = FALSE;
}
