// The board library VW.DLL, its calls taken by ordinal. The library is loaded with the program; each
// call answers 0 when the library or the entry is missing.
#pragma once

#include <windows.h>

namespace VwLib {

int SetConfigBuf(LPBYTE buffer);                                     // 1
int Init();                                                          // 2: 1 ready
int Cleanup();                                                       // 3
int SetDefaultConfiguration();                                       // 5
int LoadConfig(LPCSTR path);                                         // 6: 0 not loaded
int SetOverlayRect(int x, int y, int width, int height);             // 18
int KeyDone();                                                       // 19 (0, 0), after the key
int SetKeyIndex(DWORD paletteIndex);                                 // 20
int Freeze(int freeze);                                              // 21: 1 frozen, 0 live
int ShowVideo(int show);                                             // 24
int GetFlag();                                                       // 26: bit 0
int SetInput1Mode(int mode);                                         // 27
int GetInput1Mode();                                                 // 28: bit 0
int SetAdjustment(int index, int value);                             // 29
int GetAdjustment(int index);                                        // 30
int SelectInput(int input);                                          // 34
int GetInput();                                                      // 35: bits 0-1
int ConvertRow(LPVOID source, LPVOID dest, int width, int depth);    // 61: native to 24-bit
int ReadRow(LPVOID buffer, int x, int row, int width, int count);    // 64: native pixels
int SetKeyColor(DWORD rgb);                                          // 69

}  // namespace VwLib
