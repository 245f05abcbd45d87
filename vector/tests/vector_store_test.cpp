#include <gtest/gtest.h>

#include <vector>

#include "chaindrw.h"
#include "dbsvc.h"
#include "dbtest.h"
#include "layer.h"
#include "layerlst.h"
#include "polyring.h"
#include "vecsel.h"
#include "vecstore.h"
#include "vector_fixture.h"

namespace {

constexpr DWORD kLayer = 0x00000005;

class VectorStoreTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    OpenUserBase();
    UserDb.SetDatum(0);
    VectorTest::SetContext();
    FreeVectorLayers();
    FreeLayerTable();
    TLayer layer;
    layer.SetDefaults();
    layer.address = kLayer;
    AppendLayer(layer);
    list = new TLayerList(&UserDb);
    list->Add(TLayerEntry{kLayer, 0, TLayerEntry::Displayed, 0, 0});
    list->Sort();
  }
  void TearDown() override {
    FreeVectorLayers();
    FreeVectorRecords();
    FreeLayerTable();
    delete list;
    ResetDbWrite();
    UserDb.Close();
    std::memset(CurrentContext, 0, sizeof *CurrentContext);
    DbTest::TearDown();
  }
  static short NewNode(int x, int y) {
    short n = VectorTest::AddNode(x, y);
    NodeAt(n)->flags = TDbItem::DI_NEW;
    return n;
  }
  // A new chain from (x0, y) to (x0 + 10 (vertices + 1), y) with its inner vertices.
  static short NewChain(int vertices, int x0, int y, short begin = -1, short end = -1) {
    TChain c;
    c.flags = TDbItem::DI_NEW;
    c.begin = begin >= 0 ? begin : NewNode(x0, y);
    for (int i = 1; i <= vertices; ++i) c.vertices.Append(VectorTest::VertexAt(x0 + 10 * i, y + (i % 2)));
    c.end = end >= 0 ? end : NewNode(x0 + 10 * (vertices + 1), y);
    c.ComputeBox();
    ProjectChain(c);
    return RegisterChain(c);
  }
  // The types of the chain's vertex blocks in set order.
  std::vector<WORD> Blocks(DWORD chain) {
    std::vector<WORD> types;
    VsOwnerFromAddr(CHAIN_VERTICES, chain, T(), N());
    for (int r = VsMemberFirst(CHAIN_VERTICES, T(), N()); r == 0; r = VsMemberNext(CHAIN_VERTICES, T(), N())) {
      WORD type = 0;
      VsCurType(&type, T(), N());
      types.push_back(type);
    }
    return types;
  }
  int Count(WORD type) {
    int n = 0;
    for (int r = VsRecFirst(type, T(), N()); r == 0; r = VsRecNext(type, T(), N())) ++n;
    return n;
  }
  // The vector type's load steps, polygons first, until they report the load finished.
  void Load() {
    TVectorSelect select;
    int steps = 0;
    while (!select.LoadLayer(kLayer)) ASSERT_LT(++steps, 100);
    EXPECT_GE(steps, 1) << "the polygon pass and the chain pass take a call each";
    EXPECT_EQ(VectorLockState() & VL_EXCLUSIVE, 0) << "the read locks are freed after each step";
  }
  TLayerList* list = nullptr;
};

TEST_F(VectorStoreTest, VertexBlocksBySize) {
  struct {
    int vertices;
    std::vector<WORD> blocks;
  } cases[] = {
      {0, {}},
      {1, {VERTICES_2}},
      {2, {VERTICES_2}},
      {3, {VERTICES_2, VERTICES_2}},
      {17, {VERTICES_16, VERTICES_2}},
      {18, {VERTICES_62}},
  };
  std::vector<short> chains;
  int y = 20;
  for (const auto& c : cases) chains.push_back(NewChain(c.vertices, 20, y += 40));
  ASSERT_EQ(SaveVectorLayers(FALSE), 0);
  for (size_t i = 0; i < chains.size(); ++i) {
    const TChain* chain = ChainAt(chains[i]);
    EXPECT_EQ(chain->SaveState(), 0);
    ASSERT_NE(chain->address, 0u);
    EXPECT_EQ(Blocks(chain->address), cases[i].blocks) << cases[i].vertices << " vertices";
  }
  // A partly filled block ends with the mark after its last point.
  const TChain* one = ChainAt(chains[1]);
  double points[4];
  ASSERT_EQ(VsSetCur(one->Vertex(0)->address, T(), N()), 0);
  ASSERT_EQ(VsRecRead(points, sizeof points, T(), N()), 0);
  EXPECT_DOUBLE_EQ(points[0], one->Vertex(0)->lat);
  EXPECT_DOUBLE_EQ(points[2], VERTEX_END_MARK);
}

