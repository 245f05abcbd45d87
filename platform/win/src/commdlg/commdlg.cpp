// COMMDLG over the answer queue: structure and flag checks, DOS names through the path service,
// the printers of WIN.INI, the DEVNAMES and DEVMODE blocks.
#include "win/commdlg.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "win/gdi.h"
#include "win/kernel_memory.h"
#include "win/kernel_module.h"
#include "win/kernel_profile.h"
#include "win/kernel_resource.h"
#include "winplat/commdlg.h"
#include "winplat/dos_path.h"
#include "winplat/log.h"

namespace win::commdlg {
namespace {

struct State {
  std::deque<Answer> answers;
  std::map<uint16_t, DWORD> errors;  // task -> last error
};

State& st() {
  static State s;
  return s;
}

void set_error(DWORD e) { st().errors[vok_handle_value(GetCurrentTask())] = e; }

bool next(Answer* a) {
  if (st().answers.empty()) return false;
  *a = st().answers.front();
  st().answers.pop_front();
  return true;
}

std::string upper(std::string s) {
  for (auto& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

struct Printer {
  std::string name, driver, port;
};

std::vector<Printer> printers() {
  std::vector<Printer> out;
  std::vector<char> keys(4096);
  int n = GetProfileString("devices", nullptr, "", keys.data(), int(keys.size()));
  for (int i = 0; i < n && keys[size_t(i)];) {
    std::string name = &keys[size_t(i)];
    i += int(name.size()) + 1;
    char v[256] = {};
    GetProfileString("devices", name.c_str(), "", v, sizeof v);
    std::string value = v;
    size_t comma = value.find(',');
    if (comma == std::string::npos) continue;
    std::string port = value.substr(comma + 1);
    size_t more = port.find(',');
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
  return s.substr(0, s.find(','));
}

const Printer* find_printer(const std::vector<Printer>& list, const std::string& name) {
  for (const auto& p : list)
    if (upper(p.name) == upper(name)) return &p;
  return nullptr;
}

HGLOBAL make_devnames(const Printer& p, bool is_default) {
  std::string strings = p.driver + '\0' + p.name + '\0' + p.port + '\0';
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DWORD(sizeof(DEVNAMES) + strings.size()));
  auto* b = static_cast<uint8_t*>(GlobalLock(h));
  if (!b) return nullptr;
  DEVNAMES dn;
  dn.wDriverOffset = sizeof(DEVNAMES);
  dn.wDeviceOffset = WORD(sizeof(DEVNAMES) + p.driver.size() + 1);
  dn.wOutputOffset = WORD(dn.wDeviceOffset + p.name.size() + 1);
  dn.wDefault = is_default ? DN_DEFAULTPRN : 0;
  std::memcpy(b, &dn, sizeof dn);
  std::memcpy(b + sizeof dn, strings.data(), strings.size());
  GlobalUnlock(h);
  return h;
}

HGLOBAL make_devmode(const Printer& p, const DEVMODE* from) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODE));
  auto* dm = static_cast<DEVMODE*>(GlobalLock(h));
  if (!dm) return nullptr;
  if (from) *dm = *from;
  std::memset(dm->dmDeviceName, 0, sizeof dm->dmDeviceName);
  std::strncpy(dm->dmDeviceName, p.name.c_str(), CCHDEVICENAME - 1);
  dm->dmSpecVersion = DM_SPECVERSION;
  dm->dmSize = sizeof(DEVMODE);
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
  if (!b || size < sizeof(DEVNAMES)) {
    if (b) GlobalUnlock(h);
    return false;
  }
  DEVNAMES dn;
  std::memcpy(&dn, b, sizeof dn);
  bool ok = dn.wDeviceOffset < size;
  if (ok) *device = std::string(reinterpret_cast<const char*>(b + dn.wDeviceOffset),
                                strnlen(reinterpret_cast<const char*>(b + dn.wDeviceOffset), size - dn.wDeviceOffset));
  *is_default = dn.wDefault & DN_DEFAULTPRN;
  GlobalUnlock(h);
  return ok;
}

void finish_dc(LPPRINTDLG pd, const Printer& p) {
  if (!(pd->Flags & (PD_RETURNDC | PD_RETURNIC))) return;
  const void* dm = pd->hDevMode ? GlobalLock(pd->hDevMode) : nullptr;
  pd->hDC = CreateDC(p.driver.c_str(), p.name.c_str(), p.port.c_str(), dm);
  if (pd->hDevMode) GlobalUnlock(pd->hDevMode);
}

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
    if (!FindResource(ofn->hInstance, ofn->lpTemplateName, RT_DIALOG))
      return set_error(CDERR_FINDRESFAILURE), FALSE;
  }
  int saved_drive = dos::current_drive();
  std::string saved_dir = dos::current_directory();
  auto restore = [&] {
    dos::set_current_drive(saved_drive);
    (void)dos::change_directory(saved_dir);
  };
  // The start directory: an existing lpstrInitialDir, else the current one.
  if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir) {
    auto r = dos::resolve(ofn->lpstrInitialDir);
    if (r.ok() && r.path.is_dir) {
      auto parsed = dos::parse(r.path.dos_path);
      dos::set_current_drive(parsed.drive);
      (void)dos::change_directory(r.path.dos_path);
    }
  }
  set_error(0);
  for (;;) {
    Answer a;
    if (!next(&a)) {
      if (ofn->Flags & OFN_NOCHANGEDIR) restore();
      set_error(CDERR_DIALOGFAILURE);
      return FALSE;
    }
    if (a.kind == Answer::Kind::Cancel || a.kind == Answer::Kind::Error) {
      if (ofn->Flags & OFN_NOCHANGEDIR) restore();
      set_error(a.kind == Answer::Kind::Error ? a.error : 0);
      return FALSE;
    }
    if (a.kind != Answer::Kind::Path) continue;
    std::string name = a.text;
    size_t slash = name.find_last_of("\\:");
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    bool has_ext = base.find('.') != std::string::npos;
    if (!has_ext && ofn->lpstrDefExt && *ofn->lpstrDefExt) name += std::string(".") + ofn->lpstrDefExt;
    auto r = dos::resolve(name);
    if (!r.ok()) {
      WIN_LOG("commdlg", "%s: path does not exist", name.c_str());
      continue;
    }
    const std::string& path = r.path.dos_path;
    if (r.path.is_dir) {
      WIN_LOG("commdlg", "%s is a directory", path.c_str());
      continue;
    }
    if ((ofn->Flags & OFN_FILEMUSTEXIST) && !r.path.exists) {
      WIN_LOG("commdlg", "%s: file not found", path.c_str());
      continue;
    }
    std::string linux_dir = r.path.linux_path.substr(0, r.path.linux_path.find_last_of('/'));
    struct stat info{};
    // Read-only as DOS sees it: no write permission for the owner.
    bool read_only = ::stat(r.path.linux_path.c_str(), &info) == 0 && !(info.st_mode & S_IWUSR);
    if (r.path.exists && (ofn->Flags & OFN_NOREADONLYRETURN) && read_only) {
      WIN_LOG("commdlg", "%s is read-only", path.c_str());
      continue;
    }
    if (save && !r.path.exists && !(ofn->Flags & OFN_NOTESTFILECREATE) &&
        ::access(linux_dir.c_str(), W_OK) != 0) {
      WIN_LOG("commdlg", "%s cannot be created", path.c_str());
      continue;
    }
    if (save && r.path.exists && (ofn->Flags & OFN_OVERWRITEPROMPT)) {
      WIN_LOG("commdlg", "%s already exists. Do you want to replace it?", path.c_str());
      Answer yes;
      if (!next(&yes) || yes.kind != Answer::Kind::Yes) continue;
    }
    size_t sep = path.find_last_of('\\');
    std::string dir = path.substr(0, sep == 2 ? 3 : sep);
    std::string title = path.substr(sep + 1);
    size_t dot = title.find('.');
    std::string ext = dot == std::string::npos ? "" : title.substr(dot + 1);
    ofn->Flags &= ~DWORD(OFN_EXTENSIONDIFFERENT);
    if (ofn->lpstrDefExt && upper(ext) != upper(ofn->lpstrDefExt))
      ofn->Flags |= OFN_EXTENSIONDIFFERENT;
    if (path.size() + 1 > ofn->nMaxFile) {
      if (ofn->nMaxFile >= 2) {
        WORD need = WORD(path.size() + 1);
        std::memcpy(ofn->lpstrFile, &need, 2);
      }
      if (ofn->Flags & OFN_NOCHANGEDIR) restore();
      set_error(FNERR_BUFFERTOOSMALL);
      return FALSE;
    }
    std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    ofn->nFileOffset = UINT(sep + 1);
    ofn->nFileExtension = UINT(dot == std::string::npos ? path.size() : sep + 1 + dot + 1);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
      size_t n = std::min<size_t>(title.size(), ofn->nMaxFileTitle - 1);
      std::memcpy(ofn->lpstrFileTitle, title.data(), n);
      ofn->lpstrFileTitle[n] = 0;
    }
    if (ofn->Flags & OFN_NOCHANGEDIR) {
      restore();
    } else {
      dos::set_current_drive(dos::parse(dir).drive);
      (void)dos::change_directory(dir);
    }
    return TRUE;
  }
}

}  // namespace

