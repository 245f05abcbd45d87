/*
 * Compiles small resource scripts and compares the resulting bytes, or the text of the compile
 * error, with values spelled out in the tests. A test writes its inputs into a temporary folder of
 * its own, compiles them through the fixture and looks up a resource by type and name. Include
 * folders and defines sit in m_options, which is handed over at every compile, so they must be
 * filled in before it. The final test goes one step further and packs the compiled resources into
 * a table.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "art.h"
#include "compiler.h"
#include "table.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

class RcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // folders. A folder left by an earlier process with the same id is removed first, so stale
    // files cannot satisfy an include.
    m_dir = fs::temp_directory_path() / ("rc_test_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }

  std::string write(const std::string& name, const std::string& text) {
    fs::path p = m_dir / name;
    // Lets a name carry a folder, as "art/b.pxm" does.
    fs::create_directories(p.parent_path());
    // Binary mode keeps line ends and bytes such as 0xEE as given. The stream is a temporary, so
    // the file is closed and complete before the path is returned.
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  // Each call overwrites t.rc, so a test can compile several scripts in turn; other files written
  // earlier stay in place.
  rc::CompileOutput compile(const std::string& script) {
    return rc::compile(write("t.rc", script), m_options);
  }
  // The compile error's "file:line: message" with the folder taken off.
  std::string error_of(const std::string& script) {
    try {
      compile(script);
    } catch (const rc::CompileError& e) {
      std::string s = e.to_string();
      std::string dir = m_dir.string() + "/";
      // Only a leading folder is cut: "<folder>/t.rc:3: x" becomes "t.rc:3: x", while an error in
      // a subfolder keeps its relative path, as in "art/wide.pxm:4: ...".
      return s.rfind(dir, 0) == 0 ? s.substr(dir.size()) : s;
    }
    // A script that compiles against expectation then shows up as a plain text mismatch.
    return "no error";
  }
  // Returns a copy of the first match. A missing resource marks the test as failed but does not
  // stop it; the caller goes on with empty data.
  static Bytes find(const rc::CompileOutput& out, uint16_t type, rc::ResId name) {
    for (const rc::Resource& r : out.resources)
      if (r.type == rc::ResId::of(type) && r.name == name) return r.data;
    ADD_FAILURE() << "resource " << name.to_string() << " of type " << type << " missing";
    return {};
  }
  static Bytes bytes(std::initializer_list<int> v) { return Bytes(v.begin(), v.end()); }
  // Adds no terminating zero, so the expected lists spell out every zero byte of the format.
  static Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }
  static Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }

  fs::path m_dir;
  rc::PreprocessOptions m_options;
};

TEST_F(RcTest, DialogTemplateBytes) {
  auto out = compile(R"(
#define IDD_MSG 100
#define ES_X 0x0080
IDD_MSG DIALOG DISCARDABLE 0, 0, 120, 60
STYLE 0x80000000L | 0x10000000L
CAPTION "Vok"
FONT 8, "Helv"
CLASS "BorDlg"
MENU 50
BEGIN
  CONTROL "", -1, "BorShade", 0x50020001, 8, 8, 61, 50
  CONTROL 901, 900, button, 0x8000 | NOT 0x10000000, 16, 12, 29, 45
  DEFPUSHBUTTON "OK", 1, 1, -2, 3, 4
  EDITTEXT 101, 5, 6, 7, 8, ES_X
END
2 DIALOG 1, 2, 3, 4
CAPTION "T"
MENU MAINMENU
BEGIN
  LTEXT "a", 7, 0, 0, 10, 8, NOT 0x00020000
END
)");
  // The dialog style is 0x80000000 | 0x10000000 from STYLE, 0x00C00000 for the caption and 0x40
  // (DS_SETFONT) for the font, giving 0x90C00040. A numeric menu or control text is 0xFF and a
  // word: 901 is 0xFF, 0x85, 0x03. The second control starts from 0x50000000; NOT takes the
  // visible bit off and 0x8000 is added, giving 0x40008000. Standard classes take one byte (0x80
  // button, 0x81 edit), others a string.
  Bytes expected = cat({
      bytes({0x40, 0x00, 0xC0, 0x90, 4, 0, 0, 0, 0, 120, 0, 60, 0, 0xFF, 50, 0}),
      text("BorDlg"), bytes({0}), text("Vok"), bytes({0}), bytes({8, 0}), text("Helv"), bytes({0}),
      bytes({8, 0, 8, 0, 61, 0, 50, 0, 0xFF, 0xFF, 0x01, 0x00, 0x02, 0x50}), text("BorShade"), bytes({0, 0, 0}),
      bytes({16, 0, 12, 0, 29, 0, 45, 0, 0x84, 0x03, 0x00, 0x80, 0x00, 0x40, 0x80, 0xFF, 0x85, 0x03, 0}),
      bytes({1, 0, 0xFE, 0xFF, 3, 0, 4, 0, 1, 0, 0x01, 0x00, 0x01, 0x50, 0x80}), text("OK"), bytes({0, 0}),
      bytes({5, 0, 6, 0, 7, 0, 8, 0, 101, 0, 0x80, 0x00, 0x81, 0x50, 0x81, 0, 0}),
  });
  EXPECT_EQ(find(out, 5, rc::ResId::of(100)), expected);
  // Without STYLE: WS_POPUP | WS_BORDER | WS_SYSMENU; CAPTION adds WS_CAPTION; no font fields.
  Bytes second = cat({bytes({0x00, 0x00, 0xC8, 0x80, 1, 1, 0, 2, 0, 3, 0, 4, 0}), text("MAINMENU"),
                      bytes({0, 0}), text("T"), bytes({0}),
                      bytes({0, 0, 0, 0, 10, 0, 8, 0, 7, 0, 0, 0, 0, 0x50, 0x82}), text("a"), bytes({0, 0})});
  // LTEXT brings the group bit 0x00020000 by default; NOT removes it, which leaves 0x50000000.
  EXPECT_EQ(find(out, 5, rc::ResId::of(2)), second);
}

TEST_F(RcTest, MenuAndAcceleratorBytes) {
  auto out = compile(R"(
menu_1 MENU
BEGIN
  POPUP "&File"
  BEGIN
    MENUITEM "&Open", 201, CHECKED GRAYED
    MENUITEM SEPARATOR
    POPUP "&Sub", INACTIVE
    BEGIN
      MENUITEM "x", 5
    END
  END
  MENUITEM "&?", 300, HELP
END
60 ACCELERATORS
BEGIN
  "^c", 1
  0x70, 2, VIRTKEY, SHIFT
  "a", 3, VIRTKEY, CONTROL, NOINVERT
  "a", 4, ALT
  "b", 5, ASCII
END
)");
  // Popups have flags and text but no id. CHECKED and GRAYED make 0x09; "&Sub" is 0x10 (popup) +
  // 0x02 (inactive) + 0x80 (last of its level) = 0x92. The help item has 0x4000 + 0x80, and its id
  // 300 is 0x2C, 0x01.
  Bytes menu = cat({bytes({0, 0, 0, 0, 0x10, 0}), text("&File"), bytes({0, 0x09, 0, 201, 0}), text("&Open"),
                    bytes({0, 0, 0, 0, 0, 0, 0x92, 0}), text("&Sub"), bytes({0, 0x80, 0, 5, 0}), text("x"),
                    bytes({0, 0x80, 0x40, 0x2C, 0x01}), text("&?"), bytes({0})});
  // The script writes menu_1; names are stored upper-cased, so the lookup must use capitals.
  EXPECT_EQ(find(out, 4, rc::ResId{true, 0, "MENU_1"}), menu);
  // "^c" becomes the control character 3. With VIRTKEY the letter is upper-cased to 'A', without
  // it "a" stays as written. The flags add up: VIRTKEY 1, CONTROL 2 and NOINVERT 8 make 0x0B; 0x80
  // marks the last entry.
  Bytes accel = bytes({0x00, 3, 0, 1, 0, 0x05, 0x70, 0, 2, 0, 0x0B, 'A', 0, 3, 0, 0x10, 'a', 0, 4, 0,
                       0x80, 'b', 0, 5, 0});
  EXPECT_EQ(find(out, 9, rc::ResId::of(60)), accel);
}

TEST_F(RcTest, RcdataLayouts) {
  auto out = compile(R"(
70 RCDATA
BEGIN
  "RaimaDataManager\0 ",
  "intl\0             "
END
76 RCDATA { "UTM\0", 1, -1, 0x12345678L, 2L, 65535, -32768, "\x01\377" }
)");
  Bytes fields = find(out, 10, rc::ResId::of(70));
  // Both strings are 18 bytes with their own zero and trailing spaces. Nothing is appended to a
  // string in RCDATA, or the size would be 38.
  ASSERT_EQ(fields.size(), 36u);
  EXPECT_EQ(std::string(fields.begin(), fields.begin() + 17), std::string("RaimaDataManager\0", 17));
  EXPECT_EQ(std::string(fields.begin() + 18, fields.begin() + 23), std::string("intl\0", 5));
  EXPECT_EQ(fields[35], ' ');
  // Plain numbers take two bytes and those with an L four, even the small 2L. 65535 and -32768 are
  // the two ends of the word range.
  EXPECT_EQ(find(out, 10, rc::ResId::of(76)),
            cat({text("UTM"), bytes({0, 1, 0, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12, 2, 0, 0, 0, 0xFF, 0xFF,
                                     0x00, 0x80, 0x01, 0xFF})}));
}

TEST_F(RcTest, PreprocessorAndStrings) {
  // The script includes this file twice, and its C++ lines must not reach the resource parser. No
  // include folder holds cstdint, yet the compile has to succeed.
  write("inc/ids.h", R"(#pragma once
#ifndef IDS_H
#define IDS_H
#include <cstdint>
#define IDS_BASE 4096
#define IDS(n) (IDS_BASE + (n))
struct NotForTheScript { int x; };
inline int f() { return 1; }
#endif
)");
  write("inc/flags.h", "#define FROM_FLAGS 1\n");
  m_options.include_dirs.push_back((m_dir / "inc").string());
  m_options.defines.push_back({"EDITION", "2"});
  auto out = compile(R"(#include "ids.h"
#include <ids.h>
#if __has_include("flags.h") && EDITION == 2 && defined(IDS_H)
#include "flags.h"
#endif
#ifdef FROM_FLAGS
#define TEXT "full"
#else
#define TEXT "reduced"
#endif
/* comment */ STRINGTABLE
BEGIN
  IDS(1), TEXT // comment
  0 "Vok"
  17, "tab\there ""q"" \101\x42"
  18, "Caf\xe9 d\351j\xE0"
