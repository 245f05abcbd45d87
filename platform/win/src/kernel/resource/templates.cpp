// Parsers of the Windows 3.x dialog, menu, accelerator and icon-group formats.
#include <cstring>

#include "winplat/resource_templates.h"

namespace win {

namespace {

// Bounds-checked little-endian reads; the first overrun makes ok false and every read after it 0.
class Reader {
 public:
  // NULL data counts as zero bytes, so the first read fails instead of touching the pointer.
  Reader(const void* data, size_t size) : m_p(static_cast<const uint8_t*>(data)), m_size(data ? size : 0) {}
  bool ok() const { return m_ok; }
  size_t left() const { return m_size - m_at; }
  uint8_t u8() {
    if (!need(1)) return 0;
    return m_p[m_at++];
  }
  uint16_t u16() {
    if (!need(2)) return 0;
    uint16_t v = uint16_t(m_p[m_at] | m_p[m_at + 1] << 8);
    m_at += 2;
    return v;
  }
  int16_t i16() { return int16_t(u16()); }
  uint32_t u32() {
    // The low half is read in its own statement because C++ does not fix the order in which the
    // operands of | are evaluated.
    uint32_t lo = u16();
    return lo | uint32_t(u16()) << 16;
  }
  // Consumes the NUL too, so an empty string still takes one byte. If no NUL is left in the data,
  // the reader fails.
  std::string sz() {
    if (!m_ok) return {};
    const void* nul = std::memchr(m_p + m_at, 0, m_size - m_at);
    if (!nul) {
      m_ok = false;
      return {};
    }
    size_t n = static_cast<const uint8_t*>(nul) - (m_p + m_at);
    std::string s(reinterpret_cast<const char*>(m_p + m_at), n);
    m_at += n + 1;
    return s;
  }
  void bytes(std::vector<uint8_t>& out, size_t n) {
    if (!need(n)) return;
    out.assign(m_p + m_at, m_p + m_at + n);
    m_at += n;
  }
  // Steps back one byte (a string whose first byte was read to tell its form).
  void unread() { --m_at; }

