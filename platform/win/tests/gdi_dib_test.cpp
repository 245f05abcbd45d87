// DIBs, stretching and palettes: round trips, the fixed read-back tables and the shrink rules
// stored records depend on.
#include <cstring>

#include "gdi_fixture.h"

namespace {

// A packed DIB built in memory: header, table, bits.
struct DibBuf {
  std::vector<uint8_t> bytes;
  // An offset and not a pointer, so it stays right when the struct is copied or the vector moves
  // its storage.
  size_t bits_at = 0;
  // The bytes may begin with either header. The size in the first field, 12 or 40, tells them
  // apart. The pointer is good only until bytes is resized.
  const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(bytes.data()); }
  const void* bits() const { return bytes.data() + bits_at; }
};

// The order matters: the position of a colour is the 4-bit index that read4's results are compared
// with.
const COLORREF k_standard[16] = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0), RGB(128, 128, 0),
    RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0), RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};

// pixel(x, y) gives a table index (or an RGB for 24 bits), y counted from the top.
DibBuf make_dib(int w, int h, int bpp, bool core, std::vector<COLORREF> table,
                const std::function<uint32_t(int, int)>& pixel) {
  DibBuf d;
  // The core header has no field for a colour count, so a short table is filled up with black.
  if (core && bpp <= 8) table.resize(size_t(1) << bpp);  // a core table is always complete
  size_t header = core ? sizeof(BITMAPCOREHEADER) : sizeof(BITMAPINFOHEADER);
  // Core entries are blue, green, red. Info entries have a fourth byte, which stays 0 here.
  size_t entry = core ? 3 : 4;
  // Rows are padded to 32 bits: 13 pixels at 4 bits are 52 bits, which take two 32-bit units or 8
  // bytes.
  int stride = ((w * bpp + 31) / 32) * 4;
  d.bits_at = header + table.size() * entry;
  // The bits must start as zero, because the 1-bit and 4-bit cases below OR their pixels in.
  d.bytes.assign(d.bits_at + size_t(stride) * h, 0);
  if (core) {
    BITMAPCOREHEADER c{12, WORD(w), WORD(h), 1, WORD(bpp)};
    std::memcpy(d.bytes.data(), &c, sizeof c);
  } else {
    BITMAPINFOHEADER i{};
    i.biSize = 40;
    i.biWidth = w;
    i.biHeight = h;
    i.biPlanes = 1;
    i.biBitCount = WORD(bpp);
    // 0 stands for a full table. A shorter one needs its real count, since a reader finds the
    // length of the table, and the colours that exist, from it.
    i.biClrUsed = bpp <= 8 && table.size() < (1u << bpp) ? DWORD(table.size()) : 0;
    std::memcpy(d.bytes.data(), &i, sizeof i);
  }
  for (size_t k = 0; k < table.size(); ++k) {
    uint8_t* e = d.bytes.data() + header + k * entry;
    e[0] = GetBValue(table[k]);
    e[1] = GetGValue(table[k]);
    e[2] = GetRValue(table[k]);
  }
  for (int y = 0; y < h; ++y) {
    // DIB rows run from the bottom up, so y = 0 goes into the last row of the buffer.
    uint8_t* r = d.bytes.data() + d.bits_at + size_t(h - 1 - y) * stride;
    for (int x = 0; x < w; ++x) {
      uint32_t v = pixel(x, y);
      switch (bpp) {
        // The leftmost pixel is in the highest bit. An index above 1 would spill into neighbouring
        // pixels, so pixel() must stay within the bit count.
        case 1: r[x / 8] |= uint8_t(v << (7 - x % 8)); break;
        case 4: r[x / 2] |= uint8_t(v << (x % 2 ? 0 : 4)); break;
        case 8: r[x] = uint8_t(v); break;
        default:
          r[3 * x] = GetBValue(v);
          r[3 * x + 1] = GetGValue(v);
          r[3 * x + 2] = GetRValue(v);
      }
    }
  }
  return d;
}

