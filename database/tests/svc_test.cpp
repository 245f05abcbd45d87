/*
 * Tests the database services built on top of the bare records: the root's empty-kind flags, saved
 * lists, notes, file links, and the messages shown to the user. The fixture opens a user base and
 * records message boxes for each test; its helpers create zeroed records, list the member types of
 * an information set, and save or read notes. Lists and notes longer than one chunk are split over
 * member records, so many checks compare chunk counts or types. Failures are staged by replacing
 * entry points in DbWrite, and TearDown puts the real ones back.
 */
#include <string>

#include "dbsvc.h"
#include "dbtest.h"
#include "vokres.h"
#include "winplat/log.h"

namespace {

class Services : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    ShownBoxes().clear();
    DbUi.messageBox = RecordBox;
    OpenUserBase();
  }
  void TearDown() override {
    // The DbWrite hooks are shared, so a test that stops at a failed ASSERT with one installed
    // must not hand it to the next.
    ResetDbWrite();
    win::log::reset();
    DbTest::TearDown();
  }
  uint32_t NewRecord(uint16_t type, uint16_t size) {
    std::vector<uint8_t> rec(size);
    EXPECT_EQ(VsRecCreate(type, rec.data(), size, T(), N()), 0);
    return Cur();
  }
  // Record types of the owner's information set, in set order.
  std::vector<uint16_t> Members(uint32_t owner, uint16_t set) {
    std::vector<uint16_t> out;
    EXPECT_EQ(VsOwnerFromAddr(set, owner, T(), N()), 0);
    for (int r = VsMemberFirst(set, T(), N()); r == 0; r = VsMemberNext(set, T(), N())) {
      uint16_t t = 0;
      VsCurType(&t, T(), N());
      out.push_back(t);
    }
    return out;
  }
  std::string Notes(uint32_t owner, uint16_t set, WORD size = 9000) {
    // Filled with 0x7F so that a missing terminator shows up as extra characters instead of being
    // hidden by zeroed memory.
    std::string buf(size, '\x7F');
    EXPECT_EQ(ReadNotesText(owner, set, buf.data(), size), 0);
    return buf.c_str();
  }
  int Saves(uint32_t owner, const std::string& text) {
    TNotes n(0);
    EXPECT_TRUE(n.SetText(text.c_str()));
    return n.Save(owner);
  }
};

TEST_F(Services, EmptyKindFlagsOfTheRoot) {
  EXPECT_EQ(EmptyKindBit(LAYER), 1u);
  EXPECT_EQ(EmptyKindBit(TOPONYM), 2u);
  EXPECT_EQ(EmptyKindBit(BITMAP_RECORD), 4u);
  EXPECT_EQ(EmptyKindBit(CHAIN), 0u);
  EXPECT_EQ(UserDb.IsKindEmpty(LAYER), 0);
  int menus = 0;
  // The lambda captures nothing, so it can serve as a plain function pointer; it reaches the local
  // count through this static pointer.
  static int* counter;
  counter = &menus;
  DbUi.menusChanged = [] { ++*counter; };
  EXPECT_EQ(UserDb.SetKindEmpty(LAYER, TRUE), 1);
  EXPECT_EQ(UserDb.SetKindEmpty(BITMAP_RECORD, TRUE), 1);
  DWORD bits = 0;
  EXPECT_EQ(UserDb.IsKindEmpty(LAYER, &bits), 1);
  EXPECT_EQ(bits, 5u);
  EXPECT_EQ(menus, 2);
  // Already set: 0, and no transaction.
  win::log::enable("vista");
  win::log::clear("vista");
  EXPECT_EQ(UserDb.SetKindEmpty(LAYER, TRUE), 0);
  for (const std::string& l : win::log::lines("vista")) EXPECT_NE(l.substr(0, 4), "111 ") << l;
  EXPECT_EQ(UserDb.SetKindEmpty(LAYER, FALSE), 1);
  EXPECT_EQ(UserDb.IsKindEmpty(LAYER, &bits), 0);
  EXPECT_EQ(bits, 4u);
  EXPECT_EQ(UserDb.SetKindEmpty(CHAIN, TRUE), 0);
  // The bits live in the root record, across a reopen.
  ASSERT_EQ(UserDb.Close(), 0);
  ASSERT_EQ(UserDb.Open("x"), 0);
  EXPECT_EQ(UserDb.IsKindEmpty(BITMAP_RECORD), 1);
}

