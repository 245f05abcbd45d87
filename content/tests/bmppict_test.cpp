/*
 * Checks how BMP files are read into a picture with a palette, drawn, and reported when they are
 * bad. Bmp builds the files in memory, well-formed or with a false size, and the tests write them
 * to the fixture's drive and load them by path. Load sets the global BmpReadStatus, so that has to
 * be read before the next load.
 */
#include <cstring>
#include <string>
#include <vector>

#include "bmppict.h"
#include "msgbuf.h"
#include "shell_fixture.h"
#include "winplat/memory.h"

namespace {

// A BMP file: file header, 40-byte info header, colour table, pixels.
std::string Bmp(int w, int h, int bits, DWORD fileSize = 0xFFFFFFFF, int colours = -1,
                int cut = 0) {
  // 24-bit pixels carry their own colours and need no table. Otherwise -1 means the full table,
  // 256 entries for 8 bits.
  int table = bits == 24 ? 0 : (colours >= 0 ? colours : 1 << bits);
  int stride = (w * bits + 31) / 32 * 4;
  std::vector<BYTE> b(14 + 40 + 4 * table + stride * h, 0);
  auto put16 = [&](size_t at, WORD v) { std::memcpy(&b[at], &v, 2); };
  auto put32 = [&](size_t at, DWORD v) { std::memcpy(&b[at], &v, 4); };
  put16(0, 19778);
  put32(2, fileSize == 0xFFFFFFFF ? DWORD(b.size()) : fileSize);
  put32(10, 14 + 40 + 4 * table);
  put32(14, 40);
  put32(18, DWORD(w));
  put32(22, DWORD(h));
  put16(26, 1);
  put16(28, WORD(bits));
  // Left at 0 when no number is given, which in this format means the full table.
  if (colours >= 0) put32(46, DWORD(colours));
  for (int i = 0; i < table; ++i) {
    b[54 + 4 * i] = BYTE(i * 7);       // blue
    b[54 + 4 * i + 1] = BYTE(i * 3);   // green
    b[54 + 4 * i + 2] = BYTE(255 - i); // red
  }
  for (size_t i = 54 + 4 * table; i < b.size(); ++i) b[i] = BYTE(i);
  b.resize(b.size() - size_t(cut));
  return std::string(b.begin(), b.end());
}

int boxes = 0;
int Count(HWND, LPCSTR, LPCSTR, UINT) {
  ++boxes;
  return IDOK;
}

class BmpPicture : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    MessageBoxHook = Count;
    boxes = 0;
  }
  void TearDown() override {
    MessageBoxHook = 0;
    ShellTest::TearDown();
  }
};

TEST_F(BmpPicture, ReadsPalettedAndTrueColourFiles) {
  Write("p8.bmp", Bmp(10, 6, 8));
  Write("p24.bmp", Bmp(7, 5, 24, 0));  // size 0: the file's length
  TBmpPicture p;
  ASSERT_EQ(p.Load("C:\\p8.bmp"), 1);
  EXPECT_EQ(BmpReadStatus, BMP_READ);
  EXPECT_EQ(p.Width(), 10);
  EXPECT_EQ(p.Height(), 6);
  ASSERT_NE(p.Palette(), nullptr);
  PALETTEENTRY e[2];
  ASSERT_EQ(GetPaletteEntries(p.Palette(), 0, 2, e), 2u);
  // Entry 1 was written as 255 - 1, 1 * 3 and 1 * 7, so a swap of red and blue would show.
  EXPECT_EQ(e[1].peRed, 254);
  EXPECT_EQ(e[1].peGreen, 3);
  EXPECT_EQ(e[1].peBlue, 7);

  ASSERT_EQ(p.Load("C:\\p24.bmp"), 1);
  EXPECT_EQ(p.Width(), 7);
  ASSERT_NE(p.Palette(), nullptr);
  PALETTEENTRY f[256];
  // The file has no colour table, so these 256 entries are made by the reader.
  ASSERT_EQ(GetPaletteEntries(p.Palette(), 0, 256, f), 256u);
  EXPECT_EQ(f[9].peRed, 32);   // 32 x (9 mod 8)
  EXPECT_EQ(f[9].peGreen, 32); // 32 x (9 div 8)
  // Blue takes the top two bits: 200 div 64 = 3, and 3 x 64 = 192.
  EXPECT_EQ(f[200].peBlue, 192);
  HDC dc = GetDC(0);
  // Twice the size of the 7 x 5 picture, so drawing has to stretch it.
  RECT r = {0, 0, 14, 10};
  EXPECT_TRUE(p.Draw(dc, r));
  ReleaseDC(0, dc);
}