struct Info24 {
  // 24-bit pixels need no colour table, so the header alone can be passed as a BITMAPINFO. Width
  // and height are left at 0 for the caller to fill in.
  BITMAPINFOHEADER h{40, 0, 0, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
};

// The bitmap's pixels read back at 24 bits, top-down.
std::vector<COLORREF> read24(HDC dc, HBITMAP bm, int w, int h) {
  Info24 info;
  info.h.biWidth = w;
  info.h.biHeight = h;
  int stride = ((w * 24 + 31) / 32) * 4;
  std::vector<uint8_t> bits(size_t(stride) * h);
  // GetDIBits returns the number of rows it copied, so anything but h means a partial or failed
  // read.
  EXPECT_EQ(GetDIBits(dc, bm, 0, UINT(h), bits.data(), reinterpret_cast<BITMAPINFO*>(&info),
                      DIB_RGB_COLORS),
            h);
  std::vector<COLORREF> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Turns the bottom-up rows back to top-down, so out[y * w + x] is the pixel at (x, y).
      const uint8_t* p = bits.data() + size_t(h - 1 - y) * stride + 3 * x;
      out.push_back(RGB(p[2], p[1], p[0]));
    }
  return out;
}

TEST_F(GdiTest, DibRoundTripsAtEveryBitCountAndHeader) {
  // The standard colours are also static colours of the 8-bit mode, so an exact match can be asked
  // for there as well as at 24 bits.
  for (int mode : {8, 16, 24}) {
    set_mode(mode);
    HDC screen = GetDC(nullptr);
    for (int bpp : {1, 4, 8, 24})
      for (bool core : {false, true}) {
        // A width of 13 leaves a partly used last byte at 1 and 4 bits and padding after each row,
        // so mistakes in row length show up.
        const int w = 13, h = 5;
        std::vector<COLORREF> table;
        // White comes first, so a decoder that ignored the table and took 0 as black would fail.
        if (bpp == 1) table = {RGB(255, 255, 255), RGB(0, 0, 0)};
        // At 8 bits with an info header this is a short table with biClrUsed 16; at 4 bits it is
        // full and the field is 0.
        if (bpp >= 4 && bpp <= 8) table.assign(k_standard, k_standard + 16);
        auto pick = [&](int x, int y) -> uint32_t {
          int i = (x * 3 + y * 5) % (bpp == 1 ? 2 : 16);
          return bpp == 24 ? k_standard[i] : uint32_t(i);
        };
        DibBuf dib = make_dib(w, h, bpp, core, table, pick);
        HBITMAP bm = CreateDIBitmap(screen, &dib.info()->bmiHeader, CBM_INIT, dib.bits(),
                                    dib.info(), DIB_RGB_COLORS);
        ASSERT_NE(bm, nullptr);
        auto got = read24(screen, bm, w, h);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            // At 24 bits pick already gives the colour; at the other depths it gives an index into
            // the table.
            COLORREF want = bpp == 24 ? pick(x, y) : table[pick(x, y)];
            // Of the levels in the standard colours, 0, 128 and 192 pass these masks unchanged, so
            // only 255 differs.
            if (mode == 16)  // 565 read-back: 255 reads 248 / 252
              want = RGB(GetRValue(want) & 0xF8, GetGValue(want) & 0xFC, GetBValue(want) & 0xF8);
            EXPECT_EQ(got[size_t(y) * w + x], want)
                << "mode " << mode << " bpp " << bpp << (core ? " core" : " info") << " at " << x
                << "," << y;
          }
        DeleteObject(bm);
      }
    ReleaseDC(nullptr, screen);
  }
}

