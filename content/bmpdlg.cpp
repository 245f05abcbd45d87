/*
 * Imports BMP files as pairs of 32 x 32 and 16 x 16 pictures, and renames or deletes stored ones,
 * through two modal dialogs started by the menu commands. On import, a chosen file is read,
 * checked and shrunk into the preview's memory bitmaps, and StoreBitmap saves from those same
 * bitmaps, so the preview holds the data as well as showing it. The edit dialog instead draws from
 * the record buffer of its base class and runs under an exclusive lock on the bitmap records.
 * Setting the name field's text re-enters the name handlers, so the order of flag and text changes
 * matters in both dialogs.
 */
#include "bmpdlg.h"

#include <cstring>
#include <optional>

#include "appwnd.h"
#include "bmppict.h"
#include "cartownd.h"
#include "contentres.h"
#include "database.h"
#include "dbconst.h"
#include "framewk.h"
#include "icons.h"
#include "iconsres.h"
#include "msgbuf.h"
#include "numtext.h"
#include "quorlib.h"
#include "vokres.h"
#include "vista/vista.h"

namespace {

// The letters B and M as Word reads them, low byte first: 66 + 77 * 256 = 19778.
const WORD BM = 19778;
// Upper limit of one read: a picture of 70000 bytes comes in as 32768, 32768 and 4464.
const UINT CHUNK = 32768;

// Both helpers assemble little-endian values byte by byte, so p needs no alignment. In Dword the
// top byte is widened before its shift, because shifting an int by 24 would run into the sign bit
// for values from 128 up.
WORD Word(const BYTE* p) { return WORD(p[0] | p[1] << 8); }
DWORD Dword(const BYTE* p) { return DWORD(p[0] | p[1] << 8 | p[2] << 16 | DWORD(p[3]) << 24); }

// The format is loaded into TextPart1 and the finished text goes to TextPart3, overwriting what
// both buffers held. A path longer than 255 characters is cut.
void ShowNotBmp(LPCSTR path) {
  char upper[256];
  lstrcpyn(upper, path, sizeof upper);
  AnsiUpper(upper);
  LoadString(hInst, IDS_NOTBMP, TextPart1(), 128);
  wsprintf(TextPart3(), TextPart1(), (LPCSTR)upper);
  ShellMessageBox(GetActiveWindow(), TextPart3(), 0, MB_ICONEXCLAMATION);
}

// Width, height and bit count of a packed picture's header.
void Geometry(const BYTE* h, long* w, long* rows, WORD* bits) {
  // A header size of 12 marks the old core header with 16-bit width and height; the other form has
  // 32-bit fields, where a negative height means the rows run from the top down.
  if (Dword(h) == 12) {
    *w = Word(h + 4);
    *rows = Word(h + 6);
    *bits = Word(h + 10);
  } else {
    *w = long(Dword(h + 4));
    *rows = long(Dword(h + 8));
    *bits = Word(h + 14);
  }
}

// Takes the handle from the low word of GlobalHandle's result, the 16-bit Windows layout with the
// selector in the high word.
HGLOBAL BlockOf(const void* p) { return (HGLOBAL)(UINT_PTR)LOWORD(GlobalHandle(p)); }
// GlobalSize may report somewhat more than was requested, as allocations are rounded up.
DWORD BlockSize(const BYTE* p) { return DWORD(GlobalSize(BlockOf(p))); }

// Undoes the GlobalLock of ReadBmpFile before freeing. Null is accepted, and the handle is looked
// up first because p means nothing once the block is gone.
void FreePicture(BYTE* p) {
  if (!p) return;
  HGLOBAL h = BlockOf(p);
  GlobalUnlock(h);
  GlobalFree(h);
}

// The base name of path (no directory, no extension), at most 12 characters.
void BaseName(LPCSTR path, LPSTR out) {
  // The name begins after the last backslash or colon and ends at its first dot: C:\PICS\TREE.BMP
  // gives TREE, and A.B.BMP gives A. The output needs room for 13 bytes.
  LPCSTR name = path;
  for (LPCSTR p = path; *p; ++p)
    if (*p == '\\' || *p == ':') name = p + 1;
  lstrcpyn(out, name, 13);
  for (char* p = out; *p; ++p)
    if (*p == '.') *p = 0;
}

}  // namespace

