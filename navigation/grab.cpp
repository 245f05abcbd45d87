/*
 * Reads the board's picture into a packed 24-bit DIB in global memory and passes it on as a BMP
 * file or as clipboard formats, with the map layers laid over it. Grab has to come first: it
 * rounds the width up, and MergeOverlay and DrawRows must be given that rounded width. The grab
 * object owns the DIB until the clipboard accepts it; otherwise Free releases it. The layers are
 * drawn through DrawMapOverlay into memory DCs.
 */
#include "grab.h"

#include <cstring>

#include "bitmaps.h"
#include "board.h"
#include "cartownd.h"
#include "framewk.h"
#include "layerlst.h"
#include "pending.h"
#include "vwlib.h"
#include "../resources/boardres.h"

TOverlayProc DrawMapOverlay = DrawLayers;

namespace {

const COLORREF LightGrey = RGB(192, 192, 192);
// MergeOverlay fills with GetVideoKeyColor but compares with this value, because it looks at
// pixels that have been through a bitmap and back.
const COLORREF KeyAsRead = RGB(128, 128, 0);  // the key colour as a DC gives it back

// The map window's own DC, else a common DC of it given back at the end.
class TMapDC {
 public:
  // Without a map window the handle is 0 and GetDC gives the screen's DC. Only a DC taken here is
  // marked common, so the destructor leaves the window's own DC alone.
  TMapDC() {
    window = CartoWnd ? CartoWnd->GetHandle() : 0;
    dc = CartoWnd ? CartoWnd->GetOwnDC() : 0;
    if (!dc) {
      dc = GetDC(window);
      common = TRUE;
    }
  }
  ~TMapDC() {
    if (common && dc) ReleaseDC(window, dc);
  }
  HDC dc = 0;
  HWND window = 0;
  BOOL common = FALSE;
};

// The positive height makes the DIB bottom-up, and the zeroed fields mean uncompressed. At 24 bits
// there is no colour table, so the pixels follow the header directly.
void FillInfoHeader(BITMAPINFOHEADER* h, short width, short height) {
  std::memset(h, 0, sizeof *h);
  h->biSize = sizeof(BITMAPINFOHEADER);
  h->biWidth = width;
  h->biHeight = height;
  h->biPlanes = 1;
  h->biBitCount = 24;
}

// The save dialog's hook: centred, statics on light grey.
UINT CALLBACK SaveHook(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CenterDialog(dlg);
    return TRUE;
  }
  // In the 16-bit form of this message the control type is the high word of lParam and the DC is
  // wParam; the brush goes back as the result.
  if (message == WM_CTLCOLOR && HIWORD(lParam) == CTLCOLOR_STATIC) {
    SetBkColor((HDC)(UINT_PTR)wParam, LightGrey);
    return UINT((UINT_PTR)GetStockObject(LTGRAY_BRUSH));
  }
  return FALSE;
}

// Asks for the BMP file's name: FALSE on Cancel.
BOOL AskBmpPath(LPSTR path, WORD size) {
  char title[64];
  LoadString(hInst, IDS_SAVEFILE, title, sizeof title);
  // The dialog shows what the buffer holds, so it must be a valid, here empty, string before the
  // call.
  path[0] = 0;
  OPENFILENAME ofn;
  std::memset(&ofn, 0, sizeof ofn);
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = CartoWnd ? CartoWnd->GetHandle() : 0;
  ofn.hInstance = hInst;
  // The literal's own closing zero comes after the written one and makes the double zero that ends
  // the filter list.
  ofn.lpstrFilter = "Bitmap  (*.BMP)\0*.bmp\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = size;
  ofn.lpstrTitle = title;
  ofn.lpstrDefExt = "bmp";
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE |
              OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN;
  ofn.lpfnHook = SaveHook;
  ofn.lpTemplateName = MAKEINTRESOURCE(IDD_SAVEBMP);
  return GetSaveFileName(&ofn);
}

}  // namespace

