/*
 * Checks the spatial index from the bottom up: the 32-bit code of a point, the smallest cell that
 * holds a box, the cells a view breaks into, and then queries over records in a user base. Two
 * helpers stand in at the ends: ListQuery answers range tests from a sorted vector, and Collect
 * gathers the addresses of the records a query finds. StartBox or Start must come before RunCells
 * or Run; it also sets the query box that PointInQueryBox and CellBoxesOverlap test against, so
 * expected results are computed after it.
 */
#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "dbtest.h"
#include "spatial.h"
#include "geocontext.h"

namespace {

// The row and column of a point, the way the grid defines them.
struct RowCol {
  unsigned row, col;
};
RowCol Grid(double lat, double lon) {
  return {unsigned(std::floor((lat + 90) / (180.0 / 65536))) & 0xFFFF,
          unsigned(std::floor((lon + 180) / (360.0 / 65536))) & 0xFFFF};
}

// Row bit n lands in code bit 2n + 1 and column bit n in code bit 2n, so row 3 (bits 0 and 1)
// fills code bits 1 and 3.
TEST(CellCode, KnownPoints) {
  const double rowStep = 180.0 / 65536, colStep = 360.0 / 65536;
  const struct {
    double lat, lon;
    DWORD code;
  } cases[] = {
      {-90, -180, 0},
      {0, 0, 0xC0000000},                                 // row 32768, column 32768
      {-90 + rowStep * 1.5, -180, 2},                     // row 1
      {-90, -180 + colStep * 1.5, 1},                     // column 1
      {-90 + rowStep * 3.5, -180 + colStep * 2.5, 0xE},   // row 3 (bits 3, 1), column 2 (bit 2)
      {90 - rowStep / 2, 180 - colStep / 2, 0xFFFFFFFF},
      {-45, -180, 0x20000000},                            // row 16384: row bit 14
  };
  for (auto c : cases) EXPECT_EQ(CellCode(c.lat, c.lon), c.code) << c.lat << "," << c.lon;
  // Values off the sphere wrap in 16 bits and do not fault.
  EXPECT_EQ(CellCode(90, 180), 0u);
  (void)CellCode(std::nan(""), 1e300);
}

TEST(EnclosingCell, LevelIsTheCommonPrefixOfRowsAndColumns) {
  EXPECT_EQ(EnclosingCell(45.0f, -73.0f, 45.0f, -73.0f).level, 16);
  // This box gets level 0 although it is only two degrees high: it straddles the equator, where
  // the top row bit changes, so only the whole sphere holds both corners.
  TSpatialCell eq = EnclosingCell(-1.0f, 10.0f, 1.0f, 10.0f);
  EXPECT_EQ(eq.level, 0);
  EXPECT_EQ(eq.code, 0u);
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> lat(-89.9f, 89.9f), lon(-179.9f, 179.9f);
  std::uniform_real_distribution<float> size(0.0f, 2.0f);
  for (int i = 0; i < 2000; ++i) {
    float la = lat(rng), lo = lon(rng), s = i % 3 ? size(rng) / float(1 << (i % 12)) : size(rng);
    float lb = std::min(la + s, 89.99f), lb2 = std::min(lo + s, 179.99f);
    TSpatialCell c = EnclosingCell(la, lo, lb, lb2);
    RowCol a = Grid(la, lo), b = Grid(lb, lb2);
    // Counts the leading bits, out of 16, that both corners share in row and column alike; each
    // shared pair is one level down.
    int level = 0;
    while (level < 16 && (a.row >> (15 - level)) == (b.row >> (15 - level)) &&
           (a.col >> (15 - level)) == (b.col >> (15 - level)))
      ++level;
    ASSERT_EQ(c.level, level) << la << "," << lo << " " << lb << "," << lb2;
    // A cell of level L spans 4^(16 - L) codes: level 15 gives span 3, level 16 gives 0. Level 0
    // is kept apart because shifting a 32-bit value by 32 is undefined.
    DWORD span = level == 0 ? 0xFFFFFFFFu : (DWORD(1) << (32 - 2 * level)) - 1;
    EXPECT_EQ(c.code & span, 0u);
    EXPECT_LE(c.code, CellCode(la, lo));
    EXPECT_GE(c.code + span, CellCode(lb, lb2));
  }
}

// A point query whose range test looks at a plain list of codes.
class ListQuery : public TPointQuery {
 public:
  // The parameter hides the member and has been moved from by the time the body runs, hence
  // this->codes. IsRangeEmpty needs the sorted order for its binary search.
  explicit ListQuery(std::vector<DWORD> codes) : TPointQuery(nullptr), codes(std::move(codes)) {
    std::sort(this->codes.begin(), this->codes.end());
  }
  BOOL IsRangeEmpty(DWORD start, DWORD end) override {
    auto it = std::lower_bound(codes.begin(), codes.end(), start);
    return it == codes.end() || *it > end;
  }
  int ScanCell(short d, DWORD code) override {
    // A cell of level d covers 2^(d + 1) codes: one at -1, 2^30 at 29. The sum is 64 bits wide
    // because the last quarter, 0xC0000000 + 0x40000000, would wrap to 0 in 32.
    unsigned long long end = (unsigned long long)code + (1ull << (d + 1));
    for (DWORD c : codes)
      if (c >= code && c < end) {
        found.insert(c);
      }
    ++scanned;
    return 0;
  }
  std::vector<DWORD> codes;
  std::set<DWORD> found;
  int scanned = 0;
};

TEST(PointQuery, ListsTheCellsOfTheView) {
  {
    // A view inside one grid cell lists that cell alone.
    ListQuery q({CellCode(45.0001, -73.0001)});
    EXPECT_EQ(q.StartBox(45.00001, -73.00001, 45.00002, -73.00002 + 0.00003), 1);
    ASSERT_EQ(QueryCellList().LastIndex(), 0);
    EXPECT_EQ(QueryCellList().At(0)->level, -1);
  }
  {
    // A view covering most of the upper-right quarter of the sphere lists it once, whole.
    ListQuery q({CellCode(10, 10)});
    EXPECT_EQ(q.StartBox(0.01, 0.01, 89.9, 179.9), 1);
    EXPECT_EQ(QueryCellList().At(0)->level, 29);
    EXPECT_EQ(QueryCellList().At(0)->code, 0xC0000000u);
  }
  // Random features: every one inside the view is in a listed cell.
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> lat(40, 50), lon(-80, -65);
  std::vector<DWORD> codes;
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i < 3000; ++i) {
    points.push_back({lat(rng), lon(rng)});
    codes.push_back(CellCode(points.back().first, points.back().second));
  }
  // The query sorts its own copy, so codes[i] here still belongs to points[i].
  ListQuery q(codes);
  int n = q.StartBox(44.2, -74.9, 46.1, -71.3);
  ASSERT_GT(n, 1);
  EXPECT_TRUE(q.RunCells());
  EXPECT_EQ(q.scanned, n);
  for (size_t i = 0; i < points.size(); ++i) {
    auto [la, lo] = points[i];
    // Checks one way only: a listed cell may reach past the edge of the view, so extra codes in
    // found are no error.
    if (la >= 44.2 && la <= 46.1 && lo >= -74.9 && lo <= -71.3) {
      EXPECT_TRUE(q.found.count(codes[i])) << la << "," << lo;
    }
  }
}

