// GDI constants and structures of our Windows 3.1 API (values and layouts of Windows 3.1).
//
// In-memory structures (LOGPEN, LOGBRUSH, LOGFONT, BITMAP, TEXTMETRIC, DOCINFO) are natural C++
// with the Win16 field names; the stored ones (BITMAPFILEHEADER, BITMAPINFOHEADER, RGBQUAD, ...)
// are packed and checked byte for byte, because they live in files, records and the clipboard.
#pragma once

#include "win/types.h"

// Raster operations, binary (SetROP2).
#define R2_BLACK 1
// Each code less one is a truth table: bit (pen * 2 + destination) holds the result. R2_XORPEN is
// 7, so its table is 6, binary 0110, set only where pen and destination differ. Renumbering would
// break this relation.
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

// Raster operations, ternary (BitBlt, PatBlt, StretchBlt, StretchDIBits).
#define SRCCOPY 0x00CC0020UL
// The third byte is a truth table indexed by pattern * 4 + source * 2 + destination. SRCPAINT has
// 0xEE, clear only at indexes 0 and 4, where source and destination are both 0. The low word
// belongs to the code too, so compare the whole DWORD.
#define SRCPAINT 0x00EE0086UL
#define SRCAND 0x008800C6UL
#define SRCINVERT 0x00660046UL
#define SRCERASE 0x00440328UL
#define NOTSRCCOPY 0x00330008UL
#define NOTSRCERASE 0x001100A6UL
#define MERGECOPY 0x00C000CAUL
#define MERGEPAINT 0x00BB0226UL
#define PATCOPY 0x00F00021UL
#define PATPAINT 0x00FB0A09UL
#define PATINVERT 0x005A0049UL
#define DSTINVERT 0x00550009UL
#define BLACKNESS 0x00000042UL
#define WHITENESS 0x00FF0062UL

// Background modes, stretch modes, fill modes.
#define TRANSPARENT 1
#define OPAQUE 2
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
// Same values as BLACKONWHITE, WHITEONBLACK and COLORONCOLOR, under names that say what happens to
// the scans dropped in shrinking.
#define STRETCH_ANDSCANS 1
#define STRETCH_ORSCANS 2
#define STRETCH_DELETESCANS 3
#define ALTERNATE 1
#define WINDING 2

// Mapping modes.
#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

// Text alignment.
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
// Horizontal and vertical alignment are fields, not single flags. TA_CENTER (6) contains the
// TA_RIGHT bit and TA_BASELINE (24) the TA_BOTTOM bit, so mask with TA_CENTER or TA_BASELINE and
// compare the result.
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24

// ExtTextOut options.
#define ETO_GRAYED 1
#define ETO_OPAQUE 2
#define ETO_CLIPPED 4

// DrawText formats.
#define DT_TOP 0x0000
#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
// This and DT_BOTTOM take effect only together with DT_SINGLELINE.
#define DT_VCENTER 0x0004
#define DT_BOTTOM 0x0008
#define DT_WORDBREAK 0x0010
#define DT_SINGLELINE 0x0020
#define DT_EXPANDTABS 0x0040
// With this flag the high byte of the format word is the tab width, overlapping the flags from
// DT_NOCLIP to DT_INTERNAL. A width of 8 is 0x0800, the same bit as DT_NOPREFIX, so those flags
// cannot be combined with it.
#define DT_TABSTOP 0x0080
#define DT_NOCLIP 0x0100
#define DT_EXTERNALLEADING 0x0200
#define DT_CALCRECT 0x0400
#define DT_NOPREFIX 0x0800
#define DT_INTERNAL 0x1000

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
// Id 9 is not assigned, so a table indexed by stock id needs a gap here.
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16

// Object types (GetObjectType values are not in 3.1; these tag GetObject's answers internally).
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8

// Pens.
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6

// Brushes.
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_INDEXED 4
#define BS_DIBPATTERN 5
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

// Regions.
#define ERROR 0
// As a macro this replaces every later identifier spelled ERROR with 0, including enumerators in
// headers included after this one.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
// The first source minus the second, so operand order matters here, unlike for the three modes
// above.
#define RGN_DIFF 4
#define RGN_COPY 5

// A COLORREF built from red, green and blue has a zero top byte, so all ones cannot be mistaken
// for a colour, white (0x00FFFFFF) included.
#define CLR_INVALID 0xFFFFFFFFUL

// GetDeviceCaps indexes and values.
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMMARKERS 20
#define NUMFONTS 22
#define NUMCOLORS 24
#define PDEVICESIZE 26
#define CURVECAPS 28
#define LINECAPS 30
#define POLYGONALCAPS 32
#define TEXTCAPS 34
#define CLIPCAPS 36
#define RASTERCAPS 38
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define LOGPIXELSX 88
// Converts point sizes to pixels: points * LOGPIXELSY / 72, so 12 points at 96 per inch is 16
// pixels.
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108

