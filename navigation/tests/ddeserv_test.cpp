// The DDE server through a client instance of DDEML in the same process, over a small internal
// base and navigation index made here and a frame context filled by the test.
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "../../database/tests/dbtest.h"
#include "azulon/azulon.h"
#include "board.h"
#include "cartownd.h"
#include "ddeserv_fixture.h"
#include "geocontext.h"
#include "winplat/user.h"

namespace {

using namespace ddetest;

// Each test runs a real server and a DDEML client over two small bases. SetUp opens the bases and
// fills them before it starts the server. The tests then change CurrentContext or the index
// directly and look at what the client is answered.
class DdeServer : public DbTest {
 protected:
  // Name and directory are set on each base before Open, which is given only a mode. The context
  // is zeroed and CartoWnd set before the server starts, so no request can meet the state a former
  // test left.
  void SetUp() override {
    DbTest::SetUp();
    win::reset_user();
    MakeBase("VOK/NAVIG", InternalBaseSchema());
    MakeBase("VOK/NAVIG", NavigIndexSchema());
    InternalDb.SetName("naviginf");
    InternalDb.SetDirectory("C:\\VOK\\NAVIG");
    NavigIndexDb.SetName("NavigNDX");
    NavigIndexDb.SetDirectory("C:\\VOK\\NAVIG");
    ASSERT_EQ(BaseTask.Open(), 0);
    ASSERT_EQ(InternalDb.Open("o"), 0);
    ASSERT_EQ(NavigIndexDb.Open("o"), 0);
    // A SCALE record is two 32-bit integers, the denominator and then its code, as in {50000, 3}.
    for (auto [denominator, code] : {std::pair{50000, 3}, {20000, 4}}) {
      int32_t rec[2] = {denominator, code};
      ASSERT_EQ(VsRecCreate(SCALE, rec, sizeof rec, InternalDb.Area(), InternalDb.DbNumber()), 0);
    }
    // The theme count is a stored field, not derived from the THEME records. It has to agree with
    // the AddTheme calls below, because ThemeList is sized by it.
    int16_t themes = 2;
    ASSERT_EQ(VsRecCreateEmpty(INDEX_INFO, T(), N()), 0);
    ASSERT_EQ(VsFieldWrite(3, &themes, 2, T(), N()), 0);
    AddTheme("Topographic");
    AddTheme("Aerial");
    std::memset(CurrentContext, 0, sizeof *CurrentContext);
    m_carto.SetPlacement(TPlacement{102, 62, 698, 472});
    CartoWnd = &m_carto;
    m_dde.Start(m_root / "xdg");
    // Copied only now, since inst is 0 until Start has initialized the client. The tests pass it
    // to DdeGetLastError and DdeConnectList.
    m_client = m_dde.inst;
  }
  // The server stops first: its answers draw on CartoWnd, the context and the index, which are
  // taken away next. CartoWnd must not outlive m_carto, a member of this fixture.
  void TearDown() override {
    m_dde.Stop();
    CartoWnd = 0;
    std::memset(CurrentContext, 0, sizeof *CurrentContext);
    NavigIndexDb.Close();
    InternalDb.Close();
    DbTest::TearDown();
  }
  VS_TASK* T() { return NavigIndexDb.Area(); }
  short N() { return NavigIndexDb.DbNumber(); }
  void AddTheme(const char* name) {
    // The name starts at byte 1 and takes at most 16 bytes. The zeroed record keeps byte 17 as a
    // NUL even when a name fills all 16.
    char rec[50] = {};
    std::strncpy(rec + 1, name, 16);
    ASSERT_EQ(VsRecCreate(THEME, rec, sizeof rec, T(), N()), 0);
  }

