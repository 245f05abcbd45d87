/*
 * Runs two modal dialogs over the toponym store of the user database. The first fills its family,
 * index and name lists from the store, and a pick or typed text in one of them moves the others
 * along. OK turns the selected row into a record address through a table kept parallel to the name
 * list, then moves the map there. A name shared by several records goes on to the second dialog,
 * which gathers their addresses and moves the map as the user scrolls, steps or plays through
 * them. Both work on the same store, whose current family and record are moved by many calls, and
 * on the same scale list; the point reached comes back as a pixel in located.
 */
#include "toplocate.h"

#include <cstring>
#include <initializer_list>

#include "appwnd.h"
#include "azulon/azulon.h"
#include "cartownd.h"
#include "database.h"
#include "dbconst.h"
#include "framewk.h"
#include "geocontext.h"
#include "statwnd.h"
#include "tool.h"
#include "topimport.h"
#include "toponym.h"
#include "toponymdlg.h"
#include "toponymsres.h"
#include "vokmsg.h"
#include "zoomtgt.h"
#include "../resources/statusres.h"

namespace {

// Ids 240, 431, 490 and 491 are controls of the locate dialog; the rest belong to the dialog that
// steps through one name.
enum {
  IDC_FAMILIES = 491, IDC_INDEX = 240, IDC_SEARCH = 490, IDC_TOPONYMS = 431,
  IDC_NAME = 552, IDC_POSITION = 320, IDC_PERIODVALUE = 561, IDC_PERIOD = 560, IDC_INDEXBAR = 562,
  IDC_STEPBACK = 563, IDC_PLAYBACK = 564, IDC_PLAYFORWARD = 565, IDC_STEPFORWARD = 566,
};
const WORD kRibbonToponym = 6402;
// A made-up notification code that the family case posts to the search edit's handler. It travels
// as 0xFFFF in the high word and reads back as -1 in a short, so it cannot be taken for EN_CHANGE.
const short kSearchAgain = -1;

// Only results from -7 to -1 count as a failed move; zero, positive values and anything below -7
// pass as success.
BOOL Failed(LONG goTo) { return goTo >= -7 && goTo <= -1; }

// LB_GETTEXT takes no buffer size, so text must hold the longest entry: 46 characters of name,
// three dots and the terminator make 50, and the callers pass 64. A negative index, as from a list
// without a selection, gives an empty text.
short ListText(HWND dlg, WORD id, short index, LPSTR text) {
  text[0] = 0;
  if (index < 0) return 0;
  return short(SendDlgItemMessage(dlg, id, LB_GETTEXT, WPARAM(index), (LPARAM)text));
}

// Goes to the point at the position (the cell of the key comes back), mode given: the pixel of
// the point in the new frame into *pixel when the move succeeded.
BOOL GoToPoint(double latitude, double longitude, short datum, TNavPosition& position, WORD mode,
               POINT* pixel) {
  double latLong[2] = {latitude, longitude};
  if (Failed(NavigIndexDb.GoTo(latLong, datum, position, InternalDb, mode))) return FALSE;
  // GroundToPixel writes the pixel over the coordinates it is given, so it gets its own copy. When
  // the conversion fails, *pixel keeps the caller's value (-1, -1) and the move still counts as
  // made.
  double p[2] = {latitude, longitude};
  if (GroundToPixel(p, datum, azulon::kSystemGeographic, 0, 0) == azulon::kConverted) {
    pixel->x = LONG(p[0]);
    pixel->y = LONG(p[1]);
  }
  return TRUE;
}

// The status panes follow a change of theme while they show the scale.
void FollowTheme(BYTE before, BYTE requested) {
  if (before != requested && StatWnd && StatWnd->GetPaneId(2) == SP_SCALE) StatWnd->ResetPanes(0);
}

}  // namespace

// ---- dialog 125 -------------------------------------------------------------------------------

