// The navigation engine's helpers beside TNavigIndexDb::GoTo: the run list of a cell, the
// calibration question and the calibration request that CM_CALIBRATE carries.
#pragma once

#include <windows.h>

class TInternalDb;
struct TNavPosition;

enum { RUN_LIST_END = 5555, RUN_LIST_MAX = 124 };

// The offset of the frame at row and column from the cell's base frame, walking a run list of at
// most capacity entries (row groups: a row count, the row's entries, 0; positive entries frames,
// negative ones places without a frame; 5555 ends the list). -1 when the place has no frame.
LONG RunListOffset(const short* runs, int capacity, short row, short column);

// The number of i16 entries of a run record type (FRAME_RUNS_2 ... FRAME_RUNS_124), 0 for others.
int RunCapacity(WORD recordType);

// Question 134 (Yes/No): TRUE for Yes.
BOOL AskCalibration(TInternalDb& internalBase);

// Posts CM_CALIBRATE to the main window with a calibration request {datum, latLong, theme, address
// of the current member of INDEX_SCALE_FORMATS}; lParam 0 when the set has no current member.
// The receiver owns the block and frees it with FreeCalibrationRequest.
void PostCalibrationRequest(short datum, const double latLong[2], BYTE theme);
void FreeCalibrationRequest(LPARAM block);