void CenterDialog(HWND dlg) {
  RECT r;
  GetWindowRect(dlg, &r);
  int x = (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2;
  int y = (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2;
  // With a screen 800 wide and a dialog 301 wide, x is 249 and becomes 248. The zero size is
  // ignored because of SWP_NOSIZE.
  SetWindowPos(dlg, 0, x & ~7, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void GetGrabSize(short* width, short* height) {
  // Without a map window both results come out zero or less, which Grab turns down.
  TPlacement p = CartoWnd ? CartoWnd->GetPlacement() : TPlacement{0, 0, 0, 0};
  *width = short(p.width - 2 * GetSystemMetrics(SM_CXBORDER));
  *height = short(p.height - 2 * GetSystemMetrics(SM_CYBORDER));
}

HPALETTE MakeTrueColorPalette() {
  // LOGPALETTE already contains one entry, so room for 255 more makes 256.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
  if (!block) return 0;
  LOGPALETTE* lp = static_cast<LOGPALETTE*>(GlobalLock(block));
  lp->palVersion = 0x300;
  lp->palNumEntries = 256;
  for (int i = 0; i < 256; ++i) {
    // The index is split as red + 8 * green + 64 * blue, with 8, 8 and 4 levels. Entry 203 is 3 +
    // 8 * 1 + 64 * 3, which gives red 96, green 32 and blue 192.
    lp->palPalEntry[i].peRed = BYTE(32 * (i % 8));
    lp->palPalEntry[i].peGreen = BYTE(32 * ((i / 8) % 8));
    lp->palPalEntry[i].peBlue = BYTE(64 * (i / 64));
    lp->palPalEntry[i].peFlags = 0;
  }
  HPALETTE palette = CreatePalette(lp);
  GlobalUnlock(block);
  GlobalFree(block);
  return palette;
}

void TFrameGrab::Free() {
  if (dib) GlobalFree(dib);
  // Clearing the handle lets Free run again, from Grab or the destructor, without releasing the
  // block twice.
  dib = 0;
}

DWORD TFrameGrab::Grab(short& width, short height) {
  Free();
  // DIB rows must fill whole 4-byte units; a width that is a multiple of 4 does so at 3 bytes a
  // pixel. 637 becomes 640, a row of 1920 bytes.
  width = short((width + 3) & ~3);
  if (width <= 0 || height <= 0) return 0;
  DWORD rowSize = DWORD(width) * 3;
  DWORD size = sizeof(BITMAPINFOHEADER) + rowSize * DWORD(height);
  dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  // One block holds two rows: the row as the board gives it, then its 24-bit form.
  HGLOBAL rows = dib ? GlobalAlloc(GMEM_MOVEABLE, 2 * rowSize) : 0;
  if (!rows) {
    Free();
    return 0;
  }
  BYTE* bits = static_cast<BYTE*>(GlobalLock(dib));
  FillInfoHeader(reinterpret_cast<BITMAPINFOHEADER*>(bits), width, height);
  bits += sizeof(BITMAPINFOHEADER);
  BYTE* native = static_cast<BYTE*>(GlobalLock(rows));
  BYTE* converted = native + rowSize;

  // The board stands still during the whole loop so that all rows come from one picture; Live
  // follows even when a row failed.
  if (VideoBoard) VideoBoard->Freeze();
  BOOL read = TRUE;
  for (short r = 0; r < height && read; ++r) {
    read = VwLib::ReadRow(native, 0, r, width, 1) && VwLib::ConvertRow(native, converted, width, 24);
    // The board counts rows from the top, the DIB from the bottom: with 480 rows, row 0 goes to
    // place 479.
    if (read) std::memcpy(bits + DWORD(height - 1 - r) * rowSize, converted, rowSize);
  }
  if (VideoBoard) VideoBoard->Live();

  GlobalUnlock(rows);
  GlobalFree(rows);
  GlobalUnlock(dib);
  // A failed row discards the whole DIB, so a non-zero handle means a complete picture.
  if (!read) {
    Free();
    return 0;
  }
  return size;
}

void TFrameGrab::MergeOverlay(short width, short height) {
  if (!dib || width <= 0 || height <= 0) return;
  DWORD rowSize = DWORD(width) * 3;
  BYTE* bits = static_cast<BYTE*>(GlobalLock(dib));
  const BITMAPINFOHEADER* h = reinterpret_cast<const BITMAPINFOHEADER*>(bits);
  // The width must be the one Grab gave back; with any other size the DIB stays as it is.
  if (h->biWidth != width || h->biHeight != height) {
    GlobalUnlock(dib);
    return;
  }
  bits += sizeof(BITMAPINFOHEADER);
  HGLOBAL drawn = GlobalAlloc(GMEM_MOVEABLE, rowSize * DWORD(height));
  if (!drawn) {
    GlobalUnlock(dib);
    return;
  }
  BYTE* over = static_cast<BYTE*>(GlobalLock(drawn));

  TMapDC map;
  HDC mem = CreateCompatibleDC(map.dc);
  HBITMAP bitmap = CreateCompatibleBitmap(map.dc, width, height);
  int lines = 0;
  if (mem && bitmap) {
    HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
    RECT all = {0, 0, width, height};
    HBRUSH key = CreateSolidBrush(GetVideoKeyColor());
    FillRect(mem, &all, key);
    DeleteObject(key);
    SetIconDrawFlags(ID_MEMORYDC, TRUE);
    if (DrawMapOverlay) DrawMapOverlay(mem);
    SetIconDrawFlags(ID_MEMORYDC, FALSE);
    // GetDIBits needs the bitmap to be selected into no DC, so it is taken out first.
    SelectObject(mem, oldBitmap);
    BITMAPINFOHEADER info;
    FillInfoHeader(&info, width, height);
    lines = GetDIBits(mem, bitmap, 0, height, over, reinterpret_cast<BITMAPINFO*>(&info),
                      DIB_RGB_COLORS);
  }
  // Both are bottom-up: row for row, pixel for pixel.
  if (lines == height) {
    for (DWORD i = 0; i < rowSize * DWORD(height); i += 3) {
      // DIB pixels are stored blue, green, red, so the red byte is the third.
      COLORREF c = RGB(over[i + 2], over[i + 1], over[i]);
      if (c != KeyAsRead) std::memcpy(bits + i, over + i, 3);
    }
  }
  if (bitmap) DeleteObject(bitmap);
  if (mem) DeleteDC(mem);
  GlobalUnlock(drawn);
  GlobalFree(drawn);
  GlobalUnlock(dib);
}

BOOL TFrameGrab::SaveAsBmp(LPCSTR path, BOOL withOverlay) {
  // Declared outside the block below because path may point into it until the end of the method.
  char asked[144];
  if (!path) {
    if (!AskBmpPath(asked, sizeof asked)) return FALSE;
    path = asked;
  }
  OFSTRUCT of;
  // OF_CREATE empties an existing file, and this happens before the picture is grabbed; a failed
  // grab therefore also ends in the delete below.
  HFILE file = OpenFile(path, &of, OF_CREATE | OF_READWRITE);
  if (file == HFILE_ERROR) return FALSE;

  HCURSOR oldCursor = SetCursor(LoadCursor(0, IDC_WAIT));
  short width, height;
  GetGrabSize(&width, &height);
  DWORD size = Grab(width, height);
  BOOL written = size != 0;
  if (written) {
    if (withOverlay) MergeOverlay(width, height);
    BITMAPFILEHEADER head;
    head.bfType = 0x4D42;
    // Grab's size already counts the info header. For 640 x 480 it is 40 + 921600 = 921640; with
    // the 14-byte file header the file has 921654 bytes and the pixels start at 54.
    head.bfSize = sizeof head + size;
    head.bfReserved1 = head.bfReserved2 = 0;
    head.bfOffBits = sizeof head + sizeof(BITMAPINFOHEADER);
    const void* bits = GlobalLock(dib);
    // _hwrite takes a long count, so a picture over 64 KB goes out in one call. A short write of
    // either part counts as failure.
    written = _lwrite(file, &head, sizeof head) == sizeof head &&
              _hwrite(file, bits, LONG(size)) == LONG(size);
    GlobalUnlock(dib);
  }
  _lclose(file);
  // No half-written picture is left behind.
  if (!written) OpenFile(path, &of, OF_DELETE);
  Free();
  SetCursor(oldCursor);
  return written;
}

void TFrameGrab::DrawRows(HDC dc, short width, short height) const {
  if (!dib) return;
  const BYTE* bits = static_cast<const BYTE*>(GlobalLock(dib)) + sizeof(BITMAPINFOHEADER);
  DWORD rowSize = DWORD(width) * 3;
  BITMAPINFOHEADER row;
  FillInfoHeader(&row, width, 1);
  // Stored row 0 is the bottom one and lands at y = height - 1. The one-row header lets every row
  // be drawn as a DIB of its own.
  for (short i = 0; i < height; ++i)
    StretchDIBits(dc, 0, height - 1 - i, width, 1, 0, 0, width, 1, bits + DWORD(i) * rowSize,
                  reinterpret_cast<BITMAPINFO*>(&row), DIB_RGB_COLORS, SRCCOPY);
  GlobalUnlock(dib);
}

// The picture is built twice: in the bitmap by drawing the rows and then the layers, in the DIB by
// MergeOverlay. The black frame goes into the bitmap alone.
BOOL TFrameGrab::CopyToClipboard() {
  HCURSOR oldCursor = SetCursor(LoadCursor(0, IDC_WAIT));
  short width, height;
  GetGrabSize(&width, &height);
  BOOL done = FALSE;
  if (Grab(width, height)) {
    TMapDC map;
    HDC mem = CreateCompatibleDC(map.dc);
    HBITMAP bitmap = CreateCompatibleBitmap(map.dc, width, height);
    HPALETTE palette = MakeTrueColorPalette();
    if (mem && bitmap && palette) {
      HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
      HPALETTE oldPalette = SelectPalette(mem, palette, FALSE);
      RealizePalette(mem);
      DrawRows(mem, width, height);
      SetIconDrawFlags(ID_MEMORYDC, TRUE);
      if (DrawMapOverlay) DrawMapOverlay(mem);
      SetIconDrawFlags(ID_MEMORYDC, FALSE);
      MergeOverlay(width, height);
      HGDIOBJ oldPen = SelectObject(mem, GetStockObject(BLACK_PEN));
      // The null brush keeps Rectangle from filling the picture inside the frame.
      HGDIOBJ oldBrush = SelectObject(mem, GetStockObject(NULL_BRUSH));
      Rectangle(mem, 0, 0, width, height);
      SelectObject(mem, oldBrush);
      SelectObject(mem, oldPen);
      // Palette and bitmap must leave the DC before they are given away or deleted.
      SelectPalette(mem, oldPalette, FALSE);
      SelectObject(mem, oldBitmap);
      if (OpenClipboard(map.window)) {
        EmptyClipboard();
        // The clipboard owns what it was given.
        if (SetClipboardData(CF_DIB, dib)) dib = 0;
        // A handle is cleared only when the clipboard took it; one still set is deleted below, as
        // is everything when the clipboard did not open.
        if (SetClipboardData(CF_PALETTE, palette)) palette = 0;
        if (SetClipboardData(CF_BITMAP, bitmap)) bitmap = 0;
        CloseClipboard();
        done = dib == 0 && palette == 0 && bitmap == 0;
      }
    }
    if (palette) DeleteObject(palette);
    if (bitmap) DeleteObject(bitmap);
    if (mem) DeleteDC(mem);
    Free();
  }
  SetCursor(oldCursor);
  return done;
}

void CmCopy(TAppWindow&, LPARAM) {
  TFrameGrab grab;
  grab.CopyToClipboard();
}

void CmCopyTo(TAppWindow&, LPARAM) {
  TFrameGrab grab;
  // The null path makes SaveAsBmp ask for the file name.
  grab.SaveAsBmp(0, TRUE);
}