TLocateToponymDlg::TLocateToponymDlg(HWND parent) : store(UserDb.Toponyms()) {
  // The table must exist before Execute, because the dialog fills it while opening. Execute
  // returns after the dialog has ended, so located is final on the next line; x is still -1 when
  // there is no pixel to mark.
  addresses = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, TOPONYM_LIST_MAX * sizeof(DWORD));
  if (addresses) Execute(parent, MAKEINTRESOURCE(IDD_TOPOLOCATE), 0);
  else result = -1;
  if (located.x != -1 && CartoWnd) CartoWnd->GetZoomTarget().Show(located);
}

TLocateToponymDlg::~TLocateToponymDlg() {
  if (addresses) GlobalFree(addresses);
}

// FALSE makes WM_INITDIALOG end the dialog with -1. The theme list is tried first, so a failure
// happens before the ribbon, the panes or the notification list are touched.
BOOL TLocateToponymDlg::Open() {
  if (!themes.Fill(handle, 1, 0, short(GetGeoContext()->GetDatum()))) return FALSE;
  HCURSOR cursor = SetCursor(LoadCursor(0, IDC_WAIT));
  if (StatWnd) StatWnd->ResetPanes(-2);
  SendToolCommand(kRibbonToponym);
  // listed records whether the main window took the handle, so that End removes it only in that
  // case.
  if (GetMainWnd()) listed = GetMainWnd()->AddNotifyWindow(handle) != 0;
  CenterOnScreen();
  // The limit matches the buffer of OnSearch, which holds TOPONYM_NAME_MAX characters and the
  // terminator.
  SendDlgItemMessage(handle, IDC_SEARCH, EM_LIMITTEXT, TOPONYM_NAME_MAX, 0);
  // ReadFamilyName reads the store's current record, so it has to follow the step that reached the
  // family. The walk also changes the store's current family, which is therefore chosen anew
  // below.
  for (DWORD a = store.FirstFamily(); a; a = store.NextFamily()) {
    char name[40];
    store.ReadFamilyName(name);
    SendDlgItemMessage(handle, IDC_FAMILIES, CB_ADDSTRING, 0, (LPARAM)name);
  }
  SendDlgItemMessage(handle, IDC_FAMILIES, CB_SETCURSEL, 0, 0);
  // The name is taken from the combo rather than from the walk, since entry 0 of the combo need
  // not be the first family visited. With no families the text call fails, and family -1 keeps the
  // other lists empty.
  char first[40] = "";
  if (SendDlgItemMessage(handle, IDC_FAMILIES, CB_GETLBTEXT, 0, (LPARAM)first) > 0)
    store.SelectFamily(first);
  else
    store.SetCurrentFamily(-1);
  FillFamily();
  SetFocus(GetDlgItem(handle, IDC_SEARCH));
  SetCursor(cursor);
  return TRUE;
}

// The index and the toponyms of the current family.
void TLocateToponymDlg::FillFamily() {
  // With an empty family the index stays empty and has no selection. ListFromIndex then passes an
  // empty name on, which also clears the toponym list.
  HWND index = GetDlgItem(handle, IDC_INDEX);
  SendMessage(index, LB_RESETCONTENT, 0, 0);
  if (store.FirstToponym()) store.FillIndexList(index);
  SendMessage(index, LB_SETCURSEL, 0, 0);
  ListFromIndex();
}

void TLocateToponymDlg::ListFromIndex() {
  // An index entry is the name that starts a block, and ListNames lists onward from it. An empty
  // name lists from the start of the family.
  char name[64];
  ListText(handle, IDC_INDEX, short(SendDlgItemMessage(handle, IDC_INDEX, LB_GETCURSEL, 0, 0)), name);
  store.ListNames(name, GetDlgItem(handle, IDC_TOPONYMS), addresses);
}

