// The engine against SQLite (the reference) on the access paths the system uses, in one run:
// inserts with two keys in transactions of 100, keyed lookups, a range scan from a sentinel, a
// set walk of 1000 members and the latency of a small commit. Prints time per operation of each
// and the ratio SQLite / engine (above 1: the engine is faster).
//
// With --soak N, runs N rounds of a writer killed with SIGKILL at a random moment instead, and
// checks after each that the database is whole and holds only whole transactions.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "vista/schema.h"
#include "vista/vista.h"

namespace {

// These numbers follow the order in bench_schema: OWNER and ITEM are records 0 and 1, K_A and
// K_NAME fields 0 and 2 of ITEM. Reordering the schema means changing them too.
constexpr uint16_t OWNER = 10000, ITEM = 10001, ITEMS = 20000;
constexpr uint16_t K_A = 1000, K_NAME = 1002;
// kRecords must stay a multiple of kBatch, since the insert loops always fill whole batches.
constexpr int kRecords = 100000, kBatch = 100, kMembers = 1000;

#pragma pack(push, 1)
// Packed to 4 + 8 + 16 = 28 bytes, with the fields in schema order, because the struct is handed
// to the engine as the raw record.
struct Item {
  int32_t a;
  double b;
  char name[16];
};
#pragma pack(pop)

// The small numbers are positions in the lists: OWNER lies in file 0, ITEM in file 1, both keys in
// file 2, and the set joins owner record 0 to member record 1.
vista::Schema bench_schema() {
  using namespace vista;
  Schema s;
  s.name = "bench";
  s.files = {{"bench01.dat", FileKind::Data}, {"bench02.dat", FileKind::Data}, {"bench01.clf", FileKind::Key}};
  s.records = {{"OWNER", 0, {{"n", FieldType::I32, 1, KeyKind::None, 0, 0, {}}}},
               {"ITEM", 1,
                {{"a", FieldType::I32, 1, KeyKind::Key, 2, 0, {}},
                 {"b", FieldType::F64, 1, KeyKind::None, 0, 0, {}},
                 {"name", FieldType::Char, 16, KeyKind::Key, 2, 0, {}}}}};
  s.sets = {{"ITEMS", 0, {1}, SetOrder::Append, 0}};
  return s;
}

// The same i always gives the same item, so both engines store equal data and probes can be
// recomputed instead of read back.
Item make_item(int i) {
  Item it{};
  // The unsigned product wraps at 2^32 and the result lies in -500000 to 499999. For i = 1,
  // 2654435761 % 1000000 = 435761, which gives -64239.
  it.a = int32_t((uint32_t(i) * 2654435761u) % 1000000) - 500000;
  it.b = i * 0.5;
  // 7919 shares no factor with 100000, so the first 100000 items get different names in scattered
  // order.
  std::snprintf(it.name, sizeof it.name, "Name%07d", (i * 7919) % kRecords);
  return it;
}

std::string g_root;

// Inputs drawn before the timed loops, the same for both engines.
constexpr int kProbes = 4096;
struct Probes {
  int32_t a[kProbes];
  char name[kProbes][16];
  Probes() {
    std::mt19937 rng(1);
    for (int i = 0; i < kProbes; ++i) {
      // Taken from an item that was inserted, so every lookup must succeed; the lookup benchmarks
      // abort otherwise.
      a[i] = make_item(int(rng() % kRecords)).a;
      // The engine is passed all 16 bytes, so those after the text must be defined.
      std::memset(name[i], 0, 16);
      // Five digits against the seven of a stored name, so a sentinel never equals an entry. The
      // small 'n' relies on names being compared without regard to case.
      std::snprintf(name[i], 16, "name%05d", int(rng() % 99000 / 10));
    }
  }
};
const Probes& probes() {
  // Built at the first call, which each benchmark makes before its timed loop.
  static Probes p;
  return p;
}

// ---- the engine ----

struct Engine {
  VS_TASK t{};
  uint32_t owner = 0;
  // The calls must run in this order, and && stops at the first failure. With fresh false an
  // existing database is opened as it was left.
  bool open(const std::string& dir, bool fresh) {
    if (fresh && !vista::create_database(dir, bench_schema())) return false;
    return VsTaskOpen(&t) == 0 && VsDictDir(dir.c_str(), &t) == 0 && VsOpen("bench", "x", &t) == 0;
  }
  ~Engine() { VsTaskClose(&t); }
};

// Both are set by the insert benchmarks and used by the later ones, so the inserts must run first.
Engine* g_engine = nullptr;
sqlite3* g_sql = nullptr;

void engine_fill() {
  std::string dir = g_root + "/engine";
  std::filesystem::create_directories(dir);
  g_engine = new Engine;
  if (!g_engine->open(dir, true)) std::abort();
  VS_TASK* t = &g_engine->t;
  int32_t zero = 0;
  VsRecCreate(OWNER, &zero, sizeof zero, t, 0);
  // The address is kept so that later benchmarks can return to this owner without searching for
  // it.
  VsCurAddr(&g_engine->owner, t, 0);
}

void BM_Insert_Engine(benchmark::State& state) {
  for (auto _ : state) {
    // Database creation falls within the timed loop, as opening the file and creating the table do
    // on the SQLite side.
    engine_fill();
    VS_TASK* t = &g_engine->t;
    // Sets the owner that VsConnect attaches each new item to.
    VsOwnerFromAddr(ITEMS, g_engine->owner, t, 0);
    for (int i = 0; i < kRecords; i += kBatch) {
      VsTxBegin("001", t);
      for (int j = i; j < i + kBatch; ++j) {
        Item it = make_item(j);
        if (VsRecCreate(ITEM, &it, sizeof it, t, 0)) std::abort();
        // The first 1000 items become members, the number the set walks insist on.
        if (j < kMembers) VsConnect(ITEMS, t, 0);
      }
      if (VsTxEnd(t)) std::abort();
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

void sql_exec(const char* q) {
  char* err = nullptr;
  if (sqlite3_exec(g_sql, q, nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", err);
    std::abort();
  }
}

void BM_Insert_Sqlite(benchmark::State& state) {
  for (auto _ : state) {
    std::string dir = g_root + "/sqlite";
    std::filesystem::create_directories(dir);
    if (sqlite3_open((dir + "/bench.db").c_str(), &g_sql) != SQLITE_OK) std::abort();
    // With these settings SQLite syncs its log at every commit, so the timings include making each
    // transaction durable.
    sql_exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
    // The indexes on a and name stand for the engine's two keys, and the one on (owner, seq) for
    // its ordered set.
    sql_exec("CREATE TABLE item(id INTEGER PRIMARY KEY, a INTEGER, b REAL, name TEXT COLLATE NOCASE,"
             " owner INTEGER, seq INTEGER);"
             "CREATE INDEX item_a ON item(a); CREATE INDEX item_name ON item(name);"
             "CREATE INDEX item_owner ON item(owner, seq);");
    sqlite3_stmt* ins;
    sqlite3_prepare_v2(g_sql, "INSERT INTO item(a, b, name, owner, seq) VALUES(?,?,?,?,?)", -1, &ins, nullptr);
    for (int i = 0; i < kRecords; i += kBatch) {
      sql_exec("BEGIN");
      for (int j = i; j < i + kBatch; ++j) {
        Item it = make_item(j);
        sqlite3_bind_int(ins, 1, it.a);
        sqlite3_bind_double(ins, 2, it.b);
        // SQLITE_STATIC makes SQLite use the buffer in place, so it must stay unchanged until the
        // step below is done.
        sqlite3_bind_text(ins, 3, it.name, -1, SQLITE_STATIC);
        if (j < kMembers) {
          sqlite3_bind_int(ins, 4, 1);
          sqlite3_bind_int(ins, 5, j);
        } else {
          // A reset keeps the old bindings. Without these nulls, the items after the first 1000
          // would still carry owner 1.
          sqlite3_bind_null(ins, 4);
          sqlite3_bind_null(ins, 5);
        }
        if (sqlite3_step(ins) != SQLITE_DONE) std::abort();
        sqlite3_reset(ins);
      }
      sql_exec("COMMIT");
    }
    sqlite3_finalize(ins);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

void BM_Lookup_Engine(benchmark::State& state) {
  VS_TASK* t = &g_engine->t;
  const Probes& pr = probes();
  int i = 0;
  for (auto _ : state) {
    int32_t a = pr.a[i++ % kProbes];
    if (VsKeyFind(K_A, &a, sizeof a, t, 0)) std::abort();
    Item got;
    // Reads the record that the key search has just made current.
    VsRecRead(&got, sizeof got, t, 0);
    benchmark::DoNotOptimize(got);
  }
}

void BM_Lookup_Sqlite(benchmark::State& state) {
  sqlite3_stmt* q;
  sqlite3_prepare_v2(g_sql, "SELECT a, b, name FROM item WHERE a = ? LIMIT 1", -1, &q, nullptr);
  const Probes& pr = probes();
  int i = 0;
  for (auto _ : state) {
    sqlite3_bind_int(q, 1, pr.a[i++ % kProbes]);
    if (sqlite3_step(q) != SQLITE_ROW) std::abort();
    benchmark::DoNotOptimize(sqlite3_column_double(q, 1));
    // The statement must be reset before a new value can be bound to it.
    sqlite3_reset(q);
  }
  sqlite3_finalize(q);
}

// 100 entries in name order from a sentinel.
void BM_RangeScan_Engine(benchmark::State& state) {
  VS_TASK* t = &g_engine->t;
  const Probes& pr = probes();
  int n = 0;
  for (auto _ : state) {
    // The result is ignored because the sentinel itself is not stored; the search only sets the
    // place from which VsKeyNext goes on.
    VsKeyFind(K_NAME, pr.name[n++ % kProbes], 16, t, 0);
    for (int i = 0; i < 100; ++i) {
      // The scan ends early when no entries are left.
      if (VsKeyNext(K_NAME, t, 0)) break;
      char name[16];
      VsKeyValue(name, sizeof name, t, 0);
      benchmark::DoNotOptimize(name);
    }
  }
}

void BM_RangeScan_Sqlite(benchmark::State& state) {
  sqlite3_stmt* q;
  sqlite3_prepare_v2(g_sql, "SELECT name FROM item WHERE name > ? ORDER BY name LIMIT 100", -1, &q, nullptr);
  const Probes& pr = probes();
  int n = 0;
  for (auto _ : state) {
    sqlite3_bind_text(q, 1, pr.name[n++ % kProbes], -1, SQLITE_STATIC);
    while (sqlite3_step(q) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_text(q, 0));
    sqlite3_reset(q);
  }
  sqlite3_finalize(q);
}

void BM_SetWalk_Engine(benchmark::State& state) {
  VS_TASK* t = &g_engine->t;
  for (auto _ : state) {
    // Done afresh in each pass, so that every walk starts from the same owner.
    VsOwnerFromAddr(ITEMS, g_engine->owner, t, 0);
    int n = 0;
    for (int16_t s = VsMemberFirst(ITEMS, t, 0); s == 0; s = VsMemberNext(ITEMS, t, 0)) {
      Item it;
      VsRecRead(&it, sizeof it, t, 0);
      benchmark::DoNotOptimize(it);
      ++n;
    }
    // A walk that misses members would look fast, so a wrong count stops the run.
    if (n != kMembers) std::abort();
  }
}

void BM_SetWalk_Sqlite(benchmark::State& state) {
  sqlite3_stmt* q;
  sqlite3_prepare_v2(g_sql, "SELECT a, b, name FROM item WHERE owner = 1 ORDER BY seq", -1, &q, nullptr);
  for (auto _ : state) {
    int n = 0;
    while (sqlite3_step(q) == SQLITE_ROW) {
      benchmark::DoNotOptimize(sqlite3_column_int(q, 0));
      ++n;
    }
    sqlite3_reset(q);
    if (n != kMembers) std::abort();
  }
  sqlite3_finalize(q);
}

void BM_Commit_Engine(benchmark::State& state) {
  VS_TASK* t = &g_engine->t;
  // Makes the owner record current; the field write in the loop then changes its n, field 0 of
  // record 0.
  VsSetCur(g_engine->owner, t, 0);
  int32_t v = 0;
  for (auto _ : state) {
    VsTxBegin("002", t);
    // A new value each time, so every transaction has a real change to commit.
    ++v;
    VsFieldWrite(0, &v, sizeof v, t, 0);
    if (VsTxEnd(t)) std::abort();
  }
}

void BM_Commit_Sqlite(benchmark::State& state) {
  sqlite3_stmt* q;
  // Row 1 is the first one inserted, because SQLite numbers the rows of an empty table from 1.
  sqlite3_prepare_v2(g_sql, "UPDATE item SET b = ? WHERE id = 1", -1, &q, nullptr);
  int v = 0;
  for (auto _ : state) {
    sql_exec("BEGIN");
    sqlite3_bind_int(q, 1, ++v);
    sqlite3_step(q);
    sqlite3_reset(q);
    sql_exec("COMMIT");
  }
  sqlite3_finalize(q);
}

// Collects the time per operation of each benchmark and prints the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // The time is per iteration in the benchmark's own unit: milliseconds for the inserts,
    // nanoseconds for the rest. Both sides of a path must share a unit for the ratio to mean
    // anything.
    for (const Run& r : runs) m_times[r.benchmark_name()] = r.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-10s %14s %14s %8s\n", "path", "engine", "sqlite", "ratio");
    for (const char* path : {"Insert", "Lookup", "RangeScan", "SetWalk", "Commit"}) {
      double e = find(std::string("BM_") + path + "_Engine"), s = find(std::string("BM_") + path + "_Sqlite");
      // A path left out by a filter has time 0; the test then prints a ratio of 0.00 instead of
      // dividing by it.
      std::printf("%-10s %14.1f %14.1f %8.2f\n", path, e, s, e > 0 ? s / e : 0.0);
    }
  }

 private:
  double find(const std::string& prefix) {
    // Matched by prefix because the reported name can carry a suffix, such as "/iterations:1" for
    // the inserts.
    for (auto& [name, t] : m_times)
      if (name.rfind(prefix, 0) == 0) return t;
    return 0;
  }
  std::map<std::string, double> m_times;
};

// ---- soak: killed writers ----

int soak(int rounds) {
  std::string dir = g_root + "/soak";
  std::filesystem::create_directories(dir);
  if (!vista::create_database(dir, bench_schema())) return 1;
  // The fixed seed repeats the same delays, but where in its work the writer is hit still depends
  // on scheduling.
  std::mt19937 rng(11);
  int last = 0, bad = 0;
  for (int round = 0; round < rounds; ++round) {
    pid_t pid = fork();
    if (pid == 0) {
      Engine e;
      // Opens what the last killed writer left, so each round also tests recovery from the one
      // before. _exit keeps the child from running the parent's cleanup.
      if (!e.open(dir, false)) _exit(2);
      int n = 0;
      // Counting the records lets the numbering go on where the last surviving transaction ended.
      for (int16_t s = VsRecFirst(ITEM, &e.t, 0); s == 0; s = VsRecNext(ITEM, &e.t, 0)) ++n;
      // A result other than 0 means no owner exists yet, as in the first round or after a kill
      // before it was stored. Either way an owner is current for VsOwnerFromCur.
      if (VsRecFirst(OWNER, &e.t, 0)) {
        int32_t z = 0;
        VsRecCreate(OWNER, &z, sizeof z, &e.t, 0);
      }
      VsOwnerFromCur(ITEMS, &e.t, 0);
      // There is no end condition: the writer stops only when the parent kills it.
      for (int i = n;; i += 10) {
        VsTxBegin("003", &e.t);
        for (int j = i; j < i + 10; ++j) {
          Item it = make_item(j);
          // Replaces make_item's value with the record's place in the sequence, which the parent
          // checks along the set.
          it.b = j;
          VsRecCreate(ITEM, &it, sizeof it, &e.t, 0);
          VsConnect(ITEMS, &e.t, 0);
        }
        VsTxEnd(&e.t);
      }
    }
    // Waits between 1000 and 30999 microseconds, so the kill can fall during opening as well as
    // during a commit.
    usleep(useconds_t(1000 + rng() % 30000));
    kill(pid, SIGKILL);
    int status;
    // The writer must be gone before the parent opens the same files.
    waitpid(pid, &status, 0);
    // Local to the round, so its destructor closes the database before the next fork, also after a
    // failed open.
    Engine e;
    if (!e.open(dir, false)) {
      std::printf("round %d: reopen failed\n", round);
      ++bad;
      continue;
    }
    // Whole transactions of ten; the set, the keys and the records agree.
    int n = 0, keyed = 0;
    uint32_t members = 0;
    for (int16_t s = VsRecFirst(ITEM, &e.t, 0); s == 0; s = VsRecNext(ITEM, &e.t, 0)) ++n;
    for (int16_t s = VsKeyFirst(K_A, &e.t, 0); s == 0; s = VsKeyNext(K_A, &e.t, 0)) ++keyed;
    if (VsRecFirst(OWNER, &e.t, 0) == 0 && VsOwnerFromCur(ITEMS, &e.t, 0) == 0)
      VsMemberCount(ITEMS, &members, &e.t, 0);
    int walked = 0;
    for (int16_t s = VsMemberFirst(ITEMS, &e.t, 0); s == 0; s = VsMemberNext(ITEMS, &e.t, 0)) {
      Item it;
      VsRecRead(&it, sizeof it, &e.t, 0);
      // Members must come in the order they were connected. A gap or swap ends the walk, and
      // walked then differs from n.
      if (it.b != walked) break;
      ++walked;
    }
    // Five ways to fail: part of a transaction, a key or member count that differs from the
    // records, a broken sequence, or fewer records than before. After a round with 40 records, 37
    // would fail twice and 30 for the loss alone.
    if (n % 10 || keyed != n || int(members) != n || walked != n || n < last) {
      std::printf("round %d: records %d keyed %d members %u walked %d (before %d)\n", round, n, keyed,
                  members, walked, last);
      ++bad;
    }
    last = n;
  }
  std::printf("soak: %d kills, %d inconsistent, %d records at the end\n", rounds, bad, last);
  return bad ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  char tmpl[] = "/tmp/vista-bench-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so the template must be a writable array.
  if (!mkdtemp(tmpl)) return 1;
  g_root = tmpl;
  int rc = 0;
  if (argc >= 3 && std::strcmp(argv[1], "--soak") == 0) {
    rc = soak(std::atoi(argv[2]));
  } else {
    // Benchmarks run in the order of registration, and the inserts create the data for all the
    // others. One iteration keeps them from loading the same directories twice.
    benchmark::RegisterBenchmark("BM_Insert_Engine", BM_Insert_Engine)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Insert_Sqlite", BM_Insert_Sqlite)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Lookup_Engine", BM_Lookup_Engine);
    benchmark::RegisterBenchmark("BM_Lookup_Sqlite", BM_Lookup_Sqlite);
    benchmark::RegisterBenchmark("BM_RangeScan_Engine", BM_RangeScan_Engine);
    benchmark::RegisterBenchmark("BM_RangeScan_Sqlite", BM_RangeScan_Sqlite);
    benchmark::RegisterBenchmark("BM_SetWalk_Engine", BM_SetWalk_Engine);
    benchmark::RegisterBenchmark("BM_SetWalk_Sqlite", BM_SetWalk_Sqlite);
    benchmark::RegisterBenchmark("BM_Commit_Engine", BM_Commit_Engine);
    benchmark::RegisterBenchmark("BM_Commit_Sqlite", BM_Commit_Sqlite);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Both databases are closed before their directory is removed below.
    delete g_engine;
    if (g_sql) sqlite3_close(g_sql);
  }
  std::filesystem::remove_all(g_root);
  return rc;
}
