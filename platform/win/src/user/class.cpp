// Window classes: application classes per module, global classes, system classes; class words.
#include <cstring>

#include "user/user_state.h"
#include "winplat/casemap.h"
#include "winplat/user.h"

namespace win::user {
namespace {

// Registers window classes, finds them by name, and reads or changes the class behind a window.
// Names may arrive as strings or atoms; both are turned into a string here and then compared
// without regard to case. RegisterClass and register_system_class share register_class, while the
// class word and long calls reach the WindowClass through the window, so a change applies to the
// class as a whole and not to one window. A class with a nonzero windows count is not removed.
std::string class_name_of(LPCSTR name) {
  if (!name) return {};
  if (IS_INTRESOURCE(name)) {
    // An atom: the name it stands for.
    auto n = state().class_atoms.name(LOWORD((ULONG_PTR)name));
    return n ? *n : std::string();
  }
  return name;
}

// Only application classes are matched by instance; global and system classes match on name alone.
// The same name can therefore exist once per module and once more in each of the other two kinds.
// The result is owned by the state's class list and must not be kept after the class is
// unregistered.
WindowClass* lookup(const std::string& name, HINSTANCE instance, ClassKind kind) {
  for (auto& c : state().classes) {
    if (c->kind != kind) continue;
    if (kind == ClassKind::Application && c->instance != instance) continue;
    if (casemap::equal_nocase(c->name, name)) return c.get();
  }
  return nullptr;
}

WindowClass* class_of(HWND hwnd, const char* call) {
  Window* w = find_logged(hwnd, call);
  return w ? w->cls : nullptr;
}

// Returns the class atom, or 0 when the record is incomplete, the name is empty or the name is
// already taken within its kind. The list is changed only after all these checks and after an atom
// has been obtained, so a failed call leaves no half-made class behind.
ATOM register_class(const WNDCLASS* wc, ClassKind kind, ATOM fixed_atom) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || wc->cbClsExtra < 0 ||
      wc->cbWndExtra < 0) {
    USER_LOG("RegisterClass: bad class record");
    return 0;
  }
  std::string name = class_name_of(wc->lpszClassName);
  if (name.empty()) return 0;
  // This has to come before the duplicate check: a CS_GLOBALCLASS class is compared with the
  // global classes of every module, not just with those of its own.
  if (kind == ClassKind::Application && (wc->style & CS_GLOBALCLASS)) kind = ClassKind::Global;
  if (lookup(name, wc->hInstance, kind)) {
    USER_LOG("RegisterClass: \"%s\" exists", name.c_str());
    return 0;
  }
  auto c = std::make_unique<WindowClass>();
  c->name = name;
  c->kind = kind;
  c->instance = wc->hInstance;
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  c->cb_cls_extra = WORD(wc->cbClsExtra);
  c->cb_wnd_extra = wc->cbWndExtra;
  c->icon = wc->hIcon;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  // A string menu name is copied, so the class does not depend on the caller's buffer after the
  // call. A resource id is not a readable pointer and is stored as it is.
  if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) {
    c->menu_text = wc->lpszMenuName;
    c->menu_name = nullptr;  // set below, after the move
  } else {
    c->menu_name = wc->lpszMenuName;
  }
  c->extra.resize(wc->cbClsExtra);
  // A nonzero fixed atom is used as given, and the name is then not added to class_atoms.
  c->atom = fixed_atom ? fixed_atom : state().class_atoms.add(name);
  if (!c->atom) return 0;
  WindowClass* raw = c.get();
  state().classes.push_back(std::move(c));
  if (!raw->menu_text.empty()) raw->menu_name = raw->menu_text.c_str();
  USER_LOG("RegisterClass \"%s\" %04X", name.c_str(), unsigned(raw->atom));
  publish_program_classes(*raw);
  return raw->atom;
}

}  // namespace

WindowClass* resolve_class(LPCSTR name, HINSTANCE instance) {
  std::string n = class_name_of(name);
  if (n.empty()) return nullptr;
  // The order sets precedence: a module's own class hides a global class of the same name, and a
  // global class hides a system one.
  if (WindowClass* c = lookup(n, instance, ClassKind::Application)) return c;
  if (WindowClass* c = lookup(n, instance, ClassKind::Global)) return c;
  return lookup(n, instance, ClassKind::System);
}