TEST_F(GdiTest, MalformedDibsAreRefused) {
  HDC screen = GetDC(nullptr);
  DibBuf good = make_dib(4, 4, 8, false, {RGB(1, 2, 3)}, [](int, int) { return 0u; });
  auto with = [&](auto change) {
    // Each case changes a fresh copy of a valid DIB, so a refusal can only come from the one field
    // that was altered.
    DibBuf d = good;
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(d.bytes.data());
    change(*h);
    return CreateDIBitmap(screen, h, CBM_INIT, d.bits(), d.info(), DIB_RGB_COLORS);
  };
  EXPECT_EQ(with([](BITMAPINFOHEADER& h) { h.biBitCount = 16; }), nullptr);
  EXPECT_EQ(with([](BITMAPINFOHEADER& h) { h.biBitCount = 32; }), nullptr);
  // A negative height marks a top-down DIB, which is not accepted here.
  EXPECT_EQ(with([](BITMAPINFOHEADER& h) { h.biHeight = -4; }), nullptr);
  EXPECT_EQ(with([](BITMAPINFOHEADER& h) { h.biPlanes = 2; }), nullptr);
  // 20 is the size of neither the core header (12) nor the info header (40).
  EXPECT_EQ(with([](BITMAPINFOHEADER& h) { h.biSize = 20; }), nullptr);
  // BI_RLE4 belongs to 4-bit DIBs, and this one has 8 bits.
  EXPECT_EQ(with([](BITMAPINFOHEADER& h) { h.biCompression = BI_RLE4; }), nullptr);
  // Indices beyond a short table take entry 0.
  DibBuf d = make_dib(2, 1, 8, false, {RGB(255, 0, 0)}, [](int x, int) { return x ? 200u : 0u; });
  HBITMAP bm = CreateDIBitmap(screen, &d.info()->bmiHeader, CBM_INIT, d.bits(), d.info(), 0);
  EXPECT_EQ(read24(screen, bm, 2, 1), (std::vector<COLORREF>{RGB(255, 0, 0), RGB(255, 0, 0)}));
  DeleteObject(bm);
  ReleaseDC(nullptr, screen);
}

TEST_F(GdiTest, RleDibsDecode) {
  HDC screen = GetDC(nullptr);
  std::vector<COLORREF> table(k_standard, k_standard + 16);
  // 6 x 2 at 8 bits: bottom row "run of 3 x 9, absolute 1 2 12", top row "delta 2 then run 2 x 15".
  const uint8_t rle[] = {3, 9, 0, 3, 1, 2, 12, 0, 0, 0, 0, 2, 2, 0, 2, 15, 0, 1};
  // Only the header and table are wanted from make_dib; its zero pixels are replaced by the
  // stream. In the stream, the 0 after 12 pads the three literal bytes to an even length, the next
  // pair 0, 0 ends the row, and the final 0, 1 ends the bitmap.
  DibBuf d = make_dib(6, 2, 8, false, table, [](int, int) { return 0u; });
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(d.bytes.data());
  h->biCompression = BI_RLE8;
  // The length of compressed data cannot be worked out from width and height, so a missing size is
  // an error.
  EXPECT_EQ(CreateDIBitmap(screen, h, CBM_INIT, rle, d.info(), 0), nullptr);  // no biSizeImage
  h->biSizeImage = sizeof rle;
  d.bytes.resize(d.bits_at);
  // The 18 stream bytes are more than the 16 pixel bytes they replace, so the vector may move. h
  // must not be used after this, which is why the header is fetched again through info().
  d.bytes.insert(d.bytes.end(), rle, rle + sizeof rle);
  HBITMAP bm = CreateDIBitmap(screen, &d.info()->bmiHeader, CBM_INIT, d.bits(), d.info(), 0);
  ASSERT_NE(bm, nullptr);
  auto px = read24(screen, bm, 6, 2);
  const COLORREF R = k_standard[9], B = k_standard[0], W = k_standard[15];
  // The top row comes first. The two pixels skipped by the delta and the two after the run were
  // never written and read as index 0, black.
  EXPECT_EQ(px, (std::vector<COLORREF>{B, B, W, W, B, B, R, R, R, k_standard[1], k_standard[2],
                                       k_standard[12]}));
  DeleteObject(bm);
  ReleaseDC(nullptr, screen);
}