  HSZ Hsz(const char* s) { return m_dde.Hsz(s); }
  HCONV Connect(const char* topic, CONVCONTEXT* cc = nullptr) { return m_dde.Connect(topic, cc); }
  std::optional<Bytes> Request(HCONV conv, const char* item, const char* format = "TEXT") {
    return m_dde.Request(conv, item, format);
  }
  BOOL Advise(HCONV conv, UINT type, const char* format = "CF_CARTOPARAM") {
    return m_dde.Advise(conv, type, format);
  }
  BOOL Execute(HCONV conv, Bytes block) { return m_dde.Execute(conv, std::move(block)); }
  // A map shown: datum 1, UTM, zone 19, both extents present.
  void ShowMap(int16_t datum = 1) {
    // Each test varies one part of this state after the call. Datum doubles as a marker: it comes
    // back at offset 2 of the CartoParam block, so a test can tell which context a block was made
    // from.
    TGeoContextRecord& c = *CurrentContext;
    c.valid = 1;
    c.datum = datum;
    c.projection = 1;
    double meridian = -69.0;
    // Only the first 8 of the 64 parameter bytes hold a value here, the central meridian; the
    // tests read it back at offset 6.
    std::memcpy(c.projection_params, &meridian, 8);
    c.projection_params[63] = 0x5A;  // the 64th byte is sent too
    c.p1_deg[0] = 46.79, c.p1_deg[1] = -71.21, c.p2_deg[0] = 46.81, c.p2_deg[1] = -71.19;
    c.p3_m[0] = 330000, c.p3_m[1] = 5180000, c.p4_m[0] = 332000, c.p4_m[1] = 5182000;
    c.extent_in_order = 1;
    c.in_one_zone = 1;
  }

  TCartoWnd m_carto;
  Client m_dde;
  DWORD m_client = 0;
};

// A refusal and a missing NUL both give the marker text, so a comparison with "" passes only for a
// real answer made of a single NUL.
std::string TextOf(const std::optional<Bytes>& b) {
  if (!b || b->empty() || b->back() != 0) return "<refused or not NUL-terminated>";
  return std::string(b->begin(), b->end() - 1);
}

TEST_F(DdeServer, TextItemsOfBothTopics) {
  struct Case {
    const char* topic;
    const char* item;
    const char* format;
    bool map;
    const char* text;  // null: refused
  };
  const Case cases[] = {
      {"System", "Topics", "TEXT", false, "System\tCartoWnd"},
      {"System", "SysItems", "TEXT", false, "SysItems\tTopics\tStatus\tFormats\tHelp"},
      {"System", "Formats", "TEXT", false,
       "TEXT\tCF_WINDOWATTRIB\tCF_CARTOPARAM\tCF_CARTOFRAME\tCF_VIDEOFILE"},
      {"System", "Status", "TEXT", false, "Busy"},
      {"System", "Status", "TEXT", true, "Ready"},
      {"CartoWnd", "TopicItemList", "TEXT", false, "TopicItemList\tCF_WINDOWATTRIB\tThemeList"},
      {"CartoWnd", "TopicItemList", "TEXT", true,
       "TopicItemList\tCF_WINDOWATTRIB\tCartoParam\tThemeList"},
      {"CartoWnd", "ThemeList", "TEXT", false, "Topographic\tAerial"},
      // Items answer their own format on their own topic only.
      {"System", "Topics", "CF_CARTOPARAM", false, nullptr},
      {"System", "Topics", "CF_UNKNOWN", false, nullptr},
      {"CartoWnd", "Topics", "TEXT", false, nullptr},
      {"System", "CartoParam", "CF_CARTOPARAM", false, nullptr},
      {"CartoWnd", "CF_WINDOWATTRIB", "TEXT", false, nullptr},
  };
  HCONV system = Connect("system");  // names are compared without regard to case
  HCONV carto = Connect("CartoWnd");
  ASSERT_TRUE(system && carto);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.topic) + "/" + c.item + "/" + c.format);
    // The map flag must not carry over between cases: "Status" and "TopicItemList" answer
    // differently once a map is shown.
    std::memset(CurrentContext, 0, sizeof *CurrentContext);
    if (c.map) ShowMap();
    auto answer = Request(std::strcmp(c.topic, "System") ? carto : system, c.item, c.format);
    if (c.text) {
      EXPECT_EQ(TextOf(answer), c.text);
    } else {
      // A null handle alone could also mean a timeout or a lost conversation. The error code shows
      // that the server itself declined.
      EXPECT_FALSE(answer);
      EXPECT_EQ(DdeGetLastError(m_client), DMLERR_NOTPROCESSED);
    }
  }
  // Help: the description of RCDATA 84, CP1252, NUL-terminated.
  std::string help = TextOf(Request(system, "Help"));
  // rfind from position 0 is a prefix test. The single byte E8 looked for below is the e-grave of
  // CP1252; in UTF-8 the letter would take two bytes.
  EXPECT_EQ(help.rfind("Serveur DDE de Vok", 0), 0u) << help;
  EXPECT_NE(help.find("g\xE8rent"), std::string::npos);
  for (const char* item : {"TopicItemList", "CF_WINDOWATTRIB", "CartoParam", "ThemeList"})
    EXPECT_NE(help.find(item), std::string::npos) << item;
}

