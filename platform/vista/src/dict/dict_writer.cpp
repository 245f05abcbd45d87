// The dictionary writer and the creation of empty databases.
#include "api/paths.h"
#include "dict/collation.h"
#include "dict/dictionary.h"
#include "store/data_file.h"
#include "store/key_file.h"
#include "vista/schema.h"
#include "winplat/env.h"

namespace vista {

win::Status write_dictionary(const std::string& dir, const Schema& schema) {
  auto d = Dictionary::build(schema);
  if (!d) return d.status();
  // The dictionary records the checksum of the same standard table that write_collation stores,
  // which ties the two files together.
  return win::env().write_file_atomic(find_in_dir(dir, schema.name + ".dbd"),
                                      d->serialise(Collation::standard().crc()));
}

win::Status write_collation(const std::string& dir) {
  return win::env().write_file_atomic(find_in_dir(dir, "vista.ctb"), Collation::standard().serialise());
}

win::Status create_database(const std::string& dir, const Schema& schema) {
  // The schema is validated before anything is written, so a bad one leaves the directory
  // untouched.
  auto d = Dictionary::build(schema);
  if (!d) return d.status();
  std::vector<KeyTree> none;
  // There is one empty tree per key, in the order of the dictionary's keys. Each comparator points
  // into d->keys, so d must outlive the trees.
  for (const Key& k : d->keys) none.emplace_back(KeyLess{&k, nullptr});
  for (size_t f = 0; f < d->files.size(); ++f) {
    const File& file = d->files[f];
    std::string img;
    if (file.kind == FileKind::Data) {
      img = DataFile::empty_image(uint8_t(f), file.slot_size);
    } else {
      img = serialise_key_file(*d, uint8_t(f), none);
    }
    if (win::Status s = win::env().write_file_atomic(find_in_dir(dir, file.name), img); !s) return s;
  }
  (void)win::env().remove_file(find_in_dir(dir, schema.name + ".vlg"));
  // The dictionary goes last: if an earlier write fails, no new dictionary is left describing
  // files that were not made.
  if (win::Status s = write_collation(dir); !s) return s;
  return write_dictionary(dir, schema);
}

}  // namespace vista