void unregister_module_classes(HINSTANCE instance) {
  auto& cl = state().classes;
  for (auto it = cl.begin(); it != cl.end();) {
    // Classes that still have windows stay, because each window holds a plain pointer to its
    // class.
    if ((*it)->kind != ClassKind::System && (*it)->instance == instance && (*it)->windows == 0) {
      state().class_atoms.remove((*it)->atom);
      // erase returns the next position, so the iterator is advanced only in the other branch.
      it = cl.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace win::user

namespace win {
ATOM register_system_class(const WNDCLASS& wc, ATOM fixed_atom) {
  return user::register_class(&wc, user::ClassKind::System, fixed_atom);
}
}  // namespace win

using namespace win::user;

ATOM RegisterClass(const WNDCLASS* wc) {
  return register_class(wc, ClassKind::Application, 0);
}

BOOL UnregisterClass(LPCSTR name, HINSTANCE instance) {
  std::string n = class_name_of(name);
  auto& cl = state().classes;
  for (auto it = cl.begin(); it != cl.end(); ++it) {
    WindowClass& c = **it;
    if (c.kind == ClassKind::System || !win::casemap::equal_nocase(c.name, n)) continue;
    // The instance matters only for application classes; a global class matches whatever instance
    // is given.
    if (c.kind == ClassKind::Application && c.instance != instance) continue;
    if (c.windows > 0) {
      USER_LOG("UnregisterClass: \"%s\" has windows", n.c_str());
      return FALSE;
    }
    state().class_atoms.remove(c.atom);
    cl.erase(it);
    return TRUE;
  }
  return FALSE;
}

BOOL GetClassInfo(HINSTANCE instance, LPCSTR name, WNDCLASS* out) {
  if (!out) return FALSE;
  WindowClass* c = resolve_class(name, instance);
  if (!c) {
    // The fallback takes the name as text, so an atom is translated first.
    std::string n = class_name_of(name);
    return win::foreign_class_info(instance, n.c_str(), out) ? TRUE : FALSE;
  }
  out->style = c->style;
  out->lpfnWndProc = c->proc;
  out->cbClsExtra = c->cb_cls_extra;
  out->cbWndExtra = c->cb_wnd_extra;
  out->hInstance = c->instance;
  out->hIcon = c->icon;
  out->hCursor = c->cursor;
  out->hbrBackground = c->background;
  // This and the class name point into strings the class owns, so the caller may use them only
  // while the class stays registered. A later change of the menu name can also end the first one.
  out->lpszMenuName = c->menu_name;
  out->lpszClassName = c->name.c_str();
  return TRUE;
}

int GetClassName(HWND hwnd, LPSTR buf, int n) {
  WindowClass* c = class_of(hwnd, "GetClassName");
  if (!c || !buf || n <= 0) return 0;
  // One byte is kept for the terminator and a longer name is cut: with n = 4, "Button" gives "But"
  // and the result is 3.
  size_t len = std::min(c->name.size(), size_t(n - 1));
  std::memcpy(buf, c->name.data(), len);
  buf[len] = 0;
  return int(len);
}

// Handles are returned as their 16-bit values, the same form SetClassWord takes and turns back
// into handles.
WORD GetClassWord(HWND hwnd, int index) {
  WindowClass* c = class_of(hwnd, "GetClassWord");
  if (!c) return 0;
  switch (index) {
    case GCW_HBRBACKGROUND: return vok_handle_value(c->background);
    case GCW_HCURSOR: return vok_handle_value(c->cursor);
    case GCW_HICON: return vok_handle_value(c->icon);
    case GCW_HMODULE: return vok_handle_value(c->instance);
    case GCW_CBWNDEXTRA: return WORD(c->cb_wnd_extra);
    case GCW_CBCLSEXTRA: return c->cb_cls_extra;
    case GCW_STYLE: return WORD(c->style);
    case GCW_ATOM: return c->atom;
  }
  // An index that is not one of the named ones is tried as a position in the class's extra bytes.
  WORD v = 0;
  if (!c->extra.get_word(index, v)) USER_LOG("GetClassWord: bad index %d", index);
  return v;
}

WORD SetClassWord(HWND hwnd, int index, WORD value) {
  WindowClass* c = class_of(hwnd, "SetClassWord");
  if (!c) return 0;
  WORD prev = 0;
  switch (index) {
    case GCW_HBRBACKGROUND:
      prev = vok_handle_value(c->background);
      c->background = vok_make_handle<HBRUSH>(value);
      return prev;
    case GCW_HCURSOR:
      prev = vok_handle_value(c->cursor);
      c->cursor = vok_make_handle<HCURSOR>(value);
      return prev;
    case GCW_HICON:
      prev = vok_handle_value(c->icon);
      c->icon = vok_make_handle<HICON>(value);
      return prev;
    case GCW_CBWNDEXTRA:
      prev = WORD(c->cb_wnd_extra);
      c->cb_wnd_extra = value;
      return prev;
    case GCW_CBCLSEXTRA:
      // A stored word only: the extra bytes keep their size.
      prev = c->cb_cls_extra;
      c->cb_cls_extra = value;
      publish_program_classes(*c);
      return prev;
    case GCW_STYLE:
      prev = WORD(c->style);
      c->style = value;
      return prev;
    case GCW_HMODULE:
    case GCW_ATOM:
      USER_LOG("SetClassWord: index %d is read-only", index);
      return 0;
  }
  if (!c->extra.set_word(index, value, prev)) USER_LOG("SetClassWord: bad index %d", index);
  return prev;
}

LONG_PTR GetClassLong(HWND hwnd, int index) {
  WindowClass* c = class_of(hwnd, "GetClassLong");
  if (!c) return 0;
  if (index == GCL_WNDPROC) return (LONG_PTR)c->proc;
  if (index == GCL_MENUNAME) return (LONG_PTR)c->menu_name;
  LONG_PTR v = 0;
  if (!c->extra.get_long(index, v)) USER_LOG("GetClassLong: bad index %d", index);
  return v;
}

LONG_PTR SetClassLong(HWND hwnd, int index, LONG_PTR value) {
  WindowClass* c = class_of(hwnd, "SetClassLong");
  if (!c) return 0;
  LONG_PTR prev = 0;
  if (index == GCL_WNDPROC) {
    prev = (LONG_PTR)c->proc;
    // A null procedure is ignored, so the class keeps one that can be called; the current
    // procedure is still returned.
    if (value) c->proc = (WNDPROC)value;
    return prev;
  }
  if (index == GCL_MENUNAME) {
    prev = (LONG_PTR)c->menu_name;
    LPCSTR n = (LPCSTR)value;
    // As at registration, a string is copied and menu_name points at the copy. For a resource id
    // or null the old copy is cleared, so menu_text is nonempty only while menu_name refers to it.
    if (n && !IS_INTRESOURCE(n)) {
      c->menu_text = n;
      c->menu_name = c->menu_text.c_str();
    } else {
      c->menu_text.clear();
      c->menu_name = n;
    }
    return prev;
  }
  if (!c->extra.set_long(index, value, prev)) USER_LOG("SetClassLong: bad index %d", index);
  return prev;
}
