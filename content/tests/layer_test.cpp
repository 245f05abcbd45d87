/*
 * Tests layers on three levels: the records in the user base, the layer table in memory, and the
 * list that holds display order, visibility and the active layer. Records are created first and
 * get their address there; the table and the list refer to them by that address. The list is then
 * saved, loaded or rebuilt, and its state is compared as a short string such as "C* A*! B". Base,
 * table and list are shared by the whole process, so the fixture empties table and list before and
 * after each of its tests. Brush codes and pen widths are tested without a base.
 */
#include <string>
#include <vector>

#include "dbsvc.h"
#include "dbtest.h"
#include "layer.h"
#include "layerlst.h"

namespace {

class Layers : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    ShownBoxes().clear();
    DbUi.messageBox = RecordBox;
    OpenUserBase();
    // Freed after the base is open, so that a test starts with an empty table and list whatever
    // the opening did.
    FreeLayerTable();
    UserDb.LayerList().Free();
  }
  void TearDown() override {
    UserDb.LayerList().Free();
    FreeLayerTable();
    DbTest::TearDown();
  }
  // Returns the address of the new record, 0 on failure. The name is copied without a length check
  // and must fit the field.
  DWORD Create(const char* name, BYTE style = 0) {
    TLayer l;
    lstrcpy(l.name, name);
    l.lineStyle = style;
    return CreateLayer(UserDb, l, nullptr);
  }
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    // The walk keeps its place in the base itself: a result of 0 means there is a current layer,
    // whose key is then read.
    for (int r = FirstLayerByName(UserDb); r == 0; r = NextLayerByName(UserDb)) {
      char name[18];
      LayerNameKey(UserDb, name);
      out.push_back(name);
    }
    return out;
  }
  // The list's layers in display order, "*" after a displayed one, "!" after the active one.
  std::string Order() {
    TLayerList& list = UserDb.LayerList();
    std::string out;
    // Not just a look at the flags: when no entry is flagged active, the list still names one, so
    // "!" can appear on a layer nobody activated.
    DWORD active = list.ActiveLayerDba();
    for (WORD p = 0; p < list.Count(); ++p) {
      TLayerEntry* e = list.EntryAtPosition(p);
      if (!out.empty()) out += ' ';
      out += list.LayerName(e->address);
      if (e->TestFlag(TLayerEntry::Displayed)) out += '*';
      if (e->address == active) out += '!';
    }
    return out;
  }
  // Puts every layer of the table into the list, in table order, displayed.
  void ListTable() {
    TLayerList& list = UserDb.LayerList();
    list.Reset();
    for (WORD i = 0; i < LayerCount(); ++i) {
      TLayerEntry e = {LayerAt(short(i))->address, 0, TLayerEntry::Displayed, i, 0};
      uint32_t stamp = 0;
      // The stamp is read from the current record, so the layer is made current first. If either
      // call fails the stamp stays 0.
      if (VsSetCur(e.address, T(), N()) == 0 && VsRecStamp(&stamp, T(), N()) == 0) e.stamp = stamp;
      list.Add(e);
    }
    // The entries were added straight to the list; sorting must follow before they are looked up.
    list.Sort();
  }
};

// Code 0 is hollow, 1 is solid, and a hatched brush is 2 plus its hatch: hatch 5 gives 7. Both
// directions are checked.
TEST(LayerBrush, CodesRoundTrip) {
  struct Case {
    short kind, hatch;
    BYTE code;
  } cases[] = {{LK_HOLLOW, 0, 0}, {LK_SOLID, 0, 1}, {LK_HATCHED, 0, 2}, {LK_HATCHED, 5, 7}};
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeBrush(c.kind, c.hatch), c.code);
    // Starts at -1, so that a value DecodeBrush leaves unset cannot pass for 0.
    short kind = -1, hatch = -1;
    DecodeBrush(c.code, &kind, &hatch);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(hatch, c.hatch);
  }
}

TEST(LayerBrush, DefaultsAndPenWidth) {
  TLayer l;
  l.lineStyle = PS_DOT;
  l.thickness = 7;
  // A styled pen has width 1 whatever the thickness, because GDI draws dots and dashes only in
  // thin pens. The defaults bring back a width of 2.
  EXPECT_EQ(l.PenWidth(), 1);
  l.SetDefaults();
  EXPECT_EQ(l.PenWidth(), 2);
  EXPECT_EQ(l.brushKind, LK_HOLLOW);
  EXPECT_EQ(l.bkMode, TRANSPARENT);
  l.SetPenColor(RGB(10, 20, 30));
  EXPECT_EQ(l.penColor[0], 30);  // blue first
  EXPECT_EQ(l.PenColor(), RGB(10, 20, 30));
}

