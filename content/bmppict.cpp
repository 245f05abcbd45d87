/*
 * Turns a BMP file into a device bitmap with a logical palette and draws it stretched. Load reads
 * what follows the 14-byte file header into one global block, checks the picture header's sizes
 * against that block, makes the palette, creates the bitmap and frees the block, so a loaded
 * object keeps just a bitmap and perhaps a palette. Draw works from those two handles. Load leaves
 * its outcome in the global BmpReadStatus, a value ErrorText can turn into a message, while Test
 * checks the signature and leaves that global alone.
 */
#include "bmppict.h"

#include <cstring>

#include "contentres.h"
#include "framewk.h"
#include "msgbuf.h"
#include "vokres.h"

short BmpReadStatus = BMP_NONE;

namespace {

// 19778 is 0x4D42: the letters 'B' (0x42) and 'M' (0x4D) as Word reads them, low byte first.
const WORD BM = 19778;
const UINT CHUNK = 32768;

WORD Word(const BYTE* p) { return WORD(p[0] | p[1] << 8); }
// The top byte is widened before the shift, because a byte of 0x80 or more shifted by 24 would not
// fit a signed int.
DWORD Dword(const BYTE* p) { return DWORD(p[0] | p[1] << 8 | p[2] << 16 | DWORD(p[3]) << 24); }

// The format goes through TextPart1 and the finished text through TextPart3, so whatever a caller
// kept in those buffers is overwritten.
void ShowNotBmp(LPCSTR path) {
  char upper[256];
  lstrcpyn(upper, path, sizeof upper);
  AnsiUpper(upper);
  LoadString(hInst, IDS_NOTBMP, TextPart1(), 128);
  wsprintf(TextPart3(), TextPart1(), upper);
  ShellMessageBox(GetActiveWindow(), TextPart3(), 0, MB_ICONEXCLAMATION);
}

// The bytes of pixels the header's width, height and bit count need (0 when it cannot be told).
DWORD PixelBytes(const BYTE* h) {
  DWORD size = Dword(h);
  long w, rows;
  WORD bits;
  // The 12-byte header has 16-bit width and height at 4 and 6; longer ones have 32-bit values at 4
  // and 8, which moves the bit count to 14.
  if (size == 12) {
    w = Word(h + 4);
    rows = Word(h + 6);
    bits = Word(h + 10);
  } else {
    w = long(Dword(h + 4));
    rows = long(Dword(h + 8));
    bits = Word(h + 14);
    // Compressed pixels are as long as the header says.
    if (size >= 24 && Dword(h + 16) != 0) return Dword(h + 20);
  }
  // A negative height means the rows are stored top-down; the byte count needs its magnitude.
  if (rows < 0) rows = -rows;
  if (w <= 0 || rows <= 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 24)) return 0;
  // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8 words, so
  // 32 bytes instead of 30. The 64-bit arithmetic keeps large dimensions from wrapping to a small
  // total.
  unsigned long long stride = ((unsigned long long)w * bits + 31) / 32 * 4;
  unsigned long long total = stride * (unsigned long long)rows;
  // An oversized total becomes the largest DWORD, which Load then finds bigger than the room left
  // in its block and refuses.
  return total > 0x7FFFFFFF ? 0xFFFFFFFF : DWORD(total);
}

}  // namespace

long BmpColorTableSize(const BYTE* h) {
  DWORD size = Dword(h);
  // Core header entries take 3 bytes, later ones 4: 8 bits give 3 << 8 = 768 bytes here, and 1024
  // below.
  if (size == 12) {
    WORD bits = Word(h + 10);
    return bits == 24 ? 0 : 3L << bits;
  }
  if (size > 15) {
    WORD bits = Word(h + 14);
    // The colour count occupies bytes 32 to 35, hence the test for 36. A nonzero count wins over
    // the bit depth, even for 24-bit pictures.
    if (size >= 36 && Dword(h + 32) != 0) return 4L * long(Dword(h + 32));
    return bits == 24 ? 0 : 4L << bits;
  }
  return -1;
}

