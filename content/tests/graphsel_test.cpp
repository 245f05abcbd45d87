#include <map>
#include <string>
#include <vector>

#include "dbtest.h"
#include "graphsel_fake.h"
#include "cartownd.h"
#include "geocontext.h"
#include "graphsel.h"
#include "layer.h"
#include "layerlst.h"

namespace {

// Three listed layers A, B, C (addresses 1, 2, 3) at positions 0, 1, 2, all displayed; both types.
class Graphics : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    OpenUserBase();
    FreeLayerTable();
    list.Free();
    calls.clear();
    for (DWORD a = 1; a <= 3; ++a) {
      TLayer l;
      l.address = a;
      wsprintf(l.name, "%c", int('A' + a - 1));
      AppendLayer(l);
      list.Add(TLayerEntry{a, 0, TLayerEntry::Displayed, WORD(a - 1), 0});
    }
    list.Sort();
    Vectors::array = vectors;
    Icons::array = icons;
    Vectors::visible = Icons::visible = TRUE;
    Vectors::all = Icons::all = FALSE;
    Vectors::items.clear();
    Icons::items.clear();
    AddGraphicType(vectors);
    AddGraphicType(icons);
    // Layers are shown only with the user base open and a valid frame context.
    context.valid = 1;
    context.extent_in_order = 1;
  }
  void TearDown() override {
    list.StopCycle();
    ForgetCurrentItem();
    ClearPickType();
    RemoveGraphicType(icons);
    RemoveGraphicType(vectors);
    list.Free();
    FreeLayerTable();
    context.valid = 0;
    context.extent_in_order = 0;
    DbTest::TearDown();
  }
  std::string Calls() {
    std::string s;
    for (auto& c : calls) s += (s.empty() ? "" : " ") + c;
    calls.clear();
    return s;
  }
  // Runs the stepping's timer until it stops.
  void RunCycle() {
    for (int i = 0; i < 100 && list.IsCycling(); ++i) TLayerList::OnCycleTimer(0, 0, 0, 0);
  }
  TLayerList& list = UserDb.LayerList();
  Vectors vectors[3];
  Icons icons[3];
  TGeoContextRecord& context = GetGeoContext()->Data();
};