TEST_F(VectorStoreTest, SavedChainsLoadBack) {
  short shared = NewNode(300, 300);
  short a = NewChain(18, 100, 300, -1, shared);
  short closed = NewChain(3, 300, 300, shared, shared);
  (void)a;
  (void)closed;
  ASSERT_EQ(SaveVectorLayers(FALSE), 0);
  std::vector<std::pair<double, double>> saved;
  for (WORD i = 0; i < ChainAt(a)->VertexCount(); ++i)
    saved.push_back({ChainAt(a)->Vertex(i)->lat, ChainAt(a)->Vertex(i)->lon});
  DWORD aAddress = ChainAt(a)->address;
  EXPECT_EQ(Count(NODE), 2);

  ASSERT_EQ(SaveVectorLayers(TRUE), 0);
  EXPECT_EQ(ChainCount(), 0);
  Load();
  ASSERT_EQ(ChainCount(), 2);
  ASSERT_EQ(NodeCount(), 2);
  for (WORD i = 0; i < 2; ++i) {
    const TChain* c = ChainAt(short(i));
    if (c->address != aAddress) {
      // Closed on the shared node: one end counted, the node read once.
      EXPECT_EQ(c->begin, c->end);
      EXPECT_EQ(c->VertexCount(), 3);
      continue;
    }
    ASSERT_EQ(c->VertexCount(), saved.size());
    for (WORD v = 0; v < c->VertexCount(); ++v) {
      EXPECT_DOUBLE_EQ(c->Vertex(v)->lat, saved[v].first);
      EXPECT_EQ(c->Vertex(v)->slot, v);
    }
    EXPECT_EQ(c->layer, 0);
  }
  // The shared node: one end of the open chain, one of the closed one.
  short node = ChainAt(0)->address == aAddress ? ChainAt(0)->end : ChainAt(0)->begin;
  EXPECT_EQ(NodeAt(node)->EndCount(), 2);
  EXPECT_GT(VertexKeys().LastIndex(), 20);

  // Not shown: not read.
  FreeVectorLayers();
  list->EntryOf(kLayer)->SetFlag(TLayerEntry::Displayed, FALSE);
  Load();
  EXPECT_EQ(ChainCount(), 0);
}

TEST_F(VectorStoreTest, ChangesAreWrittenBack) {
  short c = NewChain(3, 100, 200);
  ASSERT_EQ(SaveVectorLayers(FALSE), 0);
  TChain& chain = *ChainAt(c);
  // A moved vertex: rewritten in its slot.
  TVertex& v = *chain.Vertex(2);
  v.lat += 0.001;
  v.flags |= TDbItem::DI_MOVED;
  chain.flags |= TDbItem::DI_MOVED;
  // A moved node: rewritten in place, its reserved fields kept.
  TNode& begin = *NodeAt(chain.begin);
  begin.lon -= 0.001;
  begin.flags |= TDbItem::DI_MOVED;
  ASSERT_EQ(SaveVectorLayers(FALSE), 0);
  double points[4];
  ASSERT_EQ(VsSetCur(v.address, T(), N()), 0);
  ASSERT_EQ(VsRecRead(points, sizeof points, T(), N()), 0);
  EXPECT_DOUBLE_EQ(points[0], v.lat);
  TNodeRecord node;
  ASSERT_EQ(VsSetCur(begin.address, T(), N()), 0);
  ASSERT_EQ(VsRecRead(&node, sizeof node, T(), N()), 0);
  EXPECT_DOUBLE_EQ(node.lon, begin.lon);
  EXPECT_EQ(node.reserved2, -1);
  EXPECT_EQ(chain.SaveState(), 0);

  // A restructured chain: new blocks for its vertices, the old ones deleted.
  chain.vertices.RemoveAt(0);
  chain.flags |= TDbItem::DI_RESHAPED;
  ASSERT_EQ(SaveVectorLayers(FALSE), 0);
  EXPECT_EQ(Blocks(chain.address), (std::vector<WORD>{VERTICES_2}));
  EXPECT_EQ(Count(VERTICES_2), 1);

  // Deleting the chain keeps its nodes.
  ASSERT_EQ(DeleteChainRecord(c), 0);
  EXPECT_EQ(Count(CHAIN), 0);
  EXPECT_EQ(Count(VERTICES_2), 0);
  EXPECT_EQ(Count(NODE), 2);
  EXPECT_TRUE(chain.IsHidden());
}

