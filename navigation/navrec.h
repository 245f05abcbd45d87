// Stored records of the navigation index and the internal base that the navigation reads, as the
// engine returns them (packed, little-endian).
#pragma once

#include <windows.h>

#include <cstddef>

#pragma pack(push, 1)

// NAVIG_CELL: one frame grid of one scale, format and theme.
struct TNavigCell {
  enum { CornerLayout = 0x02, NoViewTest = 0x04, TimeCodeFrames = 0x08, Crosses180 = 0x20 };
  enum { OtherDiscs = 0x80 };
  DWORD key;              // scale code * 100000 + cell number
  float format;
  BYTE theme;
  BYTE flags;
  BYTE discFlags;         // OtherDiscs: the frames also exist on other discs (CELL_DISC records)
  char projection[59];    // parameters of a projection kind other than 1 and 2
  short datum;
  short kind;             // 1 UTM, 2 MTM
  LONG denominator;       // scale of the frames
  double origin[2];       // latitude, longitude of the grid's first place
  double step[2];
  char disc[10];
  LONG baseFrame;
  DWORD runs;             // address of the run record
};
static_assert(sizeof(TNavigCell) == 128);
static_assert(offsetof(TNavigCell, flags) == 9 && offsetof(TNavigCell, projection) == 11);
static_assert(offsetof(TNavigCell, datum) == 70 && offsetof(TNavigCell, denominator) == 74);
static_assert(offsetof(TNavigCell, origin) == 78 && offsetof(TNavigCell, step) == 94);
static_assert(offsetof(TNavigCell, disc) == 110 && offsetof(TNavigCell, baseFrame) == 120);
static_assert(offsetof(TNavigCell, runs) == 124);

// CELL_DISC: the same frames on another disc.
struct TCellDisc {
  char disc[10];
  LONG baseFrame;
  BYTE unused[4];
  DWORD cell;             // address of the NAVIG_CELL (key CELL_DISC_CELL)
};
static_assert(sizeof(TCellDisc) == 22 && offsetof(TCellDisc, cell) == 18);

// INDEX_INFO: the index's title and territory (read by field), start position and file list.
struct TIndexInfo {
  BYTE texts[222];
  short datum;
  double latLong[2];
  WORD code;
  float format;
  DWORD scaleFormat;      // address of the start SCALE_FORMAT
  BYTE theme;
  BYTE unused[2];
  char files[5][14];      // an empty name ends the list
};
static_assert(sizeof(TIndexInfo) == 323);
static_assert(offsetof(TIndexInfo, datum) == 222 && offsetof(TIndexInfo, latLong) == 224);
static_assert(offsetof(TIndexInfo, code) == 240 && offsetof(TIndexInfo, format) == 242);
static_assert(offsetof(TIndexInfo, scaleFormat) == 246 && offsetof(TIndexInfo, theme) == 250);
static_assert(offsetof(TIndexInfo, files) == 253);

// SCALE_FORMAT: one scale and format of the index.
struct TScaleFormat {
  WORD code;
  float format;
};
static_assert(sizeof(TScaleFormat) == 6);

// CALIBRATION of the internal base: the 52-byte key, then the frame rectangle.
struct TCalibration {
  BYTE key[52];
  WORD rect[4];           // left, top, right, bottom
};
static_assert(sizeof(TCalibration) == 60);

// CALIB_FORMAT: where a format's reference points appear in the map window.
struct TCalibFormat {
  float format;
  short width, height;
  short points[5][2];     // top-left, top-right, bottom-left, bottom-right, centre; x -1 not set
};
static_assert(sizeof(TCalibFormat) == 28 && offsetof(TCalibFormat, points) == 8);

// The calibration request of CM_CALIBRATE, handed back to the index loading as its start block.
struct TCalibRequest {
  short datum;
  double latLong[2];
  BYTE theme;
  DWORD scaleFormat;      // address of a SCALE_FORMAT, 0 none
};
static_assert(sizeof(TCalibRequest) == 23 && offsetof(TCalibRequest, theme) == 18);
static_assert(offsetof(TCalibRequest, scaleFormat) == 19);

#pragma pack(pop)