// Checks the 14-byte file header, then reads the rest into one zeroed block. The file is closed on
// each path that opened it, and what is returned belongs to the caller.
BYTE* ReadBmpFile(LPCSTR path) {
  OFSTRUCT of;
  // Other programs are denied writing while the file is open, so its size and contents stay
  // consistent during the read.
  HFILE f = OpenFileChecked(path, OF_READ | OF_SHARE_DENY_WRITE, &of);
  if (f == HFILE_ERROR) return nullptr;
  BYTE header[14];
  UINT got = _lread(f, header, sizeof header);
  // A file too short for the header, or a failed read, is reported just like a wrong signature.
  if (got != sizeof header || Word(header) != BM) {
    _lclose(f);
    ShowNotBmp(path);
    return nullptr;
  }
  DWORD size = Dword(header + 2);
  // A size field of 0 is replaced by the real length, found by seeking to the end. The old
  // position is then restored, since the pixel read must continue right behind the header.
  if (size == 0) {
    LONG at = _llseek(f, 0, 1);
    size = DWORD(_llseek(f, 0, 2));
    _llseek(f, at, 0);
  }
  BYTE* picture = nullptr;
  // There must be more than the file header and the smallest info header: 27 bytes is the least
  // accepted, giving a block of 13.
  if (size > 14 + 12) {
    // Zero-filled because the file may be shorter than its size field says; the loop then stops
    // early and the remainder of the picture stays zero.
    HGLOBAL h = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size - 14);
    picture = h ? (BYTE*)GlobalLock(h) : nullptr;
    DWORD left = size - 14;
    // Skipped when the allocation failed, so null is returned without a message.
    for (BYTE* at = picture; at && left;) {
      UINT n = left > CHUNK ? CHUNK : UINT(left);
      UINT r = _lread(f, at, n);
      if (r == 0 || r == HFILE_ERROR) break;
      at += r;
      left -= r;
    }
  } else {
    _lclose(f);
    ShowNotBmp(path);
    return nullptr;
  }
  _lclose(f);
  return picture;
}

BYTE* DibBits(BYTE* picture, LPCSTR path) {
  // The table size is in bytes: a 40-byte header with a 64-byte table puts the pixels at offset
  // 104. A negative answer means an unusable header, which is reported and then treated as having
  // no table.
  long table = BmpColorTableSize(picture);
  if (table < 0) {
    ShowNotBmp(path);
    table = 0;
  }
  return picture + Dword(picture) + table;
}

BOOL ShrinkBmpFile(LPCSTR path, HWND control, HDC mem32, HDC mem16) {
  BYTE* picture = ReadBmpFile(path);
  if (!picture) return FALSE;
  BYTE* bits = DibBits(picture, path);
  long w = 0, rows = 0;
  WORD bitCount = 0;
  Geometry(picture, &w, &rows, &bitCount);
  // The pixels the header promises must lie in the file.
  DWORD stride = DWORD((double(w) * bitCount + 31) / 32) * 4;
  // Worked in double so that large dimensions cannot wrap. Rows are padded to 4 bytes: 10 pixels
  // of 4 bits give (40 + 31) / 32 = 2.2, cut to 2, so 8 bytes, and 20 such rows need 160. A
  // negative height counts by its absolute value.
  double need = double(stride) * double(rows < 0 ? -rows : rows);
  // The offset is compared with the block size before it is subtracted from it, as the unsigned
  // difference would otherwise wrap to a huge number.
  BOOL fits = w > 0 && rows != 0 && (bitCount == 1 || bitCount == 4 || bitCount == 8 ||
                                      bitCount == 24) &&
              DWORD(bits - picture) <= BlockSize(picture) &&
              need <= double(BlockSize(picture) - DWORD(bits - picture));
  if (Dword(picture) > 12 && Dword(picture) >= 20 && Dword(picture + 16) != 0) fits = TRUE;
  if (!fits) {
    FreePicture(picture);
    ShowNotBmp(path);
    return FALSE;
  }
  HDC dc = GetDC(control);
  // Converts the pixels to a bitmap in the control's device format. The result has its own copy,
  // so the packed picture can be freed right after, whether or not this worked.
  HBITMAP dib = CreateDIBitmap(dc, (const BITMAPINFOHEADER*)picture, CBM_INIT, bits,
                               (const BITMAPINFO*)picture, DIB_RGB_COLORS);
  ReleaseDC(control, dc);
  FreePicture(picture);
  if (!dib) return FALSE;
  HDC src = CreateCompatibleDC(mem32);
  HBITMAP old = (HBITMAP)SelectObject(src, dib);
  StretchBlt(mem32, 0, 0, 32, 32, src, 0, 0, int(WORD(w)), int(WORD(rows)), SRCCOPY);
  // The small picture is reduced from the 32 x 32 one, not from the source, so the larger one must
  // be finished first.
  StretchBlt(mem16, 0, 0, 16, 16, mem32, 0, 0, 32, 32, SRCCOPY);
  // The source bitmap has to leave the DC before it can be deleted.
  SelectObject(src, old);
  DeleteDC(src);
  DeleteObject(dib);
  return TRUE;
}