// Finds the stored name nearest to the typed text, selects the index block that holds it, and then
// the name itself. The list is refilled only when the block changes, so typing within one block
// just moves the selection.
void TLocateToponymDlg::OnSearch() {
  char text[TOPONYM_NAME_MAX + 1] = "", found[47] = "";
  GetDlgItemText(handle, IDC_SEARCH, text, sizeof text);
  short selected = short(SendDlgItemMessage(handle, IDC_INDEX, LB_GETCURSEL, 0, 0));
  if (text[0]) {
    // Before all of the family's names the nearest is its first one.
    DWORD a = store.FindNearest(text);
    if (a && !store.InCurrentFamily(a)) a = store.FirstToponym();
    // ReadCoordinates is called because it makes the record at a current; ReadName then reads the
    // name of that record. The coordinates are not used here.
    double lat, lon;
    if (a && store.ReadCoordinates(a, &lat, &lon)) store.ReadName(found);
    short count = short(SendDlgItemMessage(handle, IDC_INDEX, LB_GETCOUNT, 0, 0));
    // Entry 0 stands when the name sorts before every index entry, and -1 when the index is empty,
    // where the loop below does not run.
    short entry = count > 0 ? 0 : -1;
    // Searches backwards for the last block start that is not above the name. With the starts
    // AARAU, KIEL and ROMA, the name LIMA skips ROMA and stops at KIEL, entry 1.
    for (short i = short(count - 1); i >= 0; --i) {
      char name[64];
      ListText(handle, IDC_INDEX, i, name);
      if (lstrcmp(name, found) <= 0) {
        entry = i;
        break;
      }
    }
    if (entry != selected) {
      SendDlgItemMessage(handle, IDC_INDEX, LB_SETCURSEL, WPARAM(entry), 0);
      ListFromIndex();
    }
  } else {
    if (selected != 0) {
      SendDlgItemMessage(handle, IDC_INDEX, LB_SETCURSEL, 0, 0);
      ListFromIndex();
    }
    SendDlgItemMessage(handle, IDC_TOPONYMS, LB_SETCURSEL, 0, 0);
  }
  // LB_SELECTSTRING matches by prefix, so a name listed with trailing dots is still found by its
  // plain text. Starting at -1 searches the whole list from the top.
  if (found[0]) SendDlgItemMessage(handle, IDC_TOPONYMS, LB_SELECTSTRING, WPARAM(-1), (LPARAM)found);
}

// Loads the scales of the current theme and refills both combos. When that fails, the list object
// and the combos are emptied together, so that no scale of the previous theme stays on offer.
void TLocateToponymDlg::ReloadScales(short mode) {
  if (scales.SelectTheme(themes.CurrentTheme()) &&
      scales.Load(0, short(GetGeoContext()->GetDatum()), TRUE, FALSE, 0)) {
    scales.FillScales(handle, mode);
    scales.FillFormats(handle, mode);
  } else {
    scales.Clear();
    SendDlgItemMessage(handle, IDC_SCALES, CB_RESETCONTENT, 0, 0);
    SendDlgItemMessage(handle, IDC_FORMATS, CB_RESETCONTENT, 0, 0);
  }
}

void TLocateToponymDlg::OnThemeNotify(short code) {
  // The theme list handles the notification first, because ReloadScales asks it for the current
  // theme.
  themes.OnNotify(code);
  if (code == -1 || code == CBN_SELCHANGE) ReloadScales(code == -1 ? 1 : 0);
}