#pragma code_page(65001)
  19, "été €"
END
)");
  Bytes block0 = find(out, 6, rc::ResId::of(1));
  // Block 1 holds strings 0 to 15, each a length byte and its characters: 16 length bytes plus the
  // 3 of "Vok".
  ASSERT_EQ(block0.size(), 16u + 3);
  EXPECT_EQ(block0[0], 3);
  Bytes block1 = find(out, 6, rc::ResId::of(2));
  std::string s(block1.begin(), block1.end());
  // Block 2 starts with string 16, which is missing and so a single zero. Strings 17, 18 and 19
  // have 15, 9 and 5 characters, and with their length bytes this makes 33; the explicit count is
  // needed because of the leading zero. Strings 20 to 31 give the 12 zeros. The literal is broken
  // after \x09 because the C of "Caf" would be read as another hex digit.
  EXPECT_EQ(s, std::string("\0\x0f" "tab\there \"q\" AB\x09" "Caf\xe9 d\xe9j\xe0\x05\xe9t\xe9 \x80", 33) +
                   std::string(12, '\0'));
  // IDS(1) is 4097, so the block is 4097 / 16 + 1 = 257 and the string is its second, after the
  // empty 4096. The text "full" proves that the condition with __has_include and EDITION held.
  Bytes block257 = find(out, 6, rc::ResId::of(4097 / 16 + 1));
  EXPECT_EQ(block257[1], 4);
  EXPECT_EQ(std::string(block257.begin() + 2, block257.begin() + 6), "full");
  ASSERT_EQ(out.dependencies.size(), 3u);  // the script, ids.h once, flags.h
}

