// Directory lists: DlgDirList, DlgDirSelect, their combo-box forms, and the LB_DIR / CB_DIR filling.
//
// Entries: files, then "[..]" and the directories, then the drives, each group in lstrcmpi order
// when the list sorts; names in lower case, drives as "[-c-]"; the path static in capitals.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <dos.h>

#include "dialog/dialog_state.h"
#include "winplat/casemap.h"
#include "winplat/dos_path.h"

using namespace win::dlg;

namespace win::dlg {

// Fills list boxes and combo boxes with files, directories and drives, and turns a selected entry
// back into a piece of a path. Both kinds of control share the same code, with list_messages
// supplying the message numbers and sort flag that differ. dir_list splits the path and makes its
// directory current before filling, because fill_dir_list searches the current directory; that
// change of drive and directory remains afterwards. dir_select depends on the bracket forms that
// the filling writes.
struct ListMessages {
  UINT reset, insert, getcursel, gettext, gettextlen;
  bool sorted;
};

namespace {

ListMessages list_messages(HWND h, bool combo) {
  DWORD st = DWORD(GetWindowLong(h, GWL_STYLE));
  if (combo)
    return {CB_RESETCONTENT, CB_INSERTSTRING, CB_GETCURSEL, CB_GETLBTEXT, CB_GETLBTEXTLEN,
            (st & CBS_SORT) != 0};
  return {LB_RESETCONTENT, LB_INSERTSTRING, LB_GETCURSEL, LB_GETTEXT, LB_GETTEXTLEN,
          (st & LBS_SORT) != 0};
}

std::string lower(std::string s) {
  for (char& c : s) c = char(casemap::to_lower(uint8_t(c)));
  return s;
}

bool has_wild(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

void sort_group(std::vector<std::string>& v, bool sorted) {
  if (sorted)
    std::stable_sort(v.begin(), v.end(),
                     [](const std::string& a, const std::string& b) { return lstrcmpi(a.c_str(), b.c_str()) < 0; });
}

// The path split into a directory part (with its drive) and a pattern; a path naming an existing
// directory is that directory and "*.*".
void split_path(const std::string& path, std::string& dir, std::string& pattern) {
  // The separator stays with the directory: "C:\WIN\*.TXT" splits into "C:\WIN\" and "*.TXT", and
  // "C:*.TXT" into "C:" and "*.TXT".
  size_t cut = path.find_last_of("\\/:");
  if (cut == std::string::npos) {
    dir.clear();
    pattern = path;
  } else {
    dir = path.substr(0, cut + 1);
    pattern = path.substr(cut + 1);
  }
  // A last part without wildcards may be a file or a directory, so DOS is asked. An existing
  // directory "C:\WIN" is listed with "*.*"; otherwise "WIN" stays as the pattern.
  if (!pattern.empty() && !has_wild(pattern)) {
    auto r = dos::resolve(path);
    if (r.ok() && r.path.exists && r.path.is_dir) {
      dir = path;
      pattern.clear();
    }
  }
  if (pattern.empty()) pattern = "*.*";
}

}  // namespace

// Makes the path's drive and directory current; 0 on success, else a DOS error (nothing changed).
uint16_t enter_path_dir(const std::string& dir) {
  if (dir.empty()) return 0;
  int old_drive = dos::current_drive();
  std::string d = dir;
  if (d.size() >= 2 && d[1] == ':') {
    // Drives count from 0 for A, so "c:" gives 2.
    int drive = casemap::to_upper(uint8_t(d[0])) - 'A';
    // The drive goes first, since the rest of the path is applied without its letter.
    if (uint16_t e = dos::set_current_drive(drive)) return e;
    // "C:\WIN\" leaves "\WIN" once the loop below has cut the trailing separator. The loop stops
    // at one character so that the root "\" survives.
    d = d.substr(2);
    if (d.empty()) return 0;
  }
  while (d.size() > 1 && (d.back() == '\\' || d.back() == '/')) d.pop_back();
  if (uint16_t e = dos::change_directory(d)) {
    // The drive may already have been switched, and a failed call has to leave it as it was.
    dos::set_current_drive(old_drive);
    return e;
  }
  return 0;
}

// Fills the list (a list box, or a combo box with combo set) from pattern in the current
// directory. The index of the last entry, or LB_ERR when nothing could be listed.
int fill_dir_list(HWND list, const std::string& pattern, UINT attrs, bool combo) {
  ListMessages lm = list_messages(list, combo);
  SendMessage(list, lm.reset, 0, 0);
  std::vector<std::string> files, dirs, drives;
  unsigned kinds = attrs & (DDL_READONLY | DDL_HIDDEN | DDL_SYSTEM | DDL_ARCHIVE);
  bool exclusive = (attrs & DDL_EXCLUSIVE) != 0;
  find_t f{};
  // An exclusive request that names no file attributes wants only directories or drives, so the
  // file search is skipped.
  if (!exclusive || kinds) {
    unsigned search = (kinds & (DDL_HIDDEN | DDL_SYSTEM));
    for (unsigned e = _dos_findfirst(pattern.c_str(), search, &f); e == 0; e = _dos_findnext(&f)) {
      if (f.attrib & _A_SUBDIR) continue;
      unsigned special = f.attrib & (_A_RDONLY | _A_HIDDEN | _A_SYSTEM);
      // An exclusive search takes files with at least one requested attribute. A normal one takes
      // ordinary files too, but needs each special attribute to be requested: a hidden read-only
      // file appears only with both flags. The masks rely on the DDL_ and _A_ constants sharing
      // bit values.
      if (exclusive) {
        if (!(f.attrib & kinds)) continue;
      } else if (special & ~kinds) {
        continue;
      }
      files.push_back(lower(f.name));
    }
  }
  if (attrs & DDL_DIRECTORY) {
    // Directories are searched with "*.*", not the caller's pattern, so a "*.TXT" list still shows
    // them. The search also returns plain files, which are skipped along with "."; ".." stays and
    // becomes "[..]".
    for (unsigned e = _dos_findfirst("*.*", _A_SUBDIR | (kinds & (_A_HIDDEN | _A_SYSTEM)), &f);
         e == 0; e = _dos_findnext(&f)) {
      if (!(f.attrib & _A_SUBDIR) || std::strcmp(f.name, ".") == 0) continue;
      dirs.push_back("[" + lower(f.name) + "]");
    }
  }
  if (attrs & DDL_DRIVES) {
    for (int d = 0; d < 26; ++d)
      if (GetDriveType(d) >= DRIVE_REMOVABLE) drives.push_back(std::string("[-") + char('a' + d) + "-]");
  }
  sort_group(files, lm.sorted);
  sort_group(dirs, lm.sorted);
  int last = LB_ERR;
  for (auto* group : {&files, &dirs, &drives})
    for (const std::string& s : *group) {
      // Index -1 appends. The insert messages bypass the list's own sorting, which keeps files,
      // directories and drives apart; that is why each group was sorted beforehand.
      LRESULT r = SendMessage(list, lm.insert, WPARAM(-1), (LPARAM)s.c_str());
      // A negative reply is the list's error code; filling stops there and the entries already
      // added remain.
      if (r < 0) return int(r);
      last = int(r);
    }
  return last;
}

namespace {

int dir_list(HWND dlg, LPSTR path, int id_list, int id_static, UINT attrs, bool combo) {
  std::string s = path && *path ? path : "*.*";
  std::string dir, pattern;
  split_path(s, dir, pattern);
  // On failure the list, the static and the caller's path are left untouched.
  if (enter_path_dir(dir)) {
    DLG_LOG("DlgDirList: no directory \"%s\"", dir.c_str());
    return 0;
  }
  // An id of 0 means that the dialog has no such control; the directory is changed all the same.
  if (id_list) {
    HWND list = GetDlgItem(dlg, id_list);
    if (!list) return 0;
    fill_dir_list(list, pattern, attrs, combo);
  }
  if (id_static) {
    std::string shown = casemap::upper(dos::current_directory());
    SetDlgItemText(dlg, id_static, shown.c_str());
  }
  if (path) std::strcpy(path, pattern.c_str());
  return 1;
}

BOOL dir_select(HWND dlg, LPSTR out, int id_list, bool combo) {
  // Emptied first, because FALSE is returned both for a file and for a missing list or selection.
  if (out) out[0] = 0;
  HWND list = GetDlgItem(dlg, id_list);
  if (!list) return FALSE;
  ListMessages lm = list_messages(list, combo);
  LRESULT sel = SendMessage(list, lm.getcursel, 0, 0);
  if (sel < 0) return FALSE;
  LRESULT len = SendMessage(list, lm.gettextlen, WPARAM(sel), 0);
  if (len < 0) return FALSE;
  // Room for the terminator, which the resize after the message removes again.
  std::string t(size_t(len) + 1, '\0');
  SendMessage(list, lm.gettext, WPARAM(sel), (LPARAM)t.data());
  t.resize(std::strlen(t.c_str()));
  std::string r;
  BOOL is_dir = FALSE;
  // Drives are tested before directories because "[-c-]" fits both bracket forms; it becomes "c:".
  if (t.size() >= 5 && t.compare(0, 2, "[-") == 0 && t.compare(t.size() - 2, 2, "-]") == 0) {
    r = t.substr(2, t.size() - 4) + ":";
    is_dir = TRUE;
  } else if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
    // "[..]" becomes "..\", ready to have a pattern added.
    r = t.substr(1, t.size() - 2) + "\\";
    is_dir = TRUE;
  } else {
    r = t;
    // A file name without an extension gets a closing dot: "readme" becomes "readme.".
    if (r.find('.') == std::string::npos) r += ".";
  }
  if (out) std::strcpy(out, r.c_str());
  return is_dir;
}

}  // namespace
}  // namespace win::dlg

int DlgDirList(HWND dlg, LPSTR path, int id_list, int id_static, UINT attrs) {
  return dir_list(dlg, path, id_list, id_static, attrs, false);
}

int DlgDirListComboBox(HWND dlg, LPSTR path, int id_combo, int id_static, UINT attrs) {
  return dir_list(dlg, path, id_combo, id_static, attrs, true);
}

BOOL DlgDirSelect(HWND dlg, LPSTR out, int id_list) { return dir_select(dlg, out, id_list, false); }

BOOL DlgDirSelectComboBox(HWND dlg, LPSTR out, int id_combo) {
  return dir_select(dlg, out, id_combo, true);
}
