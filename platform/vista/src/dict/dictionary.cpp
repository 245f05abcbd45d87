/*
 * Turns a schema into a full record layout, and stores and reloads that schema as a .dbd image.
 * build does the checking and all the arithmetic: fields and keys come first, then sets, then the
 * set pointers, whose number decides where a record's data starts. serialise writes the schema
 * alone, without computed offsets, and parse reads it back and runs build again, so a loaded
 * dictionary passes the same checks as a new one. The lookups afterwards translate public numbers
 * into positions in the finished vectors.
 */
#include "dict/dictionary.h"

#include <algorithm>
#include <cstring>

#include "store/data_file.h"
#include "util/bytes.h"

namespace vista {

namespace {

constexpr char kMagic[8] = {'V', 'S', 'T', 'D', 'B', 'D', 1, 0};

// Size 0 marks a value outside the enumeration, which can come from a parsed image; build rejects
// the field for it.
size_t type_size(FieldType t) {
  switch (t) {
    case FieldType::Char:
    case FieldType::Byte:
      return 1;
    case FieldType::I16:
    case FieldType::U16:
      return 2;
    case FieldType::I32:
    case FieldType::U32:
    case FieldType::F32:
      return 4;
    case FieldType::F64:
      return 8;
  }
  return 0;
}

win::Status bad(const std::string& what) { return win::Status(win::Error::InvalidArgument, what); }

}  // namespace

win::Result<Dictionary> Dictionary::build(const Schema& schema) {
  Dictionary d;
  d.m_schema = schema;
  d.name = schema.name;
  if (schema.name.empty() || schema.name.size() > 8) return bad("database name");
  // File positions are kept in one byte in records and keys.
  if (schema.files.size() > 255) return bad("too many files");
  // The limits keep the number ranges apart: types run from 10000 to at most 19999, and sets start
  // at 20000.
  if (schema.records.size() > 10000 || schema.sets.size() > 10000) return bad("too many types");
  for (const FileDesc& f : schema.files) {
    if (f.name.empty() || (f.kind != FileKind::Data && f.kind != FileKind::Key))
      return bad("file " + f.name);
    d.files.push_back(File{f.name, f.kind, 0});
  }
  const size_t ntypes = schema.records.size();
  for (size_t i = 0; i < ntypes; ++i) {
    const RecordDesc& r = schema.records[i];
    RecordType t;
    t.number = uint16_t(kFirstType + i);
    t.name = r.name;
    t.file = r.data_file;
    if (r.data_file >= d.files.size() || d.files[r.data_file].kind != FileKind::Data)
      return bad("record " + r.name + ": data file");
    // A field number is 1000 times the type position plus the field position, so a position must
    // stay below 1000. Field 5 of type 2 is 2005.
    if (r.fields.size() > 1000) return bad("record " + r.name + ": too many fields");
    size_t off = 0;
    // A data field has bytes of its own: it is neither a group nor a compound key. The bounds test
    // lets callers pass positions taken straight from the schema.
    auto is_data = [&](size_t j) {
      return j < r.fields.size() && r.fields[j].group == 0 && r.fields[j].components.empty();
    };
    for (size_t j = 0; j < r.fields.size(); ++j) {
      const FieldDesc& f = r.fields[j];
      Field fl;
      fl.number = uint16_t(1000 * i + j);
      fl.name = f.name;
      fl.type = f.type;
      fl.count = f.count;
      // Data fields are packed without padding: a Byte followed by an I32 gives offsets 0 and 1.
      // Groups and compound keys take no space and do not move the offset.
      if (f.group == 0 && f.components.empty()) {
        if (f.count == 0 || type_size(f.type) == 0) return bad("field " + f.name);
        fl.offset = uint16_t(off);
        fl.length = uint16_t(type_size(f.type) * f.count);
        off += fl.length;
        if (off > 32000) return bad("record " + r.name + ": too large");
      }
      t.fields.push_back(fl);
    }
    t.data_size = uint16_t(off);
    // Groups and compound keys, now that every data field has its place.
    for (size_t j = 0; j < r.fields.size(); ++j) {
      const FieldDesc& f = r.fields[j];
      Field& fl = t.fields[j];
      if (f.group != 0) {
        // A field is either a group or a compound key, not both.
        if (!f.components.empty()) return bad("group " + f.name);
        // The members of a group are the fields directly after it, and each must be a data field,
        // so groups cannot nest.
        for (size_t g = j + 1; g <= j + f.group; ++g)
          if (!is_data(g)) return bad("group " + f.name + ": members");
        fl.offset = t.fields[j + 1].offset;
        // The span runs from the start of the first member to the end of the last. With members at
        // 10, 12 and 16, the last 4 bytes long, it is 16 + 4 - 10 = 10.
        fl.length = uint16_t(t.fields[j + f.group].offset + t.fields[j + f.group].length - fl.offset);
      }
      if (!f.components.empty()) {
        if (f.key == KeyKind::None) return bad("compound key " + f.name + " is no key");
        fl.compound = true;
        // Components are positions within the same record and may come in any order, which becomes
        // the order of comparison.
        for (uint16_t c : f.components)
          if (!is_data(c)) return bad("compound key " + f.name + ": component");
      }
      if (f.key != KeyKind::None) {
        if (f.key_file >= d.files.size() || d.files[f.key_file].kind != FileKind::Key)
          return bad("key " + f.name + ": key file");
        Key k;
        k.number = fl.number;
        k.type = uint16_t(i);
        k.optional = f.key == KeyKind::Optional;
        k.file = f.key_file;
        // A key on a group compares its member fields one by one.
        std::vector<uint16_t> comps = f.components;
        for (size_t g = j + 1; g <= j + f.group; ++g) comps.push_back(uint16_t(g));
        // A key that is neither compound nor a group has itself as its single part.
        if (comps.empty()) comps.push_back(uint16_t(j));
        for (uint16_t c : comps) {
          const Field& cf = t.fields[c];
          k.parts.push_back(KeyPart{cf.type, cf.count, cf.offset, cf.length});
          // The width is the sum of the parts, since a key value holds just those bytes, even
          // where they lie apart in the record.
          k.width = uint16_t(k.width + cf.length);
        }
        // A compound key has no bytes in the record, so its length is that of the key value.
        if (f.components.size() > 0) fl.length = k.width;
        if (k.optional) {
          int bits = 0;
          // Bits are given out per record type in key order: the third optional key finds two
          // before it and gets bit 2. The limit matches the 32 bits of the slot's mask.
          for (int ki : t.keys) bits += d.keys[size_t(ki)].optional ? 1 : 0;
          if (size_t(bits) >= kMaxOptionalKeys) return bad("record " + r.name + ": optional keys");
          k.opt_bit = bits;
        }
        // The index is taken before the push, so it is the place the key is about to fill.
        fl.key = int(d.keys.size());
        t.keys.push_back(int(d.keys.size()));
        d.keys.push_back(k);
      }
    }
    d.types.push_back(std::move(t));
  }
  for (size_t s = 0; s < schema.sets.size(); ++s) {
    const SetDesc& sd = schema.sets[s];
    Set st;
    st.number = uint16_t(kFirstSet + s);
    st.name = sd.name;
    st.owner = sd.owner;
    st.order = sd.order;
    st.typed_threshold = sd.typed_threshold;
    if (sd.owner < -1 || sd.owner >= int32_t(ntypes)) return bad("set " + sd.name + ": owner");
    if (sd.members.empty()) return bad("set " + sd.name + ": no member types");
    for (uint16_t m : sd.members) {
      if (m >= ntypes) return bad("set " + sd.name + ": member type");
      // A type has room for one group of member pointers per set, so naming it twice is refused.
      if (std::count(sd.members.begin(), sd.members.end(), m) > 1) return bad("set " + sd.name);
      st.members.push_back(m);
    }
    if (sd.order != SetOrder::Append && sd.order != SetOrder::Typed) return bad("set " + sd.name);
    // Only system-owned sets are counted here; the number is their place among the heads in the
    // file header.
    if (sd.owner < 0) st.system_slot = d.system_sets++;
    d.sets.push_back(std::move(st));
  }
  if (d.system_sets > 0) {
    if (size_t(d.system_sets) > kMaxSystemSets) return bad("too many system-owned sets");
    // The first data file is taken, and the search stops there. A schema without system-owned sets
    // leaves system_file at -1.
    for (size_t f = 0; f < d.files.size() && d.system_file < 0; ++f)
      if (d.files[f].kind == FileKind::Data) d.system_file = int(f);
    if (d.system_file < 0) return bad("no data file for the system record");
  }
  // Starting from the header size gives a slot size even to a data file that no record type uses.
  for (File& f : d.files)
    if (f.kind == FileKind::Data) f.slot_size = kSlotHeader;
  // This pass must follow the sets, because each set a type takes part in pushes its data further
  // back.
  for (RecordType& t : d.types) {
    size_t off = kSlotHeader;
    t.owner_ptr.assign(d.sets.size(), -1);
    t.member_ptr.assign(d.sets.size(), -1);
    for (size_t s = 0; s < d.sets.size(); ++s) {
      const Set& st = d.sets[s];
      uint16_t ti = uint16_t(t.number - kFirstType);
      // Pointers lie in set order, owner before member. A type that owns set 0 and is a member of
      // sets 0 and 1 has them at 16, 28 and 40, and its data at 52.
      if (st.owner == int32_t(ti)) t.owner_ptr[s] = int(off), off += kSetPtr;
      if (std::find(st.members.begin(), st.members.end(), ti) != st.members.end())
        t.member_ptr[s] = int(off), off += kSetPtr;
    }
    t.data_offset = uint16_t(off);
    File& f = d.files[t.file];
    // Record types sharing a file share one slot size, that of the largest.
    f.slot_size = std::max<uint32_t>(f.slot_size, uint32_t(off + t.data_size));
  }
  return d;
}

const RecordType* Dictionary::type(uint16_t number) const {
  // The lower bound is tested first, so the difference used as an index cannot be negative.
  if (number < kFirstType || number - kFirstType >= int(types.size())) return nullptr;
  return &types[number - kFirstType];
}

const Set* Dictionary::set(uint16_t number) const {
  if (number < kFirstSet || number - kFirstSet >= int(sets.size())) return nullptr;
  return &sets[number - kFirstSet];
}

const Field* Dictionary::field(uint16_t number) const {
  // Number 2005 splits into type 2 and field 5.
  size_t ti = number / 1000, j = number % 1000;
  if (ti >= types.size() || j >= types[ti].fields.size()) return nullptr;
  return &types[ti].fields[j];
}

int Dictionary::key_index(uint16_t number) const {
  const Field* f = field(number);
  // The result -1 covers both an unknown field and a field that is no key.
  return f ? f->key : -1;
}

const Key* Dictionary::key(uint16_t number) const {
  int k = key_index(number);
  return k < 0 ? nullptr : &keys[size_t(k)];
}

std::string Dictionary::serialise(uint32_t collation) const {
  Writer b;
  const Schema& s = m_schema;
  b.str(s.name);
  b.u16(uint16_t(s.files.size()));
  for (const FileDesc& f : s.files) b.str(f.name), b.u8(uint8_t(f.kind));
  b.u16(uint16_t(s.records.size()));
  for (const RecordDesc& r : s.records) {
    b.str(r.name);
    b.u8(r.data_file);
    b.u16(uint16_t(r.fields.size()));
    for (const FieldDesc& f : r.fields) {
      b.str(f.name);
      b.u8(uint8_t(f.type));
      b.u16(f.count);
      b.u8(uint8_t(f.key));
      b.u8(f.key_file);
      b.u16(f.group);
      b.u16(uint16_t(f.components.size()));
      for (uint16_t c : f.components) b.u16(c);
    }
  }
  b.u16(uint16_t(s.sets.size()));
  for (const SetDesc& st : s.sets) {
    b.str(st.name);
    // Owner -1 is stored as 0xFFFFFFFF and becomes -1 again through the cast in parse.
    b.u32(uint32_t(st.owner));
    b.u16(uint16_t(st.members.size()));
    for (uint16_t m : st.members) b.u16(m);
    b.u8(uint8_t(st.order));
    b.u16(st.typed_threshold);
  }
  Writer out;
  out.bytes(kMagic, 8);
  out.u32(uint32_t(b.out().size()));
  // The checksum covers the body only; the collation checksum after it stands outside both the
  // length and this sum.
  out.u32(crc32(b.out().data(), b.out().size()));
  out.u32(collation);
  out.bytes(b.out().data(), b.out().size());
  return out.out();
}

win::Result<Dictionary> Dictionary::parse(const std::string& image) {
  auto corrupt = [](const std::string& what) {
    return win::Status(win::Error::Corrupt, "dictionary: " + what);
  };
  // The 20 header bytes are 8 of magic and three 32-bit numbers, so the size is tested before any
  // of them is read.
  if (image.size() < 20 || std::memcmp(image.data(), kMagic, 8) != 0) return corrupt("bad header");
  auto* p = reinterpret_cast<const uint8_t*>(image.data());
  uint32_t len = get_u32(p + 8), crc = get_u32(p + 12), coll = get_u32(p + 16);
  if (len != image.size() - 20) return corrupt("bad length");
  if (crc32(p + 20, len) != crc) return corrupt("bad checksum");
  Reader r(p + 20, len);
  Schema s;
  s.name = r.str();
  s.files.resize(r.u16());
  for (FileDesc& f : s.files) f.name = r.str(), f.kind = FileKind(r.u8());
  size_t nrec = r.u16();
  if (!r.ok()) return corrupt("truncated");
  // Counts come from the image, so the loops also stop as soon as the reader fails and do not run
  // on through a count the data cannot fill.
  for (size_t i = 0; i < nrec && r.ok(); ++i) {
    RecordDesc rd;
    rd.name = r.str();
    rd.data_file = r.u8();
    size_t nf = r.u16();
    for (size_t j = 0; j < nf && r.ok(); ++j) {
      FieldDesc f;
      f.name = r.str();
      f.type = FieldType(r.u8());
      f.count = r.u16();
      f.key = KeyKind(r.u8());
      f.key_file = r.u8();
      f.group = r.u16();
      size_t nc = r.u16();
      for (size_t c = 0; c < nc && r.ok(); ++c) f.components.push_back(r.u16());
      // This is checked here because build treats every value other than None as a key. Field
      // types, file kinds and set orders are checked by build.
      if (f.key != KeyKind::None && f.key != KeyKind::Key && f.key != KeyKind::Optional)
        return corrupt("key kind");
      rd.fields.push_back(std::move(f));
    }
    s.records.push_back(std::move(rd));
  }
  size_t nsets = r.u16();
  for (size_t i = 0; i < nsets && r.ok(); ++i) {
    SetDesc sd;
    sd.name = r.str();
    sd.owner = int32_t(r.u32());
    size_t nm = r.u16();
    for (size_t m = 0; m < nm && r.ok(); ++m) sd.members.push_back(r.u16());
    sd.order = SetOrder(r.u8());
    sd.typed_threshold = r.u16();
    s.sets.push_back(std::move(sd));
  }
  // The body must be used up exactly; left-over bytes are as wrong as too few.
  if (!r.ok() || r.left() != 0) return corrupt("truncated or overlong");
  auto d = build(s);
  if (!d) return corrupt(d.status().message());
  // build leaves this at 0, so the stored value is put in afterwards.
  d->collation_crc = coll;
  return d;
}

}  // namespace vista