 private:
  // m_at never passes m_size, so the subtraction cannot wrap. Once m_ok is false it stays false,
  // which lets the parsers read several fields and check once.
  bool need(size_t n) {
    if (!m_ok || m_size - m_at < n) m_ok = false;
    return m_ok;
  }
  const uint8_t* m_p;
  size_t m_size;
  size_t m_at = 0;
  bool m_ok = true;
};

// Indexed by class byte minus 0x80, so the order matters: 0x80 is BUTTON and 0x85 is COMBOBOX. The
// range test in parse_dialog_template must change along with this list.
const char* const k_class_names[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};

Status corrupt(const char* what) { return Status(Error::Corrupt, what); }

// Reads one level of a menu, up to and including the item whose flags have bit 0x80. Bit 0x10
// marks a popup, which has no id and is followed directly by its own level, read by recursion. The
// end bit is removed from the stored flags.
bool menu_level(Reader& r, std::vector<MenuTemplateItem>& out, int depth) {
  // Bounds the recursion for malformed data: the top level is depth 0, so seventeen levels are
  // accepted.
  if (depth > 16) return false;
  for (;;) {
    MenuTemplateItem item;
    uint16_t flags = r.u16();
    item.flags = uint16_t(flags & ~0x80);
    if (!(flags & 0x10)) item.id = r.u16();
    item.text = r.sz();
    // Needed on each round: after an overrun flags reads as 0, the end bit would never appear and
    // the loop would not stop.
    if (!r.ok()) return false;
    if (flags & 0x10 && !menu_level(r, item.children, depth + 1)) return false;
    out.push_back(std::move(item));
    if (flags & 0x80) return true;
  }
}

}  // namespace

// The fields have no offsets of their own, so each read must happen in exactly this order.
// Overruns are checked once after the header and once per item.
Result<DialogTemplate> parse_dialog_template(const void* data, size_t size) {
  Reader r(data, size);
  DialogTemplate d;
  d.style = r.u32();
  unsigned count = r.u8();
  d.x = r.i16();
  d.y = r.i16();
  d.cx = r.i16();
  d.cy = r.i16();
  // The first byte tells the form: 0 is no menu, 0xFF is followed by a 16-bit id, and another
  // value is already the first character of a name. unread gives that character back, and a
  // nonzero value proves that a byte was consumed.
  uint8_t menu = r.u8();
  if (menu == 0xFF) {
    d.menu_id = r.u16();
  } else if (menu != 0) {
    r.unread();
    d.menu_name = r.sz();
  }
  d.class_name = r.sz();
  d.caption = r.sz();
  // The point size and face name are present in the data only when this style bit is set. Reading
  // them otherwise would swallow the start of the first item.
  if (d.style & 0x40) {
    d.has_font = true;
    d.point_size = r.u16();
    d.face = r.sz();
  }
  if (!r.ok()) return corrupt("dialog template header cut short");
  for (unsigned i = 0; i < count; ++i) {
    DialogItemTemplate it;
    it.x = r.i16();
    it.y = r.i16();
    it.cx = r.i16();
    it.cy = r.i16();
    it.id = r.u16();
    it.style = r.u32();
    // A byte with the high bit set is a predefined class, 0 is an empty class name, and another
    // value starts a class name string.
    uint8_t cls = r.u8();
    if (cls & 0x80) {
      if (cls > 0x85) return corrupt("unknown predefined control class");
      it.class_byte = cls;
      it.class_name = k_class_names[cls - 0x80];
    } else if (cls != 0) {
      r.unread();
      it.class_name = r.sz();
    }
    uint8_t text = r.u8();
    if (text == 0xFF) {
      it.text_is_ordinal = true;
      it.text_ordinal = r.u16();
    } else if (text != 0) {
      r.unread();
      it.text = r.sz();
    }
    // A count byte followed by that many bytes of creation data. It has to be consumed even when
    // unused, because the next item starts right after it.
    r.bytes(it.extra, r.u8());
    if (!r.ok()) return corrupt("dialog item cut short");
    d.items.push_back(std::move(it));
  }
  return d;
}

Result<std::vector<MenuTemplateItem>> parse_menu_template(const void* data, size_t size) {
  Reader r(data, size);
  uint16_t version = r.u16();
  uint16_t offset = r.u16();
  if (!r.ok()) return corrupt("menu template cut short");
  if (version != 0) return corrupt("unknown menu template version");
  std::vector<uint8_t> skip;
  // The header says how many extra bytes precede the first item. If they run past the end, the
  // reader stays failed and menu_level reports it.
  r.bytes(skip, offset);
  std::vector<MenuTemplateItem> items;
  if (!menu_level(r, items, 0)) return corrupt("menu template cut short or nested too deeply");
  return items;
}

// The table has no count: it ends at the entry with flag 0x80, which is itself kept with that bit
// removed. Bytes after it are ignored, and data without such an entry is an error.
Result<std::vector<AcceleratorEntry>> parse_accelerator_table(const void* data, size_t size) {
  Reader r(data, size);
  std::vector<AcceleratorEntry> out;
  for (;;) {
    AcceleratorEntry e;
    uint8_t flags = r.u8();
    e.flags = uint8_t(flags & ~0x80);
    e.key = r.u16();
    e.cmd = r.u16();
    if (!r.ok()) return corrupt("accelerator table without its last entry");
    out.push_back(e);
    if (flags & 0x80) return out;
  }
}

Result<IconGroup> parse_icon_group(const void* data, size_t size) {
  Reader r(data, size);
  IconGroup g;
  uint16_t reserved = r.u16();
  uint16_t type = r.u16();
  uint16_t count = r.u16();
  if (!r.ok() || reserved != 0 || (type != 1 && type != 2)) return corrupt("not an icon or cursor group");
  g.cursor = type == 2;
  for (unsigned i = 0; i < count; ++i) {
    IconGroupEntry e;
    if (g.cursor) {
      e.width = r.u16();
      // The stored cursor height is twice the visible one, so 64 becomes 32.
      e.height = uint16_t(r.u16() / 2);
    } else {
      e.width = r.u8();
      e.height = r.u8();
      e.colour_count = r.u8();
      // Skips a byte so that the icon form takes four bytes here, like the two 16-bit cursor
      // fields. The fields below then line up for both.
      r.u8();
    }
    r.u16();  // planes
    e.bit_count = r.u16();
    e.bytes = r.u32();
    e.ordinal = r.u16();
    if (!r.ok()) return corrupt("icon group cut short");
    g.entries.push_back(e);
  }
  return g;
}

}  // namespace win
