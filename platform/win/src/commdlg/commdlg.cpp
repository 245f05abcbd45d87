// COMMDLG over the answer queue: structure and flag checks, DOS names through the path service,
// the printers of WIN.INI, the DEVNAMES and DEVMODE blocks.
#include "win/commdlg.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include <algorithm>
#include <filesystem>

#include "win/controls.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/user.h"
#include "winplat/casemap.h"
#include "winplat/machine.h"
#include "win/kernel_memory.h"
#include "win/kernel_module.h"
#include "win/kernel_profile.h"
#include "win/kernel_resource.h"
#include "winplat/commdlg.h"
#include "winplat/dos_path.h"
#include "winplat/log.h"

namespace win::commdlg {
namespace {

// Serves the file-open, file-save and printer calls in two ways: queued answers stand in for the
// user, and with an empty queue a real modal dialog is built and run. Both ways end in the same
// checks, check_name for file names and find_printer for printers. The dialog procedures find
// their data through maps keyed by window, entered at WM_INITDIALOG and dropped at WM_DESTROY. The
// queue is shared by the whole process, while the last error is kept per task for
// CommDlgExtendedError.
struct State {
  std::deque<Answer> answers;
  std::map<uint16_t, DWORD> errors;  // task -> last error
};

State& st() {
  static State s;
  return s;
}

// Stores under the current task's handle value, the same key CommDlgExtendedError looks up, so one
// task's failure does not show up in another.
void set_error(DWORD e) { st().errors[vok_handle_value(GetCurrentTask())] = e; }

// Takes the oldest answer off the queue. When the queue is empty *a is left as it was, so callers
// must test the result or know that an answer is waiting.
bool next(Answer* a) {
  if (st().answers.empty()) return false;
  *a = st().answers.front();
  st().answers.pop_front();
  return true;
}

// Changes a to z alone and leaves other bytes as they are. Printer names and extensions are
// compared by putting both sides through it.
std::string upper(std::string s) {
  for (auto& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

// Goes through casemap byte by byte, so characters outside a to z follow its table, unlike in
// upper.
std::string lower(std::string s) {
  for (auto& c : s) c = char(casemap::to_lower(uint8_t(c)));
  return s;
}

std::string trim_blanks(const std::string& s) {
  size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

struct Printer {
  std::string name, driver, port;
};

// Reads the [devices] section in two passes: a null key makes GetProfileString return the key
// names, each ended by a zero, and each name is then looked up for its "driver,port" value.
std::vector<Printer> printers() {
  std::vector<Printer> out;
  std::vector<char> keys(4096);
  int n = GetProfileString("devices", nullptr, "", keys.data(), int(keys.size()));
  // The empty-string test ends the walk at the extra zero that closes the list, even if n reaches
  // further.
  for (int i = 0; i < n && keys[size_t(i)];) {
    std::string name = &keys[size_t(i)];
    i += int(name.size()) + 1;
    char v[256] = {};
    GetProfileString("devices", name.c_str(), "", v, sizeof v);
    std::string value = v;
    size_t comma = value.find(',');
    // An entry without a comma names no port and is left out of the list.
    if (comma == std::string::npos) continue;
    std::string port = value.substr(comma + 1);
    size_t more = port.find(',');
    // Just the first port is kept: "PSCRIPT,LPT1:,LPT2:" gives driver PSCRIPT and port LPT1:.
    if (more != std::string::npos) port.resize(more);
    out.push_back({name, value.substr(0, comma), port});
  }
  return out;
}

// [windows] device= "Name,driver,port"; "" when absent.
std::string default_printer() {
  char v[256] = {};
  GetProfileString("windows", "device", "", v, sizeof v);
  std::string s = v;
  // Without a comma find returns npos, and substr then yields the whole text as the name.
  return s.substr(0, s.find(','));
}

// The result points into list, so it is valid only while that vector lives and is not changed.
const Printer* find_printer(const std::vector<Printer>& list, const std::string& name) {
  for (const auto& p : list)
    if (upper(p.name) == upper(name)) return &p;
  return nullptr;
}

// Builds one block holding the DEVNAMES header followed by driver, device and port strings, each
// with its own zero. The caller owns the returned handle; null means the block could not be
// locked.
HGLOBAL make_devnames(const Printer& p, bool is_default) {
  std::string strings = p.driver + '\0' + p.name + '\0' + p.port + '\0';
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DWORD(sizeof(DEVNAMES) + strings.size()));
  auto* b = static_cast<uint8_t*>(GlobalLock(h));
  if (!b) return nullptr;
  DEVNAMES dn;
  dn.wDriverOffset = sizeof(DEVNAMES);
  // Offsets count from the start of the block, and the added 1 steps over the zero before each
  // string. With the 8-byte header, driver "PSCRIPT" and name "PS", they are 8, 16 and 19.
  dn.wDeviceOffset = WORD(sizeof(DEVNAMES) + p.driver.size() + 1);
  dn.wOutputOffset = WORD(dn.wDeviceOffset + p.name.size() + 1);
  dn.wDefault = is_default ? DN_DEFAULTPRN : 0;
  std::memcpy(b, &dn, sizeof dn);
  std::memcpy(b + sizeof dn, strings.data(), strings.size());
  GlobalUnlock(h);
  return h;
}

// Makes a new DEVMODE block for p, starting from the settings in from when it is given. The device
// name, version and sizes are rewritten in both cases, so settings carried over from another
// printer do not keep its name.
HGLOBAL make_devmode(const Printer& p, const DEVMODE* from) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODE));
  auto* dm = static_cast<DEVMODE*>(GlobalLock(h));
  if (!dm) return nullptr;
  if (from) *dm = *from;
  // Clearing the whole field and copying at most CCHDEVICENAME - 1 characters keeps a terminating
  // zero even when the printer name is too long and gets cut.
  std::memset(dm->dmDeviceName, 0, sizeof dm->dmDeviceName);
  std::strncpy(dm->dmDeviceName, p.name.c_str(), CCHDEVICENAME - 1);
  dm->dmSpecVersion = DM_SPECVERSION;
  dm->dmSize = sizeof(DEVMODE);
  // The new block has room for the public structure alone, so a driver-private size copied from
  // the old one must not survive.
  dm->dmDriverExtra = 0;
  if (!from) {
    dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE;
    dm->dmOrientation = DMORIENT_PORTRAIT;
    dm->dmPaperSize = DMPAPER_LETTER;
    dm->dmCopies = 1;
  }
  GlobalUnlock(h);
  return h;
}

// The device named in a DEVNAMES block, and its default flag; false for a bad block.
bool read_devnames(HGLOBAL h, std::string* device, bool* is_default) {
  DWORD size = GlobalSize(h);
  auto* b = static_cast<const uint8_t*>(GlobalLock(h));
  // The size test comes before the copy, since a block shorter than the header would be read past
  // its end. The lock is undone on this way out too.
  if (!b || size < sizeof(DEVNAMES)) {
    if (b) GlobalUnlock(h);
    return false;
  }
  DEVNAMES dn;
  std::memcpy(&dn, b, sizeof dn);
  bool ok = dn.wDeviceOffset < size;
  // The name need not be zero-terminated inside the block, so strnlen stops at the block's end.
  // With size 40 and offset 30 at most 10 bytes are read.
  if (ok) *device = std::string(reinterpret_cast<const char*>(b + dn.wDeviceOffset),
                                strnlen(reinterpret_cast<const char*>(b + dn.wDeviceOffset), size - dn.wDeviceOffset));
  *is_default = dn.wDefault & DN_DEFAULTPRN;
  GlobalUnlock(h);
  return ok;
}

// Must run after pd->hDevMode holds its final block, because that block is what CreateDC receives.
// Without PD_RETURNDC or PD_RETURNIC, hDC is not touched.
void finish_dc(LPPRINTDLG pd, const Printer& p) {
  if (!(pd->Flags & (PD_RETURNDC | PD_RETURNIC))) return;
  // The block stays locked across CreateDC so that the pointer handed over remains valid.
  const void* dm = pd->hDevMode ? GlobalLock(pd->hDevMode) : nullptr;
  pd->hDC = CreateDC(p.driver.c_str(), p.name.c_str(), p.port.c_str(), dm);
  if (pd->hDevMode) GlobalUnlock(pd->hDevMode);
}

// Outcome of a typed name: accepted (lpstrFile filled), refused with a message (the dialog stays),
// or failed with an error code.
enum class Check { Accepted, Refused, Failed };

// Validates a typed name against the flags. `confirm` answers the overwrite question; `say` shows
// a refusal.
Check check_name(LPOPENFILENAME ofn, bool save, std::string name,
                 const std::function<bool(const std::string&)>& confirm,
                 const std::function<void(const std::string&)>& say) {
  // The base name starts after the last backslash or colon, so a dot in a directory does not count
  // as an extension: "C:\V1.0\NOTES" with default extension "TXT" becomes "C:\V1.0\NOTES.TXT".
  size_t slash = name.find_last_of("\\:");
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  bool has_ext = base.find('.') != std::string::npos;
  if (!has_ext && ofn->lpstrDefExt && *ofn->lpstrDefExt) name += std::string(".") + ofn->lpstrDefExt;
  auto r = dos::resolve(name);
  // From here on refusals go through say and return Refused without setting an error code, because
  // the user can still type another name.
  if (!r.ok()) {
    say(upper(name) + "\nPath does not exist.\nCheck the path and try again.");
    return Check::Refused;
  }
  const std::string& path = r.path.dos_path;
  if (r.path.is_dir) {
    say(path + "\nThis is a directory.");
    return Check::Refused;
  }
  if ((ofn->Flags & OFN_FILEMUSTEXIST) && !r.path.exists) {
    say(path + "\nFile not found.\nCheck the file name and try again.");
    return Check::Refused;
  }
  // The host directory that would hold the file; the create test below needs it, since a new file
  // has no permissions of its own to look at.
  std::string linux_dir = r.path.linux_path.substr(0, r.path.linux_path.find_last_of('/'));
  struct stat info{};
  // Read-only as DOS sees it: no write permission for the owner.
  bool read_only = ::stat(r.path.linux_path.c_str(), &info) == 0 && !(info.st_mode & S_IWUSR);
  if (r.path.exists && (ofn->Flags & OFN_NOREADONLYRETURN) && read_only) {
    say(path + "\nThis file is read-only.\nUse another name.");
    return Check::Refused;
  }
  // Asks whether the directory is writable instead of creating a trial file, so a refused or later
  // abandoned name leaves nothing on disk.
  if (save && !r.path.exists && !(ofn->Flags & OFN_NOTESTFILECREATE) &&
      ::access(linux_dir.c_str(), W_OK) != 0) {
    say(path + "\nThe file cannot be created.");
    return Check::Refused;
  }
  // The overwrite question comes after the other refusals, so nobody is asked to confirm a name
  // that would then be turned down.
  if (save && r.path.exists && (ofn->Flags & OFN_OVERWRITEPROMPT) &&
      !confirm(path + " already exists.\nDo you want to replace it?"))
    return Check::Refused;
  size_t sep = path.find_last_of('\\');
  // A separator at index 2 is the root's own backslash and must be kept: "C:\A.TXT" gives "C:\",
  // while "C:\DOC\A.TXT" gives "C:\DOC".
  std::string dir = path.substr(0, sep == 2 ? 3 : sep);
  std::string title = path.substr(sep + 1);
  size_t dot = title.find('.');
  std::string ext = dot == std::string::npos ? "" : title.substr(dot + 1);
  // Cleared first, so a flag left in the structure by an earlier call does not survive when the
  // extensions agree.
  ofn->Flags &= ~DWORD(OFN_EXTENSIONDIFFERENT);
  if (ofn->lpstrDefExt && upper(ext) != upper(ofn->lpstrDefExt)) ofn->Flags |= OFN_EXTENSIONDIFFERENT;
  // The path needs one extra byte for its zero. When it does not fit, the first two bytes of
  // lpstrFile receive the needed size, provided the buffer has two: "C:\DOC\A.TXT" has 12
  // characters and reports 13.
  if (path.size() + 1 > ofn->nMaxFile) {
    if (ofn->nMaxFile >= 2) {
      WORD need = WORD(path.size() + 1);
      std::memcpy(ofn->lpstrFile, &need, 2);
    }
    set_error(FNERR_BUFFERTOOSMALL);
    return Check::Failed;
  }
  std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
  // Both offsets are indexes into lpstrFile. For "C:\DOC\A.TXT" the separator is at 6, so the file
  // name starts at 7 and the extension at 9. Without a dot the extension offset points at the
  // closing zero.
  ofn->nFileOffset = UINT(sep + 1);
  ofn->nFileExtension = UINT(dot == std::string::npos ? path.size() : sep + 1 + dot + 1);
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
    // A title that is too long is cut to leave room for the zero; this is not treated as an error.
    size_t n = std::min<size_t>(title.size(), ofn->nMaxFileTitle - 1);
    std::memcpy(ofn->lpstrFileTitle, title.data(), n);
    ofn->lpstrFileTitle[n] = 0;
  }
  // Accepting a name moves the current drive and directory to the file's own. file_dialog puts the
  // earlier ones back when OFN_NOCHANGEDIR is set.
  dos::set_current_drive(dos::parse(dir).drive);
  (void)dos::change_directory(dir);
  return Check::Accepted;
}

