/*
 * Maps strings to 16-bit numbers without regard to case and counts how often each is added. Names
 * given to add or find pass through classify first: a form like "#123" stands for its own number
 * and is not stored, while other text is kept in m_entries by number and in m_by_key by its
 * upper-cased name. The two containers must change together: add fills both, remove drops from
 * both when the count reaches zero, and clear empties both.
 */
#include "winplat/atom.h"

#include "winplat/casemap.h"

namespace win {

namespace {

constexpr uint16_t kFirstStringAtom = 0xC000;

enum class NameKind { String, Integer, Invalid };

// "#" and decimal digits only is an integer atom; its value must lie in 1-0xBFFF.
NameKind classify(std::string_view name, uint16_t& value) {
  if (name.size() < 2 || name[0] != '#') return NameKind::String;
  uint32_t v = 0;
  for (char c : name.substr(1)) {
    if (c < '0' || c > '9') return NameKind::String;
    v = v * 10 + uint32_t(c - '0');
    // Tested after each digit, so v is below 0xC000 before the next multiplication and cannot
    // overflow, however long the name is.
    if (v >= kFirstStringAtom) return NameKind::Invalid;
  }
  if (v == 0) return NameKind::Invalid;
  value = uint16_t(v);
  return NameKind::Integer;
}

}  // namespace

AtomTable::AtomTable() : m_entries(kFirstStringAtom, 0xFFFF) {}

uint16_t AtomTable::add(std::string_view name) {
  uint16_t value = 0;
  switch (classify(name, value)) {
    case NameKind::Integer: return value;
    case NameKind::Invalid: return 0;
    case NameKind::String: break;
  }
  if (name.empty() || name.size() > max_name) return 0;
  std::string key = casemap::upper(name);
  auto it = m_by_key.find(key);
  if (it != m_by_key.end()) {
    // A repeat in another case, such as "Foo" after "FOO", shares the number, and the first
    // spelling stays.
    ++m_entries.get(it->second)->references;
    return it->second;
  }
  auto entry = std::make_unique<Entry>();
  entry->name = std::string(name);
  entry->references = 1;
  uint16_t atom = m_entries.add(std::move(entry));
  if (atom != 0) m_by_key.emplace(std::move(key), atom);
  return atom;
}

uint16_t AtomTable::find(std::string_view name) const {
  uint16_t value = 0;
  switch (classify(name, value)) {
    case NameKind::Integer: return value;
    case NameKind::Invalid: return 0;
    case NameKind::String: break;
  }
  if (name.empty() || name.size() > max_name) return 0;
  auto it = m_by_key.find(casemap::upper(name));
  return it == m_by_key.end() ? 0 : it->second;
}

bool AtomTable::remove(uint16_t atom) {
  if (atom == 0) return false;
  if (atom < kFirstStringAtom) return true;
  Entry* e = m_entries.get(atom);
  if (!e) return false;
  if (--e->references == 0) {
    // The key is rebuilt from e->name, so this must come before the entry is removed.
    m_by_key.erase(casemap::upper(e->name));
    m_entries.remove(atom);
  }
  return true;
}

std::optional<std::string> AtomTable::name(uint16_t atom) const {
  if (atom == 0) return std::nullopt;
  if (atom < kFirstStringAtom) return "#" + std::to_string(atom);
  const Entry* e = m_entries.get(atom);
  if (!e) return std::nullopt;
  return e->name;
}

void AtomTable::clear() {
  m_entries.clear();
  m_by_key.clear();
}

}  // namespace win
