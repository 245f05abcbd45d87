#include "fixture.h"

namespace vt {
namespace {

using Sets = TempDb;

std::string members(VS_TASK& t, uint16_t set, bool backwards = false) {
  std::string out;
  for (int16_t s = backwards ? VsMemberLast(set, &t, 0) : VsMemberFirst(set, &t, 0); s == 0;
       s = backwards ? VsMemberPrev(set, &t, 0) : VsMemberNext(set, &t, 0)) {
    uint16_t type = 0;
    EXPECT_EQ(VsCurType(&type, &t, 0), 0);
    if (type == NOTE) {
      Note n{};
      EXPECT_EQ(VsRecRead(&n, sizeof n, &t, 0), 0);
      out += std::string(n.text, strnlen(n.text, sizeof n.text)) + ",";
    } else if (type == LINK) {
      Link l{};
      EXPECT_EQ(VsRecRead(&l, sizeof l, &t, 0), 0);
      out += "L" + std::to_string(l.target) + ",";
    } else if (type == POINT) {
      Point p{};
      EXPECT_EQ(VsRecRead(&p, sizeof p, &t, 0), 0);
      out += std::to_string(p.code) + ",";
    } else {
      Person p{};
      EXPECT_EQ(VsRecRead(&p, sizeof p, &t, 0), 0);
      out += std::string(p.name, strnlen(p.name, sizeof p.name)) + ",";
    }
  }
  return out;
}

TEST_F(Sets, AppendOrderWalksAndEnds) {
  VS_TASK& t = tk[0];
  ASSERT_EQ(open(t), 0);
  uint32_t owner = create_person(t, "O");
  ASSERT_EQ(VsOwnerFromCur(PLACES, &t, 0), 0);
  EXPECT_EQ(VsMemberFirst(PLACES, &t, 0), VS_END);  // empty
  for (uint32_t c = 1; c <= 4; ++c) {
    create_point(t, 0, 0, 0, c);
    ASSERT_EQ(VsConnect(PLACES, &t, 0), 0);
  }
  // Moving the current member does not change where the next connection goes.
  ASSERT_EQ(VsMemberFirst(PLACES, &t, 0), 0);
  create_point(t, 0, 0, 0, 5);
  ASSERT_EQ(VsConnect(PLACES, &t, 0), 0);
  EXPECT_EQ(members(t, PLACES), "1,2,3,4,5,");
  EXPECT_EQ(members(t, PLACES, true), "5,4,3,2,1,");
  uint32_t n = 0;
  ASSERT_EQ(VsMemberCount(PLACES, &n, &t, 0), 0);
  EXPECT_EQ(n, 5u);

  // After the end there is no current member: next gives the first, previous the last.
  uint32_t m;
  EXPECT_EQ(VsMemberAddr(PLACES, &m, &t, 0), VS_NOMEMBER);
  ASSERT_EQ(VsMemberNext(PLACES, &t, 0), 0);
  EXPECT_EQ(members(t, PLACES).substr(0, 2), "1,");
  ASSERT_EQ(VsMemberFirst(PLACES, &t, 0), 0);
  EXPECT_EQ(VsMemberPrev(PLACES, &t, 0), VS_END);
  ASSERT_EQ(VsMemberPrev(PLACES, &t, 0), 0);
  Point p{};
  ASSERT_EQ(VsRecRead(&p, sizeof p, &t, 0), 0);
  EXPECT_EQ(p.code, 5u);

  // Setting the owner clears the current member.
  ASSERT_EQ(VsOwnerFromAddr(PLACES, owner, &t, 0), 0);
  EXPECT_EQ(VsMemberAddr(PLACES, &m, &t, 0), VS_NOMEMBER);
  // Membership and ownership tests.
  ASSERT_EQ(VsSetCur(owner, &t, 0), 0);
  EXPECT_EQ(VsIsOwner(PLACES, &t, 0), 0);
  EXPECT_EQ(VsIsMember(PLACES, &t, 0), VS_END);
  create_point(t, 0, 0, 0, 9);
  EXPECT_EQ(VsIsMember(PLACES, &t, 0), VS_END);
  EXPECT_EQ(VsIsOwner(PLACES, &t, 0), VS_END);
  EXPECT_EQ(VsConnect(INFO, &t, 0), VS_BADSET);  // POINT is no member type of INFO
  ASSERT_EQ(VsConnect(PLACES, &t, 0), 0);
  EXPECT_EQ(VsConnect(PLACES, &t, 0), VS_ISMEMBER);
}

TEST_F(Sets, InformationSetsKeepLinksBeforeNotes) {
  VS_TASK& t = tk[0];
  ASSERT_EQ(open(t), 0);
  create_person(t, "O");
  ASSERT_EQ(VsOwnerFromCur(INFO, &t, 0), 0);
  auto add_note = [&](const char* text) {
    Note n = note(text);
    ASSERT_EQ(VsRecCreate(NOTE, &n, sizeof n, &t, 0), 0);
    ASSERT_EQ(VsConnect(INFO, &t, 0), 0);
  };
  auto add_link = [&](uint32_t target) {
    Link l{target};
    ASSERT_EQ(VsRecCreate(LINK, &l, sizeof l, &t, 0), 0);
    ASSERT_EQ(VsConnect(INFO, &t, 0), 0);
  };
  add_note("one");
  add_link(1);
  add_note("two");
  ASSERT_EQ(VsMemberFirst(INFO, &t, 0), 0);  // currency does not change the order
  add_link(2);
  add_note("three");
  EXPECT_EQ(members(t, INFO), "L1,L2,one,two,three,");
  // A note goes after the current note, so text chunks can be inserted in order.
  ASSERT_EQ(VsMemberFirst(INFO, &t, 0), 0);
  for (int i = 0; i < 2; ++i) ASSERT_EQ(VsMemberNext(INFO, &t, 0), 0);
  add_note("one-b");
  add_note("one-c");
  add_link(3);
  EXPECT_EQ(members(t, INFO), "L1,L2,L3,one,one-b,one-c,two,three,");
}

TEST_F(Sets, DisconnectAndDeleteKeepTheWalkGoing) {
  VS_TASK& t = tk[0];
  ASSERT_EQ(open(t), 0);
  uint32_t owner = create_person(t, "O");
  ASSERT_EQ(VsOwnerFromCur(PLACES, &t, 0), 0);
  for (uint32_t c = 1; c <= 5; ++c) {
    create_point(t, 0, 0, 0, c);
    ASSERT_EQ(VsConnect(PLACES, &t, 0), 0);
  }
  // Disconnect the second: cur stays on it, next gives the third.
  ASSERT_EQ(VsMemberFirst(PLACES, &t, 0), 0);
  ASSERT_EQ(VsMemberNext(PLACES, &t, 0), 0);
  uint32_t second = cur(t);
  ASSERT_EQ(VsDisconnect(PLACES, &t, 0), 0);
  EXPECT_EQ(cur(t), second);
  uint32_t m;
  EXPECT_EQ(VsMemberAddr(PLACES, &m, &t, 0), VS_NOMEMBER);
  ASSERT_EQ(VsMemberNext(PLACES, &t, 0), 0);
  Point p{};
  ASSERT_EQ(VsRecRead(&p, sizeof p, &t, 0), 0);
  EXPECT_EQ(p.code, 3u);
  EXPECT_EQ(VsDisconnect(PLACES, &t, 0), 0);
  EXPECT_EQ(VsDisconnect(PLACES, &t, 0), VS_END);  // no current member now
  // A disconnected record can be deleted; a connected one cannot.
  ASSERT_EQ(VsSetCur(second, &t, 0), 0);
  ASSERT_EQ(VsRecDelete(&t, 0), 0);
  ASSERT_EQ(VsMemberFirst(PLACES, &t, 0), 0);
  EXPECT_EQ(VsRecDelete(&t, 0), VS_CONNECTED);
  ASSERT_EQ(VsSetCur(owner, &t, 0), 0);
  EXPECT_EQ(VsRecDelete(&t, 0), VS_CONNECTED);
  // Deleting every member while walking, the way a caller empties a set.
  ASSERT_EQ(VsOwnerFromAddr(PLACES, owner, &t, 0), 0);
  int deleted = 0;
  for (int16_t s = VsMemberFirst(PLACES, &t, 0); s == 0; s = VsMemberNext(PLACES, &t, 0)) {
    ASSERT_EQ(VsRecDisDelete(&t, 0), 0);
    ++deleted;
  }
  EXPECT_EQ(deleted, 3);
  uint32_t n = 9;
  ASSERT_EQ(VsMemberCount(PLACES, &n, &t, 0), 0);
  EXPECT_EQ(n, 0u);
}

TEST_F(Sets, OwnersFoundFromCurAndSystemSets) {
  VS_TASK& t = tk[0];
  ASSERT_EQ(open(t), 0);
  uint32_t a = create_person(t, "A");
  // The system owns PEOPLE: no owner needs setting.
  ASSERT_EQ(VsConnect(PEOPLE, &t, 0), 0);
  create_person(t, "B");
  ASSERT_EQ(VsConnect(PEOPLE, &t, 0), 0);
  EXPECT_EQ(members(t, PEOPLE), "A,B,");
  EXPECT_EQ(VsCurFromOwner(PEOPLE, &t, 0), VS_SYSOWNER);

  ASSERT_EQ(VsOwnerFromAddr(PLACES, a, &t, 0), 0);
  create_point(t, 3, 1, 1, 77);
  ASSERT_EQ(VsConnect(PLACES, &t, 0), 0);
  // Reach the point through its key, then find its owner from cur.
  ASSERT_EQ(VsOwnerFromAddr(PLACES, create_person(t, "C"), &t, 0), 0);
  ASSERT_EQ(VsKeyFirst(K_SPOT, &t, 0), 0);
  ASSERT_EQ(VsFindOwner(PLACES, &t, 0), 0);
  EXPECT_EQ(cur(t), a);
  ASSERT_EQ(VsCurFromOwner(PLACES, &t, 0), 0);
  EXPECT_EQ(cur(t), a);
  // Member by address and from cur; a record outside the set answers 1.
  uint32_t pt = 0;
  ASSERT_EQ(VsMakeAddr(1, 1, &pt), 0);
  ASSERT_EQ(VsMemberFromAddr(PLACES, &pt, &t, 0), 0);
  uint32_t m = 0;
  ASSERT_EQ(VsMemberAddr(PLACES, &m, &t, 0), 0);
  EXPECT_EQ(m, pt);
  ASSERT_EQ(VsMemberFromAddr(PLACES, nullptr, &t, 0), 0);
  EXPECT_EQ(VsMemberAddr(PLACES, &m, &t, 0), VS_NOMEMBER);
  create_point(t, 0, 0, 0, 1);
  EXPECT_EQ(VsMemberFromCur(PLACES, &t, 0), VS_END);
  EXPECT_EQ(VsFindOwner(PLACES, &t, 0), VS_END);
  // Deleting the owner leaves its members without one and the currency empty.
  ASSERT_EQ(VsSetCur(a, &t, 0), 0);
  ASSERT_EQ(VsRecDisDelete(&t, 0), 0);
  EXPECT_EQ(VsMemberFirst(PLACES, &t, 0), VS_NOOWNER);
  ASSERT_EQ(VsSetCur(pt, &t, 0), 0);
  EXPECT_EQ(VsIsMember(PLACES, &t, 0), VS_END);
  EXPECT_EQ(members(t, PEOPLE), "B,");

  // The sets survive a reopen.
  close(t);
  VS_TASK& t2 = tk[1];
  ASSERT_EQ(open(t2), 0);
  EXPECT_EQ(members(t2, PEOPLE), "B,");
}

TEST_F(Sets, CurrencyIsPerTask) {
  VS_TASK& t = tk[0];
  VS_TASK& u = tk[1];
  ASSERT_EQ(open(t, "s"), 0);
  ASSERT_EQ(open(u, "s"), 0);
  uint32_t a = create_person(t, "A");
  EXPECT_EQ(cur(u), 0u);
  ASSERT_EQ(VsOwnerFromCur(PLACES, &t, 0), 0);
  EXPECT_EQ(VsMemberFirst(PLACES, &u, 0), VS_NOOWNER);
  ASSERT_EQ(VsSetCur(a, &u, 0), 0);
  // Another task deleting the record clears this task's cur.
  ASSERT_EQ(VsRecDisDelete(&t, 0), 0);
  EXPECT_EQ(cur(u), 0u);
  EXPECT_EQ(VsRecRead(&a, sizeof a, &u, 0), VS_NOCUR);
}

}  // namespace
}  // namespace vt