// The file dialog: the default template (ids as Windows 3.1 numbers them), filled from the path
// service; the hook sees WM_INITDIALOG after the filling and every message first.
constexpr WORD stc1 = 0x440, stc2 = 0x441, stc3 = 0x442, stc4 = 0x443, lst1 = 0x460, lst2 = 0x461,
               cmb1 = 0x470, cmb2 = 0x471, edt1 = 0x480, chx1 = 0x410;

// Low byte first, the order templates use. put32 relies on this and writes its low word first.
void put16(std::vector<uint8_t>& b, uint16_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
void put32(std::vector<uint8_t>& b, uint32_t v) { put16(b, uint16_t(v)), put16(b, uint16_t(v >> 16)); }
void putsz(std::vector<uint8_t>& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()), b.push_back(0); }

// One control of a dialog template, with position and size in dialog units. The text is not
// copied, so it must outlive the item; the tables here use string literals.
struct TemplateItem {
  int16_t x, y, cx, cy;
  WORD id;
  DWORD style;
  uint8_t cls;  // 0x80 button, 0x81 edit, 0x82 static, 0x83 list box, 0x85 combo box
  const char* text;
};

// A modal dialog template in the Windows 3.x form, 8-point Helv.
std::vector<uint8_t> build_template(const std::string& caption, uint16_t cx, uint16_t cy,
                                    const std::vector<TemplateItem>& items) {
  // Bytes are appended in the exact order the dialog loader reads them, with no padding, so steps
  // cannot be swapped: style, item count, rectangle, menu, class, caption, font, then the items.
  std::vector<uint8_t> b;
  put32(b, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
  // The count is a single byte in this form, which limits a template to 255 items.
  b.push_back(uint8_t(items.size()));
  put16(b, 10), put16(b, 20), put16(b, cx), put16(b, cy);
  // An empty menu name, and after it an empty class name, which selects the standard dialog class.
  b.push_back(0);
  putsz(b, "");
  putsz(b, caption);
  // Point size and face name are present because DS_SETFONT is in the style. Dropping either the
  // flag or these fields would make the loader misread what follows.
  put16(b, 8);
  putsz(b, "Helv");
  for (const auto& it : items) {
    put16(b, uint16_t(it.x)), put16(b, uint16_t(it.y)), put16(b, uint16_t(it.cx)), put16(b, uint16_t(it.cy));
    put16(b, it.id);
    put32(b, it.style);
    // A predefined class is one byte with the high bit set, in the place where a class name string
    // would otherwise stand.
    b.push_back(it.cls);
    putsz(b, it.text);
    // Length of the item's extra creation data: none.
    b.push_back(0);
  }
  return b;
}

// Runs a template held in a new global block.
int run_template(const std::vector<uint8_t>& t, HWND owner, DLGPROC proc, LPARAM param) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, DWORD(t.size()));
  void* p = GlobalLock(h);
  // Uses the same -1 as a dialog that could not be created, so callers have one failure value to
  // test.
  if (!p) return -1;
  std::memcpy(p, t.data(), t.size());
  GlobalUnlock(h);
  int r = DialogBoxIndirectParam(nullptr, h, owner, proc, param);
  // The dialog is modal, so it has ended by now and its template is no longer needed.
  GlobalFree(h);
  return r;
}