#pragma pack(push, 1)
// Written to the base byte for byte, so the fields must sit without padding: 4 + 16 + 4 + 33 = 57
// bytes.
struct Icon {
  DWORD code;
  double point[2];
  DWORD layer;
  uint8_t rest[33];
};
struct Vector {
  short level;
  DWORD code;
  float box[4];
  DWORD layer;
  int32_t r1, r2;
  uint8_t r3;
};
#pragma pack(pop)
static_assert(sizeof(Icon) == 57 && sizeof(Vector) == 35);

// Collects the address of every record it is called back for.
struct Collect : TSpatialOwner {
  // Takes the address of the record that is current when the query calls back; the set hides a
  // record reported twice. task and db must be set before the query runs.
  int Found() override {
    uint32_t a = 0;
    VsCurAddr(&a, task, db);
    found.insert(a);
    return 1;
  }
  VS_TASK* task = nullptr;
  short db = 0;
  std::set<uint32_t> found;
};

class SpatialQueries : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    OpenUserBase();
  }
};

TEST_F(SpatialQueries, IconsOfALayerInTheView) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> lat(44, 47), lon(-76, -70);
  const DWORD layers[2] = {0x00000011, 0x00000022};
  struct Placed {
    uint32_t addr;
    double lat, lon;
    DWORD layer;
  };
  std::vector<Placed> placed;
  for (int i = 0; i < 3000; ++i) {
    Icon r{};
    r.point[0] = lat(rng);
    r.point[1] = lon(rng);
    r.layer = layers[i % 2];
    r.code = CellCode(r.point[0], r.point[1]);
    ASSERT_EQ(VsRecCreate(CARTO_ICON, &r, sizeof r, T(), N()), 0);
    placed.push_back({Cur(), r.point[0], r.point[1], r.layer});
  }
  const double v[4] = {45.1, -74.3, 45.9, -72.2};
  Collect c;
  c.task = T();
  c.db = N();
  TIconQuery q(&c);
  SetOwnerFilter(LONG(layers[1]));
  ASSERT_GT(q.StartBox(v[0], v[1], v[2], v[3]), 0);
  EXPECT_TRUE(q.RunCells());
  std::set<uint32_t> expect;
  for (const Placed& p : placed)
    if (p.layer == layers[1] && PointInQueryBox(float(p.lat), float(p.lon))) expect.insert(p.addr);
  // About 280 of the 3000 icons fall in the view, half of them on this layer; the floor keeps two
  // empty sets from passing as equal.
  EXPECT_GT(expect.size(), 20u);
  EXPECT_EQ(c.found, expect);
  // The filter is not part of the query object and outlives it, so it is cleared here.
  SetOwnerFilter(0);
}

