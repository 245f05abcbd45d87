/*
 * Turns parsed dialogs, menus, accelerator tables and string blocks into the byte layouts of
 * Windows 3.x resources. Each encoder fills a fresh vector through the put helpers, which append
 * unaligned little-endian values, so the order of the calls is the format. A value too wide for
 * its field loses its high bits, so ranges must hold beforehand.
 */
#include "resource.h"

namespace rc {

namespace {

void put8(std::vector<uint8_t>& b, unsigned v) { b.push_back(uint8_t(v)); }
void put16(std::vector<uint8_t>& b, unsigned v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
void put_sz(std::vector<uint8_t>& b, const std::string& s) {
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
}

// 0x10 marks a popup and 0x80 the last item of its level, the only sign of where a level ends. A
// popup has no id word; its children follow its text, with an end mark of their own.
void put_menu_level(std::vector<uint8_t>& b, const std::vector<MenuItem>& items) {
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuItem& m = items[i];
    uint16_t flags = m.flags | (m.popup ? 0x10 : 0) | (i + 1 == items.size() ? 0x80 : 0);
    put16(b, flags);
    if (!m.popup) put16(b, m.id);
    put_sz(b, m.text);
    if (m.popup) put_menu_level(b, m.children);
  }
}

}  // namespace

std::vector<uint8_t> encode_dialog(const Dialog& d) {
  std::vector<uint8_t> b;
  put32(b, d.style);
  put8(b, unsigned(d.items.size()));
  put16(b, uint16_t(d.x));
  put16(b, uint16_t(d.y));
  put16(b, uint16_t(d.cx));
  put16(b, uint16_t(d.cy));
  if (d.menu.is_string) {
    put_sz(b, d.menu.name);
  } else if (d.menu.id != 0) {
    put8(b, 0xFF);
    put16(b, d.menu.id);
  } else {
    put8(b, 0);
  }
  put_sz(b, d.class_name);
  put_sz(b, d.caption);
  // These fields exist only under DS_SETFONT; a reader goes by the same bit to find the first
  // control.
  if (d.style & DS_SETFONT) {
    put16(b, d.point_size);
    put_sz(b, d.face);
  }
  for (const DialogItem& it : d.items) {
    put16(b, uint16_t(it.x));
    put16(b, uint16_t(it.y));
    put16(b, uint16_t(it.cx));
    put16(b, uint16_t(it.cy));
    put16(b, it.id);
    put32(b, it.style);
    if (it.class_byte)
      put8(b, it.class_byte);
    else
      put_sz(b, it.class_name);
    if (it.text_is_ordinal) {
      put8(b, 0xFF);
      put16(b, it.text_ordinal);
    } else {
      put_sz(b, it.text);
    }
    put8(b, 0);  // no creation data
  }
  return b;
}

std::vector<uint8_t> encode_menu(const std::vector<MenuItem>& items) {
  std::vector<uint8_t> b;
  put16(b, 0);  // version
  put16(b, 0);  // header size
  put_menu_level(b, items);
  return b;
}

std::vector<uint8_t> encode_accelerators(const std::vector<Accel>& entries) {
  std::vector<uint8_t> b;
  for (size_t i = 0; i < entries.size(); ++i) {
    put8(b, entries[i].flags | (i + 1 == entries.size() ? 0x80 : 0));
    put16(b, entries[i].key);
    put16(b, entries[i].cmd);
  }
  return b;
}

// An empty slot still writes its zero length byte, because a string is found by counting from the
// block's start.
std::vector<uint8_t> encode_string_block(const std::string (&strings)[16]) {
  std::vector<uint8_t> b;
  for (const std::string& s : strings) {
    put8(b, unsigned(s.size()));
    b.insert(b.end(), s.begin(), s.end());
  }
  return b;
}

}  // namespace rc