TEST_F(Graphics, TypeOrderIsCheckedBeforeItIsTaken) {
  short ids[4];
  ASSERT_EQ(ListGraphicTypes(ids), 2);
  EXPECT_EQ(ids[0], GT_ICON);  // the last added is the head
  EXPECT_EQ(ids[2], -1);
  struct Case {
    std::vector<short> ids;
    short result;
  } cases[] = {{{1, 1, -1}, -2}, {{1, -1}, -1}, {{3, 1, -1}, -3}, {{1, 2, 2, -1}, -1}, {{1, 2, -1}, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(list.SetTypeOrder(c.ids.data()), c.result);
    ListGraphicTypes(ids);
    EXPECT_EQ(ids[0], c.result == 0 ? GT_VECTOR : GT_ICON);
  }
  EXPECT_EQ(GraphicTypeTail(), (TGraphicSelect*)icons);
  EXPECT_EQ(GraphicTypeTail()->PrevType(), (TGraphicSelect*)vectors);
  EXPECT_EQ(FindGraphicType(GT_ICON), (TGraphicSelect*)icons);
  EXPECT_EQ(FindGraphicType(7), nullptr);
}

TEST_F(Graphics, LayersDrawBottomUpAndThePreferredTypeLast) {
  short order[] = {GT_VECTOR, GT_ICON, -1};
  ASSERT_EQ(list.SetTypeOrder(order), 0);
  HDC dc = CreateCompatibleDC(0);
  list.DrawLayers(dc);
  // Position 0 (A) on top; in each layer the types from the tail back.
  EXPECT_EQ(Calls(), "2C 1C 2B 1B 2A 1A");

  // The icon type preferred with B active: B after the others, its icons after its vectors.
  list.SetActive(2);
  SetPickType(icons);
  list.DrawLayers(dc);
  EXPECT_EQ(Calls(), "2C 1C 2A 1A 1B 2B");

  // A hidden active layer is not drawn at all; a hidden type neither.
  list.EntryOf(2)->SetFlag(TLayerEntry::Displayed, FALSE);
  Vectors::visible = FALSE;
  list.DrawLayers(dc);
  EXPECT_EQ(Calls(), "2C 2A");

  // Nothing without a valid frame context.
  context.valid = 0;
  list.DrawLayers(dc);
  EXPECT_EQ(Calls(), "");
  DeleteDC(dc);
}

TEST_F(Graphics, LayerToolsFollowTheLayerStyle) {
  TLayer* l = LayerAt(FindLayer(2));
  l->lineStyle = PS_DOT;
  l->thickness = 7;
  l->SetPenColor(RGB(200, 0, 0));
  l->brushKind = LK_HATCHED;
  l->hatch = HS_CROSS;
  l->bkMode = OPAQUE;
  l->SetBrushBackColor(RGB(0, 0, 90));
  HDC dc = CreateCompatibleDC(0);
  SetBkMode(dc, TRANSPARENT);
  list.SelectLayerTools(dc, 2);
  LOGPEN pen;
  HGDIOBJ selected = SelectObject(dc, GetStockObject(BLACK_PEN));
  ASSERT_EQ(GetObject(selected, sizeof pen, &pen), int(sizeof pen));
  SelectObject(dc, selected);
  EXPECT_EQ(pen.lopnStyle, UINT(PS_DOT));
  EXPECT_EQ(pen.lopnWidth.x, 1);  // only solid pens are thick
  EXPECT_EQ(pen.lopnColor, RGB(200, 0, 0));
  LOGBRUSH brush;
  selected = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  ASSERT_EQ(GetObject(selected, sizeof brush, &brush), int(sizeof brush));
  SelectObject(dc, selected);
  EXPECT_EQ(brush.lbStyle, UINT(BS_HATCHED));
  EXPECT_EQ(brush.lbHatch, UINT_PTR(HS_CROSS));
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  EXPECT_EQ(GetBkColor(dc), RGB(0, 0, 90));
  list.RestoreLayerTools(dc);
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  DeleteDC(dc);

  // A transparent layer keeps a white background colour; the hollow brush is no fill.
  l->bkMode = TRANSPARENT;
  dc = CreateCompatibleDC(0);
  list.SelectLayerTools(dc, 2);
  EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
  list.RestoreLayerTools(dc);
  DeleteDC(dc);
  EXPECT_TRUE(list.LayerHasBrush(2));
  EXPECT_FALSE(list.LayerHasBrush(1));
}

TEST_F(Graphics, CycleLoadsEachTypeThroughTheDisplayedLayers) {
  list.EntryOf(2)->SetFlag(TLayerEntry::Displayed, FALSE);
  Vectors::all = TRUE;  // one load serves every layer
  Icons::portions = 2;  // each icon layer loads in two ticks
  HDC dc = CreateCompatibleDC(0);
  HDC was = SetDrawDC(dc);
  list.Cycle(CY_RESET);
  EXPECT_TRUE(list.IsCycling());
  EXPECT_TRUE(LayersCycling());
  // Picking and drawing wait for the stepping.
  POINT p = {5, 5};
  Icons::items[1] = {0x0E000001};
  EXPECT_EQ(list.PickAt(0, &p), 0u);
  EXPECT_EQ(Calls(), "F2 F1");
  RunCycle();
  Icons::portions = 1;
  EXPECT_FALSE(list.IsCycling());
  // Icons (the head) for A and C, then vectors once; then everything is drawn.
  EXPECT_EQ(Calls(), "L2A L2A L2C L2C L1* 1C 2C 1A 2A");

  // A hidden type is skipped; selecting a shown type loads only that type.
  Vectors::visible = FALSE;
  list.Cycle(CY_RESET);
  RunCycle();
  EXPECT_EQ(Calls(), "F2 F1 L2A L2C 2C 2A");
  Vectors::visible = TRUE;
  list.Cycle(WORD(CY_SELECT + short(GT_VECTOR)));
  RunCycle();
  EXPECT_EQ(Calls(), "F1 L1* 1C 2C 1A 2A");

  // Without a frame context the stepping does not start.
  context.valid = 0;
  list.Cycle(CY_RESET);
  EXPECT_FALSE(list.IsCycling());
  EXPECT_EQ(Calls(), "");
  SetDrawDC(was);
  DeleteDC(dc);
}

TEST_F(Graphics, PickingFollowsTypesThenLayersAndRightClicksStepOn) {
  Vectors::items[1] = {0x0D000001};
  Icons::items[2] = {0x0E000001, 0x0E000002};
  Vectors::items[3] = {0x0D000003};
  POINT p = {40, 50};
  // Icons are the head type: A has only a vector.
  EXPECT_EQ(list.PickAt(0, &p), 1u);
  EXPECT_EQ(CurrentItem(), 0x0D000001u);
  EXPECT_EQ(CurrentObject(), (TGraphicSelect*)&vectors[0]);
  EXPECT_EQ(PickPointRef().x, 40);
  EXPECT_TRUE(vectors[0].HoldsCurrentItem());
  EXPECT_TRUE(vectors[0].CanDelete());
  EXPECT_FALSE(icons[0].CanDelete());

  // Right clicks: the two icons of B, the vector of C, then nothing.
  std::vector<DWORD> seen;
  for (int i = 0; i < 5; ++i) {
    list.PickNext();
    seen.push_back(CurrentItem());
  }
  EXPECT_EQ(seen, (std::vector<DWORD>{0x0E000001, 0x0E000002, 0x0D000003, 0, 0}));
  EXPECT_FALSE(HasCurrentItem());

  // The preferred type is tried first in the active layer.
  Vectors::items[2] = {0x0D000002};
  list.SetActive(2);
  SetPickType(vectors);
  EXPECT_EQ(list.PickAt(0, &p), 2u);
  EXPECT_EQ(CurrentItem(), 0x0D000002u);
  list.PickNext();  // then the other types of that layer
  EXPECT_EQ(CurrentItem(), 0x0E000001u);
  ClearPickType();
  EXPECT_EQ(list.PickAt(0, &p), 1u);

  // Nothing under the point.
  Vectors::items.clear();
  Icons::items.clear();
  EXPECT_EQ(list.PickAt(0, &p), 0u);
  EXPECT_FALSE(HasCurrentItem());
}

TEST_F(Graphics, DestroyedObjectForgetsTheCurrentItem) {
  POINT p = {1, 1};
  Icons::items[3] = {0x0E000007};
  ASSERT_EQ(list.PickAt(0, &p), 3u);
  {
    Icons extra[1];
    Icons::array = extra;
    extra[0].SetCurrentItem(0x0E000008);
    EXPECT_EQ(CurrentObject(), (TGraphicSelect*)extra);
  }
  Icons::array = icons;
  EXPECT_EQ(CurrentObject(), nullptr);
  EXPECT_FALSE(HasCurrentItem());
}

}  // namespace

