// Map sheet numbers of a point at 1:1 000 000, 1:250 000, 1:50 000 and 1:20 000, as the Map Sheets
// window shows them.
#pragma once

#include <windows.h>

enum { MAPSHEET_TEXT = 20, MAPSHEET_NAMES = 5, MAPSHEET_NAME = 12 };

// Fills the four texts for latitude phi and longitude lambda (degrees, datum 0). names holds the five
// 12-byte names of combined 1:1 000 000 sheets (RCDATA 77), or is 0 when the resource is missing;
// noValue is the text of a field that has no number (outside 40-70 N, 88-52 W at 1:1 000 000).
void ComputeMapSheets(double phi, double lambda, const char* names, const char* noValue,
                      char texts[4][MAPSHEET_TEXT]);
