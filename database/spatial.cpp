/*
 * Finds the features in a view by turning the view into a list of grid cells and reading the
 * database's keys cell by cell. Start or StartBox sets the query box and has BuildCells split the
 * range between the two corner codes, dropping ranges without key entries. RunCells or Run then
 * takes cells from the list and calls the owner's Found for entries that pass the box test. List,
 * box, owner filter and flags are shared by all queries, so starting one discards the list of
 * another. Both runs stop when input waits and continue at the next call.
 */
#include "spatial.h"

#include <cmath>
#include <cstring>

#include "azulon/azulon.h"
#include "database.h"
#include "dbconst.h"
#include "dbui.h"
#include "geocontext.h"

namespace {

// Module state, one set for all queries.
enum { SubtreePending = 1, ModalActive = 2, FromFirst = 4 };
// Never destroyed: the global heap may be gone when static objects are; FreeQueryCells frees the
// block at the program's exit.
THugeArray<TSpatialCell>& cells = *new THugeArray<TSpatialCell>;
LONG ownerFilter = 0;
float queryBox[4];  // lat min, lon min, lat max, lon max
// FromFirst makes NextQueryCell begin at the head of the list; SubtreePending tells Run that a
// sub-tree scan was cut short and must be resumed.
WORD flags = 0;

// Each axis has 65536 steps: latitude 0 gives (0 + 90) / (180 / 65536) = 32768. Latitude 90 gives
// 65536, which wraps to 0 in the WORD.
WORD GridIndex(double v, double origin, double step) {
  double r = std::floor((v + origin) / step);
  if (!(r > -2147483648.0 && r < 2147483648.0)) r = 0;  // NaN and the far outside
  return WORD(long(r));
}

// Row bit i goes to bit 2i + 1 and column bit i to bit 2i: row 2 and column 3 give 8 + 4 + 1 = 13.
// A quadtree cell is therefore one unbroken range of codes.
DWORD Interleave(WORD row, WORD col) {
  DWORD code = 0;
  for (int i = 15; i >= 0; --i) {
    code |= DWORD((row >> i) & 1) << (2 * i + 1);
    code |= DWORD((col >> i) & 1) << (2 * i);
  }
  return code;
}

WORD Rows(DWORD code) {
  WORD r = 0;
  for (int i = 0; i < 16; ++i) r |= WORD(((code >> (2 * i + 1)) & 1) << i);
  return r;
}

WORD Cols(DWORD code) {
  WORD c = 0;
  for (int i = 0; i < 16; ++i) c |= WORD(((code >> (2 * i)) & 1) << i);
  return c;
}

// Bits of the dimension of bit s that lie below it.
DWORD LowerSameDimension(int s) {
  DWORD m = 0;
  for (int b = s - 2; b >= 0; b -= 2) m |= DWORD(1) << b;
  return m;
}

// The bit a split divides at: the row bit d when the rows differ there, else the column bit.
int SplitBit(DWORD a, DWORD b, int d) { return ((a ^ b) >> d) & 1 ? d : d - 1; }

BOOL NextQueryCell(TSpatialCell& cell) {
  if (cells.IsEmpty()) return FALSE;
  WORD i;
  if (flags & FromFirst) {
    flags &= ~FromFirst;
    i = 0;
  } else {
    i = cells.CurrentIndex();
    if (i == cells.None || i >= cells.LastIndex()) return FALSE;
    ++i;
  }
  if (cells.Seek(i) == cells.None) return FALSE;
  cell = *cells.Current();
  return TRUE;
}

VS_TASK* Task() { return UserDb.Area(); }
short Db() { return UserDb.DbNumber(); }

#pragma pack(push, 1)
struct LayerCodeKey {  // 14010, 4009, 6009
  LONG layer;
  DWORD code;
};
struct CellKey {  // 4010, 6010
  short level;
  DWORD code;
  float box[4];
};
#pragma pack(pop)
static_assert(sizeof(CellKey) == 22);

// Positions on the first entry at or after value: 0, or the engine's status.
int16_t Seek(WORD key, const void* value, WORD size) {
  int16_t r = VsKeyFind(key, value, size, Task(), Db());
  if (r == VS_NOTFOUND) r = VsKeyNext(key, Task(), Db());
  return r;
}

}  // namespace

DWORD CellCode(double latitude, double longitude) {
  return Interleave(GridIndex(latitude, 90.0, 180.0 / 65536.0),
                    GridIndex(longitude, 180.0, 360.0 / 65536.0));
}

