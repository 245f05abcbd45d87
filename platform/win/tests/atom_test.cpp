/*
 * Tests the atom tables through the Windows calls and, at one point, through the C++ table behind
 * the global ones. The fixture empties the tables before and after each test, so a test can count
 * references and compare values without leftovers. The tests rest on one split: a string gets a
 * value of at least 0xC000, while lower values stand for numbers written as "#n" and need no
 * earlier add.
 */
#include <gtest/gtest.h>

#include <string>

#include "windows.h"
#include "winplat/atom.h"

namespace {

class Atoms : public ::testing::Test {
 protected:
  void SetUp() override { win::reset_atoms(); }
  void TearDown() override { win::reset_atoms(); }
};

// Drops the returned length: an atom with no name leaves an empty string in the buffer, so the
// result is "". The 300 bytes hold the longest name, 255 characters, and its terminator.
std::string name_of(ATOM atom) {
  char buf[300];
  GlobalGetAtomName(atom, buf, sizeof buf);
  return buf;
}

TEST_F(Atoms, StringAtomsAreCaselessAndCounted) {
  ATOM a = GlobalAddAtom("PROGMAN");
  EXPECT_GE(a, 0xC000);
  EXPECT_EQ(GlobalAddAtom("progman"), a);
  EXPECT_EQ(GlobalFindAtom("ProgMan"), a);
  ATOM e = GlobalAddAtom("\xC9tat");
  EXPECT_EQ(GlobalFindAtom("\xE9TAT"), e);
  EXPECT_EQ(name_of(a), "PROGMAN");  // the first spelling

  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalFindAtom("PROGMAN"), a);  // one reference left
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalFindAtom("PROGMAN"), 0);
  EXPECT_EQ(GlobalDeleteAtom(a), a);  // gone: failure returns the atom
  EXPECT_EQ(name_of(a), "");

  // A deleted value comes back only after the others.
  ATOM b = GlobalAddAtom("Other");
  EXPECT_NE(b, a);
}

TEST_F(Atoms, IntegerAtoms) {
  struct Case {
    LPCSTR name;
    ATOM atom;  // 0: refused
  } cases[] = {
      {"#1", 1},
      {"#49151", 0xBFFF},
      {"#49152", 0},
      {"#0", 0},
      {"#99999999999", 0},
      {MAKEINTATOM(5), 5},
      {MAKEINTATOM(0xC000), 0},
      {nullptr, 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    // The name is printed as a number on failure, since null and MAKEINTATOM(5) are not strings
    // that could be read.
    EXPECT_EQ(GlobalAddAtom(c.name), c.atom) << (UINT_PTR)c.name;
    EXPECT_EQ(GlobalFindAtom(c.name), c.atom) << (UINT_PTR)c.name;
  }
  EXPECT_EQ(name_of(1234), "#1234");
  EXPECT_EQ(GlobalDeleteAtom(1234), 0);
  EXPECT_EQ(GlobalDeleteAtom(0), 0);  // 0 is refused, and refusal returns it

  // '#' without only digits after it is an ordinary name.
  for (LPCSTR name : {"#", "#12a", "# 1"}) {
    ATOM a = GlobalAddAtom(name);
    EXPECT_GE(a, 0xC000) << name;
    EXPECT_EQ(name_of(a), name);
  }
}

TEST_F(Atoms, NameLengthsAndBuffers) {
  std::string longest(255, 'n');
  ATOM a = GlobalAddAtom(longest.c_str());
  EXPECT_NE(a, 0);
  EXPECT_EQ(name_of(a), longest);
  EXPECT_EQ(GlobalAddAtom((longest + "n").c_str()), 0);
  EXPECT_EQ(GlobalFindAtom((longest + "n").c_str()), 0);

  ATOM p = GlobalAddAtom("PROGMAN");
  char buf[8] = "xxxxxxx";
  // A size of 4 leaves room for 3 characters and the terminator; a size of 0 writes nothing.
  EXPECT_EQ(GlobalGetAtomName(p, buf, 4), 3u);
  EXPECT_STREQ(buf, "PRO");
  EXPECT_EQ(GlobalGetAtomName(p, buf, 0), 0u);
  EXPECT_STREQ(buf, "PRO");
  EXPECT_EQ(GlobalGetAtomName(p, nullptr, 8), 0u);
  EXPECT_EQ(GlobalGetAtomName(0xC123, buf, 8), 0u);
  EXPECT_STREQ(buf, "");
}

TEST_F(Atoms, LocalTableIsSeparateAndValuesAreDeterministic) {
  ATOM g = GlobalAddAtom("Shared");
  ATOM l = AddAtom("Local");
  EXPECT_EQ(GlobalFindAtom("Local"), 0);
  EXPECT_EQ(FindAtom("Shared"), 0);
  EXPECT_EQ(FindAtom("LOCAL"), l);
  char buf[16];
  EXPECT_EQ(GetAtomName(l, buf, sizeof buf), 5u);
  EXPECT_STREQ(buf, "Local");
  EXPECT_EQ(DeleteAtom(l), 0);
  EXPECT_EQ(DeleteAtom(l), l);

  // The C++ table is the one GlobalAddAtom uses.
  EXPECT_EQ(win::global_atoms().find("shared"), g);
  ATOM f = win::global_atoms().add("Rich Text Format");
  EXPECT_EQ(GlobalFindAtom("rich text format"), f);

  win::reset_atoms();
  EXPECT_EQ(GlobalFindAtom("Shared"), 0);
  // The emptied table starts over, so its first string gets the value that "Shared" had.
  EXPECT_EQ(GlobalAddAtom("Again"), g);
}

}  // namespace
