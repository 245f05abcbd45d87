// Number, angle and coordinate texts by the number format of WIN.INI [intl] and the scale shown.
//
// Scales and modes: a positive value is a scale denominator; -1 means a UTM central meridian, -2 an
// MTM central meridian. Degree fields are i16 {degrees, minutes, seconds, 1/10000 seconds} for the
// latitude then the longitude; a degree field of 0x7FFF / 0x8000 (DMS_PLUS_ZERO / DMS_MINUS_ZERO)
// stands for +0 / -0 so that the sign of 0° 30' S survives.
#pragma once

#include <windows.h>

enum : short { DMS_PLUS_ZERO = 0x7FFF, DMS_MINUS_ZERO = short(0x8000) };
enum : LONG { SCALE_UTM_CM = -1, SCALE_MTM_CM = -2 };

// Replaces the first '.' by the decimal character and groups the integer part by the thousands
// separator; into out, or back into text when out is 0. Returns out or text.
char* FormatNumberIntl(char* text, char* out);
// Rounds {latitude, longitude} in degrees to the step of seconds the scale or mode gives.
void RoundSeconds(double values[2], LONG scale);
// Splits {latitude, longitude} into degree fields and, when out is given, prints them into two
// 24-byte texts (out and out + 24); hemispheres non-zero adds the letters N/S and E/O.
void DegreesToDms(const double values[2], short fields[8], char* out, LONG scale, short hemispheres);
// Rounds projected {x, y} to the step the scale gives, in metres (metres non-zero) or feet.
void RoundProjected(double values[2], short metres, LONG scale);
// Degree fields to {latitude, longitude}: -1, or with check the index (0-6) of the first field out
// of range (after showing its message). A ±0 degree marker is rewritten to 0 by the check.
short DmsToDegrees(double values[2], short fields[8], short check);
// Signed degrees of a text such as "45N" (the default hemisphere of the preferences when the last
// character is no hemisphere letter); 0 becomes DMS_PLUS_ZERO or DMS_MINUS_ZERO.
short ParseHemisphere(const char* text, short longitude);
// OpenFile that shows "Unable to open file" on failure (not for a missing file under OF_PROMPT).
HFILE OpenFileChecked(const char* name, short style, OFSTRUCT* of);

// Removes leading blanks (a text of blanks then "0" becomes empty) and trailing blanks.
void TrimBlanks(char* text);
void AddBackslash(char* text);
void RemoveBackslash(char* text);
// Unlocks a local block as often as its lock count says.
void UnlockLocalAll(HLOCAL h);
LONG StrToLong(const char* text);