namespace {

class Owners : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    OpenUserBase();
  }
  // A record of type with field (0: none) set to value; its address.
  uint32_t Make(uint16_t type, uint16_t field = 0, uint32_t value = 0) {
    EXPECT_EQ(VsRecCreateEmpty(type, T(), N()), 0);
    if (field) {
      EXPECT_EQ(VsFieldWrite(field, &value, sizeof value, T(), N()), 0);
    }
    return Cur();
  }
  void Connect(uint16_t set, uint32_t owner, uint32_t member) {
    ASSERT_EQ(VsOwnerFromAddr(set, owner, T(), N()), 0);
    ASSERT_EQ(VsSetCur(member, T(), N()), 0);
    ASSERT_EQ(VsConnect(set, T(), N()), 0);
  }
};

TEST_F(Owners, EveryItemKindFindsItsLayerAndKeepsTheCurrentRecord) {
  const uint32_t layer = 0x01000007;
  uint32_t chain = Make(CHAIN, CHAIN_LAYER, layer);
  uint32_t other = Make(CHAIN, CHAIN_LAYER, layer + 1);
  uint32_t polygon = Make(POLYGON, POLYGON_LAYER, layer);
  uint32_t icon = Make(CARTO_ICON, CARTO_ICON_LAYER, layer + 2);
  uint32_t start = Make(NODE), end = Make(NODE), lonely = Make(NODE);
  Connect(NODE_CHAINS_FROM, start, chain);
  Connect(NODE_CHAINS_TO, end, other);
  uint32_t multi = Make(MULTICHAIN);
  Connect(MULTICHAIN_CHAINS, multi, other);

  struct Case {
    uint32_t item;
    WORD type;
    DWORD layer;
  } cases[] = {{chain, CHAIN, layer},      {polygon, POLYGON, layer},
               {icon, CARTO_ICON, layer + 2}, {start, NODE, layer},
               {end, NODE, layer + 1},     {lonely, NODE, 0},
               {multi, MULTICHAIN, layer + 1}, {0, 0, 0}};
  for (const Case& c : cases) {
    ASSERT_EQ(VsSetCur(polygon, T(), N()), 0);
    EXPECT_EQ(RecordType(c.item), c.type);
    EXPECT_EQ(OwnerLayer(c.item), c.layer) << std::hex << c.item;
    EXPECT_EQ(Cur(), polygon);
  }
}

}  // namespace