TEST_F(SpatialQueries, ChainsAndPolygonsOverlappingTheView) {
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> lat(44, 47), lon(-76, -70), size(0, 0.3);
  struct Placed {
    uint32_t addr;
    float box[4];
    bool side;
  };
  std::vector<Placed> chains, polygons;
  // One polygon whose sides are never loaded as chains.
  Vector poly{};
  ASSERT_EQ(VsRecCreate(POLYGON, &poly, sizeof poly, T(), N()), 0);
  uint32_t polyAddr = Cur();
  for (int i = 0; i < 2500; ++i) {
    Vector r{};
    // Every 50th box is 3 degrees high, about 1092 rows, so its cell can be no deeper than level 5
    // and the query must look in large cells too.
    double la = lat(rng), lo = lon(rng), s = i % 50 == 0 ? 3.0 : size(rng);
    r.box[0] = float(la), r.box[1] = float(lo), r.box[2] = float(la + s), r.box[3] = float(lo + s);
    TSpatialCell cell = EnclosingCell(r.box[0], r.box[1], r.box[2], r.box[3]);
    r.level = cell.level;
    r.code = cell.code;
    r.layer = 0x11;
    uint16_t type = i % 3 == 0 ? POLYGON : CHAIN;
    ASSERT_EQ(VsRecCreate(type, &r, sizeof r, T(), N()), 0);
    Placed p{Cur(), {r.box[0], r.box[1], r.box[2], r.box[3]}, false};
    if (type == CHAIN && i % 7 == 1) {
      // Connecting works on currency: the polygon is made current, then owner of the set, then the
      // chain is made current again to become the member. The chain's address was saved in p
      // before the currency moved.
      ASSERT_EQ(VsSetCur(polyAddr, T(), N()), 0);
      ASSERT_EQ(VsOwnerFromCur(POLYGON_SIDE_A, T(), N()), 0);
      ASSERT_EQ(VsSetCur(p.addr, T(), N()), 0);
      ASSERT_EQ(VsConnect(POLYGON_SIDE_A, T(), N()), 0);
      p.side = true;
    }
    (type == CHAIN ? chains : polygons).push_back(p);
  }
  const double v[4] = {45.0, -74.0, 45.7, -72.5};
  for (bool chain : {true, false}) {
    Collect c;
    c.task = T();
    c.db = N();
    TChainQuery cq(&c);
    TPolygonQuery pq(&c);
    TBoxQuery& q = chain ? (TBoxQuery&)cq : (TBoxQuery&)pq;
    SetOwnerFilter(0);
    ASSERT_GT(q.StartBox(v[0], v[1], v[2], v[3]), 0);
    EXPECT_TRUE(q.Run());
    std::set<uint32_t> expect;
    for (const Placed& p : chain ? chains : polygons)
      if (!p.side && CellBoxesOverlap(p.box)) expect.insert(p.addr);
    EXPECT_GT(expect.size(), 20u);
    EXPECT_EQ(c.found, expect) << (chain ? "chains" : "polygons");
  }
}