// The file list lst1 has LBS_SORT, but the directory list lst2 must not: its row numbers index
// FileDialog::dir_paths, and sorting in the control would break that link.
std::vector<uint8_t> file_template(const std::string& caption, bool read_only_box) {
  std::vector<TemplateItem> items = {
      {6, 6, 76, 9, stc3, WS_CHILD | WS_VISIBLE | SS_LEFT, 0x82, "File &Name:"},
      {6, 16, 90, 12, edt1, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0x81, ""},
      {6, 32, 90, 68, lst1, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_SORT, 0x83, ""},
      {110, 6, 92, 9, stc1, WS_CHILD | WS_VISIBLE | SS_LEFT, 0x82, ""},
      {110, 32, 92, 68, lst2, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, 0x83, ""},
      {6, 104, 90, 9, stc2, WS_CHILD | WS_VISIBLE | SS_LEFT, 0x82, "List Files of &Type:"},
      {6, 114, 90, 36, cmb1, WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, 0x85, ""},
      {110, 104, 92, 9, stc4, WS_CHILD | WS_VISIBLE | SS_LEFT, 0x82, "Dri&ves:"},
      {110, 114, 92, 68, cmb2, WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, 0x85, ""},
      {208, 6, 50, 14, IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0x80, "OK"},
      {208, 24, 50, 14, IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0x80, "Cancel"},
  };
  // With OFN_HIDEREADONLY the check box does not exist, which is why file_proc tests GetDlgItem
  // before using it.
  if (read_only_box)
    items.push_back({208, 68, 50, 12, chx1, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0x80, "&Read Only"});
  return build_template(caption, 264, 134, items);
}

