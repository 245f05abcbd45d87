// The sample machine's databases, written through the engine into a folder that the tree already
// holds (a Linux path): the internal base "naviginf" with the scales and one calibration of the
// sample disc, the navigation index "CDNSMP" (dictionary NavigNDX.dbd, files CDNSMP.*) and the
// empty user base "usr_db".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

// The 52-byte CALIBRATION_SETUP key, made by the program's own key builder from the disc identifier,
// the board and player model names as their model-table rows hold them (the text, a NUL, then
// blanks) and the map window's width and height.
std::vector<uint8_t> calibration_key(const std::string& disc, const std::string& board,
                                     const std::string& player, int16_t width, int16_t height);

// Each returns "" on success, else what failed (the engine's status included).
std::string write_internal_base(const std::string& dir, const std::string& player_model);
std::string write_navigation_index(const std::string& dir);
// The empty user base "usr_db" of a datum: only its root record {datum, "ROOT", 7 (no layer, no
// toponym, no bitmap)}.
std::string write_user_base(const std::string& dir, int datum);

}  // namespace mkdata