TBmpPicture::~TBmpPicture() { Release(); }

// Handles are cleared once freed, so the destructor can follow a Release made by a failed Load
// without deleting anything twice.
void TBmpPicture::Release() {
  if (bitmap) DeleteObject(bitmap);
  if (palette) DeleteObject(palette);
  if (block) GlobalFree(block);
  bitmap = 0;
  palette = 0;
  block = 0;
  width = height = 0;
}

short TBmpPicture::Test(LPCSTR path) {
  OFSTRUCT of;
  HFILE f = OpenFile(path, &of, OF_READ | OF_SHARE_DENY_WRITE);
  if (f == HFILE_ERROR) return BMP_NOFILE;
  BYTE head[14];
  UINT got = _lread(f, head, sizeof head);
  _lclose(f);
  if (got != sizeof head || Word(head) != BM) {
    ShowNotBmp(path);
    return BMP_NOTBMP;
  }
  return BMP_READ;
}

short TBmpPicture::Load(LPCSTR path) {
  // The old picture goes first, so a failed load leaves the object empty and not with the previous
  // picture.
  Release();
  if (!path || !*path) {
    BmpReadStatus = BMP_NONE;
    return 0;
  }
  OFSTRUCT of;
  HFILE f = OpenFile(path, &of, OF_READ | OF_SHARE_DENY_WRITE);
  if (f == HFILE_ERROR) {
    BmpReadStatus = BMP_NOFILE;
    return 0;
  }
  BYTE head[14];
  UINT got = _lread(f, head, sizeof head);
  BmpReadStatus = BMP_NOTBMP;
  if (got == sizeof head && Word(head) == BM) {
    DWORD size = Dword(head + 2);
    // Without a size in the file header, the file's length is used. The second seek returns to
    // byte 14, where the reading below has to start.
    if (size == 0) {
      LONG end = _llseek(f, 0, 2);
      _llseek(f, 14, 0);
      size = end > 0 ? DWORD(end) : 0;
    }
    // A header must at least fit; what the file lacks stays zero.
    if (size >= 14 + 12) {
      BmpReadStatus = BMP_READ;
      block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size - 14);
      BYTE* p = block ? static_cast<BYTE*>(GlobalLock(block)) : nullptr;
      if (p) {
        DWORD left = size - 14, at = 0;
        // With 100000 bytes left this reads three pieces of 32768 and one of 1696; an error or the
        // end of the file stops it early.
        while (left) {
          UINT n = left > CHUNK ? CHUNK : UINT(left);
          UINT r = _lread(f, p + at, n);
          if (r == HFILE_ERROR || r == 0) break;
          at += r;
          left -= r;
        }
        width = short(Word(p + 4));
        height = short(Word(p + 8));
        GlobalUnlock(block);
      } else if (block) {
        GlobalFree(block);
        block = 0;
      }
    }
  }
  _lclose(f);
  if (!block) return 0;

  BYTE* p = static_cast<BYTE*>(GlobalLock(block));
  DWORD blockSize = DWORD(GlobalSize(block));
  long table = BmpColorTableSize(p);
  DWORD headerSize = Dword(p);
  // The pixels must lie inside what was read: a header claiming more is not a picture.
  BOOL sound = table >= 0 && headerSize <= blockSize && DWORD(table) <= blockSize - headerSize;
  DWORD need = sound ? PixelBytes(p) : 0;
  // The test of sound comes first because it guarantees that the two subtractions cannot wrap
  // below zero.
  if (!sound || need == 0 || need > blockSize - headerSize - DWORD(table)) {
    GlobalUnlock(block);
    Release();
    BmpReadStatus = BMP_NOTBMP;
    return 0;
  }
  palette = MakePalette(p);
  HDC screen = GetDC(0);
  // The palette is realized before the bitmap is made, so that the conversion matches the pixels
  // to the picture's own colours.
  HPALETTE was = palette ? SelectPalette(screen, palette, FALSE) : 0;
  if (palette) RealizePalette(screen);
  bitmap = CreateDIBitmap(screen, reinterpret_cast<const BITMAPINFOHEADER*>(p), CBM_INIT,
                          p + headerSize + table, reinterpret_cast<const BITMAPINFO*>(p),
                          DIB_RGB_COLORS);
  if (was) SelectPalette(screen, was, FALSE);
  ReleaseDC(0, screen);
  GlobalUnlock(block);
  GlobalFree(block);
  block = 0;
  if (!bitmap) {
    Release();
    return 0;
  }
  return 1;
}