// DOS wildcard match without regard to case; a pattern may hold several specs separated by ';'.
bool matches_one(const char* p, const char* n) {
  for (; *p; ++p, ++n) {
    if (*p == '*') {
      // A star tries each remaining tail of the name, the empty one included. For "*.TXT" against
      // "A.TXT" the rest ".TXT" fails at "A.TXT" and matches at the next position.
      for (const char* k = n;; ++k) {
        if (matches_one(p + 1, k)) return true;
        if (!*k) return false;
      }
    }
    // The name has run out but the pattern has not. For "*.*" against "README" the star moves on
    // to the empty tail, where the remaining ".*" is accepted; "README.*" matches "README" in the
    // same way.
    if (!*n) return *p == '.' && p[1] == '*' && !p[2];  // "*.*" matches a name without extension
    if (*p != '?' && casemap::to_upper(uint8_t(*p)) != casemap::to_upper(uint8_t(*n))) return false;
  }
  return !*n;
}

// Tries the specs in turn, trimming blanks, so "*.TXT; *.DOC" works with the space. Empty specs
// are skipped, and an empty pattern therefore matches nothing.
bool matches(const std::string& patterns, const std::string& name) {
  size_t at = 0;
  while (at <= patterns.size()) {
    size_t semi = patterns.find(';', at);
    std::string one = trim_blanks(patterns.substr(at, semi == std::string::npos ? std::string::npos : semi - at));
    if (!one.empty() && matches_one(one.c_str(), name.c_str())) return true;
    if (semi == std::string::npos) break;
    at = semi + 1;
  }
  return false;
}

// Reads pairs of zero-terminated strings, label then pattern, up to an empty string:
// "Text\0*.TXT\0\0" gives one pair. Null gives an empty list, and a last label without a pattern
// is dropped.
std::vector<std::pair<std::string, std::string>> filters(LPCSTR f) {
  std::vector<std::pair<std::string, std::string>> out;
  while (f && *f) {
    std::string label = f;
    f += label.size() + 1;
    if (!*f) break;
    std::string pattern = f;
    f += pattern.size() + 1;
    out.emplace_back(label, pattern);
  }
  return out;
}

// What one running file dialog needs between messages. It lives on the stack of run_file_dialog,
// which is enough because the dialog is modal. The two vectors run parallel to the rows of their
// lists.
struct FileDialog {
  LPOPENFILENAME ofn;
  bool save;
  std::string pattern;
  std::vector<std::string> dir_paths;  // lst2 entries' DOS paths
  std::vector<int> drives;             // cmb2 entries' drive numbers
};

// After WM_INITDIALOG a message brings just the window handle, so this map leads back to the
// dialog's data. It does not own the pointers.
std::map<HWND, FileDialog*>& dialogs() {
  static std::map<HWND, FileDialog*> d;
  return d;
}

// Rebuilds directory text, both lists and the drive box from the current DOS directory and
// fd.pattern. Callers therefore change the drive, directory or pattern first and call this
// afterwards.
void fill(HWND dlg, FileDialog& fd) {
  std::string dir = dos::current_directory();
  SetDlgItemText(dlg, stc1, lower(dir).c_str());
  SendDlgItemMessage(dlg, lst1, LB_RESETCONTENT, 0, 0);
  SendDlgItemMessage(dlg, lst2, LB_RESETCONTENT, 0, 0);
  fd.dir_paths.clear();
  // The listing is read from the host file system, so the DOS directory is translated first. If
  // that fails the file list stays empty, but the path rows and drives are still filled.
  auto r = dos::resolve(dir);
  std::vector<std::string> files, dirs;
  std::error_code ec;
  if (r.ok())
    for (const auto& e : std::filesystem::directory_iterator(r.path.linux_path, ec)) {
      std::string dos_name = dos::to_dos_path(e.path().string());
      // Leaves out entries that to_dos_path returns no name for, and host names that begin with a
      // dot.
      if (dos_name.empty() || e.path().filename().string()[0] == '.') continue;
      std::string leaf = dos_name.substr(dos_name.find_last_of('\\') + 1);
      // The pattern filters files alone; directories are listed whatever it says, so the user can
      // still move around.
      if (e.is_directory(ec)) dirs.push_back(leaf);
      else if (matches(fd.pattern, leaf)) files.push_back(leaf);
    }
  for (const auto& f : files) SendDlgItemMessage(dlg, lst1, LB_ADDSTRING, 0, (LPARAM)lower(f).c_str());
  // The path from the root, then the subdirectories.
  std::string path = dir.substr(0, 3);
  // Each row added to lst2 gets its full path pushed at the same point, which keeps row number and
  // vector index equal.
  fd.dir_paths.push_back(path);
  SendDlgItemMessage(dlg, lst2, LB_ADDSTRING, 0, (LPARAM)lower(path).c_str());
  size_t at = 3;
  while (at < dir.size()) {
    size_t sep = dir.find('\\', at);
    std::string part = dir.substr(at, sep == std::string::npos ? std::string::npos : sep - at);
    // The root already ends in a backslash, so one is added only for longer paths. "C:\A\B" gives
    // the rows "c:\", "a" and "b" with the paths "C:\", "C:\A" and "C:\A\B".
    path += (path.size() > 3 ? "\\" : "") + part;
    fd.dir_paths.push_back(path);
    SendDlgItemMessage(dlg, lst2, LB_ADDSTRING, 0, (LPARAM)lower(part).c_str());
    if (sep == std::string::npos) break;
    at = sep + 1;
  }
  // Sorted before the rows are added, since lst2 does not sort itself. By now path equals the
  // whole current directory, so it serves as the prefix for the subdirectories.
  std::sort(dirs.begin(), dirs.end());
  for (const auto& d : dirs) {
    fd.dir_paths.push_back(path + (path.size() > 3 ? "\\" : "") + d);
    SendDlgItemMessage(dlg, lst2, LB_ADDSTRING, 0, (LPARAM)lower(d).c_str());
  }
  SendDlgItemMessage(dlg, cmb2, CB_RESETCONTENT, 0, 0);
  fd.drives.clear();
  int cur = dos::current_drive();
  for (int d = 0; d < 26; ++d) {
    // A drive without a root is not offered, so row numbers differ from drive numbers: with just A
    // and C present, row 1 is drive 2. fd.drives holds that mapping.
    if (machine().drives[size_t(d)].root.empty()) continue;
    char name[4] = {char('a' + d), ':', 0};
    SendDlgItemMessage(dlg, cmb2, CB_ADDSTRING, 0, (LPARAM)name);
    // Runs before the push_back below, while the vector's size is still the index of the row just
    // added.
    if (d == cur) SendDlgItemMessage(dlg, cmb2, CB_SETCURSEL, WPARAM(fd.drives.size()), 0);
    fd.drives.push_back(d);
  }
}

