/*
 * Looks up themes, scales and formats in the navigation index and moves the map to the one chosen
 * at a clicked point. The pixel becomes a ground point; a TScaleList loads a theme's entries that
 * reach a frame there and fills the scale and format controls, while TThemeList lists the themes
 * for which such a load succeeds. The record address of the chosen entry is then turned into a
 * position and handed to GoTo. Calls on the index share its current record and set, so loops
 * collect what they need before calling anything that moves them.
 */
#include "themes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "appwnd.h"
#include "azulon/azulon.h"
#include "board.h"
#include "cartownd.h"
#include "database.h"
#include "dbconst.h"
#include "framewk.h"
#include "geocontext.h"
#include "numtext.h"
#include "pending.h"
#include "prefs.h"
#include "statwnd.h"
#include "vokmsg.h"
#include "vista/vista.h"

namespace {

enum { THEME_NAME = 1001, THEME_STATUS = 1002, THEME_RECORD = 50 };
// The ids are shared between dialogs: 320 is a list in the two selection dialogs but a push button
// in the Scale box, where OnBoxCommand handles it.
enum { IDC_THEMES = 380, IDC_SCALES = 320, IDC_FORMATS = 321, IDC_NEXT = 310, IDC_PREV = 311 };
enum { TOOL_SCALE = 6100, TOOL_THEME = 6101 };
enum { CURSOR_SCALE = 6, CURSOR_THEME = 7 };

VS_TASK* Ix() { return NavigIndexDb.Area(); }
short IxDb() { return NavigIndexDb.DbNumber(); }

// The address of theme n's record (slot n + 1 of file 1).
DWORD ThemeAddress(short theme) {
  uint32_t a = 0;
  // Theme 4 gives slot 5. The result 0 stands for no address, and SetCurOfType refuses it.
  if (theme < 0 || VsMakeAddr(1, uint32_t(theme) + 1, &a) != 0) return 0;
  return a;
}

// Makes the record at address current when it is of type: TRUE.
BOOL SetCurOfType(DWORD address, WORD type) {
  // The currency has already moved when the type test fails, so a caller must not count on the
  // former current record after FALSE.
  if (!NavigIndexDb.IsOpen() || !address || VsSetCur(address, Ix(), IxDb()) != 0) return FALSE;
  uint16_t t = 0;
  return VsCurType(&t, Ix(), IxDb()) == 0 && t == type;
}

// The context's position with its key as a scale code.
TNavPosition ContextPosition() {
  TNavPosition p;
  std::memset(&p, 0, sizeof p);
  GetGeoContext()->GetPosition(&p);
  // Keys above 0x7FFF carry the scale code in their upper decimal digits: 1200000 gives code 12.
  // Smaller keys are taken as codes already. Without this step the comparisons with the WORD codes
  // of the entries would not match.
  if (p.key > 0x7FFF) p.key /= 100000;
  return p;
}

BOOL IsListBox(HWND owner, short id) { return GetListKind(owner, id) == 1; }

// A list box and a combo box use different message numbers for the same operation, so callers pass
// both and the kind found by IsListBox decides.
LRESULT ListMsg(HWND owner, short id, BOOL listBox, UINT lbMsg, UINT cbMsg, WPARAM w, LPARAM l) {
  return SendDlgItemMessage(owner, id, listBox ? lbMsg : cbMsg, w, l);
}

// The pixel of a screen point converted to the ground in the context's datum: TRUE when converted.
BOOL PixelToPoint(POINT pixel, double point[2]) {
  // The conversion works in place on a local copy, and point is written after success only. A
  // tool's stored ground point therefore survives a failed conversion.
  double p[2] = {double(pixel.x), double(pixel.y)};
  double param = azulon::kChooseZone;
  if (!(PixelToGround(p, short(GetGeoContext()->GetDatum()), azulon::kSystemGeographic, &param, 4) &
        azulon::kConverted))
    return FALSE;
  point[0] = p[0];
  point[1] = p[1];
  return TRUE;
}

// A ground point of the context's datum to a map pixel: TRUE when converted.
BOOL PointToPixel(const double point[2], POINT* pixel) {
  double p[2] = {point[0], point[1]};
  double param = azulon::kChooseZone;
  if (!(GroundToPixel(p, short(GetGeoContext()->GetDatum()), azulon::kSystemGeographic, &param, 0) &
        azulon::kConverted))
    return FALSE;
  // The cast drops the fraction, so a pixel converted back from the ground can differ slightly
  // from the one clicked.
  pixel->x = LONG(p[0]);
  pixel->y = LONG(p[1]);
  return TRUE;
}

// The position of a SCALE_FORMAT record (theme 0xFF: the context's).
BOOL ScaleFormatPosition(DWORD address, BYTE theme, TNavPosition* position) {
  BYTE record[323];
  return NavigIndexDb.GetPosition(record, theme, address, *position);
}

// Moves to the position at point (the context's datum), mode 12: the frame or GoTo's code.
LONG MoveTo(double point[2], TNavPosition& position) {
  // GoTo gets a copy, so the caller's ground point keeps its value for the later conversion back
  // to a pixel.
  double p[2] = {point[0], point[1]};
  return NavigIndexDb.GoTo(p, short(GetGeoContext()->GetDatum()), position, InternalDb, 12);
}

HWND MapWindow() { return CartoWnd ? CartoWnd->GetHandle() : 0; }

// A popup placed centred below a map pixel, clear of the navigation target (above it near the
// status window).
void PlaceBeside(TWinBase& popup, POINT pixel) {
  if (CartoWnd) CartoWnd->PlacePopup(16, 0, &popup, pixel);
}

// The navigation target at a map pixel.
void ShowTarget(POINT p) {
  if (CartoWnd) CartoWnd->GetZoomTarget().Show(p);
}

}  // namespace

