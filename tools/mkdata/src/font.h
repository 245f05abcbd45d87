// A 5 x 7 bitmap font: digits, capitals, 'o' and 'k', and . - : / = and blank. Other characters
// draw as their capital (accented CP1252 letters as their plain letter), or as blank.
#pragma once

#include <cstdint>

namespace mkdata {

// Rows 0-6 of a character, bit 4 the leftmost column.
const uint8_t* glyph(uint8_t c);

}  // namespace mkdata
