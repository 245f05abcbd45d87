/*
 * Turns manifest text into numbered diskette folders. parse_manifest checks the lines and fills a
 * Manifest, keeping the datum variants of one database file next to each other; write_disks and
 * install_inf rely on that adjacency to treat them as one group. write_disks loads and compresses
 * the sources, assigns diskettes and stored names, then builds the folders under a temporary name
 * and swaps them in. It calls install_inf twice: on placeholder values to reserve room on diskette
 * 1, then on the final ones for the file itself.
 */
#include "diskset.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "szdd_writer.h"

namespace fs = std::filesystem;

namespace mkdisks {
namespace {

// install_inf walks this array, so its order is the order of the sections in Install.Inf.
// parse_manifest matches section names against it exactly, case included.
const char* const sections[] = {"APPLICATION", "NAVIGATION", "PILOTE", "BASE DE DONNEES", "TOPONYME"};
const char* const datum_folders[] = {"NAD27", "NAD83", "CRK1880", "HAYFORD"};

std::string trim(const std::string& s) {
  // '\r' counts as a blank, so CR LF manifests parse like LF ones. A string of blanks returns ""
  // early, since substr would throw on npos.
  size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::string upper(std::string s) {
  // toupper is undefined for negative values, which a plain char above 0x7F can have; the cast
  // prevents them.
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  // There is one more field than separators: "A||B" gives "A", "" and "B", and an empty string
  // gives one empty field. The caller can therefore read f[0] without a size check.
  for (;;) {
    size_t at = s.find(sep, start);
    out.push_back(trim(s.substr(start, at == std::string::npos ? std::string::npos : at - start)));
    if (at == std::string::npos) return out;
    start = at + 1;
  }
}

// A plain 8.3 name: 1-8 characters, optionally '.' and 1-3 more, none of them a separator, a drive
// colon, a wildcard or a character DOS refuses.
bool plain_name(const std::string& name) {
  // Splits at the first dot. A second one lands in ext and fails the character test: "A.B.C" gives
  // ext "B.C", short enough but holding a '.'.
  size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string::npos && ext.empty()) return false;
  for (const std::string& part : {base, ext})
    for (unsigned char c : part)
      if (!(std::isalnum(c) || std::string("_-$~!#%&'(){}^@`").find(char(c)) != std::string::npos))
        return false;
  return true;
}

bool known(const std::string& s, const char* const* list, size_t n) {
  return std::find(list, list + n, s) != list + n;
}

bool read_file(const std::string& path, std::vector<uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

bool write_file(const fs::path& path, const uint8_t* data, size_t n) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(n));
  // close flushes what is still buffered and sets the fail state if that goes wrong, so the stream
  // is tested after it. One test then covers open, write and flush.
  out.close();
  return bool(out);
}

std::string compressed_name(const std::string& dest) {
  std::string name = upper(dest);
  size_t dot = name.find('.');
  if (dot == std::string::npos) return name + "._";
  // For "VOK.EXE", 7 - 3 - 1 = 3, so the last letter is replaced; for "A.B", 3 - 1 - 1 = 1, so '_'
  // is appended. The extension of a plain 8.3 name thus stays within three characters.
  if (name.size() - dot - 1 < 3) return name + "_";
  name.back() = '_';
  return name;
}

}  // namespace

