/*
 * Runs two modal dialogs that edit the icon display list: one moves bitmap names between a
 * selected and an unselected list box, the other sets the order of the entries and whether they
 * are shown. Each Run takes a read lock on the bitmap records if they were free, shows the dialog
 * and returns the code left in result: 1 done, 2 cancelled, -1 not started, other values for
 * failures. On OK the first builds a fresh list and installs it whole, while the second overwrites
 * the existing entries in place. Both then update the shown state and the index before announcing
 * the change.
 */
#include "icondlg.h"

#include <cstring>
#include <string>
#include <vector>

#include "appwnd.h"
#include "database.h"
#include "dbconst.h"
#include "dblock.h"
#include "framewk.h"
#include "iconsres.h"
#include "ordbox.h"
#include "quorlib.h"
#include "vokres.h"
#include "vista/vista.h"

namespace {

VS_TASK* Task() { return UserDb.Area(); }
short Db() { return UserDb.DbNumber(); }

// The address of the bitmap of that name, 0 when none.
DWORD BitmapByName(LPCSTR name) {
  // The search passes all 18 bytes, so the buffer is zero-filled to give the bytes after the name
  // a fixed value. Names are cut at 17 characters.
  char key[18] = {};
  lstrcpyn(key, name, sizeof key);
  uint32_t a = 0;
  if (VsKeyFind(BITMAP_NAME, key, sizeof key, Task(), Db()) != 0) return 0;
  VsCurAddr(&a, Task(), Db());
  return a;
}

std::vector<std::string> Names(HWND list) {
  std::vector<std::string> out;
  for (LRESULT i = 0, n = SendMessage(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
    char t[20] = "";
    SendMessage(list, LB_GETTEXT, WPARAM(i), (LPARAM)t);
    out.push_back(t);
  }
  return out;
}

void NoBitmapMessage(HWND owner) {
  char format[96], text[128], caption[32];
  LoadString(hInst, IDS_NOBITMAP, format, sizeof format);
  wsprintf(text, format, (LPCSTR)"");
  LoadString(hInst, IDS_DATABASE, caption, sizeof caption);
  DbMessageBox(owner, text, caption, MB_ICONINFORMATION);
}

}  // namespace

short TSelectIconsDlg::Run(HWND owner) {
  if (!UserDb.IsOpen()) return -1;
  lockState = 0;
  if (VsRecLockStatus(BITMAP_RECORD, &lockState, Task(), Db()) != 0) return -1;
  // The lock is taken here just when the status was 'f'. The same test guards the release after
  // the dialog, so a lock that existed before stays in place.
  if (lockState == 'f' && VsRecLock(BITMAP_RECORD, 'r', Task(), Db()) != 0) {
    LockFailedMessage(IDS_KIND_BITMAPS, 'r');
    return -1;
  }
  // Set beforehand, so that a dialog that cannot be opened counts as not started and the menus are
  // left alone.
  result = -1;
  Execute(owner, MAKEINTRESOURCE(IDD_SELECTICONS), 0);
  // Gives back the index that InitDialog acquired for the unselected list.
  ReleaseIconIndex(FALSE);
  if (lockState == 'f') VsRecFree(BITMAP_RECORD, Task(), Db());
  if (result != -1)
    if (TAppWindow* app = GetMainWnd()) app->EnableMenus(3);
  return result;
}

BOOL TSelectIconsDlg::InitDialog() {
  CenterOnScreen();
  PurgeIconList(0);
  short selected = FillBitmapList(FB_LIST, IDC_SELICONS, handle);
  // The value -2 is neither of the accepted results, so failing to get the index ends the dialog
  // just as a failed fill does.
  short unselected = -2;
  if (AcquireIconIndex()) unselected = FillBitmapList(FB_NOTLISTED, IDC_UNSELICONS, handle);
  BOOL ok = (selected == 1 || selected == -1) && (unselected == 1 || unselected == -1);
  // One empty list (-1) is normal, as when every bitmap is already selected; two empty lists mean
  // there is nothing to choose from.
  if (ok && selected == -1 && unselected == -1) {
    NoBitmapMessage(handle);
    ok = FALSE;
  }
  if (!ok) {
    EndDialog(handle, -1);
    result = -1;
    return TRUE;
  }
  UpdateButtons();
  return TRUE;
}

void TSelectIconsDlg::UpdateButtons() {
  BOOL from = SendDlgItemMessage(handle, IDC_UNSELICONS, LB_GETSELCOUNT, 0, 0) > 0;
  BOOL back = SendDlgItemMessage(handle, IDC_SELICONS, LB_GETSELCOUNT, 0, 0) > 0;
  HWND to = GetDlgItem(handle, IDC_TOSELECTED), off = GetDlgItem(handle, IDC_TOUNSELECTED);
  // The focus is read before the buttons change, because a disabled button that kept it would
  // leave the keyboard without a target. It goes to the other button if that one is usable, else
  // to OK.
  HWND focus = GetFocus();
  EnableWindow(to, from);
  EnableWindow(off, back);
  if (focus == to && !from) SetFocus(back ? off : GetDlgItem(handle, IDOK));
  if (focus == off && !back) SetFocus(from ? to : GetDlgItem(handle, IDOK));
}

void TSelectIconsDlg::Move(int fromId, int toId) {
  HWND from = GetDlgItem(handle, fromId), to = GetDlgItem(handle, toId);
  LRESULT n = SendMessage(from, LB_GETSELCOUNT, 0, 0);
  if (n <= 0) return;
  std::vector<short> items(static_cast<size_t>(n));
  // With items 1 and 3 selected, 3 goes first and 1 keeps its index; the other way round, item 3
  // would have become 2.
  SendMessage(from, LB_GETSELITEMS, WPARAM(n), (LPARAM)items.data());
  // The last selected first, so that the indexes still to move stay good.
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    char t[20] = "";
    SendMessage(from, LB_GETTEXT, WPARAM(*it), (LPARAM)t);
    SendMessage(from, LB_DELETESTRING, WPARAM(*it), 0);
    SendMessage(to, LB_ADDSTRING, 0, (LPARAM)t);
  }
  UpdateButtons();
}

