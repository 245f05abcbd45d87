// The bitmap dialogs: "Add - Bitmap" (103) imports a BMP file shrunk to the two icon pictures,
// "Edit - Bitmap" (111) renames bitmaps, edits their notes and removes them; both show the two
// pictures in a TIconPreview.
// Gaps: the Notes button (the notes dialog 130 belongs to the notes module) stays disabled.
#pragma once

#include <windows.h>

#include <optional>

#include "bitmaps.h"
#include "dblock.h"
#include "dbsvc.h"
#include "editmode.h"
#include "winbase.h"

class TAppWindow;

// The packed picture of a BMP file (the file without its 14-byte header) in a fixed global block
// the caller frees with GlobalFree(GlobalHandle(p)); nullptr when the file cannot be opened
// (message 39), is no BMP (message 40) or memory is short (no message).
BYTE* ReadBmpFile(LPCSTR path);
// The pixels of a packed picture: after its header and colour table. A header of another size
// than 12 or more than 15 bytes shows message 40 and takes no colour table.
BYTE* DibBits(BYTE* picture, LPCSTR path);
// The picture at path shrunk into the two memory bitmaps (selected into mem32 and mem16) through
// the DC of control: TRUE when done.
BOOL ShrinkBmpFile(LPCSTR path, HWND control, HDC mem32, HDC mem16);

// The two pictures in a SculpaStatic control.
class TIconPreview {
 public:
  enum {
    OwnBitmaps = 1, FromBuffer = 2, Invalidate = 4, LaidOut = 8, Picture = 16, Repaint = 32,
    VideoWanted = 64, VideoPainted = 128,
  };
  explicit TIconPreview(WORD flags) : flags(flags) {}
  ~TIconPreview() { Release(); }
  TIconPreview(const TIconPreview&) = delete;
  TIconPreview& operator=(const TIconPreview&) = delete;

  // Lays the pictures out in control (detached when it is narrower than 54 or lower than 36);
  // buffer for buffer mode. TRUE when laid out.
  BOOL Attach(HWND control, const TBitmapData* buffer);
  // Paints the pictures (ps: the control's paint request, or none).
  void Paint(const PAINTSTRUCT* ps);
  void SetFlags(WORD bits, BOOL on);
  void Release();
  WORD Flags() const { return flags; }
  HDC Dc32() const { return dc32; }
  HDC Dc16() const { return dc16; }
  HBITMAP Bitmap32() const { return bitmap32; }
  HBITMAP Bitmap16() const { return bitmap16; }
  HWND Control() const { return control; }
  POINT At32() const { return at32; }
  POINT At16() const { return at16; }

 private:
  void InvalidatePictures(BOOL erase);
  HWND control = 0;
  POINT at32 = {0, 0}, at16 = {0, 0};
  HBITMAP bitmap32 = 0, bitmap16 = 0;
  const TBitmapData* buffer = nullptr;
  HBITMAP old32 = 0, old16 = 0;
  HDC dc32 = 0, dc16 = 0;
  WORD flags;
};

class TAddBitmapDlg : public TBitmapBuffer, public TDirListDlg {
 public:
  TAddBitmapDlg();
  // Runs dialog 103: 1.
  short Run(HWND owner);
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  enum { Modified = 1 };
  BOOL InitDialog();
  void OnFileSelect();
  void OnDisplay();
  void OnNameChange();
  BOOL OnAccept();
  void OnClose();
  BOOL UnsavedWork();
  void FillFiles();

  TNotes notes;
  TIconPreview preview;
  char pattern[16];
  char baseName[13];
  short selected = -1;
  WORD flags = 0;
};

class TEditBitmapDlg : public TBitmapBuffer, public TModalDlg, public TEditModeGroup {
 public:
  TEditBitmapDlg();
  ~TEditBitmapDlg() override;
  // Runs dialog 111: 1, -1 when it could not start, -2 when the earlier read lock could not be
  // had again.
  short Run(HWND owner);
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  short CanDelete(DWORD address) override;
  short CanChangeMode(short) override { return 1; }
  void ModeChanged() override { UpdateButtons(); }
  void RefreshDialog() override { LoadSelection(); }
  HWND GetDialog() override { return handle; }
  void UpdateButtons();
  void LoadSelection();

 private:
  BOOL InitDialog();
  void OnSelect();
  void OnNameChange();
  void OnAccept();
  void Close(BOOL ask);
  BOOL Unsaved();
  void SetChanged(BOOL on);

  TNotes notes;
  TIconPreview preview;
  std::optional<TLockClient> client;  // made with the dialog's window
  char lockState = 'f';
  BOOL tookLock = FALSE;
  short selected = -1;
  char selectedName[18] = {};
  BOOL loading = FALSE;
};

// Menu commands CM_BITMAPADD, CM_BITMAPEDIT and the size modes CM_ICON32, CM_ICON16, CM_ICONPOINT.
void CmBitmapAdd(TAppWindow& app, LPARAM);
void CmBitmapEdit(TAppWindow& app, LPARAM);
void CmIcon32(TAppWindow& app, LPARAM lParam);
void CmIcon16(TAppWindow& app, LPARAM lParam);
void CmIconPoint(TAppWindow& app, LPARAM lParam);