// ---- names and scale codes ------------------------------------------------------------------------

BOOL GetThemeName(short theme, LPSTR buffer) {
  if (!buffer) return FALSE;
  buffer[0] = 0;
  // The top bit selects the second name: theme 3 is passed as short(3 | 0x8000), which is
  // negative, and masking with 0x7FFF gives 3 again.
  BOOL second = theme < 0;
  if (second) theme = short(theme & 0x7FFF);
  if (!SetCurOfType(ThemeAddress(theme), THEME)) return FALSE;
  char text[33];
  WORD size = second ? 32 : 17;
  if (VsFieldRead(second ? THEME_STATUS : THEME_NAME, text, size, Ix(), IxDb()) != 0) return FALSE;
  // The terminator is set here at the full field width, so buffer needs room for 18 bytes for the
  // first name and 33 for the second.
  text[size] = 0;
  lstrcpy(buffer, text);
  return TRUE;
}

short GetThemeCount() {
  // The result is a slot number and not a tally: with records in slots 1, 2 and 5 it is 5. Fill
  // uses it as an upper bound for its array.
  if (!NavigIndexDb.IsOpen() || VsRecLast(THEME, Ix(), IxDb()) != 0) return -1;
  uint32_t a = 0;
  if (VsCurAddr(&a, Ix(), IxDb()) != 0) return -1;
  return short(a & 0xFFFF);
}

BOOL ScaleFromCode(LONG code, LONG* denominator, LPSTR text) {
  // On failure text is left empty but *denominator keeps its old value, unlike CodeFromScale,
  // which zeroes its result first. With both pointers null the call merely tests whether the code
  // exists, as Load does.
  if (text) text[0] = 0;
  if (!InternalDb.IsOpen()) return FALSE;
  int32_t key = code, value = 0;
  if (VsKeyFind(SCALE_CODE, &key, 4, InternalDb.Area(), InternalDb.DbNumber()) != 0) return FALSE;
  if (VsFieldRead(SCALE_DENOMINATOR, &value, 4, InternalDb.Area(), InternalDb.DbNumber()) != 0)
    return FALSE;
  if (denominator) *denominator = value;
  if (text) {
    wsprintf(text, "%ld", long(value));
    FormatNumberIntl(text, 0);
  }
  return TRUE;
}

BOOL CodeFromScale(LONG denominator, LONG* code) {
  if (code) *code = 0;
  if (!InternalDb.IsOpen()) return FALSE;
  int32_t key = denominator, value = 0;
  if (VsKeyFind(SCALE_DENOMINATOR, &key, 4, InternalDb.Area(), InternalDb.DbNumber()) != 0)
    return FALSE;
  if (VsFieldRead(SCALE_CODE, &value, 4, InternalDb.Area(), InternalDb.DbNumber()) != 0) return FALSE;
  if (code) *code = value;
  return TRUE;
}

// ---- the scale list -------------------------------------------------------------------------------

namespace {

// An entry while loading.
struct TLoadEntry {
  WORD code;
  float format;
  DWORD address;
  // Nonzero while the entry belongs in the displayed list. Rejected entries stay in the array,
  // because the reference position may be one of them and its place is still needed to find the
  // neighbours.
  WORD retained;
};

}  // namespace

// The theme number is kept on purpose: Load begins with Clear and then works on the theme that
// SelectTheme set.
void TScaleList::Clear() {
  if (entries) LocalFree(entries);
  if (groups) LocalFree(groups);
  entries = groups = 0;
  entryCount = groupCount = 0;
  previous = next = chosen = 0;
}

BOOL TScaleList::SelectTheme(short t) {
  // Reset first, so that after a failed selection Load refuses to run instead of using the
  // previous theme.
  theme = -1;
  DWORD a = ThemeAddress(t);
  if (!SetCurOfType(a, THEME)) return FALSE;
  if (VsOwnerFromAddr(THEME_ENTRIES, a, Ix(), IxDb()) != 0) return FALSE;
  theme = t;
  return TRUE;
}