TEST_F(Services, SavedListsAcrossChunks) {
  // One full chunk, one entry more, and a third chunk: 14 entries of 9 bytes take 126 of the 128,
  // and (n + 13) / 14 gives 1, 2 and 3 chunks.
  for (WORD n : {WORD(14), WORD(15), WORD(30)}) {
    uint8_t head[16] = {1, 0, 'U', 'S', 'E', 'R'};
    head[6] = char('0' + n % 10);
    ASSERT_EQ(VsRecCreate(SAVED_LIST, head, sizeof head, T(), N()), 0);
    uint32_t header = Cur();
    std::vector<TSavedEntry> e(n);
    for (WORD i = 0; i < n; ++i) e[i] = {DWORD(100 + i), DWORD(i), BYTE(i)};
    ASSERT_EQ(BeginTransaction(UserDb, TR_SAVE_LAYER_SELECTION), 0);
    // WriteSavedList is given no header: it writes under the current owner of the set, which has
    // to be chosen first. The new header is still current here.
    ASSERT_EQ(VsOwnerFromCur(SAVED_LIST_CHUNKS, T(), N()), 0);
    ASSERT_EQ(WriteSavedList(e.data(), n), 0);
    ASSERT_EQ(EndTransaction(UserDb, FALSE), 0);
    EXPECT_EQ(Members(header, SAVED_LIST_CHUNKS).size(), size_t((n + 13) / 14)) << n;
    // The last chunk is zero-filled after its last entry.
    ASSERT_EQ(VsMemberLast(SAVED_LIST_CHUNKS, T(), N()), 0);
    uint8_t chunk[128];
    ASSERT_EQ(VsRecRead(chunk, sizeof chunk, T(), N()), 0);
    // Entries in the last chunk: 14 for 14, 1 for 15 and 2 for 30. The zeros must then start at
    // byte 126, 9 and 18.
    int inLast = n - (n - 1) / 14 * 14;
    for (int b = inLast * 9; b < 128; ++b) ASSERT_EQ(chunk[b], 0) << n << " byte " << b;

    std::vector<TSavedEntry> back(n + 5);
    WORD count = 0;
    EXPECT_EQ(ReadSavedList(header, WORD(n + 5), back.data(), &count), 0);
    EXPECT_EQ(count, n);
    EXPECT_EQ(std::memcmp(back.data(), e.data(), n * 9), 0);
    // Asked for fewer than stored: -1000, the part read stays.
    std::vector<TSavedEntry> few(n - 1);
    EXPECT_EQ(ReadSavedList(header, WORD(n - 1), few.data(), nullptr), -1000) << n;
    // With 14 stored only 13 were asked for, so few[13] exists for the longer lists alone. It is
    // the last entry of the first chunk, 100 + 13.
    if (n > 14) {
      // Copied to a local because EXPECT_EQ binds references, and 9-byte entries leave their
      // fields unaligned.
      DWORD first = few[13].first;
      EXPECT_EQ(first, 113u);
    }
    // Rewritten shorter: the old chunks are gone.
    ASSERT_EQ(BeginTransaction(UserDb, TR_SAVE_LAYER_SELECTION), 0);
    ASSERT_EQ(VsSetCur(header, T(), N()), 0);
    ASSERT_EQ(VsOwnerFromCur(SAVED_LIST_CHUNKS, T(), N()), 0);
    ASSERT_EQ(WriteSavedList(e.data() + 1, 3), 0);
    ASSERT_EQ(EndTransaction(UserDb, FALSE), 0);
    EXPECT_EQ(Members(header, SAVED_LIST_CHUNKS).size(), 1u);
    EXPECT_EQ(ReadSavedList(header, 3, back.data(), &count), 0);
    DWORD first = back[0].first;
    EXPECT_EQ(first, 101u);
    EXPECT_EQ(count, 3);
  }
  // Counts through the whole base, not through the sets, so a chunk that was only disconnected and
  // not deleted would be noticed.
  uint32_t chunks = 0;
  ASSERT_EQ(VsRecFirst(SAVED_LIST_CHUNK, T(), N()), 0);
  for (int r = 0; r == 0; r = VsRecNext(SAVED_LIST_CHUNK, T(), N())) ++chunks;
  EXPECT_EQ(chunks, 3u) << "one chunk left per list";
}

