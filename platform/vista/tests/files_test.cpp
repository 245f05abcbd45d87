/*
 * Tests the engine's stored files through its public calls: schemas are spoilt, files damaged,
 * moved or renamed, and databases locked or addressed by DOS paths, then the status of an open and
 * the readable data are checked. Each test starts from the fixture's fresh database. The damage
 * tests close the writing task first, then loop through reading the good bytes, writing bad ones,
 * opening, closing and putting the good bytes back, so one case does not affect the next.
 */
#include <fstream>
#include <random>

#include "fixture.h"
#include "winplat/machine.h"

namespace vt {
namespace {

// CRC-32 as the engine's files use it.
uint32_t vista_test_crc(const char* p, size_t n) {
  // Works bit by bit rather than through the engine's table, yet gives the same result as crc32
  // with a seed of 0.
  uint32_t c = ~0u;
  for (size_t i = 0; i < n; ++i) {
    c ^= uint8_t(p[i]);
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return ~c;
}

using Files = TempDb;

// Binary mode keeps every byte as stored; a file that cannot be opened comes back as an empty
// string.
std::string slurp(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
// Creates the file if it is absent, which lets the damage test restore one it removed.
void spit(const std::string& p, const std::string& s) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << s;
}

TEST_F(Files, DictionaryWriterRejectsInconsistentSchemas) {
  using namespace vista;
  struct Case {
    const char* what;
    void (*spoil)(Schema&);
  };
  // The numbers index test_schema: files 0 and 1 are data and 2 and 3 are keys, POINT has fields 0
  // to 5, field 1 is the group "pos" and field 5 is the compound "spot".
  const Case cases[] = {
      {"data file out of range", [](Schema& s) { s.records[0].data_file = 9; }},
      {"record in a key file", [](Schema& s) { s.records[0].data_file = 2; }},
      {"key in a data file", [](Schema& s) { s.records[0].fields[0].key_file = 0; }},
      {"component out of range", [](Schema& s) { s.records[1].fields[5].components = {4, 9}; }},
      {"component is a group", [](Schema& s) { s.records[1].fields[5].components = {1}; }},
      {"group past the end", [](Schema& s) { s.records[1].fields[1].group = 9; }},
      {"set owner out of range", [](Schema& s) { s.sets[1].owner = 7; }},
      {"set without members", [](Schema& s) { s.sets[1].members.clear(); }},
      {"no name", [](Schema& s) { s.name.clear(); }},
  };
  for (const Case& c : cases) {
    // A fresh schema per case means that only the one spoilt entry can cause the rejection.
    Schema s = test_schema();
    c.spoil(s);
    EXPECT_EQ(write_dictionary(dir, s).error(), win::Error::InvalidArgument) << c.what;
  }
}

TEST_F(Files, DamagedFilesGiveStatusesAtOpen) {
  VS_TASK& t = tk[0];
  ASSERT_EQ(open(t), 0);
  for (int i = 0; i < 3; ++i) create_person(t, "A");
  // Closing checkpoints, so the damage below hits files that already hold the three records.
  close(t);
  struct Case {
    const char* file;
    int how;  // 0 truncate by 3 bytes, 1 flip a byte near the end, 2 flip the first byte, 3 remove
    int16_t want;
  };
  const Case cases[] = {
      {"tst.dbd", 0, VS_CORRUPT}, {"tst.dbd", 1, VS_CORRUPT},  {"tst.dbd", 3, VS_NOFILE},
      {"tst01.dat", 0, VS_CORRUPT}, {"tst01.dat", 1, VS_CORRUPT}, {"tst01.dat", 2, VS_CORRUPT},
      {"tst01.clf", 0, VS_CORRUPT}, {"tst01.clf", 1, VS_CORRUPT}, {"tst02.clf", 3, VS_NOFILE},
      {"vista.ctb", 1, VS_CORRUPT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " case " + std::to_string(c.how));
    std::string path = dir + "/" + c.file;
    std::string good = slurp(path);
    std::string bad = good;
    // Three bytes fewer leave a data file with a partial last slot, and shorten the entries a key
    // file's checksum covers.
    if (c.how == 0) bad.resize(bad.size() - 3);
    if (c.how == 1) bad[bad.size() - 5] ^= 0x40;
    if (c.how == 2) bad[0] ^= 0x01;
    if (c.how == 3)
      std::filesystem::remove(path);
    else
      spit(path, bad);
    VS_TASK& u = tk[1];
    EXPECT_EQ(open(u), c.want);
    // The fixture's open registers the task before it opens the database, so the task needs
    // closing even when VsOpen fails.
    close(u);
    spit(path, good);
  }
  // A collation table other than the one the keys were built with.
  std::string ctb = slurp(dir + "/vista.ctb");
  std::string other = ctb;
  // The weights start at byte 8 and are indexed by character code.
  other[8 + 'a'] = 'a';  // 'a' no longer weighs as 'A'
  // With its own checksum made right again, the table is intact in itself, so the open must report
  // a mismatch with the database and not corruption.
  uint32_t crc = vista_test_crc(other.data() + 8, 256);
  std::memcpy(other.data() + 8 + 256, &crc, 4);
  spit(dir + "/vista.ctb", other);
  EXPECT_EQ(open(tk[2]), VS_MISMATCH);
  close(tk[2]);
  spit(dir + "/vista.ctb", ctb);
  EXPECT_EQ(open(tk[3]), 0);
}

TEST_F(Files, RandomDamageNeverGivesAWrongDatabase) {
  VS_TASK& t = tk[0];
  ASSERT_EQ(open(t), 0);
  for (int i = 0; i < 20; ++i) {
    create_person(t, ("N" + std::to_string(i)).c_str(), int16_t(i));
    ASSERT_EQ(VsConnect(PEOPLE, &t, 0), 0);
    create_point(t, i, i, i, uint32_t(i));
  }
  const char* files[] = {"tst.dbd", "tst01.dat", "tst02.dat", "tst01.clf", "tst02.clf", "vista.ctb"};
  close(t);
  // The fixed seed repeats the same damage on every run, so the round number in a failure trace is
  // enough to find the case again.
  std::mt19937 rng(5);
  for (int round = 0; round < 150; ++round) {
    std::string path = dir + "/" + files[rng() % 6];
    std::string good = slurp(path), bad = good;
    // About one round in three cuts the file to a shorter length, possibly zero. The others xor
    // one byte with a value from 1 to 255, which is never 0, so the byte does change.
    if (rng() % 3 == 0)
      bad.resize(rng() % bad.size());
    else
      bad[rng() % bad.size()] ^= char(1 + rng() % 255);
    spit(path, bad);
    VS_TASK& u = tk[1];
    int16_t s = open(u);
    SCOPED_TRACE(path + " round " + std::to_string(round));
    if (s == 0) {
      // Only a change the files cannot tell from a good one may open; the data must still be whole.
      int n = 0;
      // Walks the name key from its first entry to its end; each of the 20 people created above
      // must turn up.
      for (int16_t r = VsKeyFirst(K_NAME, &u, 0); r == 0; r = VsKeyNext(K_NAME, &u, 0)) ++n;
      EXPECT_EQ(n, 20);
    } else {
      EXPECT_TRUE(s == VS_CORRUPT || s == VS_MISMATCH || s == VS_NOFILE) << s;
    }
    close(u);
    spit(path, good);
  }
}

TEST_F(Files, ExclusiveOpenKeepsOtherProcessesOut) {
  VS_TASK& t = tk[0];
  ASSERT_EQ(open(t, "x"), 0);
  pid_t pid = fork();
  if (pid == 0) {
    // The child opens a task area of its own instead of using the copy of tk[0] it got from fork.
    VS_TASK c{};
    // The -1 marks a failed setup, so it cannot pass for the expected VS_DBLOCKED.
    int16_t s = VsTaskOpen(&c) == 0 && VsDictDir(dir.c_str(), &c) == 0 ? VsOpen("tst", "o", &c) : -1;
    // _exit leaves without running the fixture's TearDown, which would delete the directory the
    // parent still uses.
    _exit(s == VS_DBLOCKED ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // Checking WIFEXITED first makes a child killed by a signal fail the test as well.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(Files, DatabasesOfATaskAreNumberedByPosition) {
  // A second database in its own directory, opened into the same task.
  std::string dir2 = dir + "/two";
  std::filesystem::create_directory(dir2);
  vista::Schema s = test_schema();
  s.name = "other";
  ASSERT_TRUE(vista::create_database(dir2, s));
  VS_TASK& t = tk[0];
  ASSERT_EQ(open(t, "o"), 0);
  ASSERT_EQ(VsOpenMore((dir2 + "/OTHER").c_str(), &t), 0);  // found without regard to case
  Person p = person("in-two");
  // The last argument picks the database within the task: 0 is "tst", 1 is the one opened second.
  ASSERT_EQ(VsRecCreate(PERSON, &p, sizeof p, &t, 1), 0);
  ASSERT_EQ(VsCloseDb(&t, 0), 0);
  // The second database is now number 0.
  ASSERT_EQ(VsRecFirst(PERSON, &t, 0), 0);
  EXPECT_EQ(cur_name(t), "in-two");
  // Only one database is left, so number 1 no longer names anything.
  EXPECT_EQ(VsRecFirst(PERSON, &t, 1), VS_BADDB);
  ASSERT_EQ(VsCloseDb(&t, 0), 0);
  EXPECT_EQ(VsOpen("missing", "o", &t), VS_NOFILE);
  EXPECT_EQ(VsOpen("tst", "q", &t), VS_BADARG);
}

TEST_F(Files, MappedFileNumbersOpenElsewhere) {
  // File 1 (tst02.dat) of "tst" moved under another name: the mapping finds it.
  VS_TASK& t = tk[0];
  ASSERT_EQ(open(t), 0);
  create_point(t, 1, 2, 3, 4);
  close(t);
  std::filesystem::rename(dir + "/tst02.dat", dir + "/moved.dat");
  VS_TASK& u = tk[1];
  // Failing without the mapping first shows that the later success comes from VsMapFile.
  EXPECT_EQ(open(u), VS_NOFILE);
  // The 1 counts from 0 through the schema's file list, so it means tst02.dat.
  ASSERT_EQ(VsMapFile("tst", 1, (dir + "/moved.dat").c_str(), &u), 0);
  ASSERT_EQ(VsOpen("tst", "x", &u), 0);
  // The only POINT was stored in the moved file, so finding it shows that moved.dat was read.
  ASSERT_EQ(VsRecFirst(POINT, &u, 0), 0);
}

TEST_F(Files, FilesInstalledInAnotherCaseAreTheDatabasesOwn) {
  VS_TASK& t = tk[0];
  ASSERT_EQ(open(t), 0);
  create_person(t, "first");
  close(t);
  // Every file of the database spelt as an installer may have left it.
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::string name = e.path().filename().string(), upper = name;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    std::filesystem::rename(e.path(), dir + "/" + upper);
  }
  win::reset_machine();
  // Drive C now stands for the temporary directory, so "C:\" below leads to the renamed files.
  win::machine_mut().drives['C' - 'A'].root = dir;
  VS_TASK& u = tk[1];
  ASSERT_EQ(VsTaskOpen(&u), 0);
  // Opened by hand because the fixture's open passes a Linux path; registering the task lets
  // TearDown close it if an assertion ends the test early.
  tasks.push_back(&u);
  ASSERT_EQ(VsDictDir("C:\\", &u), 0);
  ASSERT_EQ(VsOpen("tst", "x", &u), 0);
  ASSERT_EQ(VsRecFirst(PERSON, &u, 0), 0);
  EXPECT_EQ(cur_name(u), "first");
  create_person(u, "second");
  close(u);
  // The changes went into the installed files: no second spelling beside them.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file()) names.push_back(e.path().filename().string());
  for (const std::string& n : names) {
    std::string upper = n;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    // A file newly created under its lower-case name would differ from its upper-case form and
    // fail here.
    EXPECT_EQ(n, upper);
  }
  VS_TASK& v = tk[2];
  ASSERT_EQ(open(v, "o"), 0);  // Linux path, names in lower case
  ASSERT_EQ(VsRecFirst(PERSON, &v, 0), 0);
  // The second record exists only if the write made through the DOS path reached these same files.
  ASSERT_EQ(VsRecNext(PERSON, &v, 0), 0);
  EXPECT_EQ(cur_name(v), "second");
  win::reset_machine();
}

TEST_F(Files, DosPathsGoThroughTheDrives) {
  std::string sub = dir + "/Data";
  std::filesystem::create_directory(sub);
  ASSERT_TRUE(vista::create_database(sub, test_schema()));
  win::reset_machine();
  win::machine_mut().drives['C' - 'A'].root = dir;
  VS_TASK& t = tk[0];
  ASSERT_EQ(VsTaskOpen(&t), 0);
  tasks.push_back(&t);
  // The directory was created as "Data", so this also needs a match without regard to case.
  ASSERT_EQ(VsDictDir("C:\\DATA\\", &t), 0);
  EXPECT_EQ(VsOpen("TST", "x", &t), 0);
  ASSERT_EQ(VsCloseDb(&t, 0), 0);
  // This name carries its own drive and directory, whereas "TST" above was looked up through
  // VsDictDir.
  EXPECT_EQ(VsOpen("C:\\data\\tst", "o", &t), 0);
  close(t);
  win::reset_machine();
}

}  // namespace
}  // namespace vt