BOOL TScaleList::Load(const double* latLong, short datum, BOOL ascending, BOOL stopAtFirst,
                      const TNavPosition* reference) {
  Clear();
  if (theme < 0 || !NavigIndexDb.IsOpen()) return FALSE;
  uint32_t count = 0;
  // The owner is set again although SelectTheme did so, since other calls on the index may have
  // moved the set in between.
  if (VsOwnerFromAddr(THEME_ENTRIES, ThemeAddress(theme), Ix(), IxDb()) != 0 ||
      VsMemberCount(THEME_ENTRIES, &count, Ix(), IxDb()) != 0 || count == 0)
    return FALSE;
  // The cap keeps the count and the indices below within a short.
  if (count > 0x7FFE) count = 0x7FFE;

  // The entries of the theme whose code the internal base knows.
  TLoadEntry* all = new TLoadEntry[count];
  short n = 0;
  for (int16_t s = VsMemberFirst(THEME_ENTRIES, Ix(), IxDb()); s == 0 && n < short(count);
       s = VsMemberNext(THEME_ENTRIES, Ix(), IxDb())) {
    // The member leads to its owner in the second set, the SCALE_FORMAT record; code, format and
    // address are read from there. Members without one are skipped.
    if (VsFindOwner(SCALE_FORMAT_ENTRIES, Ix(), IxDb()) != 0) continue;
    BYTE rec[6];
    uint32_t a = 0;
    if (VsRecRead(rec, sizeof rec, Ix(), IxDb()) != 0 || VsCurAddr(&a, Ix(), IxDb()) != 0) continue;
    TLoadEntry e;
    // The record starts with a 2-byte code followed directly by a 4-byte float, which a struct
    // would pad; hence the two copies by offset.
    std::memcpy(&e.code, rec, 2);
    std::memcpy(&e.format, rec + 2, 4);
    e.address = a;
    e.retained = 1;
    if (ScaleFromCode(e.code, 0, 0)) all[n++] = e;
  }
  // Equal codes must end up side by side, because the groups built below start a new scale
  // wherever the code changes.
  std::stable_sort(all, all + n, [ascending](const TLoadEntry& a, const TLoadEntry& b) {
    if (a.code != b.code) return a.code > b.code;
    return ascending ? a.format < b.format : a.format > b.format;
  });

  // The coverage test at the position.
  short kept = 0;
  for (short i = 0; i < n; ++i) {
    // Once one entry has passed, the rest are marked as rejected without a test. This makes the
    // probe in TThemeList::Fill cheap: it needs to know only whether some entry fits.
    if (latLong && (stopAtFirst && kept)) {
      all[i].retained = 0;
      continue;
    }
    if (latLong) {
      double p[2] = {latLong[0], latLong[1]};
      TNavPosition pos;
      pos.key = all[i].code;
      pos.format = all[i].format;
      pos.theme = BYTE(theme);
      // Mode 16 is used here as the test and mode 12 for the real move in MoveTo. A negative
      // result means the entry does not reach the point. The test runs after the member loop has
      // ended, as it moves the currency that loop depends on.
      all[i].retained = NavigIndexDb.GoTo(p, datum, pos, InternalDb, 16) >= 0;
    }
    if (all[i].retained) ++kept;
  }
  if (!kept) {
    delete[] all;
    return FALSE;
  }

  entries = LocalAlloc(LMEM_MOVEABLE, kept * sizeof(TScaleEntry));
  groups = LocalAlloc(LMEM_MOVEABLE, kept);
  TScaleEntry* e = entries ? static_cast<TScaleEntry*>(LocalLock(entries)) : 0;
  BYTE* g = groups ? static_cast<BYTE*>(LocalLock(groups)) : 0;
  // Clear frees whichever of the two blocks was allocated, so both must be unlocked before it is
  // called.
  if (!e || !g) {
    if (e) LocalUnlock(entries);
    if (g) LocalUnlock(groups);
    delete[] all;
    Clear();
    return FALSE;
  }
  for (short i = 0; i < n; ++i) {
    if (!all[i].retained) continue;
    // A group is the index of the first entry with a new code. Codes 12, 12, 9, 7, 7 give the
    // groups 0, 2, 3.
    if (entryCount == 0 || e[entryCount - 1].code != all[i].code) g[groupCount++] = BYTE(entryCount);
    e[entryCount++] = {all[i].code, all[i].format, all[i].address};
  }
  LocalUnlock(entries);
  LocalUnlock(groups);
  // The block was sized for one group per entry. If shrinking fails, the larger block stays in
  // use.
  if (HLOCAL shrunk = LocalReAlloc(groups, groupCount, LMEM_MOVEABLE)) groups = shrunk;

  if (!stopAtFirst) {
    // The neighbours of the reference among all entries, code then format descending.
    std::stable_sort(all, all + n, [](const TLoadEntry& a, const TLoadEntry& b) {
      if (a.code != b.code) return a.code > b.code;
      return a.format > b.format;
    });
    // The sort above is fixed as descending, whatever order the display uses, so previous and next
    // do not depend on ascending.
    TNavPosition ref = reference ? *reference : ContextPosition();
    if (ref.key > 0x7FFF) ref.key /= 100000;
    auto before = [&](const TLoadEntry& a) {  // a sorts before the reference
      if (a.code != ref.key) return a.code > ref.key;
      return a.format > ref.format;
    };
    // The binary search ends at the first entry that does not sort before the reference. With (12,
    // 8), (12, 5), (9, 8) and the reference (12, 5) it gives index 1; previous is then (12, 8) and
    // next is (9, 8).
    short lo = 0, hi = n;
    while (lo < hi) {
      short mid = short((lo + hi) / 2);
      if (before(all[mid])) lo = short(mid + 1);
      else hi = mid;
    }
    short i = lo;
    BOOL found = i < n && all[i].code == ref.key && all[i].format == ref.format;
    if (!found && i < n && all[i].format == ref.format) found = TRUE;
    for (short k = short(i - 1); k >= 0; --k) {
      if (all[k].retained) {
        previous = all[k].address;
        break;
      }
    }
    // An entry found at the insertion point is the reference itself and is passed over. Otherwise
    // that entry is the first candidate: for the reference (12, 6) in the example next is (12, 5).
    for (short k = found ? short(i + 1) : i; k < n; ++k) {
      if (all[k].retained) {
        next = all[k].address;
        break;
      }
    }
  }
  delete[] all;
  return TRUE;
}