TEST_F(Services, GraphicTypesRoundTrip) {
  UserTask.SetNames(nullptr, "JEAN");
  TGraphicTypeEntry t[2];
  // With nothing saved, the load still answers 0 and supplies defaults, with id 1 first.
  EXPECT_EQ(UserDb.LoadGraphicTypes(t), 0);
  EXPECT_EQ(t[0].id, 1u);
  EXPECT_EQ(t[1].flags, -1);
  TGraphicTypeEntry save[2] = {{2, 0x30}, {1, 0x05}};
  ASSERT_EQ(UserDb.SaveGraphicTypes(save), 0);
  ASSERT_EQ(UserDb.SaveGraphicTypes(save), 0) << "the header is found, not created again";
  EXPECT_EQ(UserDb.LoadGraphicTypes(t), 0);
  EXPECT_EQ(t[0].id, 2u);
  EXPECT_EQ(t[0].flags, 0x30);
  EXPECT_EQ(t[1].id, 1u);
  ASSERT_EQ(VsRecFirst(SAVED_LIST, T(), N()), 0);
  int headers = 0;
  for (int r = 0; r == 0; r = VsRecNext(SAVED_LIST, T(), N())) ++headers;
  EXPECT_EQ(headers, 2);  // the root and the user's list
}

TEST_F(Services, NotesOfEverySizeClass) {
  uint32_t layer = NewRecord(LAYER, 46);
  // The terminating NUL counts: 41 characters need 42 bytes and fit NOTE42_4, 42 need 43 and take
  // NOTE84_4. Full 298-byte chunks come first and the rest picks the smallest type that holds it:
  // 400 needs 401, leaving 103, too many for 84. 8343 plus the NUL is exactly 28 times 298.
  const struct {
    size_t length;
    std::vector<uint16_t> chunks;
  } cases[] = {
      {0, {}},
      {41, {NOTE42_4}},
      {42, {NOTE84_4}},
      {83, {NOTE84_4}},
      {84, {NOTE298_4}},
      {297, {NOTE298_4}},
      {298, {NOTE298_4, NOTE42_4}},
      {350, {NOTE298_4, NOTE84_4}},
      {400, {NOTE298_4, NOTE298_4}},
      {8343, std::vector<uint16_t>(28, NOTE298_4)},
  };
  for (auto& c : cases) {
    std::string text;
    for (size_t i = 0; i < c.length; ++i) text += char('a' + i % 26);
    // The same layer is saved over and over, so each save must also clear away the chunks of the
    // one before.
    ASSERT_EQ(Saves(layer, text), 0) << c.length;
    EXPECT_EQ(Members(layer, INFO_LAYER), c.chunks) << c.length;
    EXPECT_EQ(Notes(layer, INFO_LAYER), text) << c.length;
    EXPECT_EQ(HasNotes(layer), c.length > 0);
    // Each chunk counts as 298 bytes whatever its type, so 41 characters give 298: an upper bound,
    // not the length.
    EXPECT_EQ(NotesSize(layer, INFO_LAYER), LONG(298 * c.chunks.size()));
  }
  // The last chunk of 400 characters holds the last 103 bytes.
  ASSERT_EQ(Saves(layer, std::string(400, 'x')), 0);
  ASSERT_EQ(VsOwnerFromAddr(INFO_LAYER, layer, T(), N()), 0);
  ASSERT_EQ(VsMemberLast(INFO_LAYER, T(), N()), 0);
  char last[298];
  ASSERT_EQ(VsRecRead(last, sizeof last, T(), N()), 0);
  EXPECT_EQ(strnlen(last, 298), 102u);
  // A buffer too small: -1000.
  std::string buf(100, 0);
  EXPECT_EQ(ReadNotesText(layer, INFO_LAYER, buf.data(), 100), -1000);
  EXPECT_EQ(ReadNotesText(layer, INFO_LAYER, buf.data(), 1), -1000);
  EXPECT_EQ(DeleteNotes(layer), 0);
  EXPECT_TRUE(Members(layer, INFO_LAYER).empty());
  EXPECT_FALSE(HasNotes(layer));
}