int inputAfter = -1;
// Answers TRUE once, on call inputAfter + 1, then stays off at -1. From 1: the first call gives
// FALSE and leaves 0, the second gives TRUE and leaves -1.
BOOL InputAfterCalls() { return inputAfter >= 0 && inputAfter-- == 0; }

TEST_F(SpatialQueries, InputStopsARunThatTheNextCallResumes) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> lat(44, 47), lon(-76, -70), size(0, 0.05);
  for (int i = 0; i < 1500; ++i) {
    Vector r{};
    double la = lat(rng), lo = lon(rng), s = size(rng);
    r.box[0] = float(la), r.box[1] = float(lo), r.box[2] = float(la + s), r.box[3] = float(lo + s);
    TSpatialCell cell = EnclosingCell(r.box[0], r.box[1], r.box[2], r.box[3]);
    r.level = cell.level;
    r.code = cell.code;
    ASSERT_EQ(VsRecCreate(CHAIN, &r, sizeof r, T(), N()), 0);
  }
  const double v[4] = {44.5, -75.0, 46.5, -71.0};
  Collect whole;
  whole.task = T();
  TChainQuery all(&whole);
  ASSERT_GT(all.StartBox(v[0], v[1], v[2], v[3]), 2);
  ASSERT_TRUE(all.Run());

  Collect parts;
  parts.task = T();
  TChainQuery q(&parts);
  int cellCount = q.StartBox(v[0], v[1], v[2], v[3]);
  DbUi.inputPending = InputAfterCalls;
  int runs = 0;
  // Only interrupted calls are counted, since the finishing one breaks out first; the 1000 bounds
  // a run that would not end.
  for (; runs < 1000; ++runs) {
    inputAfter = 1;  // one cell (or one sub-tree level), then a key press
    if (q.Run()) break;
  }
  EXPECT_GT(runs, cellCount / 2);
  EXPECT_EQ(parts.found, whole.found);
}

}  // namespace

namespace {

TEST_F(SpatialQueries, StartTakesTheFrameShownInTheBaseDatum) {
  TGeoContextRecord& g = GetGeoContext()->Data();
  TGeoContextRecord saved = g;
  ListQuery q({CellCode(45.5, -73.5)});
  g.valid = 0;
  EXPECT_EQ(q.Start(), 0);
  g.valid = 1;
  g.extent_in_order = 1;
  g.p1_deg[0] = 45.0, g.p1_deg[1] = -74.0, g.p2_deg[0] = 46.0, g.p2_deg[1] = -73.0;
  g.datum = 0;  // NAD27
  UserDb.SetDatum(0);
  int same = q.Start();
  EXPECT_EQ(same, q.StartBox(45.0, -74.0, 46.0, -73.0));
  EXPECT_TRUE(PointInQueryBox(45.0f - 0.00009f, -74.0f - 0.00009f));
  // The base in NAD83: the view's corners are moved to it first.
  UserDb.SetDatum(1);
  double p[2] = {45.0, -74.0};
  ASSERT_EQ(ChangeDatum(p, 0, 1, nullptr, 0, 0), 1);
  // A smaller shift could hide within the box's margin, and a box that was never moved might then
  // pass the checks below.
  ASSERT_GT(std::abs(p[0] - 45.0) + std::abs(p[1] + 74.0), 0.0002);
  EXPECT_GT(q.Start(), 0);
  EXPECT_TRUE(PointInQueryBox(float(p[0]), float(p[1])));
  EXPECT_FALSE(PointInQueryBox(float(p[0] - 0.0002), float(p[1])));
  g = saved;
  UserDb.SetDatum(-1);
}

}  // namespace