// Whole values for TECHNOLOGY, not bits. They share the DT_ prefix and some numbers with the
// DrawText formats: DT_RASDISPLAY and DT_CENTER are both 1.
#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
#define DT_RASCAMERA 3
#define DT_CHARSTREAM 4
#define DT_METAFILE 5
#define DT_DISPFILE 6

#define CP_NONE 0
#define CP_RECTANGLE 1

#define RC_BITBLT 0x0001
#define RC_BANDING 0x0002
#define RC_SCALING 0x0004
#define RC_BITMAP64 0x0008
#define RC_GDI20_OUTPUT 0x0010
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_BIGFONT 0x0400
#define RC_STRETCHBLT 0x0800
#define RC_FLOODFILL 0x1000
#define RC_STRETCHDIB 0x2000

// Fonts.
#define LF_FACESIZE 32
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define OEM_CHARSET 255
#define OUT_DEFAULT_PRECIS 0
#define OUT_STRING_PRECIS 1
#define OUT_CHARACTER_PRECIS 2
#define OUT_STROKE_PRECIS 3
#define OUT_TT_PRECIS 4
#define OUT_DEVICE_PRECIS 5
#define OUT_RASTER_PRECIS 6
#define OUT_TT_ONLY_PRECIS 7
#define CLIP_DEFAULT_PRECIS 0
#define CLIP_CHARACTER_PRECIS 1
#define CLIP_STROKE_PRECIS 2
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define DEFAULT_PITCH 0
// Pitch sits in the low two bits and family in the high four, so one byte carries both:
// VARIABLE_PITCH | FF_SWISS is 0x22.
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50
// The sense is the reverse of the name: in tmPitchAndFamily this bit is set for a variable-pitch
// font and clear for a fixed one.
#define TMPF_FIXED_PITCH 0x01

// DIBs.
#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L
#define DIB_RGB_COLORS 0
// The colour table then holds 16-bit indexes into the DC's palette instead of RGBQUADs, so 256
// entries take 512 bytes rather than 1024.
#define DIB_PAL_COLORS 1
#define CBM_INIT 0x04L

// Palettes.
#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04

// Printing.
#define SP_NOTREPORTED 0x4000
#define SP_ERROR (-1)
#define SP_APPABORT (-2)
#define SP_USERABORT (-3)
#define SP_OUTOFDISK (-4)
#define SP_OUTOFMEMORY (-5)
#define NEWFRAME 1
#define ABORTDOC 2
#define NEXTBAND 3
#define SETCOLORTABLE 4
#define GETCOLORTABLE 5
#define FLUSHOUTPUT 6
#define DRAFTMODE 7
#define QUERYESCSUPPORT 8
#define SETABORTPROC 9
#define STARTDOC 10
#define ENDDOC 11
#define GETPHYSPAGESIZE 12
#define GETPRINTINGOFFSET 13
#define GETSCALINGFACTOR 14

#pragma pack(push, 1)

// Blue comes first, the reverse of PALETTEENTRY and of a COLORREF's bytes in memory, so entries
// must be converted field by field, not copied.
typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD, *LPRGBQUAD;

typedef struct tagRGBTRIPLE {
  BYTE rgbtBlue;
  BYTE rgbtGreen;
  BYTE rgbtRed;
} RGBTRIPLE, *LPRGBTRIPLE;

typedef struct tagBITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  // Counted from the start of the file. With a 40-byte info header and 256 RGBQUADs the bits begin
  // at 14 + 40 + 1024 = 1078.
  DWORD bfOffBits;
} BITMAPFILEHEADER, *LPBITMAPFILEHEADER;

typedef struct tagBITMAPCOREHEADER {
  DWORD bcSize;
  WORD bcWidth;
  WORD bcHeight;
  WORD bcPlanes;
  WORD bcBitCount;
} BITMAPCOREHEADER, *LPBITMAPCOREHEADER;

typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  // Sets the row size too: DIB scans are padded to 4 bytes, ((width * bits + 31) / 32) * 4. Five
  // pixels at 24 bits need 15 bytes and take 16.
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  // Zero means the full table for the bit count, so 256 entries at 8 bits, not an empty one.
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *LPBITMAPINFOHEADER;

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  // The first entry of a variable-length table. Allocate for the real count: 256 colours need 40 +
  // 1024 bytes, while sizeof(BITMAPINFO) covers just one.
  RGBQUAD bmiColors[1];
} BITMAPINFO, *LPBITMAPINFO;

typedef struct tagBITMAPCOREINFO {
  BITMAPCOREHEADER bmciHeader;
  RGBTRIPLE bmciColors[1];
} BITMAPCOREINFO, *LPBITMAPCOREINFO;