TEST_F(RcTest, BadScriptsGiveFileAndLine) {
  write("bad.h", "#define OK 1\n#if OK +\n#endif\n");
  write("art/wide.pxm", "size 2 1\ncolour a 000000\npixels\naaa\n");
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"1 DIALOG 0, 0, 10, 10\nBEGIN\n  PUSHBUTTON \"x\", UNDEF, 1, 2, 3, 4\nEND\n",
       "t.rc:3: undefined symbol \"UNDEF\""},
      {"1 DIALOG 0, 0, 10 10\nBEGIN\nEND\n", "t.rc:1: expected ','"},
      {"\n1 WIDGET BEGIN END\n", "t.rc:2: unknown resource type \"WIDGET\""},
      {"STRINGTABLE\nBEGIN\n  1, \"abc\nEND\n", "t.rc:3: unterminated string"},
      {"STRINGTABLE\nBEGIN\n  1, \"a\"\n  1, \"b\"\nEND\n", "t.rc:4: string 1 defined twice"},
      {"1 RCDATA\nBEGIN\n  1,\n  70000\nEND\n", "t.rc:4: word 70000 out of range"},
      {"#include \"nothere.h\"\n", "t.rc:1: cannot find include file \"nothere.h\""},
      {"#include \"bad.h\"\n", "bad.h:2: incomplete #if expression"},
      {"#ifdef X\n1 RCDATA { 1 }\n", "t.rc:3: #if without #endif"},
      {"1 MENU\nBEGIN\nEND\n", "t.rc:1: empty menu"},
      {"1 ACCELERATORS\nBEGIN\n  \"ab\", 1\nEND\n", "t.rc:3: an accelerator key is one character"},
      {"1 ACCELERATORS\nBEGIN\n  \"a\", 1, SHIFT\nEND\n", "t.rc:3: SHIFT and CONTROL need VIRTKEY"},
      {"1 RCDATA { 1 }\n\n1 RCDATA { 2 }\n", "t.rc:3: resource 1 of type 10 defined twice"},
      {"#pragma code_page(65001)\nSTRINGTABLE { 1 \"\xCE\xA9\" }\n", "t.rc:2: character U+937 has no CP1252 form"},
      {"1 BITMAP \"missing.bmp\"\n", "t.rc:1: cannot find file \"missing.bmp\""},
      {"1 BITMAP \"art/wide.pxm\"\n", "art/wide.pxm:4: row of 3 pixels, expected 2"},
      {"1 DIALOG 0, 0, 70000, 1 BEGIN END\n", "t.rc:1: coordinate 70000 out of range"},
      {"0 RCDATA { 1 }\n", "t.rc:1: resource name 0 out of range"},
      {"1 RCDATA { 1 ", "t.rc:1: expected END"},
  };
  for (const Case& c : cases) {
    std::string e = error_of(c.script);
    // Only the start is compared, so a message may go on after the expected text. The script is
    // printed on failure to tell the cases apart.
    EXPECT_EQ(e.substr(0, strlen(c.error)), c.error) << c.script;
  }
}