// TRUE tells the caller to close the dialog; FALSE keeps it open for another choice.
BOOL TLocateToponymDlg::Locate() {
  short selected = short(SendDlgItemMessage(handle, IDC_TOPONYMS, LB_GETCURSEL, 0, 0));
  if (selected < 0) return FALSE;
  // The combo choice must be stored before Selection is asked. The choice dialog below reads its
  // scale from this same object.
  scales.StoreSelection(handle);
  DWORD entry = scales.Selection();
  // The row number serves as index into the table, which works because ListNames shifts the
  // addresses whenever the list inserts a row before others.
  const DWORD* table = static_cast<const DWORD*>(GlobalLock(addresses));
  DWORD toponym = table ? table[selected] : 0;
  if (table) GlobalUnlock(addresses);
  if (!toponym) return FALSE;
  BYTE theme = BYTE(themes.CurrentTheme());

  if (store.ReadFlags(toponym) & TF_HOMONYM) {
    // The choice dialog is owned by the main window and this one is hidden meanwhile, leaving the
    // map in view while it moves. The main window is activated before the hiding, so activation
    // does not pass to some other window.
    HWND owner = GetMainWnd() ? GetMainWnd()->GetHandle() : handle;
    if (GetMainWnd()) SetActiveWindow(owner);
    ShowWindow(handle, SW_HIDE);
    TToponymChoiceDlg choice(scales, store, &located, theme, toponym);
    if (choice.Run(owner) == 1) return TRUE;
    ShowWindow(handle, SW_SHOW);
    // The choice dialog may have reloaded the shared scale list around one of its points, so the
    // list is loaded again for the theme shown here.
    ReloadScales(2);
    return FALSE;
  }

  double latitude, longitude;
  if (!store.ReadCoordinates(toponym, &latitude, &longitude) || !entry) return FALSE;
  short datum = store.ReadDatum(toponym);
  TNavPosition position, before;
  BYTE record[323];
  if (!NavigIndexDb.GetPosition(record, theme, entry, position)) return FALSE;
  // The position is taken before the move, because FollowTheme needs the old theme to compare with
  // the new one.
  GetGeoContext()->GetPosition(&before);
  POINT pixel = {-1, -1};
  if (!GoToPoint(latitude, longitude, datum, position, 12, &pixel)) return FALSE;
  located = pixel;
  FollowTheme(before.theme, position.theme);
  return TRUE;
}

// The common way out, also after a failed Open. Resetting the panes with 0 replaces the state Open
// set with -2, and clearing listed keeps a second call from removing the handle twice.
void TLocateToponymDlg::End(short code) {
  if (GetFocus() == GetDlgItem(handle, IDC_THEMES)) SetFocus(GetDlgItem(handle, IDCANCEL));
  if (StatWnd) StatWnd->ResetPanes(0);
  if (listed && GetMainWnd()) GetMainWnd()->RemoveNotifyWindow(handle);
  listed = FALSE;
  EndDialog(handle, code);
}

LRESULT TLocateToponymDlg::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      if (!Open()) End(-1);
      return 0;  // the focus is on the search edit
    case WM_COMMAND: {
      // Messages are read in the 16-bit layout: wParam holds the id and the high word of lParam
      // the notification code. The message posted by the family case is packed the same way.
      WORD id = wParam;
      short code = short(HIWORD(lParam));
      switch (id) {
        case IDOK:
          if (Locate()) End(1);
          return 1;
        case IDCANCEL:
          End(0);
          return 1;
        case IDC_FAMILIES:
          if (code == CBN_SELCHANGE) {
            char name[40] = "";
            short sel = short(SendDlgItemMessage(handle, IDC_FAMILIES, CB_GETCURSEL, 0, 0));
            if (sel >= 0) SendDlgItemMessage(handle, IDC_FAMILIES, CB_GETLBTEXT, WPARAM(sel), (LPARAM)name);
            store.SelectFamily(name);
            FillFamily();
            // Applies the text still in the search edit to the new family. It is posted, so it
            // runs after this notification has been dealt with, and its code passes the focus test
            // below.
            PostMessage(handle, WM_COMMAND, IDC_SEARCH, MAKELONG(0, WORD(kSearchAgain)));
          }
          return 1;
        case IDC_INDEX:
          if (code == LBN_SELCHANGE) ListFromIndex();
          return 1;
        case IDC_SEARCH:
          // SetDlgItemText in the toponym case raises EN_CHANGE too. The focus test ignores that
          // one, as otherwise a click in the list would start a search and could refill the list
          // under the user.
          if ((code == EN_CHANGE && GetFocus() == GetDlgItem(handle, IDC_SEARCH)) ||
              code == kSearchAgain)
            OnSearch();
          return 1;
        case IDC_TOPONYMS:
          if (code == LBN_SELCHANGE) {
            char text[64];
            ListText(handle, IDC_TOPONYMS,
                     short(SendDlgItemMessage(handle, IDC_TOPONYMS, LB_GETCURSEL, 0, 0)), text);
            SetDlgItemText(handle, IDC_SEARCH, text);
          } else if (code == LBN_DBLCLK && Locate()) {
            End(1);
          }
          return 1;
        case IDC_THEMES:
          OnThemeNotify(code);
          return 1;
        case IDC_SCALES:
          if (code == CBN_SELCHANGE) scales.FillFormats(handle, 0);
          return 1;
      }
      return 0;
    }
    case UM_INTLCHANGED:
      // Only the combo texts are written anew, from the scales already loaded; mode 2 is also what
      // Locate uses when it comes back to this dialog.
      scales.FillScales(handle, 2);
      scales.FillFormats(handle, 2);
      return 1;
  }
  return 0;
}

