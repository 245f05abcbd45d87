/*
 * Checks the SZDD coder in memory and the LZ file functions built around handles. The coder is
 * tested by packing known strings, expanding them again, and then cutting or patching the packed
 * bytes to provoke each error code. The file tests pack their sources with the same coder, place
 * them on the fixture's DOS drive and go through open, copy, read, seek and close. Expanded sizes
 * and positions are what the LZ calls report, not those of the packed file.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "dos_drive_fixture.h"
#include "win/lzexpand.h"
#include "winplat/lzexpand.h"

namespace {

std::string as_string(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Returns the packed bytes as a string so that the tests can damage them with substr, replace and
// indexing.
std::string compressed(const std::string& s) {
  return as_string(win::szdd::compress(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
}

std::vector<std::string> round_trip_inputs() {
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 rng(1994);
  // At 100 KB the length no longer fits in 16 bits, so the upper bytes of the header's length
  // field are used as well.
  std::string random(100 * 1024, '\0');
  for (auto& c : random) c = char(rng() & 0xFF);
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "[Install] Group=Vok " + std::to_string(i % 37) + "\r\n";
  return {
      "",
      "x",
      std::string(5000, ' '),            // matches read the initial blank fill
      std::string(3, ' ') + "ab",        // a short match into the fill at the very start
      std::string(10000, 'z'),           // one long overlapping run
      "abcabcabcabcabcabcabcabc",        // overlapping match of period 3
      text,
      random,
  };
}

TEST(SzddCoder, RoundTripsAndStopsAtTheHeaderLength) {
  for (const auto& in : round_trip_inputs()) {
    auto packed = win::szdd::compress(reinterpret_cast<const uint8_t*>(in.data()), in.size(), 'F');
    ASSERT_GE(packed.size(), win::szdd::header_size);
    // Byte 9 carries the character given to compress as its last argument, which in this format is
    // the one replaced by '_' in the file name.
    EXPECT_EQ(packed[9], 'F');
    std::vector<uint8_t> out;
    ASSERT_EQ(win::szdd::expand(packed.data(), packed.size(), &out), 0) << in.size();
    EXPECT_EQ(as_string(out), in) << in.size();
  }
  // A long blank file compresses well; a body that announces more than its header is cut there.
  auto blanks = compressed(std::string(5000, ' '));
  // A match covers at most 18 bytes and takes two, plus one flag bit. For 5000 blanks that is 278
  // matches: 556 bytes, 35 flag bytes and the 14 of the header, about 605.
  EXPECT_LT(blanks.size(), 700u);
  std::string lying = blanks;
  // The length is stored from byte 10 on, low byte first. The two upper bytes are already 0 for
  // 5000, so patching two bytes is enough.
  lying[10] = 10;  // header says 10 bytes
  lying[11] = 0;
  std::vector<uint8_t> out;
  EXPECT_EQ(win::szdd::expand(reinterpret_cast<const uint8_t*>(lying.data()), lying.size(), &out), 0);
  EXPECT_EQ(out.size(), 10u);
}

TEST(SzddCoder, DamagedInputGivesItsCodeWithoutCrashing) {
  std::string good = compressed("hello hello hello hello");
  // The first row ends inside the 14-byte header, the second inside the body, and the third
  // changes the mode at byte 8. The last adds a flag byte of 0, whose clear bits announce matches,
  // and ends before the first match's two bytes.
  struct Case { std::string data; int code; } cases[] = {
      {good.substr(0, 10), LZERROR_BADVALUE},
      {good.substr(0, good.size() - 3), LZERROR_READ},
      {std::string(good).replace(8, 1, "B"), LZERROR_UNKNOWNALG},
      {good.substr(0, 14) + std::string(1, '\0'), LZERROR_READ},  // one match byte, no pair
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> out;
    EXPECT_EQ(win::szdd::expand(reinterpret_cast<const uint8_t*>(c.data.data()), c.data.size(), &out),
              c.code);
  }
  // Random bodies behind a valid header: any result, never past the header's length.
  std::mt19937 rng(7);
  for (int i = 0; i < 200; ++i) {
    std::string junk = good.substr(0, 14);
    // Adds 65536 to the 23 bytes of the original text, so the header announces 65559.
    junk[12] = 1;  // 64 KB + a little
    for (int k = 0; k < 300; ++k) junk += char(rng() & 0xFF);
    std::vector<uint8_t> out;
    int code = win::szdd::expand(reinterpret_cast<const uint8_t*>(junk.data()), junk.size(), &out);
    EXPECT_TRUE(code == 0 || code == LZERROR_READ);
    // The casts matter where char is signed: a byte of 0x80 or more would otherwise lower the
    // limit.
    EXPECT_LE(out.size(), 0x10000u + uint8_t(junk[10]) + 256u * uint8_t(junk[11]));
  }
}

class LzFileTest : public DosDriveTest {
 protected:
  // The LZ state is dropped before the base class takes its own set-up down.
  void TearDown() override {
    win::reset_lzexpand();
    DosDriveTest::TearDown();
  }

  // LZOpenFile(src) + create dst + LZCopy, both closed; the LZCopy result.
  LONG copy(const char* src, const char* dst) {
    OFSTRUCT of_src{}, of_dst{};
    HFILE hs = LZOpenFile(const_cast<LPSTR>(src), &of_src, OF_READ);
    // Moves a failed open out of the range of LZCopy's codes: HFILE_ERROR, -1, becomes -99, so a
    // test cannot mistake it for a copy error.
    if (hs < 0) return -100 - hs;
    // The target is created before the copy starts, so it exists and is empty even when the copy
    // fails.
    HFILE hd = LZOpenFile(const_cast<LPSTR>(dst), &of_dst, OF_CREATE);
    EXPECT_GE(hd, 0);
    LONG r = LZCopy(hs, hd);
    LZClose(hs);
    LZClose(hd);
    LZClose(hs);  // twice: nothing
    return r;
  }
};

TEST_F(LzFileTest, CopyExpandsCompressedFilesAndCopiesPlainOnesUnchanged) {
  std::string text = "[Setup]\r\nTitle=Vok\r\n" + std::string(3000, '-') + "\r\nEnd\r\n";
  make_file("C/DISK1/INSTALL.IN_", compressed(text));
  make_file("C/DISK1/README.TXT", "plain bytes, SZDD later in the file");
  EXPECT_EQ(copy("C:\\DISK1\\INSTALL.IN_", "C:\\INSTALL.INF"), LONG(text.size()));
  EXPECT_EQ(read("C/INSTALL.INF"), text);
  // The lower-case path must find the upper-case file. The letters SZDD count as a signature only
  // at the start, so all 35 bytes are copied as they are.
  EXPECT_EQ(copy("C:\\disk1\\readme.txt", "C:\\README.TXT"), 35);
  EXPECT_EQ(read("C/README.TXT"), "plain bytes, SZDD later in the file");
}

TEST_F(LzFileTest, DamagedOrMissingSourcesFailAndLeaveHandlesClosable) {
  std::string good = compressed(std::string(4000, 'q') + "tail");
  make_file("C/CUT.BI_", good.substr(0, good.size() - 2));
  make_file("C/MODE.BI_", std::string(good).replace(8, 1, "Q"));
  // Nine bytes hold the signature and the mode but not the length, so the source is recognised as
  // compressed and then refused.
  make_file("C/HEAD.BI_", good.substr(0, 9));
  EXPECT_EQ(copy("C:\\CUT.BI_", "C:\\OUT1"), LZERROR_READ);
  EXPECT_EQ(copy("C:\\MODE.BI_", "C:\\OUT2"), LZERROR_UNKNOWNALG);
  EXPECT_EQ(copy("C:\\HEAD.BI_", "C:\\OUT3"), LZERROR_BADVALUE);
  EXPECT_EQ(read("C/OUT1"), "");  // nothing written from a damaged file

  OFSTRUCT of{};
  EXPECT_EQ(LZOpenFile(const_cast<LPSTR>("C:\\NONE.BI_"), &of, OF_READ), HFILE_ERROR);
  // These are the DOS error codes: 2 for a missing file, 3 for a missing directory.
  EXPECT_EQ(of.nErrCode, 2);
  EXPECT_EQ(LZOpenFile(const_cast<LPSTR>("C:\\NODIR\\X.BI_"), &of, OF_READ), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, 3);

  EXPECT_EQ(LZCopy(999, 3), LZERROR_BADINHANDLE);
  // Opening succeeds although the body is cut short, since the damage lies behind a complete
  // header. That gives a valid source for testing bad targets.
  HFILE hs = LZOpenFile(const_cast<LPSTR>("C:\\CUT.BI_"), &of, OF_READ);
  ASSERT_GE(hs, 400);
  EXPECT_EQ(LZCopy(hs, 250), LZERROR_BADOUTHANDLE);
  // The handle of a compressed source is not accepted as a target.
  EXPECT_EQ(LZCopy(hs, hs), LZERROR_BADOUTHANDLE);
  LZClose(hs);
  LZClose(12345);
}

TEST_F(LzFileTest, ReadAndSeekOverExpandedBytes) {
  std::string text = "0123456789" + std::string(100, 'x') + "END";
  make_file("C/A.TX_", compressed(text));
  OFSTRUCT of{};
  HFILE h = LZOpenFile(const_cast<LPSTR>("C:\\A.TX_"), &of, OF_READ);
  ASSERT_GE(h, 400);
  EXPECT_STREQ(of.szPathName, "C:\\A.TX_");
  char buf[8] = {};
  // Origin 2 counts from the end of the expanded text: 10 + 100 + 3 = 113 bytes, so the new
  // position is 110.
  EXPECT_EQ(LZSeek(h, -3, 2), LONG(text.size() - 3));
  // Only three bytes are left, so the read is short; the next one returns 0 at the end.
  EXPECT_EQ(LZRead(h, buf, 8), 3);
  EXPECT_EQ(std::string(buf, 3), "END");
  EXPECT_EQ(LZRead(h, buf, 8), 0);
  EXPECT_EQ(LZSeek(h, 2, 0), 2);
  EXPECT_EQ(LZRead(h, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "234");
  // The last read ended at position 5, so moving back 10 would lead to -5.
  EXPECT_EQ(LZSeek(h, -10, 1), LZERROR_BADVALUE);
  // Only the origins 0, 1 and 2 exist.
  EXPECT_EQ(LZSeek(h, 0, 5), LZERROR_BADVALUE);
  LZClose(h);
}

}  // namespace
