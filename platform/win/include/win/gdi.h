// GDI of our Windows 3.1 API: device contexts, drawing objects, raster operations, drawing, regions,
// bitmaps and DIBs, palettes, text and printing, over the platform's framebuffer.
//
// Every call takes handles that are looked up on each use: a stale or wrong-type handle makes the
// call fail with its Windows 3.1 failure value (0, FALSE, CLR_INVALID, ERROR) and is counted
// (win::gdi_census().invalid_handles). Coordinates are Win16 logical coordinates (16-bit range);
// drawing is clipped analytically, so far-off coordinates cost nothing.
//
// A few calls that Windows 3.1 keeps in USER live here because they are pure drawing or DC
// management: GetDC, GetWindowDC, ReleaseDC (over the window hooks of winplat/screen.h), FillRect,
// FrameRect, InvertRect, DrawText, GrayString, LoadBitmap.
//
// Not provided (unused by the system): Arc, Pie, Chord, RoundRect, FloodFill, LineDDA, metafiles,
// GetBitmapBits / SetBitmapBits, AnimatePalette, banding.
#pragma once

#include "win/gdi_defs.h"

// Device contexts.
// A memory DC holding the 1 x 1 mono stock bitmap; it answers GetDeviceCaps for hdc's device (the
// display for NULL). 0 for a bad hdc.
WINAPI_DECL HDC CreateCompatibleDC(HDC hdc);
// "DISPLAY": a DC on the whole screen. Otherwise a printer of the machine file by device name
// (DEVMODE orientation honoured); 0 for an unknown device.
WINAPI_DECL HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR port, const void* init);
WINAPI_DECL HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR port, const void* init);
WINAPI_DECL BOOL DeleteDC(HDC hdc);
// A common DC of the window's client area (of the screen for NULL), attributes at their defaults;
// 0 while five common DCs are out. A CS_OWNDC window always gets its own DC.
WINAPI_DECL HDC GetDC(HWND hwnd);
WINAPI_DECL HDC GetWindowDC(HWND hwnd);
// 1 for a common DC of hwnd (given back) or an own DC (kept); 0 otherwise.
WINAPI_DECL int ReleaseDC(HWND hwnd, HDC hdc);
WINAPI_DECL int SaveDC(HDC hdc);
WINAPI_DECL BOOL RestoreDC(HDC hdc, int level);
WINAPI_DECL int GetDeviceCaps(HDC hdc, int index);

// Attributes.
WINAPI_DECL COLORREF SetTextColor(HDC hdc, COLORREF color);
WINAPI_DECL COLORREF GetTextColor(HDC hdc);
WINAPI_DECL COLORREF SetBkColor(HDC hdc, COLORREF color);
WINAPI_DECL COLORREF GetBkColor(HDC hdc);
WINAPI_DECL int SetBkMode(HDC hdc, int mode);
WINAPI_DECL int GetBkMode(HDC hdc);
WINAPI_DECL int SetROP2(HDC hdc, int rop2);
WINAPI_DECL int GetROP2(HDC hdc);
WINAPI_DECL int SetStretchBltMode(HDC hdc, int mode);
WINAPI_DECL int GetStretchBltMode(HDC hdc);
WINAPI_DECL int SetPolyFillMode(HDC hdc, int mode);
WINAPI_DECL int GetPolyFillMode(HDC hdc);
WINAPI_DECL UINT SetTextAlign(HDC hdc, UINT align);
WINAPI_DECL UINT GetTextAlign(HDC hdc);
WINAPI_DECL int SetTextCharacterExtra(HDC hdc, int extra);
WINAPI_DECL int GetTextCharacterExtra(HDC hdc);
WINAPI_DECL DWORD SetBrushOrg(HDC hdc, int x, int y);
WINAPI_DECL DWORD GetBrushOrg(HDC hdc);

// Mapping (MM_TEXT, MM_ISOTROPIC, MM_ANISOTROPIC). The DWORD forms pack x low, y high.
WINAPI_DECL int SetMapMode(HDC hdc, int mode);
WINAPI_DECL int GetMapMode(HDC hdc);
WINAPI_DECL DWORD SetViewportOrg(HDC hdc, int x, int y);
WINAPI_DECL DWORD SetWindowOrg(HDC hdc, int x, int y);
WINAPI_DECL DWORD GetViewportOrg(HDC hdc);
WINAPI_DECL DWORD GetWindowOrg(HDC hdc);
WINAPI_DECL DWORD SetViewportExt(HDC hdc, int x, int y);
WINAPI_DECL DWORD SetWindowExt(HDC hdc, int x, int y);
WINAPI_DECL DWORD GetViewportExt(HDC hdc);
WINAPI_DECL DWORD GetWindowExt(HDC hdc);
WINAPI_DECL BOOL LPtoDP(HDC hdc, LPPOINT points, int count);
WINAPI_DECL BOOL DPtoLP(HDC hdc, LPPOINT points, int count);