std::string parse_manifest(const std::string& text, const std::string& base_dir, Manifest* out) {
  *out = Manifest{};
  size_t start = 0;
  int lineno = 0;
  // Equality is allowed: text ending in '\n' yields one last empty line, which is skipped. A last
  // line without '\n' moves start to size + 1 and ends the loop.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? text.size() + 1 : end + 1;
    ++lineno;
    // Cuts at the first '#' wherever it stands, so no field, not even a file path, can hold one.
    line = trim(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    auto fail = [&](const std::string& why) { return "line " + std::to_string(lineno) + ": " + why; };
    if (line == "disk") {
      out->disk_breaks.push_back(out->entries.size());
      continue;
    }
    if (line.rfind("capacity", 0) == 0 && line.find('|') == std::string::npos) {
      std::string v = trim(line.substr(8));
      if (!out->entries.empty()) return fail("capacity after the first entry");
      // Twelve digits stay far below the 64-bit limit, so stoull cannot throw once this test has
      // passed.
      if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos || v.size() > 12)
        return fail("capacity needs a number of bytes");
      out->capacity = std::stoull(v);
      if (out->capacity == 0) return fail("capacity needs a number of bytes");
      continue;
    }
    auto f = split(line, '|');
    Entry e;
    if (f[0] == "loose") {
      if (f.size() != 3) return fail("loose|<name>|<file>");
    } else {
      if (!known(f[0], sections, std::size(sections))) return fail("unknown section \"" + f[0] + "\"");
      if (f.size() < 3 || f.size() > 5) return fail("<section>|<destination>|<file>[|<extra>[|plain]]");
      e.section = f[0];
      if (f.size() > 3) e.extra = f[3];
      if (f.size() > 4) {
        if (f[4] != "plain") return fail("unknown flag \"" + f[4] + "\"");
        e.plain = true;
      }
      if (e.section == "TOPONYME" && e.extra.empty()) return fail("a toponym file needs its family");
      // The family is written unquoted as the last field of an Install.Inf line, where ','
      // separates the fields.
      if (e.section == "TOPONYME" && e.extra.find(',') != std::string::npos)
        return fail("a family name holds no ','");
      if (e.section == "BASE DE DONNEES" && !known(e.extra, datum_folders, std::size(datum_folders)))
        return fail("a database file needs its datum folder (NAD27, NAD83, CRK1880 or HAYFORD)");
      if (e.section != "TOPONYME" && e.section != "BASE DE DONNEES" && !e.extra.empty())
        return fail("no extra field in " + e.section);
    }
    if (f[2].empty()) return fail("no file");
    fs::path file(f[2]);
    file = file.is_absolute() ? file : fs::path(base_dir) / file;
    // "*": every file of a folder, in name order, each under its own name.
    std::vector<Entry> expanded;
    if (f[1] == "*") {
      if (e.section.empty() || e.section == "TOPONYME") return fail("no \"*\" for a loose or toponym file");
      std::error_code ec;
      std::vector<std::string> names;
      // A folder that cannot be opened gives an empty loop with ec set, which the test after the
      // loop catches. Directory order is unspecified, so without the sort placement could differ
      // between runs.
      for (const auto& d : fs::directory_iterator(file, ec))
        if (d.is_regular_file()) names.push_back(d.path().filename().string());
      if (ec) return fail("cannot list " + file.string());
      std::sort(names.begin(), names.end());
      for (const std::string& name : names) {
        Entry x = e;
        x.destination = name;
        x.file = (file / name).string();
        expanded.push_back(x);
      }
    } else {
      e.destination = f[1];
      e.file = file.string();
      expanded.push_back(e);
    }
    for (Entry& x : expanded) {
      if (!plain_name(x.destination)) return fail("\"" + x.destination + "\" is not a plain 8.3 name");
      // One key a section; a database file's datum variants go together, after the first.
      size_t insert_at = out->entries.size();
      for (size_t k = 0; k < out->entries.size(); ++k) {
        const Entry& o = out->entries[k];
        if (o.section != x.section || upper(o.destination) != upper(x.destination)) continue;
        if (x.section != "BASE DE DONNEES" || o.extra == x.extra)
          return fail("\"" + x.destination + "\" given twice");
        // With A.DBD for NAD27, then B.DBD, then A.DBD for NAD83, the last one is inserted at 1
        // and B.DBD moves to 2.
        insert_at = k + 1;
      }
      out->entries.insert(out->entries.begin() + long(insert_at), x);
      // Breaks are indexes, so those past the insertion move with the entries they precede. At an
      // equal index, an appended entry leaves the break in front of itself, while an entry
      // inserted before others joins the group ahead and pushes the break on: with entries 0 to 3
      // and a break at 2, inserting at 2 makes it 3.
      for (size_t& b : out->disk_breaks)
        if (b > insert_at || (b == insert_at && insert_at + 1 < out->entries.size())) ++b;
    }
  }
  return "";
}

std::string install_inf(const Manifest& m) {
  std::string text;
  // One pass a section gathers its keys even when the manifest mixes sections. Loose files have
  // section "" and match none, so they get no key.
  for (const char* section : sections) {
    bool any = false;
    for (size_t i = 0; i < m.entries.size(); ++i) {
      const Entry& e = m.entries[i];
      if (e.section != section) continue;
      if (!any) text += std::string("[") + section + "]\r\n";
      any = true;
      // A database file's variants make one key, sized for the largest.
      if (i > 0 && m.entries[i - 1].section == e.section &&
          upper(m.entries[i - 1].destination) == upper(e.destination))
        continue;
      // Variants of 15 and 23 bytes give one key with 23. The diskette and stored name come from
      // the first variant alone.
      uint64_t size = e.size;
      for (size_t k = i + 1; k < m.entries.size() && m.entries[k].section == e.section &&
                             upper(m.entries[k].destination) == upper(e.destination);
           ++k)
        size = std::max(size, m.entries[k].size);
      text += e.destination + "=" + e.stored + "," + std::to_string(e.disk) + "," +
              std::to_string(size);
      if (e.section == "TOPONYME") text += "," + e.extra;
      text += "\r\n";
    }
  }
  return text;
}