TEST_F(Layers, RecordsAreCreatedReadRenamedAndDeleted) {
  TLayer l;
  lstrcpy(l.name, "Roads");
  l.lineStyle = PS_DASH;
  l.thickness = 4;
  l.bkMode = OPAQUE;
  l.brushKind = LK_HATCHED;
  l.hatch = 5;
  l.SetPenColor(RGB(1, 2, 3));
  l.SetBrushColor(RGB(4, 5, 6));
  TNotes notes(0);
  ASSERT_TRUE(notes.SetText("paved"));
  DWORD a = CreateLayer(UserDb, l, &notes);
  ASSERT_NE(a, 0u);
  // CreateLayer also writes the new address into the layer passed to it; later tests append that
  // same object to the table.
  EXPECT_EQ(l.address, a);
  // Once stored with the layer, the notes no longer count as changed.
  EXPECT_FALSE(notes.Flags() & TNotes::Changed);
  Create("bridges");

  // The stored record: colours blue first, brush code 7.
  TLayerRecord rec;
  // Reads the raw record, past ReadLayer, to check the stored form itself: hatch 5 becomes brush
  // code 7.
  ASSERT_EQ(VsSetCur(a, T(), N()), 0);
  ASSERT_EQ(VsRecRead(&rec, sizeof rec, T(), N()), 0);
  EXPECT_EQ(rec.penColor[0], 3);
  EXPECT_EQ(rec.brush, 7);
  EXPECT_EQ(rec.reserved[0], 0);

  TLayer r;
  ASSERT_EQ(ReadLayer(UserDb, a, r), a);
  EXPECT_TRUE(r.SameStyle(l));
  EXPECT_EQ(r.address, a);
  char text[32];
  ASSERT_EQ(ReadNotesText(a, INFO_LAYER, text, sizeof text), 0);
  EXPECT_STREQ(text, "paved");
  EXPECT_EQ(FindLayerByName(UserDb, "ROADS"), a);  // keys compare without case
  // The order ignores case as well: by character codes "Roads" would come before "bridges".
  EXPECT_EQ(Names(), (std::vector<std::string>{"bridges", "Roads"}));

  // A rename only in letter case rewrites the key.
  lstrcpy(r.name, "ROADS");
  // The old and new key compare equal, so the change of letters must be noticed in another way
  // than by comparing keys.
  EXPECT_EQ(ModifyLayer(UserDb, a, r, nullptr), 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"bridges", "ROADS"}));
  lstrcpy(r.name, "Streets");
  EXPECT_EQ(ModifyLayer(UserDb, a, r, nullptr), 0);
  EXPECT_EQ(FindLayerByName(UserDb, "Roads"), 0u);
  EXPECT_EQ(FindLayerByName(UserDb, "Streets"), a);

  r.brushKind = LK_SOLID;
  r.hatch = 0;
  r.bkMode = TRANSPARENT;
  r.SetBrushBackColor(RGB(9, 9, 9));
  // Writes the brush and background part of r; reading the record back must then give the same
  // style as r.
  EXPECT_EQ(WriteLayerBrush(UserDb, a, r), 0);
  TLayer w;
  ReadLayer(UserDb, a, w);
  EXPECT_TRUE(w.SameStyle(r));

  // After the deletion the name is out of the index and the address is no longer valid, so
  // ReadLayer gives 0.
  EXPECT_EQ(DeleteLayer(UserDb, a), 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"bridges"}));
  EXPECT_EQ(VsSetCur(a, T(), N()), VS_BADADDR);
  EXPECT_EQ(ReadLayer(UserDb, a, w), 0u);
}