TSpatialCell EnclosingCell(float lat1, float lon1, float lat2, float lon2) {
  DWORD a = CellCode(lat1, lon1), b = CellCode(lat2, lon2);
  // Counts the leading bit pairs that both codes share. Codes 0xC0000000 and 0xC0000001 differ in
  // the last pair only, giving level 15 and code 0xC0000000.
  short level = 0;
  while (level < 16 && ((a ^ b) >> (30 - 2 * level) & 3) == 0) ++level;
  // Level 0 is handled apart because shifting a 32-bit value by 32 is undefined.
  DWORD mask = level == 0 ? 0 : ~DWORD(0) << (32 - 2 * level);
  return TSpatialCell{level, a & mask};
}

void SetOwnerFilter(LONG layer) { ownerFilter = layer; }

THugeArray<TSpatialCell>& QueryCellList() { return cells; }

void FreeQueryCells() { cells.Free(); }

BOOL SearchInterrupted() {
  if (DbUi.inputPending()) return TRUE;
  if (DbUi.modalDialogActive())
    flags |= ModalActive;
  else
    flags &= ~ModalActive;
  return (flags & ModalActive) != 0;
}

BOOL PointInQueryBox(float latitude, float longitude) {
  return queryBox[0] <= latitude && latitude <= queryBox[2] && queryBox[1] <= longitude &&
         longitude <= queryBox[3];
}

BOOL CellBoxesOverlap(const float* box) {
  return box[3] > queryBox[1] && box[0] < queryBox[2] && box[1] < queryBox[3] &&
         box[2] > queryBox[0];
}

// --- building the cell list ---

int TSpatialQuery::Start() {
  double extent[4];
  if (!GetGeoContext()->GetExtent(extent)) return 0;
  int datum = GetGeoContext()->GetDatum();
  if (UserDb.Datum() >= 0 && datum != UserDb.Datum()) {
    double p1[2] = {extent[0], extent[1]}, p2[2] = {extent[2], extent[3]};
    if (!ChangeDatum(p1, int16_t(datum), UserDb.Datum(), nullptr, 0, 0) ||
        !ChangeDatum(p2, int16_t(datum), UserDb.Datum(), nullptr, 0, 0))
      return 0;
    extent[0] = p1[0], extent[1] = p1[1], extent[2] = p2[0], extent[3] = p2[1];
  }
  return StartBox(extent[0], extent[1], extent[2], extent[3]);
}

int TSpatialQuery::StartBox(double lat1, double lon1, double lat2, double lon2) {
  // Drops a sub-tree left over from an earlier query, which Run would otherwise resume.
  flags &= ~(SubtreePending | ModalActive);
  queryBox[0] = float(lat1 - 0.0001);
  queryBox[1] = float(lon1 - 0.0001);
  queryBox[2] = float(lat2 + 0.0001);
  queryBox[3] = float(lon2 + 0.0001);
  cells.Free();
  return BuildCells(lat1, lon1, lat2, lon2);
}

// pairs is the number of bit pairs still open, so the cell holds 4^pairs grid cells. With pairs =
// 2, row and column differences of 3 and 3 give 9 / 16 = 0.56 and the cell is accepted whole; 1
// and 3 give 3 / 16 = 0.19 and it is split. The box tests of the scans drop what an accepted cell
// holds outside the view.
int TSpatialQuery::ClassifyCell(DWORD prefix, DWORD low, DWORD high, int pairs) {
  flags |= FromFirst;
  if (IsRangeEmpty(prefix, high)) return 0;
  if (pairs <= 1) return 1;
  double area = double(WORD(Rows(high) - Rows(low))) * double(WORD(Cols(high) - Cols(low)));
  return area / std::pow(4.0, pairs) > 0.3 ? 1 : 2;
}

int TPointQuery::BuildCells(double lat1, double lon1, double lat2, double lon2) {
  flags |= FromFirst;
  Decompose(CellCode(lat1, lon1), CellCode(lat2, lon2), 0, 31);
  return cells.IsEmpty() ? 0 : int(cells.LastIndex()) + 1;
}

// a and b are the codes of the lowest and highest corner of this part, p the leading pairs they
// share, d the row bit of the first pair still open. When all pairs agree, d ends at -1: a single
// grid cell.
void TPointQuery::Decompose(DWORD a, DWORD b, DWORD p, int d) {
  while (d >= 0 && ((a ^ b) >> (d - 1) & 3) == 0) {
    p |= a & (DWORD(3) << (d - 1));
    d -= 2;
  }
  switch (ClassifyCell(p, a, b, d / 2 + 1)) {
    case 1:
      cells.Append(TSpatialCell{short(d), p});
      break;
    case 2: {
      int s = SplitBit(a, b, d);
      // The lower half ends just below the split and the upper half starts at it. For a = 2 (row
      // 1), b = 8 (row 2) and d = 3, s is 3 and the halves are 2 to 2 and 8 to 8. This needs bit s
      // clear in a and set in b, so the corners must come in ascending order.
      DWORD lower = (b & ~(DWORD(1) << s)) | LowerSameDimension(s);
      DWORD upper = (a | (DWORD(1) << s)) & ~LowerSameDimension(s);
      // d stays as it is, since the pair may still differ in its other bit; the loop above moves
      // down once both agree.
      Decompose(a, lower, p, d);
      Decompose(upper, b, p, d);
      break;
    }
  }
}