int16_t FailCreateChain(uint16_t type, const void* rec, uint16_t size, VS_TASK* task, int16_t db) {
  if (type == CHAIN) return VS_DISKFULL;
  return VsRecCreate(type, rec, size, task, db);
}

TEST_F(VectorStoreTest, AFailedWriteKeepsTheChainNew) {
  short c = NewChain(2, 100, 100);
  DbWrite.create = FailCreateChain;
  EXPECT_EQ(SaveVectorLayers(TRUE), VS_DISKFULL);
  // Nothing released, the chain still to be written, no half chain stored.
  ASSERT_EQ(ChainCount(), 1);
  EXPECT_EQ(ChainAt(c)->SaveState(), 1);
  EXPECT_EQ(Count(CHAIN), 0);
  EXPECT_EQ(Count(VERTICES_2), 0);
  ResetDbWrite();
  EXPECT_EQ(SaveVectorLayers(FALSE), 0);
  EXPECT_EQ(Count(CHAIN), 1);
}

TEST_F(VectorStoreTest, PolygonSidesInRingOrder) {
  // A square of four chains; sides 0 and 2 followed forward (side B), 1 and 3 backward (side A).
  short n0 = NewNode(100, 100), n1 = NewNode(200, 100), n2 = NewNode(200, 200), n3 = NewNode(100, 200);
  short s0 = NewChain(1, 100, 100, n0, n1);
  short s1 = NewChain(0, 0, 0, n2, n1);
  short s2 = NewChain(1, 200, 200, n2, n3);
  short s3 = NewChain(0, 0, 0, n0, n3);
  ASSERT_EQ(SaveVectorLayers(FALSE), 0);
  TPolygon polygon;
  polygon.flags = TDbItem::DI_NEW;
  for (short s : {s0, s1, s2, s3}) polygon.sides.Append(WORD(s));
  polygon.orientation = TPolygon::PO_FORWARD;
  short p = RegisterPolygon(polygon);
  for (short s : {s0, s2}) ChainAt(s)->sideB = p;
  for (short s : {s1, s3}) ChainAt(s)->sideA = p;
  PolygonAt(p)->ComputeBox();
  ASSERT_EQ(AddPolygonRecord(p), 0);
  std::vector<DWORD> addresses;
  for (short s : {s0, s1, s2, s3}) addresses.push_back(ChainAt(s)->address);

  ASSERT_EQ(SaveVectorLayers(TRUE), 0);
  Load();
  // The sides are read through their polygon only, in ring order.
  ASSERT_EQ(PolygonCount(), 1);
  ASSERT_EQ(ChainCount(), 4);
  TPolygon& loaded = *PolygonAt(0);
  EXPECT_EQ(loaded.orientation & TPolygon::PO_FORWARD, TPolygon::PO_FORWARD);
  ASSERT_EQ(loaded.SideCount(), 4);
  for (WORD i = 0; i < 4; ++i) {
    const TChain* side = ChainAt(short(loaded.Side(i)));
    EXPECT_EQ(side->address, addresses[i]) << i;
    EXPECT_EQ(i % 2 ? side->sideA : side->sideB, 0) << i;
  }
  EXPECT_TRUE(PolygonContains(POINT{150, 150}, loaded));

  // A side split in two: the new part joins the polygon next to the old one, in ring order.
  TChain part;
  part.flags = TDbItem::DI_NEW;
  part.begin = n1;
  part.end = n2;
  part.ComputeBox();
  short split = RegisterChain(part);
  ASSERT_EQ(SaveNewChain(split), 0);
  ASSERT_EQ(RelinkSplitChain(split, short(loaded.Side(1))), 0);
  ASSERT_EQ(loaded.SideCount(), 5);
  EXPECT_EQ(loaded.Side(1), WORD(split));
  EXPECT_EQ(ChainAt(split)->sideA, 0);
  uint32_t members = 0;
  VsOwnerFromAddr(POLYGON_SIDE_A, loaded.address, T(), N());
  VsMemberCount(POLYGON_SIDE_A, &members, T(), N());
  EXPECT_EQ(members, 3u);

  EXPECT_TRUE(LayerHasVectors(kLayer));
  EXPECT_FALSE(LayerHasVectors(kLayer + 1));
  ASSERT_EQ(DeletePolygonRecord(0), 0);
  EXPECT_EQ(Count(POLYGON), 0);
  EXPECT_EQ(Count(CHAIN), 5);
}

}  // namespace