// --- the preview ---

BOOL TIconPreview::Attach(HWND c, const TBitmapData* b) {
  // Drops the resources of an earlier Attach, so the preview can be attached again without leaking
  // them.
  Release();
  control = c;
  RECT r;
  GetClientRect(c, &r);
  int w = r.right - r.left, h = r.bottom - r.top;
  // The width left beside the 32 and 16 pixel pictures is split into three equal gaps. At a width
  // of 108 the gap is 20, the large picture starts at 20 and the small one at 2 * 20 + 32 = 72.
  // The minimum gap of 2 needs a width of 54.
  int m = (w - 48) / 3;
  if (m < 2 || h < 36) return FALSE;
  at32 = {m, (h - 32) / 2};
  at16 = {2 * m + 32, (h - 16) / 2};
  if (flags & OwnBitmaps) {
    HDC dc = GetDC(c);
    dc32 = CreateCompatibleDC(dc);
    dc16 = CreateCompatibleDC(dc);
    // Made from the control's DC, not the new memory DCs: those still hold a monochrome bitmap,
    // and a bitmap compatible with them would be monochrome too.
    bitmap32 = CreateCompatibleBitmap(dc, 32, 32);
    bitmap16 = CreateCompatibleBitmap(dc, 16, 16);
    ReleaseDC(c, dc);
    if (!dc32 || !dc16 || !bitmap32 || !bitmap16) {
      Release();
      return FALSE;
    }
    // The DCs' original bitmaps are kept because Release must select them back before it deletes
    // ours.
    old32 = (HBITMAP)SelectObject(dc32, bitmap32);
    old16 = (HBITMAP)SelectObject(dc16, bitmap16);
  } else {
    // Only the pointer is kept and the pixels are read at each paint, so the buffer must outlive
    // the attachment.
    buffer = b;
    if (!b) return FALSE;
  }
  // SetFlags draws and invalidates nothing until Repaint is set here.
  flags |= LaidOut | Repaint;
  return TRUE;
}

// Can be called repeatedly, as handles and pointers are zeroed afterwards. The mode bits and
// VideoWanted survive, so a later Attach works in the same mode.
void TIconPreview::Release() {
  if (dc32) {
    SelectObject(dc32, old32);
    DeleteDC(dc32);
  }
  if (dc16) {
    SelectObject(dc16, old16);
    DeleteDC(dc16);
  }
  if (bitmap32) DeleteObject(bitmap32);
  if (bitmap16) DeleteObject(bitmap16);
  dc32 = dc16 = 0;
  bitmap32 = bitmap16 = old32 = old16 = 0;
  buffer = nullptr;
  flags &= WORD(~(LaidOut | Picture | Repaint | VideoPainted));
}

void TIconPreview::InvalidatePictures(BOOL erase) {
  RECT a = {at32.x, at32.y, at32.x + 32, at32.y + 32};
  RECT b = {at16.x, at16.y, at16.x + 16, at16.y + 16};
  InvalidateRect(control, &a, erase);
  InvalidateRect(control, &b, erase);
}

// Changes the bits and refreshes the control, but only if Picture or VideoWanted really changed.
// Setting a bit that is already set draws nothing; to show new pixels a caller must clear Picture
// and set it again.
void TIconPreview::SetFlags(WORD bits, BOOL on) {
  WORD was = flags;
  flags = on ? WORD(flags | bits) : WORD(flags & ~bits);
  WORD changed = WORD((was ^ flags) & (Picture | VideoWanted));
  if (!changed || !(flags & Repaint) || !control) return;
  // A video change invalidates the whole inside except a one-pixel border. If pictures are shown,
  // their two areas are then validated again, so they are not erased.
  if (changed & VideoWanted) {
    RECT r;
    GetClientRect(control, &r);
    InflateRect(&r, -1, -1);
    InvalidateRect(control, &r, TRUE);
    if (flags & Picture) {
      RECT a = {at32.x, at32.y, at32.x + 32, at32.y + 32};
      RECT b = {at16.x, at16.y, at16.x + 16, at16.y + 16};
      ValidateRect(control, &a);
      ValidateRect(control, &b);
    }
  } else if (flags & Invalidate) {
    // In this mode the drawing is left to the next paint message, with the background erased, so
    // clearing Picture also removes the old images.
    InvalidatePictures(TRUE);
  } else {
    // Draws at once through the control's own DC; with Picture cleared this call draws nothing.
    Paint(nullptr);
  }
}

