// FindResource and its family over the resource tables of loaded modules.
//
// An HRSRC names one entry of one module image; it goes stale when that module is unloaded (the
// image behind the module handle is checked on every use). A loaded copy lives in a moveable global
// block until its last FreeResource (or reset_resources); FreeLibrary does not free copies.
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "win/kernel_memory.h"
#include "win/kernel_resource.h"
#include "winplat/casemap.h"
#include "winplat/handle_table.h"
#include "winplat/log.h"
#include "winplat/module.h"
#include "winplat/resources.h"

namespace win {

namespace {

// Resolves resource names to HRSRC values and hands out counted global-memory copies of the bytes
// behind them. FindResource turns the caller's name and type into keys, lets lookup search the
// module's table, and records the hit in a handle table. LoadResource and SizeofResource go back
// through found, which rejects a handle whose module or image no longer matches. LoadString and
// find_resource_bytes use lookup directly and create no handle. These calls share the single
// state() object, and its hidden list makes lookup report chosen entries as absent.
struct FoundResource {
  uint16_t module;
  const VokModuleImage* image;
  std::span<const uint8_t> data;
};

// One block per HRSRC, however often it is loaded. LoadResource searches by hrsrc, FreeResource by
// block, and uses counts the loads not yet freed.
struct LoadedResource {
  uint16_t hrsrc;
  HGLOBAL block;
  int uses;
};

// An empty type hides the name under every type; otherwise only that one name and type pair is
// hidden.
struct HiddenResource {
  std::string module;
  ResourceKey name;
  std::optional<ResourceKey> type;
};

struct ResourceState {
  HandleTable<FoundResource> handles{1, 0xFFFF};
  // Maps module handle, image and entry index to the HRSRC already given out, so finding the same
  // entry twice yields the same value. The image is part of the key so that a module handle later
  // reused for another image does not pick up the old entry.
  std::map<std::tuple<uint16_t, const VokModuleImage*, int>, uint16_t> by_entry;
  std::vector<LoadedResource> loaded;
  std::vector<HiddenResource> hidden;
};

ResourceState& state() {
  static ResourceState s;
  return s;
}

// An id of 0 marks a named key. If either side has a number the numbers decide, so id 6 against a
// name compares 6 with 0 and fails. Names are compared exactly, which works because
// ResourceKey::from has already upper-cased them.
bool same_key(const ResourceKey& a, const ResourceKey& b) {
  return a.id || b.id ? a.id == b.id : a.name == b.name;
}

// Tells the failures apart: no image means a bad module handle, no table means the module has no
// readable resources, and a table with index -1 means the entry is absent or hidden.
struct Lookup {
  const VokModuleImage* image = nullptr;
  std::optional<ResourceTable> table;
  int index = -1;
};

// The entry of a module's table, honouring hidden resources; index -1 when there is none.
Lookup lookup(HINSTANCE h, const ResourceKey& type, const ResourceKey& name, const char* call) {
  Lookup out;
  // Values below 32 are the range LoadLibrary uses for error codes, so they are refused without
  // asking for a module.
  const VokModuleImage* image = vok_handle_value(h) >= 32 ? module_image(h) : nullptr;
  if (!image) {
    WIN_LOG("resource", "%s: bad module handle %u", call, vok_handle_value(h));
    return out;
  }
  out.image = image;
  if (!image->resources) return out;
  Result<ResourceTable> table = ResourceTable::parse(image->resources);
  if (!table) {
    WIN_LOG("resource", "%s: module %s: %s", call, image->module_name, table.status().to_string().c_str());
    return out;
  }
  out.table = std::move(table.value());
  // Checked before the search, so a hidden entry leaves with the table set and index still -1,
  // just like an entry that does not exist.
  for (const HiddenResource& hr : state().hidden)
    if (casemap::equal_nocase(hr.module, image->module_name) && same_key(hr.name, name) &&
        (!hr.type || same_key(*hr.type, type)))
      return out;
  out.index = out.table->find(type, name);
  return out;
}

// The found resource behind (hInstance, hrsrc), or nullptr when the pair is bad or stale.
FoundResource* found(HINSTANCE h, HRSRC r, const char* call) {
  FoundResource* f = state().handles.get(vok_handle_value(r));
  // The handle must exist, belong to the module passed in, and still refer to the image that
  // module handle has now. The last test catches a module that was unloaded and its handle value
  // given to another.
  if (!f || f->module != vok_handle_value(h) || module_image(h) != f->image) {
    WIN_LOG("resource", "%s: bad resource handle %u of module %u", call, vok_handle_value(r), vok_handle_value(h));
    return nullptr;
  }
  return f;
}

}  // namespace

// The returned span points into the module image, not into the local table, so it outlives this
// call but must not be used after the image is gone. An empty resource gives an empty span, which
// differs from nullopt for not found.
std::optional<std::span<const uint8_t>> find_resource_bytes(HINSTANCE h, LPCSTR type, LPCSTR name) {
  std::optional<ResourceKey> t = ResourceKey::from(type), n = ResourceKey::from(name);
  if (!t || !n) return std::nullopt;
  Lookup l = lookup(h, *t, *n, "find_resource_bytes");
  if (l.index < 0) return std::nullopt;
  return l.table->entries()[l.index].data;
}

// Affects later lookups only: an HRSRC found earlier keeps working, because found does not consult
// the hidden list.
void hide_resource(std::string_view module_name, LPCSTR name, LPCSTR type) {
  std::optional<ResourceKey> n = ResourceKey::from(name);
  if (!n) return;
  HiddenResource hr{std::string(module_name), *n, std::nullopt};
  if (type) {
    hr.type = ResourceKey::from(type);
    // A type that was given but cannot be parsed hides nothing. Carrying on with an empty type
    // would hide the name under every type.
    if (!hr.type) return;
  }
  state().hidden.push_back(std::move(hr));
}

// Frees each copy whatever its use count, and does so before the list that holds the block handles
// is cleared. HRSRC values given out earlier stop resolving, and hidden entries become visible
// again.
void reset_resources() {
  ResourceState& s = state();
  for (const LoadedResource& l : s.loaded) GlobalFree(l.block);
  s.loaded.clear();
  s.handles.clear();
  s.by_entry.clear();
  s.hidden.clear();
}

}  // namespace win

