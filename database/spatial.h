// Spatial cell keys and queries. A point is keyed by the 32-bit code of its cell in a grid of
// 65,536 x 65,536 cells over the sphere: row and column bits interleaved from the top, the
// latitude (row) bit first in each pair. A box (chain, polygon) is keyed by its enclosing cell:
// the smallest quadtree cell {level 0-16, code} that holds both corners. A query turns the frame
// shown into a list of cells pruned by range tests on the keys and scans them one by one, giving
// way to the user whenever input is waiting.
#pragma once

#include <windows.h>

#include "hugearr.h"

struct TSpatialCell {
  short level;  // quadtree level, L + 100 for a sub-tree, or (point queries) the bit index d
  DWORD code;
};

// The code of the grid cell of (latitude, longitude) in degrees; latitudes in [-90, 90) and
// longitudes in [-180, 180) (others wrap in 16 bits).
DWORD CellCode(double latitude, double longitude);
// The smallest cell holding both corners.
TSpatialCell EnclosingCell(float lat1, float lon1, float lat2, float lon2);

// The layer (LAYER address) the queries keep to; 0 for every owner.
void SetOwnerFilter(LONG layer);
// True when input (mouse button or key) is waiting, or a modal dialog of the program is active.
BOOL SearchInterrupted();
// Against the query box (the view widened by 0.0001 degree).
BOOL PointInQueryBox(float latitude, float longitude);
// box = {lat min, lon min, lat max, lon max}; strict overlap with the query box.
BOOL CellBoxesOverlap(const float* box);

// The cell list shared by all queries.
THugeArray<TSpatialCell>& QueryCellList();
// Frees the cell list (the program's exit).
void FreeQueryCells();

// The object a query calls back for each feature found; the engine's currency holds the key
// entry and the record. 0 stops the scan of the current cell.
class TSpatialOwner {
 public:
  virtual int Found() = 0;

 protected:
  ~TSpatialOwner() = default;
};

class TSpatialQuery {
 public:
  explicit TSpatialQuery(TSpatialOwner* owner) : owner(owner) {}
  virtual ~TSpatialQuery() = default;

  // Lists the cells of the frame shown (from the geodesy context, in the user base's datum): the
  // number of cells, 0 when there is no valid view.
  int Start();
  // Lists the cells of the view between the corners (degrees): the number of cells.
  int StartBox(double lat1, double lon1, double lat2, double lon2);
  virtual int BuildCells(double lat1, double lon1, double lat2, double lon2) = 0;
  // True when no key entry of the searched record type (of the owner filter) lies in start..end.
  virtual BOOL IsRangeEmpty(DWORD start, DWORD end) = 0;

 protected:
  // 0 prune, 1 accept, 2 split.
  int ClassifyCell(DWORD prefix, DWORD low, DWORD high, int pairs);
  TSpatialOwner* owner;
};

class TPointQuery : public TSpatialQuery {
 public:
  using TSpatialQuery::TSpatialQuery;
  int BuildCells(double lat1, double lon1, double lat2, double lon2) override;
  // Scans the listed cells until input interrupts: true when the last cell was reached.
  BOOL RunCells();
  virtual int ScanCell(short d, DWORD code) = 0;

 private:
  void Decompose(DWORD a, DWORD b, DWORD p, int d);
};

class TIconQuery : public TPointQuery {
 public:
  using TPointQuery::TPointQuery;
  BOOL IsRangeEmpty(DWORD start, DWORD end) override;
  int ScanCell(short d, DWORD code) override;
};

class TBoxQuery : public TSpatialQuery {
 public:
  using TSpatialQuery::TSpatialQuery;
  int BuildCells(double lat1, double lon1, double lat2, double lon2) override;
  // Lists the cells and scans the root cell (features whose enclosing cell is the sphere).
  int Begin(LONG filter);
  // Lists the cells for a load; the root cell is not scanned.
  int BeginLoad(LONG filter);
  // Scans on until input interrupts: true when the list and any sub-tree scan are finished.
  BOOL Run();
  virtual int ScanCell() = 0;
  virtual int ScanSubtree() = 0;

 protected:
  // Both scans over one of the two record types' keys.
  int ScanExact(WORD cellKey, BOOL skipSides);
  int ScanLevels(WORD cellKey, BOOL skipSides);
  BOOL RangeEmpty(WORD layerKey, WORD codeKey, DWORD start, DWORD end);
  TSpatialCell current{0, 0};
  DWORD endCode = 0;

 private:
  void Decompose(DWORD a, DWORD b, int d, short level, DWORD p);
};

class TChainQuery : public TBoxQuery {
 public:
  using TBoxQuery::TBoxQuery;
  BOOL IsRangeEmpty(DWORD start, DWORD end) override;
  int ScanCell() override;
  int ScanSubtree() override;
};

class TPolygonQuery : public TBoxQuery {
 public:
  using TBoxQuery::TBoxQuery;
  BOOL IsRangeEmpty(DWORD start, DWORD end) override;
  int ScanCell() override;
  int ScanSubtree() override;
};