void TIconPreview::Paint(const PAINTSTRUCT* ps) {
  if (!control) return;
  // The video background is painted only for a real paint request, and before the pictures, which
  // lie on top of it.
  if (ps && (flags & VideoWanted) && CartoWnd) {
    CartoWnd->PaintVideoBackground(ps->hdc, control, 0);
    flags |= VideoPainted;
  }
  // Both bits are needed: positions from Attach and pixels supplied by the dialog.
  if ((flags & (LaidOut | Picture)) != (LaidOut | Picture)) return;
  HDC dc = ps ? ps->hdc : GetDC(control);
  if (flags & OwnBitmaps) {
    BitBlt(dc, at32.x, at32.y, 32, 32, dc32, 0, 0, SRCCOPY);
    BitBlt(dc, at16.x, at16.y, 16, 16, dc16, 0, 0, SRCCOPY);
  } else if (buffer) {
    SetDIBitsToDevice(dc, at32.x, at32.y, 32, 32, 0, 0, 0, 32, buffer->bits32,
                      (const BITMAPINFO*)&buffer->header32, DIB_RGB_COLORS);
    // The cast to BITMAPINFO works because TBitmapData places a colour table directly behind each
    // header. TBitmapRecord has none behind header16, so it could not be drawn this way.
    SetDIBitsToDevice(dc, at16.x, at16.y, 16, 16, 0, 0, 0, 16, buffer->bits16,
                      (const BITMAPINFO*)&buffer->header16, DIB_RGB_COLORS);
  }
  if (!ps) ReleaseDC(control, dc);
}

// --- "Add - Bitmap" ---

TAddBitmapDlg::TAddBitmapDlg() : notes(0), preview(TIconPreview::OwnBitmaps | TIconPreview::Invalidate) {
  pattern[0] = 0;
  baseName[0] = 0;
}

short TAddBitmapDlg::Run(HWND owner) {
  Execute(owner, MAKEINTRESOURCE(IDD_ADDBITMAP), 0);
  return 1;
}

// Passes a copy of the pattern, which is needed unchanged for later directory changes. A selected
// value of -1 means no file is chosen.
void TAddBitmapDlg::FillFiles() {
  char mask[96];
  lstrcpy(mask, pattern);
  ListFiles(mask, 0);
  selected = -1;
}

BOOL TAddBitmapDlg::InitDialog() {
  CenterOnScreen();
  LoadString(hInst, IDS_BMPPATTERN, pattern, sizeof pattern);
  char mask[96];
  // Room in mask: at most 79 characters of directory, a backslash and 15 of pattern, plus the
  // terminator, make exactly 96.
  GetWindowsDirectory(mask, 80);
  AddBackslash(mask);
  lstrcat(mask, pattern);
  ListDirs(mask, IDC_BMPDIR);
  FillFiles();
  SendDlgItemMessage(handle, IDC_BMPNAME, EM_LIMITTEXT, BITMAP_NAMEMAX, 0);
  // Needs no buffer, since this preview owns its bitmaps. A failed layout is not reported here;
  // OnDisplay checks LaidOut instead.
  preview.Attach(GetDlgItem(handle, IDC_BMPPREVIEW), nullptr);
  for (int id : {IDC_BMPDISPLAY, IDC_BMPACCEPT, IDC_BMPNOTES}) EnableWindow(GetDlgItem(handle, id), FALSE);
  return TRUE;
}

BOOL TAddBitmapDlg::UnsavedWork() {
  return (flags & Modified) || (notes.Flags() & TNotes::Changed);
}

void TAddBitmapDlg::OnFileSelect() {
  HWND list = GetDlgItem(handle, IDC_BMPFILES);
  short now = short(SendMessage(list, LB_GETCURSEL, 0, 0));
  if (now == selected) return;
  // A nonzero answer from ConfirmLoseChanges means keep the work, so the list goes back to the
  // previous file.
  if (UnsavedWork() && ConfirmLoseChanges()) {
    SendMessage(list, LB_SETCURSEL, WPARAM(selected), 0);
    return;
  }
  selected = now;
  flags &= WORD(~Modified);
  EnableWindow(GetDlgItem(handle, IDC_BMPDISPLAY), now >= 0);
  EnableWindow(GetDlgItem(handle, IDC_BMPACCEPT), FALSE);
  EnableWindow(GetDlgItem(handle, IDC_BMPNOTES), FALSE);
  // Must come before the name is emptied: that text change calls OnNameChange, which would set
  // Modified again if Picture were still on.
  preview.SetFlags(TIconPreview::Picture, FALSE);
  notes.ClearChanged(TRUE);
  SetDlgItemText(handle, IDC_BMPNAME, "");
}

