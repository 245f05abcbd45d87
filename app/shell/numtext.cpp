/*
 * Converts between numbers and the texts users read or type: grouped numbers, degrees with minutes
 * and seconds, projected coordinates and hemisphere letters. DegreesToDms rounds through
 * RoundSeconds before it splits a value into fields, and DmsToDegrees turns such fields back into
 * degrees, both sharing the two zero markers that carry the sign of a zero degree. Separators and
 * default hemispheres come from the global Preferences, so these must be loaded first. Error
 * messages are composed in the shared TextBuffer and overwrite what it held.
 */
#include "numtext.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framewk.h"
#include "msgbuf.h"
#include "prefs.h"
#include "../../resources/vokres.h"

// The decimal character is replaced in text itself, even when out is given. Without out, text
// needs room for the separators added to it.
char* FormatNumberIntl(char* text, char* out) {
  char* dot = std::strchr(text, '.');
  if (dot) *dot = Preferences.decimal;
  char* target = out ? out : text;
  if (!Preferences.thousands) {
    if (out) lstrcpy(out, text);
    return target;
  }
  char result[128];
  size_t len = std::strlen(text);
  // Below 80 characters the result, with at most one separator for every three digits, fits in the
  // 128 bytes; longer texts are left ungrouped.
  if (len >= 80) {
    if (out) lstrcpy(out, text);
    return target;
  }
  const char* end = dot ? dot : text + len;
  const char* digits = text;
  size_t r = 0;
  // A sign is not part of the groups.
  if (*digits == '-' || *digits == '+') result[r++] = *digits++;
  size_t n = size_t(end - digits);
  // Length of the leading group, 1 to 3 digits: for 1234567 n is 7, first is 1, and separators go
  // in before the digits at index 1 and 4.
  size_t first = n ? (n - 1) % 3 + 1 : 0;
  for (size_t i = 0; i < n; ++i) {
    if (i >= first && (i - first) % 3 == 0) result[r++] = Preferences.thousands;
    result[r++] = digits[i];
  }
  std::strcpy(result + r, end);
  lstrcpy(target, result);
  return target;
}

// The step in seconds for a scale or mode.
static double SecondsStep(LONG m) {
  // The modes are negative and must be caught before the table, where they would fall through to
  // the finest step.
  if (m == SCALE_UTM_CM) return 3600;
  if (m == SCALE_MTM_CM) return 60;
  static const struct {
    LONG from;
    double step;
  } steps[] = {{5000000, 60},  {1000000, 10},  {250000, 2},   {100000, 1},
               {50000, 0.5},   {15000, 0.25},  {10000, 0.1},  {2000, 0.025},
               {500, 0.01},    {200, 0.003}};
  // The bounds descend, so the first one not above m decides: 60000 passes 100000 and stops at
  // 50000, a step of 0.5 seconds.
  for (auto s : steps)
    if (m >= s.from) return s.step;
  return 0.001;
}

// Rounds the absolute value and restores the sign, so north and south, or east and west, round
// alike. At scale 1000000 the step is 10 seconds: 45.5083 is 163829.88 seconds, becomes 163830 and
// returns as 45° 30' 30".
void RoundSeconds(double values[2], LONG m) {
  double s = SecondsStep(m);
  for (int i = 0; i < 2; ++i) {
    double v = values[i], a = std::fabs(v);
    double d = std::floor(a), f = (a - d) * 60;
    double minutes = std::floor(f), seconds = (f - minutes) * 60;
    if (seconds >= 60) {
      seconds -= 60;
      minutes += 1;
    }
    double t = d * 3600 + minutes * 60 + seconds;
    // Rounding the total in seconds, not the seconds field alone, lets a carry run on into minutes
    // and degrees.
    t = s * std::floor(0.5 + t / s);
    d = std::floor(t / 3600);
    double rest = t - d * 3600;
    minutes = std::floor(rest / 60);
    seconds = rest - minutes * 60;
    double r = d + minutes / 60 + seconds / 3600;
    values[i] = v < 0 ? -r : r;
  }
}

static int SecondsDecimals(LONG m) {
  if (m < 0 || m >= 100000) return 0;
  if (m >= 50000) return 1;
  if (m >= 5000) return 2;
  if (m >= 1000) return 3;
  return 4;
}