// Objects.
WINAPI_DECL HGDIOBJ GetStockObject(int id);
WINAPI_DECL HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
// TRUE for a stock object (kept) or a freed object; FALSE for an object selected into a DC or held
// by a SaveDC level (it stays), and for a bad handle.
WINAPI_DECL BOOL DeleteObject(HGDIOBJ obj);
WINAPI_DECL int GetObject(HGDIOBJ obj, int size, void* out);
WINAPI_DECL BOOL UnrealizeObject(HGDIOBJ obj);
WINAPI_DECL HPEN CreatePen(int style, int width, COLORREF color);
WINAPI_DECL HPEN CreatePenIndirect(const LOGPEN* lp);
WINAPI_DECL HBRUSH CreateSolidBrush(COLORREF color);
WINAPI_DECL HBRUSH CreateHatchBrush(int style, COLORREF color);
WINAPI_DECL HBRUSH CreatePatternBrush(HBITMAP hbm);
WINAPI_DECL HBRUSH CreateBrushIndirect(const LOGBRUSH* lb);
WINAPI_DECL HFONT CreateFont(int height, int width, int escapement, int orientation, int weight,
                             BYTE italic, BYTE underline, BYTE strike_out, BYTE charset,
                             BYTE out_precision, BYTE clip_precision, BYTE quality,
                             BYTE pitch_and_family, LPCSTR face);
WINAPI_DECL HFONT CreateFontIndirect(const LOGFONT* lf);
WINAPI_DECL HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel,
                                 const void* bits);
WINAPI_DECL HBITMAP CreateBitmapIndirect(const BITMAP* bm);
WINAPI_DECL HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);

// Palettes.
WINAPI_DECL HPALETTE CreatePalette(const LOGPALETTE* lp);
WINAPI_DECL HPALETTE SelectPalette(HDC hdc, HPALETTE hpal, BOOL force_background);
// 8-bit display: maps the DC's palette into the system palette (exact matches reused, free entries
// 10-245 taken first come, else the nearest); returns the entries newly taken. 0 otherwise.
WINAPI_DECL UINT RealizePalette(HDC hdc);
WINAPI_DECL UINT GetPaletteEntries(HPALETTE hpal, UINT start, UINT count, LPPALETTEENTRY out);
WINAPI_DECL UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, LPPALETTEENTRY out);
WINAPI_DECL UINT GetNearestPaletteIndex(HPALETTE hpal, COLORREF color);
WINAPI_DECL COLORREF GetNearestColor(HDC hdc, COLORREF color);

// Regions and clipping.
WINAPI_DECL HRGN CreateRectRgn(int left, int top, int right, int bottom);
WINAPI_DECL HRGN CreateRectRgnIndirect(const RECT* rc);
WINAPI_DECL HRGN CreatePolygonRgn(const POINT* points, int count, int fill_mode);
WINAPI_DECL HRGN CreatePolyPolygonRgn(const POINT* points, const int* counts, int polygons,
                                      int fill_mode);
WINAPI_DECL int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);
WINAPI_DECL int OffsetRgn(HRGN hrgn, int dx, int dy);
WINAPI_DECL void SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom);
WINAPI_DECL int GetRgnBox(HRGN hrgn, LPRECT rc);
WINAPI_DECL BOOL RectInRegion(HRGN hrgn, const RECT* rc);
WINAPI_DECL BOOL EqualRgn(HRGN a, HRGN b);
WINAPI_DECL BOOL PtInRegion(HRGN hrgn, int x, int y);
WINAPI_DECL BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr);
WINAPI_DECL BOOL FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int width, int height);
WINAPI_DECL BOOL InvertRgn(HDC hdc, HRGN hrgn);
WINAPI_DECL BOOL PaintRgn(HDC hdc, HRGN hrgn);
WINAPI_DECL int SelectClipRgn(HDC hdc, HRGN hrgn);
WINAPI_DECL int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
WINAPI_DECL int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
WINAPI_DECL int OffsetClipRgn(HDC hdc, int dx, int dy);
WINAPI_DECL int GetClipBox(HDC hdc, LPRECT rc);
WINAPI_DECL BOOL PtVisible(HDC hdc, int x, int y);
WINAPI_DECL BOOL RectVisible(HDC hdc, const RECT* rc);

