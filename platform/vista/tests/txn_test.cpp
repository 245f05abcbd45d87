#include <csignal>
#include <random>

#include "fixture.h"

namespace vt {
namespace {

using Transactions = TempDb;

// Names reachable through the name key, in key order.
std::string by_key(VS_TASK& t) {
  std::string out;
  for (int16_t s = VsKeyFirst(K_NAME, &t, 0); s == 0; s = VsKeyNext(K_NAME, &t, 0)) {
    Person p{};
    EXPECT_EQ(VsRecRead(&p, sizeof p, &t, 0), 0);
    out += std::string(p.name, strnlen(p.name, sizeof p.name)) + ",";
  }
  return out;
}

TEST_F(Transactions, CommitIsDurableAbortUndoes) {
  VS_TASK& t = tk[0];
  ASSERT_EQ(open(t), 0);
  uint32_t a = create_person(t, "A", 1);  // outside a transaction: its own commit
  EXPECT_EQ(VsTxEnd(&t), VS_NOTX);
  EXPECT_EQ(VsTxAbort(&t), VS_NOTX);

  ASSERT_EQ(VsTxBegin("001", &t), 0);
  EXPECT_EQ(VsTxBegin("002", &t), VS_TXOPEN);
  create_person(t, "B", 2);
  ASSERT_EQ(VsTxEnd(&t), 0);

  ASSERT_EQ(VsTxBegin("002", &t), 0);
  create_person(t, "C", 3);
  ASSERT_EQ(VsSetCur(a, &t, 0), 0);
  ASSERT_EQ(VsOwnerFromCur(PLACES, &t, 0), 0);
  create_point(t, 0, 1, 1, 5);
  ASSERT_EQ(VsConnect(PLACES, &t, 0), 0);
  ASSERT_EQ(VsSetCur(a, &t, 0), 0);
  int16_t age = 99;
  ASSERT_EQ(VsFieldWrite(F_AGE, &age, sizeof age, &t, 0), 0);
  EXPECT_EQ(VsCloseDb(&t, 0), VS_TASKBUSY);
  ASSERT_EQ(VsTxAbort(&t), 0);
  // Currency is reset, created records are gone, changed ones are back.
  EXPECT_EQ(cur(t), 0u);
  EXPECT_EQ(VsMemberFirst(PLACES, &t, 0), VS_NOOWNER);
  EXPECT_EQ(by_key(t), "A,B,");
  EXPECT_EQ(VsRecFirst(POINT, &t, 0), VS_NOTFOUND);
  ASSERT_EQ(VsSetCur(a, &t, 0), 0);
  ASSERT_EQ(VsFieldRead(F_AGE, &age, sizeof age, &t, 0), 0);
  EXPECT_EQ(age, 1);
  ASSERT_EQ(VsOwnerFromCur(PLACES, &t, 0), 0);
  uint32_t n = 9;
  ASSERT_EQ(VsMemberCount(PLACES, &n, &t, 0), 0);
  EXPECT_EQ(n, 0u);

  close(t);
  VS_TASK& t2 = tk[1];
  ASSERT_EQ(open(t2), 0);
  EXPECT_EQ(by_key(t2), "A,B,");
}

TEST_F(Transactions, FullDiskAnswers900AndChangesNothing) {
  VS_TASK& t = tk[0];
  win::FaultEnv fault(win::posix_env());
  win::set_env(&fault);
  ASSERT_EQ(open(t), 0);
  create_person(t, "A");
  fault.space_left_bytes = 10;
  Person p = person("B");
  EXPECT_EQ(VsRecCreate(PERSON, &p, sizeof p, &t, 0), VS_DISKFULL);
  EXPECT_EQ(VsRecFirst(PERSON, &t, 0), 0);
  EXPECT_EQ(VsRecNext(PERSON, &t, 0), VS_NOTFOUND);
  // Inside a transaction the failing call is undone and the transaction stays open.
  fault.space_left_bytes = -1;
  ASSERT_EQ(VsTxBegin("003", &t), 0);
  create_person(t, "C");
  fault.space_left_bytes = 10;
  EXPECT_EQ(VsRecCreate(PERSON, &p, sizeof p, &t, 0), VS_DISKFULL);
  fault.space_left_bytes = -1;
  ASSERT_EQ(VsTxEnd(&t), 0);
  EXPECT_EQ(by_key(t), "A,C,");
  // A commit that meets a full disk leaves the transaction open, to be aborted.
  ASSERT_EQ(VsTxBegin("004", &t), 0);
  create_person(t, "D");
  fault.space_left_bytes = 0;
  EXPECT_EQ(VsTxEnd(&t), VS_DISKFULL);
  fault.space_left_bytes = -1;
  ASSERT_EQ(VsTxAbort(&t), 0);
  EXPECT_EQ(by_key(t), "A,C,");
  close(t);
  win::set_env(nullptr);
  ASSERT_EQ(open(tk[1]), 0);
  EXPECT_EQ(by_key(tk[1]), "A,C,");
}

TEST_F(Transactions, ReopenOnAFullDiskKeepsTheJournal) {
  {
    // A writer that dies before its checkpoint leaves its commits in the journal.
    win::FaultEnv fault(win::posix_env());
    win::set_env(&fault);
    ASSERT_EQ(open(tk[0]), 0);
    create_person(tk[0], "A");
    create_person(tk[0], "B");
    for (int16_t age = 1; age <= 3; ++age) ASSERT_EQ(VsFieldWrite(F_AGE, &age, sizeof age, &tk[0], 0), 0);
    fault.crash_after_writes = 0;
    EXPECT_EQ(VsTaskClose(&tk[0]), VS_IOERROR);
    std::erase(tasks, &tk[0]);
    win::set_env(nullptr);
  }
  win::FaultEnv full(win::posix_env());
  full.space_left_bytes = 0;
  win::set_env(&full);
  ASSERT_EQ(open(tk[1]), 0);  // its checkpoint fails, the journal stays
  Person p = person("C");
  EXPECT_EQ(VsRecCreate(PERSON, &p, sizeof p, &tk[1], 0), VS_DISKFULL);
  full.space_left_bytes = -1;
  create_person(tk[1], "D");  // goes after the journal's commits, not over them
  // A transaction cut short by a crash must not pass for one of the journal's older commits.
  ASSERT_EQ(VsTxBegin("005", &tk[1]), 0);
  create_person(tk[1], "E");
  full.crash_after_writes = 0;
  (void)VsTaskClose(&tk[1]);
  std::erase(tasks, &tk[1]);
  win::set_env(nullptr);
  ASSERT_EQ(open(tk[2]), 0);
  std::string names;
  for (int16_t s = VsRecFirst(PERSON, &tk[2], 0); s == 0; s = VsRecNext(PERSON, &tk[2], 0))
    names += cur_name(tk[2]);
  EXPECT_EQ(names, "ABD");
}

// The workload of the crash tests: transaction i creates person "Pi" with a point connected to
// it and rewrites person 0's age to i, so a half-applied transaction shows in keys, sets or data.
int16_t run_workload(VS_TASK& t, int from, int to) {
  for (int i = from; i < to; ++i) {
    if (int16_t s = VsTxBegin("010", &t); s) return s;
    char name[16];
    std::snprintf(name, sizeof name, "P%d", i % 100000);
    Person p = person(name, int16_t(i));
    int16_t s = VsRecCreate(PERSON, &p, sizeof p, &t, 0);
    if (!s) s = VsOwnerFromCur(PLACES, &t, 0);
    Point pt{uint32_t(i), double(i), double(-i), i};
    if (!s) s = VsRecCreate(POINT, &pt, sizeof pt, &t, 0);
    if (!s) s = VsConnect(PLACES, &t, 0);
    if (!s && i > 0) {
      uint32_t first = 1;
      s = VsSetCur(first, &t, 0);
      int16_t age = int16_t(i);
      if (!s) s = VsFieldWrite(F_AGE, &age, sizeof age, &t, 0);
    }
    if (!s) s = VsTxEnd(&t);
    if (s) {
      (void)VsTxAbort(&t);
      return s;
    }
  }
  return 0;
}

// Checks that the database holds exactly transactions 0..n-1 for some n and answers n.
int check_consistent(VS_TASK& t) {
  int n = 0;
  for (int16_t s = VsRecFirst(PERSON, &t, 0); s == 0; s = VsRecNext(PERSON, &t, 0)) ++n;
  for (int i = 0; i < n; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "P%d", i % 100000);
    Person q = person(name);
    EXPECT_EQ(VsKeyFind(K_NAME, q.name, sizeof q.name, &t, 0), 0) << name;
    int16_t age = -1;
    EXPECT_EQ(VsFieldRead(F_AGE, &age, sizeof age, &t, 0), 0);
    if (i > 0) {
      EXPECT_EQ(age, i);
    }
    EXPECT_EQ(VsOwnerFromCur(PLACES, &t, 0), 0);
    uint32_t c = 0;
    EXPECT_EQ(VsMemberCount(PLACES, &c, &t, 0), 0);
    EXPECT_EQ(c, 1u) << name;
    EXPECT_EQ(VsMemberFirst(PLACES, &t, 0), 0);
    Point pt{};
    EXPECT_EQ(VsRecRead(&pt, sizeof pt, &t, 0), 0);
    EXPECT_EQ(pt.code, uint32_t(i));
    Spot sp{i, double(i), double(-i)};
    EXPECT_EQ(VsKeyFind(K_SPOT, &sp, sizeof sp, &t, 0), 0);
  }
  if (n > 0) {
    EXPECT_EQ(VsSetCur(1, &t, 0), 0);
    int16_t age = -1;
    EXPECT_EQ(VsFieldRead(F_AGE, &age, sizeof age, &t, 0), 0);
    EXPECT_EQ(age, n - 1);
  }
  int points = 0;
  for (int16_t s = VsKeyFirst(K_SPOT, &t, 0); s == 0; s = VsKeyNext(K_SPOT, &t, 0)) ++points;
  EXPECT_EQ(points, n);
  return n;
}

TEST_F(Transactions, CrashAtEveryWriteLeavesWholeTransactions) {
  // Crash after k writes, for every k through a workload and its checkpoint at close.
  for (int k = 0; k < 40; ++k) {
    SCOPED_TRACE("crash after write " + std::to_string(k));
    ASSERT_TRUE(vista::create_database(dir, test_schema()));
    {
      win::FaultEnv fault(win::posix_env());
      win::set_env(&fault);
      VS_TASK& t = tk[0];
      ASSERT_EQ(open(t), 0);
      ASSERT_EQ(run_workload(t, 0, 3), 0);
      fault.crash_after_writes = k;
      (void)run_workload(t, 3, 8);
      (void)VsTaskClose(&t);  // its checkpoint also meets the crash
      std::erase(tasks, &t);
      win::set_env(nullptr);
    }
    VS_TASK& r = tk[1];
    ASSERT_EQ(open(r), 0);
    int n = check_consistent(r);
    EXPECT_GE(n, 3);
    close(r);
    if (HasFailure()) break;
  }
}

TEST_F(Transactions, FailedWritesAreUndoneAndTheDatabaseGoesOn) {
  // One failed write at the kth place; the writer aborts, then carries on without faults.
  for (int k = 1; k < 22; ++k) {
    SCOPED_TRACE("write " + std::to_string(k) + " fails");
    ASSERT_TRUE(vista::create_database(dir, test_schema()));
    win::FaultEnv fault(win::posix_env());
    win::set_env(&fault);
    VS_TASK& t = tk[0];
    ASSERT_EQ(open(t), 0);
    ASSERT_EQ(run_workload(t, 0, 2), 0);
    fault.fail_write_at = k;
    int16_t s = run_workload(t, 2, 6);
    EXPECT_TRUE(s == 0 || s == VS_IOERROR) << s;
    fault.fail_write_at = 0;
    int n = check_consistent(t);
    EXPECT_EQ(n < 6, s != 0);
    ASSERT_EQ(run_workload(t, n, n + 2), 0);
    EXPECT_EQ(check_consistent(t), n + 2);
    close(t);
    win::set_env(nullptr);
    ASSERT_EQ(open(tk[1]), 0);
    EXPECT_EQ(check_consistent(tk[1]), n + 2);
    close(tk[1]);
    if (HasFailure()) break;
  }
}

TEST_F(Transactions, KilledWritersLeaveConsistentDatabases) {
  std::mt19937 rng(7);
  int last = 0;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    pid_t pid = fork();
    if (pid == 0) {
      VS_TASK c{};
      if (VsTaskOpen(&c) || VsDictDir(dir.c_str(), &c) || VsOpen("tst", "x", &c)) _exit(2);
      int n = 0;
      for (int16_t s = VsRecFirst(PERSON, &c, 0); s == 0; s = VsRecNext(PERSON, &c, 0)) ++n;
      (void)run_workload(c, n, n + 100000);
      _exit(0);
    }
    usleep(useconds_t(2000 + rng() % 20000));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;
    VS_TASK& r = tk[0];
    ASSERT_EQ(open(r), 0);
    int n = check_consistent(r);
    EXPECT_GE(n, last);  // committed transactions stay
    last = n;
    close(r);
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace vt