void TSelectIconsDlg::Preview(int listId, BOOL focus) {
  HWND list = GetDlgItem(handle, listId), control = GetDlgItem(handle, IDC_BMPPREVIEW);
  LRESULT i = SendMessage(list, LB_GETCARETINDEX, 0, 0);
  // After a selection change the caret may stand on an item just deselected, and then the preview
  // is left blank. On gaining focus the caret item is shown whether selected or not.
  if (!focus && i >= 0 && !SendMessage(list, LB_GETSEL, WPARAM(i), 0)) i = -1;
  InvalidateRect(control, nullptr, TRUE);
  // The erasing has to happen now: left pending, it would later wipe the icon drawn directly
  // below.
  UpdateWindow(control);
  previewed = 0;
  if (i < 0) return;
  char t[20] = "";
  if (SendMessage(list, LB_GETTEXT, WPARAM(i), (LPARAM)t) == LB_ERR) return;
  previewed = BitmapByName(t);
  // A listed name without a record means the list box no longer matches the database, so the
  // dialog closes with -3.
  if (!previewed) {
    End(-3);
    return;
  }
  if (!LoadBitmapRecord(Buffer(), previewed)) return;
  RECT r;
  GetClientRect(control, &r);
  POINT centre = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  HDC dc = GetDC(control);
  DrawBitmapIcon(dc, &centre, ISM_32, Buffer());
  ReleaseDC(control, dc);
}