// Lines and shapes.
WINAPI_DECL DWORD MoveTo(HDC hdc, int x, int y);
WINAPI_DECL BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old);
WINAPI_DECL BOOL LineTo(HDC hdc, int x, int y);
WINAPI_DECL DWORD GetCurrentPosition(HDC hdc);
WINAPI_DECL BOOL Polyline(HDC hdc, const POINT* points, int count);
WINAPI_DECL BOOL Polygon(HDC hdc, const POINT* points, int count);
WINAPI_DECL BOOL PolyPolygon(HDC hdc, const POINT* points, const int* counts, int polygons);
WINAPI_DECL BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
WINAPI_DECL BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
WINAPI_DECL int FillRect(HDC hdc, const RECT* rc, HBRUSH hbr);
WINAPI_DECL int FrameRect(HDC hdc, const RECT* rc, HBRUSH hbr);
WINAPI_DECL void InvertRect(HDC hdc, const RECT* rc);
WINAPI_DECL COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
WINAPI_DECL COLORREF GetPixel(HDC hdc, int x, int y);

// Blits.
WINAPI_DECL BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);
WINAPI_DECL BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xs, int ys,
                        DWORD rop);
WINAPI_DECL BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int xs, int ys,
                            int ws, int hs, DWORD rop);

// DIBs. The info block is a BITMAPINFO or a BITMAPCOREINFO, told apart by its first DWORD.
WINAPI_DECL HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init,
                                   const void* bits, const BITMAPINFO* info, UINT usage);
// Writes the colour table of the asked bit count and, when bits is not NULL, scans start ..
// start + lines - 1 (bottom-up); the header is left as given. Returns the scans.
WINAPI_DECL int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT lines, void* bits,
                          BITMAPINFO* info, UINT usage);
WINAPI_DECL int SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT lines, const void* bits,
                          const BITMAPINFO* info, UINT usage);
WINAPI_DECL int SetDIBitsToDevice(HDC hdc, int x, int y, int width, int height, int xs, int ys,
                                  UINT start_scan, UINT scans, const void* bits,
                                  const BITMAPINFO* info, UINT usage);
// The RT_BITMAP resource of a module: a 1-bit DIB whose table is black and white becomes a mono
// bitmap, any other a display-format one (default palette). 0 when the module has no such bitmap.
WINAPI_DECL HBITMAP LoadBitmap(HINSTANCE hinst, LPCSTR name);
WINAPI_DECL int StretchDIBits(HDC hdc, int x, int y, int width, int height, int xs, int ys,
                              int ws, int hs, const void* bits, const BITMAPINFO* info,
                              UINT usage, DWORD rop);

// Text.
WINAPI_DECL BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count);
WINAPI_DECL BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCSTR text,
                            UINT count, const int* dx);
WINAPI_DECL int DrawText(HDC hdc, LPCSTR text, int count, LPRECT rc, UINT format);
WINAPI_DECL DWORD GetTextExtent(HDC hdc, LPCSTR text, int count);
WINAPI_DECL BOOL GetTextExtentPoint(HDC hdc, LPCSTR text, int count, LPSIZE size);
WINAPI_DECL BOOL GetTextMetrics(HDC hdc, LPTEXTMETRIC tm);
WINAPI_DECL int GetTextFace(HDC hdc, int size, LPSTR face);
WINAPI_DECL BOOL GetCharWidth(HDC hdc, UINT first, UINT last, LPINT widths);
WINAPI_DECL BOOL GrayString(HDC hdc, HBRUSH hbr, GRAYSTRINGPROC proc, LPARAM data, int count,
                            int x, int y, int width, int height);

// Printing.
WINAPI_DECL int StartDoc(HDC hdc, const DOCINFO* info);
WINAPI_DECL int StartPage(HDC hdc);
WINAPI_DECL int EndPage(HDC hdc);
WINAPI_DECL int EndDoc(HDC hdc);
WINAPI_DECL int AbortDoc(HDC hdc);
WINAPI_DECL int SetAbortProc(HDC hdc, ABORTPROC proc);
WINAPI_DECL int Escape(HDC hdc, int escape, int count, LPCSTR in, void* out);
