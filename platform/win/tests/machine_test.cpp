/*
 * Checks how a machine.ini file becomes the process-wide machine configuration and how the Windows
 * and BIOS calls report it. Some tests write an ini file into a temporary directory and load it;
 * others change the configuration directly through machine_mut. Either way the values are then
 * read back from the configuration or through calls such as GetWinFlags. The clock takes its
 * settings when it is reset, so a test must configure the machine first and call reset_clock
 * afterwards. Machine, clock, system and log state are global, and the fixture puts them back
 * after each test.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bios.h"
#include "windows.h"
#include "winplat/clock.h"
#include "winplat/log.h"
#include "winplat/machine.h"
#include "winplat/system.h"

namespace fs = std::filesystem;

namespace {

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "vok-machine-XXXXXX").string();
    // mkdtemp overwrites the X characters in place, so the template must be a writable buffer of
    // our own.
    m_dir = ::mkdtemp(tmpl.data());
    win::reset_machine();
    win::log::reset();
  }
  // The machine is reset before the clock, so that the clock starts again from the built-in
  // settings and not from those of the finished test.
  void TearDown() override {
    win::reset_machine();
    win::clock::reset_clock();
    win::reset_system();
    win::log::reset();
    std::error_code ec;
    // The overload with an error code does not throw, so a failed clean-up cannot end the test
    // run.
    fs::remove_all(m_dir, ec);
  }
  std::string write(const std::string& name, const std::string& text) {
    std::string p = m_dir + "/" + name;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned. Binary mode keeps the line ends as written.
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  std::string m_dir;
};

// Key names and values are written in mixed case on purpose, and the text sets values that differ
// from the defaults checked in other tests, such as the version.
TEST_F(MachineTest, ReadsEveryKeyOfTheTable) {
  std::string path = write("machine.ini",
                           "[Drives]\r\n"
                           "A=floppy\r\n"
                           "c=/srv/vok/c\r\n"
                           "D=disks/d\r\n"
                           "Type.D=remote\r\n"
                           "[Windows]\r\n"
                           "WindowsDir=D:\\WIN\r\n"
                           "SystemDir=D:\\WIN\\SYS\r\n"
                           "ProgramDir=C:\\VOK\r\n"
                           "[Machine]\r\n"
                           "Cpu=286\r\n"
                           "Version=0x05000A03\r\n"
                           "FreeSpace=1048576\r\n"
                           "Share=0\r\n"
                           "SerialCount=2\r\n"
                           "FreeBytes.C=5000000000\r\n"
                           "[Clock]\r\n"
                           "Mode=Virtual\r\n"
                           "Start=4294967000\r\n"
                           "Auto=0\r\n"
                           "Tick=55\r\n"
                           "[Ports]\r\n"
                           "com1=bench:ldp,disc\r\n"
                           "COM2=pty\r\n"
                           "Default=4800,n,8,1\r\n"
                           "[Display]\r\n"
                           "Width=640\r\n"
                           "Height=480\r\n"
                           "Bpp=16\r\n"
                           "[Printers]\r\n"
                           "Laser=HPPCL,LPT1:\r\n"
                           "Default=Laser\r\n"
                           "Spool=C:\\SPOOL\r\n"
                           "[Log]\r\n"
                           "comm=1\r\n"
                           "[Shell]\r\n"
                           "ProgramManager=0\r\n");
  win::Status s = win::load_machine(path);
  ASSERT_TRUE(s.is_ok()) << s.to_string();
  const win::MachineConfig& m = win::machine();
  EXPECT_EQ(m.path, path);
  // The temporary directory may be reached through a symbolic link, so it is resolved before
  // comparing. Relative drive roots count from the directory of the ini file, while absolute ones
  // stay as given.
  std::string real_dir = fs::canonical(m_dir).string();
  EXPECT_EQ(m.drives[0].root, real_dir + "/floppy");
  // Without a Type key drive A is removable and C is fixed; D is remote only because Type.D says
  // so.
  EXPECT_EQ(m.drives[0].type, win::DriveType::Removable);
  EXPECT_EQ(m.drives[2].root, "/srv/vok/c");
  EXPECT_EQ(m.drives[2].type, win::DriveType::Fixed);
  // The value does not fit in 32 bits, so it must be parsed and stored in a wider type.
  EXPECT_EQ(m.drives[2].free_bytes_override, 5000000000);
  EXPECT_EQ(m.drives[3].root, real_dir + "/disks/d");
  EXPECT_EQ(m.drives[3].type, win::DriveType::Remote);
  EXPECT_TRUE(m.drives[1].root.empty());  // the built-in table is replaced
  EXPECT_EQ(m.windows_dir, "D:\\WIN");
  EXPECT_EQ(m.system_dir, "D:\\WIN\\SYS");
  EXPECT_EQ(m.program_dir, "C:\\VOK");
  // Cpu=286 gives protected mode (1), the 286 flag (2) and standard mode (0x10), with no
  // coprocessor.
  EXPECT_EQ(m.win_flags, 0x0013u);
  EXPECT_EQ(m.version, 0x05000A03u);
  EXPECT_EQ(m.free_space, 1048576u);
  EXPECT_FALSE(m.share_loaded);
  EXPECT_EQ(m.serial_count, 2);
  EXPECT_EQ(m.clock_mode, win::ClockMode::Virtual);
  EXPECT_EQ(m.clock_start_ms, 4294967000u);
  EXPECT_FALSE(m.clock_auto);
  EXPECT_EQ(m.clock_tick_ms, 55u);
  // The lookups use a different case from the file, which shows that port names are compared
  // without regard to case; the same goes for printers.
  EXPECT_EQ(m.ports.at("COM1"), "bench:ldp,disc");
  EXPECT_EQ(m.ports.at("com2"), "pty");
  EXPECT_EQ(m.port_default, "4800,n,8,1");
  EXPECT_EQ(m.screen_width, 640);
  EXPECT_EQ(m.screen_height, 480);
  EXPECT_EQ(m.screen_bpp, 16);
  EXPECT_EQ(m.printers.at("laser"), "HPPCL,LPT1:");
  EXPECT_EQ(m.default_printer, "Laser");
  EXPECT_EQ(m.spool_dir, "C:\\SPOOL");
  // A key with no field of its own is kept as text under its section and name, in lower case and
  // joined by a dot.
  EXPECT_EQ(m.extra.at("shell.programmanager"), "0");
  EXPECT_TRUE(win::log::enabled("comm"));

  // The clock takes the file's settings.
  win::clock::reset_clock();
  // The count is rounded down to a whole tick: 4294967000 leaves 5 when divided by 55, so
  // 4294966995 is reported.
  EXPECT_EQ(GetTickCount(), 4294967000u - 4294967000u % 55);
}

// The flags combine mode, processor and coprocessor: for a 486, 1 + 8 + 0x20 + 0x400 + 0x800 =
// 0xC29. Without an Fpu key the 486 has the coprocessor bit 0x400 and the 386 does not.
TEST_F(MachineTest, ProcessorFlags) {
  struct Case {
    const char* keys;
    uint32_t flags;
  } cases[] = {
      {"Cpu=486\r\n", 0x0C29},
      {"Cpu=486\r\nFpu=0\r\n", 0x0829},
      {"Cpu=386\r\n", 0x0825},
      {"Cpu=386\r\nFpu=1\r\n", 0x0C25},
      {"Cpu=286\r\nFpu=1\r\n", 0x0413},
      {"WinFlags=0x0013\r\nCpu=486\r\n", 0x0013},  // WinFlags wins
      {"", 0x0C29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // Each load starts from the defaults: the last row has no keys and gets 0x0C29, although the
    // row before it set 0x0013.
    ASSERT_TRUE(win::load_machine(write("m.ini", std::string("[Machine]\r\n") + c.keys)).is_ok());
    EXPECT_EQ(GetWinFlags(), c.flags);
  }
}

TEST_F(MachineTest, BadFilesKeepTheCurrentMachine) {
  win::machine_mut().screen_width = 1024;  // stands for the current machine
  EXPECT_EQ(win::load_machine(m_dir + "/missing.ini").error(), win::Error::NotFound);
  EXPECT_EQ(win::load_machine(m_dir).error(), win::Error::AccessDenied);  // a directory
  // Each text holds one bad value, and key is the name the error message must contain. The first
  // also has a valid Width before the bad Bpp, so a load that applied values as it read them would
  // change the width. Start is 2 to the power of 32, one more than fits.
  struct Case {
    const char* text;
    const char* key;
  } cases[] = {
      {"[Display]\r\nWidth=800\r\nBpp=12\r\n", "Bpp"},
      {"[Machine]\r\nSerialCount=9\r\n", "SerialCount"},
      {"[Machine]\r\nWinFlags=zz\r\n", "WinFlags"},
      {"[Machine]\r\nCpu=586\r\n", "Cpu"},
      {"[Machine]\r\nFreeSpace=-1\r\n", "FreeSpace"},
      {"[Clock]\r\nMode=fast\r\n", "Mode"},
      {"[Clock]\r\nStart=4294967296\r\n", "Start"},
      {"[Drives]\r\nType.C=cdrom\r\n", "Type.C"},
      {"[Log]\r\ncomm=yes\r\n", "comm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    win::Status s = win::load_machine(write("bad.ini", c.text));
    EXPECT_EQ(s.error(), win::Error::Corrupt);
    EXPECT_NE(s.message().find(c.key), std::string::npos) << s.message();
  }
  // Still the marker set at the top, so none of the failed loads changed the configuration.
  EXPECT_EQ(win::machine().screen_width, 1024);
  EXPECT_FALSE(win::log::enabled("comm"));
}

// Bit 0 says that there is a floppy drive, bits 6 and 7 hold the number of drives less one, and
// bits 9 to 11 the number of serial ports. Two drives therefore give 0x41.
TEST_F(MachineTest, BiosEquipmentWord) {
  struct Case {
    const char* a;
    const char* b;
    // With -1 the count is not set and follows from the configured ports; a port set to "none"
    // does not count. Seven is the most that three bits can hold.
    int serial_count;
    const char* com3;
    unsigned word;
  } cases[] = {
      {"", "", -1, nullptr, 0x0000},
      {"/a", "", -1, nullptr, 0x0001},
      {"/a", "/b", -1, nullptr, 0x0041},
      {"", "", -1, "pty", 3 << 9},       // the highest configured port
      {"", "", -1, "none", 0x0000},
      {"", "", 2, "pty", 2 << 9},        // SerialCount wins
      {"/a", "/b", 7, nullptr, (7 << 9) | 0x41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << c.b << c.serial_count);
    // Without this a COM3 entry from one row would still be there in the next.
    win::reset_machine();
    win::MachineConfig& m = win::machine_mut();
    m.drives[0].root = c.a;
    m.drives[1].root = c.b;
    m.serial_count = c.serial_count;
    if (c.com3) m.ports["COM3"] = c.com3;
    EXPECT_EQ(_bios_equiplist(), c.word);
  }
}

TEST_F(MachineTest, DirectoriesAndFacts) {
  // Paths are shown in upper case and without a trailing backslash, except for a root, where the
  // backslash is part of the path.
  struct Case {
    const char* configured;
    const char* shown;
  } cases[] = {
      {"c:\\windows", "C:\\WINDOWS"},
      {"C:\\Win\\", "C:\\WIN"},
      {"d:\\", "D:\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configured);
    win::machine_mut().windows_dir = c.configured;
    char buf[64];
    UINT len = GetWindowsDirectory(buf, sizeof buf);
    EXPECT_STREQ(buf, c.shown);
    EXPECT_EQ(len, std::strlen(c.shown));
  }
  win::machine_mut().windows_dir = "C:\\WINDOWS";
  win::machine_mut().system_dir = "c:\\windows\\system\\";
  char buf[64];
  // On success the length leaves out the terminator: 10 for C:\WINDOWS and 7 for \SYSTEM.
  EXPECT_EQ(GetSystemDirectory(buf, sizeof buf), 17u);
  EXPECT_STREQ(buf, "C:\\WINDOWS\\SYSTEM");
  char small[4] = "xyz";
  // When the buffer is too small the result includes the terminator, 10 + 1 = 11, and the buffer
  // is left as an empty string.
  EXPECT_EQ(GetWindowsDirectory(small, sizeof small), 11u);  // the size needed
  EXPECT_EQ(small[0], '\0');
  EXPECT_EQ(GetSystemDirectory(nullptr, 0), 18u);

  // The low word holds the Windows version with the major number in the low byte: 3 and 0x0A, or
  // 3.10. The high word holds the DOS version the other way round: 6 and 0x14, or 6.20.
  EXPECT_EQ(GetVersion(), 0x06140A03u);
  EXPECT_EQ(LOBYTE(LOWORD(GetVersion())), 3);
  EXPECT_EQ(GetFreeSpace(0), 16u << 20);
  win::machine_mut().win_flags = WF_PMODE | WF_CPU286 | WF_STANDARD;
  EXPECT_EQ(GetWinFlags() & WF_80x87, 0u);
}

TEST_F(MachineTest, BeepsAreLoggedWithTheClockTime) {
  win::machine_mut().clock_mode = win::ClockMode::Virtual;
  // With automatic advance off, time moves only through advance, which makes the logged times
  // exact.
  win::machine_mut().clock_auto = false;
  win::machine_mut().clock_start_ms = 100;
  // The clock has to be reset after the settings change, or it would not start at 100.
  win::clock::reset_clock();
  MessageBeep(0);
  win::clock::advance(40);
  MessageBeep(0xFFFF);
  Yield();
  auto b = win::beeps();
  // Yield must not add an entry, so two beeps remain, at 100 and 100 + 40.
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0].type, 0);
  EXPECT_EQ(b[0].time_ms, 100u);
  EXPECT_EQ(b[1].type, 0xFFFF);
  EXPECT_EQ(b[1].time_ms, 140u);
  win::reset_system();
  EXPECT_TRUE(win::beeps().empty());
}

}  // namespace
