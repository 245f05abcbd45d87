// A picture read from a BMP file, held as a device bitmap with its logical palette.
#pragma once

#include <windows.h>

// Status of the last read: 0 no file named, 1 read, 2 cannot be opened, 3 not a BMP file.
enum { BMP_NONE = 0, BMP_READ = 1, BMP_NOFILE = 2, BMP_NOTBMP = 3 };
extern short BmpReadStatus;

class TBmpPicture {
 public:
  TBmpPicture() = default;
  ~TBmpPicture();
  TBmpPicture(const TBmpPicture&) = delete;
  TBmpPicture& operator=(const TBmpPicture&) = delete;

  // 1 a BMP file, 2 cannot be opened, 3 not a BMP file (message 40 shown).
  static short Test(LPCSTR path);
  // Reads the file into a device bitmap and its palette (the previous ones released first): 1 when
  // the picture was made. Also sets BmpReadStatus.
  short Load(LPCSTR path);
  // Stretches the whole picture to {left, top} with right and bottom as width and height: the
  // StretchBlt result, 0 without DC or picture.
  BOOL Draw(HDC hdc, const RECT& rect);
  // A logical palette for a packed picture (header, colour table, pixels), 0 when none applies.
  static HPALETTE MakePalette(const BYTE* picture);
  // Why a picture is missing, for a status: into buffer (at least 256 bytes).
  static LPSTR ErrorText(short status, LPCSTR path, LPSTR buffer);

  short Width() const { return width; }
  short Height() const { return height; }
  HBITMAP Bitmap() const { return bitmap; }
  HPALETTE Palette() const { return palette; }

 private:
  void Release();

  HGLOBAL block = 0;
  short width = 0, height = 0;
  HBITMAP bitmap = 0;
  HPALETTE palette = 0;
};

// The bytes of the colour table that follows a picture header, or -1 for a header size that is
// neither the 12-byte core header nor one of more than 15 bytes.
long BmpColorTableSize(const BYTE* header);