void TAddBitmapDlg::OnDisplay() {
  if (selected < 0 || !(preview.Flags() & TIconPreview::LaidOut)) return;
  HCURSOR old = SetCursor(LoadCursor(0, IDC_WAIT));
  char file[16];
  SendDlgItemMessage(handle, IDC_BMPFILES, LB_GETTEXT, WPARAM(selected), (LPARAM)file);
  char path[128];
  // The directory is limited to 95 characters, leaving room in path for the backslash and the file
  // name.
  GetDlgItemText(handle, IDC_BMPDIR, path, 96);
  AddBackslash(path);
  lstrcat(path, file);
  BOOL ok = ShrinkBmpFile(path, preview.Control(), preview.Dc32(), preview.Dc16());
  SetCursor(old);
  // On failure the bits and buttons stay as they were, so Display can be tried again.
  if (!ok) return;
  // Set before the name is filled in, so that OnNameChange sees a picture and allows Accept.
  preview.SetFlags(TIconPreview::Picture, TRUE);
  // Stored before the field is set, so the resulting change notice compares equal and is not taken
  // for an edit by the user.
  BaseName(file, baseName);
  SetDlgItemText(handle, IDC_BMPNAME, baseName);
  flags &= WORD(~Modified);
  HWND display = GetDlgItem(handle, IDC_BMPDISPLAY);
  EnableWindow(GetDlgItem(handle, IDC_BMPACCEPT), TRUE);
  // Focus moves on before Display is disabled, since a disabled control holding the focus would
  // leave the keyboard dead. Accept must be enabled first to receive it.
  if (GetFocus() == display) SetFocus(GetDlgItem(handle, IDC_BMPACCEPT));
  EnableWindow(display, FALSE);
}

void TAddBitmapDlg::OnNameChange() {
  char name[BITMAP_NAMEMAX + 2];
  GetDlgItemText(handle, IDC_BMPNAME, name, sizeof name);
  TrimBlanks(name);
  BOOL pictures = (preview.Flags() & TIconPreview::Picture) != 0;
  EnableWindow(GetDlgItem(handle, IDC_BMPACCEPT), pictures && name[0] != 0);
  // Modified is only ever set here, so typing the original name again does not clear it.
  if (pictures && lstrcmp(name, baseName) != 0) flags |= Modified;
}

// Returns FALSE whenever nothing was stored, which OnClose relies on to keep the dialog open.
BOOL TAddBitmapDlg::OnAccept() {
  char name[BITMAP_NAMEMAX + 2];
  GetDlgItemText(handle, IDC_BMPNAME, name, sizeof name);
  TrimBlanks(name);
  if (!name[0] || !(preview.Flags() & TIconPreview::Picture)) return FALSE;
  if (!StoreBitmap(name, &notes, preview.Control(), preview.Bitmap32(), preview.Bitmap16()))
    return FALSE;
  // Both marks of unsaved work are cleared before OnFileSelect runs, or it would ask about losing
  // what was just stored.
  flags &= WORD(~Modified);
  notes.ClearChanged(TRUE);
  HWND list = GetDlgItem(handle, IDC_BMPFILES);
  SetFocus(list);
  // As after a new choice: the previews are cleared and Display is offered again.
  selected = -1;
  OnFileSelect();
  return TRUE;
}

void TAddBitmapDlg::OnClose() {
  if (UnsavedWork()) {
    // Saving is offered only while Accept is enabled; otherwise the sole choice is between losing
    // the work and staying.
    if (IsWindowEnabled(GetDlgItem(handle, IDC_BMPACCEPT))) {
      int b = AskSaveChanges();
      if (b == IDCANCEL) return;
      if (b == IDYES && !OnAccept()) return;
    } else if (ConfirmLoseChanges()) {
      return;
    }
  }
  preview.Release();
  EndDialog(handle, 1);
}

LRESULT TAddBitmapDlg::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return InitDialog();
    case CTLN_PAINT:
      if (wParam == IDC_BMPPREVIEW) preview.Paint((const PAINTSTRUCT*)lParam);
      return TRUE;
    case WM_MOVE:
      // The video background depends on where the window stands, so moving it calls for a repaint.
      if (preview.Flags() & TIconPreview::VideoWanted)
        InvalidateRect(GetDlgItem(handle, IDC_BMPPREVIEW), nullptr, TRUE);
      return FALSE;
    case WM_COMMAND:
      break;
    default:
      return FALSE;
  }
  short ctl = short(LOWORD(wParam));
  // The notification code is in the high word of lParam, as in 16-bit WM_COMMAND messages.
  short code = short(HIWORD(lParam));
  if (ctl == -1 || ctl == IDC_BMPDIRS || ctl == IDC_BMPFILES) {
    // Asked before OnListNotify handles the double-click, so that a refusal leaves the directory
    // alone.
    if (ctl == IDC_BMPDIRS && code == LBN_DBLCLK && UnsavedWork() && ConfirmLoseChanges())
      return TRUE;
    OnListNotify(&ctl, &code);
    if (ctl == IDC_BMPDIRS && code == LBN_DBLCLK) {
      flags &= WORD(~Modified);
      FillFiles();
      OnFileSelect();
    } else if (ctl == IDC_BMPFILES && code == LBN_SELCHANGE) {
      OnFileSelect();
    } else if (ctl == IDC_BMPFILES && code == LBN_DBLCLK) {
      // The first click of the pair has already sent LBN_SELCHANGE, so the file is selected by
      // now.
      OnDisplay();
    }
    return TRUE;
  }
  switch (ctl) {
    case IDC_BMPNAME:
      if (code == EN_CHANGE) OnNameChange();
      return TRUE;
    case IDC_BMPDISPLAY:
      OnDisplay();
      return TRUE;
    case IDC_BMPACCEPT:
      OnAccept();
      return TRUE;
    case IDC_BMPVIDEO:
      preview.SetFlags(TIconPreview::VideoWanted, IsDlgButtonChecked(handle, IDC_BMPVIDEO));
      return TRUE;
    case IDC_BMPCLOSE:
    case IDCANCEL:
      OnClose();
      return TRUE;
  }
  return FALSE;
}

