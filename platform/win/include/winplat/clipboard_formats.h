// Registered clipboard formats: one number per name for every process of one emulated machine, as
// Windows 3.1 gives them. The table is a text file in the machine's run directory ("clipfmt.tbl",
// one name a line, line k holding format 0xC000 + k), appended under a lock beside it (the INI
// engine's kind) and rewritten through a rename, so a reader never sees half an entry. Entries are
// never removed: a number stays its name's for the machine's life. Names are matched without regard
// to case; the first spelling registered is kept.
//
// Each process keeps what it has read; a number or name it does not know sends it back to the file.
// Without a run directory the numbers are the process's own (logged on channel "clipboard").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace win {

// The format number of a name, registering it when new: 0xC000-0xFFFF, or 0 for "", a name longer
// than 255 bytes or holding a line end, an integer atom's name ("#n"), a full table, or a table
// that cannot be read or written (the error is logged).
uint16_t register_clipboard_format(std::string_view name);
// The name of a registered format as first spelled; nullopt for a number nobody registered.
std::optional<std::string> clipboard_format_name(uint16_t format);
// Forgets what this process has read of the table (test isolation); the table itself stays.
void reset_clipboard_formats();

}  // namespace win
