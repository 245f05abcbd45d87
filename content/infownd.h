// The information windows of the current feature: one modeless window per kind of information
// (notes, attributes, BMP picture, external file, videodisc images), each with its link part that
// the information set and the palette's indicator use.
#pragma once

#include <windows.h>

#include "bmppict.h"
#include "winbase.h"

class TInfoSet;

// The link part of an information window, chained in one global list (newest first).
class TInfoLink {
 public:
  TInfoLink(TInfoSet* owner, short toolId);
  virtual ~TInfoLink();
  TInfoLink(const TInfoLink&) = delete;
  TInfoLink& operator=(const TInfoLink&) = delete;

  virtual void Open() = 0;
  virtual void Refresh() = 0;
  virtual BOOL HasLink() = 0;
  virtual short Hwnd() = 0;
  virtual void RemoveLink() = 0;
  virtual WORD IndicatorBitmap() = 0;
  virtual WINDOWPLACEMENT& Placement() = 0;

  short ToolId() const { return toolId; }
  TInfoLink* Next() const { return next; }
  static TInfoLink* Head();

 protected:
  TInfoSet* owner;
  TInfoLink* next = nullptr;
  short toolId;
};

// The launched application of an external file: the shell's instance (or error code), the task
// that opened it, the window active after the opening.
struct TLaunchedApp {
  WORD instance = 0;
  WORD task = 0;
  WORD window = 0;
};

class TInfoWindow : public TModelessDlg, public TInfoLink {
 public:
  TInfoWindow(TInfoSet* owner, short toolId) : TModelessDlg(1, 0), TInfoLink(owner, toolId) {}
  // Closes the window.
  ~TInfoWindow() override;
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override { return DlgProc(message, wParam, lParam); }
  virtual LRESULT DlgProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual void Close();
  void Create(LPCSTR templateName, LONG parameter) override;
  // Beeps without the information; focuses an open window; else opens it over the main window.
  void Open() override;
  short Hwnd() override { return open; }
  void Refresh() override {}
  virtual void OnDestroy();
  virtual void Layout() = 0;
  virtual WORD DialogId() = 0;
  virtual void OnInitDialog() {}
  virtual void OnCommand(WORD, LPARAM) {}
  virtual void OnMove();
  virtual void OnGetMinMaxInfo(MINMAXINFO*) {}
  virtual void OnSize(WORD type);
  virtual void OnDrawItem(WORD, const PAINTSTRUCT*) {}

  // Lays the controls out, focuses the window and shows it without activating it.
  void Show();
  BOOL IsOpen() const { return open != 0; }

 protected:
  // The opening common to the windows: content, then the placement (filled by DefaultPlacement
  // the first time), then Show.
  void OpenContent();
  // Fills the class's placement when none was saved yet.
  virtual void DefaultPlacement(WINDOWPLACEMENT& wp);
  // The current feature of the set, 0 for none.
  DWORD Element() const;
  DWORD ElementLayer() const;
  // Moves control id to r (client coordinates).
  void Place(short id, const RECT& r);
  void InsetClient(RECT& r, int inset);

  short initialising = 0;
  short open = 0;
};

class TNotesInfoWnd : public TInfoWindow {
 public:
  explicit TNotesInfoWnd(TInfoSet* owner) : TInfoWindow(owner, 6419) {}
  BOOL HasLink() override;
  void RemoveLink() override;
  WORD IndicatorBitmap() override { return 92; }
  WINDOWPLACEMENT& Placement() override { return placement; }
  WORD DialogId() override { return 118; }
  void Refresh() override;
  void Layout() override;
  void OnInitDialog() override { OpenContent(); }
  void OnGetMinMaxInfo(MINMAXINFO* mm) override { mm->ptMinTrackSize = {120, 120}; }
  static WINDOWPLACEMENT placement;

 protected:
  void DefaultPlacement(WINDOWPLACEMENT& wp) override;
};