// The 4-bit read-back of a bitmap: table and one index per pixel.
std::pair<std::vector<uint8_t>, std::vector<uint8_t>> read4(HDC dc, HBITMAP bm, int w, int h) {
  // 40 bytes of header and 16 table entries of 4 bytes.
  std::vector<uint8_t> info(40 + 64, 0);
  BITMAPINFOHEADER hdr{40, w, h, 1, 4, BI_RGB, 0, 0, 0, 0, 0};
  std::memcpy(info.data(), &hdr, 40);
  int stride = ((w * 4 + 31) / 32) * 4;
  std::vector<uint8_t> bits(size_t(stride) * h);
  EXPECT_EQ(GetDIBits(dc, bm, 0, UINT(h), bits.data(), reinterpret_cast<BITMAPINFO*>(info.data()),
                      DIB_RGB_COLORS),
            h);
  BITMAPINFOHEADER after;
  std::memcpy(&after, info.data(), 40);
  EXPECT_EQ(std::memcmp(&after, &hdr, 40), 0);  // header fields stay as given
  // The bits are returned as GetDIBits wrote them: bottom row first, rows padded to 4 bytes, left
  // pixel in the high half. Callers have to undo that themselves.
  return {std::vector<uint8_t>(info.begin() + 40, info.end()), bits};
}

TEST_F(GdiTest, FourBitReadBackUsesTheStandardColoursAndNearestRule) {
  HDC screen = GetDC(nullptr);
  HDC dc = memory_dc(20, 1);
  // The DC still has the default palette, so index i picks static colour i out of 20.
  for (int i = 0; i < 20; ++i) SetPixel(dc, i, 0, PALETTEINDEX(i));
  // Selecting a 1 x 1 bitmap takes the 20 x 1 one out of the DC, and SelectObject hands it back
  // for reading.
  HBITMAP bm = (HBITMAP)SelectObject(dc, CreateCompatibleBitmap(screen, 1, 1));
  auto [table, bits] = read4(screen, bm, 20, 1);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(RGB(table[4 * i + 2], table[4 * i + 1], table[4 * i]), k_standard[i]) << i;
    EXPECT_EQ(table[4 * i + 3], 0);
  }
  std::vector<int> got;
  // There is a single row, so no flipping is needed.
  for (int x = 0; x < 20; ++x) got.push_back((bits[x / 2] >> (x % 2 ? 0 : 4)) & 15);
  // Entries 8-11 (money green, sky blue, cream, medium grey) store as light grey, light grey,
  // white and light grey.
  EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 7, 7, 15, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
  // Puts the first bitmap back and deletes the temporary one that this returns.
  DeleteObject(SelectObject(dc, bm));
  ReleaseDC(nullptr, screen);
}

TEST_F(GdiTest, ShrinkingCombinesBlocksByStretchMode) {
  for (int mode : {8, 24}) {
    set_mode(mode);
    HDC src = memory_dc(8, 8);
    // In a checkerboard each 2 x 2 block has two black and two white pixels, so the stretch modes
    // must give different answers.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) SetPixel(src, x, y, (x + y) % 2 ? RGB(255, 255, 255) : RGB(0, 0, 0));
    HDC dst = memory_dc(4, 4);
    struct Case {
      int mode;
      COLORREF every;
    };
    // BLACKONWHITE combines a block with AND and gives black, WHITEONBLACK uses OR and gives
    // white. COLORONCOLOR keeps one pixel of the block and drops the others; black means the kept
    // one has an even x + y.
    for (Case c : {Case{BLACKONWHITE, RGB(0, 0, 0)}, Case{WHITEONBLACK, RGB(255, 255, 255)},
                   Case{COLORONCOLOR, RGB(0, 0, 0)}}) {
      SetStretchBltMode(dst, c.mode);
      StretchBlt(dst, 0, 0, 4, 4, src, 0, 0, 8, 8, SRCCOPY);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(GetPixel(dst, x, y), c.every) << mode << " " << c.mode;
    }
    // Enlarging replicates.
    StretchBlt(dst, 0, 0, 4, 4, src, 0, 0, 2, 2, SRCCOPY);
    // Each source pixel covers 2 x 2 here: (1, 1) comes from source (0, 0), which is black, and
    // (2, 1) from (1, 0), which is white.
    EXPECT_EQ(GetPixel(dst, 1, 1), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dst, 2, 1), RGB(255, 255, 255));
    EXPECT_EQ(GetStretchBltMode(dst), COLORONCOLOR);
  }
}