void DegreesToDms(const double in[2], short fields[8], char* out, LONG m, short hemispheres) {
  double values[2] = {in[0], in[1]};
  if (m != 0) RoundSeconds(values, m);
  for (int i = 0; i < 2; ++i) {
    double v = values[i];
    short* f = fields + 4 * i;
    double a = std::fabs(v);
    // Truncation keeps the sign in deg except between -1 and 1, where deg is 0; the marker stands
    // in for the lost sign when hemispheres are asked for.
    long deg = long(std::trunc(v));
    bool marker = deg == 0 && v != 0 && hemispheres;
    double frac = (a - std::fabs(double(deg))) * 60;
    long minutes = long(std::floor(frac));
    double rest = (frac - minutes) * 60;
    long seconds = long(std::floor(rest));
    long tt = long(std::floor((rest - seconds) * 10000 + 0.5));
    // Rounding to 1/10000 second can fill a unit, so the carry is passed up through seconds,
    // minutes and degrees in that order.
    if (tt >= 10000) tt -= 10000, ++seconds;
    if (seconds >= 60) seconds -= 60, ++minutes;
    bool carryDegree = minutes >= 60;
    if (carryDegree) minutes -= 60;
    if (carryDegree) {
      // A carry out of zero degrees gives 1 or -1, which holds its own sign, so the marker is
      // dropped.
      if (marker) marker = false, deg = v < 0 ? -1 : 1;
      else deg += v < 0 ? -1 : 1;
    }
    f[0] = marker ? short(v >= 0 ? DMS_PLUS_ZERO : DMS_MINUS_ZERO) : short(deg);
    f[1] = short(minutes);
    f[2] = short(seconds);
    f[3] = short(tt);
    if (!out) continue;

    char* text = out + 24 * i;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%2d\xB0%02d'%s%1.*f\"", marker ? 0 : int(std::labs(deg)),
                  int(minutes), seconds < 10 ? "0" : "", SecondsDecimals(m),
                  seconds + tt / 10000.0);
    // snprintf writes a point here; the text must show the user's decimal character.
    for (char* p = buf; *p; ++p)
      if (*p == '.') *p = Preferences.decimal;
    if (hemispheres && v != 0) {
      // Central meridians were already rounded to whole degrees or whole minutes, so cutting the
      // text after that unit loses nothing: a longitude of -75 under SCALE_UTM_CM reads 75° O.
      if (m == SCALE_UTM_CM) *(std::strchr(buf, '\xB0') + 1) = 0;
      if (m == SCALE_MTM_CM) *(std::strchr(buf, '\'') + 1) = 0;
      char letter = i == 0 ? (v > 0 ? 'N' : 'S') : (v >= 0 ? 'E' : 'O');
      size_t n = std::strlen(buf);
      buf[n] = ' ';
      buf[n + 1] = letter;
      buf[n + 2] = 0;
    }
    // Each text has a slot of 24 bytes in out, so at most 23 characters are copied.
    buf[23] = 0;
    lstrcpy(text, buf);
  }
}

// Eleven bounds select among twelve steps, the last for scales below 200. At scale 20000 in metres
// k stops at 5, the step is 5, and 1237.4 becomes 1235.
void RoundProjected(double values[2], short metres, LONG scale) {
  static const LONG from[] = {5000000, 1000000, 250000, 100000, 50000, 15000,
                              10000,   3600,    2000,   500,    200};
  static const double inMetres[] = {1000, 200, 50, 25, 10, 5, 2.5, 1, 0.5, 0.25, 0.1, 0.05};
  static const double inFeet[] = {2500, 500, 150, 100, 25, 10, 5, 2.5, 2, 1, 0.5, 0.02};
  int k = 0;
  while (k < 11 && scale < from[k]) ++k;
  double step = metres ? inMetres[k] : inFeet[k];
  for (int i = 0; i < 2; ++i) values[i] = step * std::floor(values[i] / step + 0.5);
}

// "Degree = 91" and why, in the message box owned by the active window.
static void ShowAngleError(int field, int value) {
  static const int ids[3] = {IDS_DEGREE, IDS_MINUTE, IDS_SECOND};
  LoadString(hInst, ids[field], TextPart1(), 128);
  LoadString(hInst, IDS_ANGLEERROR, TextPart2(), 128);
  wsprintf(TextPart3(), "%s%d%s", TextPart1(), value, TextPart2());
  ShellMessageBox(GetActiveWindow(), TextPart3(), 0, MB_ICONHAND);
}