bool has_wildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// Dialog procedure of the file dialog, for the built-in template and the caller's own. It ends
// with 1 for an accepted name, 0 for Cancel and -1 for a failure whose code check_name has set.
BOOL CALLBACK file_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    auto* fd = reinterpret_cast<FileDialog*>(lp);
    dialogs()[dlg] = fd;
    LPOPENFILENAME ofn = fd->ofn;
    auto list = filters(ofn->lpstrFilter);
    for (const auto& [label, pattern] : list)
      SendDlgItemMessage(dlg, cmb1, CB_ADDSTRING, 0, (LPARAM)label.c_str());
    // nFilterIndex counts from one, so 2 selects list[1]. Zero or a number past the end falls back
    // to the first filter.
    size_t index = ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= list.size() ? ofn->nFilterIndex - 1 : 0;
    fd->pattern = list.empty() ? "*.*" : list[index].second;
    if (!list.empty()) SendDlgItemMessage(dlg, cmb1, CB_SETCURSEL, WPARAM(index), 0);
    fill(dlg, *fd);
    SetDlgItemText(dlg, edt1, ofn->lpstrFile[0] ? ofn->lpstrFile : fd->pattern.c_str());
    if (GetDlgItem(dlg, chx1)) CheckDlgButton(dlg, chx1, (ofn->Flags & OFN_READONLY) ? 1 : 0);
    // For this one message the hook receives the caller's structure in lp instead of the internal
    // FileDialog pointer.
    if (ofn->Flags & OFN_ENABLEHOOK) return ofn->lpfnHook(dlg, msg, wp, (LPARAM)ofn) ? TRUE : FALSE;
    return TRUE;
  }
  auto it = dialogs().find(dlg);
  // Messages sent before WM_INITDIALOG find no entry yet and get the default handling.
  if (it == dialogs().end()) return FALSE;
  FileDialog& fd = *it->second;
  LPOPENFILENAME ofn = fd.ofn;
  if ((ofn->Flags & OFN_ENABLEHOOK)) {
    // A nonzero result from the hook means the message is dealt with, and the code below does not
    // see it.
    if (UINT r = ofn->lpfnHook(dlg, msg, wp, lp)) return BOOL(r);
  }
  if (msg == WM_DESTROY) {
    dialogs().erase(dlg);
    return FALSE;
  }
  if (msg != WM_COMMAND) return FALSE;
  // In the 16-bit message layout wp is the control id and the high word of lp is the notification
  // code.
  WORD id = wp;
  WORD code = HIWORD(lp);
  // Shared by OK and a double click on a file. A refused name leaves the dialog open with its
  // lists refreshed; the two other outcomes close it.
  auto accept = [&](const std::string& typed) {
    Check c = check_name(
        ofn, fd.save, typed,
        [&](const std::string& q) {
          return MessageBox(dlg, q.c_str(), ofn->lpstrTitle, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
        },
        [&](const std::string& m) { MessageBox(dlg, m.c_str(), ofn->lpstrTitle, MB_OK | MB_ICONEXCLAMATION); });
    if (c == Check::Refused) {
      fill(dlg, fd);
      return;
    }
    if (GetDlgItem(dlg, chx1) && IsDlgButtonChecked(dlg, chx1)) ofn->Flags |= OFN_READONLY;
    EndDialog(dlg, c == Check::Accepted ? 1 : -1);
  };
  switch (id) {
    case IDOK: {
      char text[260] = {};
      GetDlgItemText(dlg, edt1, text, sizeof text);
      std::string typed = trim_blanks(text);
      if (typed.empty()) return TRUE;
      // A typed wildcard is not a file name but a new filter, so "*.BAK" refills the lists and the
      // dialog stays open.
      if (has_wildcard(typed)) {
        fd.pattern = typed;
        fill(dlg, fd);
        return TRUE;
      }
      auto r = dos::resolve(typed);
      // A typed directory is opened, not returned. The edit field goes back to the pattern so that
      // the next OK does not act on the directory name again.
      if (r.ok() && r.path.is_dir) {
        dos::set_current_drive(dos::parse(r.path.dos_path).drive);
        (void)dos::change_directory(r.path.dos_path);
        SetDlgItemText(dlg, edt1, fd.pattern.c_str());
        fill(dlg, fd);
        return TRUE;
      }
      accept(typed);
      return TRUE;
    }
    case IDCANCEL:
      EndDialog(dlg, 0);
      return TRUE;
    case lst1: {
      int sel = int(SendDlgItemMessage(dlg, lst1, LB_GETCURSEL, 0, 0));
      if (sel < 0) return TRUE;
      char name[64] = {};
      SendDlgItemMessage(dlg, lst1, LB_GETTEXT, WPARAM(sel), (LPARAM)name);
      // A single click just copies the name to the edit field. The name has no directory, so it is
      // resolved against the current one, which is the directory being listed.
      SetDlgItemText(dlg, edt1, name);
      if (code == LBN_DBLCLK) accept(name);
      return TRUE;
    }
    case lst2:
      if (code == LBN_DBLCLK) {
        int sel = int(SendDlgItemMessage(dlg, lst2, LB_GETCURSEL, 0, 0));
        // The row number picks the full path stored by fill, so parent rows and subdirectory rows
        // need no separate handling.
        if (sel >= 0 && size_t(sel) < fd.dir_paths.size()) {
          (void)dos::change_directory(fd.dir_paths[size_t(sel)]);
          fill(dlg, fd);
        }
      }
      return TRUE;
    case cmb1:
      if (code == CBN_SELCHANGE) {
        auto list = filters(ofn->lpstrFilter);
        int sel = int(SendDlgItemMessage(dlg, cmb1, CB_GETCURSEL, 0, 0));
        if (sel >= 0 && size_t(sel) < list.size()) {
          fd.pattern = list[size_t(sel)].second;
          // Stored counting from one, as the caller passes it in, so the chosen filter can be read
          // back after the dialog.
          ofn->nFilterIndex = DWORD(sel + 1);
          fill(dlg, fd);
        }
      }
      return TRUE;
    case cmb2:
      if (code == CBN_SELCHANGE) {
        int sel = int(SendDlgItemMessage(dlg, cmb2, CB_GETCURSEL, 0, 0));
        // The lists are refilled only when the drive change returns 0; otherwise they keep showing
        // the previous drive.
        if (sel >= 0 && size_t(sel) < fd.drives.size() && dos::set_current_drive(fd.drives[size_t(sel)]) == 0)
          fill(dlg, fd);
      }
      return TRUE;
  }
  return FALSE;
}

