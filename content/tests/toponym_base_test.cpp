// The toponym store over a fresh user base: insertion with duplicates and homonyms, family ids,
// the alphabetical index, the name listing, merging and deleting families.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../../database/tests/dbtest.h"
#include "dbsvc.h"
#include "msgbuf.h"
#include "toponym.h"

namespace {

// Exercises the toponym store over an open user base and checks it through the store's own reads
// and through raw record calls. Adding a family makes it current, and listing, searching and index
// filling go by that current family, so a test selects the family before it reads. Message boxes
// are replaced by a recorder that returns a settable answer, so merging and deleting run both ways
// without a user. Write hooks make single database calls fail, to show that a broken operation
// leaves the old records in place.
class ToponymBase : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    OpenUserBase();
    ShownBoxes().clear();
    // The hook captures nothing: it reaches the answer and the recorded boxes through static
    // state, so a test can change the answer between two calls.
    DbUi.messageBox = [](HWND, LPCSTR text, LPCSTR caption, UINT style) {
      ShownBoxes().push_back({text, caption, style});
      return answer;
    };
    // The answer is static and would otherwise carry over from the test before.
    answer = IDOK;
  }
  void TearDown() override {
    // Done first, so that a failing write hook left by a test that stopped early touches neither
    // the closing nor the next test.
    ResetDbWrite();
    // The store is reached through the global UserDb and outlives the test; -1 means that no
    // family is selected.
    UserDb.Toponyms().SetCurrentFamily(-1);
    UserDb.Close();
    DbTest::TearDown();
  }
  TToponymBase& Store() { return UserDb.Toponyms(); }

  // Returns the new family's id by reading the current family, which AddFamily has just set. A Put
  // that follows therefore goes into this family.
  short Family(const char* name) {
    TFamilyRecord rec = {};
    std::strcpy(rec.name, name);
    EXPECT_EQ(Store().AddFamily(rec), 1);
    return Store().CurrentFamily();
  }
  // Inserts into the current family: the insertion's result.
  short Put(const char* name, double lat, double lon) {
    TToponymRecord rec = {};
    rec.family = Store().CurrentFamily();
    std::strcpy(rec.name, name);
    rec.latitude = lat;
    rec.longitude = lon;
    rec.datum = 1;
    // Each Put opens and closes an import of its own around one insertion. Tests that insert
    // hundreds of toponyms call InsertToponym directly inside a single import.
    EXPECT_EQ(Store().BeginImport(), 0);
    // Starts at -1 so that the 0 expected below proves that the insertion wrote it.
    int status = -1;
    short r = Store().InsertToponym(rec, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Store().EndImport(), 0);
    return r;
  }
  // The toponyms of the current family in key order: name and flags.
  std::vector<std::pair<std::string, int>> Listed() {
    std::vector<std::pair<std::string, int>> out;
    for (DWORD a = Store().FirstToponym(); a; a = Store().NextToponym()) {
      char name[47];
      // ReadName takes no address: it reads the record that FirstToponym or NextToponym has just
      // made current, so nothing may move the position in between.
      Store().ReadName(name);
      out.push_back({name, Store().ReadFlags(a)});
    }
    return out;
  }
  std::vector<std::string> IndexNames() {
    // FillIndexList writes only into a list box, so a popup one is made, never shown, and its
    // strings are copied out before it is destroyed.
    HWND list = CreateWindow("ListBox", "", WS_POPUP | LBS_HASSTRINGS, 0, 0, 100, 100, 0, 0, 0, 0);
    Store().FillIndexList(list);
    std::vector<std::string> names;
    for (int i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
      char text[64] = "";
      SendMessage(list, LB_GETTEXT, WPARAM(i), (LPARAM)text);
      names.push_back(text);
    }
    DestroyWindow(list);
    return names;
  }
  // Padding to three digits makes alphabetical order equal numeric order, "Name 099" before "Name
  // 100", which the index and listing tests count on. It holds up to 999.
  static std::string Numbered(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "Name %03d", i);
    return name;
  }

  static inline int answer = IDOK;
};

