/*
 * Holds the state the icon objects share: a flag word with the size mode and display bits, and a
 * copy of the display list's index. Hits elsewhere store positions in that copy, so replacing it
 * can make them stale unless the layers are reloaded. OnIconListChanged compares copy and list,
 * retakes the copy where they differ and repaints the map. ResetIcons returns both to their
 * initial state.
 */
#include "icons.h"

#include <cstring>

#include "appwnd.h"
#include "bitmaps.h"
#include "cartownd.h"
#include "database.h"
#include "dbconst.h"
#include "dblock.h"
#include "layerlst.h"
#include "vokres.h"
#include "vista/vista.h"

namespace {

WORD flags = IF_SHOWN;
HLOCAL snapshot = 0;
WORD snapshotCount = 0;

TIconDisplayEntry* Snapshot() {
  if (!snapshot) return nullptr;
  auto* e = (TIconDisplayEntry*)LocalLock(snapshot);
  LocalUnlock(snapshot);
  return e;
}

void RepaintMap() {
  if (CartoWnd && CartoWnd->GetHandle()) CartoWnd->Redraw(nullptr, 0);
}

}  // namespace

short IconSizeMode() { return short(flags & IF_SIZEMODE); }

void SetIconSizeMode(short mode, BOOL notify) {
  flags = WORD((flags & ~IF_SIZEMODE) | (mode & IF_SIZEMODE));
  TAppWindow* main = GetMainWnd();
  if (notify && main) SendMessage(main->GetHandle(), WM_COMMAND, WPARAM(0x410 + mode), -1);
  if (UserDb.IsOpen() && (flags & IF_SHOWN)) RepaintMap();
}

WORD IconFlags() { return flags; }

WORD SetIconFlags(WORD bits, BOOL on) {
  WORD was = WORD(flags & bits);
  flags = on ? WORD(flags | bits) : WORD(flags & ~bits);
  return was;
}

BOOL TakeIconSnapshot(BOOL restart) {
  FreeIconSnapshot();
  if (!HasIconList() || !AcquireIconIndex()) return FALSE;
  WORD n = IconIndexCount();
  // An empty list still gets a one-byte block, so a nonzero handle means a snapshot was taken,
  // even one without entries.
  snapshot = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, n ? n * sizeof(TIconDisplayEntry) : 1);
  if (snapshot) {
    if (n) std::memcpy(LocalLock(snapshot), IconIndexEntries(), n * sizeof(TIconDisplayEntry));
    if (n) LocalUnlock(snapshot);
    snapshotCount = n;
  }
  ReleaseIconIndex(FALSE);
  if (snapshot && restart && IconObjectsExist())
    if (TLayerList* l = CurrentLayerList()) l->Cycle(WORD(CY_SELECT + 2));
  return snapshot != 0;
}

short CompareIconSnapshot() {
  TIconDisplayEntry* s = Snapshot();
  if (!s) return 0;
  if (!HasIconList() || !IconIndexReady() || IconIndexCount() != snapshotCount ||
      !IconIndexEntries())
    return 1;
  TIconDisplayEntry* e = IconIndexEntries();
  // A differing stamp or flag only lowers the answer to 3 and the scan goes on, because a
  // differing address further along must still give 2.
  short answer = 4;
  for (WORD i = 0; i < snapshotCount; ++i) {
    if (e[i].address != s[i].address) return 2;
    if (e[i].stamp != s[i].stamp || e[i].flags != s[i].flags) answer = 3;
  }
  return answer;
}

void FreeIconSnapshot() {
  if (snapshot) LocalFree(snapshot);
  snapshot = 0;
  snapshotCount = 0;
}

BOOL HasIconListCopy() { return snapshot != 0; }

short IconSnapshotIndex(DWORD bitmap) {
  TIconDisplayEntry* e = Snapshot();
  if (!e) return -1;
  // The binary search needs the entries ascending by address taken as signed LONG, so 0x80000000
  // comes before 1.
  int lo = 0, hi = int(snapshotCount) - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    LONG a = LONG(e[mid].address);
    if (a == LONG(bitmap)) return short(mid);
    if (a < LONG(bitmap)) lo = mid + 1;
    else hi = mid - 1;
  }
  return -1;
}

void OnIconListChanged(WPARAM) {
  short c = CompareIconSnapshot();
  // With only stamps or flags changed (3) the positions still hold, so no reload is asked for; the
  // answers 0, 1 and 2 retake the snapshot with a restart. When the retake fails, the map is not
  // repainted.
  if (c == 4 || TakeIconSnapshot(c != 3)) RepaintMap();
}

LONG CountSetMembers(WORD set, DWORD owner) {
  if (!UserDb.IsOpen()) return COUNT_FAILED;
  BOOL taken = FALSE;
  if (ReadLockIfFree(UserDb, LS_SET, set, &taken) != 0) {
    LockFailedMessage(IDS_KIND_BITMAPS, 'r');
    return COUNT_FAILED;
  }
  uint32_t n = 0;
  LONG result = COUNT_FAILED;
  if (VsOwnerFromAddr(set, owner, UserDb.Area(), UserDb.DbNumber()) == 0 &&
      VsMemberCount(set, &n, UserDb.Area(), UserDb.DbNumber()) == 0)
    result = LONG(n);
  if (taken) FreeLock(UserDb, LS_SET, set);
  return result;
}

void ResetIcons() {
  FreeIconSnapshot();
  flags = IF_SHOWN;
}
