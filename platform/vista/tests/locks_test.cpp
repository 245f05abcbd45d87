/*
 * Tests locks on record types, sets and keys, the opening modes that go with them, and user
 * identifiers, first between two tasks of one process and then between processes. Usually task t
 * takes a lock, u or a forked child asks for one on the same item, and the returned status and
 * recorded kind show who holds what. Both sides must have the database open before a lock conflict
 * can be set up. Forked children report to the parent only through pipes and their exit status.
 */
#include "fixture.h"

namespace vt {
namespace {

using Locks = TempDb;

// The '?' start value is no lock kind, so a call that leaves k unfilled cannot pass for a real
// answer. A type this task has not locked reads 'f'.
char rstat(VS_TASK& t, uint16_t type) {
  char k = '?';
  EXPECT_EQ(VsRecLockStatus(type, &k, &t, 0), 0);
  return k;
}

TEST_F(Locks, ConflictsBetweenTwoTasksOfOneProcess) {
  VS_TASK& t = tk[0];
  VS_TASK& u = tk[1];
  ASSERT_EQ(open(t, "s"), 0);
  ASSERT_EQ(open(u, "s"), 0);
  struct Case {
    char held, asked;
    int16_t want;
  };
  // Only 'r' beside 'r' is granted. For {'w', 'k', 5}, t keeps 'w', u gets 5 and u's own status
  // must still read 'f'.
  const Case cases[] = {{'r', 'r', 0}, {'r', 'w', 5}, {'r', 'x', 5}, {'w', 'r', 5},
                        {'x', 'r', 5}, {'k', 'r', 5}, {'w', 'k', 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.held) + " then " + c.asked);
    ASSERT_EQ(VsRecLock(PERSON, c.held, &t, 0), 0);
    EXPECT_EQ(VsRecLock(PERSON, c.asked, &u, 0), c.want);
    EXPECT_EQ(rstat(u, PERSON), c.want == 0 ? c.asked : 'f');  // only this task's lock shows
    EXPECT_EQ(rstat(t, PERSON), c.held);
    ASSERT_EQ(VsRecFree(PERSON, &t, 0), 0);
    // In the six refused cases u holds nothing here, so freeing a lock the task does not have must
    // also answer 0.
    ASSERT_EQ(VsRecFree(PERSON, &u, 0), 0);
  }
  // Upgrades: stronger replaces, weaker keeps; free removes whatever kind.
  ASSERT_EQ(VsRecLock(PERSON, 'r', &t, 0), 0);
  ASSERT_EQ(VsRecLock(PERSON, 'x', &t, 0), 0);
  EXPECT_EQ(rstat(t, PERSON), 'x');
  ASSERT_EQ(VsRecLock(PERSON, 'r', &t, 0), 0);
  EXPECT_EQ(rstat(t, PERSON), 'x');
  ASSERT_EQ(VsRecFree(PERSON, &t, 0), 0);
  EXPECT_EQ(rstat(t, PERSON), 'f');
  // An upgrade against another reader is refused and keeps the read lock.
  ASSERT_EQ(VsRecLock(PERSON, 'r', &t, 0), 0);
  ASSERT_EQ(VsRecLock(PERSON, 'r', &u, 0), 0);
  EXPECT_EQ(VsRecLock(PERSON, 'w', &u, 0), VS_LOCKED);
  EXPECT_EQ(rstat(u, PERSON), 'r');
  // Types, sets and keys are separate items.
  ASSERT_EQ(VsSetLock(PLACES, 'x', &t, 0), 0);
  ASSERT_EQ(VsKeyLock(K_NAME, 'x', &t, 0), 0);
  EXPECT_EQ(VsRecLock(POINT, 'x', &u, 0), 0);
  EXPECT_EQ(VsSetLock(PLACES, 'r', &u, 0), VS_LOCKED);
  EXPECT_EQ(VsKeyLock(K_NAME, 'r', &u, 0), VS_LOCKED);
  char k;
  ASSERT_EQ(VsSetLockStatus(PLACES, &k, &t, 0), 0);
  EXPECT_EQ(k, 'x');
  ASSERT_EQ(VsKeyLockStatus(K_NAME, &k, &u, 0), 0);
  EXPECT_EQ(k, 'f');
  // Freeing every lock of the task lets the other in.
  ASSERT_EQ(VsFreeAllLocks(&t), 0);
  EXPECT_EQ(VsSetLock(PLACES, 'w', &u, 0), 0);
  EXPECT_EQ(VsKeyLock(K_NAME, 'w', &u, 0), 0);
  // Bad items and kinds.
  EXPECT_EQ(VsRecLock(10077, 'r', &t, 0), VS_BADTYPE);
  EXPECT_EQ(VsSetLock(PLACES, 'q', &t, 0), VS_BADARG);
  EXPECT_EQ(VsKeyLock(F_AGE, 'r', &t, 0), VS_BADKEY);
}

TEST_F(Locks, GroupRequestsAreAllOrNothing) {
  VS_TASK& t = tk[0];
  VS_TASK& u = tk[1];
  ASSERT_EQ(open(t, "s"), 0);
  ASSERT_EQ(open(u, "s"), 0);
  // The blocked item comes last in the request, so PERSON and POINT could both be granted before
  // the conflict is met; neither may stay locked.
  ASSERT_EQ(VsSetLock(INFO, 'w', &u, 0), 0);
  VS_LOCKREQ reqs[3] = {{PERSON, 'x'}, {POINT, 'r'}, {INFO, 'r'}};
  // Nine bytes for three entries means 3 bytes each, which leaves no padding between them.
  static_assert(sizeof reqs == 9);
  EXPECT_EQ(VsLockGroup(3, reqs, &t, 0), VS_LOCKED);
  EXPECT_EQ(rstat(t, PERSON), 'f');
  EXPECT_EQ(rstat(t, POINT), 'f');
  ASSERT_EQ(VsSetFree(INFO, &u, 0), 0);
  EXPECT_EQ(VsLockGroup(3, reqs, &t, 0), 0);
  EXPECT_EQ(rstat(t, PERSON), 'x');
  char k;
  ASSERT_EQ(VsSetLockStatus(INFO, &k, &t, 0), 0);
  EXPECT_EQ(k, 'r');
  EXPECT_EQ(VsLockGroup(-1, reqs, &t, 0), VS_BADARG);
}

TEST_F(Locks, TransactionsReleaseOnlyTheirOwnLocks) {
  VS_TASK& t = tk[0];
  VS_TASK& u = tk[1];
  ASSERT_EQ(open(t, "s"), 0);
  ASSERT_EQ(open(u, "s"), 0);
  ASSERT_EQ(VsRecLock(PERSON, 'x', &t, 0), 0);  // held across the transactions
  // One pass commits and the other aborts; both must drop the locks taken since the begin and keep
  // the earlier one on PERSON.
  for (bool commit : {true, false}) {
    ASSERT_EQ(VsTxBegin("001", &t), 0);
    ASSERT_EQ(VsRecLock(POINT, 'w', &t, 0), 0);
    ASSERT_EQ(VsSetLock(PLACES, 'k', &t, 0), 0);
    ASSERT_EQ(commit ? VsTxEnd(&t) : VsTxAbort(&t), 0);
    EXPECT_EQ(rstat(t, PERSON), 'x');
    EXPECT_EQ(rstat(t, POINT), 'f');
    EXPECT_EQ(VsSetLock(PLACES, 'w', &u, 0), 0);
    // Without this free, u's 'w' would refuse t's 'k' on PLACES in the second pass.
    ASSERT_EQ(VsSetFree(PLACES, &u, 0), 0);
  }
}

TEST_F(Locks, SingleUserModesGrantAndRecord) {
  VS_TASK& t = tk[0];
  ASSERT_EQ(open(t, "x"), 0);
  ASSERT_EQ(VsRecLock(PERSON, 'k', &t, 0), 0);
  EXPECT_EQ(rstat(t, PERSON), 'k');
  // A second task cannot open an exclusive database.
  VS_TASK& u = tk[1];
  EXPECT_EQ(open(u, "x"), VS_DBLOCKED);
  EXPECT_EQ(VsOpen("tst", "s", &u), VS_DBLOCKED);
}

TEST_F(Locks, SharedModeAcrossProcesses) {
  int to_child[2], to_parent[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(to_parent), 0);
  // Blocks until the other side sends its one-byte turn signal. End of file or an error gives
  // char(-1), which matches neither '1' nor '2'.
  auto wait_for = [](int fd) {
    char c = 0;
    return read(fd, &c, 1) == 1 ? c : char(-1);
  };
  auto count = [](VS_TASK& t) {
    int n = 0;
    for (int16_t s = VsRecFirst(PERSON, &t, 0); s == 0; s = VsRecNext(PERSON, &t, 0)) ++n;
    return n;
  };
  // The fork comes before this test opens any task, so the child inherits no open database from it
  // and must open its own.
  pid_t pid = fork();
  if (pid == 0) {
    // The other process: checks each step and reports the first that failed.
    char fail = 0;
    // Keeps the letter of the first failed step, since later failures may only follow from it.
    auto check = [&](bool ok, char step) {
      if (!ok && !fail) fail = step;
    };
    VS_TASK c{}, x{};
    wait_for(to_child[0]);
    check(VsTaskOpen(&x) == 0 && VsDictDir(dir.c_str(), &x) == 0 && VsOpen("tst", "x", &x) == VS_DBLOCKED, 'a');
    check(VsTaskOpen(&c) == 0 && VsDictDir(dir.c_str(), &c) == 0 && VsOpen("tst", "s", &c) == 0, 'b');
    // The parent holds 'w' on PERSON at this point, yet the scan finds "A": the lock refuses other
    // lock requests, not reads.
    check(count(c) == 1, 'c');
    check(VsRecLock(PERSON, 'r', &c, 0) == VS_LOCKED, 'd');
    check(VsSetLock(PLACES, 'r', &c, 0) == 0, 'e');  // other items are free
    (void)!write(to_parent[1], "1", 1);
    wait_for(to_child[0]);
    check(VsRecLock(PERSON, 'r', &c, 0) == 0, 'f');
    check(count(c) == 2, 'g');  // the other process's record shows
    Person p = person("C");
    check(VsRecCreate(PERSON, &p, sizeof p, &c, 0) == 0, 'h');
    (void)!write(to_parent[1], "2", 1);
    // Leaves without running the test's destructors or exit handlers in the child. The step letter
    // becomes the exit status, so a failure at 'd' arrives as 100 and prints as "step d".
    _exit(fail);
  }
  VS_TASK& t = tk[0];
  ASSERT_EQ(open(t, "s"), 0);
  create_person(t, "A");
  // Must be held before the first signal is sent, or the child's step 'd' would be granted its
  // read lock.
  ASSERT_EQ(VsRecLock(PERSON, 'w', &t, 0), 0);
  ASSERT_EQ(write(to_child[1], "0", 1), 1);
  EXPECT_EQ(wait_for(to_parent[0]), '1');
  EXPECT_EQ(VsSetLock(PLACES, 'w', &t, 0), VS_LOCKED);  // the other process reads it
  ASSERT_EQ(VsRecFree(PERSON, &t, 0), 0);
  ASSERT_EQ(VsTxBegin("001", &t), 0);
  create_person(t, "B");
  ASSERT_EQ(VsTxEnd(&t), 0);
  // Sent only after the lock is freed and "B" is committed, because steps 'f' and 'g' depend on
  // both.
  ASSERT_EQ(write(to_child[1], "0", 1), 1);
  EXPECT_EQ(wait_for(to_parent[0]), '2');
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "step " << char(WEXITSTATUS(status));
  EXPECT_EQ(count(t), 3);
  // The child created "C", so this lower-case search shows that its key entry reached this process
  // as well as its record.
  Person q = person("c");
  EXPECT_EQ(VsKeyFind(K_NAME, q.name, sizeof q.name, &t, 0), 0);
  close(t);
  // The child exited without closing its tasks, so an exclusive open succeeds only if its shared
  // use ended with the process.
  ASSERT_EQ(open(tk[1], "x"), 0);
  EXPECT_EQ(count(tk[1]), 3);
}

TEST_F(Locks, UserIdentifiersAreRegisteredOnce) {
  VS_TASK& t = tk[0];
  VS_TASK& u = tk[1];
  ASSERT_EQ(VsTaskOpen(&t), 0);
  tasks.push_back(&t);
  ASSERT_EQ(VsTaskOpen(&u), 0);
  tasks.push_back(&u);
  ASSERT_EQ(VsRegisterUser("jean", &t), 0);
  // Repeating a task's own identifier is accepted, while another task is refused it even in
  // different case.
  EXPECT_EQ(VsRegisterUser("jean", &t), 0);
  EXPECT_EQ(VsRegisterUser("JEAN", &u), VS_INUSE);
  // Another process sees it too.
  pid_t pid = fork();
  if (pid == 0) {
    VS_TASK c{};
    // A failed task open gives -1 and so exit status 1; only the VS_INUSE answer counts as
    // success.
    int16_t s = VsTaskOpen(&c) == 0 ? VsRegisterUser("jean", &c) : -1;
    _exit(s == VS_INUSE ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Closing the task frees the identifier.
  close(t);
  EXPECT_EQ(VsRegisterUser("jean", &u), 0);
}

}  // namespace
}  // namespace vt
