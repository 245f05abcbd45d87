// Parsers of the Windows 3.x template formats: dialog templates (compiled ones and those built in
// memory, such as a message box's), menu templates, accelerator tables and icon and cursor group
// directories. Each checks every length against the bytes given and fails with Corrupt rather than
// read past them. Strings are CP1252 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "winplat/status.h"

namespace win {

struct DialogItemTemplate {
  int16_t x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  uint16_t id = 0;
  uint32_t style = 0;
  // A predefined class (0x80 button, 0x81 edit, 0x82 static, 0x83 list box, 0x84 scroll bar, 0x85
  // combo box) gives class_byte and its name in class_name ("BUTTON"); a class by name gives
  // class_byte 0 and the name as written ("SculpaPushButton").
  uint8_t class_byte = 0;
  std::string class_name;
  bool text_is_ordinal = false;  // text written as 0xFF and an ordinal (an icon's id)
  uint16_t text_ordinal = 0;
  std::string text;
  std::vector<uint8_t> extra;    // creation data, passed to the control
};

struct DialogTemplate {
  uint32_t style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  // The menu: none (both empty and 0), an id, or a name.
  uint16_t menu_id = 0;
  std::string menu_name;
  std::string class_name;  // "" = the default dialog class
  std::string caption;
  bool has_font = false;   // DS_SETFONT
  uint16_t point_size = 0;
  std::string face;
  std::vector<DialogItemTemplate> items;
};

// size: the bytes available (a resource's exact size, or a block's size); trailing bytes are ignored.
Result<DialogTemplate> parse_dialog_template(const void* data, size_t size);

struct MenuTemplateItem {
  uint16_t flags = 0;      // as stored, without MF_END (0x80); MF_POPUP (0x10) for a pop-up
  uint16_t id = 0;         // 0 for a pop-up
  std::string text;
  std::vector<MenuTemplateItem> children;  // a pop-up's items
  bool is_popup() const { return (flags & 0x10) != 0; }
  bool is_separator() const { return !is_popup() && flags == 0 && id == 0 && text.empty(); }
};

// The top level of a menu template (header version 0, then the items; MF_END closes each level).
Result<std::vector<MenuTemplateItem>> parse_menu_template(const void* data, size_t size);

struct AcceleratorEntry {
  uint8_t flags = 0;  // FVIRTKEY 0x01, FNOINVERT 0x02, FSHIFT 0x04, FCONTROL 0x08, FALT 0x10 (no 0x80)
  uint16_t key = 0;
  uint16_t cmd = 0;
};

// 5-byte entries up to the one flagged 0x80.
Result<std::vector<AcceleratorEntry>> parse_accelerator_table(const void* data, size_t size);

struct IconGroupEntry {
  uint16_t width = 0;
  uint16_t height = 0;     // the image's height (a cursor directory stores it doubled: halved here)
  uint16_t colour_count = 0;  // icons: 2, 16, or 0 for 256 or more; cursors: 0
  uint16_t bit_count = 0;
  uint32_t bytes = 0;      // size of the RT_ICON / RT_CURSOR resource
  uint16_t ordinal = 0;    // its id
};

struct IconGroup {
  bool cursor = false;     // RT_GROUP_CURSOR (type 2) rather than RT_GROUP_ICON (type 1)
  std::vector<IconGroupEntry> entries;
};

Result<IconGroup> parse_icon_group(const void* data, size_t size);

}  // namespace win