// ---- dialog 128 -------------------------------------------------------------------------------

TToponymChoiceDlg::TToponymChoiceDlg(TScaleList& scales, TToponymBase& store, POINT* located,
                                     BYTE theme, DWORD chosen)
    : scales(scales), store(store), located(located), theme(theme), chosen(chosen) {}

TToponymChoiceDlg::~TToponymChoiceDlg() {
  if (block) GlobalFree(block);
}

short TToponymChoiceDlg::Run(HWND owner) {
  return Execute(owner, MAKEINTRESOURCE(IDD_TOPOCHOICE), 0);
}

// Gathers the addresses of all toponyms with the chosen one's name and shows the first of them.
// FALSE ends the dialog with 0, the same result as Cancel.
BOOL TToponymChoiceDlg::Open() {
  if (GetMainWnd()) {
    RECT main;
    GetWindowRect(GetMainWnd()->GetHandle(), &main);
    MoveToPoint(MAKELONG(WORD(main.right), 0), 2);
  }
  char name[47] = "";
  double lat, lon;
  // This makes the chosen record current, which ReadName on the next line depends on.
  if (!store.ReadCoordinates(chosen, &lat, &lon)) return FALSE;
  store.ReadName(name);
  count = 0;
  // NextHomonym goes on from the key position FindToponym left, so nothing in the loop may search
  // that key again.
  for (DWORD a = store.FindToponym(name, TRUE); a; a = store.NextHomonym(name, TRUE)) {
    // The size is rounded up to the next full block: with blocks of 200, count 0 asks for 200
    // slots and count 200 asks for 400. It is used only when the table is full.
    DWORD bytes = DWORD(count + TOPONYM_LIST_MAX - count % TOPONYM_LIST_MAX) * sizeof(DWORD);
    if (count % TOPONYM_LIST_MAX == 0) {
      HGLOBAL grown = block ? GlobalReAlloc(block, bytes, GMEM_MOVEABLE | GMEM_ZEROINIT)
                            : GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
      // A failed GlobalReAlloc leaves the old block valid, so the dialog goes on with the
      // addresses gathered so far.
      if (!grown) break;
      block = grown;
    }
    DWORD* table = static_cast<DWORD*>(GlobalLock(block));
    table[count++] = a;
    GlobalUnlock(block);
    // count is a short, so the gathering ends at its largest value.
    if (count == 0x7FFF) break;
  }
  if (count == 0) return FALSE;
  index = 0;
  // The bar runs from 1 to count while index starts at 0; hence the +1 in Show and the -1 for the
  // thumb.
  SetScrollRange(GetDlgItem(handle, IDC_INDEXBAR), SB_CTL, 1, count, FALSE);
  SetScrollRange(GetDlgItem(handle, IDC_PERIOD), SB_CTL, 1, 5, FALSE);
  SetScrollPos(GetDlgItem(handle, IDC_PERIOD), SB_CTL, period, TRUE);
  SetDlgItemInt(handle, IDC_PERIODVALUE, period, FALSE);
  SetDlgItemText(handle, IDC_NAME, name);
  Show();
  return TRUE;
}

