// The Windows 3.1 ANSI case map over code page 1252, shared by the string functions, the path
// service, list sorting and the database engine's text keys. Upper <-> lower: A-Z <-> a-z,
// 0xC0-0xD6 <-> 0xE0-0xF6, 0xD8-0xDE <-> 0xF8-0xFE. Unchanged: 0xDF, 0xFF, 0xD7, 0xF7, 0xB5 and all of
// 0x80-0x9F (the later CP1252 pairs such as 0x8A/0x9A are not mapped, as in Windows 3.1).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace win::casemap {

uint8_t to_upper(uint8_t c);
uint8_t to_lower(uint8_t c);
// Letters: A-Z, a-z, 0xC0-0xD6, 0xD8-0xF6, 0xF8-0xFF (0xDF and 0xFF are lower case).
bool is_alpha(uint8_t c);
bool is_upper(uint8_t c);
bool is_lower(uint8_t c);

std::string upper(std::string_view s);
// Byte order of the upper-cased bytes: < 0, 0, > 0.
int compare_nocase(std::string_view a, std::string_view b);
bool equal_nocase(std::string_view a, std::string_view b);

}  // namespace win::casemap