using win::state;

HRSRC FindResource(HINSTANCE hInstance, LPCSTR lpName, LPCSTR lpType) {
  std::optional<win::ResourceKey> type = win::ResourceKey::from(lpType), name = win::ResourceKey::from(lpName);
  if (!type || !name) {
    WIN_LOG("resource", "FindResource: bad name or type");
    return nullptr;
  }
  win::Lookup l = win::lookup(hInstance, *type, *name, "FindResource");
  if (l.index < 0) return nullptr;
  auto key = std::make_tuple(vok_handle_value(hInstance), l.image, l.index);
  auto it = state().by_entry.find(key);
  // The remembered value is reused only if the handle table still knows it; otherwise a new handle
  // is added and replaces it in the map.
  if (it != state().by_entry.end() && state().handles.get(it->second)) return vok_make_handle<HRSRC>(it->second);
  uint16_t value = state().handles.add(std::make_unique<win::FoundResource>(
      win::FoundResource{vok_handle_value(hInstance), l.image, l.table->entries()[l.index].data}));
  if (value == 0) {
    WIN_LOG("resource", "FindResource: no resource handle left");
    return nullptr;
  }
  state().by_entry[key] = value;
  return vok_make_handle<HRSRC>(value);
}

// Loading the same HRSRC again returns the same block with one more use. After two loads uses is
// 2, so the first FreeResource leaves the block alive and the second frees it.
HGLOBAL LoadResource(HINSTANCE hInstance, HRSRC hResInfo) {
  win::FoundResource* f = win::found(hInstance, hResInfo, "LoadResource");
  if (!f) return nullptr;
  uint16_t value = vok_handle_value(hResInfo);
  auto& loaded = state().loaded;
  for (auto it = loaded.begin(); it != loaded.end(); ++it) {
    if (it->hrsrc != value) continue;
    // A size of 0 is taken to mean that the block no longer exists. This relies on the allocation
    // below asking for at least one byte even for an empty resource.
    if (GlobalSize(it->block) != 0) {
      ++it->uses;
      return it->block;
    }
    loaded.erase(it);  // freed behind our back: load a fresh copy
    break;
  }
  // A block of at least one byte, so that even an empty resource locks to an address.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, f->data.empty() ? 1 : DWORD(f->data.size()));
  if (!block) {
    WIN_LOG("resource", "LoadResource: no memory for %zu bytes", f->data.size());
    return nullptr;
  }
  void* p = GlobalLock(block);
  if (!f->data.empty()) std::memcpy(p, f->data.data(), f->data.size());
  GlobalUnlock(block);
  loaded.push_back({value, block, 1});
  return block;
}

void* LockResource(HGLOBAL hResData) {
  if (!hResData) return nullptr;
  return GlobalLock(hResData);
}

BOOL UnlockResource(HGLOBAL hResData) { return GlobalUnlock(hResData); }

// The result is inverted: FALSE means the handle was a loaded resource and one use was dropped,
// TRUE means it was not found.
BOOL FreeResource(HGLOBAL hResData) {
  auto& loaded = state().loaded;
  for (auto it = loaded.begin(); it != loaded.end(); ++it) {
    if (it->block != hResData) continue;
    if (--it->uses == 0) {
      GlobalFree(it->block);
      loaded.erase(it);
    }
    return FALSE;
  }
  WIN_LOG("resource", "FreeResource: %u is not a loaded resource", vok_handle_value(hResData));
  return TRUE;
}

// Gives the length in the module image, not the size of the global block: an empty resource
// reports 0 although its block has one byte. A bad handle also reports 0.
DWORD SizeofResource(HINSTANCE hInstance, HRSRC hResInfo) {
  win::FoundResource* f = win::found(hInstance, hResInfo, "SizeofResource");
  return f ? DWORD(f->data.size()) : 0;
}

int LoadString(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int nBufferMax) {
  if (!lpBuffer || nBufferMax <= 0) return 0;
  // Emptied first, so each failure below leaves a terminated empty string behind.
  lpBuffer[0] = '\0';
  // String blocks have type 6 and hold sixteen strings each, numbered from 1. String 35 is in
  // block 35 / 16 + 1 = 3.
  win::Lookup l = win::lookup(hInstance, win::ResourceKey::of(6), win::ResourceKey::of(uint16_t(uID / 16 + 1)),
                              "LoadString");
  if (!l.table) return 0;
  // A hidden block hides its sixteen strings.
  if (l.index < 0) return 0;
  std::string s = win::load_string_from(*l.table, uID);
  // Keeps one byte for the NUL. A 10-byte string in a buffer of 5 is cut to 4 bytes and the
  // function returns 4.
  size_t n = s.size() < size_t(nBufferMax) - 1 ? s.size() : size_t(nBufferMax) - 1;
  std::memcpy(lpBuffer, s.data(), n);
  lpBuffer[n] = '\0';
  return int(n);
}