short DmsToDegrees(double values[2], short fields[8], short check) {
  for (int i = 0; i < 2; ++i) {
    short* f = fields + 4 * i;
    // The sign must be read before the check below rewrites a zero marker to plain 0.
    bool negative = f[0] == DMS_MINUS_ZERO || (f[0] < 0 && f[0] != DMS_PLUS_ZERO);
    if (check) {
      if (f[0] == DMS_PLUS_ZERO || f[0] == DMS_MINUS_ZERO) f[0] = 0;
      int degLimit = i == 0 ? 90 : 180;
      int degrees = std::abs(int(f[0]));
      // At exactly 90 or 180 degrees, minutes and seconds must be 0, so 90° 0' 1" is refused.
      int subLimit = degrees == degLimit ? 0 : 59;
      const int limits[3] = {degLimit, subLimit, subLimit};
      for (int k = 0; k < 3; ++k) {
        int value = std::abs(int(f[k]));
        if (value > limits[k]) {
          ShowAngleError(k, value);
          // The result is the position within fields: a longitude minute of 75 gives 5. The
          // latitude has already been stored in values by then.
          return short(4 * i + k);
        }
      }
    }
    double degrees = (f[0] == DMS_PLUS_ZERO || f[0] == DMS_MINUS_ZERO) ? 0 : std::abs(int(f[0]));
    // The fourth field counts 1/10000 seconds, as DegreesToDms stores it.
    double frac = f[3] > 0 ? f[3] / 10000.0 : 0;
    double v = degrees + std::abs(int(f[1])) / 60.0 + (std::abs(int(f[2])) + frac) / 3600.0;
    values[i] = negative ? -v : v;
  }
  return -1;
}

// A sign typed in the text is ignored; the last letter decides, with O and W both meaning west, so
// "73O" gives -73. A text without leading digits counts as zero and yields a marker.
short ParseHemisphere(const char* text, short longitude) {
  size_t n = std::strlen(text);
  char last = n ? text[n - 1] : 0;
  if (last >= 'a' && last <= 'z') last = char(last - 32);
  bool negative;
  if (last == 'E' || last == 'N') negative = false;
  else if (last == 'O' || last == 'S' || last == 'W') negative = true;
  else negative = longitude ? !(Preferences.flags & PF_EAST) : (Preferences.flags & PF_SOUTH) != 0;
  long v = std::labs(std::atol(text));
  if (v == 0) return short(negative ? DMS_MINUS_ZERO : DMS_PLUS_ZERO);
  return short(negative ? -v : v);
}

HFILE OpenFileChecked(const char* name, short style, OFSTRUCT* of) {
  OFSTRUCT local;
  OFSTRUCT* o = of ? of : &local;
  HFILE h = OpenFile(name, o, UINT(style));
  // Error code 2 is "file not found". The caller still gets HFILE_ERROR, with or without a
  // message.
  if (h == HFILE_ERROR && !((style & OF_PROMPT) && o->nErrCode == 2)) {
    LoadString(hInst, IDS_OPENFILEFAILED, TextPart1(), 128);
    lstrcpyn(TextPart2(), name, 128);
    wsprintf(TextPart3(), TextPart1(), TextPart2());
    ShellMessageBox(GetActiveWindow(), TextPart3(), 0, MB_ICONEXCLAMATION);
  }
  return h;
}

void TrimBlanks(char* text) {
  char* p = text;
  while (*p == ' ') ++p;
  // This applies only after at least one leading blank; a plain "0" is kept.
  if (p != text && *p == '0') {
    *text = 0;
    return;
  }
  if (p != text) std::memmove(text, p, std::strlen(p) + 1);
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') text[--n] = 0;
}

// The buffer needs room for one more character; an empty text becomes a lone backslash.
void AddBackslash(char* text) {
  size_t n = std::strlen(text);
  if (n == 0 || text[n - 1] != '\\') {
    text[n] = '\\';
    text[n + 1] = 0;
  }
}

void RemoveBackslash(char* text) {
  size_t n = std::strlen(text);
  if (n && text[n - 1] == '\\') text[n - 1] = 0;
}

void UnlockLocalAll(HLOCAL h) {
  // The lock count is read once, before the first unlock lowers it.
  for (UINT n = LocalFlags(h) & LMEM_LOCKCOUNT; n > 0; --n) LocalUnlock(h);
}

LONG StrToLong(const char* text) { return LONG(std::atol(text)); }
