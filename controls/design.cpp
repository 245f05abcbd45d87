/*
 * Offers a dialog editor three services for each control class: a block of type data, a dialog for
 * editing the style, and the style bits as text. Each starts from the Classes row picked by
 * TDesignClass. DesignStyle links a TStyleDlg that lives on its stack into the dialogs list, sets
 * starting and runs the dialog; dlgProc ties the object to the window at the first message. The
 * dialog then loads its controls from the caller's style block and writes them back only on OK.
 */
#include "design.h"

#include <cstring>

#include "quorlib.h"

namespace {

// The running style dialogs, newest first, and whether one is starting (not yet bound).
TCustmDlg* dialogs = nullptr;
BOOL starting = FALSE;

struct TTypeInfo {
  WORD width, height;
  DWORD style;
  const char* description;
};
struct TClassInfo {
  WORD version;
  const char* name;
  const char* text;
  WORD types;
  TTypeInfo type[2];
  WORD templateId;  // of the style dialog, and of the flag-name table
  unsigned leastFlagsBuffer;
};
// Rows follow TDesignClass, which indexes them and the tables in DesignStyle. The longest
// description, 21 characters and its zero, exactly fills the 22-byte field of TTypeRecord;
// lstrcpyn would cut a longer one.
const TClassInfo Classes[4] = {
    {0x0200, QL_PUSHBUTTON, "Bouton", 2,
     {{0x8046, 0x8027, 0x00014000, "Sculpa Push Button"},
      {0x8046, 0x8027, 0x00014001, "Sculpa DefPush Button"}}, 101, 65},
    {0x0200, QL_RADIOBUTTON, "", 1, {{0x8014, 0x8014, 0x00010004, "Sculpa Radio Button"}}, 102, 70},
    {0x0102, QL_ORDERBOX, "", 1, {{49, 33, 0x00218000, "Sculpa Order Box"}}, 100, 59},
    {0x0200, QL_STATIC, "Statique", 1, {{40, 40, 0x00006000, "Sculpa Static"}}, 103, 49},
};

#pragma pack(push, 1)
struct TTypeRecord {
  WORD type, width, height;
  DWORD style;
  char description[22];
  WORD bitmap, cursor;  // handles of the tool picture and the drop cursor
};
// Two words, then 20, 94 and 10 bytes put the type records at offset 128; twelve records of 36
// bytes bring the block to 560.
struct TInfoBlock {
  WORD version, types;
  char className[20];
  char text[94];
  BYTE reserved[10];
  TTypeRecord type[12];
  BYTE rest[560 - 128 - 12 * 36];
};
#pragma pack(pop)
static_assert(sizeof(TTypeRecord) == 36 && offsetof(TInfoBlock, type) == 128);
static_assert(sizeof(TInfoBlock) == 560);

// A control of a style dialog and the style bits it stands for: checked when (style & mask) ==
// value. Radio groups are entries of one mask.
struct TBitControl {
  WORD id;
  DWORD mask, value;
};
// Style bits 0x8000 under mask 0xC000 check only 114; 113 and 115 compare with other values and
// stay clear.
const TBitControl PushBits[] = {
    {111, 0x1, 0x0},       {112, 0x1, 0x1},       {113, 0xC000, 0x4000}, {114, 0xC000, 0x8000},
    {115, 0xC000, 0xC000}, {117, 0x2000, 0x2000}, {118, 0x1000, 0x1000}, {108, WS_TABSTOP, WS_TABSTOP},
    {109, WS_DISABLED, WS_DISABLED}, {110, WS_GROUP, WS_GROUP}};
const TBitControl RadioBits[] = {
    {119, 0xF, 4}, {120, 0xF, 9}, {121, 0x2000, 0x2000}, {122, 0x4000, 0x4000},
    {123, 0x8000, 0x8000}, {108, WS_TABSTOP, WS_TABSTOP}, {109, WS_DISABLED, WS_DISABLED},
    {110, WS_GROUP, WS_GROUP}};
const TBitControl OrderBits[] = {
    {103, 0x1000, 0x1000}, {104, 0x4000, 0x4000}, {105, 0x8000, 0x8000}, {106, 0x2000, 0x2000},
    {108, WS_TABSTOP, WS_TABSTOP}, {109, WS_DISABLED, WS_DISABLED}, {110, WS_GROUP, WS_GROUP}};
const TBitControl StaticBits[] = {
    {124, 0x2000, 0x2000}, {125, 0x4000, 0x4000}, {126, 0x8000, 0x8000},
    {109, WS_DISABLED, WS_DISABLED}, {110, WS_GROUP, WS_GROUP}};

// The style block's fields.
enum { SB_ID = 8, SB_STYLE = 10, SB_TEXT = 34, TEXT_SIZE = 94 };

// The style dialog of one class: check boxes and radio groups over the style bits, the id (101)
// and the window text (100).
class TStyleDlg : public TCustmDlg {
 public:
  TStyleDlg(const TStyleArgs* args, TDesignClass cls, const TBitControl* bits, int count)
      : TCustmDlg(args), cls(cls), bits(bits), count(count) {}