// --- "Edit - Bitmap" ---

TEditBitmapDlg::TEditBitmapDlg()
    : TEditModeGroup(IDC_BMPMODIFY, IDC_BMPREMOVE), notes(0), preview(TIconPreview::FromBuffer),
      client() {}

// Also covers a dialog that ended without passing through Close.
TEditBitmapDlg::~TEditBitmapDlg() { FreeBitmapEntries(); }

// DeleteBitmap calls this through its checker argument before the record goes; the dialog becomes
// the owner of the refusal message.
short TEditBitmapDlg::CanDelete(DWORD address) { return CheckBitmapUnused(handle, address); }

// Raises the lock on the bitmap records to exclusive for the life of the dialog and then restores
// the earlier state. A lock that was already exclusive is neither taken nor freed here.
short TEditBitmapDlg::Run(HWND owner) {
  if (!UserDb.IsOpen()) return -1;
  if (VsRecLockStatus(BITMAP_RECORD, &lockState, UserDb.Area(), UserDb.DbNumber()) != 0) return -1;
  if (lockState != 'x') {
    if (VsRecLock(BITMAP_RECORD, 'x', UserDb.Area(), UserDb.DbNumber()) != 0) {
      // After a refused upgrade the earlier read lock is requested again, so the caller keeps what
      // it had.
      if (lockState == 'r') VsRecLock(BITMAP_RECORD, 'r', UserDb.Area(), UserDb.DbNumber());
      LockFailedMessage(IDS_KIND_BITMAPS, 'r');
      return -1;
    }
    tookLock = TRUE;
  }
  // Set before Execute because InitDialog changes it to -1 when the list cannot be filled.
  result = 1;
  Execute(owner, MAKEINTRESOURCE(IDD_EDITBITMAP), 0);
  if (tookLock) {
    // The exclusive lock is freed first and the read lock requested after, so another user can get
    // in between; that case returns -2.
    VsRecFree(BITMAP_RECORD, UserDb.Area(), UserDb.DbNumber());
    if (lockState == 'r' && VsRecLock(BITMAP_RECORD, 'r', UserDb.Area(), UserDb.DbNumber()) != 0)
      result = -2;
  }
  return result;
}

BOOL TEditBitmapDlg::InitDialog() {
  CenterOnScreen();
  notes.ClearChanged(TRUE);
  // Created here and not in the constructor because it needs the window handle.
  client.emplace(IDS_KIND_BITMAPS, handle);
  client->Start();
  preview.Attach(GetDlgItem(handle, IDC_BMPPREVIEW), Buffer());
  short r = FillBitmapList(FB_ALL, IDC_BMPLIST, handle);
  if (r == -1) {
    char format[96], text[128];
    LoadString(hInst, IDS_NOBITMAP, format, sizeof format);
    wsprintf(text, format, (LPCSTR)"");
    char caption[32];
    LoadString(hInst, IDS_DATABASE, caption, sizeof caption);
    DbMessageBox(handle, text, caption, MB_ICONINFORMATION);
  }
  // An empty library has just been reported; the other failures close the dialog without a further
  // message from here.
  if (r != 1) {
    result = -1;
    Close(FALSE);
    return TRUE;
  }
  SendDlgItemMessage(handle, IDC_BMPNAME, EM_LIMITTEXT, BITMAP_NAMEMAX, 0);
  ForceMode(1);
  UpdateButtons();
  return TRUE;
}