// The list is sized by INDEX_INFO's theme count, 17 bytes a theme; without an index it is empty.
TEST_F(DdeServer, ThemeListKeepsWithinItsRoom) {
  HCONV carto = Connect("CartoWnd");
  ASSERT_TRUE(carto);
  // A third record is added while the count stays 2. Room is then 2 x 17 = 34 bytes, and the three
  // names with their tabs and NUL would need 36, so the list still ends after "Aerial".
  AddTheme("Sixteen letters!");
  EXPECT_EQ(TextOf(Request(carto, "ThemeList")), "Topographic\tAerial");
  struct Case {
    int16_t count;
    // With a count of 1 the room is 17 bytes: "Topographic" and its NUL take 12, while adding a
    // tab and "Aerial" would take 19. A count of 0 still gets an answer, an empty string.
    const char* text;
  } cases[] = {{3, "Topographic\tAerial\tSixteen letters!"}, {1, "Topographic"}, {0, ""}};
  for (const Case& c : cases) {
    // VsFieldWrite is given no record, so the INDEX_INFO record is made current again before each
    // write.
    ASSERT_EQ(VsRecFirst(INDEX_INFO, T(), N()), 0);
    ASSERT_EQ(VsFieldWrite(3, &c.count, 2, T(), N()), 0);
    EXPECT_EQ(TextOf(Request(carto, "ThemeList")), c.text) << c.count;
  }
  // A closed index is answered with an empty list, not refused. TearDown closes the base again and
  // ignores the result.
  ASSERT_EQ(NavigIndexDb.Close(), 0);
  EXPECT_EQ(TextOf(Request(carto, "ThemeList")), "");
}

TEST_F(DdeServer, WindowAttributesArePlacementAndKeyColour) {
  HCONV carto = Connect("CartoWnd");
  ASSERT_TRUE(carto);
  auto b = Request(carto, "CF_WINDOWATTRIB", "CF_WINDOWATTRIB");
  ASSERT_TRUE(b);
  // Four 16-bit placement values, in the order SetUp gave them, then the 32-bit key colour at
  // offset 8.
  ASSERT_EQ(b->size(), 12u);
  EXPECT_EQ(At<int16_t>(*b, 0), 102);
  EXPECT_EQ(At<int16_t>(*b, 2), 62);
  EXPECT_EQ(At<int16_t>(*b, 4), 698);
  EXPECT_EQ(At<int16_t>(*b, 6), 472);
  EXPECT_EQ(At<uint32_t>(*b, 8), GetVideoKeyColor());
}