void answer_next(const Answer& a) { st().answers.push_back(a); }
size_t answers_left() { return st().answers.size(); }
void reset_commdlg() { st() = State{}; }

}  // namespace win::commdlg

using namespace win::commdlg;

BOOL GetOpenFileName(LPOPENFILENAME ofn) { return file_dialog(ofn, false); }
BOOL GetSaveFileName(LPOPENFILENAME ofn) { return file_dialog(ofn, true); }

BOOL PrintDlg(LPPRINTDLG pd) {
  if (!pd || pd->lStructSize != sizeof(PRINTDLG)) return set_error(CDERR_STRUCTSIZE), FALSE;
  auto list = printers();
  std::string def = default_printer();
  if (pd->Flags & PD_RETURNDEFAULT) {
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
    if (is_default && upper(device) != upper(def)) return set_error(PDERR_DEFAULTDIFFERENT), FALSE;
    if (!find_printer(list, device)) return set_error(PDERR_PRINTERNOTFOUND), FALSE;
  }
  Answer a;
  if (!next(&a)) return set_error(CDERR_DIALOGFAILURE), FALSE;
  if (a.kind == Answer::Kind::Cancel) return set_error(0), FALSE;
  if (a.kind == Answer::Kind::Error) return set_error(a.error), FALSE;
  const Printer* p = find_printer(list, a.text);
  if (a.kind != Answer::Kind::Printer || !p) return set_error(PDERR_PRINTERNOTFOUND), FALSE;
  DEVMODE old{};
  bool had = false;
  if (pd->hDevMode && GlobalSize(pd->hDevMode) >= sizeof(DEVMODE)) {
    if (auto* dm = static_cast<const DEVMODE*>(GlobalLock(pd->hDevMode))) {
      old = *dm;
      had = true;
      GlobalUnlock(pd->hDevMode);
    }
  }
  HGLOBAL names = make_devnames(*p, upper(p->name) == upper(def));
  HGLOBAL mode = make_devmode(*p, had ? &old : nullptr);
  if (!names || !mode) return set_error(CDERR_MEMALLOCFAILURE), FALSE;
  if (pd->hDevNames) GlobalFree(pd->hDevNames);
  if (pd->hDevMode) GlobalFree(pd->hDevMode);
  pd->hDevNames = names;
  pd->hDevMode = mode;
  finish_dc(pd, *p);
  set_error(0);
  return TRUE;
}

DWORD CommDlgExtendedError(void) {
  auto& e = st().errors;
  auto it = e.find(vok_handle_value(GetCurrentTask()));
  return it == e.end() ? 0 : it->second;
}
