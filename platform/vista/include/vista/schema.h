// The schema description a database's dictionary is written from, and the engine-level calls that
// create a database from it (for the data tools and tests; the system itself only opens databases).
//
// Numbering: record type i (from 0) is 10000 + i; set i is 20000 + i; field j (from 0) of record
// type i is 1000 * i + j. Group fields and compound keys take a field number but no bytes.
// File numbers are positions in the file list, from 0; an address's high byte is one of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "winplat/status.h"

namespace vista {

enum class FieldType : uint8_t { Char = 1, I16, U16, I32, U32, F32, F64, Byte };

enum class KeyKind : uint8_t { None = 0, Key = 1, Optional = 2 };

struct FieldDesc {
  std::string name;
  FieldType type = FieldType::Byte;
  uint16_t count = 1;          // elements (Char: width in bytes)
  KeyKind key = KeyKind::None;
  uint8_t key_file = 0;        // file number of the key file when key != None
  // A group field spans this many following data fields (0: not a group); a key on it compares
  // them field by field.
  uint16_t group = 0;
  // A compound key: field positions (j) of its components in key order; key must be set.
  std::vector<uint16_t> components;
};

struct RecordDesc {
  std::string name;
  uint8_t data_file = 0;  // file number of its data file
  std::vector<FieldDesc> fields;
};

enum class SetOrder : uint8_t {
  Append = 1,  // every connection goes at the end
  // Members of a type below the threshold go before the first member of a type at or above it;
  // the others go after the current member when that is one of them, else at the end.
  Typed = 2,
};

struct SetDesc {
  std::string name;
  int32_t owner = -1;            // record type position, or -1: owned by the system
  std::vector<uint16_t> members; // record type positions
  SetOrder order = SetOrder::Append;
  uint16_t typed_threshold = 0;  // record type number for SetOrder::Typed
};

enum class FileKind : uint8_t { Data = 1, Key = 2 };

struct FileDesc {
  std::string name;  // "usr_db01.dat"
  FileKind kind = FileKind::Data;
};

struct Schema {
  std::string name;  // the dictionary's name without extension
  std::vector<FileDesc> files;
  std::vector<RecordDesc> records;
  std::vector<SetDesc> sets;
};

// Writes <dir>/<name>.dbd from the schema. InvalidArgument names the first inconsistency (a file,
// type, field or component out of range, a key in a non-key file, a group past the record's end).
win::Status write_dictionary(const std::string& dir, const Schema& schema);

// Writes the collation table file vista.ctb of the engine's text keys into dir.
win::Status write_collation(const std::string& dir);

// Creates a whole empty database in dir (Linux path): dictionary, every data and key file,
// vista.ctb. Existing files of the same names are replaced.
win::Status create_database(const std::string& dir, const Schema& schema);

}  // namespace vista