HPALETTE TBmpPicture::MakePalette(const BYTE* p) {
  // Other header sizes get no palette, and Load then makes the bitmap without one.
  if (!p || Dword(p) != 40) return 0;
  WORD bits = Word(p + 14);
  DWORD count = Dword(p + 32);
  // A count of 0 means the full table for the bit depth; the next line caps it at the 256 entries
  // lp can hold.
  if (count == 0) count = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
  if (count > 256) count = 256;
  struct {
    WORD version, entries;
    PALETTEENTRY e[256];
  } lp;
  lp.version = 0x300;
  if (count) {
    const BYTE* q = p + 40;
    // The file stores blue, green, red; PALETTEENTRY wants red first.
    for (DWORD i = 0; i < count; ++i, q += 4) lp.e[i] = PALETTEENTRY{q[2], q[1], q[0], 0};
    lp.entries = WORD(count);
  } else if (bits == 24) {
    // True-colour pictures get a fixed mix of 8 reds, 8 greens and 4 blues. Entry 77 has 77 % 8 =
    // 5, 9 % 8 = 1 and 77 / 64 = 1, so it is (160, 32, 64).
    for (int i = 0; i < 256; ++i)
      lp.e[i] = PALETTEENTRY{BYTE(32 * (i % 8)), BYTE(32 * ((i / 8) % 8)), BYTE(64 * (i / 64)), 0};
    lp.entries = 256;
  } else {
    return 0;
  }
  return CreatePalette(reinterpret_cast<const LOGPALETTE*>(&lp));
}

BOOL TBmpPicture::Draw(HDC hdc, const RECT& r) {
  if (!hdc || !bitmap) return 0;
  HDC mem = CreateCompatibleDC(hdc);
  if (!mem) return 0;
  HPALETTE old1 = palette ? SelectPalette(hdc, palette, FALSE) : 0;
  HPALETTE old2 = palette ? SelectPalette(mem, palette, FALSE) : 0;
  if (palette) {
    RealizePalette(hdc);
    RealizePalette(mem);
  }
  HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
  BITMAP bm;
  // The source size is taken from the bitmap itself, so the whole picture is stretched whatever
  // width and height hold.
  GetObject(bitmap, sizeof bm, &bm);
  int oldMode = SetStretchBltMode(hdc, COLORONCOLOR);
  BOOL ok = StretchBlt(hdc, r.left, r.top, r.right, r.bottom, mem, 0, 0, bm.bmWidth, bm.bmHeight,
                       SRCCOPY);
  SetStretchBltMode(hdc, oldMode);
  // The bitmap must leave the memory DC before that DC is deleted, and the palettes are put back
  // for the same reason.
  SelectObject(mem, oldBitmap);
  if (old2) SelectPalette(mem, old2, FALSE);
  if (old1) SelectPalette(hdc, old1, FALSE);
  DeleteDC(mem);
  return ok;
}

LPSTR TBmpPicture::ErrorText(short status, LPCSTR path, LPSTR buffer) {
  char upper[256];
  lstrcpyn(upper, path ? path : "", sizeof upper);
  AnsiUpper(upper);
  // A null path is shown as an empty name. Other statuses, or a string that fails to load, fall
  // back to the fixed text.
  char format[128];
  if (status == BMP_NOFILE && LoadString(hInst, IDS_FILEMISSING, format, sizeof format))
    wsprintf(buffer, format, upper);
  else if (status == BMP_NOTBMP && LoadString(hInst, IDS_NOTBMP, format, sizeof format))
    wsprintf(buffer, format, upper);
  else
    lstrcpy(buffer, "Fichier en erreur");
  return buffer;
}