TEST_F(ToponymBase, DuplicatesAreDroppedAndHomonymsFlagged) {
  Family("Hydro");
  EXPECT_EQ(Put("Lac Baron", 46.78, -71.22), 1);
  EXPECT_EQ(Put("LAC BARON", 46.78, -71.22), 0);  // same name, case ignored, same place
  using L = std::vector<std::pair<std::string, int>>;
  // The dropped duplicate leaves no trace: one entry, and its flag is still 0.
  EXPECT_EQ(Listed(), (L{{"Lac Baron", 0}}));
  EXPECT_EQ(Put("Lac Baron", 46.79, -71.22), 1);
  EXPECT_EQ(Put("lac baron", 46.80, -71.22), 1);
  EXPECT_EQ(Put("Lac Caron", 46.80, -71.22), 1);
  // Flag 2 marks toponyms that share a name, case ignored. The first Lac Baron had 0 and was
  // changed when the second one came in, so an insertion also updates its neighbours.
  EXPECT_EQ(Listed(), (L{{"Lac Baron", 2}, {"Lac Baron", 2}, {"lac baron", 2}, {"Lac Caron", 0}}));
  // The stored record: its cell code and datum.
  DWORD a = Store().FindToponym("lac caron", TRUE);
  ASSERT_NE(a, 0u);
  double lat, lon;
  ASSERT_TRUE(Store().ReadCoordinates(a, &lat, &lon));
  // Compared exactly, so the latitude must come back as the same double, with no rounding through
  // a shorter type.
  EXPECT_EQ(lat, 46.80);
  EXPECT_EQ(Store().ReadDatum(a), 1);
  TToponymRecord rec;
  ASSERT_EQ(VsRecRead(&rec, sizeof rec, T(), N()), 0);
  EXPECT_EQ(rec.cell, CellCode(46.80, -71.22));
}

TEST_F(ToponymBase, NewFamiliesTakeTheLowestFreeId) {
  struct Case {
    std::vector<short> ids;
    short expected;
  };
  for (const Case& c : {Case{{0, 1, 3}, 2}, Case{{0, 1, 2, 3, 4}, 5}, Case{{1, 2}, 0}, Case{{}, 0},
                        Case{{7}, 0}}) {
    // The records are created and connected directly because AddFamily chooses the id itself and
    // could not leave gaps such as 0, 1, 3.
    for (short id : c.ids) {
      TFamilyRecord rec = {};
      std::snprintf(rec.name, sizeof rec.name, "F%d", id);
      rec.id = id;
      ASSERT_EQ(VsRecCreate(FAMILY, &rec, sizeof rec, T(), N()), 0);
      ASSERT_EQ(VsConnect(FAMILIES, T(), N()), 0);
    }
    short id = -1;
    // For an unknown name FindFamily returns 0 and sets id to the lowest free one: 2 for {0, 1,
    // 3}, but 0 for {7}.
    EXPECT_EQ(Store().FindFamily("New", &id), 0);
    EXPECT_EQ(id, c.expected);
    short found = Store().FindFamily("F1", &id);
    // Where F1 is missing, id receives the free id, which is 0 in those cases, so both sides are
    // false. A new case without F1 whose free id is 1, such as {0}, would not fit this check.
    EXPECT_EQ(found == 1, id == 1);
    TFamilyRecord rec = {};
    std::strcpy(rec.name, "New");
    EXPECT_EQ(Store().AddFamily(rec), 1);
    EXPECT_EQ(Store().CurrentFamily(), c.expected);
    EXPECT_EQ(Store().AddFamily(rec), 0);  // the name exists
    // Empty the set for the next case.
    while (VsMemberFirst(FAMILIES, T(), N()) == 0) ASSERT_EQ(VsRecDisDelete(T(), N()), 0);
  }
}