BOOL TScaleList::EntryAt(short i, TScaleEntry* entry) const {
  if (i < 0 || i >= entryCount || !entries) return FALSE;
  const TScaleEntry* e = static_cast<const TScaleEntry*>(LocalLock(entries));
  if (!e) return FALSE;
  *entry = e[i];
  LocalUnlock(entries);
  return TRUE;
}

// The first entry of group g, or entryCount past the last group.
static short GroupStart(HLOCAL groups, short groupCount, short entryCount, short g) {
  // Past the last group the result is entryCount, so the start of group g + 1 is the end of group
  // g for the last group too.
  if (g >= groupCount || !groups) return entryCount;
  const BYTE* p = static_cast<const BYTE*>(LocalLock(groups));
  short s = p ? p[g] : entryCount;
  if (p) LocalUnlock(groups);
  return s;
}

short TScaleList::GroupOfEntry(short entry) const {
  short g = 0;
  while (g + 1 < groupCount && GroupStart(groups, groupCount, entryCount, short(g + 1)) <= entry) ++g;
  return g;
}

BOOL TScaleList::FillScales(HWND owner, short mode) {
  BOOL lb = IsListBox(owner, IDC_SCALES);
  // The selection has to be read before the reset, which discards it; mode 2 restores it by index.
  short present = short(ListMsg(owner, IDC_SCALES, lb, LB_GETCURSEL, CB_GETCURSEL, 0, 0));
  ListMsg(owner, IDC_SCALES, lb, LB_RESETCONTENT, CB_RESETCONTENT, 0, 0);
  if (!entryCount) return FALSE;
  if (lb) {
    short stops[8] = {5, 9, 13, 17, 21, 25, 29, 33};
    SendDlgItemMessage(owner, IDC_SCALES, LB_SETTABSTOPS, 8, (LPARAM)stops);
  }
  // Lines are right-aligned on the widest one: digits D = trunc(log10(denominator)) + 1 and
  // separators S = (D - 1) / 3 give D0 - D tabs and S0 - S blanks.
  auto digits = [&](short g) {
    TScaleEntry e;
    EntryAt(GroupStart(groups, groupCount, entryCount, g), &e);
    LONG denominator = 0;
    ScaleFromCode(e.code, &denominator, 0);
    return denominator > 0 ? short(std::trunc(std::log10(double(denominator))) + 1) : short(1);
  };
  short d0 = 0;
  for (short g = 0; lb && g < groupCount; ++g) d0 = std::max(d0, digits(g));
  short s0 = short((d0 - 1) / 3);
  WORD currentCode = WORD(ContextPosition().key);
  short select = mode == 1 ? -1 : 0;
  for (short g = 0; g < groupCount; ++g) {
    TScaleEntry e;
    EntryAt(GroupStart(groups, groupCount, entryCount, g), &e);
    char number[32], line[64];
    ScaleFromCode(e.code, 0, number);
    // If the widest line is 1,000,000 (7 digits, 2 separators), then 50,000 (5 digits, 1
    // separator) gets 2 tabs and 1 blank. The limit of 40 on k leaves room in line for the number.
    short d = digits(g), sep = short((d - 1) / 3);
    int k = 0;
    for (short t = 0; lb && t < d0 - d && k < 40; ++t) line[k++] = '\t';
    for (short t = 0; lb && t < s0 - sep && k < 40; ++t) line[k++] = ' ';
    lstrcpy(line + k, number);
    ListMsg(owner, IDC_SCALES, lb, LB_ADDSTRING, CB_ADDSTRING, 0, (LPARAM)line);
    if (mode == 1 && e.code == currentCode) select = g;
  }
  if (mode == 2) select = present >= 0 && present < groupCount ? present : 0;
  // In mode 1 without a match the control stays unselected yet the result is TRUE. FillFormats,
  // called next, then finds no scale and returns FALSE.
  if (select < 0) return TRUE;
  ListMsg(owner, IDC_SCALES, lb, LB_SETCURSEL, CB_SETCURSEL, select, 0);
  return TRUE;
}