TEST_F(DdeServer, CartoParamComesFromTheContext) {
  HCONV carto = Connect("CartoWnd");
  ASSERT_TRUE(carto);
  auto none = Request(carto, "CartoParam", "CF_CARTOPARAM");
  ASSERT_TRUE(none);
  // With no map the item is still answered, as a full block of zeros, so a client can rely on the
  // size.
  EXPECT_EQ(*none, Bytes(134, 0));

  struct Case {
    bool inOrder, oneZone;
    // Bit 0 is set in all three cases, as a map is shown. Bit 1 follows oneZone, which gives 3 or
    // 1; an extent out of order does not clear bit 0.
    uint16_t flag;
  } cases[] = {{true, true, 3}, {true, false, 1}, {false, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    // No advise loop is running, so each request reads the context afresh and SetChanged is not
    // needed. ShowMap sets both extent flags, hence the overrides after it.
    ShowMap();
    CurrentContext->extent_in_order = c.inOrder;
    CurrentContext->in_one_zone = c.oneZone;
    auto b = Request(carto, "CartoParam", "CF_CARTOPARAM");
    ASSERT_TRUE(b);
    ASSERT_EQ(b->size(), 134u);
    EXPECT_EQ(At<uint16_t>(*b, 0), c.flag);
    EXPECT_EQ(At<int16_t>(*b, 2), 1);
    EXPECT_EQ(At<int16_t>(*b, 4), 1);
    EXPECT_EQ(At<double>(*b, 6), -69.0);
    // The 64 parameter bytes start at offset 6, so the last is at 69. Four geographic doubles
    // follow from 70 and four projected ones from 102, which ends the block at 134. An extent that
    // does not hold is sent as zeros.
    EXPECT_EQ((*b)[69], 0x5A);
    EXPECT_EQ(At<double>(*b, 70), c.inOrder ? 46.79 : 0.0);
    EXPECT_EQ(At<double>(*b, 94), c.inOrder ? -71.19 : 0.0);
    EXPECT_EQ(At<double>(*b, 102), c.oneZone ? 330000.0 : 0.0);
    EXPECT_EQ(At<double>(*b, 126), c.oneZone ? 5182000.0 : 0.0);
  }
}

// Two loops get the one cached block; it is refilled only when marked changed, and dropped with
// the last loop (also when a client goes without stopping its loop).
TEST_F(DdeServer, AdviseLoopsShareOneBlockUntilChanged) {
  // A second DDEML instance stands for another client program. It shares ClientCallback, so
  // Advised() collects the blocks of both, and its string handles must be made with its own
  // instance.
  DWORD other = 0;
  ASSERT_EQ(DdeInitialize(&other, ClientCallback, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
  HCONV a = Connect("CartoWnd");
  HCONV b = DdeConnect(other, DdeCreateStringHandle(other, "Vok", CP_WINANSI),
                       DdeCreateStringHandle(other, "CartoWnd", CP_WINANSI), nullptr);
  ASSERT_TRUE(a && b);
  EXPECT_FALSE(TDdeServer::HasCartoParamAdvise());
  // Both refusals come before the accepted loops, so the count of 2 below also shows that a
  // refused start is not counted.
  EXPECT_FALSE(Advise(a, XTYP_ADVSTART, "TEXT"));
  EXPECT_FALSE(Advise(Connect("System"), XTYP_ADVSTART));
  EXPECT_TRUE(Advise(a, XTYP_ADVSTART));
  EXPECT_TRUE(Advise(b, XTYP_ADVSTART));
  EXPECT_EQ(TDdeServer::CartoParamAdviseCount(), 2);
  EXPECT_TRUE(TDdeServer::HasCartoParamAdvise());

  // Posting only queues the advise; the blocks reach the clients in run_pending. An empty result
  // makes At return 0, which fails the datum checks instead of reading past the end.
  auto post = [&](bool changed) {
    Advised().clear();
    if (changed) TDdeServer::SetChanged();
    TDdeServer::PostCartoParamAdvise();
    win::run_pending();
    EXPECT_EQ(Advised().size(), 2u);
    if (Advised().size() == 2) {
      EXPECT_EQ(Advised()[0], Advised()[1]);
    }
    return Advised().empty() ? Bytes() : Advised()[0];
  };
  ShowMap(1);
  EXPECT_EQ(At<int16_t>(post(true), 2), 1);
  ShowMap(2);  // not marked changed: the cached block stays, for requests too
  EXPECT_EQ(At<int16_t>(post(false), 2), 1);
  EXPECT_EQ(At<int16_t>(*Request(a, "CartoParam", "CF_CARTOPARAM"), 2), 1);
  EXPECT_EQ(At<int16_t>(post(true), 2), 2);
  std::memset(CurrentContext, 0, sizeof *CurrentContext);
  EXPECT_EQ(post(true), Bytes(134, 0));

  EXPECT_TRUE(Advise(a, XTYP_ADVSTOP));
  EXPECT_EQ(TDdeServer::CartoParamAdviseCount(), 1);
  // This client leaves without XTYP_ADVSTOP. Its loop is taken off the count once the pending
  // messages have run.
  EXPECT_TRUE(DdeDisconnect(b));
  win::run_pending();
  EXPECT_EQ(TDdeServer::CartoParamAdviseCount(), 0);
  EXPECT_FALSE(TDdeServer::HasCartoParamAdvise());
  // SetChanged is not called: datum 3 can come back only because the cached block went with the
  // last loop.
  ShowMap(3);
  EXPECT_EQ(At<int16_t>(*Request(a, "CartoParam", "CF_CARTOPARAM"), 2), 3);
  DdeUninitialize(other);
}

TEST_F(DdeServer, ConnectsNeedOurContextAndTopic) {
  auto context = [](WORD flags, WORD country, SHORT codePage, DWORD language) {
    return CONVCONTEXT{sizeof(CONVCONTEXT), flags, country, codePage, language, 0};
  };
  struct Case {
    const char* topic;
    std::optional<CONVCONTEXT> cc;
    bool accepted;
  } cases[] = {
      {"System", std::nullopt, true},
      {"CartoWnd", context(0, 0, CP_WINANSI, 0), true},
      {"CartoWnd", context(0, 33, CP_WINANSI, 0), true},  // the country is not compared
      {"System", context(0, 0, 850, 0), false},
      {"System", context(0, 0, CP_WINANSI, 0x40C), false},
      {"System", context(1, 0, CP_WINANSI, 0), false},
      {"Nowhere", std::nullopt, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.topic);
    // A null context lets DDEML supply its default one, which the server accepts.
    HCONV conv = Connect(c.topic, c.cc ? &*c.cc : nullptr);
    EXPECT_EQ(conv != nullptr, c.accepted);
    if (conv) {
      // Each accepted conversation is closed and its messages run before the next case, so the
      // count starts from 0 every time.
      EXPECT_EQ(TDdeServer::ConversationCount(), 1);
      EXPECT_TRUE(DdeDisconnect(conv));
      win::run_pending();
    }
    EXPECT_EQ(TDdeServer::ConversationCount(), 0);
  }
  EXPECT_TRUE(TDdeServer::MatchContext(nullptr));

  // Wild connects: every topic, or the one asked, of our service or of any.
  struct Wild {
    const char* service;
    const char* topic;
    std::optional<CONVCONTEXT> cc;
    short conversations;
  } wilds[] = {
      {"Vok", nullptr, std::nullopt, 2},
      {nullptr, "CARTOWND", std::nullopt, 1},
      {nullptr, "Nowhere", std::nullopt, 0},
      {"Vok", nullptr, context(0, 0, 437, 0), 0},
  };
  for (auto& w : wilds) {
    SCOPED_TRACE(w.topic ? w.topic : "any topic");
    HCONVLIST list = DdeConnectList(m_client, w.service ? Hsz(w.service) : nullptr,
                                    w.topic ? Hsz(w.topic) : nullptr, nullptr,
                                    w.cc ? &*w.cc : nullptr);
    // CartoWnd answers "TopicItemList" and System answers "SysItems", so trying both counts a live
    // conversation once, whichever topic it is on.
    short served = 0;
    for (HCONV c = list ? DdeQueryNextServer(list, nullptr) : nullptr; c;
         c = DdeQueryNextServer(list, c))
      served = short(served + (Request(c, "TopicItemList") || Request(c, "SysItems") ? 1 : 0));
    EXPECT_EQ(served, w.conversations);
    EXPECT_EQ(TDdeServer::ConversationCount(), w.conversations);
    if (list) DdeDisconnectList(list);
    win::run_pending();
  }
}

// Stopped, the service is gone and its clients are disconnected; a second start is refused.
TEST_F(DdeServer, StartsOnceAndStopsItsConversations) {
  // SetUp has already started the server, so this is the second start.
  EXPECT_FALSE(TDdeServer::Start());
  HCONV carto = Connect("CartoWnd");
  ASSERT_TRUE(carto);
  ASSERT_TRUE(Advise(carto, XTYP_ADVSTART));
  TDdeServer::Stop();
  win::run_pending();
  EXPECT_EQ(TDdeServer::Instance(), 0u);
  EXPECT_FALSE(TDdeServer::HasCartoParamAdvise());
  EXPECT_FALSE(Request(carto, "TopicItemList"));
  EXPECT_EQ(Connect("System"), nullptr);
  TDdeServer::PostCartoParamAdvise();  // inert: nothing happens
  // After a stop the server can start again, and new conversations are needed: the old handle
  // stays dead. TearDown stops this second run.
  ASSERT_TRUE(TDdeServer::Start());
  EXPECT_NE(Connect("System"), nullptr);
}

}  // namespace