  LRESULT DlgHandler(UINT message, WPARAM wParam, LPARAM) override {
    switch (message) {
      case WM_INITDIALOG:
        Load();
        return TRUE;
      case WM_COMMAND:
        if (wParam == IDOK) {
          Save();
          EndDialog(HWindow, 1);
        } else if (wParam == IDCANCEL) {
          EndDialog(HWindow, 0);
        } else if (cls == DC_ORDER) {
          ShowLayout();
        }
        return TRUE;
    }
    return 0;
  }

 private:
  void Load() {
    BYTE* b = static_cast<BYTE*>(GlobalLock(Args->styleBlock));
    if (!b) return;
    WORD id;
    DWORD style;
    // The fields are copied bytewise because the style at offset 10 is not aligned for a DWORD.
    std::memcpy(&id, b + SB_ID, 2);
    std::memcpy(&style, b + SB_STYLE, 4);
    // The extra byte ends the text even when all 94 bytes are in use.
    char text[TEXT_SIZE + 1] = {};
    std::memcpy(text, b + SB_TEXT, TEXT_SIZE);
    GlobalUnlock(Args->styleBlock);
    for (int i = 0; i < count; ++i)
      CheckDlgButton(HWindow, bits[i].id, (style & bits[i].mask) == bits[i].value);
    SetDlgItemText(HWindow, 100, text);
    char idText[80] = {};
    if (Args->idToStr) Args->idToStr(id, idText, sizeof idText - 1);
    SetDlgItemText(HWindow, 101, idText);
    if (cls == DC_ORDER) ShowLayout();
  }

  void Save() {
    BYTE* b = static_cast<BYTE*>(GlobalLock(Args->styleBlock));
    if (!b) return;
    DWORD style;
    std::memcpy(&style, b + SB_STYLE, 4);
    style &= 0xFFFF0000u;
    // The masks are all cleared before a value is set: entries of a radio group share a mask, and
    // clearing inside the second loop would wipe a value set just before. Style 0x50014001 with
    // 112 and 113 checked and the tab stop unchecked becomes 0x50000000 here and 0x50004001 after
    // the loop below.
    for (int i = 0; i < count; ++i) style &= ~bits[i].mask;
    for (int i = 0; i < count; ++i)
      if (IsDlgButtonChecked(HWindow, bits[i].id)) style |= bits[i].value;
    std::memcpy(b + SB_STYLE, &style, 4);
    char idText[80] = {};
    // Without the id field or strToId the stored id stays as it was.
    if (GetDlgItem(HWindow, 101) && Args->strToId) {
      GetDlgItemText(HWindow, 101, idText, sizeof idText);
      WORD id = Args->strToId(idText);
      std::memcpy(b + SB_ID, &id, 2);
    }
    if (GetDlgItem(HWindow, 100)) {
      char text[TEXT_SIZE] = {};
      GetDlgItemText(HWindow, 100, text, TEXT_SIZE);
      std::memcpy(b + SB_TEXT, text, TEXT_SIZE);
    }
    GlobalUnlock(Args->styleBlock);
  }

  // Text 107: the item-record layout the boxes give (strings 0 to 3 of the library).
  void ShowLayout() {
    // Boxes 104 and 106 checked give 2 | 1, which is string 3.
    int layout = (IsDlgButtonChecked(HWindow, 103) || IsDlgButtonChecked(HWindow, 106) ? 1 : 0) |
                 (IsDlgButtonChecked(HWindow, 104) ? 2 : 0);
    char text[64] = {};
    LoadString(QuorlibInstance(), UINT(layout), text, sizeof text);
    SetDlgItemText(HWindow, 107, text);
  }

  TDesignClass cls;
  const TBitControl* bits;
  int count;
};

typedef short(CALLBACK* BWCCDIALOGBOX)(HINSTANCE, LPCSTR, HWND, DLGPROC);

void Unlink(TCustmDlg* dlg) {
  for (TCustmDlg** p = &dialogs; *p; p = &(*p)->Next) {
    if (*p == dlg) {
      *p = dlg->Next;
      return;
    }
  }
}

}  // namespace

BOOL CALLBACK TCustmDlg::dlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TCustmDlg* dlg = dialogs;
  while (dlg && dlg->HWindow != hwnd) dlg = dlg->Next;
  // The first message comes from a window no object knows yet. DesignStyle has put the owner in
  // HWindow, so the parent finds the waiting object, or else the newest serves; clearing starting
  // keeps later unknown windows from being bound.
  if (!dlg && starting) {
    HWND parent = GetParent(hwnd);
    dlg = dialogs;
    while (dlg && dlg->HWindow != parent) dlg = dlg->Next;
    if (!dlg) dlg = dialogs;
    if (dlg) {
      dlg->HWindow = hwnd;
      starting = FALSE;
    }
  }
  return dlg ? BOOL(dlg->DlgHandler(message, wParam, lParam)) : FALSE;
}

