// The diskette generator: reads a manifest of the files to install and writes the installation
// diskettes, one folder a diskette (DISK1, DISK2, ...), each with its DISK<n> marker, the files
// compressed in the SZDD form (or stored plain), and on the first one "Install.Inf".
//
// Manifest: text, one entry a line; '#' starts a comment; fields separated by '|', blanks around
// them dropped.
//   capacity <bytes>        bytes a diskette holds (default 1457664); before the first entry
//   disk                    the entries that follow start a new diskette
//   <section>|<destination>|<file>[|<extra>[|plain]]
//       section: APPLICATION, NAVIGATION, PILOTE, BASE DE DONNEES or TOPONYME;
//       destination: the installed file's name, a plain 8.3 name;
//       file: the built file (relative to the manifest's folder);
//       extra: the family name (TOPONYME, required) or the datum folder (BASE DE DONNEES, required:
//       NAD27, NAD83, CRK1880 or HAYFORD; one line per datum, one key in Install.Inf, the
//       variants stored together); empty for the other sections;
//       plain: stored as it stands under its destination name;
//       a destination "*" stands for every file of the folder `file` names, in name order, each
//       under its own name (not for TOPONYME).
//   loose|<name>|<file>     a file on the current diskette's root without an entry (the installer).
// A compressed file is stored as its destination name with the extension's last character made
// '_' ("VOK.EXE" -> "VOK.EX_", "A.B" -> "A.B_", "README" -> "README._"), or under the destination
// name itself when that name is taken on its diskette. Install.Inf lists the sections in the order
// above, the keys in manifest order: "<destination>=<stored>,<disk>,<size>[,<family>]", the size
// being the installed (expanded) size, CR LF line ends. The same manifest and files give the same
// bytes every time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkdisks {

struct Entry {
  std::string section;      // "" for a loose file
  std::string destination;  // key, or the loose file's name
  std::string file;         // Linux path of the built file
  std::string extra;        // family or datum folder
  bool plain = false;
  // Filled by write_disks:
  int disk = 0;
  std::string stored;       // stored name
  uint64_t size = 0;        // installed size
};

struct Manifest {
  uint64_t capacity = 1457664;
  std::vector<Entry> entries;
  std::vector<size_t> disk_breaks;  // entry indexes before which a `disk` line stood
};

// Parses a manifest; relative file paths are taken from `base_dir`. "" on success, else the
// message ("line N: ...").
std::string parse_manifest(const std::string& text, const std::string& base_dir, Manifest* out);

// Writes the diskettes into out_dir (DISK<n> folders already there are replaced). "" on success,
// else the message; nothing half-written stays named DISK<n> on failure.
std::string write_disks(Manifest manifest, const std::string& out_dir);

// The Install.Inf text of planned entries (disks, stored names and sizes filled in).
std::string install_inf(const Manifest& manifest);

}  // namespace mkdisks
