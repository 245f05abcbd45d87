// The resource table a module carries (VokResourceImage), as tools/rc writes it and the platform
// reads it. Little-endian, byte-packed:
//
//   header   ResourceTableHeader (16 bytes)
//   entries  ResourceTableEntry[entry_count] (16 bytes each), in script order
//   strings  NUL-terminated type and name strings, upper-cased
//   data     each resource's bytes in its Windows 3.x form, starting on a 4-byte boundary
//
// A type or name field holds an integer id (1-0xFFFF), or k_resource_string_flag plus the offset of
// its string from the start of the table. data_size is the exact size of the resource (no padding).
// This header is plain C++ so that the host-side compiler can share it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace win::rsrc_format {

inline constexpr char k_magic[4] = {'V', 'R', 'S', 'C'};
inline constexpr uint16_t k_version = 1;
inline constexpr uint32_t k_string_flag = 0x80000000u;

struct __attribute__((packed)) ResourceTableHeader {
  char magic[4];          // k_magic
  uint16_t version;       // k_version
  uint16_t reserved;      // 0
  uint32_t entry_count;
  uint32_t total_size;    // the whole table, header included
};
static_assert(sizeof(ResourceTableHeader) == 16);
static_assert(offsetof(ResourceTableHeader, entry_count) == 8);
static_assert(offsetof(ResourceTableHeader, total_size) == 12);

struct __attribute__((packed)) ResourceTableEntry {
  uint32_t type;          // id, or k_string_flag | string offset
  uint32_t name;          // id, or k_string_flag | string offset
  uint32_t data_offset;   // from the start of the table
  uint32_t data_size;     // exact byte size
};
static_assert(sizeof(ResourceTableEntry) == 16);
static_assert(offsetof(ResourceTableEntry, data_offset) == 8);

}  // namespace win::rsrc_format