TEST_F(Services, FileLinksSitBeforeNotes) {
  uint32_t icon = NewRecord(CARTO_ICON, 57);
  const std::string note(500, 'n');
  // Notes first, then the link: the link goes before the chunks.
  ASSERT_EQ(Saves(icon, note), 0);
  EXPECT_TRUE(SetFileLink(icon, 0, "C:\\PICTURES\\CHURCH.BMP"));
  char path[96];
  GetFileLink(icon, 0, path);
  EXPECT_STREQ(path, "C:\\PICTURES\\CHURCH.BMP");
  EXPECT_EQ(Notes(icon, INFO_CARTO_ICON), note);
  EXPECT_EQ(Members(icon, INFO_CARTO_ICON),
            (std::vector<uint16_t>{FILE_LINK_3, NOTE298_3, NOTE298_3}));
  // Only a BMP link: subtype 1 has none.
  GetFileLink(icon, 1, path);
  EXPECT_STREQ(path, "");
  EXPECT_TRUE(HasFileLink(icon, 0));
  EXPECT_FALSE(HasFileLink(icon, 1));
  // A second subtype, the notes rewritten after it: order kept, both found.
  EXPECT_TRUE(SetFileLink(icon, 1, "D:\\DOCS\\README.TXT"));
  // Saving notes replaces only the note chunks; both links stay, and stay in front.
  ASSERT_EQ(Saves(icon, "short"), 0);
  EXPECT_EQ(Members(icon, INFO_CARTO_ICON),
            (std::vector<uint16_t>{FILE_LINK_3, FILE_LINK_3, NOTE42_3}));
  GetFileLink(icon, 1, path);
  EXPECT_STREQ(path, "D:\\DOCS\\README.TXT");
  EXPECT_EQ(Notes(icon, INFO_CARTO_ICON), "short");
  // Replacing a link keeps one of its subtype.
  EXPECT_TRUE(SetFileLink(icon, 0, "C:\\PICTURES\\MILL.BMP"));
  GetFileLink(icon, 0, path);
  EXPECT_STREQ(path, "C:\\PICTURES\\MILL.BMP");
  EXPECT_EQ(Members(icon, INFO_CARTO_ICON).size(), 3u);
  EXPECT_EQ(DeleteFileLink(icon, 0), 1);
  EXPECT_EQ(DeleteFileLink(icon, 0), 0);
  GetFileLink(icon, 1, path);
  EXPECT_STREQ(path, "D:\\DOCS\\README.TXT");
  EXPECT_EQ(Notes(icon, INFO_CARTO_ICON), "short");
  EXPECT_TRUE(ShownBoxes().empty());
}

