// Resource tables for the loaders of USER and GDI (LoadBitmap, LoadCursor, LoadIcon, LoadMenu,
// LoadAccelerators, DialogBox) and for tests: a parsed view of one module's table, the bytes of a
// module's resource, injection, and reset. The templates' parsers are in winplat/resource_templates.h.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "win/types.h"
#include "winplat/module_image.h"
#include "winplat/status.h"

namespace win {

// A type or name as the API passes it: an id (MAKEINTRESOURCE, or the string "#n"), or a string
// matched without regard to case.
struct ResourceKey {
  uint16_t id = 0;   // 0 for a string key
  std::string name;  // upper-cased; empty for an id key

  // nullopt for NULL, "", an id of 0 and "#n" beyond 0xFFFF or with a non-digit.
  static std::optional<ResourceKey> from(LPCSTR name_or_id);
  static ResourceKey of(uint16_t id) { return {id, {}}; }
};

// A view of a resource table as tools/rc writes it (winplat/resource_format.h). Does not own the
// bytes: the image must outlive it (module images live as long as their module).
class ResourceTable {
 public:
  struct Entry {
    ResourceKey type;
    ResourceKey name;
    std::span<const uint8_t> data;  // exact size
  };

  // Checks the whole table: magic, version, sizes, every entry's data and strings inside it.
  // InvalidArgument for a null image; Corrupt for anything out of place.
  static Result<ResourceTable> parse(const VokResourceImage* image);

  // The index of the first entry of that type and name, or -1.
  int find(const ResourceKey& type, const ResourceKey& name) const;
  const std::vector<Entry>& entries() const { return m_entries; }

 private:
  std::vector<Entry> m_entries;
};

// The bytes of a resource of a loaded module, as FindResource finds it (hidden resources too are
// missing); nullopt when the module handle is bad, the module has no table, or there is no such
// resource. Valid while the module stays loaded.
std::optional<std::span<const uint8_t>> find_resource_bytes(HINSTANCE h, LPCSTR type, LPCSTR name);

// The string uID of a table (empty when missing), following the 16-strings block rule.
std::string load_string_from(const ResourceTable& table, unsigned id);

// Makes FindResource (and find_resource_bytes) miss one resource of a module: its module name (any
// case), its name, and its type (NULL: any type). Kept until reset_resources.
void hide_resource(std::string_view module_name, LPCSTR name, LPCSTR type);

// Power-on state: loaded copies freed, resource handles and hidden resources forgotten.
void reset_resources();

}  // namespace win
