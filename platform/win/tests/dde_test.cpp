/*
 * Tests DDE from three sides: DDEML calls with server and clients in one process, the same
 * protocol between separate processes, and a Program Manager peer driven by raw window messages.
 * In the first group the callbacks record what they receive in globals that point at the fixture
 * or at a test's own objects, and the tests compare those records after running pending work. The
 * process tests follow the server through a state file instead. The Program Manager tests play an
 * installer that initiates, executes and terminates, then look at the stored groups, the launcher
 * files and the command parser.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "user_fixture.h"
#include "win/ddeml.h"
#include "winplat/dde.h"
#include "winplat/testing.h"

namespace {

// One callback as the server saw it. String handles are turned into text on arrival, so a record
// stays readable after the handles are freed. The size is 0 when no data came along.
struct Call {
  UINT type;
  UINT fmt;
  HCONV conv;
  std::string s1, s2;
  DWORD size;
  ULONG_PTR d1;
};

struct Server {
  DWORD inst = 0;
  HSZ service = nullptr, system = nullptr, carto = nullptr;
  UINT cf_carto = 0;
  HDDEDATA cached = nullptr;  // app-owned, answered to every ADVREQ
  std::vector<Call> calls;
  HDDEDATA execute_answer = (HDDEDATA)DDE_FACK;
  CONVCONTEXT context{};  // of the last XTYP_CONNECT
};
Server* g_server = nullptr;

struct Client {
  DWORD inst = 0;
  std::vector<std::vector<uint8_t>> advdata;
};
std::vector<Client*> g_clients;
// client_cb is given a conversation but no Client, so this map leads from one to the other. The
// pointers refer to objects on a test's stack and must be dropped when the test ends.
std::map<HCONV, Client*> g_client_of;

std::string text(DWORD inst, HSZ h) {
  char buf[256] = {};
  DdeQueryString(inst, h, buf, sizeof buf, CP_WINANSI);
  return buf;
}

// Logs the call before looking at its type, so tests also see notices that get no answer here,
// such as XTYP_CONNECT_CONFIRM and XTYP_DISCONNECT. A null return means "no" or "not processed".
HDDEDATA CALLBACK server_cb(UINT type, UINT fmt, HCONV conv, HSZ h1, HSZ h2, HDDEDATA data,
                            ULONG_PTR d1, ULONG_PTR) {
  Server& s = *g_server;
  s.calls.push_back({type, fmt, conv, h1 ? text(s.inst, h1) : "", h2 ? text(s.inst, h2) : "",
                     data ? DdeGetData(data, nullptr, 0, 0) : 0, d1});
  switch (type) {
    case XTYP_CONNECT:
      // Copied by value so that a test can look at the context after the callback has returned.
      if (d1) s.context = *reinterpret_cast<const CONVCONTEXT*>(d1);
      // Comparing handles is enough to compare topics, because equal texts share one handle
      // whatever their case. The result 1 accepts the conversation and 0 refuses it.
      return (HDDEDATA)(ULONG_PTR)(h1 == s.system || h1 == s.carto);
    case XTYP_REQUEST:
      if (h1 == s.system && fmt == CF_TEXT) {
        std::string reply = h2 == DdeCreateStringHandle(s.inst, "Topics", CP_WINANSI) ? "System\tCarto"
                                                                                      : "";
        DdeFreeStringHandle(s.inst, DdeCreateStringHandle(s.inst, "Topics", CP_WINANSI));
        if (reply.empty()) return nullptr;
        // The size includes the closing null, 13 bytes for "System\tCarto", since the client reads
        // the block as a C string.
        return DdeCreateDataHandle(s.inst, (LPBYTE)reply.c_str(), DWORD(reply.size() + 1), 0, h2,
                                   CF_TEXT, 0);
      }
      if (fmt == s.cf_carto) {
        uint8_t block[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        return DdeCreateDataHandle(s.inst, block, sizeof block, 0, h2, fmt, 0);
      }
      return nullptr;
    case XTYP_EXECUTE:
      return s.execute_answer;
    case XTYP_WILDCONNECT: {
      // The null pair ends the list and is part of the size passed on.
      HSZPAIR pairs[3] = {{s.service, s.system}, {s.service, s.carto}, {nullptr, nullptr}};
      return DdeCreateDataHandle(s.inst, (LPBYTE)pairs, sizeof pairs, 0, nullptr, 0, 0);
    }
    case XTYP_ADVSTART:
      return (HDDEDATA)(ULONG_PTR)(fmt == s.cf_carto);
    case XTYP_ADVREQ:
      return s.cached;
  }
  return nullptr;
}

// Asks for the length first and then copies the bytes, so the record does not depend on the data
// handle after the callback. Advise data without a handle is recorded as an empty vector.
HDDEDATA CALLBACK client_cb(UINT type, UINT, HCONV conv, HSZ, HSZ, HDDEDATA data, ULONG_PTR,
                            ULONG_PTR) {
  if (type == XTYP_ADVDATA) {
    DWORD n = data ? DdeGetData(data, nullptr, 0, 0) : 0;
    std::vector<uint8_t> bytes(n);
    if (n) DdeGetData(data, bytes.data(), n, 0);
    if (Client* c = g_client_of[conv]) c->advdata.push_back(bytes);
    return (HDDEDATA)DDE_FACK;
  }
  return nullptr;
}

// Server and clients live in this one process, each with its own DDEML instance. Some events reach
// the callbacks only when a test calls run_pending, so checks on disconnects and advise data come
// after it.
class DdeTest : public usertest::UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    // A namespace of its own: no other test process's services are seen.
    char tmpl[] = "/tmp/vok-ddein-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    m_runtime = tmpl;
    ::setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
    win::dde::reset_ddeml();
    m_server = Server{};
    // Must be set before DdeInitialize, because server_cb dereferences it without a check.
    g_server = &m_server;
    // CBF_FAIL_POKES has DDEML refuse pokes by itself, and the two skip flags keep registration
    // notices out of the recorded calls, which tests compare by count and order.
    ASSERT_EQ(DdeInitialize(&m_server.inst, server_cb,
                            APPCMD_FILTERINITS | CBF_FAIL_POKES | CBF_SKIP_REGISTRATIONS |
                                CBF_SKIP_UNREGISTRATIONS, 0),
              DMLERR_NO_ERROR);
    m_server.service = DdeCreateStringHandle(m_server.inst, "VokTest", CP_WINANSI);
    m_server.system = DdeCreateStringHandle(m_server.inst, "System", CP_WINANSI);
    m_server.carto = DdeCreateStringHandle(m_server.inst, "CartoParam", CP_WINANSI);
    m_server.cf_carto = RegisterClipboardFormat("CF_CARTOPARAM");
    ASSERT_NE(DdeNameService(m_server.inst, m_server.service, nullptr, DNS_REGISTER), nullptr);
  }
  void TearDown() override {
    // The client pointers go first, so a late client_cb finds no Client. g_server is cleared after
    // reset_ddeml, since server_cb would need it if the reset still called it.
    g_clients.clear();
    g_client_of.clear();
    win::dde::reset_ddeml();
    g_server = nullptr;
    std::error_code ec;
    std::filesystem::remove_all(m_runtime, ec);
    ::unsetenv("XDG_RUNTIME_DIR");
    UserTest::TearDown();
  }

  // Creates the DDEML instance on the first call, so one Client can connect several times. The
  // service is spelled in capitals although it was registered as "VokTest", which makes each
  // connect a check of case-blind matching too. A refused connect returns null.
  HCONV connect(Client& c, const char* topic) {
    if (!c.inst) {
      EXPECT_EQ(DdeInitialize(&c.inst, client_cb, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
    }
    g_clients.push_back(&c);
    HSZ svc = DdeCreateStringHandle(c.inst, "VOKTEST", CP_WINANSI);
    HSZ top = DdeCreateStringHandle(c.inst, topic, CP_WINANSI);
    HCONV conv = DdeConnect(c.inst, svc, top, nullptr);
    g_client_of[conv] = &c;
    return conv;
  }

  std::vector<UINT> types() const {
    std::vector<UINT> t;
    for (const auto& c : m_server.calls) t.push_back(c.type);
    return t;
  }

  Server m_server;
  std::string m_runtime;
};

TEST_F(DdeTest, StringHandlesAreOnePerTextAndDieAtZero) {
  DWORD other = 0;
  ASSERT_EQ(DdeInitialize(&other, client_cb, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
  // Another instance and another spelling still give the handle the fixture got for "System".
  HSZ a = DdeCreateStringHandle(other, "SYSTEM", CP_WINANSI);
  EXPECT_EQ(a, m_server.system);
  EXPECT_EQ(DdeCmpStringHandles(a, m_server.carto), 1);
  EXPECT_EQ(DdeQueryString(other, a, nullptr, 0, CP_WINANSI), 6u);
  // Four bytes hold three letters and the null, and the return value counts the letters alone. The
  // query without a buffer above gives the full length, 6.
  char small[4];
  EXPECT_EQ(DdeQueryString(other, a, small, sizeof small, CP_WINANSI), 3u);
  EXPECT_STREQ(small, "Sys");  // the spelling first given
  EXPECT_TRUE(DdeFreeStringHandle(other, a));
  EXPECT_FALSE(DdeFreeStringHandle(other, a));  // this instance holds it no more
  EXPECT_EQ(text(m_server.inst, m_server.system), "System");

  HSZ lone = DdeCreateStringHandle(other, "Lonely", CP_WINANSI);
  // Creating the string counts one and keeping it counts two, so it takes both frees below before
  // the text is gone and its length reads 0.
  EXPECT_TRUE(DdeKeepStringHandle(other, lone));
  EXPECT_TRUE(DdeFreeStringHandle(other, lone));
  EXPECT_TRUE(DdeFreeStringHandle(other, lone));
  EXPECT_EQ(DdeQueryString(other, lone, nullptr, 0, CP_WINANSI), 0u);
  // A string may have at most 255 characters, so 256 are refused. Reading the error also clears
  // it, which is why the second DdeGetLastError gives 0.
  EXPECT_EQ(DdeCreateStringHandle(other, std::string(256, 'x').c_str(), CP_WINANSI), nullptr);
  EXPECT_EQ(DdeGetLastError(other), DMLERR_INVALIDPARAMETER);
  EXPECT_EQ(DdeGetLastError(other), 0u);
}

TEST_F(DdeTest, ConnectRequestPokeAndExecute) {
  Client c;
  EXPECT_EQ(connect(c, "Nowhere"), nullptr);
  EXPECT_EQ(DdeGetLastError(c.inst), DMLERR_NO_CONV_ESTABLISHED);
  HCONV conv = connect(c, "System");
  ASSERT_NE(conv, nullptr);
  ASSERT_GE(m_server.calls.size(), 2u);
  // A successful connect leaves two records, XTYP_CONNECT and then XTYP_CONNECT_CONFIRM, so the
  // request itself is the last but one. The refused "Nowhere" attempt sits before them.
  const Call& connect_call = m_server.calls[m_server.calls.size() - 2];
  EXPECT_EQ(connect_call.type, UINT(XTYP_CONNECT));
  EXPECT_EQ(connect_call.s1, "System");
  // The client passed no context to DdeConnect, yet the server is handed one with its size and
  // code page filled in.
  EXPECT_EQ(m_server.context.cb, 16);
  EXPECT_EQ(m_server.context.iCodePage, CP_WINANSI);
  EXPECT_EQ(m_server.calls.back().type, UINT(XTYP_CONNECT_CONFIRM));

  HSZ topics = DdeCreateStringHandle(c.inst, "Topics", CP_WINANSI);
  DWORD status = 0;
  HDDEDATA h = DdeClientTransaction(nullptr, 0, conv, topics, CF_TEXT, XTYP_REQUEST, 1000, &status);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(status, DWORD(DDE_FACK));
  EXPECT_STREQ(reinterpret_cast<char*>(DdeAccessData(h, nullptr)), "System\tCarto");
  EXPECT_TRUE(DdeFreeDataHandle(h));
  // server_cb knows no item but "Topics" under System, so it returns null and the client sees
  // DMLERR_NOTPROCESSED.
  HSZ other = DdeCreateStringHandle(c.inst, "Formats", CP_WINANSI);
  EXPECT_EQ(DdeClientTransaction(nullptr, 0, conv, other, CF_TEXT, XTYP_REQUEST, 1000, nullptr), nullptr);
  EXPECT_EQ(DdeGetLastError(c.inst), DMLERR_NOTPROCESSED);

  // A poke never reaches the callback.
  size_t before = m_server.calls.size();
  uint8_t byte = 1;
  EXPECT_EQ(DdeClientTransaction(&byte, 1, conv, topics, CF_TEXT, XTYP_POKE, 1000, nullptr), nullptr);
  EXPECT_EQ(DdeGetLastError(c.inst), DMLERR_NOTPROCESSED);
  EXPECT_EQ(m_server.calls.size(), before);

  // Execute blocks arrive with their exact sizes; the answer decides the client's result.
  struct Case { DWORD size; HDDEDATA answer; bool ok; UINT error; } cases[] = {
      {94, (HDDEDATA)DDE_FACK, true, 0},
      {95, (HDDEDATA)DDE_FACK, true, 0},
      {83, nullptr, false, DMLERR_NOTPROCESSED},
      {84, (HDDEDATA)DDE_FBUSY, false, DMLERR_BUSY},
  };
  for (const auto& k : cases) {
    m_server.execute_answer = k.answer;
    std::vector<uint8_t> block(k.size, 0x41);
    // An execute has neither item nor format. The odd sizes 83 and 95 would show up as 84 and 96
    // if blocks were rounded to whole words on the way.
    HDDEDATA r = DdeClientTransaction(block.data(), k.size, conv, nullptr, 0, XTYP_EXECUTE, 1000, nullptr);
    EXPECT_EQ(r != nullptr, k.ok) << k.size;
    EXPECT_EQ(DdeGetLastError(c.inst), k.error) << k.size;
    EXPECT_EQ(m_server.calls.back().type, UINT(XTYP_EXECUTE));
    EXPECT_EQ(m_server.calls.back().size, k.size);
  }

  EXPECT_TRUE(DdeDisconnect(conv));
  // The server's XTYP_DISCONNECT is looked for after pending work has run. The client's side is
  // closed as well, so a further request on the handle fails.
  win::run_pending();
  EXPECT_EQ(m_server.calls.back().type, UINT(XTYP_DISCONNECT));
  EXPECT_EQ(DdeClientTransaction(nullptr, 0, conv, topics, CF_TEXT, XTYP_REQUEST, 1000, nullptr), nullptr);
}

TEST_F(DdeTest, AdviseLoopsShareOneAppOwnedHandleAndEndWithTheirConversation) {
  Client a, b;
  HCONV ca = connect(a, "CartoParam");
  HCONV cb = connect(b, "CartoParam");
  ASSERT_TRUE(ca && cb);
  HSZ item_a = DdeCreateStringHandle(a.inst, "Navigation", CP_WINANSI);
  HSZ item_b = DdeCreateStringHandle(b.inst, "Navigation", CP_WINANSI);
  EXPECT_NE(DdeClientTransaction(nullptr, 0, ca, item_a, m_server.cf_carto, XTYP_ADVSTART, 1000, nullptr), nullptr);
  EXPECT_NE(DdeClientTransaction(nullptr, 0, cb, item_b, m_server.cf_carto,
                                 XTYP_ADVSTART | XTYPF_ACKREQ, 1000, nullptr), nullptr);
  EXPECT_EQ(m_server.calls.back().type, UINT(XTYP_ADVSTART));  // the option bits are not added
  // server_cb accepts links for the cf_carto format alone, so this one is refused and exactly two
  // links stay, one for each client.
  EXPECT_EQ(DdeClientTransaction(nullptr, 0, ca, item_a, CF_TEXT, XTYP_ADVSTART, 1000, nullptr), nullptr);

  uint8_t bytes[4] = {9, 8, 7, 6};
  // HDATA_APPOWNED lets the server answer several XTYP_ADVREQ calls with the same handle. Without
  // it DDEML would free the handle after its first use.
  m_server.cached = DdeCreateDataHandle(m_server.inst, bytes, 4, 0, m_server.carto, m_server.cf_carto,
                                        HDATA_APPOWNED);
  m_server.calls.clear();
  // Written in lower case to show that items are matched without regard to case.
  HSZ item = DdeCreateStringHandle(m_server.inst, "navigation", CP_WINANSI);
  EXPECT_TRUE(DdePostAdvise(m_server.inst, m_server.carto, item));
  ASSERT_EQ(m_server.calls.size(), 2u);
  EXPECT_EQ(m_server.calls[0].type, UINT(XTYP_ADVREQ));
  // The low word of d1 counts the links still to be served after this one: with two links it is 1
  // and then 0. A server can use it to tell when the last request comes.
  EXPECT_EQ(m_server.calls[0].d1 & 0xFFFF, 1u);
  EXPECT_EQ(m_server.calls[1].d1 & 0xFFFF, 0u);
  // Refilled after sending: what was sent does not change.
  DdeAccessData(m_server.cached, nullptr)[0] = 42;
  // Hands the posted data to client_cb. The first byte must still be 9 and not 42, which proves
  // the bytes were taken when the advise was posted.
  win::run_pending();
  ASSERT_EQ(a.advdata.size(), 1u);
  ASSERT_EQ(b.advdata.size(), 1u);
  EXPECT_EQ(a.advdata[0], std::vector<uint8_t>({9, 8, 7, 6}));
  EXPECT_EQ(b.advdata[0], a.advdata[0]);
  EXPECT_NE(DdeAccessData(m_server.cached, nullptr), nullptr);  // app-owned: still alive

  // b stops its link; a disconnects with its link live: ADVSTOP then DISCONNECT.
  m_server.calls.clear();
  EXPECT_NE(DdeClientTransaction(nullptr, 0, cb, item_b, m_server.cf_carto, XTYP_ADVSTOP, 1000, nullptr), nullptr);
  // Ending the instance closes a's conversation, so the server gets XTYP_ADVSTOP for the live link
  // before XTYP_DISCONNECT. Client b merely stopped its link and stays connected, hence a single
  // disconnect in the list.
  DdeUninitialize(a.inst);
  win::run_pending();
  EXPECT_EQ(types(), (std::vector<UINT>{XTYP_ADVSTOP, XTYP_ADVSTOP, XTYP_DISCONNECT}));
  m_server.calls.clear();
  EXPECT_TRUE(DdePostAdvise(m_server.inst, m_server.carto, item));
  EXPECT_TRUE(m_server.calls.empty());  // no links left
  EXPECT_TRUE(DdeFreeDataHandle(m_server.cached));
  EXPECT_FALSE(DdeFreeDataHandle(m_server.cached));
}

TEST_F(DdeTest, AnsweredHandlesNotAppOwnedAreDeadAfterwards) {
  Client c;
  HCONV conv = connect(c, "CartoParam");
  ASSERT_NE(conv, nullptr);
  HDDEDATA kept = nullptr;
  // The server answers with a handle it keeps: DDEML frees it after sending.
  m_server.cached = nullptr;
  HSZ item = DdeCreateStringHandle(c.inst, "Navigation", CP_WINANSI);
  HDDEDATA got = DdeClientTransaction(nullptr, 0, conv, item, m_server.cf_carto, XTYP_REQUEST, 1000, nullptr);
  ASSERT_NE(got, nullptr);
  DWORD size = 0;
  EXPECT_NE(DdeAccessData(got, &size), nullptr);
  EXPECT_EQ(size, 12u);
  uint8_t part[4];
  // Four bytes are asked for at offset 10 of a 12-byte block, so two are copied and the first of
  // them is 11.
  EXPECT_EQ(DdeGetData(got, part, 4, 10), 2u);
  EXPECT_EQ(part[0], 11);
  // A handle given to a transaction belongs to DDEML afterwards.
  kept = DdeCreateDataHandle(c.inst, part, 2, 0, nullptr, 0, 0);
  // The length 0xFFFFFFFF says that the first argument is a data handle and not a pointer to
  // bytes.
  EXPECT_NE(DdeClientTransaction((LPBYTE)kept, 0xFFFFFFFF, conv, nullptr, 0, XTYP_EXECUTE, 1000, nullptr), nullptr);
  EXPECT_EQ(DdeAccessData(kept, nullptr), nullptr);
  EXPECT_FALSE(DdeFreeDataHandle(kept));
  EXPECT_EQ(DdeGetLastError(c.inst), DMLERR_INVALIDPARAMETER);
  // A handle returned by a request belongs to the client, which has to free it.
  EXPECT_TRUE(DdeFreeDataHandle(got));
}

TEST_F(DdeTest, WildcardConnectsTakeTheServersPairs) {
  Client c;
  ASSERT_EQ(DdeInitialize(&c.inst, client_cb, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
  // Null service and topic make a wildcard connect. The server's XTYP_WILDCONNECT answer offers
  // two pairs: DdeConnect takes the first, System, while DdeConnectList below opens both. That
  // gives the topics System, System, CartoParam in the recorded calls.
  HCONV first = DdeConnect(c.inst, nullptr, nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  HCONVLIST list = DdeConnectList(c.inst, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  std::vector<HCONV> convs;
  // Passing null yields the first conversation of the list, and passing a conversation yields the
  // one after it, until null ends the walk.
  for (HCONV h = DdeQueryNextServer(list, nullptr); h; h = DdeQueryNextServer(list, h)) convs.push_back(h);
  EXPECT_EQ(convs.size(), 2u);
  std::vector<std::string> topics;
  for (const auto& k : m_server.calls)
    if (k.type == XTYP_CONNECT) topics.push_back(k.s1);
  EXPECT_EQ(topics, (std::vector<std::string>{"System", "System", "CartoParam"}));
  m_server.calls.clear();
  EXPECT_TRUE(DdeDisconnectList(list));
  EXPECT_FALSE(DdeDisconnectList(list));
  win::run_pending();
  // Two disconnects and not three: the conversation opened by DdeConnect is no member of the list
  // and is closed separately.
  EXPECT_EQ(types(), (std::vector<UINT>{XTYP_DISCONNECT, XTYP_DISCONNECT}));
  EXPECT_TRUE(DdeDisconnect(first));
}

TEST(DdeFrames, RoundTripAndRejectGarbage) {
  win::dde::Frame f;
  f.kind = win::dde::Kind::Execute;
  f.conv = 7;
  f.xid = 9;
  f.item = "Item";
  f.format = 0xC001;
  f.format_name = "CF_CARTOFRAME";
  f.context = CONVCONTEXT{16, 0, 0, CP_WINANSI, 0, 0};
  f.data = std::vector<uint8_t>{1, 2, 3};
  f.pairs = {{"Vok", "System"}};
  auto bytes = win::dde::encode(f);
  win::dde::Frame g;
  // decode returns the number of bytes it used, 0 when more bytes are needed and -1 when the frame
  // is refused. A stream reader depends on the difference between the last two.
  ASSERT_EQ(win::dde::decode(bytes.data(), bytes.size(), &g), long(bytes.size()));
  EXPECT_EQ(g.format_name, "CF_CARTOFRAME");
  EXPECT_EQ(*g.data, *f.data);
  EXPECT_EQ(g.pairs, f.pairs);
  EXPECT_EQ(win::dde::decode(bytes.data(), bytes.size() - 1, &g), 0);  // incomplete
  // Every cut and every single-byte change either parses or is refused, never overruns.
  for (size_t i = 4; i < bytes.size(); ++i) {
    auto bad = bytes;
    bad[i] ^= 0xFF;
    long r = win::dde::decode(bad.data(), bad.size(), &g);
    EXPECT_TRUE(r == -1 || r == long(bad.size()) || r == 0) << i;
  }
  // The first four bytes claim a length of 0x7FFFFFFF, low byte first. The answer has to be -1 and
  // not 0, or a reader would go on waiting for the rest.
  uint8_t oversized[8] = {0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0};
  EXPECT_EQ(win::dde::decode(oversized, sizeof oversized, &g), -1);
}

}  // namespace

#ifdef DDE_TEST_SERVER
#include <signal.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

struct ProcessRun {
  int status = -1;
  std::string out;
};

// Runs a program with an argument vector; its exit status and standard output.
ProcessRun run(const std::vector<std::string>& argv) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[0]);
    ::close(fds[1]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the arguments by this null pointer.
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  ProcessRun r;
  char buf[512];
  // Reading ends when the last write end of the pipe is closed, so the parent had to close its own
  // copy first. The output is drained before waitpid because a child facing a full pipe would
  // block and never exit.
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) r.out.append(buf, size_t(n));
  ::close(fds[0]);
  int st = 0;
  ::waitpid(pid, &st, 0);
  // An exit code exists only after a normal exit; a program ended by a signal is reported as -1.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// Starts the server program as a child and follows it through files: the first line of the state
// file tells what the server has done, and creating the ".stop" file beside it asks the server to
// end.
class DdeProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vok-dde-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    m_dir = tmpl;
    // The value is copied because setenv may invalidate the pointer from getenv. m_had keeps "was
    // not set" apart from "was empty", so TearDown can restore either.
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    m_old = old ? old : "";
    m_had = old != nullptr;
    ::setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
    m_state = m_dir + "/state";
    m_server = ::fork();
    if (m_server == 0) {
      ::execl(DDE_TEST_SERVER, DDE_TEST_SERVER, m_state.c_str(), (char*)nullptr);
      ::_exit(127);
    }
    // No client may start before the server has written its first state, or it could find no
    // service.
    ASSERT_TRUE(wait_state("links=0"));
  }
  void TearDown() override {
    // The stop file has to exist before waitpid, which blocks until the server is gone. The check
    // for a positive id matters because waitpid(-1) would wait for whichever child ends first.
    std::ofstream(m_state + ".stop") << "";
    int st = 0;
    if (m_server > 0) ::waitpid(m_server, &st, 0);
    if (m_had) ::setenv("XDG_RUNTIME_DIR", m_old.c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }
  // Polls up to 500 times with 10 ms between tries, about five seconds in all. A missing or empty
  // file counts as "not yet". Matching is by prefix, so "links=0" also accepts "links=0
  // executes=1".
  bool wait_state(const std::string& prefix) {
    for (int i = 0; i < 500; ++i) {
      std::ifstream in(m_state);
      std::string line;
      if (std::getline(in, line) && line.rfind(prefix, 0) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  ProcessRun client(std::vector<std::string> args) {
    args.insert(args.begin(), DDE_CLIENT);
    return run(args);
  }

  std::string m_dir, m_state, m_old;
  bool m_had = false;
  pid_t m_server = -1;
};

TEST_F(DdeProcessTest, ClientToolTalksToAServerProcess) {
  ProcessRun r = client({"services"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "VokTest\n");
  r = client({"topics", "voktest"});
  EXPECT_EQ(r.out, "System\nCartoParam\n");
  r = client({"request", "VokTest", "CartoParam", "Navigation", "CF_CARTOPARAM"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "434152544f000000\n");
  EXPECT_EQ(client({"execute", "VokTest", "CartoParam", "--format", "CF_CARTOFRAME", "--hex",
                    "0000aabb", "--prefix-format"}).status, 0);
  EXPECT_TRUE(wait_state("links=0 executes=1"));
  EXPECT_EQ(client({"poke", "VokTest", "CartoParam", "X", "--format", "TEXT", "--text", "a"}).status, 1);
  // With a count of 2 the tool prints two updates, whose last byte goes from 01 to 02, and then
  // ends. Its link must be gone from the server afterwards.
  r = client({"advise", "VokTest", "CartoParam", "Navigation", "CF_CARTOPARAM", "--count", "2"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "434152544f000001\n434152544f000002\n");
  EXPECT_TRUE(wait_state("links=0"));
  // The exit status tells failures apart: 1 for the refused poke above, 2 when nobody offers the
  // service, 4 for a command line that lacks arguments.
  EXPECT_EQ(client({"request", "Nobody", "System", "Topics"}).status, 2);
  EXPECT_EQ(client({"advise", "VokTest"}).status, 4);
}

TEST_F(DdeProcessTest, KilledClientLeavesNoLinks) {
  // Forked by hand because run() waits for the program to end, while this test needs the process
  // id of a client that is still listening.
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::execl(DDE_CLIENT, DDE_CLIENT, "advise", "VokTest", "CartoParam", "Navigation",
            "CF_CARTOPARAM", (char*)nullptr);
    ::_exit(127);
  }
  // The link must be seen before the kill, otherwise "links=0" below would match the state from
  // before the client connected. SIGKILL gives the client no chance to stop its link, so the
  // server has to notice the loss by itself.
  EXPECT_TRUE(wait_state("links=1"));
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  EXPECT_TRUE(wait_state("links=0"));
}

// The server and the client tool on a machine of their own, with a fresh format table.
class DdeMachineTest : public DdeProcessTest {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vok-ddemachine-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    m_machine_dir = tmpl;
    m_machine = m_machine_dir + "/machine.ini";
    std::ofstream(m_machine) << "[Machine]\nRunDir=" << m_machine_dir << "/run\n";
    ::setenv("VOK_MACHINE", m_machine.c_str(), 1);
    // Comes after VOK_MACHINE is set and the file is written, because the base class forks the
    // server, which inherits the environment as it is at that moment.
    DdeProcessTest::SetUp();
  }
  void TearDown() override {
    DdeProcessTest::TearDown();
    ::unsetenv("VOK_MACHINE");
    win::reset_machine();
    win::reset_user();
    std::error_code ec;
    std::filesystem::remove_all(m_machine_dir, ec);
  }
  std::string m_machine_dir, m_machine;
};

TEST_F(DdeMachineTest, ACommandBlockCarriesTheServersFormatNumber) {
  // The server registered CF_CARTOPARAM, then CF_CARTOFRAME; the client tool CF_CARTOFRAME alone.
  EXPECT_EQ(client({"execute", "VokTest", "CartoParam", "--format", "CF_CARTOFRAME", "--hex",
                    "0000aabb", "--prefix-format"}).status, 0);
  // CF_CARTOPARAM took 0xC000 and CF_CARTOFRAME 0xC001 in the server. The tool registers just the
  // second name and would get 0xC000 from a table of its own, so C001 shows that both use one
  // table.
  EXPECT_TRUE(wait_state("links=0 executes=1 refused=0 frame=C001"));
  // A third process of the machine reads the same numbers, registered or not.
  ASSERT_TRUE(win::load_machine(m_machine));
  win::reset_user();
  char name[32] = "";
  EXPECT_EQ(GetClipboardFormatName(0xC000, name, sizeof name), 13);
  EXPECT_STREQ(name, "CF_CARTOPARAM");
  EXPECT_EQ(RegisterClipboardFormat("cf_cartoframe"), 0xC001u);
  // A block naming another number is refused.
  EXPECT_EQ(client({"execute", "VokTest", "CartoParam", "--format", "CF_OTHER", "--hex", "0000",
                    "--prefix-format"}).status, 1);
  EXPECT_TRUE(wait_state("links=0 executes=1 refused=1"));
}

// Here the test process itself is the DDEML client of the forked server, so its own machine, user
// and DDEML state is reset around each test.
class DdePeerTest : public DdeProcessTest {
 protected:
  void SetUp() override {
    DdeProcessTest::SetUp();
    win::reset_machine();
    win::reset_user();
    win::dde::reset_ddeml();
  }
  void TearDown() override {
    win::dde::reset_ddeml();
    win::reset_user();
    DdeProcessTest::TearDown();
  }
};

TEST_F(DdePeerTest, AnotherUsersPeerIsRefused) {
  DWORD inst = 0;
  ASSERT_EQ(DdeInitialize(&inst, client_cb, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
  HSZ svc = DdeCreateStringHandle(inst, "VokTest", CP_WINANSI);
  HSZ top = DdeCreateStringHandle(inst, "System", CP_WINANSI);
  // Makes the peer appear to belong to a different user, since the test cannot start a server
  // under another account. Passing -1 below restores the real id, and the same connect then
  // succeeds, so the id alone caused the refusal.
  win::dde::force_peer_uid(long(::getuid()) + 1);
  EXPECT_EQ(DdeConnect(inst, svc, top, nullptr), nullptr);
  EXPECT_EQ(DdeGetLastError(inst), DMLERR_NO_CONV_ESTABLISHED);
  win::dde::force_peer_uid(-1);
  HCONV conv = DdeConnect(inst, svc, top, nullptr);
  ASSERT_NE(conv, nullptr);
  HSZ topics = DdeCreateStringHandle(inst, "Topics", CP_WINANSI);
  HDDEDATA h = DdeClientTransaction(nullptr, 0, conv, topics, CF_TEXT, XTYP_REQUEST, 5000, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(reinterpret_cast<char*>(DdeAccessData(h, nullptr)), "System\tCartoParam");
  DdeFreeDataHandle(h);
  EXPECT_TRUE(DdeDisconnect(conv));
}

}  // namespace
#endif

// The Program Manager peer over raw DDE.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "dos_drive_fixture.h"
#include "windows.h"
#include "winplat/atom.h"
#include "winplat/clock.h"
#include "winplat/dde.h"
#include "winplat/log.h"
#include "winplat/shell.h"
#include "winplat/toolhelp.h"
#include "winplat/user.h"

namespace {

// The installer's side of the conversation, as a raw DDE client does it.
struct Installer {
  HWND window = nullptr;
  HWND server = nullptr;
  int initiate_acks = 0;
  // WM_DDE_ACK answers both messages, and its lParam means something different for each: two atoms
  // after an initiate, a status and the command handle after an execute. installer_proc picks the
  // reading by this field.
  UINT pending = 0;  // WM_DDE_INITIATE or WM_DDE_EXECUTE while waiting
  bool got_ack = false;
  WORD status = 0;
  int terminates = 0;
};
Installer* g_inst = nullptr;

LRESULT CALLBACK installer_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Installer& in = *g_inst;
  if (msg == WM_DDE_ACK && in.pending == WM_DDE_INITIATE) {
    ++in.initiate_acks;
    // The first server to answer becomes the partner. A later one is sent WM_DDE_TERMINATE at
    // once, so no second conversation stays open.
    if (!in.server) {
      in.server = vok_make_handle<HWND>(wp);
    } else {
      PostMessage(vok_make_handle<HWND>(wp), WM_DDE_TERMINATE, (WPARAM)vok_handle_value(hwnd), 0);
    }
    // The atoms in an initiate ACK are the receiver's to delete. Left alone, "PROGMAN" would stay
    // in the global table and fail the test's atom check.
    GlobalDeleteAtom(LOWORD(lp));
    GlobalDeleteAtom(HIWORD(lp));
    return 0;
  }
  if (msg == WM_DDE_ACK && in.pending == WM_DDE_EXECUTE) {
    in.got_ack = true;
    in.status = LOWORD(lp);
    return 0;
  }
  if (msg == WM_DDE_TERMINATE) {
    ++in.terminates;
    return 0;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

class ProgmanTest : public DosDriveTest {
 protected:
  void SetUp() override {
    DosDriveTest::SetUp();
    win::clock::reset_clock();
    win::clock::set_mode(win::ClockMode::Virtual);
    // When no ACK comes, the loop in install() ends by the clock, so virtual time has to advance
    // by itself.
    win::clock::set_auto(true);
    win::reset_user();
    win::reset_atoms();
    win::reset_toolhelp();
    win::progman::reset();
    make_dir("C/WINDOWS");
    make_dir("launchers");
    win::progman::set_launcher_dir(at("launchers"));
    g_inst = &m_installer;
    WNDCLASS wc{};
    wc.lpfnWndProc = installer_proc;
    wc.lpszClassName = "InstallerDde";
    ASSERT_NE(RegisterClass(&wc), 0);
  }
  void TearDown() override {
    win::progman::reset();
    win::reset_user();
    win::reset_toolhelp();
    win::clock::reset_clock();
    g_inst = nullptr;
    DosDriveTest::TearDown();
  }

  // Initiate, execute, wait up to 3000 ms for the ACK, free the block, terminate.
  void install(const std::string& commands) {
    Installer& in = m_installer;
    in.window = CreateWindow("InstallerDde", "ProgMan DDE", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                             nullptr, nullptr);
    // The same text gives the same atom counted twice, which is why it is also deleted twice.
    ATOM app = GlobalAddAtom("PROGMAN"), topic = GlobalAddAtom("PROGMAN");
    in.pending = WM_DDE_INITIATE;
    // SendMessage returns after the windows have handled the broadcast, so the answers are already
    // in and in.server is known on the next line.
    SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, (WPARAM)vok_handle_value(in.window),
                MAKELPARAM(app, topic));
    in.pending = 0;
    GlobalDeleteAtom(app);
    GlobalDeleteAtom(topic);
    if (!in.server) return;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, DWORD(commands.size() + 1));
    std::memcpy(GlobalLock(h), commands.c_str(), commands.size() + 1);
    GlobalUnlock(h);
    in.pending = WM_DDE_EXECUTE;
    // WM_DDE_EXECUTE carries the command handle in the high word and leaves the low word 0.
    ASSERT_TRUE(PostMessage(in.server, WM_DDE_EXECUTE, (WPARAM)vok_handle_value(in.window),
                            MAKELPARAM(0, vok_handle_value(h))));
    DWORD start = GetCurrentTime();
    MSG m;
    while (!in.got_ack && GetCurrentTime() - start < 3000)
      if (PeekMessage(&m, in.window, WM_DDE_FIRST, WM_DDE_LAST, PM_REMOVE)) DispatchMessage(&m);
    // From here on a late ACK is no longer taken for an answer and goes to DefWindowProc.
    in.pending = 0;
    GlobalFree(h);
    PostMessage(in.server, WM_DDE_TERMINATE, (WPARAM)vok_handle_value(in.window), 0);
    for (int i = 0; i < 100 && in.terminates == 0; ++i)
      if (PeekMessage(&m, in.window, WM_DDE_FIRST, WM_DDE_LAST, PM_REMOVE)) DispatchMessage(&m);
  }

  Installer m_installer;
};

// The parentheses in the path and the comma in the name are literal because they stand in quotes.
// The blank before the last command must be skipped.
const char* const commands =
    "[CreateGroup(Vok)][ShowGroup(Vok,1)]"
    " [AddItem(\"C:\\VOK(1)\\VOK.EXE\",\"Vok, the map\",\"C:\\VOK(1)\\VOK.EXE\",0)]";

TEST_F(ProgmanTest, InstallerSequenceAgainstEachPeerMode) {
  // The four switches make a peer that is absent, silent, answers negatively or answers twice. The
  // silent and negative peers still carry out the commands, so one item is expected although the
  // status is 0. 0x8000 is the positive acknowledge bit.
  struct Case {
    const char* name;
    win::progman::Switches sw;
    bool server, ack;
    WORD status;
    int initiate_acks;
    size_t items;
  } cases[] = {
      {"normal", {}, true, true, 0x8000, 1, 1},
      {"absent", {true, false, false, false}, false, false, 0, 0, 0},
      {"silent", {false, true, false, false}, true, false, 0, 1, 1},
      {"negative", {false, false, true, false}, true, true, 0, 1, 1},
      {"twice", {false, false, false, true}, true, true, 0x8000, 2, 1},
  };
  make_file("C/VOK(1)/VOK.EXE", "program");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    win::progman::reset();
    win::progman::set_launcher_dir(at("launchers"));
    // Removes what the previous mode stored, so the items counted below come from this run.
    std::filesystem::remove(at("C/WINDOWS/PROGMAN.INI"));
    std::filesystem::remove(at("C/WINDOWS/VOK.GRP"));
    m_installer = Installer{};
    win::progman::start(c.sw);
    install(commands);
    EXPECT_EQ(m_installer.server != nullptr, c.server);
    EXPECT_EQ(m_installer.got_ack, c.ack);
    EXPECT_EQ(m_installer.status, c.status);
    EXPECT_EQ(m_installer.initiate_acks, c.initiate_acks);
    EXPECT_EQ(win::global_atoms().find("PROGMAN"), 0u);  // every atom given back
    size_t items = win::progman::groups().empty() ? 0 : win::progman::groups()[0].items.size();
    EXPECT_EQ(items, c.items);
    if (c.server) {
      EXPECT_GE(m_installer.terminates, 1);
    }
    DestroyWindow(m_installer.window);
  }
  // The store of the last run, and the peer's task in the task walk.
  EXPECT_NE(read("C/WINDOWS/PROGMAN.INI").find("Group1=C:\\WINDOWS\\VOK.GRP"), std::string::npos);
  EXPECT_NE(read("C/WINDOWS/VOK.GRP").find("Name=Vok, the map"), std::string::npos);
  bool listed = false;
  for (const auto& t : win::task_list()) listed |= t.module_name == "PROGMAN";
  EXPECT_TRUE(listed);
}

TEST_F(ProgmanTest, LauncherRunsTheInstalledProgramWithItsArguments) {
  make_file("C/VOK(1)/VOK.EXE", "#!/bin/sh\nprintf '%s|' \"$VOK_MACHINE\" \"$@\" > \"$OUT\"\n");
  ::chmod(at("C/VOK(1)/VOK.EXE").c_str(), 0755);
  win::progman::start();
  ASSERT_TRUE(win::progman::run_commands(
      "[CreateGroup(Vok)][AddItem(\"C:\\VOK(1)\\VOK.EXE /x $HOME\",\"../Vok $1\")]"
      "[AddItem(C:\\NONE\\GONE.EXE)]"));
  ASSERT_EQ(win::progman::groups()[0].items.size(), 2u);
  EXPECT_EQ(win::progman::groups()[0].items[1].name, "GONE");
  // One launcher (the missing program gets none), its name made safe, inside the folder.
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(at("launchers")))
    files.push_back(e.path().filename().string());
  // Characters unfit for a file name become underscores: "../Vok $1" turns into "___Vok__1", so
  // the two dots and the slash cannot lead out of the folder.
  ASSERT_EQ(files, (std::vector<std::string>{"vok-Vok-___Vok__1.desktop"}));
  std::ifstream in(at("launchers") + "/" + files[0]);
  std::string exec;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
  // Undo the string escape, split by the quoting rules, and run it as a launcher would.
  std::string unescaped;
  for (size_t i = 0; i < exec.size(); ++i) {
    // Two backslashes become one by skipping the first; a single one is kept for split_exec to
    // interpret.
    if (exec[i] == '\\' && i + 1 < exec.size() && exec[i + 1] == '\\') ++i;
    unescaped += exec[i];
  }
  std::vector<std::string> argv;
  ASSERT_TRUE(win::split_exec(unescaped, &argv));
  // The "/x $HOME" typed after the program path became two separate arguments, the last two of the
  // five. No shell expands them, so "$HOME" must arrive as written.
  ASSERT_EQ(argv.size(), 5u);
  EXPECT_EQ(argv[0], "env");
  EXPECT_EQ(argv[2], at("C/VOK(1)/VOK.EXE"));
  EXPECT_EQ(argv[4], "$HOME");
  ::setenv("OUT", at("out.txt").c_str(), 1);
  int pid = win::spawn_process(argv);
  ASSERT_GT(pid, 0);
  int st = 0;
  ::waitpid(pid, &st, 0);
  ::unsetenv("OUT");
  EXPECT_EQ(read("out.txt"), "|/x|$HOME|");  // VOK_MACHINE empty for the built-in machine

  // The group is found whatever the case of its name, and its launchers go with it. The second
  // delete fails because the group no longer exists.
  ASSERT_TRUE(win::progman::run_commands("[DeleteGroup(vok)]"));
  EXPECT_TRUE(std::filesystem::is_empty(at("launchers")));
  EXPECT_FALSE(win::progman::run_commands("[DeleteGroup(vok)]"));
}

TEST(ProgmanParser, CommandGrammar) {
  using Cmds = std::vector<std::pair<std::string, std::vector<std::string>>>;
  // Inside quotes, commas and parentheses are plain text and a doubled quote stands for one, so "a
  // ""b""" reads as a "b". Blanks around unquoted arguments are dropped, which turns ", , 3 )"
  // into an empty argument and "3". Unquoted, the first closing parenthesis ends the arguments, so
  // C:\V)1) is an error.
  struct Case {
    const char* text;
    bool ok;
    Cmds cmds;
  } cases[] = {
      {"[CreateGroup(Vok)]", true, {{"CreateGroup", {"Vok"}}}},
      {"[AddItem(\"C:\\V(1)\\,x\",\"a \"\"b\"\"\", , 3 )]", true,
       {{"AddItem", {"C:\\V(1)\\,x", "a \"b\"", "", "3"}}}},
      {" [A(1)]  [B(2,3)] ", true, {{"A", {"1"}}, {"B", {"2", "3"}}}},
      {"[Reload]", true, {{"Reload", {}}}},
      {"[AddItem(C:\\V)1)]", false, {}},
      {"[AddItem(\"open)]", false, {}},
      {"CreateGroup(Vok)", false, {}},
      {"[CreateGroup(Vok)", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    Cmds got;
    EXPECT_EQ(win::progman::parse_commands(c.text, &got), c.ok) << c.text;
    // After a failure the contents of got are left unchecked, so a caller should not rely on them.
    if (c.ok) {
      EXPECT_EQ(got, c.cmds) << c.text;
    }
  }
}

}  // namespace