void TEditBitmapDlg::UpdateButtons() {
  BOOL any = selected >= 0;
  EnableWindow(GetDlgItem(handle, IDC_BMPNOTES), FALSE);  // the notes dialog is not here yet
  EnableWindow(GetDlgItem(handle, IDC_BMPRESTORE), FALSE);
  // In mode 2, removal, a selection is enough for Accept. In mode 1, renaming, it starts disabled
  // and OnNameChange enables it, so calling this during an edit turns it off again.
  EnableWindow(GetDlgItem(handle, IDC_BMPACCEPT), any && GetMode() == 2);
  EnableWindow(GetDlgItem(handle, IDC_BMPNAME), any && GetMode() == 1);
}

void TEditBitmapDlg::LoadSelection() {
  // Setting the text sends EN_CHANGE at once; the flag makes OnNameChange ignore it, so loading a
  // name does not count as an edit.
  loading = TRUE;
  SetDlgItemText(handle, IDC_BMPNAME, selected >= 0 ? selectedName : "");
  loading = FALSE;
  SetChanged(FALSE);
  UpdateButtons();
}

BOOL TEditBitmapDlg::Unsaved() { return IsModified() != 0; }

void TEditBitmapDlg::SetChanged(BOOL on) {
  SetModified(short(on));
  // Clearing the mark covers the notes too, while setting it leaves them alone.
  if (!on) notes.ClearChanged(TRUE);
}

void TEditBitmapDlg::OnSelect() {
  HWND list = GetDlgItem(handle, IDC_BMPLIST);
  short now = short(SendMessage(list, LB_GETCURSEL, 0, 0));
  if (now == selected) return;
  if (Unsaved() && ConfirmLoseChanges()) {
    SendMessage(list, LB_SETCURSEL, WPARAM(selected), 0);
    return;
  }
  // Cleared before the buffer is overwritten and set again after the read: SetFlags reacts only to
  // a change, so without this step the new picture would not be drawn.
  preview.SetFlags(TIconPreview::Picture, FALSE);
  selected = now;
  // Tells the list module which entry is meant; LoadSelectedBitmap and SelectedBitmapAddress take
  // no index of their own.
  SelectBitmapEntry(now);
  SendMessage(list, LB_GETTEXT, WPARAM(now), (LPARAM)selectedName);
  if (!LoadSelectedBitmap(Buffer())) {
    Close(FALSE);
    return;
  }
  preview.SetFlags(TIconPreview::Picture, TRUE);
  UpdateButtons();
  LoadSelection();
}

void TEditBitmapDlg::OnNameChange() {
  if (loading || GetMode() != 1 || selected < 0) return;
  char name[BITMAP_NAMEMAX + 2];
  GetDlgItemText(handle, IDC_BMPNAME, name, sizeof name);
  // The first difference from the stored name marks the change; an empty field alone does not.
  // Once marked, the state remains even if the old name is typed again.
  if (!Unsaved() && name[0] && lstrcmp(name, selectedName) != 0) SetChanged(TRUE);
  if (!Unsaved()) return;
  TrimBlanks(name);
  EnableWindow(GetDlgItem(handle, IDC_BMPRESTORE), TRUE);
  EnableWindow(GetDlgItem(handle, IDC_BMPACCEPT), name[0] != 0);
}

void TEditBitmapDlg::OnAccept() {
  // An address of 0 means no entry is selected, so there is nothing to do.
  DWORD address = SelectedBitmapAddress();
  if (!address) return;
  HWND list = GetDlgItem(handle, IDC_BMPLIST);
  if (GetMode() == 1) {
    char name[BITMAP_NAMEMAX + 1];
    GetDlgItemText(handle, IDC_BMPNAME, name, sizeof name);
    WORD r = RenameBitmap(handle, &notes, name, address);
    SetChanged(FALSE);
    if (r == 0) {
      Close(FALSE);
      return;
    }
    if (r == 0x8001) {
      // The list is sorted, so a renamed entry gets a new index, and the name is read back from
      // there. Renaming ASH to OAK, for example, can move it down past ELM.
      selected = MoveBitmapEntry(list, selected, name);
      if (selected >= 0) SendMessage(list, LB_GETTEXT, WPARAM(selected), (LPARAM)selectedName);
      LoadSelection();
    }
  } else if (GetMode() == 2) {
    // The dialog passes itself as the checker, so its CanDelete decides whether the record may go.
    WORD r = DeleteBitmap(*this, selectedName, address);
    if (r == 0) {
      Close(FALSE);
      return;
    }
    // The last bitmap is gone and nothing is left to edit, so the dialog closes with its normal
    // result.
    if (r == 1) {
      char format[96], text[128], caption[32];
      LoadString(hInst, IDS_NOBITMAP, format, sizeof format);
      wsprintf(text, format, (LPCSTR)"plus");
      LoadString(hInst, IDS_DATABASE, caption, sizeof caption);
      DbMessageBox(handle, text, caption, MB_ICONINFORMATION);
      Close(FALSE);
      return;
    }
    // Others remain: the entry leaves the list and the dialog returns to having no selection, with
    // picture and name cleared.
    if (r == 0x8001) {
      RemoveBitmapEntry(list, selected);
      selected = -1;
      selectedName[0] = 0;
      preview.SetFlags(TIconPreview::Picture, FALSE);
      UpdateButtons();
      LoadSelection();
    }
  }
  UpdateButtons();
}

