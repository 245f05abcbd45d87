// Compiled resources before they are packed into a table, and the Windows 3.x forms they are
// encoded in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diag.h"

namespace rc {

enum : uint16_t {
  RT_CURSOR = 1,
  RT_BITMAP = 2,
  RT_ICON = 3,
  RT_MENU = 4,
  RT_DIALOG = 5,
  RT_STRING = 6,
  RT_ACCELERATOR = 9,
  RT_RCDATA = 10,
  RT_GROUP_CURSOR = 12,
  RT_GROUP_ICON = 14,
};

// A type or a name: an integer id, or a string kept upper-cased.
struct ResId {
  bool is_string = false;
  uint16_t id = 0;
  std::string name;

  static ResId of(uint16_t id) { return {false, id, {}}; }
  bool operator==(const ResId& o) const {
    return is_string == o.is_string && (is_string ? name == o.name : id == o.id);
  }
  std::string to_string() const { return is_string ? "\"" + name + "\"" : std::to_string(id); }
};

struct Resource {
  ResId type;
  ResId name;
  std::vector<uint8_t> data;
  SourcePos pos;
};

// Windows 3.x dialog template.
struct DialogItem {
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint16_t id = 0;
  uint32_t style = 0;
  uint8_t class_byte = 0;  // 0x80-0x85, or 0 when class_name is used
  std::string class_name;
  bool text_is_ordinal = false;
  uint16_t text_ordinal = 0;
  std::string text;
};

struct Dialog {
  uint32_t style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  ResId menu;  // id 0 and not a string: none
  std::string class_name;
  std::string caption;
  uint16_t point_size = 0;  // with DS_SETFONT
  std::string face;
  std::vector<DialogItem> items;
};

struct MenuItem {
  bool popup = false;
  uint16_t flags = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_MENUBREAK, MF_MENUBARBREAK, MF_HELP
  uint16_t id = 0;
  std::string text;
  std::vector<MenuItem> children;
};

struct Accel {
  uint8_t flags = 0;
  uint16_t key = 0;
  uint16_t cmd = 0;
};

inline constexpr uint32_t DS_SETFONT = 0x40;

std::vector<uint8_t> encode_dialog(const Dialog& d);
// Header and items, MF_END on the last item of every level. Precondition: no level is empty.
std::vector<uint8_t> encode_menu(const std::vector<MenuItem>& items);
std::vector<uint8_t> encode_accelerators(const std::vector<Accel>& entries);
// One block of 16 strings; missing strings are empty.
std::vector<uint8_t> encode_string_block(const std::string (&strings)[16]);

}  // namespace rc