// Moves the map to the toponym at index. Each failure beeps and returns, leaving the map target
// and *located as they were after the last successful move.
void TToponymChoiceDlg::Show() {
  SetScrollPos(GetDlgItem(handle, IDC_INDEXBAR), SB_CTL, index + 1, TRUE);
  char text[32];
  wsprintf(text, "%d / %d", index + 1, count);
  SetDlgItemText(handle, IDC_POSITION, text);
  const DWORD* table = static_cast<const DWORD*>(GlobalLock(block));
  DWORD toponym = table ? table[index] : 0;
  if (table) GlobalUnlock(block);
  double latitude, longitude;
  if (!toponym || !store.ReadCoordinates(toponym, &latitude, &longitude)) {
    MessageBeep(0);
    return;
  }
  short datum = store.ReadDatum(toponym);
  BYTE record[323];
  // The scale list is asked for a position only the first time. Later toponyms start from the
  // position of the last move, so a neighbouring scale that had to be used stays in use.
  if (positionPending) {
    positionPending = FALSE;
    if (!NavigIndexDb.GetPosition(record, theme, scales.Selection(), position)) {
      MessageBeep(0);
      return;
    }
  }
  TNavPosition before;
  GetGeoContext()->GetPosition(&before);
  POINT pixel = {-1, -1};
  BOOL moved = GoToPoint(latitude, longitude, datum, position, 28, &pixel);
  // The key is cut to a multiple of 100000 before the reload, so 30512345 becomes 30500000. The
  // reload replaces the contents of the scale list shared with the locate dialog.
  if (!moved) {
    // Another scale of the theme around the point, the smaller one first.
    position.key = position.key / 100000 * 100000;
    double latLong[2] = {latitude, longitude};
    scales.Load(latLong, datum, TRUE, FALSE, &position);
    // Both neighbours are fetched before the first try, so a try cannot change which is the
    // second. An entry of 0 means there is none, and a separate position keeps a failed try from
    // altering the member.
    for (DWORD entry : {scales.PrevEntry(), scales.NextEntry()}) {
      TNavPosition other;
      if (!entry || !NavigIndexDb.GetPosition(record, theme, entry, other)) continue;
      if (GoToPoint(latitude, longitude, datum, other, 28, &pixel)) {
        position = other;
        moved = TRUE;
        break;
      }
    }
  }
  if (!moved) {
    MessageBeep(0);
    return;
  }
  *located = pixel;
  if (CartoWnd && pixel.x != -1) CartoWnd->GetZoomTarget().Show(pixel);
  FollowTheme(before.theme, position.theme);
}

// The result says whether index changed, not whether the map moved: Show may have beeped and TRUE
// still comes back.
BOOL TToponymChoiceDlg::Step(short delta) {
  short next = short(index + delta);
  if (next < 0 || next >= count) return FALSE;
  index = next;
  Show();
  return TRUE;
}

// Starting at the end of the chosen direction stops instead, for example forward at index 2 of 3.
// Otherwise SetTimer reuses the same id, which replaces a running timer, so a change of direction
// needs no stop in between.
void TToponymChoiceDlg::StartStepping(short direction) {
  BOOL atEnd = direction == StepForward ? index >= count - 1 : index <= 0;
  if (atEnd) {
    StopStepping();
    return;
  }
  stepping = direction;
  SetTimer(handle, TimerId, UINT(period * 1000), 0);
}

// Does nothing when no timer runs, so it can be called from any state.
void TToponymChoiceDlg::StopStepping() {
  if (stepping != StepStopped) KillTimer(handle, TimerId);
  stepping = StepStopped;
}

// Turns a scroll code into a new index and clamps it: a page right from index 10 of 25 asks for 30
// and gets 24. Codes not listed, such as thumb tracking, are ignored, so the map moves only when
// the thumb is released.
void TToponymChoiceDlg::OnIndexScroll(WORD code, short thumb) {
  short next = index;
  switch (code) {
    case SB_LINELEFT: next = short(index - 1); break;
    case SB_LINERIGHT: next = short(index + 1); break;
    case SB_PAGELEFT: next = short(index - 20); break;
    case SB_PAGERIGHT: next = short(index + 20); break;
    case SB_THUMBPOSITION: next = short(thumb - 1); break;
    case SB_TOP: next = 0; break;
    case SB_BOTTOM: next = short(count - 1); break;
    default: return;
  }
  if (next < 0) next = 0;
  if (next > count - 1) next = short(count - 1);
  // A scroll against the end changes nothing and spares a needless map move.
  if (next == index) return;
  index = next;
  Show();
}