BOOL TScaleList::FillFormats(HWND owner, short mode) {
  BOOL lb = IsListBox(owner, IDC_FORMATS);
  short present = short(ListMsg(owner, IDC_FORMATS, lb, LB_GETCURSEL, CB_GETCURSEL, 0, 0));
  ListMsg(owner, IDC_FORMATS, lb, LB_RESETCONTENT, CB_RESETCONTENT, 0, 0);
  // The formats depend on the scale now selected in control 320, so FillScales must run first.
  // Without a selected scale the list stays empty.
  short g = short(ListMsg(owner, IDC_SCALES, IsListBox(owner, IDC_SCALES), LB_GETCURSEL,
                          CB_GETCURSEL, 0, 0));
  if (g < 0 || g >= groupCount) return FALSE;
  short first = GroupStart(groups, groupCount, entryCount, g);
  short last = GroupStart(groups, groupCount, entryCount, short(g + 1));
  TNavPosition ctx = ContextPosition();
  short select = mode == 1 ? -1 : 0;
  for (short i = first; i < last; ++i) {
    TScaleEntry e;
    EntryAt(i, &e);
    // Formats are stored in inches and shown in centimetres unless the imperial flag is set: 5
    // becomes 12.70.
    double shown = (Preferences.flags & PF_WINIMPERIAL) ? e.format : e.format * 2.54;
    char unit[4] = {0};
    // Three bytes are copied into a zeroed array of four, which guarantees the terminator.
    std::memcpy(unit, Preferences.units + 6, 3);
    char line[48];
    std::snprintf(line, sizeof line, "%2.2f %s", shown, unit);
    if (char* dot = std::strchr(line, '.')) *dot = Preferences.decimal ? Preferences.decimal : '.';
    ListMsg(owner, IDC_FORMATS, lb, LB_ADDSTRING, CB_ADDSTRING, 0, (LPARAM)line);
    // Item indices count from the start of the group, hence the subtraction. StoreSelection adds
    // the same start again.
    if (mode == 1 && e.format == ctx.format) select = short(i - first);
  }
  if (mode == 2) select = present >= 0 && present < last - first ? present : 0;
  if (select < 0) return FALSE;
  ListMsg(owner, IDC_FORMATS, lb, LB_SETCURSEL, CB_SETCURSEL, select, 0);
  return TRUE;
}

void TScaleList::StoreSelection(HWND owner) {
  chosen = 0;
  short g = short(ListMsg(owner, IDC_SCALES, IsListBox(owner, IDC_SCALES), LB_GETCURSEL,
                          CB_GETCURSEL, 0, 0));
  short f = short(ListMsg(owner, IDC_FORMATS, IsListBox(owner, IDC_FORMATS), LB_GETCURSEL,
                          CB_GETCURSEL, 0, 0));
  if (g < 0 || g >= groupCount || f < 0) return;
  short i = short(GroupStart(groups, groupCount, entryCount, g) + f);
  // The format index must stay within its scale. With groups 0, 2, 3, scale 0 and format 1 give
  // entry 1, whereas format 2 would reach entry 2 of the next scale and leaves no selection.
  if (i >= GroupStart(groups, groupCount, entryCount, short(g + 1))) return;
  TScaleEntry e;
  if (EntryAt(i, &e)) chosen = e.address;
}

// ---- the theme list -------------------------------------------------------------------------------

void TThemeList::Clear() {
  if (filter) LocalFree(filter);
  filter = 0;
  count = 0;
  current = -1;
}

short TThemeList::ThemeAt(short i) const {
  if (i < 0 || i >= count) return -1;
  // Without a filter item i is theme i; Fill keeps to this by adding a theme only when its number
  // equals the count so far.
  if (!filter) return i;
  const short* f = static_cast<const short*>(LocalLock(filter));
  short t = f ? f[i] : -1;
  if (f) LocalUnlock(filter);
  return t;
}

short TThemeList::CurrentTheme() const { return ThemeAt(current); }

BOOL TThemeList::Fill(HWND dialog, short fillMode, const double* latLong, short datum) {
  Clear();
  owner = dialog;
  mode = fillMode;
  listBox = IsListBox(owner, IDC_THEMES);
  ListMsg(owner, IDC_THEMES, listBox, LB_RESETCONTENT, CB_RESETCONTENT, 0, 0);
  if (!NavigIndexDb.IsOpen()) return FALSE;
  short themes = GetThemeCount();
  if (themes < 0) return FALSE;
  short* numbers = 0;
  if (latLong) {
    // One short more than the last slot number; the test of count against themes below keeps the
    // writes inside the block.
    filter = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, (themes + 1) * sizeof(short));
    if (!filter || !(numbers = static_cast<short*>(LocalLock(filter)))) {
      Clear();
      return FALSE;
    }
  }
  // Theme numbers first: the coverage tests move the currency of the index.
  short slots[256];
  short slotCount = 0;
  for (int16_t s = VsRecFirst(THEME, Ix(), IxDb()); s == 0 && slotCount < 256;
       s = VsRecNext(THEME, Ix(), IxDb())) {
    uint32_t a = 0;
    // The low word of the address is the slot, and slot 5 holds theme 4, the reverse of
    // ThemeAddress.
    if (VsCurAddr(&a, Ix(), IxDb()) == 0 && (a & 0xFFFF) > 0) slots[slotCount++] = short((a & 0xFFFF) - 1);
  }
  for (short k = 0; k < slotCount; ++k) {
    short t = slots[k];
    if (latLong) {
      TScaleList probe;
      // A theme belongs in the list when at least one of its entries reaches the point. The probe
      // stops at the first such entry and is thrown away.
      if (!probe.SelectTheme(t) || !probe.Load(latLong, datum, TRUE, TRUE, 0)) continue;
      if (count > themes) break;
      numbers[count] = t;
    } else if (t != count) {
      // Without a filter the items are the theme numbers themselves.
      continue;
    }
    char name[18];
    GetThemeName(t, name);
    ListMsg(owner, IDC_THEMES, listBox, LB_ADDSTRING, CB_ADDSTRING, 0, (LPARAM)name);
    ++count;
  }
  if (numbers) LocalUnlock(filter);
  short select = -1;
  if (mode == 1) {
    BYTE t = ContextPosition().theme;
    for (short i = 0; i < count; ++i)
      if (ThemeAt(i) == t) select = i;
  } else if (mode == 0 && count) {
    select = 0;
  }
  if (select < 0) return FALSE;
  ListMsg(owner, IDC_THEMES, listBox, LB_SETCURSEL, CB_SETCURSEL, select, 0);
  current = select;
  // The code goes in the high word of lParam, where the dialog procedures here read it, and 0xFFFF
  // arrives as -1. TThemeDlg passes it to OnNotify but does not refill the scales, as the scale
  // lists are loaded only after Fill returns.
  SendMessage(owner, WM_COMMAND, IDC_THEMES,
              MAKELONG(WORD((UINT_PTR)GetDlgItem(owner, IDC_THEMES)), 0xFFFF));
  return TRUE;
}