class TAttributesInfoWnd : public TInfoWindow {
 public:
  explicit TAttributesInfoWnd(TInfoSet* owner) : TInfoWindow(owner, 6420) {}
  BOOL HasLink() override { return Element() != 0; }
  void RemoveLink() override {}
  WORD IndicatorBitmap() override { return 93; }
  WINDOWPLACEMENT& Placement() override { return placement; }
  WORD DialogId() override { return 115; }
  void Refresh() override;
  void Layout() override {}
  void OnInitDialog() override { OpenContent(); }
  void OnCommand(WORD id, LPARAM) override;
  void OnDrawItem(WORD id, const PAINTSTRUCT* ps) override;
  static WINDOWPLACEMENT placement;

 protected:
  void DefaultPlacement(WINDOWPLACEMENT& wp) override;
};

class TImageInfoWnd : public TInfoWindow {
 public:
  explicit TImageInfoWnd(TInfoSet* owner) : TInfoWindow(owner, 6421) {}
  BOOL HasLink() override;
  void RemoveLink() override;
  WORD IndicatorBitmap() override { return 94; }
  WINDOWPLACEMENT& Placement() override { return placement; }
  WORD DialogId() override { return 116; }
  void Refresh() override;
  void Layout() override;
  void OnInitDialog() override;
  void OnGetMinMaxInfo(MINMAXINFO* mm) override { mm->ptMinTrackSize = {120, 120}; }
  void OnDrawItem(WORD id, const PAINTSTRUCT* ps) override;
  TBmpPicture& Picture() { return picture; }
  static WINDOWPLACEMENT placement;

 protected:
  void DefaultPlacement(WINDOWPLACEMENT& wp) override;

 private:
  TBmpPicture picture;
  char path[96] = "";
};

class TFileInfoWnd : public TInfoWindow {
 public:
  explicit TFileInfoWnd(TInfoSet* owner) : TInfoWindow(owner, 6422) {}
  ~TFileInfoWnd() override;
  BOOL HasLink() override;
  void RemoveLink() override;
  WORD IndicatorBitmap() override { return 95; }
  WINDOWPLACEMENT& Placement() override { return placement; }
  WORD DialogId() override { return 117; }
  void Refresh() override;
  void Layout() override {}
  void OnInitDialog() override { OpenContent(); }
  void OnCommand(WORD id, LPARAM) override;
  void OnDestroy() override;
  void OnDrawItem(WORD id, const PAINTSTRUCT* ps) override;
  TLaunchedApp& Launched() { return launched; }
  LPCSTR Message() const { return message; }
  static WINDOWPLACEMENT placement;

 protected:
  void DefaultPlacement(WINDOWPLACEMENT& wp) override;

 private:
  char message[110] = "";
  TLaunchedApp launched;
};

class TVideoInfoWnd : public TInfoWindow {
 public:
  explicit TVideoInfoWnd(TInfoSet* owner) : TInfoWindow(owner, 6423) {}
  BOOL HasLink() override;
  void RemoveLink() override;
  WORD IndicatorBitmap() override { return 96; }
  WINDOWPLACEMENT& Placement() override { return placement; }
  WORD DialogId() override { return 121; }
  void Refresh() override;
  void Layout() override {}
  void OnInitDialog() override { OpenContent(); }
  void OnCommand(WORD id, LPARAM) override;
  static WINDOWPLACEMENT placement;

 protected:
  void DefaultPlacement(WINDOWPLACEMENT& wp) override;
};

// Shortens a DOS path to fit width pixels on hdc (DrawText DT_CALCRECT, DT_WORDBREAK, DT_CENTER):
// its first three characters, "..." and the rest from a later backslash on.
void ShortenPath(HDC hdc, LPSTR path, int width);
// Opens the linked file with its application, or brings the application started before forward:
// TRUE when the application runs.
BOOL OpenLinkedFile(LPCSTR path, TLaunchedApp& app);
// Asks the application started for the record to close; the record is cleared.
void CloseLinkedFile(TLaunchedApp& app);