TEST_F(GdiTest, UniformBlockPicturesStoreTheSameBytesInEveryStretchMode) {
  HDC screen = GetDC(nullptr);
  // 64 x 64 of 4 x 4 blocks of the 16 standard colours.
  DibBuf dib = make_dib(64, 64, 24, false, {}, [](int x, int y) {
    // A 4 x 4 block becomes 2 x 2 and then a single pixel, so both shrinks only merge pixels of
    // equal colour. AND, OR and dropping then all give the same result.
    return uint32_t(k_standard[(x / 4 + y / 4) % 16]);
  });
  HBITMAP picture = CreateDIBitmap(screen, &dib.info()->bmiHeader, CBM_INIT, dib.bits(), dib.info(),
                                   DIB_RGB_COLORS);
  HDC pdc = CreateCompatibleDC(screen);
  HGDIOBJ pold = SelectObject(pdc, picture);
  std::vector<uint8_t> first;
  for (int m : {BLACKONWHITE, WHITEONBLACK, COLORONCOLOR}) {
    HDC d32 = CreateCompatibleDC(screen);
    HBITMAP b32 = CreateCompatibleBitmap(screen, 32, 32);
    HGDIOBJ o32 = SelectObject(d32, b32);
    SetStretchBltMode(d32, m);
    StretchBlt(d32, 0, 0, 32, 32, pdc, 0, 0, 64, 64, SRCCOPY);
    HDC d16 = CreateCompatibleDC(screen);
    HBITMAP b16 = CreateCompatibleBitmap(screen, 16, 16);
    HGDIOBJ o16 = SelectObject(d16, b16);
    SetStretchBltMode(d16, m);
    // The 16 x 16 picture is made from the 32 x 32 one and not from the original, so both shrinks
    // go through the mode under test.
    StretchBlt(d16, 0, 0, 16, 16, d32, 0, 0, 32, 32, SRCCOPY);
    // Read back while still selected, as the stored record is made.
    auto [t16, bits16] = read4(screen, b16, 16, 16);
    auto [t32, bits32] = read4(screen, b32, 32, 32);
    // The record is one 64-byte table, then 16 rows of 8 bytes, then 32 rows of 16 bytes: 704
    // bytes. The second table is not stored.
    std::vector<uint8_t> record = t16;
    record.insert(record.end(), bits16.begin(), bits16.end());
    record.insert(record.end(), bits32.begin(), bits32.end());
    // The first mode supplies the reference for the others. Its content is checked too, because
    // three equal but wrong records would otherwise pass.
    if (first.empty()) {
      first = record;
      // Each 2 x 2 block of the 32 x 32 holds its standard colour's index.
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
          // Rows are bottom-up with 16 bytes each and two pixels to a byte. At x = 5, y = 2 the
          // index must be 2 + 1 = 3.
          int idx = (bits32[size_t(31 - y) * 16 + x / 2] >> (x % 2 ? 0 : 4)) & 15;
          ASSERT_EQ(idx, (x / 2 + y / 2) % 16) << x << "," << y;
        }
    }
    EXPECT_EQ(record, first) << "mode " << m;
    // The bitmaps have to leave their DCs first, since deleting a selected bitmap is refused.
    SelectObject(d32, o32);
    SelectObject(d16, o16);
    DeleteObject(b32);
    DeleteObject(b16);
    DeleteDC(d32);
    DeleteDC(d16);
  }
  SelectObject(pdc, pold);
  DeleteDC(pdc);
  DeleteObject(picture);
  ReleaseDC(nullptr, screen);
}