void TThemeList::ShowName() {
  short t = CurrentTheme();
  char text[33];
  if (t < 0 || !StatWnd || !GetThemeName(short(t | 0x8000), text)) return;
  // The pane id is saved on the first call only, with -2 meaning nothing saved. Later calls would
  // otherwise save the state this method itself produced.
  if (savedPane == -2) savedPane = StatWnd->GetPaneId(2);
  StatWnd->ResetPanes(-1);
  StatWnd->AddPane(text, 1);
}

void TThemeList::RestorePanes() {
  if (savedPane == -2 || !StatWnd) return;
  StatWnd->ResetPanes(savedPane == 291 ? 0 : -1);
  savedPane = -2;
}

void TThemeList::OnNotify(short code) {
  if (!owner) return;
  // Current is updated before the name is shown, since ShowName looks the theme up through it.
  if (code == 1 || code == -1)
    current = short(ListMsg(owner, IDC_THEMES, listBox, LB_GETCURSEL, CB_GETCURSEL, 0, 0));
  // The two kinds must be told apart before the code is examined: 4 is LBN_SETFOCUS for a list box
  // but CBN_KILLFOCUS for a combo box.
  if (listBox) {
    if (code == LBN_SELCHANGE || (code == LBN_SETFOCUS && mode)) ShowName();
    else if (code == LBN_KILLFOCUS && mode) RestorePanes();
    return;
  }
  switch (code) {
    case CBN_SETFOCUS:
      if (mode) ShowName();
      break;
    case CBN_DROPDOWN:
      ShowName();
      break;
    case CBN_SELCHANGE:
      // In mode 0 the name is shown while the list is dropped down and removed when it closes; in
      // other modes it follows the focus.
      if (mode || SendDlgItemMessage(owner, IDC_THEMES, CB_GETDROPPEDSTATE, 0, 0)) ShowName();
      break;
    case CBN_KILLFOCUS:
      if (mode) RestorePanes();
      break;
    case CBN_CLOSEUP:
      if (!mode) RestorePanes();
      break;
  }
}

// ---- the Change Scale tool ------------------------------------------------------------------------

TScaleTool::TScaleTool() : TTool(TOOL_SCALE, 2), box(*this), dialog(list) {}

TScaleTool::~TScaleTool() {
  if (IsWindow(box.GetHandle())) box.Destroy();
}

HCURSOR TScaleTool::GetCursor() { return CursorFromId(CURSOR_SCALE); }

HWND TScaleTool::ScaleBox() const {
  HWND h = box.GetHandle();
  return h && IsWindow(h) ? h : 0;
}

void TScaleTool::CloseBox() {
  if (ScaleBox()) box.Close();
}

short TScaleTool::Command(WORD) {
  CloseBox();
  return 0;
}

void TScaleTool::LButtonDown(WORD keys, POINT* p) {
  if (!p) return;
  // The keys value 0xFFFF marks the click that GoToEntry posts after a move. It skips the frame
  // test and the conversion of the pixel.
  if (keys != 0xFFFF && CartoWnd && CartoWnd->CanNavigate()) {
    RECT frame;
    CartoWnd->GetFrameRect(&frame);
    if (!PtInRect(&frame, *p)) {
      CloseBox();
      return;
    }
  }
  ShowScales(*p, keys != 0xFFFF);
}

void TScaleTool::ShowScales(POINT pixel, BOOL convert) {
  // Without convert the stored ground point is used as it is, so repeated moves do not shift it by
  // pixel rounding.
  if (convert && !PixelToPoint(pixel, point)) {
    list.Clear();
    EraseZoomTarget();
    return;
  }
  TGeoContext* c = GetGeoContext();
  if (!list.SelectTheme(ContextPosition().theme) ||
      !list.Load(point, short(c->GetDatum()), TRUE, FALSE, 0)) {
    list.Clear();
    EraseZoomTarget();
    return;
  }
  // An open box is reused; it is only placed again and its buttons updated.
  if (!ScaleBox()) {
    if (GetCurrentTool() != this) SendToolCommand(TOOL_SCALE);
    if (!box.Open(MapWindow(), MAKEINTRESOURCE(148), 0)) return;
  }
  PlaceBeside(box, pixel);
  // The box is shown without being activated, so the window the user is working in stays active.
  ShowWindow(box.GetHandle(), SW_SHOWNA);
  ShowTarget(pixel);
  HWND h = box.GetHandle();
  EnableWindow(GetDlgItem(h, IDC_NEXT), list.NextEntry() != 0);
  EnableWindow(GetDlgItem(h, IDC_PREV), list.PrevEntry() != 0);
  EnableWindow(GetDlgItem(h, IDC_SCALES), list.EntryCount() > 1);
  // Next, Previous and Scales may just have been disabled, so the focus goes to Cancel, which is
  // not disabled here.
  if (GetActiveWindow() == h) SetFocus(GetDlgItem(h, IDCANCEL));
}