TEST_F(ToponymBase, FamiliesAreWalkedAndSelectedByExactName) {
  Family("Hydro");
  Family("Lieux");
  std::vector<std::string> names;
  for (DWORD a = Store().FirstFamily(); a; a = Store().NextFamily()) {
    char name[40];
    Store().ReadFamilyName(name);
    names.push_back(name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Hydro", "Lieux"}));
  Store().SelectFamily("Lieux");
  // Hydro took id 0, so Lieux has 1.
  EXPECT_EQ(Store().CurrentFamily(), 1);
  Store().SelectFamily("lieux");
  // A name that differs only in case matches no family and clears the selection, whereas toponym
  // names are found with case ignored.
  EXPECT_EQ(Store().CurrentFamily(), -1);
  EXPECT_TRUE(ToponymFamilyExists());
}

TEST_F(ToponymBase, IndexHoldsTheFirstOfEveryBlockOf200Names) {
  // A second family with its own index shows that building, filling and deleting an index stay
  // within one family.
  short other = Family("Other");
  Put("Zed", 46.0, -71.0);
  short id = Family("Municip");
  ASSERT_EQ(Store().BeginImport(), 0);
  for (int i = 1; i <= 450; ++i) {
    TToponymRecord rec = {};
    rec.family = id;
    std::strcpy(rec.name, Numbered(i).c_str());
    rec.latitude = 46.0 + i * 0.001;
    rec.longitude = -71.0;
    int status;
    ASSERT_EQ(Store().InsertToponym(rec, &status), 1);
    // A second toponym of name 200 at another place does not start a block of its own.
    if (i == 200) {
      // This makes the 201st record a second "Name 200". Blocks counted by records would start
      // there; counted by names, the second block starts at "Name 201".
      rec.latitude += 0.5;
      ASSERT_EQ(Store().InsertToponym(rec, &status), 1);
    }
  }
  ASSERT_EQ(Store().EndImport(), 0);
  ASSERT_EQ(Store().BuildIndex(id, 451, nullptr), 0);
  ASSERT_EQ(Store().BuildIndex(other, 1, nullptr), 0);
  // The count is of toponyms, not names: 450 names and one homonym.
  EXPECT_EQ(Store().IndexCount(id), 451);
  EXPECT_EQ(Store().IndexCount(other), 1);
  Store().SetCurrentFamily(id);
  EXPECT_EQ(IndexNames(), (std::vector<std::string>{"Name 001", "Name 201", "Name 401"}));
  Store().SetCurrentFamily(other);
  EXPECT_EQ(IndexNames(), std::vector<std::string>{"Zed"});
  // Deleting the index leaves the other family's.
  EXPECT_EQ(Store().DeleteIndex("Municip"), 0);
  EXPECT_EQ(Store().IndexCount(id), 0);
  EXPECT_EQ(Store().IndexCount(other), 1);
}

TEST_F(ToponymBase, ListsAtMost200NamesFromTheNearest) {
  short id = Family("Municip");
  ASSERT_EQ(Store().BeginImport(), 0);
  for (int i = 1; i <= 260; ++i) {
    // Name 003 gets three toponyms, at latitudes 46, 47 and 48, and every other name gets one: 262
    // toponyms under 260 names.
    for (int k = 0; k < (i == 3 ? 3 : 1); ++k) {
      TToponymRecord rec = {};
      rec.family = id;
      std::strcpy(rec.name, Numbered(i).c_str());
      rec.latitude = 46.0 + k;
      int status;
      ASSERT_EQ(Store().InsertToponym(rec, &status), 1);
    }
  }
  ASSERT_EQ(Store().EndImport(), 0);
  HWND list = CreateWindow("ListBox", "", WS_POPUP | LBS_HASSTRINGS, 0, 0, 100, 100, 0, 0, 0, 0);
  // Room for 200 addresses of 4 bytes, one for each name the list can hold. The block is movable,
  // so it has to be locked before it is read.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 800);
  auto text = [&](int i) {
    char t[64] = "";
    SendMessage(list, LB_GETTEXT, WPARAM(i), (LPARAM)t);
    return std::string(t);
  };
  EXPECT_EQ(Store().ListNames("", list, block), 200);
  EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 200);
  EXPECT_EQ(text(0), "Name 001");
  // The dots mark a name with several toponyms. It takes one entry only, so entry 3 is already
  // Name 004 and entry 199 is Name 200.
  EXPECT_EQ(text(2), "Name 003...");
  EXPECT_EQ(text(3), "Name 004");
  EXPECT_EQ(text(199), "Name 200");
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 0);
  // The addresses follow the entries: entry 2 is the first toponym of its name.
  DWORD* table = static_cast<DWORD*>(GlobalLock(block));
  EXPECT_EQ(table[2], Store().FindToponym("NAME 003", TRUE));
  EXPECT_EQ(table[3], Store().FindToponym("Name 004", TRUE));
  GlobalUnlock(block);

  // From a typed prefix; the last names end the list before 200.
  EXPECT_EQ(Store().ListNames("name 25", list, block), 11);
  // The 200 earlier entries are gone, so each listing replaces the one before. Names 250 to 260
  // make the 11 counted.
  EXPECT_EQ(text(0), "Name 250");
  EXPECT_EQ(text(10), "Name 260");
  DestroyWindow(list);
  GlobalFree(block);
}