// With ask FALSE unsaved edits are dropped without a question, as needed after an engine failure
// or a lock timeout.
void TEditBitmapDlg::Close(BOOL ask) {
  if (ask && Unsaved()) {
    if (IsWindowEnabled(GetDlgItem(handle, IDC_BMPACCEPT))) {
      int b = AskSaveChanges();
      if (b == IDCANCEL) return;
      if (b == IDYES) OnAccept();
      if (!handle || !IsWindow(handle)) return;
    } else if (ConfirmLoseChanges()) {
      return;
    }
  }
  // Stopped while the window it was created for still exists.
  if (client) client->Stop();
  preview.Release();
  FreeBitmapEntries();
  EndDialog(handle, result);
}

LRESULT TEditBitmapDlg::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return InitDialog();
    case CTLN_PAINT:
      if (wParam == IDC_BMPPREVIEW) preview.Paint((const PAINTSTRUCT*)lParam);
      return TRUE;
    case UM_LOCKTIMEOUT:
      // Ending the dialog lets Run free the exclusive lock, so an idle user does not block the
      // others.
      Close(FALSE);
      return TRUE;
    case WM_COMMAND:
      break;
    default:
      return FALSE;
  }
  // Each command counts as activity and restarts the idle time.
  if (client) client->ResetIdle();
  short ctl = short(LOWORD(wParam));
  short code = short(HIWORD(lParam));
  switch (ctl) {
    case IDC_BMPMODIFY:
    case IDC_BMPREMOVE:
      // Turns the button into a mode number, Modify 1 and Remove 2, so the two control ids must be
      // consecutive.
      if (code == BN_CLICKED) SetMode(short(ctl - IDC_BMPMODIFY + 1));
      return TRUE;
    case IDC_BMPLIST:
      if (code == LBN_SELCHANGE) OnSelect();
      return TRUE;
    case IDC_BMPNAME:
      if (code == EN_CHANGE) OnNameChange();
      return TRUE;
    case IDC_BMPRESTORE:
      LoadSelection();
      return TRUE;
    case IDC_BMPACCEPT:
      OnAccept();
      return TRUE;
    case IDC_BMPVIDEO:
      preview.SetFlags(TIconPreview::VideoWanted, IsDlgButtonChecked(handle, IDC_BMPVIDEO));
      return TRUE;
    case IDC_BMPCLOSE:
    case IDCANCEL:
      Close(TRUE);
      return TRUE;
  }
  return FALSE;
}

// --- menu commands ---

namespace {

// Checks the menu item of the size mode.
void CheckSizeMode(TAppWindow& app, short mode) {
  HMENU menu = GetMenu(app.GetHandle());
  if (!menu) return;
  // Relies on the three menu ids following each other in the order of the ISM values: mode 2
  // checks CM_ICON32 + 2 and unchecks the other two.
  for (short m = 0; m < 3; ++m)
    CheckMenuItem(menu, UINT(CM_ICON32 + m), MF_BYCOMMAND | (m == mode ? MF_CHECKED : MF_UNCHECKED));
}

// lParam -1: the mode was changed elsewhere; the menu follows.
void SizeCommand(TAppWindow& app, LPARAM lParam, short mode) {
  if (lParam != -1) SetIconSizeMode(mode, FALSE);
  CheckSizeMode(app, mode);
}

}  // namespace

void CmIcon32(TAppWindow& app, LPARAM lParam) { SizeCommand(app, lParam, ISM_32); }
void CmIcon16(TAppWindow& app, LPARAM lParam) { SizeCommand(app, lParam, ISM_16); }
void CmIconPoint(TAppWindow& app, LPARAM lParam) { SizeCommand(app, lParam, ISM_POINT); }

void CmBitmapAdd(TAppWindow& app, LPARAM) {
  if (!UserDb.IsOpen()) return;
  TAddBitmapDlg dialog;
  dialog.Run(app.GetHandle());
}

void CmBitmapEdit(TAppWindow& app, LPARAM) {
  if (!UserDb.IsOpen()) return;
  TEditBitmapDlg dialog;
  dialog.Run(app.GetHandle());
  // Runs whatever result the dialog gave, including when it could not start.
  app.EnableMenus(3);
}