BOOL run_file_dialog(LPOPENFILENAME ofn, bool save) {
  FileDialog fd{ofn, save, {}, {}, {}};
  int r;
  if (ofn->Flags & OFN_ENABLETEMPLATE) {
    r = DialogBoxParam(ofn->hInstance, ofn->lpTemplateName, ofn->hwndOwner, file_proc, (LPARAM)&fd);
  } else {
    std::string caption = ofn->lpstrTitle ? ofn->lpstrTitle : save ? "Save As" : "Open";
    r = run_template(file_template(caption, !(ofn->Flags & OFN_HIDEREADONLY)), ofn->hwndOwner,
                     file_proc, (LPARAM)&fd);
  }
  if (r == 1) return TRUE;
  // A specific code from check_name, such as FNERR_BUFFERTOOSMALL, is kept; the general one is set
  // if there is none. This depends on file_dialog clearing the error before the call.
  if (r == -1 && CommDlgExtendedError() == 0) set_error(CDERR_DIALOGFAILURE);
  return FALSE;
}

// Checks the structure before touching anything, so a call rejected for its fields leaves drive
// and directory as they were. It then sets the start directory and lets either the real dialog or
// the queued answers supply the name.
BOOL file_dialog(LPOPENFILENAME ofn, bool save) {
  if (!ofn) {
    set_error(CDERR_INITIALIZATION);
    return FALSE;
  }
  if (ofn->lStructSize != sizeof(OPENFILENAME)) return set_error(CDERR_STRUCTSIZE), FALSE;
  if ((ofn->Flags & OFN_ENABLEHOOK) && !ofn->lpfnHook) return set_error(CDERR_NOHOOK), FALSE;
  if (ofn->Flags & (OFN_ALLOWMULTISELECT | OFN_ENABLETEMPLATEHANDLE))
    return set_error(CDERR_INITIALIZATION), FALSE;
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) return set_error(CDERR_INITIALIZATION), FALSE;
  if (ofn->Flags & OFN_ENABLETEMPLATE) {
    if (!ofn->hInstance) return set_error(CDERR_NOHINSTANCE), FALSE;
    if (!ofn->lpTemplateName) return set_error(CDERR_NOTEMPLATE), FALSE;
    // Looking the template up beforehand lets a missing resource be reported with its own code
    // instead of a general dialog failure.
    if (!FindResource(ofn->hInstance, ofn->lpTemplateName, RT_DIALOG))
      return set_error(CDERR_FINDRESFAILURE), FALSE;
  }
  // Must be read before the start directory is applied, or finish would bring back the wrong
  // place.
  int saved_drive = dos::current_drive();
  std::string saved_dir = dos::current_directory();
  // The returns after this point go through finish, so OFN_NOCHANGEDIR is honoured for cancel and
  // failure as well as for success.
  auto finish = [&](BOOL result) {
    if (ofn->Flags & OFN_NOCHANGEDIR) {
      dos::set_current_drive(saved_drive);
      (void)dos::change_directory(saved_dir);
    }
    return result;
  };
  // The start directory: an existing lpstrInitialDir, else the current one.
  if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir) {
    auto r = dos::resolve(ofn->lpstrInitialDir);
    if (r.ok() && r.path.is_dir) {
      dos::set_current_drive(dos::parse(r.path.dos_path).drive);
      (void)dos::change_directory(r.path.dos_path);
    }
  }
  set_error(0);
  if (st().answers.empty()) return finish(run_file_dialog(ofn, save));
  // A refused name leads to the next answer, as a user would type again. If the queue runs dry
  // first, the call fails with CDERR_DIALOGFAILURE.
  for (;;) {
    Answer a;
    if (!next(&a)) return set_error(CDERR_DIALOGFAILURE), finish(FALSE);
    if (a.kind == Answer::Kind::Cancel || a.kind == Answer::Kind::Error) {
      set_error(a.kind == Answer::Kind::Error ? a.error : 0);
      return finish(FALSE);
    }
    // Answers of other kinds, such as a leftover Yes, are used up and skipped.
    if (a.kind != Answer::Kind::Path) continue;
    Check c = check_name(
        ofn, save, a.text,
        [](const std::string& q) {
          WIN_LOG("commdlg", "%s", q.c_str());
          Answer yes;
          // The overwrite question takes the next answer from the queue. Anything but Yes, or an
          // empty queue, counts as no, and that answer is gone either way.
          return next(&yes) && yes.kind == Answer::Kind::Yes;
        },
        [](const std::string& m) { WIN_LOG("commdlg", "%s", m.c_str()); });
    if (c == Check::Accepted) return finish(TRUE);
    if (c == Check::Failed) return finish(FALSE);
  }
}

// The Print Setup dialog: default or specific printer, orientation, paper size.
constexpr WORD rad1 = 0x420, rad2 = 0x421, rad3 = 0x422, rad4 = 0x423, grp1 = 0x430;