TEST_F(ToponymBase, NearestNameOfATypedText) {
  Family("A");
  Put("Before", 46.0, -71.0);
  Family("B");
  for (const char* name : {"Baron", "Caron", "Daron"}) Put(name, 46.0, -71.0);
  Family("C");
  Put("After", 46.0, -71.0);
  Store().SelectFamily("B");
  struct Case {
    const char* text;
    const char* nearest;
  };
  // "Cb" falls between Caron and Daron and gives the earlier one, while the prefix "CA" gives the
  // name it begins. No name of B precedes "Az", so the search ends on Before, in family A.
  for (const Case& c : {Case{"caron", "Caron"}, Case{"CA", "Caron"}, Case{"Cb", "Caron"},
                        Case{"Bz", "Baron"}, Case{"Az", "Before"}, Case{"Zz", "Daron"}}) {
    DWORD a = Store().FindNearest(c.text);
    ASSERT_NE(a, 0u) << c.text;
    ASSERT_EQ(VsSetCur(a, T(), N()), 0);
    char name[47];
    Store().ReadName(name);
    EXPECT_STREQ(name, c.nearest) << c.text;
  }
  // Listing from a text before all of the family's names starts at its first name.
  HWND list = CreateWindow("ListBox", "", WS_POPUP | LBS_HASSTRINGS, 0, 0, 100, 100, 0, 0, 0, 0);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 800);
  // Three entries also show that the listing stops at the family's end and does not run on into
  // After, in family C.
  EXPECT_EQ(Store().ListNames("Az", list, block), 3);
  char first[64] = "";
  SendMessage(list, LB_GETTEXT, 0, (LPARAM)first);
  EXPECT_STREQ(first, "Baron");
  DestroyWindow(list);
  GlobalFree(block);
}

TEST_F(ToponymBase, MergeMovesWhatTheTargetLacksAndRebuildsItsIndex) {
  short a = Family("A");
  Put("Shared", 46.0, -71.0);   // B holds it at the same place: dropped
  Put("Shared", 46.5, -71.0);   // another place: moved, a homonym in B
  Put("Only A", 46.0, -71.0);
  ASSERT_EQ(Store().BuildIndex(a, 3, nullptr), 0);
  short b = Family("B");
  Put("Shared", 46.0, -71.0);
  Put("Only B", 46.0, -71.0);
  ASSERT_EQ(Store().BuildIndex(b, 2, nullptr), 0);

  answer = IDCANCEL;
  // The new name comes first and the present one second: this asks to rename A to B, which exists,
  // hence the question.
  EXPECT_EQ(Store().RenameFamily("B", "A", nullptr), 0);
  ASSERT_EQ(ShownBoxes().size(), 1u);
  EXPECT_EQ(ShownBoxes()[0].text, "FAMILY = B\nThis entity name already exists. Do you want to fuse them?");
  EXPECT_EQ(ShownBoxes()[0].caption, "Merge - Toponym Family");
  EXPECT_EQ(ShownBoxes()[0].style, UINT(MB_OKCANCEL | MB_ICONQUESTION));
  Store().SetCurrentFamily(a);
  EXPECT_EQ(Listed().size(), 3u);

  answer = IDOK;
  EXPECT_EQ(Store().RenameFamily("B", "A", nullptr), 1);
  short id;
  EXPECT_EQ(Store().FindFamily("A", &id), 0);
  EXPECT_EQ(Store().IndexCount(a), 0);
  // Two of B plus three of A, less the Shared that both held at 46.0.
  EXPECT_EQ(Store().IndexCount(b), 4);
  Store().SetCurrentFamily(a);
  EXPECT_EQ(Store().FirstToponym(), 0u);
  Store().SetCurrentFamily(b);
  using L = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(Listed(), (L{{"Only A", 0}, {"Only B", 0}, {"Shared", 2}, {"Shared", 2}}));

  // A plain rename.
  EXPECT_EQ(Store().RenameFamily("Renamed", "B", nullptr), 1);
  EXPECT_EQ(Store().FindFamily("Renamed", &id), 1);
  // A plain rename keeps the id, so the toponyms stay with their family.
  EXPECT_EQ(id, b);
}

