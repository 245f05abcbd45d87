// The resource table format reader and the string-block rule.
#include <cstring>

#include "winplat/casemap.h"
#include "winplat/resource_format.h"
#include "winplat/resources.h"

namespace win {

namespace fmt = rsrc_format;

namespace {

// Reads the binary resource table into typed entries and finds entries and strings in it.
// ResourceKey::from turns a caller's pointer into a number or an upper-cased name, the form in
// which parse also stores the table's own keys. parse checks each offset and length against the
// table size before an entry is kept, so find and load_string_from can work on the entries without
// looking at the header again. The entries' data are views into the image bytes, which must
// therefore outlive the table.
uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

bool same(const ResourceKey& a, const ResourceKey& b) {
  if (a.id || b.id) return a.id == b.id;
  return casemap::equal_nocase(a.name, b.name);
}

}  // namespace

// Accepts a number carried in the pointer, a "#123" string or a plain name. "#12" becomes id 12,
// while "#12a" is refused instead of being taken as a name. NULL, an empty string and id 0 give
// nullopt.
std::optional<ResourceKey> ResourceKey::from(LPCSTR p) {
  if (!p) return std::nullopt;
  if (IS_INTRESOURCE(p)) {
    uint16_t id = uint16_t(reinterpret_cast<UINT_PTR>(p));
    if (id == 0) return std::nullopt;
    return ResourceKey::of(id);
  }
  if (p[0] == '\0') return std::nullopt;
  if (p[0] == '#') {
    uint32_t v = 0;
    size_t n = 0;
    for (const char* c = p + 1; *c; ++c, ++n) {
      if (*c < '0' || *c > '9') return std::nullopt;
      v = v * 10 + uint32_t(*c - '0');
      // Testing after each digit keeps v small enough that the next multiplication by ten cannot
      // overflow.
      if (v > 0xFFFF) return std::nullopt;
    }
    // Refuses a lone "#", and also "#0", because id 0 marks a key as named.
    if (n == 0 || v == 0) return std::nullopt;
    return ResourceKey::of(uint16_t(v));
  }
  return ResourceKey{0, casemap::upper(p)};
}

// All or nothing: one bad entry rejects the whole table. Names are copied into the keys, but data
// is not copied.
Result<ResourceTable> ResourceTable::parse(const VokResourceImage* image) {
  if (!image || !image->data) return Status(Error::InvalidArgument, "no resource table");
  const uint8_t* d = image->data;
  const uint32_t size = image->size;
  if (size < sizeof(fmt::ResourceTableHeader)) return Status(Error::Corrupt, "resource table too short");
  if (std::memcmp(d, fmt::k_magic, 4) != 0) return Status(Error::Corrupt, "not a resource table");
  uint16_t version = uint16_t(d[4] | d[5] << 8);
  if (version != fmt::k_version) return Status(Error::Corrupt, "unknown resource table version");
  uint32_t count = get32(d + 8);
  if (get32(d + 12) != size) return Status(Error::Corrupt, "resource table size mismatch");
  // Dividing the room left avoids the overflow that count times the entry size could have. The
  // subtraction cannot wrap because the size was checked against the header above.
  if (count > (size - sizeof(fmt::ResourceTableHeader)) / sizeof(fmt::ResourceTableEntry))
    return Status(Error::Corrupt, "resource table entries past its end");

  // Decodes one type or name field. Without the string flag it is an id from 1 to 0xFFFF; with it,
  // the remaining bits are an offset from the start of the table to a NUL-terminated name.
  auto key = [&](uint32_t field, ResourceKey& out) {
    if (!(field & fmt::k_string_flag)) {
      if (field == 0 || field > 0xFFFF) return false;
      out = ResourceKey::of(uint16_t(field));
      return true;
    }
    uint32_t at = field & ~fmt::k_string_flag;
    if (at >= size) return false;
    // The NUL must lie inside the table, since the conversion below reads up to it. An empty name
    // is refused.
    const void* nul = std::memchr(d + at, 0, size - at);
    if (!nul || nul == d + at) return false;
    out = ResourceKey{0, casemap::upper(reinterpret_cast<const char*>(d + at))};
    return true;
  };

  ResourceTable table;
  table.m_entries.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = d + sizeof(fmt::ResourceTableHeader) + i * sizeof(fmt::ResourceTableEntry);
    Entry entry;
    uint32_t offset = get32(e + 8), length = get32(e + 12);
    if (!key(get32(e), entry.type) || !key(get32(e + 4), entry.name))
      return Status(Error::Corrupt, "bad resource type or name");
    // The offset is tested first so that size - offset cannot wrap. An empty resource may sit
    // exactly at the end of the table.
    if (offset > size || length > size - offset) return Status(Error::Corrupt, "resource data past the table's end");
    entry.data = std::span<const uint8_t>(d + offset, length);
    table.m_entries.push_back(std::move(entry));
  }
  return table;
}

// Searches in table order, so the first of two equal entries wins. The result indexes entries(),
// and -1 means not found.
int ResourceTable::find(const ResourceKey& type, const ResourceKey& name) const {
  for (size_t i = 0; i < m_entries.size(); ++i)
    if (same(m_entries[i].type, type) && same(m_entries[i].name, name)) return int(i);
  return -1;
}

// A block is a run of strings, each a length byte followed by that many bytes. For id 35 it opens
// block 3 and steps over 35 % 16 = 3 strings. A missing string and a stored empty one both return
// an empty string.
std::string load_string_from(const ResourceTable& table, unsigned id) {
  int index = table.find(ResourceKey::of(6), ResourceKey::of(uint16_t(id / 16 + 1)));
  if (index < 0) return {};
  std::span<const uint8_t> block = table.entries()[index].data;
  size_t at = 0;
  for (unsigned k = 0; k < id % 16; ++k) {
    // A step may land past the end of a damaged block, so the position is tested before each
    // length byte is read.
    if (at >= block.size()) return {};
    at += 1 + block[at];
  }
  if (at >= block.size()) return {};
  size_t length = block[at];
  if (length > block.size() - at - 1) return {};  // a cut block: the string is not there
  return std::string(reinterpret_cast<const char*>(block.data() + at + 1), length);
}

}  // namespace win