TEST_F(GdiTest, SetDIBitsToDeviceMatchesCreateDIBitmapAndBitBlt) {
  std::vector<COLORREF> table(k_standard, k_standard + 16);
  // Turning this pattern upside down changes every pixel, because 31 - y flips the low four bits
  // of y. A wrong row order cannot go unnoticed.
  DibBuf icon = make_dib(32, 32, 4, false, table, [](int x, int y) { return uint32_t((x ^ y) % 16); });
  HDC a = memory_dc(64, 64, false, 255);
  HDC b = memory_dc(64, 64, false, 255);
  EXPECT_EQ(SetDIBitsToDevice(a, 10, 7, 32, 32, 0, 0, 0, 32, icon.bits(), icon.info(), DIB_RGB_COLORS), 32);
  HDC screen = GetDC(nullptr);
  HBITMAP bm = CreateDIBitmap(screen, &icon.info()->bmiHeader, CBM_INIT, icon.bits(), icon.info(),
                              DIB_RGB_COLORS);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, bm);
  BitBlt(b, 10, 7, 32, 32, mem, 0, 0, SRCCOPY);
  // The whole 64 x 64 surfaces are compared, so a pixel written outside the icon's area fails as
  // well.
  EXPECT_EQ(pixels(a), pixels(b));
  // StretchDIBits row by row (row i at y = height - 1 - i) gives the same picture.
  HDC c = memory_dc(64, 64, false, 255);
  for (int i = 0; i < 32; ++i)
    StretchDIBits(c, 10, 7 + 31 - i, 32, 1, 0, i, 32, 1, icon.bits(), icon.info(), DIB_RGB_COLORS,
                  SRCCOPY);
  EXPECT_EQ(pixels(c), pixels(a));
  // Scans of part of the picture land at their own rows.
  surface(a).fill(255);
  // Rows are 16 bytes and stored from the bottom up, so skipping 16 of them leads to scan 16,
  // where the upper half of the picture starts.
  const uint8_t* top_half = static_cast<const uint8_t*>(icon.bits()) + 16 * 16;
  // The bits pointer starts at the first scan passed, here 16, while the header still describes
  // all 32. The result is the 16 scans set; they fill y 7 to 22 and leave the rest at 255.
  EXPECT_EQ(SetDIBitsToDevice(a, 10, 7, 32, 32, 0, 0, 16, 16, top_half, icon.info(), DIB_RGB_COLORS), 16);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      EXPECT_EQ(surface(a).get(x, y), y < 7 + 16 ? surface(b).get(x, y) : 255u) << x << "," << y;
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bm);
  ReleaseDC(nullptr, screen);
}