// The ids cmb1, cmb2 and stc2 are shared with the file dialog but mean other controls here.
// WS_GROUP on rad1 and rad3 starts two separate radio groups, so choosing an orientation does not
// clear the printer choice.
std::vector<uint8_t> setup_template() {
  std::vector<TemplateItem> items = {
      {6, 4, 200, 44, grp1, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0x80, "Printer"},
      {12, 14, 190, 10, rad1, WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 0x80, "&Default Printer"},
      {12, 26, 60, 10, rad2, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0x80, "Specific &Printer:"},
      {74, 26, 128, 60, cmb1, WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, 0x85, ""},
      {6, 52, 96, 34, grp1 + 1, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0x80, "Orientation"},
      {12, 62, 80, 10, rad3, WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 0x80, "Po&rtrait"},
      {12, 74, 80, 10, rad4, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0x80, "&Landscape"},
      {108, 52, 98, 9, stc2, WS_CHILD | WS_VISIBLE | SS_LEFT, 0x82, "Si&ze:"},
      {108, 62, 98, 40, cmb2, WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, 0x85, ""},
      {212, 6, 50, 14, IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0x80, "OK"},
      {212, 24, 50, 14, IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0x80, "Cancel"},
  };
  return build_template("Print Setup", 268, 92, items);
}

// Input and result of one setup dialog. orientation and paper come in as the starting choice, and
// setup_proc overwrites them and sets chosen on OK, so Cancel leaves them unchanged.
struct SetupDialog {
  LPPRINTDLG pd;
  std::vector<Printer> list;
  std::string def;
  std::string current;  // the printer the blocks name ("" = default)
  std::string chosen;
  SHORT orientation = DMORIENT_PORTRAIT;
  SHORT paper = DMPAPER_LETTER;
};

// The counterpart of dialogs() for the setup dialog, with the same lifetime: the pointed-to data
// belongs to PrintDlg's stack.
std::map<HWND, SetupDialog*>& setups() {
  static std::map<HWND, SetupDialog*> d;
  return d;
}

BOOL CALLBACK setup_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    auto* sd = reinterpret_cast<SetupDialog*>(lp);
    setups()[dlg] = sd;
    // Row 0 stays selected when no printer in the list has the wanted name.
    int sel = 0;
    for (size_t i = 0; i < sd->list.size(); ++i) {
      std::string label = sd->list[i].name + " on " + sd->list[i].port;
      SendDlgItemMessage(dlg, cmb1, CB_ADDSTRING, 0, (LPARAM)label.c_str());
      std::string want = sd->current.empty() ? sd->def : sd->current;
      if (upper(sd->list[i].name) == upper(want)) sel = int(i);
    }
    SendDlgItemMessage(dlg, cmb1, CB_SETCURSEL, WPARAM(sel), 0);
    CheckRadioButton(dlg, rad1, rad2, sd->current.empty() ? rad1 : rad2);
    CheckRadioButton(dlg, rad3, rad4, sd->orientation == DMORIENT_LANDSCAPE ? rad4 : rad3);
    SendDlgItemMessage(dlg, cmb2, CB_ADDSTRING, 0, (LPARAM) "Letter 8 1/2 x 11 in");
    SendDlgItemMessage(dlg, cmb2, CB_ADDSTRING, 0, (LPARAM) "A4 210 x 297 mm");
    // The row order set by the two CB_ADDSTRING calls above is fixed: 0 is Letter, 1 is A4. Sizes
    // other than A4 show as Letter, and the OK branch reads the same numbers back.
    SendDlgItemMessage(dlg, cmb2, CB_SETCURSEL, sd->paper == DMPAPER_A4 ? 1 : 0, 0);
    if (sd->pd->Flags & PD_ENABLESETUPHOOK)
      return sd->pd->lpfnSetupHook(dlg, msg, wp, (LPARAM)sd->pd) ? TRUE : FALSE;
    return TRUE;
  }
  auto it = setups().find(dlg);
  if (it == setups().end()) return FALSE;
  SetupDialog& sd = *it->second;
  if (sd.pd->Flags & PD_ENABLESETUPHOOK)
    if (UINT r = sd.pd->lpfnSetupHook(dlg, msg, wp, lp)) return BOOL(r);
  if (msg == WM_DESTROY) {
    setups().erase(dlg);
    return FALSE;
  }
  if (msg != WM_COMMAND) return FALSE;
  if (wp == IDOK) {
    int sel = int(SendDlgItemMessage(dlg, cmb1, CB_GETCURSEL, 0, 0));
    // The default radio button takes precedence over the combo box, whatever printer is selected
    // there.
    if (IsDlgButtonChecked(dlg, rad1)) sd.chosen = sd.def;
    else if (sel >= 0 && size_t(sel) < sd.list.size()) sd.chosen = sd.list[size_t(sel)].name;
    sd.orientation = IsDlgButtonChecked(dlg, rad4) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    sd.paper = SendDlgItemMessage(dlg, cmb2, CB_GETCURSEL, 0, 0) == 1 ? DMPAPER_A4 : DMPAPER_LETTER;
    EndDialog(dlg, 1);
    return TRUE;
  }
  if (wp == IDCANCEL) {
    EndDialog(dlg, 0);
    return TRUE;
  }
  // Picking a printer from the list also switches to "Specific Printer"; otherwise OK would still
  // take the default one.
  if (wp == cmb1 && HIWORD(lp) == CBN_SELCHANGE) CheckRadioButton(dlg, rad1, rad2, rad2);
  return FALSE;
}

// Runs the setup dialog: 1 OK (sd.chosen set), 0 Cancel, -1 failure.
int run_setup_dialog(SetupDialog& sd) {
  return run_template(setup_template(), sd.pd->hwndOwner, setup_proc, (LPARAM)&sd);
}

}  // namespace

// Answers are used in the order they were added. While one is waiting, file_dialog and PrintDlg
// take it instead of opening a window.
void answer_next(const Answer& a) { st().answers.push_back(a); }
size_t answers_left() { return st().answers.size(); }
// Drops the waiting answers and the stored errors of all tasks together.
void reset_commdlg() { st() = State{}; }

}  // namespace win::commdlg

using namespace win::commdlg;