TEST_F(Services, LinkPathsAreNeverCut) {
  uint32_t chain = NewRecord(CHAIN, 35);
  // File names are held to eight characters and an extension: the first two have 13 and 10 before
  // the dot, the third has no name at all. Each refusal shows one box.
  const char* refused[] = {"C:\\PICTURES\\AVERYLONGNAME.BMP",
                           "C:\\DIR\\ABCDEFGHIJ.TXT",
                           "C:\\PICTURES\\"};
  for (const char* p : refused) {
    ShownBoxes().clear();
    EXPECT_FALSE(SetFileLink(chain, 0, p)) << p;
    EXPECT_EQ(ShownBoxes().size(), 1u) << p;
  }
  // The directory counts from the drive to the last backslash: 3 + 76 + 1 = 80 is refused, while 3
  // + 75 + 1 = 79 below is taken.
  std::string deep = "C:\\" + std::string(76, 'D') + "\\A.BMP";  // a directory of 80 characters
  EXPECT_FALSE(SetFileLink(chain, 0, deep.c_str()));
  std::string fits = "C:\\" + std::string(75, 'D') + "\\ABCDEFGH.BMP";  // 79 + 12
  EXPECT_TRUE(SetFileLink(chain, 0, fits.c_str()));
  char path[96];
  GetFileLink(chain, 0, path);
  EXPECT_EQ(path, fits);
  EXPECT_EQ(Members(chain, INFO_CHAIN), (std::vector<uint16_t>{FILE_LINK_1}));
}

// The engine's create fails with a full disk at the nth call.
int createsLeft = 0;
int16_t FailingCreate(uint16_t type, const void* rec, uint16_t size, VS_TASK* t, int16_t db) {
  // Set to 3, the counter reaches 0 on the third call and that one fails; later calls go negative
  // and pass through, as do all calls when it starts at 0.
  if (--createsLeft == 0) return VS_DISKFULL;
  return VsRecCreate(type, rec, size, t, db);
}
int16_t FailingConnect(uint16_t, VS_TASK*, int16_t) { return VS_DISKFULL; }

TEST_F(Services, AFailingStepAbortsAndLosesNothing) {
  uint32_t node = NewRecord(NODE, 26);
  const std::string old(700, 'o');
  ASSERT_EQ(Saves(node, old), 0);
  // The third chunk of the new text fails: the old notes read back.
  DbWrite.create = FailingCreate;
  createsLeft = 3;
  TNotes n(0);
  // 901 bytes make three chunks of 298 and one of 42, so the failure comes with two new chunks
  // already created.
  ASSERT_TRUE(n.SetText(std::string(900, 'N').c_str()));
  EXPECT_EQ(n.Save(node), VS_DISKFULL);
  EXPECT_TRUE(n.Flags() & TNotes::Changed) << "the edit is kept";
  ASSERT_EQ(ShownBoxes().size(), 1u);
  EXPECT_EQ(ShownBoxes()[0].text,
            "Updating of information related to Data Base cannot be done presently!");
  ResetDbWrite();
  EXPECT_EQ(Notes(node, INFO_NODE), old);
  EXPECT_EQ(Members(node, INFO_NODE), (std::vector<uint16_t>{NOTE298_2, NOTE298_2, NOTE298_2}));
  // A link whose connect fails is not kept.
  DbWrite.connect = FailingConnect;
  EXPECT_FALSE(SetFileLink(node, 0, "C:\\A.BMP"));
  ResetDbWrite();
  char path[96];
  GetFileLink(node, 0, path);
  EXPECT_STREQ(path, "");
  uint16_t type = FILE_LINK_2;
  // Looks for the record itself, not just the set: the link was created before its connect failed,
  // so the abort has to take it out again.
  EXPECT_EQ(VsRecFirst(type, T(), N()), VS_NOTFOUND);
  // The root's bit is not flipped by a failed write.
  DbWrite.fieldWrite = [](uint16_t, const void*, uint16_t, VS_TASK*, int16_t) -> int16_t {
    return VS_DISKFULL;
  };
  EXPECT_EQ(UserDb.SetKindEmpty(TOPONYM, TRUE), VS_DISKFULL);
  ResetDbWrite();
  EXPECT_EQ(UserDb.IsKindEmpty(TOPONYM), 0);
}

