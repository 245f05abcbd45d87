// Dialog records and small helpers shared by the dialog manager and the controls.
#include "dialog/dialog_state.h"

#include <map>

namespace win::dlg {
namespace {

// Keeps the dialog records in one map, keyed by the 16-bit value of the window handle, beside
// helpers for dialog codes and scaling. A record lives from make_record until it is dropped, and
// record() hides it once its window is gone. dialog_of finds a control's dialog by asking record()
// about each ancestor.
std::map<uint16_t, DialogRecord>& records() {
  static std::map<uint16_t, DialogRecord> r;
  return r;
}

}  // namespace

DialogRecord* record(HWND hwnd) {
  if (!hwnd || !IsWindow(hwnd)) return nullptr;
  auto it = records().find(vok_handle_value(hwnd));
  return it == records().end() ? nullptr : &it->second;
}

DialogRecord& make_record(HWND hwnd) {
  DialogRecord& r = records()[vok_handle_value(hwnd)];
  // A reused handle value must not inherit the fields of an earlier dialog.
  r = DialogRecord();
  return r;
}

void drop_record(HWND hwnd) { records().erase(vok_handle_value(hwnd)); }
void drop_all_records() { records().clear(); }

int mul_div(int a, int b, int c) {
  if (c == 0) return -1;
  long long p = (long long)a * b;
  long long half = (c < 0 ? -c : c) / 2;
  // Adding half the divisor rounds halves away from zero: 5 * 1 / 2 gives (5 + 1) / 2 = 3, and -5
  // gives (-5 - 1) / 2 = -3.
  long long q = ((p < 0) != (c < 0)) ? (p - half) / c : (p + half) / c;
  return int(q);
}

UINT dlg_code(HWND hwnd, WPARAM vk, const MSG* msg) {
  if (!hwnd || !IsWindow(hwnd)) return 0;
  return UINT(SendMessage(hwnd, WM_GETDLGCODE, vk, (LPARAM)msg));
}

bool is_push_button(UINT code) {
  return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

HWND dialog_of(HWND ctl) {
  for (HWND h = ctl ? GetParent(ctl) : nullptr; h; h = GetParent(h)) {
    if (record(h)) return h;
    // Above a window without WS_CHILD, GetParent gives the owner, which does not contain the
    // control.
    if (!(GetWindowLong(h, GWL_STYLE) & WS_CHILD)) break;
  }
  return nullptr;
}

}  // namespace win::dlg
