// The INI engine behind the profile functions and the machine file. IniDocument is a file held as
// its lines: lookups follow the Windows 3.1 profile rules, edits touch only the lines they must, and
// every other byte (comments, blank lines, unknown lines, line ends, order) is written back as read.
// The ini_* functions below work on Linux paths; the profile API resolves DOS names to them.
//
// Rules reproduced: sections and keys matched without regard to case (the ANSI case map), inner
// blanks of a section name exact; the first section of a name and the first key line of a section
// win; values trimmed of blanks and tabs, then one pair of matching quotes ('..' or "..") around the
// whole value removed; lines whose first non-blank is ';' are comments; lines without '=' are kept but
// never match. CRLF or LF read; new lines end in CRLF, a replaced value keeps its line's own end; a
// ^Z ends the text (it and what follows are kept, never read).
// Guesses where no caller depends on the detail: a section line needs its closing ']' (text after it
// is ignored); a replaced value keeps its line's text up to '=' as it was ("Key =new"); a new section
// gets no second blank line when the file already ends with one; a key list of a missing section is
// empty (the default is not copied); key lines with an empty name are not listed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "winplat/status.h"

namespace win::profile {

class IniDocument {
 public:
  IniDocument() = default;
  // Splits the bytes into lines; never fails (any byte sequence is some INI file).
  static IniDocument parse(std::string_view bytes);
  // The file's bytes: unchanged lines as read, changed and new ones ending in CRLF.
  std::string serialize() const;

  // The unquoted value of the first key line of the first such section, or nullopt.
  std::optional<std::string> value(std::string_view section, std::string_view key) const;
  bool has_section(std::string_view section) const;
  // Key names of the section's key lines in file order, as spelled (trimmed), empty names left out;
  // empty when the section is missing.
  std::vector<std::string> keys(std::string_view section) const;
  // Section names in file order, as spelled.
  std::vector<std::string> sections() const;

  // Replaces the key's value in place (its line's text up to '=' kept), or adds "key=value" after
  // the section's last key line, or adds the section at the end after a blank line. Returns whether
  // the bytes changed.
  bool set(std::string_view section, std::string_view key, std::string_view value);
  // Deletes the first key line of that key; returns whether one was there.
  bool remove_key(std::string_view section, std::string_view key);
  // Deletes the first section of that name: its header and every line up to the next header.
  bool remove_section(std::string_view section);

 private:
  struct Line {
    std::string text;  // without its line end
    std::string eol;   // "\r\n", "\n" or "" (a last line without one)
  };
  // [begin, end) line indexes of the first section of that name; begin is its header.
  bool find_section(std::string_view section, size_t& begin, size_t& end) const;
  std::optional<size_t> find_key(size_t begin, size_t end, std::string_view key) const;

  std::vector<Line> m_lines;
  std::string m_trailer;  // a ^Z and what follows it, kept as read
};

// Reads an INI file. A missing file is an empty document; other failures (a directory, an I/O
// error) are returned.
Result<IniDocument> read_ini(const std::string& linux_path);

// One profile write on a Linux path: value null deletes the key, key null deletes the section.
// The file is re-read under an advisory lock (a hidden ".<name>.lck" beside it), edited and written
// through a temporary file and a rename, so readers never see half of it. Nothing is written when the
// edit changes nothing. Fails with InvalidArgument for a section holding ']' or a line end, a key
// holding '=' or a line end, a value holding a line end; with the Env's error when the file cannot be
// read, locked or written (the file then stays as it was).
Status ini_write(const std::string& linux_path, const char* section, const char* key,
                 const char* value);

// The profile read rules on a Linux path, with the Windows buffer contract (see the profile API):
// the value or the default cut to n - 1 and NUL-terminated, key null lists the section's keys.
// Returns the count copied. An unreadable file reads as missing.
int ini_get_string(const std::string& linux_path, const char* section, const char* key,
                   const char* def, char* buf, int n);
// The Int form: the value's leading decimal digits to 16 bits, 0 when it has none; def when missing.
uint16_t ini_get_int(const std::string& linux_path, const char* section, const char* key, int def);

// The Int rule on a value text ("102abc" -> 102, "abc" and "-5" -> 0, low 16 bits kept).
uint16_t int_of_value(std::string_view value);

}  // namespace win::profile