short TSelectIconsDlg::Rebuild() {
  std::vector<std::string> names = Names(GetDlgItem(handle, IDC_SELICONS));
  std::vector<DWORD> wanted;
  for (const std::string& n : names) {
    DWORD a = BitmapByName(n.c_str());
    // Nothing has been changed at this point, so 253 leaves the display list as it was.
    if (!a) return 253;
    wanted.push_back(a);
  }
  auto isWanted = [&](DWORD a) {
    for (DWORD w : wanted)
      if (w == a) return TRUE;
    return FALSE;
  };
  // Kept entries in their place, then the new ones in list order.
  std::vector<TIconDisplayEntry> next;
  // With A, B, C in the old list and C, A, D selected, this loop keeps A and C in their old order
  // and the next one appends D: A, C, D.
  WORD n = IconListCount();
  const TIconDisplayEntry* old = IconListEntries();
  for (WORD i = 0; i < n && old; ++i)
    if (isWanted(old[i].address)) next.push_back(old[i]);
  for (DWORD a : wanted) {
    // A known address should have been kept by the loop above, so it is skipped here; if it was
    // not, the lookup and the list disagree and the rebuild gives up.
    if (FindIconListEntry(a)) {
      BOOL listed = FALSE;
      for (const TIconDisplayEntry& e : next) listed = listed || e.address == a;
      if (listed) continue;
      return 254;  // in the lookup copy but not in the list
    }
    TIconDisplayEntry e = {a, 0, IE_SHOWN};
    // The stamp is read from the current record, so the bitmap must be made current first. New
    // entries start out shown.
    VsSetCur(a, Task(), Db());
    VsRecStamp(&e.stamp, Task(), Db());
    next.push_back(e);
  }
  // An empty selection is a valid outcome: the list is freed and the answer is still success.
  if (next.empty()) {
    FreeIconList();
    return 1;
  }
  return SetIconList(next.data(), WORD(next.size())) ? 1 : 254;
}

void TSelectIconsDlg::End(short code) {
  result = code;
  // The code goes both to result, which Run returns, and to EndDialog.
  EndDialog(handle, code);
}

LRESULT TSelectIconsDlg::wndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return InitDialog();
    case WM_COMMAND:
      break;
    default:
      return FALSE;
  }
  short ctl = short(LOWORD(wParam));
  // The notification code is taken from the high word of lParam and the control id from the low
  // word of wParam, the 16-bit message layout.
  short code = short(HIWORD(lParam));
  switch (ctl) {
    case IDC_UNSELICONS:
    case IDC_SELICONS:
      if (code == LBN_DBLCLK) {
        // A double click moves the whole selection of that list, not just the item under the
        // mouse.
        Move(ctl, ctl == IDC_UNSELICONS ? IDC_SELICONS : IDC_UNSELICONS);
      } else if (code == LBN_SELCHANGE || code == LBN_SETFOCUS) {
        UpdateButtons();
        Preview(ctl, code == LBN_SETFOCUS);
      } else if (code == LBN_KILLFOCUS) {
        // Leaving a list blanks the preview, as the picture belonged to that list's caret item.
        InvalidateRect(GetDlgItem(handle, IDC_BMPPREVIEW), nullptr, TRUE);
        previewed = 0;
      }
      return TRUE;
    case IDC_TOSELECTED:
      Move(IDC_UNSELICONS, IDC_SELICONS);
      return TRUE;
    case IDC_TOUNSELECTED:
      Move(IDC_SELICONS, IDC_UNSELICONS);
      return TRUE;
    case IDOK: {
      short r = Rebuild();
      // After 254 the display list is dropped. The three calls that follow run for each outcome,
      // so the index and the listeners match whatever list is left.
      if (r == 254) FreeIconList();
      UpdateAnyShown();
      RefreshIconIndex();
      IconListChanged(0);
      End(r);
      return TRUE;
    }
    case IDCANCEL:
      End(2);
      return TRUE;
  }
  return FALSE;
}

// --- "Layout - Icons" ---

