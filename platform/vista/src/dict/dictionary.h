// The dictionary of an open database: the schema with every offset, width and set-pointer place
// worked out. Built from a Schema (by the writer, to validate it) and from a .dbd file (at open).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vista/schema.h"
#include "winplat/status.h"

namespace vista {

constexpr uint16_t kFirstType = 10000;
constexpr uint16_t kFirstSet = 20000;
constexpr size_t kSlotHeader = 16;   // flags, reserved, type, stamp, optional-key mask, crc
constexpr size_t kSetPtr = 12;       // owner: first, last, count; member: owner, prev, next
constexpr size_t kMaxOptionalKeys = 32;

// One component of a key value: where it lies in the record and how it compares.
struct KeyPart {
  FieldType type;
  uint16_t count;
  uint16_t offset;  // in the record's data
  uint16_t length;  // bytes
};

struct Key {
  uint16_t number = 0;  // the field number that names it
  uint16_t type = 0;    // record type position
  bool optional = false;
  uint8_t file = 0;
  int opt_bit = -1;     // bit of the slot's optional-key mask
  uint16_t width = 0;   // bytes of a value
  std::vector<KeyPart> parts;
};

struct Field {
  uint16_t number = 0;
  std::string name;
  FieldType type = FieldType::Byte;
  uint16_t count = 1;
  uint16_t offset = 0;
  uint16_t length = 0;  // bytes (a group: the bytes it spans; a compound key: the key's width)
  bool compound = false;
  int key = -1;         // index in Dictionary::keys
};

struct RecordType {
  uint16_t number = 0;
  std::string name;
  uint8_t file = 0;
  uint16_t data_size = 0;
  uint16_t data_offset = 0;  // of the data within a slot
  std::vector<Field> fields;
  std::vector<int> keys;              // indexes in Dictionary::keys
  std::vector<int> owner_ptr;         // per set: offset in the slot of its owner pointers, or -1
  std::vector<int> member_ptr;        // per set: offset of its member pointers, or -1
};

struct Set {
  uint16_t number = 0;
  std::string name;
  int32_t owner = -1;  // record type position, or -1: the system
  std::vector<uint16_t> members;
  SetOrder order = SetOrder::Append;
  uint16_t typed_threshold = 0;
  int system_slot = -1;  // a system-owned set: its place among the system's set heads
};

struct File {
  std::string name;
  FileKind kind = FileKind::Data;
  uint32_t slot_size = 0;  // data files
};

class Dictionary {
 public:
  // Validates the schema and lays it out; InvalidArgument names the first fault.
  static win::Result<Dictionary> build(const Schema& schema);
  // Parses a .dbd image; Corrupt for a bad magic, checksum, length or content.
  static win::Result<Dictionary> parse(const std::string& image);
  // The .dbd image of the schema this dictionary was built from.
  std::string serialise(uint32_t collation_crc) const;

  std::string name;
  std::vector<File> files;
  std::vector<RecordType> types;
  std::vector<Set> sets;
  std::vector<Key> keys;
  uint32_t collation_crc = 0;  // of the table the keys were built with (0 after build)
  int system_file = -1;        // data file whose header holds the system's set heads
  int system_sets = 0;

  const RecordType* type(uint16_t number) const;
  const Set* set(uint16_t number) const;
  // The key named by a field number, or nullptr.
  const Key* key(uint16_t number) const;
  int key_index(uint16_t number) const;
  const Field* field(uint16_t number) const;

 private:
  Schema m_schema;
};

}  // namespace vista
