#include "fixture.h"

namespace vt {
namespace {

using Keys = TempDb;

// Walks key `key` from its first entry and joins the names (PERSON) or codes (POINT) reached.
std::string walk(VS_TASK& t, uint16_t key, bool backwards = false) {
  std::string out;
  for (int16_t s = backwards ? VsKeyLast(key, &t, 0) : VsKeyFirst(key, &t, 0); s == 0;
       s = backwards ? VsKeyPrev(key, &t, 0) : VsKeyNext(key, &t, 0)) {
    uint16_t type = 0;
    EXPECT_EQ(VsCurType(&type, &t, 0), 0);
    if (type == PERSON) {
      Person p{};
      EXPECT_EQ(VsRecRead(&p, sizeof p, &t, 0), 0);
      out += std::string(p.name, strnlen(p.name, sizeof p.name)) + ",";
    } else {
      Point p{};
      EXPECT_EQ(VsRecRead(&p, sizeof p, &t, 0), 0);
      out += std::to_string(p.code) + ",";
    }
  }
  return out;
}

TEST_F(Keys, CompoundKeysCompareFieldByFieldByType) {
  VS_TASK& t = tk[0];
  ASSERT_EQ(open(t), 0);
  // Signed layers and negative reals: a bytewise compare would put these out of order.
  create_point(t, 1, 10.0, 5.0, 1);
  create_point(t, -1, 80.0, 5.0, 2);
  create_point(t, 1, -45.25, 5.0, 3);
  create_point(t, 1, 10.0, -170.0, 4);
  create_point(t, 256, -90.0, 0.0, 5);
  EXPECT_EQ(walk(t, K_SPOT), "2,3,4,1,5,");
  EXPECT_EQ(walk(t, K_SPOT, true), "5,1,4,3,2,");

  // A sentinel below every latitude positions before layer 1's range.
  Spot probe{1, -91.0, -181.0};
  ASSERT_EQ(VsKeyFind(K_SPOT, &probe, sizeof probe, &t, 0), VS_NOTFOUND);
  ASSERT_EQ(VsKeyNext(K_SPOT, &t, 0), 0);
  Point p{};
  ASSERT_EQ(VsRecRead(&p, sizeof p, &t, 0), 0);
  EXPECT_EQ(p.code, 3u);
  Spot v{};
  ASSERT_EQ(VsKeyValue(&v, sizeof v, &t, 0), 0);
  EXPECT_EQ(v.layer, 1);
  EXPECT_EQ(double(v.lat), -45.25);
  EXPECT_EQ(VsKeyValue(&v, sizeof v - 1, &t, 0), VS_BADSIZE);
  // After a failed find, previous gives the greatest smaller entry.
  ASSERT_EQ(VsKeyFind(K_SPOT, &probe, sizeof probe, &t, 0), VS_NOTFOUND);
  EXPECT_EQ(VsKeyValue(&v, sizeof v, &t, 0), VS_NOENTRY);
  ASSERT_EQ(VsKeyPrev(K_SPOT, &t, 0), 0);
  ASSERT_EQ(VsRecRead(&p, sizeof p, &t, 0), 0);
  EXPECT_EQ(p.code, 2u);
  // A key on a group compares its fields as numbers too.
  for (uint32_t code : {5u, 3u, 1u}) {
    ASSERT_EQ(VsKeyFirst(K_SPOT, &t, 0), 0);
    for (Point q{}; VsRecRead(&q, sizeof q, &t, 0) == 0 && q.code != code;) ASSERT_EQ(VsKeyNext(K_SPOT, &t, 0), 0);
    ASSERT_EQ(VsKeyStore(F_POS, &t, 0), 0);
  }
  std::string pos_order;
  for (int16_t s = VsKeyFirst(F_POS, &t, 0); s == 0; s = VsKeyNext(F_POS, &t, 0)) {
    ASSERT_EQ(VsRecRead(&p, sizeof p, &t, 0), 0);
    pos_order += std::to_string(p.code) + ",";
  }
  EXPECT_EQ(pos_order, "5,3,1,");  // -90, -45.25, 10
  ASSERT_EQ(VsKeyFind(K_SPOT, &probe, sizeof probe, &t, 0), VS_NOTFOUND);
  ASSERT_EQ(VsKeyPrev(K_SPOT, &t, 0), 0);
  ASSERT_EQ(VsRecRead(&p, sizeof p, &t, 0), 0);
  // Moving a point rewrites its key.
  p.layer = 300;
  ASSERT_EQ(VsRecWrite(&p, sizeof p, &t, 0), 0);
  EXPECT_EQ(walk(t, K_SPOT), "3,4,1,5,2,");
}

TEST_F(Keys, TextIgnoresCaseOverFullWidthAndDuplicatesGoByAddress) {
  VS_TASK& t = tk[0];
  ASSERT_EQ(open(t), 0);
  create_person(t, "mtl", 1);
  uint32_t dup1 = create_person(t, "MTL", 2);
  create_person(t, "Ma", 3);
  create_person(t, "\xE9t\xE9", 4);  // accented lower case sorts with its capital
  create_person(t, "\xC9T\xC9Z", 5);
  // Text beyond a NUL still counts: {0, id} names differ by their id.
  Person h1 = person("", 6), h2 = person("", 7);
  h1.name[1] = 2;
  h2.name[1] = 1;
  ASSERT_EQ(VsRecCreate(PERSON, &h1, sizeof h1, &t, 0), 0);
  ASSERT_EQ(VsRecCreate(PERSON, &h2, sizeof h2, &t, 0), 0);

  // NUL-led names first (by their second byte), then "Ma", "mtl" = "MTL" by address, the accents.
  std::string order;
  for (int16_t s = VsKeyFirst(K_NAME, &t, 0); s == 0; s = VsKeyNext(K_NAME, &t, 0)) {
    int16_t age = 0;
    ASSERT_EQ(VsFieldRead(F_AGE, &age, sizeof age, &t, 0), 0);
    order += std::to_string(age);
  }
  EXPECT_EQ(order, "7631245");
  Person key = person("");
  key.name[1] = 2;
  ASSERT_EQ(VsKeyFind(K_NAME, key.name, sizeof key.name, &t, 0), 0);
  int16_t age = 0;
  ASSERT_EQ(VsFieldRead(F_AGE, &age, sizeof age, &t, 0), 0);
  EXPECT_EQ(age, 6);

  // A search in other case finds the first duplicate, by address.
  Person q = person("MtL");
  ASSERT_EQ(VsKeyFind(K_NAME, q.name, sizeof q.name, &t, 0), 0);
  EXPECT_EQ(cur(t), 1u);
  ASSERT_EQ(VsKeyNext(K_NAME, &t, 0), 0);
  EXPECT_EQ(cur(t), dup1);
}

TEST_F(Keys, WalksGoOnAfterTheEntryIsDeleted) {
  VS_TASK& t = tk[0];
  ASSERT_EQ(open(t), 0);
  for (const char* n : {"d", "a", "c", "b", "e"}) create_person(t, n);
  // Delete every record from "b" on while walking, the way a family deletion does.
  Person q = person("b");
  ASSERT_EQ(VsKeyFind(K_NAME, q.name, sizeof q.name, &t, 0), 0);
  int deleted = 0;
  for (int16_t s = 0; s == 0; s = VsKeyNext(K_NAME, &t, 0)) {
    ASSERT_EQ(VsRecDisDelete(&t, 0), 0);
    ++deleted;
  }
  EXPECT_EQ(deleted, 4);
  EXPECT_EQ(walk(t, K_NAME), "a,");
  // An empty key answers 2 at first and last.
  ASSERT_EQ(VsKeyFirst(K_NAME, &t, 0), 0);
  ASSERT_EQ(VsRecDisDelete(&t, 0), 0);
  EXPECT_EQ(VsKeyFirst(K_NAME, &t, 0), VS_NOTFOUND);
  EXPECT_EQ(VsKeyLast(K_NAME, &t, 0), VS_NOTFOUND);
}

TEST_F(Keys, OptionalKeysAreStoredOnRequestAndFollowWrites) {
  VS_TASK& t = tk[0];
  ASSERT_EQ(open(t), 0);
  create_person(t, "A", 1, "Paris");
  Person q = person("", 0, "PARIS");
  EXPECT_EQ(VsKeyFind(K_CITY, q.city, sizeof q.city, &t, 0), VS_NOTFOUND);  // not stored by 39
  EXPECT_EQ(VsKeyDelete(K_CITY, &t, 0), VS_KEYABSENT);
  ASSERT_EQ(VsRecFirst(PERSON, &t, 0), 0);
  ASSERT_EQ(VsKeyStore(K_CITY, &t, 0), 0);
  EXPECT_EQ(VsKeyStore(K_CITY, &t, 0), VS_KEYABSENT);
  ASSERT_EQ(VsKeyFind(K_CITY, q.city, sizeof q.city, &t, 0), 0);
  // A field write changes the stored optional key.
  char city[8] = "Lyon";
  ASSERT_EQ(VsFieldWrite(K_CITY, city, sizeof city, &t, 0), 0);
  EXPECT_EQ(VsKeyFind(K_CITY, q.city, sizeof q.city, &t, 0), VS_NOTFOUND);
  Person l = person("", 0, "lyon");
  ASSERT_EQ(VsKeyFind(K_CITY, l.city, sizeof l.city, &t, 0), 0);
  ASSERT_EQ(VsKeyDelete(K_CITY, &t, 0), 0);
  EXPECT_EQ(VsKeyFind(K_CITY, l.city, sizeof l.city, &t, 0), VS_NOTFOUND);
  EXPECT_EQ(VsKeyStore(K_NAME, &t, 0), VS_BADKEY);  // not optional
  EXPECT_EQ(VsKeyFind(F_AGE, &l, sizeof l, &t, 0), VS_BADKEY);  // not a key
}

TEST_F(Keys, KeyCallsDoNotMoveSetCurrency) {
  VS_TASK& t = tk[0];
  ASSERT_EQ(open(t), 0);
  uint32_t owner = create_person(t, "O");
  ASSERT_EQ(VsOwnerFromCur(PLACES, &t, 0), 0);
  uint32_t m = create_point(t, 1, 1, 1);
  ASSERT_EQ(VsConnect(PLACES, &t, 0), 0);
  create_person(t, "Z");
  ASSERT_EQ(VsKeyFirst(K_NAME, &t, 0), 0);
  uint32_t member = 0;
  ASSERT_EQ(VsMemberAddr(PLACES, &member, &t, 0), 0);
  EXPECT_EQ(member, m);
  ASSERT_EQ(VsCurFromOwner(PLACES, &t, 0), 0);
  EXPECT_EQ(cur(t), owner);
}

}  // namespace
}  // namespace vt