namespace {

// The rewrite of the display list from the order box's items, in display order.
struct TRewrite {
  // Points into the live display list, so each item written takes effect at once.
  TIconDisplayEntry* entries = nullptr;
  WORD count = 0;
  BOOL stopped = FALSE;
};
// RewriteItem gets no context argument, so its state is passed through this pointer, set just
// while the box enumerates.
TRewrite* rewrite = nullptr;

int RewriteItem(char* item, unsigned short position) {
  if (!rewrite || rewrite->stopped) return 0;
  WORD flags;
  DWORD address;
  // An item starts with 2 bytes of flags, then 4 bytes of address; copying avoids a misaligned
  // read at offset 2.
  std::memcpy(&flags, item, 2);
  std::memcpy(&address, item + 2, 4);
  TIconDisplayEntry* e = FindIconListEntry(address);
  // An unknown address, or a position past the list's end, stops the rewrite. With 3 entries,
  // positions 0 to 2 are accepted; entries written earlier stay.
  if (!e || position >= rewrite->count) {
    rewrite->stopped = TRUE;
    return 0;
  }
  // The top flag bit carries the shown state: 0x8001 gives IE_SHOWN, 0x0001 gives 0. The stamp is
  // carried over unchanged.
  rewrite->entries[position] = {address, e->stamp, BYTE((flags & 0x8000) ? IE_SHOWN : 0)};
  return 1;
}

}  // namespace

short TLayoutIconsDlg::Run(HWND owner) {
  if (!UserDb.IsOpen() || !Buffer()) return -1;
  lockState = 0;
  if (VsRecLockStatus(BITMAP_RECORD, &lockState, Task(), Db()) != 0) return -1;
  if (lockState == 'f' && VsRecLock(BITMAP_RECORD, 'r', Task(), Db()) != 0) {
    LockFailedMessage(IDS_KIND_BITMAPS, 'r');
    return -1;
  }
  result = -1;
  Execute(owner, MAKEINTRESOURCE(IDD_LAYOUTICONS), 0);
  if (lockState == 'f') VsRecFree(BITMAP_RECORD, Task(), Db());
  if (result != -1)
    if (TAppWindow* app = GetMainWnd()) app->EnableMenus(3);
  return result;
}

BOOL TLayoutIconsDlg::InitDialog() {
  CenterOnScreen();
  PurgeIconList(0);
  short r = FillBitmapList(FB_LIST, IDC_BMPLIST, handle);
  if (r == -1) NoBitmapMessage(handle);
  // Anything but a filled list ends the dialog; just the empty case gets a message here.
  if (r != 1) {
    result = -1;
    EndDialog(handle, -1);
  }
  return TRUE;
}

short TLayoutIconsDlg::Rewrite() {
  // RewriteItem needs the lookup for its addresses and the entries to write to, so both are
  // required before the enumeration starts.
  if (!AcquireIconIndex() || !IconListEntries()) return 254;
  TRewrite state;
  state.entries = IconListEntries();
  state.count = IconListCount();
  rewrite = &state;
  SendDlgItemMessage(handle, IDC_BMPLIST, OBM_ENUMSTRINGS, 0, (LPARAM)(void*)&RewriteItem);
  // Cleared at once because state is a local; a later call of RewriteItem then finds no rewrite
  // and returns 0.
  rewrite = nullptr;
  UpdateAnyShown();
  RefreshIconIndex();
  IconListChanged(0);
  // The index is released last, after the refresh and the announcement. A stopped rewrite passes
  // through the same steps, since some entries may already have changed.
  ReleaseIconIndex(FALSE);
  return state.stopped ? 254 : 1;
}

LRESULT TLayoutIconsDlg::wndProc(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return InitDialog();
    case WM_COMMAND:
      if (wParam == IDOK) {
        // The rewrite has to run before EndDialog, while the order box still holds its items.
        result = Rewrite();
        EndDialog(handle, result);
        return TRUE;
      }
      if (wParam == IDCANCEL) {
        result = 2;
        EndDialog(handle, 2);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

void CmIconSelect(TAppWindow& app, LPARAM) {
  // Run returns after the dialog has closed, so a local object lives long enough.
  TSelectIconsDlg dialog;
  dialog.Run(app.GetHandle());
}

void CmIconLayout(TAppWindow& app, LPARAM) {
  TLayoutIconsDlg dialog;
  dialog.Run(app.GetHandle());
}
