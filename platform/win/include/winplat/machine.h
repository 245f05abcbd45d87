// The emulated PC: what the machine file (an INI file named by VOK_MACHINE, or a generated default)
// says about drives, directories, processor, display, ports, printers and the clock. One machine per
// process; tests change it at run time through machine_mut() and reset_machine().
//
// Machine file keys (names matched without case; numbers decimal or 0x hex):
//   [Drives]   A= .. Z= Linux directories (relative ones from the machine file's directory);
//              Type.X=removable/fixed/remote (default removable for A: and B:, else fixed).
//              A [Drives] section replaces the built-in drive table.
//   [Windows]  WindowsDir, SystemDir, ProgramDir (DOS paths)
//   [Machine]  WinFlags, or Cpu=286/386/486 with Fpu=0/1 (default 1 on a 486, else 0); Version,
//              FreeSpace, Share=0/1, SerialCount=0-7, FreeBytes.X, RunDir (a Linux directory)
//   [Clock]    Mode=real/virtual, Start, Auto=0/1, Tick (1 or 55)
//   [Ports]    COM1 .. COM4 = the port's backend text; Default = the line settings
//   [Display]  Width, Height, Bpp=8/16/24
//   [Printers] name=driver,port for each printer; Default=name, Command, Spool (DOS folder)
//   [Log]      channel=0/1 switches a log channel; Echo=0/1 copies enabled lines to stderr
// Every other key is kept in `extra` as "Section.Key" for the component that reads it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "winplat/status.h"

namespace win {

// Orders names without regard to case (the ANSI case map), for tables keyed by INI names.
struct NoCaseLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

enum class DriveType : uint8_t { None = 1, Removable = 2, Fixed = 3, Remote = 4 };

struct DriveConfig {
  std::string root;                 // Linux directory; empty = the letter is not mapped
  DriveType type = DriveType::Fixed;
  int64_t free_bytes_override = -1; // [Machine] FreeBytes.X; -1 = from the file system
};

enum class ClockMode : uint8_t { Real, Virtual };

struct MachineConfig {
  std::string path;                   // the machine file it came from ("" = built-in default)
  std::array<DriveConfig, 26> drives; // A: .. Z:
  std::string windows_dir = "C:\\WINDOWS";
  std::string system_dir = "C:\\WINDOWS\\SYSTEM";
  std::string program_dir;            // DOS directory of the program module ("" = where it lies)
  std::string run_dir;                // Linux directory for lock files, sockets, pty links

  uint32_t win_flags = 0x0C29;        // GetWinFlags: 486, 80x87, enhanced mode, protected mode
  uint32_t version = 0x06140A03;      // GetVersion: DOS 6.20, Windows 3.10
  uint32_t free_space = 16u << 20;    // GetFreeSpace
  bool share_loaded = true;           // [Machine] Share
  int serial_count = -1;              // BIOS equipment word ports; -1 = highest configured COMn

  ClockMode clock_mode = ClockMode::Real;
  uint32_t clock_start_ms = 0;
  bool clock_auto = true;             // virtual clock advances 1 ms per read
  uint32_t clock_tick_ms = 1;         // 1, or 55 for Windows 3.1's tick

  int screen_width = 800;
  int screen_height = 600;
  int screen_bpp = 8;                 // 8 (palette), 16 or 24

  // "COM1" -> "bench:<model>,<folder>", "tty:<device>", "pty", "pty:<path>", "none"
  std::map<std::string, std::string, NoCaseLess> ports;
  std::string port_default = "9600,n,8,1";
  std::map<std::string, std::string, NoCaseLess> printers;  // name -> "driver,port"
  std::string default_printer;
  std::string print_command;                    // empty: pages go to the spool folder
  std::string spool_dir;                        // DOS path of the spool folder

  std::map<std::string, std::string, NoCaseLess> extra;  // every other "Section.Key" -> value
};

// The current machine (loaded on first use from VOK_MACHINE, or the built-in default).
const MachineConfig& machine();
// The same, writable: tests override facts at run time.
MachineConfig& machine_mut();
// Reads a machine file and makes it current (over the built-in default), then switches the log
// channels it names. Fails and keeps the current machine when the file is missing (NotFound) or
// cannot be read (the Env's error), or a value is not valid for its key (Corrupt, naming the key).
// Relative drive roots are taken from the machine file's directory. The clock takes the new [Clock]
// settings at its next reset_clock().
Status load_machine(const std::string& linux_path);
// Makes the built-in default current again.
void reset_machine();
// Creates the current machine's run directory and its missing parents; one made by another process
// meanwhile is no failure. NotFound when the machine has none, else the Env's error.
Status make_run_dir();

}  // namespace win