LONG TScaleTool::GoToEntry(DWORD address) {
  TNavPosition position;
  if (!address || !ScaleFormatPosition(address, 0xFF, &position)) return -6;
  LONG r = MoveTo(point, position);
  POINT pixel;
  // After a move the same ground point lies at another pixel. The posted click brings the box back
  // there through LButtonDown, with the entries loaded afresh for the new position.
  if (r >= 0 && PointToPixel(point, &pixel) && MapWindow())
    PostMessage(MapWindow(), WM_LBUTTONDOWN, 0xFFFF, MAKELONG(pixel.x, pixel.y));
  return r;
}

void TScaleTool::OnBoxCommand(WORD id) {
  switch (id) {
    case IDC_NEXT:
    case IDC_PREV: {
      // The address is taken before the box closes and the move starts; a successful move leads to
      // a new Load, which replaces the neighbours.
      DWORD entry = id == IDC_NEXT ? list.NextEntry() : list.PrevEntry();
      box.Close();
      GoToEntry(entry);
      break;
    }
    case IDC_SCALES: {
      box.Close();
      POINT pixel;
      if (!PointToPixel(point, &pixel)) pixel = POINT{0, 0};
      // The dialog works on the tool's own list, which closing the box leaves loaded.
      short r = dialog.Run(MapWindow(), pixel);
      EraseZoomTarget();
      if (r == 1) GoToEntry(list.Selection());
      break;
    }
    case IDCANCEL:
      box.Close();
      // Windows are notified on Cancel only; the other buttons close the box as part of a move or
      // of choosing a scale.
      if (TAppWindow* main = GetMainWnd()) main->NotifyWindows(UM_SCALEWNDCLOSED, 0, 0);
      break;
  }
}

void TScaleBox::Create(LPCSTR templateName, LONG parameter) {
  BwccCreateDialogParam(hInst, templateName, handle, ModelessDlgProc, parameter);
}

void TScaleBox::Close() {
  // The member goes back to 0 with the brush, so the next WM_ERASEBKGND after reopening creates a
  // new one.
  if (keyBrush) DeleteObject(keyBrush);
  keyBrush = 0;
  Destroy();
  if (CartoWnd) CartoWnd->Redraw(0, 0);
  EraseZoomTarget();
}

LRESULT TScaleBox::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return 0;
    case WM_ERASEBKGND: {
      // The brush is made once and kept until Close, so a key colour that changes while the box is
      // open shows up at the next opening. Returning 1 tells Windows that the background is done.
      if (!keyBrush) keyBrush = CreateSolidBrush(GetVideoKeyColor());
      RECT r;
      GetClientRect(handle, &r);
      FillRect((HDC)(UINT_PTR)wParam, &r, keyBrush);
      return 1;
    }
    case WM_COMMAND:
      if (HIWORD(lParam) == BN_CLICKED) tool.OnBoxCommand(WORD(wParam));
      return 1;
    case WM_CLOSE:
      tool.OnBoxCommand(IDCANCEL);
      return 1;
  }
  return TModelessDlg::wndProc(message, wParam, lParam);
}

short TScaleFormatDlg::Run(HWND owner, POINT targetPixel) {
  // Both members must be set before Execute, because WM_INITDIALOG arrives inside that call and
  // uses them.
  target = targetPixel;
  notified = FALSE;
  return Execute(owner, MAKEINTRESOURCE(139), 0);
}

LRESULT TScaleFormatDlg::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      PlaceBeside(*this, target);
      // Mode 1 needs the current scale and format among the loaded entries. If either is absent
      // the dialog ends at once with -1.
      BOOL filled = list.FillScales(handle, 1) && list.FillFormats(handle, 1);
      list.SetSelection(0);
      if (!filled || !GetMainWnd() || !GetMainWnd()->AddNotifyWindow(handle)) {
        EndDialog(handle, -1);
        return 1;
      }
      notified = TRUE;
      return 1;
    }
    case WM_COMMAND:
      switch (wParam) {
        case IDOK:
        case IDCANCEL:
          if (wParam == IDOK) list.StoreSelection(handle);
          // The window was registered during WM_INITDIALOG; the flag ensures that it is removed
          // only if that succeeded.
          if (notified && GetMainWnd()) GetMainWnd()->RemoveNotifyWindow(handle);
          notified = FALSE;
          EndDialog(handle, wParam == IDOK ? 1 : 0);
          return 1;
        case IDC_SCALES:
          if (HIWORD(lParam) == LBN_SELCHANGE) list.FillFormats(handle, 0);
          return 1;
      }
      return 0;
    case UM_INTLCHANGED:
      // Number format or units may have changed, so the texts are rebuilt while mode 2 keeps the
      // selected items. Scales come first, as the formats are read from the selected scale.
      list.FillScales(handle, 2);
      list.FillFormats(handle, 2);
      return 1;
  }
  return 0;
}

// ---- the Change Theme tool ------------------------------------------------------------------------