TEST_F(BmpPicture, BadFilesLeaveNoPictureAndSayWhy) {
  Write("short.bmp", "BM1234");
  Write("text.bmp", std::string(40, 'x'));
  // 4000 x 4000 pixels would need 16,000,000 bytes, but only 2000 are in the file.
  Write("big.bmp", Bmp(4000, 4000, 8, 0, -1, 0).substr(0, 2000));  // header claims more pixels
  Write("tiny.bmp", Bmp(4, 4, 8, 20));  // a file size below a header
  struct Case {
    const char* path;
    short status;
  } cases[] = {{"", BMP_NONE},          {"C:\\none.bmp", BMP_NOFILE}, {"C:\\short.bmp", BMP_NOTBMP},
               {"C:\\text.bmp", BMP_NOTBMP}, {"C:\\big.bmp", BMP_NOTBMP}, {"C:\\tiny.bmp", BMP_NOTBMP}};
  for (const Case& c : cases) {
    TBmpPicture p;
    EXPECT_EQ(p.Load(c.path), 0) << c.path;
    EXPECT_EQ(BmpReadStatus, c.status) << c.path;
    EXPECT_EQ(p.Bitmap(), nullptr);
    HDC dc = GetDC(0);
    EXPECT_FALSE(p.Draw(dc, RECT{0, 0, 5, 5}));
    ReleaseDC(0, dc);
  }
  EXPECT_EQ(boxes, 0) << "reading shows no message";

  // A refused block is no picture, and no success.
  Write("p8.bmp", Bmp(10, 6, 8));
  win::memory_faults().heap = win::MemoryHeap::Global;
  // The pixels alone take 12 * 6 = 72 bytes, so a block holding the picture is over the limit and
  // is refused.
  win::memory_faults().fail_above_bytes = 64;
  TBmpPicture refused;
  EXPECT_EQ(refused.Load("C:\\p8.bmp"), 0);
  EXPECT_EQ(refused.Bitmap(), nullptr);
  // The faults are global and would otherwise hit the loads below.
  win::memory_faults() = win::MemoryFaults{};

  EXPECT_EQ(TBmpPicture::Test("C:\\short.bmp"), BMP_NOTBMP);
  EXPECT_EQ(boxes, 1);
  // A missing file only returns its status; the count of 1 checked below shows that it adds no
  // box.
  EXPECT_EQ(TBmpPicture::Test("C:\\none.bmp"), BMP_NOFILE);
  Write("ok.bmp", Bmp(2, 2, 1));
  EXPECT_EQ(TBmpPicture::Test("C:\\ok.bmp"), BMP_READ);
  EXPECT_EQ(boxes, 1);

  char text[256];
  // The path appears in capitals, whatever case was passed.
  EXPECT_STREQ(TBmpPicture::ErrorText(BMP_NOTBMP, "c:\\a.bmp", text), "File C:\\A.BMP is not a BMP file.");
  EXPECT_STREQ(TBmpPicture::ErrorText(BMP_NOFILE, "c:\\a.bmp", text),
               "\n\nFile \"C:\\A.BMP\" does not exist.");
  EXPECT_STREQ(TBmpPicture::ErrorText(BMP_NONE, "", text), "Fichier en erreur");
}

}  // namespace