void TToponymChoiceDlg::OnPeriodScroll(WORD code, short thumb) {
  short next = period;
  switch (code) {
    case SB_LINELEFT: next = short(period - 1); break;
    case SB_LINERIGHT: next = short(period + 1); break;
    case SB_PAGELEFT: case SB_TOP: next = 1; break;
    case SB_PAGERIGHT: case SB_BOTTOM: next = 5; break;
    case SB_THUMBPOSITION: next = thumb; break;
    default: return;
  }
  if (next < 1) next = 1;
  if (next > 5) next = 5;
  period = next;
  SetScrollPos(GetDlgItem(handle, IDC_PERIOD), SB_CTL, period, TRUE);
  SetDlgItemInt(handle, IDC_PERIODVALUE, period, FALSE);
  // A running timer is set again under its id, so the new period takes effect at once instead of
  // after the old one.
  if (stepping != StepStopped) SetTimer(handle, TimerId, UINT(period * 1000), 0);
}

LRESULT TToponymChoiceDlg::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      if (!Open()) EndDialog(handle, 0);
      return 1;
    case WM_HSCROLL: {
      // Also the 16-bit layout: the bar's handle is in the high word of lParam and the thumb
      // position in the low word.
      HWND bar = (HWND)(UINT_PTR)HIWORD(lParam);
      short thumb = short(LOWORD(lParam));
      if (bar == GetDlgItem(handle, IDC_INDEXBAR)) OnIndexScroll(wParam, thumb);
      else if (bar == GetDlgItem(handle, IDC_PERIOD)) OnPeriodScroll(wParam, thumb);
      return 1;
    }
    case WM_TIMER:
      if (wParam == TimerId && stepping != StepStopped) {
        short delta = stepping == StepForward ? 1 : -1;
        // Playback stops as soon as the last toponym is shown, without waiting for another tick:
        // with three toponyms, the step from index 1 to 2 ends it.
        if (!Step(delta) || (delta > 0 ? index >= count - 1 : index <= 0)) StopStepping();
      }
      return 1;
    case WM_COMMAND: {
      WORD id = wParam;
      // The state is saved before StopStepping clears it. A step button pressed during playback
      // thus only stops it, and the next press steps.
      BOOL wasStepping = stepping != StepStopped;
      if (id != IDC_PLAYFORWARD && id != IDC_PLAYBACK) StopStepping();
      switch (id) {
        case IDC_PLAYFORWARD:
          // The first step is taken at once, and the timer brings the following ones; without it
          // the user would wait a full period.
          Step(1);
          StartStepping(StepForward);
          return 1;
        case IDC_PLAYBACK:
          Step(-1);
          StartStepping(StepBackward);
          return 1;
        case IDC_STEPFORWARD:
          if (!wasStepping) Step(1);
          return 1;
        case IDC_STEPBACK:
          if (!wasStepping) Step(-1);
          return 1;
        case IDOK:
          EndDialog(handle, 1);
          return 1;
        case IDCANCEL:
          EndDialog(handle, 0);
          return 1;
      }
      return 0;
    }
    case WM_DESTROY:
      // Catches whichever way the dialog closes, so no timer outlives the window.
      StopStepping();
      return 0;
  }
  return 0;
}

// ---- commands ---------------------------------------------------------------------------------

void CmToponymFamily(TAppWindow& app, LPARAM) {
  if (!UserDb.IsOpen()) return;
  TToponymFamilyDlg dialog(app.GetHandle());
  // The menus are updated after the dialog, since the families may have changed and the import
  // item depends on whether one exists.
  app.EnableMenus(0);
}

void CmToponymImport(TAppWindow& app, LPARAM) {
  if (!UserDb.IsOpen()) return;
  TImportToponymsDlg dialog(app.GetHandle());
}

void CmLocateToponym(TAppWindow& app, LPARAM) {
  // Only the exact answer 1 means there are no toponyms; other results let the dialog open.
  if (!UserDb.IsOpen() || UserDb.IsKindEmpty(TOPONYM) == 1) return;
  // The constructor runs the whole dialog, so the object has done its work when this line ends.
  TLocateToponymDlg dialog(app.GetHandle());
}
