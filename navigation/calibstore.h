// The calibration tool's side of the stored calibrations: the CALIBRATION record of a disc with
// its CALIB_FORMAT members in the internal base, and the formats of a disc in the navigation index
// (set VIDEODISC_FORMATS). The internal base is written outside a transaction.
#pragma once

#include <windows.h>

#include "navrec.h"

class TInternalDb;
class TNavigIndexDb;

// One format of a disc: its calibration frame and where its reference points lie.
struct TCalibItem {
  float format;
  LONG frame;          // the disc's calibration image for the format
  TCalibFormat image;  // points in map-window client pixels, x -1 not set
};

// A point whose x is -1 is not set.
inline BOOL IsPointSet(const short point[2]) { return point[0] != -1; }
// Width and height of the image from its four corners: (x2 + x4 - x1 - x3) / 2 and
// (y3 + y4 - y1 - y2) / 2, truncated.
void SetCalibSize(TCalibFormat& image);
// Widens rect {left, top, right, bottom} to the image's corners: left the least x of points 1 and
// 3, top the least y of points 1 and 2, right the greatest x of points 2 and 4, bottom the
// greatest y of points 3 and 4. Start from {0xFFFF, 0xFFFF, 0, 0}.
void EncloseCalibPoints(WORD rect[4], const TCalibFormat& image);

// The number of formats of the VIDEODISC record at disc (members of set 20003): -1 when the
// record or the set cannot be read.
short CountDiscFormats(TNavigIndexDb& index, DWORD disc);
// Reads the first count members of set 20003 of disc into items (format and frame; points not
// set): TRUE when all were read.
BOOL ReadDiscFormats(TNavigIndexDb& index, DWORD disc, TCalibItem* items, short count);

// The number of CALIB_FORMAT members of the CALIBRATION at address, -1 when it cannot be read.
short CountCalibFormats(TInternalDb& base, DWORD address);
// Reads the first count CALIB_FORMAT members of the CALIBRATION at address into the items'
// images, in set order: TRUE when all were read.
BOOL ReadCalibFormats(TInternalDb& base, DWORD address, TCalibItem* items, short count);
// Disconnects and deletes every CALIB_FORMAT member, then deletes the CALIBRATION itself: TRUE
// when all went, FALSE at the first engine failure (what was deleted stays deleted).
BOOL DeleteCalibration(TInternalDb& base, DWORD address);
// Writes the calibration of one disc: with *address non-zero the record is rewritten and its
// members rewritten in order with the items' images (their count must match); with 0 the record
// is created, owning one new CALIB_FORMAT per item, and *address receives it. The engine status:
// 0 (VS_OK) on success, else the first failing call's status (-1 for a member count that does
// not match).
int WriteCalibration(TInternalDb& base, DWORD* address, const TCalibration& record,
                     const TCalibItem* items, short count);