HGLOBAL DesignInfo(TDesignClass cls) {
  // The block is shared because the caller may be another program, and it passes to the caller on
  // return. Zeroed memory leaves unused type records at 0.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, sizeof(TInfoBlock));
  TInfoBlock* b = h ? static_cast<TInfoBlock*>(GlobalLock(h)) : nullptr;
  if (!b) {
    if (h) GlobalFree(h);
    return 0;
  }
  const TClassInfo& c = Classes[cls];
  b->version = c.version;
  b->types = c.types;
  lstrcpyn(b->className, c.name, sizeof b->className);
  lstrcpyn(b->text, c.text, sizeof b->text);
  for (WORD i = 0; i < c.types; ++i) {
    b->type[i].width = c.type[i].width;
    b->type[i].height = c.type[i].height;
    b->type[i].style = c.type[i].style;
    lstrcpyn(b->type[i].description, c.type[i].description, sizeof b->type[i].description);
    // The tool pictures are not carried: the handles stay 0.
  }
  GlobalUnlock(h);
  return h;
}

int DesignStyle(TDesignClass cls, HWND window, const TStyleArgs& args) {
  static const TBitControl* const tables[4] = {PushBits, RadioBits, OrderBits, StaticBits};
  static const int counts[4] = {int(sizeof PushBits / sizeof *PushBits),
                                int(sizeof RadioBits / sizeof *RadioBits),
                                int(sizeof OrderBits / sizeof *OrderBits),
                                int(sizeof StaticBits / sizeof *StaticBits)};
  TStyleDlg dlg(&args, cls, tables[cls], counts[cls]);
  BOOL button = cls == DC_PUSH || cls == DC_RADIO;
  HWND focus = button ? GetFocus() : 0;
  // A child window cannot own a dialog, so its parent does.
  HWND owner = window && (GetWindowLong(window, GWL_STYLE) & WS_CHILD) ? GetParent(window) : window;
  dlg.HWindow = owner;
  dlg.Next = dialogs;
  dialogs = &dlg;
  starting = TRUE;
  HINSTANCE bwcc = LoadLibrary("BWCC.DLL");
  // In 16-bit Windows LoadLibrary returns values below 32 for errors. Without the library or its
  // entry, r is 0 and the result is the same as for Cancel.
  BWCCDIALOGBOX box =
      (UINT_PTR)bwcc >= 32 ? reinterpret_cast<BWCCDIALOGBOX>(reinterpret_cast<void*>(GetProcAddress(bwcc, MAKEINTRESOURCE(2)))) : nullptr;
  short r = box ? box(QuorlibInstance(), MAKEINTRESOURCE(Classes[cls].templateId), owner,
                      TCustmDlg::dlgProc)
                : 0;
  if ((UINT_PTR)bwcc >= 32) FreeLibrary(bwcc);
  dlg.Result = r > 0 ? WORD(r) : 0;
  starting = FALSE;
  // dlg is a local, so it has to leave the list before the return, or dlgProc would follow a dead
  // pointer.
  Unlink(&dlg);
  dlg.HWindow = 0;
  if (button && dlg.Result && focus && IsWindow(focus)) {
    BringWindowToTop(focus);
    if (cls == DC_RADIO) SetFocus(focus);
  }
  return dlg.Result ? 1 : 0;
}

int DesignFlags(TDesignClass cls, DWORD style, char* buffer, unsigned size) {
  if (!buffer || size == 0) return 0;
  buffer[0] = 0;
  if (size < Classes[cls].leastFlagsBuffer) return 0;
  HINSTANCE lib = QuorlibInstance();
  HRSRC found = FindResource(lib, MAKEINTRESOURCE(Classes[cls].templateId), RT_RCDATA);
  HGLOBAL res = found ? LoadResource(lib, found) : 0;
  const char* table = res ? static_cast<const char*>(LockResource(res)) : nullptr;
  if (!table) {
    if (res) FreeResource(res);
    return 0;
  }
  // Entry 0 is the separator; entry k + 1 names bit k of the style's low word.
  const unsigned ENTRY = 26;
  unsigned entries = unsigned(SizeofResource(lib, found) / ENTRY);
  unsigned len = 0;
  // Bit 2 is named by entry 3, at byte 78; the second test stops a short table from being read
  // past its end.
  for (unsigned bit = 0; bit < 16 && bit + 1 < entries; ++bit) {
    if (!(style & (1u << bit))) continue;
    const char* name = table + (bit + 1) * ENTRY;
    const char* sep = len ? table : "";
    unsigned add = unsigned(strnlen(sep, ENTRY) + strnlen(name, ENTRY));
    // Only whole names go in: with size 65 and len 40, a 3-byte separator and a 21-byte name still
    // fit (40 + 24 + 1 = 65), while a longer name ends the list.
    if (len + add + 1 > size) break;
    std::strncat(buffer, sep, strnlen(sep, ENTRY));
    std::strncat(buffer, name, strnlen(name, ENTRY));
    len += add;
  }
  // Released last, as names and separator are read straight from the resource.
  UnlockResource(res);
  FreeResource(res);
  return int(len);
}