TEST_F(Services, LinkTypesFramesAndKindNames) {
  const struct {
    WORD set;
    int kind;
    BOOL first;
    WORD type;
  } cases[] = {
      {INFO_CHAIN, 0, FALSE, 10031}, {INFO_NODE, 0, FALSE, 10032}, {INFO_SEARCH, 1, FALSE, 10037},
      {INFO_NODE, 2, TRUE, 10039},   {20035, 3, FALSE, FILE_LINK_2}, {INFO_CARTO_ICON, 3, TRUE, FILE_LINK_1},
      {INFO_BITMAP, 4, FALSE, NOTE42_1}, {INFO_LAYER, 3, FALSE, NOTE42_1}, {SAVED_LIST_CHUNKS, 4, FALSE, 0},
  };
  for (auto c : cases) EXPECT_EQ(LinkRecordType(c.set, c.kind, c.first), c.type) << c.set;
  uint32_t icon = NewRecord(CARTO_ICON, 57);
  EXPECT_EQ(NotesSetOf(icon), INFO_CARTO_ICON);
  EXPECT_EQ(NotesSetOf(NewRecord(BITMAP_RECORD, 802)), INFO_BITMAP);
  EXPECT_EQ(NotesSetOf(NewRecord(FAMILY, 60)), 0);
  ASSERT_EQ(SetVideoLinkFrames(icon, 1200, 5400), 0);
  uint8_t rec[57];
  ASSERT_EQ(VsSetCur(icon, T(), N()), 0);
  ASSERT_EQ(VsRecRead(rec, sizeof rec, T(), N()), 0);
  DWORD a, b;
  // The two frame numbers lie at bytes 36 and 40 of the record; memcpy reads them from the byte
  // buffer whatever its alignment.
  std::memcpy(&a, rec + 36, 4);
  std::memcpy(&b, rec + 40, 4);
  EXPECT_EQ(a, 1200u);
  EXPECT_EQ(b, 5400u);
  EXPECT_EQ(GetVideoLinkFrames(icon, &a, &b), 0);
  EXPECT_EQ(b, 5400u);
  char name[32];
  EXPECT_GT(RecordKindName(icon, name, sizeof name), 0);
  EXPECT_STREQ(name, "Cartographic Icon");
  EXPECT_GT(RecordKindName(NewRecord(MULTICHAIN, 4), name, sizeof name), 0);
  EXPECT_STREQ(name, "Multichain");
  EXPECT_EQ(RecordKindName(NewRecord(FAMILY, 60), name, sizeof name), 0);
}

// Every call shows exactly one box, so ShownBoxes()[i] belongs to call i, counted from 0. The
// overwrite question and the plain notice share their text up to the final question.
TEST_F(Services, Messages) {
  EXPECT_FALSE(ConfirmLoseChanges());  // Yes: do not keep
  EXPECT_TRUE(ConfirmOverwrite(IDS_KIND_LAYERS, "Roads"));
  FileExistsMessage(IDS_KIND_LAYERS, "Roads");
  EXPECT_EQ(AskSaveChanges(), IDOK);
  ASSERT_EQ(ShownBoxes().size(), 4u);
  EXPECT_EQ(ShownBoxes()[0].text, "All changes will be lost with this operation.\n\nProceed?");
  EXPECT_EQ(ShownBoxes()[1].text,
            "layers = Roads\n\nThis file already exists..  Do you want to overwrite it?");
  EXPECT_EQ(ShownBoxes()[2].text, "layers = Roads\n\nThis file already exists..  ");
  EXPECT_EQ(ShownBoxes()[3].style, UINT(MB_YESNOCANCEL | MB_ICONQUESTION));
}

}  // namespace