int TBoxQuery::BuildCells(double lat1, double lon1, double lat2, double lon2) {
  flags |= FromFirst;
  Decompose(CellCode(lat1, lon1), CellCode(lat2, lon2), 31, 0, 0);
  return cells.IsEmpty() ? 0 : int(cells.LastIndex()) + 1;
}

void TBoxQuery::Decompose(DWORD a, DWORD b, int d, short level, DWORD p) {
  while (d >= 0 && ((a ^ b) >> (d - 1) & 3) == 0) {
    ++level;
    p |= a & (DWORD(3) << (d - 1));
    // A box that straddles the middle of a cell is keyed by that cell, not by a smaller one, so
    // each cell passed on the way down is listed for an exact scan. The root is not listed; Begin
    // scans it.
    cells.Append(TSpatialCell{level, p});
    d -= 2;
  }
  switch (ClassifyCell(p, a, b, d / 2 + 1)) {
    case 1:
      cells.Append(TSpatialCell{short(level + 100), p});
      break;
    case 2: {
      int s = SplitBit(a, b, d);
      DWORD lower = (b & ~(DWORD(1) << s)) | LowerSameDimension(s);
      DWORD upper = (a | (DWORD(1) << s)) & ~LowerSameDimension(s);
      Decompose(a, lower, d, level, p);
      Decompose(upper, b, d, level, p);
      break;
    }
  }
}

// --- running ---

BOOL TPointQuery::RunCells() {
  TSpatialCell cell;
  // Input is checked before a cell is taken from the list, so an interruption skips none.
  while (!SearchInterrupted()) {
    if (!NextQueryCell(cell)) return TRUE;
    ScanCell(cell.level, cell.code);
  }
  return FALSE;
}

BOOL TIconQuery::IsRangeEmpty(DWORD start, DWORD end) {
  struct {
    LayerCodeKey head;
    double point[2];
  } v = {{ownerFilter, start}, {-91.0, -181.0}};
  // The point (-91, -181) lies below real coordinates, so the seek lands on the first entry of the
  // code.
  if (Seek(CARTO_ICON_LAYER_CODE, &v, sizeof v) != 0) return TRUE;
  // An entry that cannot be read counts as not empty, so its range is kept.
  if (VsKeyValue(&v, sizeof v, Task(), Db()) != 0) return FALSE;
  if (ownerFilter == 0) return FALSE;  // the key is by layer first: no range test without one
  return v.head.layer != ownerFilter || v.head.code > end;
}

int TIconQuery::ScanCell(short d, DWORD code) {
  // 64 bits are needed because d = 31 covers all 2^32 codes; d = 3 covers 16, and d = -1 just one.
  unsigned long long end = (unsigned long long)code + (1ull << (d + 1));
  struct {
    LayerCodeKey head;
    double point[2];
  } v = {{ownerFilter, code}, {-91.0, -181.0}};
  int16_t r = Seek(CARTO_ICON_LAYER_CODE, &v, sizeof v);
  for (; r == 0; r = VsKeyNext(CARTO_ICON_LAYER_CODE, Task(), Db())) {
    if ((r = VsKeyValue(&v, sizeof v, Task(), Db())) != 0) break;
    if (v.head.code >= end || v.head.layer != ownerFilter) break;
    if (!PointInQueryBox(float(v.point[0]), float(v.point[1]))) continue;
    if (owner && owner->Found() == 0) break;
  }
  return r == VS_NOTFOUND ? 0 : r;
}

int TBoxQuery::Begin(LONG filter) {
  SetOwnerFilter(filter);
  current = TSpatialCell{0, 0};
  int n = Start();
  ScanCell();
  return n;
}

int TBoxQuery::BeginLoad(LONG filter) {
  SetOwnerFilter(filter);
  current = TSpatialCell{0, 0};
  return Start();
}

