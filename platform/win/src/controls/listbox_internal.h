// The private protocol between a combo box and its "ComboLBox" list.
#pragma once

#include "windows.h"

namespace win::ctl {

// To the list: wParam = the combo box (also passed as the creation parameter).
constexpr UINT kLbSetCombo = WM_USER + 0x200;
// To the list: wParam TRUE while the combo holds the mouse for it.
constexpr UINT kLbTrack = WM_USER + 0x201;
// To the combo from its list: wParam = an LBN_ code.
constexpr UINT kLbNotify = WM_USER + 0x202;

bool is_combo_list(HWND h);

}  // namespace win::ctl

namespace win::ctl {
// To the list: lParam = a point in its client area; the item there, or -1 outside the items.
constexpr UINT kLbItemFromPoint = WM_USER + 0x203;
// To the list: wParam = the item to show selected, without notification.
constexpr UINT kLbHighlight = WM_USER + 0x204;
// To the combo from its list: a mouse message (wParam = the message, lParam = the point in the
// list's client coordinates, packed).
constexpr UINT kComboMouse = WM_USER + 0x205;
}  // namespace win::ctl