TEST_F(GdiTest, MonoDibsAndMemoryDcFormats) {
  HDC screen = GetDC(nullptr);
  DibBuf dib = make_dib(8, 1, 1, false, {RGB(0, 0, 0), RGB(255, 255, 255)},
                        [](int x, int) { return uint32_t(x % 2); });
  // On a fresh memory DC the bitmap is monochrome, as Windows makes it.
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP mono = CreateDIBitmap(mem, &dib.info()->bmiHeader, CBM_INIT, dib.bits(), dib.info(), 0);
  BITMAP bm{};
  GetObject(mono, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  // A monochrome surface holds the bit itself, so white is 1. In the 8-bit bitmap below the same
  // pixel is palette index 255.
  EXPECT_EQ(win::gdi_bitmap_surface(mono)->get(1, 0), 1u);
  HBITMAP colour = CreateDIBitmap(screen, &dib.info()->bmiHeader, CBM_INIT, dib.bits(), dib.info(), 0);
  GetObject(colour, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 8);
  EXPECT_EQ(win::gdi_bitmap_surface(colour)->get(1, 0), 255u);
  DeleteObject(mono);
  DeleteObject(colour);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

std::vector<uint8_t> logpalette(const std::vector<COLORREF>& colours) {
  // Two 16-bit values, version and count, come before the 4-byte entries. Unlike a DIB table these
  // are red first, and the flags byte stays 0.
  std::vector<uint8_t> b(4 + 4 * colours.size());
  WORD v = 0x300, n = WORD(colours.size());
  std::memcpy(b.data(), &v, 2);
  std::memcpy(b.data() + 2, &n, 2);
  for (size_t i = 0; i < colours.size(); ++i) {
    b[4 + 4 * i] = GetRValue(colours[i]);
    b[5 + 4 * i] = GetGValue(colours[i]);
    b[6 + 4 * i] = GetBValue(colours[i]);
  }
  return b;
}

TEST_F(GdiTest, RealisingPalettesAllocatesReusesAndReleases) {
  // 256 colours: the 20 static ones and 236 others.
  std::vector<COLORREF> colours;
  for (int i = 0; i < 20; ++i) {
    PALETTEENTRY e;
    GetPaletteEntries((HPALETTE)GetStockObject(DEFAULT_PALETTE), UINT(i), 1, &e);
    colours.push_back(RGB(e.peRed, e.peGreen, e.peBlue));
  }
  // Red rises by one each time, from 10 to 245, so the 236 added colours are all different.
  for (int i = 0; colours.size() < 256; ++i) colours.push_back(RGB(10 + i, 255 - i, (i * 7) % 256));
  auto lp = logpalette(colours);
  HPALETTE p1 = CreatePalette(reinterpret_cast<LOGPALETTE*>(lp.data()));
  HPALETTE p2 = CreatePalette(reinterpret_cast<LOGPALETTE*>(lp.data()));
  HDC screen = GetDC(nullptr);
  HPALETTE old = SelectPalette(screen, p1, FALSE);
  EXPECT_EQ(old, GetStockObject(DEFAULT_PALETTE));
  // RealizePalette returns how many system entries it had to set. The 20 static colours were there
  // already, which leaves 236.
  EXPECT_EQ(RealizePalette(screen), 236u);
  SelectPalette(screen, p2, FALSE);
  EXPECT_EQ(RealizePalette(screen), 0u);  // every colour already in the system palette
  // PALETTEINDEX goes through the realised palette; DIB colours match against it.
  SetPixel(screen, 0, 0, PALETTEINDEX(25));
  // Index 25 is the sixth added colour, i = 5: RGB(15, 250, 35).
  EXPECT_EQ(GetPixel(screen, 0, 0), colours[25]);
  // The static colours take the ten entries at either end, so a colour from the palette must lie
  // in 10 to 245.
  EXPECT_GE(win::screen_surface().get(0, 0), 10u);
  EXPECT_LT(win::screen_surface().get(0, 0), 246u);
  SetPixel(screen, 1, 0, colours[30]);  // a plain RGB still goes to a static colour
  uint32_t plain = win::screen_surface().get(1, 0);
  EXPECT_TRUE(plain < 10 || plain >= 246) << plain;
  EXPECT_FALSE(DeleteObject(p2));  // selected
  SelectPalette(screen, (HPALETTE)GetStockObject(DEFAULT_PALETTE), FALSE);
  // p1 went out of the DC when p2 was selected, so it can be deleted although its colours are
  // still in the system palette.
  EXPECT_TRUE(DeleteObject(p1));
  // p2 still uses the entries: they keep their colours until it goes too.
  EXPECT_EQ(GetPixel(screen, 0, 0), colours[25]);
  EXPECT_TRUE(DeleteObject(p2));
  // The surface still holds the same index. With its last user gone that entry is reset to 0, so
  // the pixel reads as black.
  EXPECT_EQ(GetPixel(screen, 0, 0), RGB(0, 0, 0));
  int free_entries = 0;
  for (int i = 10; i < 246; ++i) free_entries += win::system_palette()[size_t(i)] == 0;
  EXPECT_EQ(free_entries, 236);
  // The result is an index into the 20-entry default palette, not into the system palette: pure
  // red, the nearest to 250, is number 13.
  EXPECT_EQ(GetNearestPaletteIndex((HPALETTE)GetStockObject(DEFAULT_PALETTE), RGB(250, 0, 0)), 13u);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(CreatePalette(nullptr), nullptr);
}

}  // namespace
