#include "fixture.h"
#include "vista/control.h"
#include "winplat/log.h"

namespace vt {
namespace {

using Records = TempDb;

TEST_F(Records, CreateReadWriteDeleteAndSlotReuse) {
  VS_TASK& t = tk[0];
  ASSERT_EQ(open(t), 0);
  uint32_t cur0 = 0;
  EXPECT_EQ(VsCurAddr(&cur0, &t, 0), VS_NOCUR);  // no current record after open
  uint32_t a = create_person(t, "Ann", 41);
  uint32_t b = create_person(t, "Bob", 52);
  EXPECT_EQ(a, 1u);  // file 0, slot 1
  EXPECT_EQ(b, 2u);
  uint16_t type = 0;
  EXPECT_EQ(VsCurType(&type, &t, 0), 0);
  EXPECT_EQ(type, PERSON);

  ASSERT_EQ(VsSetCur(a, &t, 0), 0);
  Person p{};
  ASSERT_EQ(VsRecRead(&p, sizeof p, &t, 0), 0);
  EXPECT_STREQ(p.name, "Ann");
  EXPECT_EQ(p.age, 41);
  p.age = 42;
  ASSERT_EQ(VsRecWrite(&p, sizeof p, &t, 0), 0);
  int16_t age = 0;
  ASSERT_EQ(VsFieldRead(F_AGE, &age, sizeof age, &t, 0), 0);
  EXPECT_EQ(age, 42);

  uint32_t stamp_a = 0;
  ASSERT_EQ(VsRecStamp(&stamp_a, &t, 0), 0);
  ASSERT_EQ(VsRecDelete(&t, 0), 0);
  EXPECT_EQ(VsCurAddr(&cur0, &t, 0), VS_NOCUR);
  EXPECT_EQ(VsSetCur(a, &t, 0), VS_BADADDR);
  EXPECT_EQ(VsCheckStamp(a, stamp_a, &t, 0), VS_DELETED);

  // The freed slot is used again, with a new stamp, and the old stamp no longer matches.
  uint32_t c = create_person(t, "Cid");
  EXPECT_EQ(c, a);
  uint32_t stamp_c = 0;
  ASSERT_EQ(VsRecStamp(&stamp_c, &t, 0), 0);
  EXPECT_GT(stamp_c, stamp_a);
  EXPECT_EQ(VsCheckStamp(c, stamp_a, &t, 0), VS_DELETED);
  EXPECT_EQ(VsCheckStamp(c, stamp_c, &t, 0), 0);

  // Stamps survive a reopen and are never given twice.
  close(t);
  VS_TASK& t2 = tk[1];
  ASSERT_EQ(open(t2), 0);
  EXPECT_EQ(VsCheckStamp(c, stamp_c, &t2, 0), 0);
  ASSERT_EQ(VsSetCur(b, &t2, 0), 0);
  EXPECT_EQ(cur_name(t2), "Bob");
  ASSERT_EQ(VsRecDelete(&t2, 0), 0);
  create_person(t2, "Dee");
  uint32_t stamp_d = 0;
  ASSERT_EQ(VsRecStamp(&stamp_d, &t2, 0), 0);
  EXPECT_GT(stamp_d, stamp_c);
}

TEST_F(Records, FieldsGroupsAndBufferSizes) {
  VS_TASK& t = tk[0];
  ASSERT_EQ(open(t), 0);
  create_point(t, 7, 45.5, -73.5, 99);
  double pos[2] = {};
  ASSERT_EQ(VsFieldRead(F_POS, pos, sizeof pos, &t, 0), 0);  // group of lat and lon
  EXPECT_EQ(pos[0], 45.5);
  EXPECT_EQ(pos[1], -73.5);
  double moved[2] = {46.0, -74.0};
  ASSERT_EQ(VsFieldWrite(F_POS, moved, sizeof moved, &t, 0), 0);
  Point p{};
  ASSERT_EQ(VsRecRead(&p, sizeof p, &t, 0), 0);
  EXPECT_EQ(double(p.lat), 46.0);
  EXPECT_EQ(p.code, 99u);

  // Too small buffers are refused and nothing is written past them.
  uint8_t small[sizeof(Point) - 1];
  std::memset(small, 0xAB, sizeof small);
  EXPECT_EQ(VsRecRead(small, sizeof small, &t, 0), VS_BADSIZE);
  EXPECT_EQ(small[0], 0xAB);
  EXPECT_EQ(VsFieldRead(F_POS, pos, 8, &t, 0), VS_BADSIZE);
  EXPECT_EQ(VsRecCreate(POINT, &p, sizeof p - 1, &t, 0), VS_BADSIZE);
  // A field of another record type, an unknown type, a bad database number, a bad task.
  int16_t age;
  EXPECT_EQ(VsFieldRead(F_AGE, &age, sizeof age, &t, 0), VS_BADFIELD);
  EXPECT_EQ(VsRecCreate(10099, &p, sizeof p, &t, 0), VS_BADTYPE);
  EXPECT_EQ(VsRecFirst(POINT, &t, 1), VS_BADDB);
  VS_TASK none{};
  EXPECT_EQ(VsRecFirst(POINT, &none, 0), VS_BADTASK);
  EXPECT_EQ(VsRecRead(nullptr, 10, &t, 0), VS_BADARG);
}

TEST_F(Records, ScansFollowSlotsAndSurviveDeletion) {
  VS_TASK& t = tk[0];
  ASSERT_EQ(open(t), 0);
  for (const char* n : {"A", "B", "C", "D"}) create_person(t, n);
  Note n = note("x");
  ASSERT_EQ(VsRecCreate(NOTE, &n, sizeof n, &t, 0), 0);  // same file, other type: skipped
  create_person(t, "E");

  std::string seen;
  for (int16_t s = VsRecFirst(PERSON, &t, 0); s == 0; s = VsRecNext(PERSON, &t, 0)) {
    std::string name = cur_name(t);
    seen += name;
    if (name == "B") {
      ASSERT_EQ(VsRecDisDelete(&t, 0), 0);  // next goes on from B's slot
    }
  }
  EXPECT_EQ(seen, "ABCDE");
  ASSERT_EQ(VsRecLast(PERSON, &t, 0), 0);
  EXPECT_EQ(cur_name(t), "E");
  EXPECT_EQ(VsRecNext(PERSON, &t, 0), VS_NOTFOUND);
  EXPECT_EQ(VsRecFirst(LINK, &t, 0), VS_NOTFOUND);
}

TEST_F(Records, AddressEncoding) {
  uint32_t a = 0;
  ASSERT_EQ(VsMakeAddr(1, 5, &a), 0);
  EXPECT_EQ(a, 0x01000005u);
  EXPECT_EQ(VsMakeAddr(1, 0, &a), VS_BADARG);
  EXPECT_EQ(VsMakeAddr(0, 0x1000000, &a), VS_BADARG);

  // The nth record of a type alone in its file lies in slot n; the low word is the slot.
  VS_TASK& t = tk[0];
  ASSERT_EQ(open(t), 0);
  for (int i = 1; i <= 3; ++i) {
    uint32_t p = create_point(t, 0, i, i);
    uint32_t want = 0;
    ASSERT_EQ(VsMakeAddr(1, uint32_t(i), &want), 0);
    EXPECT_EQ(p, want);
    EXPECT_EQ(p & 0xFFFF, uint32_t(i));
  }
}

TEST_F(Records, LockBitIsStoredClear) {
  VS_TASK& t = tk[0];
  ASSERT_EQ(open(t), 0);
  EXPECT_EQ(VsLockBitTest(&t, 0), VS_NOCUR);
  create_person(t, "A");
  EXPECT_EQ(VsLockBitTest(&t, 0), 0);
  EXPECT_EQ(VsLockBitClear(&t, 0), 0);
}

TEST_F(Records, InjectedStatusesAndTheCallLog) {
  VS_TASK& t = tk[0];
  ASSERT_EQ(open(t), 0);
  win::log::enable("vista");
  vista::inject_status(39, 2, VS_DISKFULL);
  create_person(t, "A");
  Person p = person("B");
  EXPECT_EQ(VsRecCreate(PERSON, &p, sizeof p, &t, 0), VS_DISKFULL);  // nothing done
  EXPECT_EQ(VsRecCreate(PERSON, &p, sizeof p, &t, 0), 0);            // once only
  ASSERT_EQ(VsRecFirst(PERSON, &t, 0), 0);
  ASSERT_EQ(VsRecNext(PERSON, &t, 0), 0);
  EXPECT_EQ(cur_name(t), "B");
  auto lines = win::log::lines("vista");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& l) { return l.rfind("39 ", 0) == 0 && l.find("-> -900") != l.npos; }),
            lines.end());
  win::log::reset();
  // Power-on state closes every task: its area is no longer valid.
  vista::reset_vista();
  tasks.clear();
  EXPECT_EQ(VsRecFirst(PERSON, &t, 0), VS_BADTASK);
  ASSERT_EQ(open(tk[1]), 0);  // and the database is free again
}

}  // namespace
}  // namespace vt