BOOL TBoxQuery::Run() {
  if (flags & SubtreePending) {
    // FALSE is returned even when the sub-tree is finished now; the next call goes on with the
    // list.
    ScanSubtree();
    return FALSE;
  }
  TSpatialCell cell;
  while (!SearchInterrupted()) {
    if (!NextQueryCell(cell)) return (flags & SubtreePending) == 0;
    current = cell;
    if (cell.level < 100) {
      ScanCell();
    } else {
      short level = short(cell.level - 100);
      // The last code of the sub-tree: at level 2 the low 28 bits are set. Level 16 is a single
      // grid cell, and a shift by 32 would be undefined.
      endCode = cell.code | (level >= 16 ? 0 : ~DWORD(0) >> (2 * level));
      // The cell itself is already listed for an exact scan, or is the root, so the sub-tree
      // begins one level down.
      current.level = short(level + 1);
      flags |= SubtreePending;
      ScanSubtree();
      if (flags & SubtreePending) return FALSE;  // interrupted: resumed by the next run
    }
  }
  return FALSE;
}

BOOL TBoxQuery::RangeEmpty(WORD layerKey, WORD codeKey, DWORD start, DWORD end) {
  float box[4] = {-91.0f, -181.0f, -91.0f, -181.0f};
  if (ownerFilter) {
    struct {
      LayerCodeKey head;
      float box[4];
    } v = {{ownerFilter, start}, {box[0], box[1], box[2], box[3]}};
    if (Seek(layerKey, &v, sizeof v) != 0) return TRUE;
    if (VsKeyValue(&v, sizeof v, Task(), Db()) != 0) return FALSE;
    return v.head.layer != ownerFilter || v.head.code > end;
  }
#pragma pack(push, 1)
  struct {
    DWORD code;
    float box[4];
  } v = {start, {box[0], box[1], box[2], box[3]}};
#pragma pack(pop)
  if (Seek(codeKey, &v, sizeof v) != 0) return TRUE;
  if (VsKeyValue(&v, sizeof v, Task(), Db()) != 0) return FALSE;
  return v.code > end;
}

int TBoxQuery::ScanExact(WORD cellKey, BOOL skipSides) {
  CellKey v = {current.level, current.code, {-91.0f, -181.0f, -91.0f, -181.0f}};
  int16_t r = Seek(cellKey, &v, sizeof v);
  for (; r == 0; r = VsKeyNext(cellKey, Task(), Db())) {
    if ((r = VsKeyValue(&v, sizeof v, Task(), Db())) != 0) break;
    if (v.level != current.level || v.code != current.code) break;
    if (skipSides && (VsIsMember(POLYGON_SIDE_A, Task(), Db()) == 0 ||
                      VsIsMember(POLYGON_SIDE_B, Task(), Db()) == 0))
      continue;
    float box[4];
    std::memcpy(box, v.box, sizeof box);  // the key value is packed
    if (CellBoxesOverlap(box) && owner) owner->Found();
  }
  return r == VS_NOTFOUND ? 0 : r;
}

int TBoxQuery::ScanLevels(WORD cellKey, BOOL skipSides) {
  for (; current.level <= 16; ++current.level) {
    // Input is checked once per level, before its scan, and current.level keeps the level due, so
    // a resumed scan neither repeats nor skips one.
    if (SearchInterrupted()) {
      flags |= SubtreePending;
      return 0;
    }
    CellKey v = {current.level, current.code, {-90.0f, -180.0f, -90.0f, -180.0f}};
    int16_t r = Seek(cellKey, &v, sizeof v);
    for (; r == 0; r = VsKeyNext(cellKey, Task(), Db())) {
      if (VsKeyValue(&v, sizeof v, Task(), Db()) != 0) break;
      if (v.level != current.level || v.code > endCode) break;
      if (skipSides && (VsIsMember(POLYGON_SIDE_A, Task(), Db()) == 0 ||
                        VsIsMember(POLYGON_SIDE_B, Task(), Db()) == 0))
        continue;
      float box[4];
      std::memcpy(box, v.box, sizeof box);
      if (CellBoxesOverlap(box) && owner) owner->Found();
    }
  }
  flags &= ~SubtreePending;
  return 0;
}

BOOL TChainQuery::IsRangeEmpty(DWORD start, DWORD end) {
  return RangeEmpty(CHAIN_LAYER_CODE, CHAIN_CODE, start, end);
}
int TChainQuery::ScanCell() { return ScanExact(CHAIN_CELL, TRUE); }
int TChainQuery::ScanSubtree() { return ScanLevels(CHAIN_CELL, TRUE); }

BOOL TPolygonQuery::IsRangeEmpty(DWORD start, DWORD end) {
  return RangeEmpty(POLYGON_LAYER_CODE, POLYGON_CODE, start, end);
}
int TPolygonQuery::ScanCell() { return ScanExact(POLYGON_CELL, FALSE); }
int TPolygonQuery::ScanSubtree() { return ScanLevels(POLYGON_CELL, FALSE); }