std::string write_disks(Manifest m, const std::string& out_dir) {
  // The bytes each entry stores.
  std::vector<std::vector<uint8_t>> stored(m.entries.size());
  for (size_t i = 0; i < m.entries.size(); ++i) {
    Entry& e = m.entries[i];
    std::vector<uint8_t> data;
    // Sources are read before anything in out_dir changes, so an unreadable one leaves the old
    // diskettes in place.
    if (!read_file(e.file, &data)) return "cannot read " + e.file;
    e.size = data.size();
    if (e.plain || e.section.empty()) {
      stored[i] = std::move(data);
    } else {
      // The header records the name's last letter, 'E' for VOK.EXE, which the stored VOK.EX_ no
      // longer shows. back() needs a non-empty name, which plain_name ensures during parsing.
      std::string d = upper(e.destination);
      stored[i] = szdd_encode(data.data(), data.size(), uint8_t(d.back()));
    }
  }

  // Placement in manifest order. Disk 1 keeps room for Install.Inf (sized with two-digit disks).
  for (Entry& e : m.entries) e.disk = 99, e.stored = compressed_name(e.destination);
  uint64_t used = install_inf(m).size();
  int disk = 1;
  bool disk_has_files = false;
  std::map<std::pair<int, std::string>, std::set<std::string>> names;  // (disk, folder) -> names
  for (size_t i = 0; i < m.entries.size();) {
    size_t group_end = i + 1;
    // Variants are measured and placed as one block, since their single key can name only one
    // diskette. A loose file is a block of its own.
    while (group_end < m.entries.size() && !m.entries[i].section.empty() &&
           m.entries[group_end].section == m.entries[i].section &&
           upper(m.entries[group_end].destination) == upper(m.entries[i].destination))
      ++group_end;
    uint64_t size = 0;
    for (size_t k = i; k < group_end; ++k) size += stored[k].size();
    bool forced = std::find(m.disk_breaks.begin(), m.disk_breaks.end(), i) != m.disk_breaks.end();
    // disk_has_files keeps an empty diskette from being left behind: a `disk` line before the
    // first entry does nothing, two in a row count as one, and a group larger than the capacity
    // still goes on the diskette just opened.
    if (disk_has_files && (forced || used + size > m.capacity)) {
      ++disk;
      used = 0;
      disk_has_files = false;
    }
    used += size;
    disk_has_files = true;
    for (size_t k = i; k < group_end; ++k) {
      Entry& e = m.entries[k];
      e.disk = disk;
      auto& taken = names[{disk, e.extra.empty() || e.section == "TOPONYME" ? "" : e.extra}];
      // The marker and Install.Inf names are reserved before a first file can take them. Names are
      // held in upper case because DOS ignores case.
      if (taken.empty()) taken = {"DISK" + std::to_string(disk), "INSTALL.INF"};
      std::string name = e.plain || e.section.empty() ? upper(e.destination) : compressed_name(e.destination);
      // CDNSMP.NX1 and CDNSMP.NX2 both shorten to CDNSMP.NX_; the second takes its full name but
      // remains compressed. Plain and loose files already use the full name, so a clash there is
      // an error.
      if (taken.count(name) && !e.plain && !e.section.empty()) name = upper(e.destination);
      if (taken.count(name)) return "two files would be stored as " + name + " on diskette " + std::to_string(disk);
      taken.insert(name);
      e.stored = name;
    }
    i = group_end;
  }

  // Written beside the old diskettes, then put in their place.
  std::error_code ec;
  fs::path out(out_dir);
  fs::create_directories(out, ec);
  fs::path tmp = out / ".mkdisks.tmp";
  // create_directories returns false for a folder that already exists, so remains of an
  // interrupted run must go first.
  fs::remove_all(tmp, ec);
  if (!fs::create_directories(tmp, ec)) return "cannot create " + tmp.string();
  for (int n = 1; n <= disk; ++n) {
    fs::path d = tmp / ("DISK" + std::to_string(n));
    if (!fs::create_directories(d, ec)) return "cannot create " + d.string();
    if (!write_file(d / ("DISK" + std::to_string(n)), nullptr, 0)) return "cannot write in " + d.string();
  }
  std::string inf = install_inf(m);
  if (!write_file(tmp / "DISK1" / "Install.Inf", reinterpret_cast<const uint8_t*>(inf.data()), inf.size()))
    return "cannot write Install.Inf";
  for (size_t i = 0; i < m.entries.size(); ++i) {
    const Entry& e = m.entries[i];
    fs::path d = tmp / ("DISK" + std::to_string(e.disk));
    if (e.section == "BASE DE DONNEES") d /= e.extra;
    // The result is not tested, because false also means that the folder exists; if it could not
    // be made, write_file fails next.
    fs::create_directories(d, ec);
    if (!write_file(d / e.stored, stored[i].data(), stored[i].size()))
      return "cannot write " + (d / e.stored).string();
    // A file stored as it stands keeps its permissions: the installer runs from diskette 1.
    if (e.plain || e.section.empty())
      fs::permissions(d / e.stored, fs::status(e.file, ec).permissions(), ec);
  }
  // Runs once the new set is complete, and before the renames, which cannot replace a folder that
  // has content. Names without a pure number after the prefix, such as "DISK" or "DISKETTE", are
  // kept.
  for (const auto& old : fs::directory_iterator(out, ec)) {
    std::string name = old.path().filename().string();
    if (name.rfind("DISK", 0) == 0 && name.size() > 4 &&
        name.find_first_not_of("0123456789", 4) == std::string::npos)
      fs::remove_all(old.path(), ec);
  }
  for (int n = 1; n <= disk; ++n) {
    std::string name = "DISK" + std::to_string(n);
    fs::rename(tmp / name, out / name, ec);
    if (ec) return "cannot move " + name + " into " + out.string();
  }
  fs::remove_all(tmp, ec);
  return "";
}

}  // namespace mkdisks
