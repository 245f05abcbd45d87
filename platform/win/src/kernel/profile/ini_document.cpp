// IniDocument: the lines of an INI file, the lookup rules and the minimal edits.
#include "winplat/casemap.h"
#include "winplat/profile.h"

namespace win::profile {
namespace {

// Holds an INI file as a list of lines, answers lookups from them and changes as few lines as it
// can. Parsing keeps each line's text and its ending apart, and serialize() joins them again, so
// comments, blank lines and odd spacing outlive an edit. Nothing is indexed: lookups go through
// find_section() and find_key(), which scan the lines on each call, so no index has to follow an
// insertion or removal. Names compare without regard to case, and the first match wins.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The result is a view into the argument and lives no longer than it does.
std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// The section name of a header line "[name]", or nullopt.
std::optional<std::string_view> header_name(std::string_view text) {
  std::string_view t = trim(text);
  if (t.empty() || t.front() != '[') return std::nullopt;
  size_t close = t.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  // Text after the bracket is ignored and blanks inside it count: "[a] x" names "a", "[ a ]" names
  // " a ".
  return t.substr(1, close - 1);
}

bool is_comment(std::string_view text) {
  std::string_view t = trim(text);
  return !t.empty() && t.front() == ';';
}

// The position of the '=' of a key line, or npos for headers, comments and lines without one.
size_t key_equals(std::string_view text) {
  // Headers are ruled out first, so "[a=b]" is a section and not a key. The first '=' ends the
  // key, which lets a value hold more of them.
  if (header_name(text) || is_comment(text)) return std::string_view::npos;
  return text.find('=');
}

// Takes off one pair of matching quotes, after the blanks outside them; blanks inside stay. A
// single quote character alone is left as it is, hence the size test.
std::string unquote(std::string_view v) {
  v = trim(v);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return std::string(v);
}

}  // namespace

// Cuts the bytes into lines, remembering for each whether it ended in CR LF or LF, so that a file
// with mixed endings is written back unchanged.
IniDocument IniDocument::parse(std::string_view bytes) {
  IniDocument doc;
  // DOS text ends at the first ^Z; what follows is kept but never read.
  if (size_t eof = bytes.find('\x1A'); eof != std::string_view::npos) {
    doc.m_trailer = std::string(bytes.substr(eof));
    bytes = bytes.substr(0, eof);
  }
  while (!bytes.empty()) {
    size_t nl = bytes.find('\n');
    Line line;
    // The last line may lack a line break; set() has to supply one before it adds anything after
    // it.
    if (nl == std::string_view::npos) {
      line.text = std::string(bytes);
      bytes = {};
    } else {
      std::string_view text = bytes.substr(0, nl);
      if (!text.empty() && text.back() == '\r') {
        text.remove_suffix(1);
        line.eol = "\r\n";
      } else {
        line.eol = "\n";
      }
      line.text = std::string(text);
      bytes.remove_prefix(nl + 1);
    }
    doc.m_lines.push_back(std::move(line));
  }
  return doc;
}

std::string IniDocument::serialize() const {
  std::string out;
  for (const Line& l : m_lines) {
    out += l.text;
    out += l.eol;
  }
  // The ^Z and what follows go back to the very end, after any lines that were added.
  out += m_trailer;
  return out;
}

// On success begin is the header line and end is one past the section's last line, either the next
// header or the end of the list. On failure neither is set. A later section of the same name is
// not looked at.
bool IniDocument::find_section(std::string_view section, size_t& begin, size_t& end) const {
  for (size_t i = 0; i < m_lines.size(); ++i) {
    auto name = header_name(m_lines[i].text);
    if (!name || !casemap::equal_nocase(*name, section)) continue;
    begin = i;
    end = i + 1;
    while (end < m_lines.size() && !header_name(m_lines[end].text)) ++end;
    return true;
  }
  return false;
}

// Starts after the header at begin, and the first of several equal keys counts.
std::optional<size_t> IniDocument::find_key(size_t begin, size_t end, std::string_view key) const {
  for (size_t i = begin + 1; i < end; ++i) {
    const std::string& t = m_lines[i].text;
    size_t eq = key_equals(t);
    if (eq == std::string::npos) continue;
    if (casemap::equal_nocase(trim(std::string_view(t).substr(0, eq)), key)) return i;
  }
  return std::nullopt;
}

// An absent key gives nullopt while "key=" gives an empty string, so callers can tell the two
// apart.
std::optional<std::string> IniDocument::value(std::string_view section, std::string_view key) const {
  size_t begin, end;
  if (!find_section(section, begin, end)) return std::nullopt;
  auto i = find_key(begin, end, key);
  if (!i) return std::nullopt;
  const std::string& t = m_lines[*i].text;
  return unquote(std::string_view(t).substr(key_equals(t) + 1));
}

bool IniDocument::has_section(std::string_view section) const {
  size_t begin, end;
  return find_section(section, begin, end);
}

// Keys come in file order and as spelled there. A repeated key is listed each time, and a line
// such as "=x" with no name is left out.
std::vector<std::string> IniDocument::keys(std::string_view section) const {
  std::vector<std::string> out;
  size_t begin, end;
  if (!find_section(section, begin, end)) return out;
  for (size_t i = begin + 1; i < end; ++i) {
    const std::string& t = m_lines[i].text;
    size_t eq = key_equals(t);
    if (eq == std::string::npos) continue;
    std::string_view name = trim(std::string_view(t).substr(0, eq));
    if (!name.empty()) out.emplace_back(name);
  }
  return out;
}

std::vector<std::string> IniDocument::sections() const {
  std::vector<std::string> out;
  for (const Line& l : m_lines) {
    auto name = header_name(l.text);
    if (!name) continue;
    bool seen = false;
    // Headers that differ in case alone are one section, listed under its first spelling.
    for (const std::string& s : out) seen = seen || casemap::equal_nocase(s, *name);
    if (!seen) out.emplace_back(*name);
  }
  return out;
}

// Returns false when the line already reads as wanted, so the text is unchanged. A missing key is
// added to its section, and a missing section is added at the end.
bool IniDocument::set(std::string_view section, std::string_view key, std::string_view value) {
  std::string key_line = std::string(key) + "=" + std::string(value);
  size_t begin, end;
  if (find_section(section, begin, end)) {
    if (auto i = find_key(begin, end, key)) {
      Line& l = m_lines[*i];
      // Everything up to and including the '=' stays as written, and all after it is replaced: "
      // Key = 1" set to 2 becomes " Key =2".
      std::string text = l.text.substr(0, key_equals(l.text) + 1) + std::string(value);
      if (text == l.text) return false;
      l.text = std::move(text);
      return true;
    }
    // The new line goes after the section's last key line, or right after the header when there is
    // none. With a header at 0, a key at 1, a blank at 2 and the next header at 3, it lands at 2,
    // so the blank line still parts the sections.
    size_t at = begin + 1;
    for (size_t i = begin + 1; i < end; ++i)
      if (key_equals(m_lines[i].text) != std::string::npos) at = i + 1;
    // Without a line break here the new key would run on from the text of the line before it.
    if (m_lines[at - 1].eol.empty()) m_lines[at - 1].eol = "\r\n";
    m_lines.insert(m_lines.begin() + std::ptrdiff_t(at), Line{std::move(key_line), "\r\n"});
    return true;
  }
  if (!m_lines.empty()) {
    if (m_lines.back().eol.empty()) m_lines.back().eol = "\r\n";
    // One blank line sets the new section apart, unless the file already ends in one.
    if (!trim(m_lines.back().text).empty()) m_lines.push_back(Line{"", "\r\n"});
  }
  m_lines.push_back(Line{"[" + std::string(section) + "]", "\r\n"});
  m_lines.push_back(Line{std::move(key_line), "\r\n"});
  return true;
}

// Removes the first match alone, so a repeated key further down in the section becomes the one
// value() finds.
bool IniDocument::remove_key(std::string_view section, std::string_view key) {
  size_t begin, end;
  if (!find_section(section, begin, end)) return false;
  auto i = find_key(begin, end, key);
  if (!i) return false;
  m_lines.erase(m_lines.begin() + std::ptrdiff_t(*i));
  return true;
}

// Takes out the header and all lines up to the next header, comments and blank lines included.
bool IniDocument::remove_section(std::string_view section) {
  size_t begin, end;
  if (!find_section(section, begin, end)) return false;
  m_lines.erase(m_lines.begin() + std::ptrdiff_t(begin), m_lines.begin() + std::ptrdiff_t(end));
  return true;
}

}  // namespace win::profile