TEST_F(Layers, TableFindsOnlyLayersNotDeleted) {
  TLayer l;
  // The table does not look into the base, so made-up addresses will do.
  l.address = 0x01000005;
  EXPECT_TRUE(LayerTableEmpty());
  EXPECT_EQ(AppendLayer(l), 0);
  l.address = 0x01000009;
  l.flags = TLayer::Deleted;
  // A deleted layer still takes a place in the table, here index 1, but FindLayer passes over it
  // and gives -1, as for an unknown address.
  EXPECT_EQ(AppendLayer(l), 1);
  EXPECT_FALSE(LayerTableEmpty());
  EXPECT_EQ(FindLayer(0x01000005), 0);
  EXPECT_EQ(FindLayer(0x01000009), -1);
  EXPECT_EQ(FindLayer(0), -1);
  EXPECT_EQ(ActiveLayer(), nullptr);
  // The active layer is kept as an index into the table. Freeing the table must set it back to -1,
  // or it would point at nothing.
  ActiveLayerIndexRef() = 0;
  EXPECT_EQ(ActiveLayer()->address, 0x01000005u);
  FreeLayerTable();
  EXPECT_EQ(ActiveLayerIndexRef(), -1);
}

TEST_F(Layers, StepWalksTheDisplayOrder) {
  TLayerList& list = UserDb.LayerList();
  list.Reset();
  // Positions 0-3: A shown, B hidden, C shown (was hidden), D hidden; added out of order.
  struct {
    DWORD address;
    // Bit 2 is shown now, bit 1 shown before: 3 is shown and unchanged, 2 newly shown, 1 newly
    // hidden, 0 hidden and unchanged.
    BYTE flags;
    WORD position;
  } rows[] = {{40, 1, 3}, {10, 3, 0}, {30, 2, 2}, {20, 0, 1}};
  // The slots become 40, 10, 30, 20, while the positions give 10, 20, 30, 40. A walk by slot would
  // fail the cases below.
  for (auto& r : rows) list.Add(TLayerEntry{r.address, 0, r.flags, r.position, 0});
  struct Case {
    WORD flags;
    std::vector<DWORD> walk;
  } cases[] = {
      {LS_FIRSTSHOWN, {10, 30}},
      {LS_LASTSHOWN, {30, 10}},
      {LS_START | LS_HIDDEN, {20, 40}},
      {LS_START | LS_DISPLAYED | LS_CHANGED, {30}},
      {LS_START, {10, 20, 30, 40}},
  };
  for (const Case& c : cases) {
    std::vector<DWORD> walk;
    DWORD a = 0;
    // LS_START is for the first step. The others keep direction and filter, and a carries the
    // place from step to step until the end sets it to 0.
    WORD next = WORD(c.flags & ~LS_START);
    for (short s = list.Step(c.flags, &a); s >= 0; s = list.Step(next, &a)) walk.push_back(a);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(walk, c.walk) << c.flags;
  }
  // 2 is listed and shown, 1 listed but hidden, 0 not listed, which includes address 0.
  EXPECT_EQ(list.SelectionState(10), 2);
  EXPECT_EQ(list.SelectionState(20), 1);
  EXPECT_EQ(list.SelectionState(25), 0);
  EXPECT_EQ(list.SelectionState(0), 0);
  EXPECT_EQ(list.FindByAddress(30, FALSE), 2);  // slots are insertion indexes
  // No entry flagged active: the highest address is.
  EXPECT_EQ(list.ActiveLayerDba(), 40u);
  list.SetActive(20);
  EXPECT_EQ(list.ActiveLayerDba(), 20u);
  list.SetActive(25);  // not listed: unchanged
  EXPECT_EQ(list.ActiveLayerDba(), 20u);
  EXPECT_TRUE(list.SelectionChanged());
}

TEST_F(Layers, ListGrowsPastItsBlocks) {
  TLayerList& list = UserDb.LayerList();
  list.Reset();
  // 31 entries in reverse address order, position = address order.
  for (WORD i = 0; i < 31; ++i)
    ASSERT_EQ(list.Add(TLayerEntry{DWORD(100 - i), 0, TLayerEntry::Displayed, WORD(30 - i), 0}), i);
  DWORD a = 0, previous = 0;
  WORD seen = 0;
  // Slot 0 holds address 100 at position 30 and slot 30 holds address 70 at position 0. The walk
  // therefore climbs from 70 to 100 while the slots fall from 30 to 0.
  for (short s = list.Step(LS_FIRSTSHOWN, &a); s >= 0; s = list.Step(LS_NEXTSHOWN, &a), ++seen) {
    EXPECT_GT(a, previous);
    EXPECT_EQ(s, short(100 - a));  // the slot is the insertion index
    previous = a;
  }
  EXPECT_EQ(seen, 31);
  EXPECT_EQ(list.SelectionState(70), 2);
}