// A 40-byte BITMAPINFOHEADER with one plane and no compression. Sizes are written as single bytes,
// so each argument must stay below 256.
Bytes info_header(int w, int h, int bpp, int image_size) {
  return Bytes{40, 0, 0, 0, uint8_t(w), 0, 0, 0, uint8_t(h), 0, 0, 0, 1, 0, uint8_t(bpp), 0, 0, 0, 0, 0,
               uint8_t(image_size), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

TEST_F(RcTest, PixelMapsBecomeDibs) {
  write("art/b.pxm", "; two colours\nsize 3 2\ncolour k 000000\ncolour r FF0000\npixels\nkrk\nrrr\n");
  write("art/i.pxm", "size 2 2\ncolour . transparent\ncolour w FFFFFF\npixels\n.w\nw.\n");
  write("art/c.pxm", "size 2 1\nhotspot 1 0\ncolour k 000000\ncolour ~ inverse\npixels\nk~\n");
  write("art/c3.pxm", "size 3 1\ncolour a 000000\ncolour b FFFFFF\ncolour c FF0000\npixels\nabc\n");
  m_options.include_dirs.push_back((m_dir / "art").string());
  // In the bitmap k is 0 and r is 1: the bottom row rrr gives 0xE0, the top row krk 0x40. Palette
  // entries are in the order blue, green, red, zero.
  auto out = compile("1 BITMAP \"b.pxm\"\n5 ICON \"i.pxm\"\nARROW CURSOR \"c.pxm\"\n");

  // Bottom row first, rows padded to 4 bytes.
  EXPECT_EQ(find(out, 2, rc::ResId::of(1)),
            cat({info_header(3, 2, 1, 8), bytes({0, 0, 0, 0, 0, 0, 0xFF, 0}), bytes({0xE0, 0, 0, 0, 0x40, 0, 0, 0})}));
  // Transparent pixels: black in the XOR image, set in the AND mask.
  EXPECT_EQ(find(out, 3, rc::ResId::of(1)),
            cat({info_header(2, 4, 1, 16), bytes({0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0}),
                 bytes({0x40, 0, 0, 0, 0x80, 0, 0, 0}), bytes({0x40, 0, 0, 0, 0x80, 0, 0, 0})}));
  // The 64 bytes of the icon are 40 for the header, 8 for the palette and 8 each for the image and
  // the mask. The final 1 is the id of the icon image, not the 5 of the group.
  EXPECT_EQ(find(out, 14, rc::ResId::of(5)), bytes({0, 0, 1, 0, 1, 0, 2, 2, 2, 0, 1, 0, 1, 0, 64, 0, 0, 0, 1, 0}));
  // A cursor image starts with its hot spot; the group gives the doubled height.
  EXPECT_EQ(find(out, 1, rc::ResId::of(1)),
            cat({bytes({1, 0, 0, 0}), info_header(2, 2, 1, 8), bytes({0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}),
                 bytes({0x40, 0, 0, 0}), bytes({0x40, 0, 0, 0})}));
  // The size of 60 includes the 4 bytes of the hot spot: 4 + 40 + 8 + 4 + 4. An inverse pixel is
  // set in both image and mask, hence 0x40 twice above.
  EXPECT_EQ(find(out, 12, rc::ResId{true, 0, "ARROW"}),
            bytes({0, 0, 2, 0, 1, 0, 2, 0, 2, 0, 1, 0, 1, 0, 60, 0, 0, 0, 1, 0}));

  EXPECT_EQ(error_of("1 CURSOR \"c3.pxm\"\n"), "art/c3.pxm: a cursor has two colours at most (black and white)");
  // The same file compiles as an icon, so the error depends on the statement that uses it.
  EXPECT_EQ(error_of("1 BITMAP \"i.pxm\"\n"), "art/i.pxm: a bitmap cannot have transparent or inverse pixels");
}

TEST_F(RcTest, BmpFileLosesItsFileHeaderAndGap) {
  // A 1 x 1 24-bit BMP whose bits start 4 bytes after its header.
  Bytes bmp = cat({bytes({'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 58, 0, 0, 0}), info_header(1, 1, 24, 4),
                   bytes({0xEE, 0xEE, 0xEE, 0xEE}), bytes({1, 2, 3, 0})});
  write("p.bmp", std::string(bmp.begin(), bmp.end()));
  auto out = compile("7 BITMAP \"p.bmp\"\n");
  // The bits start at 58, that is 14 + 40 + 4. The four 0xEE bytes in between must vanish, since a
  // resource has no file header to give an offset.
  EXPECT_EQ(find(out, 2, rc::ResId::of(7)), cat({info_header(1, 1, 24, 4), bytes({1, 2, 3, 0})}));
  // The signature is right but the file is far too short for its headers.
  write("q.bmp", "BMxx");
  EXPECT_NE(error_of("7 BITMAP \"q.bmp\"\n").find("q.bmp: not a BMP file"), std::string::npos);
}

TEST_F(RcTest, TablePacksNamesAndExactSizes) {
  auto out = compile("ABOUT RCDATA { \"abc\" }\n3 RCDATA { 1 }\n");
  Bytes table = rc::pack_table(out.resources);
  auto u32 = [&](size_t at) { return uint32_t(table[at] | table[at + 1] << 8 | table[at + 2] << 16 | table[at + 3] << 24); };
  // A 16-byte header and two entries of 16 bytes. An entry holds type, name, data offset and size,
  // so entry 1 has its name at 36 and its size at 44.
  ASSERT_GE(table.size(), 48u);
  EXPECT_EQ(std::string(table.begin(), table.begin() + 4), "VRSC");
  EXPECT_EQ(u32(8), 2u);
  EXPECT_EQ(u32(12), table.size());
  // Entry 0: type 10, name "ABOUT" as a string, exact size 3, data 4-aligned.
  EXPECT_EQ(u32(16), 10u);
  uint32_t name = u32(20);
  // The high bit marks a string name; the other 31 bits are its offset from the start of the
  // table. The check must stop the test, because the offset is used as an index next.
  ASSERT_TRUE(name & 0x80000000u);
  EXPECT_STREQ(reinterpret_cast<const char*>(&table[name & 0x7FFFFFFF]), "ABOUT");
  EXPECT_EQ(u32(28), 3u);
  EXPECT_EQ(u32(24) % 4, 0u);
  EXPECT_EQ(std::string(table.begin() + u32(24), table.begin() + u32(24) + 3), "abc");
  EXPECT_EQ(u32(36), 3u);
  EXPECT_EQ(u32(44), 2u);
}

}  // namespace
