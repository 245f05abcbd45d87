/*
 * Turns a point into sheet numbers from coarse to fine. The 1:50 000 text extends the 1:250 000
 * one and the 1:20 000 text extends that, so they must be built in this order. Only the 1:1 000
 * 000 text, made by Million, has a range test and can become noValue. For 45.5 N, 73.5 W the four
 * results are NL-18, 31H, 31H12 and 31H12-200-0102.
 */
#include "mapsheet.h"

#include <cmath>
#include <cstring>

// Truncation toward zero into a 16-bit integer.
static short T(double v) { return short(std::trunc(v)); }

static void Copy(char* out, const char* text) { lstrcpyn(out, text, MAPSHEET_TEXT); }

static void Million(double phi, double lambda, const char* names, const char* noValue, char* out) {
  if (phi < 40.0 || phi > 70.0 || lambda < -88.0 || lambda > -52.0) return Copy(out, noValue);
  int name = -1;
  if (phi >= 60 && phi <= 64) {
    if (lambda > -72 && lambda < -64) name = 0;
    else if (lambda > -80 && lambda < -72) name = 1;
    else if (lambda >= -88 && lambda < -80) name = 2;
  } else if (lambda > -60 && lambda <= -52) {
    if (phi >= 44 && phi <= 48) name = 3;
    else if (phi > 48 && phi <= 52) name = 4;
  }
  if (name >= 0) {
    if (!names) return Copy(out, noValue);
    // The 12-byte names need not end in a zero, so the copy has one byte more to hold it.
    char buf[MAPSHEET_NAME + 1];
    std::memcpy(buf, names + MAPSHEET_NAME * name, MAPSHEET_NAME);
    buf[MAPSHEET_NAME] = 0;
    return Copy(out, buf);
  }
  wsprintf(out, "N%c-%d", 'A' + T(phi / 4), T(lambda / 6 + 31));
}

void ComputeMapSheets(double phi, double lambda, const char* names, const char* noValue,
                      char texts[4][MAPSHEET_TEXT]) {
  Million(phi, lambda, names, noValue, texts[0]);

  double w = -lambda;
  short series = short(T((phi - 40) / 4) + 10 * T((w - 48) / 8));
  short a = T(phi - 4 * T(phi / 4));
  short b = T((w - 8 * T(w / 8)) / 2);
  short k = short(4 * a + b);
  // Letters snake through the rows: k 0 to 3 gives A to D going west, k 4 to 7 gives H down to E.
  // The sixteen numbers below turn the same way.
  char letter = char((k <= 3 || (k >= 8 && k <= 11)) ? 'A' + k : k + 68 - 2 * b);
  wsprintf(texts[1], "%d%c", series, letter);

  double m = (phi - T(phi)) * 60;
  short r = T(m / 15);
  short col = T((w - 2 * T(w / 2)) * 2);
  short t = short(4 * r + col);
  short number = short((t <= 3 || (t >= 8 && t <= 11)) ? t + 1 : 4 * r - col + 4);
  char digits[8];
  wsprintf(digits, "%d", number);
  wsprintf(texts[2], "%s%s", (LPSTR)texts[1], (LPSTR)digits);

  short r2 = T((m - 15 * T(m / 15)) / 7.5);
  double e = (w - T(w)) * 60;
  short c2 = T((e - 30 * T(e / 30)) / 15);
  short u = short(2 * r2 + c2);
  char suffix[] = "-200-0102";
  if (u == 2 || u == 3) suffix[6] = '2';
  if (u == 1 || u == 3) suffix[8] = '1';
  wsprintf(texts[3], "%s%s", (LPSTR)texts[2], (LPSTR)suffix);
}
