// The atom entry points over the global and the local table.
#include <cstring>

#include "win/kernel_atom.h"
#include "winplat/atom.h"
#include "winplat/log.h"

namespace {

// Implements two parallel sets of atom calls, one on a global and one on a local table, both held
// for the life of the process. The exported functions only choose the table and pass it to add,
// find, remove or get_name. Integer atoms are answered from the pointer value by add and find,
// without touching a table.
win::AtomTable& local_atoms() {
  static win::AtomTable table;
  return table;
}

// A pointer value below 0x10000 is MAKEINTATOM(n): the integer atom n, valid in 1-0xBFFF.
ATOM add(win::AtomTable& table, LPCSTR name, const char* call) {
  auto value = reinterpret_cast<UINT_PTR>(name);
  ATOM atom;
  // 0x1234 comes back as itself, while 0xC000 and a null name both give 0 and are logged as
  // refused.
  if (value < 0x10000) atom = value < 0xC000 ? ATOM(value) : 0;
  else atom = table.add(name);
  if (atom == 0) WIN_LOG("atom", "%s: refused", call);
  return atom;
}

ATOM find(const win::AtomTable& table, LPCSTR name) {
  auto value = reinterpret_cast<UINT_PTR>(name);
  // An integer atom is found even if it was never added.
  if (value < 0x10000) return value < 0xC000 ? ATOM(value) : 0;
  return table.find(name);
}

// Success is 0 and failure returns the atom itself, the reverse of add.
ATOM remove(win::AtomTable& table, ATOM atom, const char* call) {
  if (table.remove(atom)) return 0;
  WIN_LOG("atom", "%s: unknown atom 0x%04X", call, atom);
  return atom;
}

UINT get_name(const win::AtomTable& table, ATOM atom, LPSTR buf, int size) {
  if (!buf || size <= 0) return 0;
  std::optional<std::string> name = table.name(atom);
  if (!name) {
    // An unknown atom still leaves the caller with a valid empty string.
    buf[0] = '\0';
    return 0;
  }
  // Long names are cut to leave room for the terminator: four characters into a buffer of 4 store
  // three and return 3.
  size_t n = name->size() < size_t(size) - 1 ? name->size() : size_t(size) - 1;
  std::memcpy(buf, name->data(), n);
  buf[n] = '\0';
  return UINT(n);
}

}  // namespace

namespace win {

// The table is built on first use, so static initialisers elsewhere can call this in any order.
AtomTable& global_atoms() {
  static AtomTable table;
  return table;
}

void reset_atoms() {
  global_atoms().clear();
  local_atoms().clear();
}

}  // namespace win

ATOM GlobalAddAtom(LPCSTR name) { return add(win::global_atoms(), name, "GlobalAddAtom"); }
ATOM GlobalDeleteAtom(ATOM atom) { return remove(win::global_atoms(), atom, "GlobalDeleteAtom"); }
ATOM GlobalFindAtom(LPCSTR name) { return find(win::global_atoms(), name); }
UINT GlobalGetAtomName(ATOM atom, LPSTR buf, int size) {
  return get_name(win::global_atoms(), atom, buf, size);
}

ATOM AddAtom(LPCSTR name) { return add(local_atoms(), name, "AddAtom"); }
ATOM DeleteAtom(ATOM atom) { return remove(local_atoms(), atom, "DeleteAtom"); }
ATOM FindAtom(LPCSTR name) { return find(local_atoms(), name); }
UINT GetAtomName(ATOM atom, LPSTR buf, int size) { return get_name(local_atoms(), atom, buf, size); }
