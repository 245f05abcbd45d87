// The overlay board library VW: the calls the program (by ordinal) and the installer (by name) make.
// Every call answers 0 when made before a successful VW_INIT or after VW_CLEANUP (except the set-up
// calls 1, 5, 6, 2 and VW_GETBRAVADOCONFIG). Ordinals in brackets.
#pragma once

#include "win/types.h"

// [1] Remembers the caller's configuration buffer (360 bytes); the settings live in it. 1.
WINAPI_DECL int VW_SETCONFIGBUF(LPBYTE buffer);
// [6] Reads the settings file (a DOS path): 1 loaded, 0 missing, unreadable or malformed (the
// settings are then unchanged).
WINAPI_DECL int VwLoadConfig(LPCSTR path);
// [5] Default settings: input 0, input-1 mode 0, flag 0, hue 128, the other adjustments 32. 1.
WINAPI_DECL int VW_SETDEFAULTCONFIGURATION(int reserved);
// [2] Starts the board: 1 ready, 0 not initialised, 2 no board, other values not detected.
WINAPI_DECL int VW_INIT(int reserved);
// [20] Key colour from a PALETTEINDEX value (the default palette's colour); [69] from an RGB. 1.
WINAPI_DECL int VwSetKeyIndex(DWORD palette_index);
WINAPI_DECL int VwSetKeyColor(DWORD rgb);
// [19] Accepted with (0, 0); no effect. 1.
WINAPI_DECL int VwOrdinal19(int a, int b);
// [18] The overlay rectangle in screen pixels. 1; 0 for a negative size.
WINAPI_DECL int VwSetOverlayRect(int x, int y, int width, int height, int reserved);
// [24] Keying on (1) or off (0). 1.
WINAPI_DECL int VwShowVideo(int show);
// [30] The adjustment 0-6 (hue, brightness, saturation, contrast, red, green, blue) as last set;
// 0 for another index. [29] Sets one; a bad index is ignored (0).
WINAPI_DECL int VwGetAdjustment(int index);
WINAPI_DECL int VwSetAdjustment(int index, int value);
// [35] The input 0-2; [34] selects one (another value is ignored, 0).
WINAPI_DECL int VwGetInput(void);
WINAPI_DECL int VwSelectInput(int input);
// [28] The input-1 mode (bit 0); [27] sets it (0 or 1).
WINAPI_DECL int VwGetInput1Mode(void);
WINAPI_DECL int VwSetInput1Mode(int mode);
// [26] The settings' flag, bit 0.
WINAPI_DECL int VwOrdinal26(void);
// [21] 1: captures the selected input's picture now and shows it; 0: live again. 1.
WINAPI_DECL int VwFreeze(int freeze);
// [64] Copies `count` rows from overlay row `row`, column x, `width` pixels each, of the frozen
// picture (the live one when not frozen) in the board's native format: 8-bit board 1 byte a pixel
// (3-3-2 colour index), 16-bit board 2 bytes (RGB 5-6-5, little-endian). Pixels outside the picture
// are black. Writes exactly width x bytes-per-pixel x count bytes. 1, or 0 for a bad argument.
WINAPI_DECL int VwReadRow(LPVOID buffer, int x, int row, int width, int count);
// [61] Converts `width` native pixels to 24-bit blue, green, red bytes; another depth does nothing
// (0). 1.
WINAPI_DECL int VwConvertRow(LPVOID source, LPVOID dest, int width, int depth);
// [3] Stops: uninitialised, video hidden, buffer forgotten. 1.
WINAPI_DECL int VW_CLEANUP(void);
// Bit 0 set for a 16-bit board.
WINAPI_DECL int VW_GETBRAVADOCONFIG(void);