TThemeTool::TThemeTool() : TTool(TOOL_THEME, 2), dialog(*this) {}

TThemeTool::~TThemeTool() { FreeLists(); }

HCURSOR TThemeTool::GetCursor() { return CursorFromId(CURSOR_THEME); }

void TThemeTool::FreeLists() {
  delete[] lists;
  lists = 0;
  listCount = 0;
}

short TThemeTool::Command(WORD) {
  // The dialog is modal, so Cancel is sent to it and Open then cleans up once Execute returns.
  if (openDialog && IsWindow(openDialog)) SendMessage(openDialog, WM_COMMAND, IDCANCEL, 0);
  return 0;
}

void TThemeTool::LButtonDown(WORD, POINT* p) {
  if (!p) return;
  if (CartoWnd && CartoWnd->CanNavigate()) {
    RECT frame;
    CartoWnd->GetFrameRect(&frame);
    if (!PtInRect(&frame, *p)) return;
  }
  Open(*p);
}

short TThemeTool::Open(POINT at) {
  if (GetCurrentTool() != this) SendToolCommand(TOOL_THEME);
  pixel = at;
  if (!PixelToPoint(at, point)) return -1;
  notified = FALSE;
  short r = dialog.Execute(MapWindow(), MAKEINTRESOURCE(146), 0);
  // openDialog is still needed here to identify the registration and is cleared afterwards. This
  // cleanup in one place covers OK, Cancel and a failed OnInit alike.
  if (notified && GetMainWnd()) GetMainWnd()->RemoveNotifyWindow(openDialog);
  notified = FALSE;
  openDialog = 0;
  if (StatWnd) StatWnd->ResetPanes(0);
  themes.Clear();
  FreeLists();
  // After success the target stays, as OnOk has already drawn it at the new pixel.
  if (r != 1) EraseZoomTarget();
  return r;
}

BOOL TThemeTool::OnInit(HWND h) {
  openDialog = h;
  short datum = short(GetGeoContext()->GetDatum());
  if (!themes.Fill(h, 1, point, datum)) return FALSE;
  listCount = themes.Count();
  // lists[i] belongs to item i of the theme control, so both share one index. Each theme gets a
  // full load here, because the probes in Fill stopped at their first entry.
  lists = new TScaleList[listCount];
  for (short i = 0; i < listCount; ++i) {
    if (lists[i].SelectTheme(themes.ThemeAt(i))) lists[i].Load(point, datum, TRUE, FALSE, 0);
  }
  PlaceBeside(dialog, pixel);
  ShowTarget(pixel);
  if (!GetMainWnd() || !GetMainWnd()->AddNotifyWindow(h)) return FALSE;
  notified = TRUE;
  // Filled explicitly, since the notification sent by Fill came before the lists existed.
  FillSelected(h, 1);
  return TRUE;
}

void TThemeTool::FillSelected(HWND h, short mode) {
  short i = themes.Current();
  if (i < 0 || i >= listCount) return;
  lists[i].FillScales(h, mode);
  lists[i].FillFormats(h, mode);
}

short TThemeTool::OnOk(HWND h) {
  short i = themes.Current();
  if (i < 0 || i >= listCount) return -2;
  lists[i].StoreSelection(h);
  TNavPosition position;
  // No selection or an unreadable position gives -2, and a failed move gives -3. The dialog closes
  // with these codes too, because TThemeDlg passes the result straight to EndDialog.
  if (!lists[i].Selection() ||
      !ScaleFormatPosition(lists[i].Selection(), BYTE(themes.ThemeAt(i)), &position))
    return -2;
  if (MoveTo(point, position) < 0) return -3;
  POINT p;
  if (PointToPixel(point, &p)) ShowTarget(p);
  return 1;
}

LRESULT TThemeDlg::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      if (!tool.OnInit(handle)) EndDialog(handle, -1);
      return 1;
    case WM_COMMAND: {
      short code = short(HIWORD(lParam));
      switch (wParam) {
        case IDOK:
          EndDialog(handle, tool.OnOk(handle));
          return 1;
        case IDCANCEL:
          EndDialog(handle, 0);
          return 1;
        case IDC_THEMES:
          tool.themes.OnNotify(code);
          // A program selection (code -1) does not refill the controls; a choice by the user does,
          // starting at the theme's first scale and format.
          if (code == LBN_SELCHANGE) tool.FillSelected(handle, 0);
          return 1;
        case IDC_SCALES:
          if (code == LBN_SELCHANGE) {
            short i = tool.themes.Current();
            if (i >= 0 && i < tool.listCount) tool.lists[i].FillFormats(handle, 0);
          }
          return 1;
      }
      return 0;
    }
    case WM_DESTROY:
      // The children still exist at WM_DESTROY. Moving the focus away now lets the theme control
      // report its loss of focus to OnNotify, which restores the status panes.
      if (GetFocus() == GetDlgItem(handle, IDC_THEMES) && GetMainWnd())
        SetFocus(GetMainWnd()->GetHandle());
      return 0;
    case UM_INTLCHANGED:
      // wParam -1 selects the current position's scale and format, -2 the first ones, and other
      // values keep the present selection.
      tool.FillSelected(handle, wParam == WPARAM(-1) ? 1 : wParam == WPARAM(-2) ? 0 : 2);
      return 1;
  }
  return 0;
}
