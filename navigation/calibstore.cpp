/*
 * Counts, reads, writes and deletes calibrations through the engine's current record and current
 * set owner. The readers and DeleteCalibration call CountMembers first, because it also sets the
 * owner from which their member walk starts. ReadDiscFormats prepares items with unset points,
 * ReadCalibFormats then fills their images, and WriteCalibration stores those images again. Items
 * and members are paired by position alone, so the order of the items must not change in between.
 */
#include "calibstore.h"

#include <cstring>
#include <initializer_list>

#include "database.h"
#include "dbconst.h"
#include "vista/vista.h"

namespace {

// The head of a VIDEODISC_FORMATS member.
#pragma pack(push, 1)
struct TDiscFormat {
  float format;
  LONG frame;
};
#pragma pack(pop)
static_assert(sizeof(TDiscFormat) == 8);

// A closed base, a zero owner, an engine failure or a count too large for a short all give -1,
// which stays distinct from the 0 of an empty set.
short CountMembers(TDatabase& db, WORD set, DWORD owner) {
  uint32_t count = 0;
  if (!db.IsOpen() || !owner || VsOwnerFromAddr(set, owner, db.Area(), db.DbNumber()) != VS_OK ||
      VsMemberCount(set, &count, db.Area(), db.DbNumber()) != VS_OK || count > 0x7FFF)
    return -1;
  return short(count);
}

}  // namespace

// Each size is the mean of two opposite edges. With x values 10, 110, 12, 113 the width is (110 +
// 113 - 10 - 12) / 2 = 100.
void SetCalibSize(TCalibFormat& f) {
  const short(*p)[2] = f.points;
  f.width = short((p[1][0] + p[3][0] - p[0][0] - p[2][0]) / 2);
  f.height = short((p[2][1] + p[3][1] - p[0][1] - p[1][1]) / 2);
}

void EncloseCalibPoints(WORD rect[4], const TCalibFormat& f) {
  const short(*p)[2] = f.points;
  for (int i : {0, 2})
    if (WORD(p[i][0]) < rect[0]) rect[0] = WORD(p[i][0]);
  for (int i : {0, 1})
    if (WORD(p[i][1]) < rect[1]) rect[1] = WORD(p[i][1]);
  for (int i : {1, 3})
    if (WORD(p[i][0]) > rect[2]) rect[2] = WORD(p[i][0]);
  for (int i : {2, 3})
    if (WORD(p[i][1]) > rect[3]) rect[3] = WORD(p[i][1]);
}

short CountDiscFormats(TNavigIndexDb& index, DWORD disc) {
  return CountMembers(index, VIDEODISC_FORMATS, disc);
}

BOOL ReadDiscFormats(TNavigIndexDb& index, DWORD disc, TCalibItem* items, short count) {
  // Fewer members than asked for is a failure; members beyond count are not read.
  if (CountMembers(index, VIDEODISC_FORMATS, disc) < count) return FALSE;
  VS_TASK* t = index.Area();
  short db = index.DbNumber();
  short n = 0;
  for (int s = VsMemberFirst(VIDEODISC_FORMATS, t, db); s == VS_OK && n < count;
       s = VsMemberNext(VIDEODISC_FORMATS, t, db)) {
    TDiscFormat f;
    if (VsRecRead(&f, sizeof f, t, db) != VS_OK) return FALSE;
    TCalibItem& item = items[n++];
    std::memset(&item, 0, sizeof item);
    item.format = f.format;
    item.frame = f.frame;
    item.image.format = f.format;
    for (auto& point : item.image.points) point[0] = point[1] = -1;
  }
  return n == count;
}

short CountCalibFormats(TInternalDb& base, DWORD address) {
  return CountMembers(base, CALIBRATION_FORMATS, address);
}

BOOL ReadCalibFormats(TInternalDb& base, DWORD address, TCalibItem* items, short count) {
  if (CountMembers(base, CALIBRATION_FORMATS, address) < count) return FALSE;
  VS_TASK* t = base.Area();
  short db = base.DbNumber();
  short n = 0;
  for (int s = VsMemberFirst(CALIBRATION_FORMATS, t, db); s == VS_OK && n < count;
       s = VsMemberNext(CALIBRATION_FORMATS, t, db)) {
    // Only the image is replaced, so the item's format and frame from ReadDiscFormats remain.
    if (VsRecRead(&items[n].image, sizeof(TCalibFormat), t, db) != VS_OK) return FALSE;
    ++n;
  }
  return n == count;
}

BOOL DeleteCalibration(TInternalDb& base, DWORD address) {
  if (CountMembers(base, CALIBRATION_FORMATS, address) < 0) return FALSE;
  VS_TASK* t = base.Area();
  short db = base.DbNumber();
  // Each pass takes the first member, which the deletion removes from the set.
  int s;
  while ((s = VsMemberFirst(CALIBRATION_FORMATS, t, db)) == VS_OK)
    if (VsRecDisDelete(t, db) != VS_OK) return FALSE;
  // VS_END means that the set is empty. Any other status stops here, before the owner is deleted.
  if (s != VS_END) return FALSE;
  // The deletions moved the current record, so the owner is made current again.
  return VsSetCur(address, t, db) == VS_OK && VsRecDisDelete(t, db) == VS_OK;
}

int WriteCalibration(TInternalDb& base, DWORD* address, const TCalibration& record,
                     const TCalibItem* items, short count) {
  if (!base.IsOpen()) return VS_BADDB;
  VS_TASK* t = base.Area();
  short db = base.DbNumber();
  int s;
  if (*address) {
    // Checked before the first write, so a mismatch changes nothing in the base.
    if (CountMembers(base, CALIBRATION_FORMATS, *address) != count) return -1;
    if ((s = VsSetCur(*address, t, db)) != VS_OK || (s = VsRecWrite(&record, sizeof record, t, db)) != VS_OK)
      return s;
    if ((s = VsOwnerFromAddr(CALIBRATION_FORMATS, *address, t, db)) != VS_OK) return s;
    short n = 0;
    for (s = VsMemberFirst(CALIBRATION_FORMATS, t, db); s == VS_OK && n < count;
         s = VsMemberNext(CALIBRATION_FORMATS, t, db)) {
      int w = VsRecWrite(&items[n++].image, sizeof(TCalibFormat), t, db);
      if (w != VS_OK) return w;
    }
    return n == count ? VS_OK : -1;
  }
  DWORD created = 0;
  if ((s = VsRecCreate(CALIBRATION, &record, sizeof record, t, db)) != VS_OK ||
      (s = VsCurAddr(&created, t, db)) != VS_OK || (s = VsOwnerFromCur(CALIBRATION_FORMATS, t, db)) != VS_OK)
    return s;
  *address = created;
  // VsConnect names no record: it joins the one just created to the current owner.
  for (short i = 0; i < count; ++i) {
    if ((s = VsRecCreate(CALIB_FORMAT, &items[i].image, sizeof(TCalibFormat), t, db)) != VS_OK ||
        (s = VsConnect(CALIBRATION_FORMATS, t, db)) != VS_OK)
      return s;
  }
  return VS_OK;
}