TEST_F(Layers, ListIsSavedAndLoadedPerUser) {
  TLayerList& list = UserDb.LayerList();
  // An empty list saves nothing.
  EXPECT_EQ(list.Save(), 0);
  uint32_t headers = 0;
  for (int r = VsRecFirst(SAVED_LIST, T(), N()); r == 0; r = VsRecNext(SAVED_LIST, T(), N())) ++headers;
  EXPECT_EQ(headers, 1u);  // the root only

  const char* names[] = {"A", "B", "C", "D"};
  for (const char* n : names) {
    TLayer l;
    lstrcpy(l.name, n);
    ASSERT_NE(CreateLayer(UserDb, l, nullptr), 0u);
    // The layer has its address from CreateLayer by now, which the table needs.
    AppendLayer(l);
  }
  ListTable();
  // Display order C A D B; B hidden; A flagged active.
  WORD positions[] = {1, 3, 0, 2};
  // Positions by table index: A 1, B 3, C 0, D 2.
  for (WORD i = 0; i < 4; ++i) {
    TLayerEntry* e = list.EntryOf(LayerAt(short(i))->address);
    e->position = positions[i];
    if (i == 1) e->SetFlag(TLayerEntry::Displayed, FALSE);
    if (i == 0) e->SetFlag(TLayerEntry::Active, TRUE);
  }
  // Positions were changed directly in the entries. Lookups by position go through the built
  // order, so it must be made anew.
  list.BuildOrder();
  EXPECT_EQ(Order(), "C* A*! D* B");
  ASSERT_EQ(list.Save(), 0);
  // Saving also empties the list. With the table freed too, Load has to bring back both from the
  // base.
  EXPECT_EQ(list.Count(), 0);
  FreeLayerTable();

  ASSERT_EQ(list.Load(), 0);
  EXPECT_EQ(Order(), "C* A*! D* B");
  EXPECT_STREQ(ActiveLayer()->name, "A");
  EXPECT_EQ(LayerCount(), 4);

  // D deleted by someone else, and nobody flagged active: the positions close up and the layer
  // listed last is active in both places.
  for (WORD p = 0; p < list.Count(); ++p) list.EntryAtPosition(p)->SetFlag(TLayerEntry::Active, FALSE);
  DWORD d = FindLayerByName(UserDb, "D");
  ASSERT_EQ(list.Save(), 0);
  FreeLayerTable();
  // The saved order C, A, D, B still names D. Load drops it, B moves from position 3 to 2, and
  // being last it becomes active although it is hidden.
  ASSERT_EQ(DeleteLayer(UserDb, d), 0);
  ASSERT_EQ(list.Load(), 0);
  EXPECT_EQ(Order(), "C* A* B!");
  EXPECT_STREQ(ActiveLayer()->name, "B");
  EXPECT_EQ(LayerCount(), 3);
}

TEST_F(Layers, RebuildKeepsTheOrderAndAppendsNewLayers) {
  for (const char* n : {"A", "B", "C"}) {
    TLayer l;
    lstrcpy(l.name, n);
    CreateLayer(UserDb, l, nullptr);
    AppendLayer(l);
  }
  ListTable();
  TLayerList& list = UserDb.LayerList();
  // Display order C B A, B hidden, C active.
  list.EntryOf(LayerAt(0)->address)->position = 2;
  list.EntryOf(LayerAt(2)->address)->position = 0;
  list.EntryOf(LayerAt(1)->address)->SetFlag(TLayerEntry::Displayed, FALSE);
  list.EntryOf(LayerAt(2)->address)->SetFlag(TLayerEntry::Active, TRUE);
  list.BuildOrder();
  ASSERT_EQ(Order(), "C*! B A*");

  // A deleted from the table, D added.
  LayerAt(0)->flags = TLayer::Deleted;
  TLayer l;
  lstrcpy(l.name, "D");
  CreateLayer(UserDb, l, nullptr);
  AppendLayer(l);
  // The list is fitted to the table: A goes, C stays first and active, B stays hidden, and D is
  // added last and shown.
  list.Rebuild();
  EXPECT_EQ(Order(), "C*! B D*");
  // The new entry must have got the stamp of its record; 0 would mean it was not read.
  EXPECT_NE(list.EntryOf(l.address)->stamp, 0u);
}

}  // namespace