typedef struct tagPALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
} PALETTEENTRY, *LPPALETTEENTRY;

typedef struct tagLOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  // Holds palNumEntries entries in practice. For 256 the block is 4 + 256 * 4 = 1028 bytes,
  // against a sizeof of 8.
  PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *LPLOGPALETTE;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(RGBQUAD) == 4 && sizeof(RGBTRIPLE) == 3 && sizeof(PALETTEENTRY) == 4);
// Fails the build if the packing is lost: with natural alignment bfSize would move from offset 2
// to 4 and file headers would be misread.
static_assert(sizeof(BITMAPFILEHEADER) == 14 && offsetof(BITMAPFILEHEADER, bfSize) == 2 &&
              offsetof(BITMAPFILEHEADER, bfOffBits) == 10);
static_assert(sizeof(BITMAPCOREHEADER) == 12 && offsetof(BITMAPCOREHEADER, bcBitCount) == 10);
static_assert(sizeof(BITMAPINFOHEADER) == 40 && offsetof(BITMAPINFOHEADER, biBitCount) == 14 &&
              offsetof(BITMAPINFOHEADER, biCompression) == 16 &&
              offsetof(BITMAPINFOHEADER, biClrUsed) == 32);
static_assert(offsetof(BITMAPINFO, bmiColors) == 40 && offsetof(BITMAPCOREINFO, bmciColors) == 12);
static_assert(sizeof(LOGPALETTE) == 8 && offsetof(LOGPALETTE, palPalEntry) == 4);
#endif

typedef struct tagLOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;  // x is the width; y unused
  COLORREF lopnColor;
} LOGPEN, *LPLOGPEN;

typedef struct tagLOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  UINT_PTR lbHatch;  // hatch style, or the HBITMAP of a pattern brush
} LOGBRUSH, *LPLOGBRUSH;

typedef struct tagLOGFONT {
  // Negative asks for a character height, positive for a cell height that includes internal
  // leading, and 0 for a default size.
  SHORT lfHeight;
  SHORT lfWidth;
  SHORT lfEscapement;
  SHORT lfOrientation;
  SHORT lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  // The 32 bytes include the terminating zero, leaving 31 characters for the name.
  char lfFaceName[LF_FACESIZE];
} LOGFONT, *LPLOGFONT;

typedef struct tagBITMAP {
  SHORT bmType;
  SHORT bmWidth;
  SHORT bmHeight;
  // Rows of a device bitmap are padded to 16 bits, not to the 32 of a DIB: ten mono pixels take 2
  // bytes here and 4 there.
  SHORT bmWidthBytes;
  BYTE bmPlanes;
  BYTE bmBitsPixel;
  void* bmBits;
} BITMAP, *LPBITMAP;

typedef struct tagTEXTMETRIC {
  SHORT tmHeight;
  // Measured from the baseline up; together with tmDescent it makes tmHeight.
  SHORT tmAscent;
  SHORT tmDescent;
  SHORT tmInternalLeading;
  SHORT tmExternalLeading;
  SHORT tmAveCharWidth;
  SHORT tmMaxCharWidth;
  SHORT tmWeight;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
  SHORT tmOverhang;
  SHORT tmDigitizedAspectX;
  SHORT tmDigitizedAspectY;
} TEXTMETRIC, *LPTEXTMETRIC;

typedef struct tagDOCINFO {
  SHORT cbSize;
  LPCSTR lpszDocName;
  LPCSTR lpszOutput;
} DOCINFO, *LPDOCINFO;

// Printer set-up as COMMDLG hands it over; only dmOrientation is read.
#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2
#define CCHDEVICENAME 32
// Declared after the packing is popped and without size checks, so its layout follows the
// compiler's alignment; don't read it as raw bytes from a file.
typedef struct tagDEVMODE {
  char dmDeviceName[CCHDEVICENAME];
  UINT dmSpecVersion;
  UINT dmDriverVersion;
  UINT dmSize;
  UINT dmDriverExtra;
  DWORD dmFields;
  SHORT dmOrientation;
  SHORT dmPaperSize;
  SHORT dmPaperLength;
  SHORT dmPaperWidth;
  SHORT dmScale;
  SHORT dmCopies;
  SHORT dmDefaultSource;
  SHORT dmPrintQuality;
  SHORT dmColor;
  SHORT dmDuplex;
} DEVMODE, *LPDEVMODE;

// Called during printing; a nonzero return lets the job continue and 0 cancels it.
typedef BOOL (*ABORTPROC)(HDC, int);
// Draws the string for GrayString, receiving the DC to draw on, the caller's data value and the
// character count.
typedef BOOL (*GRAYSTRINGPROC)(HDC, LPARAM, int);