TEST_F(ToponymBase, DeleteAsksWhenTheFamilyHoldsToponyms) {
  short id = Family("Lieux");
  Put("Place", 46.0, -71.0);
  ASSERT_EQ(Store().BuildIndex(id, 1, nullptr), 0);
  ASSERT_EQ(UserDb.IsKindEmpty(TOPONYM), 0);
  answer = IDCANCEL;
  EXPECT_EQ(Store().DeleteFamily("Lieux", nullptr), 0);
  ASSERT_EQ(ShownBoxes().size(), 1u);
  EXPECT_EQ(ShownBoxes()[0].caption, "Delete - Toponym Family");
  EXPECT_EQ(Store().IndexCount(id), 1);
  answer = IDOK;
  EXPECT_EQ(Store().DeleteFamily("Lieux", nullptr), 1);
  short found;
  EXPECT_EQ(Store().FindFamily("Lieux", &found), 0);
  EXPECT_EQ(Store().IndexCount(id), 0);
  EXPECT_NE(VsRecFirst(TOPONYM, T(), N()), 0);
  EXPECT_EQ(UserDb.IsKindEmpty(TOPONYM), 0);
  EXPECT_FALSE(ToponymFamilyExists());
  // A family that does not exist gives 0, the same result as a refused question.
  EXPECT_EQ(Store().DeleteFamily("Lieux", nullptr), 0);
  // An empty family goes without a question.
  ShownBoxes().clear();
  Family("Empty");
  EXPECT_EQ(Store().DeleteFamily("Empty", nullptr), 1);
  EXPECT_TRUE(ShownBoxes().empty());
}

// A write that fails leaves nothing half done and is reported as a failure.
TEST_F(ToponymBase, FailedWritesAreUndone) {
  DbWrite.create = [](uint16_t, const void*, uint16_t, VS_TASK*, int16_t) -> int16_t {
    return VS_DISKFULL;
  };
  TFamilyRecord rec = {};
  std::strcpy(rec.name, "Hydro");
  EXPECT_EQ(Store().AddFamily(rec), VS_DISKFULL);
  EXPECT_FALSE(ToponymFamilyExists());
  ResetDbWrite();

  short a = Family("A");
  Put("One", 46.0, -71.0);
  Put("Two", 46.0, -71.0);
  Family("B");
  static int deletes;
  // Static so that the captureless hook can count in it, hence set to zero by hand.
  deletes = 0;
  DbWrite.disDelete = [](VS_TASK* t, int16_t n) -> int16_t {
    // The first deletion really happens and the second fails, which breaks the merge off halfway.
    return ++deletes == 2 ? int16_t(VS_IOERROR) : VsRecDisDelete(t, n);
  };
  ShownBoxes().clear();
  EXPECT_EQ(Store().RenameFamily("B", "A", nullptr), VS_IOERROR);
  ResetDbWrite();
  short id;
  EXPECT_EQ(Store().FindFamily("A", &id), 1);
  Store().SetCurrentFamily(a);
  // Both toponyms are back, including the one whose deletion had succeeded, and B below has kept
  // no copy.
  EXPECT_EQ(Listed().size(), 2u);
  Store().SelectFamily("B");
  EXPECT_EQ(Store().FirstToponym(), 0u);
  // The last box is read because the merge question, answered with OK, came before it.
  EXPECT_EQ(ShownBoxes().back().text, "Updating of information related to Data Base cannot be done presently!");
}

}  // namespace