BOOL GetOpenFileName(LPOPENFILENAME ofn) { return file_dialog(ofn, false); }
BOOL GetSaveFileName(LPOPENFILENAME ofn) { return file_dialog(ofn, true); }

// Chooses a printer and hands back new DEVNAMES and DEVMODE blocks, plus a device context on
// request. The choice comes from the default printer, the setup dialog or one queued answer.
BOOL PrintDlg(LPPRINTDLG pd) {
  if (!pd || pd->lStructSize != sizeof(PRINTDLG)) return set_error(CDERR_STRUCTSIZE), FALSE;
  auto list = printers();
  std::string def = default_printer();
  if (pd->Flags & PD_RETURNDEFAULT) {
    // This mode fills both handles itself and shows no dialog, so the caller must pass them empty.
    if (pd->hDevMode || pd->hDevNames) return set_error(PDERR_RETDEFFAILURE), FALSE;
    if (list.empty()) return set_error(PDERR_NODEVICES), FALSE;
    const Printer* p = def.empty() ? nullptr : find_printer(list, def);
    if (!p) return set_error(PDERR_NODEFAULTPRN), FALSE;
    pd->hDevNames = make_devnames(*p, true);
    pd->hDevMode = make_devmode(*p, nullptr);
    if (!pd->hDevNames || !pd->hDevMode) return set_error(CDERR_MEMALLOCFAILURE), FALSE;
    finish_dc(pd, *p);
    set_error(0);
    return TRUE;
  }
  if ((pd->Flags & PD_ENABLESETUPHOOK) && !pd->lpfnSetupHook) return set_error(CDERR_NOHOOK), FALSE;
  if ((pd->Flags & PD_ENABLEPRINTHOOK) && !pd->lpfnPrintHook) return set_error(CDERR_NOHOOK), FALSE;
  if (list.empty()) return set_error(PDERR_NODEVICES), FALSE;
  if (pd->hDevNames) {
    std::string device;
    bool is_default = false;
    if (!read_devnames(pd->hDevNames, &device, &is_default)) return set_error(PDERR_PARSEFAILURE), FALSE;
    // The block says it names the default printer, but WIN.INI now names another one. That is
    // reported instead of silently using either.
    if (is_default && upper(device) != upper(def)) return set_error(PDERR_DEFAULTDIFFERENT), FALSE;
    if (!find_printer(list, device)) return set_error(PDERR_PRINTERNOTFOUND), FALSE;
  }
  SetupDialog sd{pd, list, def, {}, {}, DMORIENT_PORTRAIT, DMPAPER_LETTER};
  if (pd->hDevNames) {
    std::string device;
    bool is_default = false;
    // A block flagged as default leaves current empty, which makes the dialog start on "Default
    // Printer" instead of a specific one.
    if (read_devnames(pd->hDevNames, &device, &is_default) && !is_default) sd.current = device;
  }
  // A block smaller than DEVMODE is not read, and the dialog then starts with portrait and Letter.
  if (pd->hDevMode && GlobalSize(pd->hDevMode) >= sizeof(DEVMODE)) {
    if (auto* dm = static_cast<const DEVMODE*>(GlobalLock(pd->hDevMode))) {
      sd.orientation = dm->dmOrientation;
      sd.paper = dm->dmPaperSize;
      GlobalUnlock(pd->hDevMode);
    }
  }
  std::string chosen;
  bool from_dialog = false;
  if (st().answers.empty()) {
    int r = run_setup_dialog(sd);
    // Cancel returns FALSE with error 0, which is how a caller tells it from a failure.
    if (r == 0) return set_error(0), FALSE;
    if (r < 0) return set_error(CDERR_DIALOGFAILURE), FALSE;
    chosen = sd.chosen;
    from_dialog = true;
  } else {
    Answer a;
    // The queue is known to hold an answer here, so the result needs no test. Exactly one is used
    // per call, with no second try as in file_dialog.
    next(&a);
    if (a.kind == Answer::Kind::Cancel) return set_error(0), FALSE;
    if (a.kind == Answer::Kind::Error) return set_error(a.error), FALSE;
    if (a.kind != Answer::Kind::Printer) return set_error(PDERR_PRINTERNOTFOUND), FALSE;
    chosen = a.text;
  }
  const Printer* p = find_printer(list, chosen);
  if (!p) return set_error(PDERR_PRINTERNOTFOUND), FALSE;
  // The old settings are copied out now because their block is freed further down.
  DEVMODE old{};
  bool had = false;
  if (pd->hDevMode && GlobalSize(pd->hDevMode) >= sizeof(DEVMODE)) {
    if (auto* dm = static_cast<const DEVMODE*>(GlobalLock(pd->hDevMode))) {
      old = *dm;
      had = true;
      GlobalUnlock(pd->hDevMode);
    }
  }
  // Dialog choices replace orientation and paper while the other old settings carry over. With a
  // queued answer and no usable old block, had stays false and make_devmode fills in its defaults.
  if (from_dialog) {
    old.dmFields |= DM_ORIENTATION | DM_PAPERSIZE;
    old.dmOrientation = sd.orientation;
    old.dmPaperSize = sd.paper;
    had = true;
  }
  HGLOBAL names = make_devnames(*p, upper(p->name) == upper(def));
  HGLOBAL mode = make_devmode(*p, had ? &old : nullptr);
  if (!names || !mode) return set_error(CDERR_MEMALLOCFAILURE), FALSE;
  // The caller's blocks are freed only after both new ones exist, so running out of memory leaves
  // the old handles in place and valid.
  if (pd->hDevNames) GlobalFree(pd->hDevNames);
  if (pd->hDevMode) GlobalFree(pd->hDevMode);
  pd->hDevNames = names;
  pd->hDevMode = mode;
  finish_dc(pd, *p);
  set_error(0);
  return TRUE;
}

// Reading does not clear the code, so repeated calls give the same value until set_error stores
// another. A task without an entry gets 0.
DWORD CommDlgExtendedError(void) {
  auto& e = st().errors;
  auto it = e.find(vok_handle_value(GetCurrentTask()));
  return it == e.end() ? 0 : it->second;
}
