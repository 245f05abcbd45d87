// The dialog manager's record of each dialog window, kept beside the window (DLGWINDOWEXTRA holds
// only the words programs read: DWL_MSGRESULT, DWL_DLGPROC, DWL_USER).
#pragma once

#include <cstdint>
#include <string>

#include "windows.h"
#include "winplat/dialog.h"
#include "winplat/log.h"

#define DLG_LOG(...) WIN_LOG("dialog", __VA_ARGS__)

namespace win::dlg {

struct DialogRecord {
  HFONT font = nullptr;      // the DS_SETFONT font, deleted with the dialog
  SIZE units{8, 16};         // base units
  bool has_def_id = false;
  WORD def_id = 0;
  HWND focus_save = nullptr;  // the control that had the focus when the dialog was deactivated
  bool ended = false;
  int result = 0;
  bool modal = false;
  uint16_t template_id = 0;
  bool visible_style = false;  // the template had WS_VISIBLE
};

// nullptr when hwnd is no dialog made by the dialog manager.
DialogRecord* record(HWND hwnd);
DialogRecord& make_record(HWND hwnd);
void drop_record(HWND hwnd);
void drop_all_records();

// Windows 3.1 MulDiv: a * b / c rounded to nearest, -1 when c is 0.
int mul_div(int a, int b, int c);

// The dialog code of a window (0 for a bad one).
UINT dlg_code(HWND hwnd, WPARAM vk = 0, const MSG* msg = nullptr);
bool is_push_button(UINT code);
// WS_VISIBLE set and WS_DISABLED clear on the window itself.
bool usable(HWND h);

// The top-level dialog (or child dialog) a control belongs to: its nearest ancestor with a record.
HWND dialog_of(HWND ctl);

// The modal loop of a created dialog: owner disabled, the filter code before each message; the
// EndDialog value. Destroys the dialog.
int run_modal(HWND dlg, int filter_code);
// Creation from template bytes (steps up to WM_INITDIALOG); 0 on failure.
HWND create_dialog(HINSTANCE inst, const void* data, size_t size, HWND parent, DLGPROC proc,
                   LPARAM param, bool modal, uint16_t template_id);
void reset_message_boxes();

// IsDialogMessage without the message filter: true when handled or dispatched.
bool dialog_keys(HWND dlg, MSG* msg);

}  // namespace win::dlg

namespace win::dlg {
// The LB_DIR / CB_DIR filling in the current directory; the last index or LB_ERR.
int fill_dir_list(HWND list, const std::string& pattern, UINT attrs, bool combo);
// Makes a "[drive:][dir\]" part current; 0 or the DOS error (nothing changed).
uint16_t enter_path_dir(const std::string& dir);
}  // namespace win::dlg
