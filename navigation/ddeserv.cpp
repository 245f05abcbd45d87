/*
 * Serves other programs over DDE through the DDEML library: they connect to one of two topics,
 * request items as text or binary blocks, subscribe to the map parameters and send execute
 * commands. Start builds the string handles and formats and registers the service; Callback then
 * accepts conversations, passes commands to Execute and leaves the rest to Transaction, which
 * finds the item in the topic tables and calls its handler. All state is static, so there is one
 * server per process, and Stop must run to release its handles. After a map change, SetChanged has
 * to come before PostCartoParamAdvise, or subscribers receive the cached block again.
 */
#include "ddeserv.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "azulon/azulon.h"
#include "board.h"
#include "cartownd.h"
#include "database.h"
#include "dbconst.h"
#include "framewk.h"
#include "geocontext.h"
#include "grab.h"
#include "themes.h"
#include "vista/vista.h"
#include "../resources/dderes.h"

namespace {

#pragma pack(push, 1)
struct TWindowAttribBlock {
  short x, y, width, height;  // the map window's placement, screen coordinates
  COLORREF keyColor;
};
// Packed to single bytes: extent starts at 6 + 64 = 70, which is not a multiple of 8. Other
// programs read this layout, so the assertions below stop the build if a field moves.
struct TCartoParamBlock {
  WORD flag;  // 0 no map shown, 1 map shown, 3 with the second extent
  short datum;
  short projection;
  BYTE parameters[64];
  double extent[4];        // P1 and P2: {lat bottom, long left, lat top, long right}
  double secondExtent[4];  // P3 and P4, projected
};
#pragma pack(pop)
static_assert(sizeof(TWindowAttribBlock) == DDE_WINDOWATTRIB_SIZE, "CF_WINDOWATTRIB");
static_assert(offsetof(TWindowAttribBlock, keyColor) == 8, "CF_WINDOWATTRIB");
static_assert(sizeof(TCartoParamBlock) == DDE_CARTOPARAM_SIZE, "CF_CARTOPARAM");
static_assert(offsetof(TCartoParamBlock, parameters) == 6, "CF_CARTOPARAM");
static_assert(offsetof(TCartoParamBlock, extent) == 70, "CF_CARTOPARAM");
static_assert(offsetof(TCartoParamBlock, secondExtent) == 102, "CF_CARTOPARAM");
static_assert(offsetof(TCartoFrameBlock, datum) == 18, "CF_CARTOFRAME");
static_assert(offsetof(TCartoFrameBlock, parameters) == 22, "CF_CARTOFRAME");
static_assert(offsetof(TCartoFrameBlock, navigation) == 86, "CF_CARTOFRAME");

// Mode of the go-to: refresh, act, test only.
const WORD GoToMode = 0x04 | 0x08 | 0x10;
// Bytes of a theme in the theme list: a name of at most 16 characters and its tab.
const int ThemeEntrySize = 17;
// Inside Stop: DDEML's last calls change nothing.
const WORD Stopping = 0x8000;

// Keeps the current record of a database and puts it back.
class TKeepCurrency {
 public:
  // When there is no current record, had stays FALSE and the destructor leaves the database where
  // it is.
  explicit TKeepCurrency(TDatabase& db) : db(db) {
    had = VsCurAddr(&address, db.Area(), db.DbNumber()) == VS_OK;
  }
  ~TKeepCurrency() {
    if (had) VsSetCur(address, db.Area(), db.DbNumber());
  }
  TKeepCurrency(const TKeepCurrency&) = delete;
  TKeepCurrency& operator=(const TKeepCurrency&) = delete;

 private:
  TDatabase& db;
  uint32_t address = 0;
  BOOL had = FALSE;
};

// The names of the topics and of their items, in table order.
const UINT TopicNameIds[TDdeServer::TopicCount] = {IDS_DDETOPIC_SYSTEM, IDS_DDETOPIC_CARTOWND};
// Start and ItemNames pair these ids with the item tables by index, so both must keep the same
// order.
const UINT SystemItemNames[5] = {IDS_DDEITEM_SYSITEMS, IDS_DDEITEM_TOPICS, IDS_DDEITEM_STATUS,
                                 IDS_DDEITEM_FORMATS, IDS_DDEITEM_HELP};
const UINT CartoItemNames[4] = {IDS_DDEITEM_TOPICITEMLIST, IDS_DDEFMT_WINDOWATTRIB,
                                IDS_DDEITEM_CARTOPARAM, IDS_DDEITEM_THEMELIST};
const UINT* const ItemNameIds[TDdeServer::TopicCount] = {SystemItemNames, CartoItemNames};
// The index of this item both here and in cartoItems; it has to change if either table is
// reordered.
const short CartoParamItem = 2;

// Puts string id after the used bytes of text (a tab before it when not the first) within size
// bytes, NUL-terminated: the bytes used, the NUL not counted.
DWORD AppendName(char* text, DWORD used, DWORD size, UINT id) {
  // The room left always includes the NUL. With size 20 and 5 bytes used, the tab goes to byte 5
  // and LoadString gets the 14 bytes from 6 on, cutting the name at 13 characters.
  if (used && used + 1 < size) text[used++] = '\t';
  if (used + 1 >= size) return used;
  int n = LoadString(hInst, id, text + used, int(size - used));
  return used + DWORD(n > 0 ? n : 0);
}

// A string handle of the program's string id, 0 when the string or the handle cannot be had;
// *length gets the text's length.
HSZ NameHandle(DWORD inst, UINT id, short* length = nullptr) {
  char text[64];
  int n = LoadString(hInst, id, text, sizeof text);
  if (length) *length = short(n);
  return n > 0 ? DdeCreateStringHandle(inst, text, CP_WINANSI) : 0;
}

}  // namespace

DWORD TDdeServer::idInst = 0;
HSZ TDdeServer::hszService = 0;
CONVCONTEXT TDdeServer::context = {sizeof(CONVCONTEXT), 0, 0, CP_WINANSI, 0, 0};
short TDdeServer::convCount = 0;
UINT TDdeServer::formats[FormatCount] = {};
short TDdeServer::topicNameLength = 0;
// Start fills in the string handles. The last field counts advise loops and is used by
// OnCartoParam.
TDdeServer::TItem TDdeServer::systemItems[5] = {
    {0, OnSysItems, 0}, {0, OnTopics, 0}, {0, OnStatus, 0}, {0, OnFormats, 0}, {0, OnHelp, 0}};
TDdeServer::TItem TDdeServer::cartoItems[4] = {
    {0, OnTopicItemList, 0}, {0, OnWindowAttrib, 0}, {0, OnCartoParam, 0}, {0, OnThemeList, 0}};
TDdeServer::TTopic TDdeServer::topics[TopicCount] = {{0, systemItems, 5, 0},
                                                     {0, cartoItems, 4, 0}};
// Owned by the server and kept only while advise loops on the map parameters exist.
HDDEDATA TDdeServer::cartoParamData = 0;
WORD TDdeServer::flags = 0;

BOOL TDdeServer::Start() {
  if (idInst) return FALSE;
  DWORD inst = 0;
  if (DdeInitialize(&inst, Callback,
                    APPCMD_FILTERINITS | CBF_FAIL_POKES | CBF_SKIP_REGISTRATIONS |
                        CBF_SKIP_UNREGISTRATIONS,
                    0) != DMLERR_NO_ERROR)
    return FALSE;
  // Set before any string handle is made, since Callback ignores calls while it is 0 and Stop
  // needs it to clean up.
  idInst = inst;
  flags = 0;
  convCount = 0;
  BOOL ok = (hszService = NameHandle(idInst, IDS_DDESERVICE)) != 0;
  short length = 0;
  topicNameLength = 0;
  for (int t = 0; t < TopicCount; ++t) {
    TTopic& topic = topics[t];
    // The handle is created before ok is tested, so one failure does not skip the others. The
    // lengths added up here later size the buffers for the name lists.
    ok = (topic.hsz = NameHandle(idInst, TopicNameIds[t], &length)) != 0 && ok;
    topicNameLength = short(topicNameLength + length);
    topic.itemNameLength = 0;
    for (int i = 0; i < topic.itemCount; ++i) {
      ok = (topic.items[i].hsz = NameHandle(idInst, ItemNameIds[t][i], &length)) != 0 && ok;
      topic.items[i].spare = 0;
      topic.itemNameLength = short(topic.itemNameLength + length);
    }
  }
  formats[FormatText] = CF_TEXT;
  for (int f = FormatWindowAttrib; f < FormatCount; ++f) {
    char name[32];
    // The name ids follow the format numbers. Programs that register the same name get the same
    // format value, which is how both sides agree on it.
    formats[f] = LoadString(hInst, IDS_DDEFMT_TEXT + f, name, sizeof name) > 0
                     ? RegisterClipboardFormat(name)
                     : 0;
    ok = formats[f] != 0 && ok;
  }
  context = CONVCONTEXT{sizeof(CONVCONTEXT), 0, 0, CP_WINANSI, 0, 0};
  // Registration comes last, when the tables are complete. On failure Stop releases whatever was
  // created so far.
  if (!ok || !DdeNameService(idInst, hszService, 0, DNS_REGISTER)) {
    Stop();
    return FALSE;
  }
  return TRUE;
}

void TDdeServer::Stop() {
  if (!idInst) return;
  flags |= Stopping;
  // An app-owned handle is not freed by DDEML after sending, so it is freed here while the
  // instance still exists.
  if (cartoParamData) DdeFreeDataHandle(cartoParamData);
  cartoParamData = 0;
  if (hszService) DdeNameService(idInst, hszService, 0, DNS_UNREGISTER);
  auto release = [](HSZ& hsz) {
    if (hsz) DdeFreeStringHandle(idInst, hsz);
    hsz = 0;
  };
  release(hszService);
  for (TTopic& topic : topics) {
    release(topic.hsz);
    for (int i = 0; i < topic.itemCount; ++i) {
      release(topic.items[i].hsz);
      topic.items[i].spare = 0;
    }
  }
  DdeUninitialize(idInst);
  idInst = 0;
  convCount = 0;
  flags = 0;
}

BOOL TDdeServer::HasCartoParamAdvise() { return idInst && cartoItems[CartoParamItem].spare > 0; }

void TDdeServer::SetChanged() { flags |= Changed; }

void TDdeServer::PostCartoParamAdvise() {
  // DDEML answers this by calling back with XTYP_ADVREQ for the loops on the item, which brings
  // control to OnCartoParam.
  if (idInst) DdePostAdvise(idInst, topics[TopicCartoWnd].hsz, cartoItems[CartoParamItem].hsz);
}

BOOL TDdeServer::MatchContext(const CONVCONTEXT* cc) {
  // Without a context from the client, the server's own must be the plain ANSI one with no
  // language. The country and security fields are not compared.
  if (!cc) return context.iCodePage == CP_WINANSI && context.dwLangID == 0;
  return cc->wFlags == context.wFlags && cc->iCodePage == context.iCodePage &&
         cc->dwLangID == context.dwLangID;
}

DWORD TDdeServer::Instance() { return idInst; }
short TDdeServer::ConversationCount() { return convCount; }
WORD TDdeServer::CartoParamAdviseCount() { return cartoItems[CartoParamItem].spare; }

HDDEDATA CALLBACK TDdeServer::Callback(UINT type, UINT format, HCONV, HSZ hsz1, HSZ hsz2,
                                       HDDEDATA data, ULONG_PTR data1, ULONG_PTR) {
  if (!idInst || (flags & Stopping)) return 0;
  // Holds a context only for the two connect types, so the other cases must not use it.
  const CONVCONTEXT* cc = reinterpret_cast<const CONVCONTEXT*>(data1);
  switch (type) {
    case XTYP_WILDCONNECT:
      return WildConnect(hsz1, hsz2, cc);
    case XTYP_CONNECT: {
      BOOL known = hsz1 == topics[TopicSystem].hsz || hsz1 == topics[TopicCartoWnd].hsz;
      // String handles can be compared directly, because DDEML gives equal texts the same handle.
      // A client may leave the service name out.
      return (HDDEDATA)(ULONG_PTR)(MatchContext(cc) && known && (!hsz2 || hsz2 == hszService));
    }
    case XTYP_CONNECT_CONFIRM:
      // Counted on confirmation and not in XTYP_CONNECT, where the conversation is not yet
      // established.
      ++convCount;
      return 0;
    case XTYP_DISCONNECT:
      if (convCount > 0) --convCount;
      return 0;
    case XTYP_EXECUTE:
      return Execute(hsz1, data);
    default:
      return Transaction(type, format, hsz1, hsz2);
  }
}

HDDEDATA TDdeServer::WildConnect(HSZ topic, HSZ service, const CONVCONTEXT* cc) {
  if (!MatchContext(cc) || (service && service != hszService)) return 0;
  HSZPAIR pairs[TopicCount + 1] = {};
  int n = 0;
  // A null topic asks for all of them and gives both pairs; a known topic gives one, an unknown
  // one none. The null pair added after the loop ends the list, hence the extra array element.
  for (const TTopic& t : topics)
    if (!topic || topic == t.hsz) pairs[n++] = HSZPAIR{hszService, t.hsz};
  pairs[n++] = HSZPAIR{0, 0};
  return DdeCreateDataHandle(idInst, reinterpret_cast<LPBYTE>(pairs), DWORD(n * sizeof(HSZPAIR)),
                             0, 0, 0, 0);
}

HDDEDATA TDdeServer::Execute(HSZ topic, HDDEDATA data) {
  if (topic != topics[TopicSystem].hsz || !data) return 0;
  DWORD size = 0;
  LPBYTE bytes = DdeAccessData(data, &size);
  if (!bytes) return 0;
  // A command begins with the registered number of a clipboard format, used here as the command
  // code. Data too short for it leaves 0, which matches no registered format.
  WORD command = 0;
  if (size >= sizeof command) std::memcpy(&command, bytes, sizeof command);
  BOOL done = FALSE;
  if (command == formats[FormatCartoFrame] && size >= sizeof(TCartoFrameBlock)) {
    TCartoFrameBlock block;
    // Copied out so that the DDE data can be released before the command runs. Bytes beyond the
    // block are ignored.
    std::memcpy(&block, bytes, sizeof block);
    DdeUnaccessData(data);
    done = ExecGoTo(block);
  } else if (command == formats[FormatVideoFile] && size >= 4 + DDE_VIDEOFILE_PATH) {
    // The path must end within its 80 bytes.
    char path[DDE_VIDEOFILE_PATH];
    std::memcpy(path, bytes + 4, sizeof path);
    DdeUnaccessData(data);
    if (std::memchr(path, 0, sizeof path) && path[0]) done = ExecShowVideoFile(path);
  } else {
    DdeUnaccessData(data);
  }
  return done ? (HDDEDATA)DDE_FACK : 0;
}

HDDEDATA TDdeServer::Transaction(UINT type, UINT format, HSZ topic, HSZ item) {
  short f = -1;
  // Format 0 goes on with index -1, which the handlers that need a format refuse; a format the
  // server does not know ends here.
  if (format && (f = FormatIndex(format)) < 0) return 0;
  for (TTopic& t : topics) {
    if (topic != t.hsz) continue;
    for (int i = 0; i < t.itemCount; ++i) {
      if (item != t.items[i].hsz) continue;
      HDDEDATA answer = t.items[i].handler(type, f, t.items[i]);
      // Handlers return one type for all transactions, and the class decides its meaning: a data
      // handle as it is, an acknowledgement flag, or a plain 0 or 1 as for XTYP_ADVSTART.
      // Notifications such as XTYP_ADVSTOP need no answer.
      switch (type & XCLASS_MASK) {
        case XCLASS_DATA: return answer;
        case XCLASS_FLAGS: return answer ? (HDDEDATA)DDE_FACK : 0;
        case XCLASS_BOOL: return (HDDEDATA)(ULONG_PTR)(answer != 0);
        default: return 0;
      }
    }
    return 0;
  }
  return 0;
}

short TDdeServer::FormatIndex(UINT format) {
  for (short f = 0; f < FormatCount; ++f)
    if (formats[f] == format) return f;
  return -1;
}

HDDEDATA TDdeServer::TextAnswer(LPCSTR text, DWORD size, HSZ item) {
  // DDEML copies the text, so callers may pass stack or temporary memory. The size has to include
  // the NUL.
  return DdeCreateDataHandle(idInst, (LPBYTE)text, size, 0, item, CF_TEXT, 0);
}

// The topic's item names, a tab between them; "CartoParam" only while a map is shown.
HDDEDATA TDdeServer::ItemNames(short t, HSZ item) {
  const TTopic& topic = topics[t];
  // The name lengths plus one byte per item: four items need three tabs and the final NUL.
  DWORD size = DWORD(topic.itemNameLength + topic.itemCount);
  HLOCAL h = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, size);
  if (!h) return 0;
  char* text = (char*)LocalLock(h);
  DWORD used = 0;
  for (int i = 0; i < topic.itemCount; ++i) {
    if (topic.items[i].handler == OnCartoParam && !GetGeoContext()->IsValid()) continue;
    used = AppendName(text, used, size, ItemNameIds[t][i]);
  }
  HDDEDATA answer = TextAnswer(text, used + 1, item);
  LocalUnlock(h);
  LocalFree(h);
  return answer;
}

HDDEDATA TDdeServer::OnSysItems(UINT type, short format, TItem& item) {
  if (type != XTYP_REQUEST || format != FormatText) return 0;
  return ItemNames(TopicSystem, item.hsz);
}

HDDEDATA TDdeServer::OnTopicItemList(UINT type, short format, TItem& item) {
  if (type != XTYP_REQUEST || format != FormatText) return 0;
  return ItemNames(TopicCartoWnd, item.hsz);
}

HDDEDATA TDdeServer::OnTopics(UINT type, short format, TItem& item) {
  if (type != XTYP_REQUEST || format != FormatText) return 0;
  DWORD size = DWORD(topicNameLength + TopicCount);
  HLOCAL h = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, size);
  if (!h) return 0;
  char* text = (char*)LocalLock(h);
  DWORD used = 0;
  for (int t = 0; t < TopicCount; ++t) used = AppendName(text, used, size, TopicNameIds[t]);
  HDDEDATA answer = TextAnswer(text, used + 1, item.hsz);
  LocalUnlock(h);
  LocalFree(h);
  return answer;
}

HDDEDATA TDdeServer::OnStatus(UINT type, short format, TItem& item) {
  if (type != XTYP_REQUEST || format != FormatText) return 0;
  char text[32];
  int n = LoadString(hInst, GetGeoContext()->IsValid() ? IDS_DDESTATUS_READY : IDS_DDESTATUS_BUSY,
                     text, sizeof text);
  return n > 0 ? TextAnswer(text, DWORD(n + 1), item.hsz) : 0;
}

HDDEDATA TDdeServer::OnFormats(UINT type, short format, TItem& item) {
  if (type != XTYP_REQUEST || format != FormatText) return 0;
  // Each name is cut at 30 characters by the limit of 31 below, so with its tab it stays within
  // the 32 bytes allowed per format.
  char text[FormatCount * 32];
  int used = 0;
  for (int f = 0; f < FormatCount; ++f) {
    if (used) text[used++] = '\t';
    int n = LoadString(hInst, IDS_DDEFMT_TEXT + f, text + used, 31);
    if (n <= 0) return 0;
    used += n;
  }
  return TextAnswer(text, DWORD(used + 1), item.hsz);
}

HDDEDATA TDdeServer::OnHelp(UINT type, short format, TItem& item) {
  if (type != XTYP_REQUEST || format != FormatText) return 0;
  HRSRC res = FindResource(hInst, MAKEINTRESOURCE(IDR_DDEHELP), RT_RCDATA);
  HGLOBAL h = res ? LoadResource(hInst, res) : 0;
  const char* text = h ? (const char*)LockResource(h) : nullptr;
  HDDEDATA answer = 0;
  if (text) {
    DWORD size = SizeofResource(hInst, res);
    // The resource must contain a NUL; the text is sent up to and including the first one, and
    // without one the request fails.
    const void* end = std::memchr(text, 0, size);
    if (end) answer = TextAnswer(text, DWORD((const char*)end - text + 1), item.hsz);
    UnlockResource(h);
  }
  if (h) FreeResource(h);
  return answer;
}

HDDEDATA TDdeServer::OnWindowAttrib(UINT type, short format, TItem& item) {
  if (type != XTYP_REQUEST || format != FormatWindowAttrib || !CartoWnd) return 0;
  const TPlacement& p = CartoWnd->GetPlacement();
  TWindowAttribBlock block = {p.x, p.y, p.width, p.height, GetVideoKeyColor()};
  return DdeCreateDataHandle(idInst, (LPBYTE)&block, sizeof block, 0, item.hsz,
                             formats[FormatWindowAttrib], 0);
}

void TDdeServer::FillCartoParam(BYTE* bytes) {
  // Built in a local block because the DDE memory need not be aligned for the doubles. Zeroing it
  // first gives flag 0 and empty fields when no map is shown.
  TCartoParamBlock block;
  std::memset(&block, 0, sizeof block);
  TGeoContext* gc = GetGeoContext();
  if (gc->IsValid()) {
    const TGeoContextRecord& d = gc->Data();
    block.flag = 1;
    block.datum = d.datum;
    block.projection = d.projection;
    std::memcpy(block.parameters, d.projection_params, sizeof block.parameters);
    gc->GetExtent(block.extent);
    if (gc->GetSecondExtent(block.secondExtent)) block.flag = 3;
  }
  std::memcpy(bytes, &block, sizeof block);
}

// One data handle serves every advise loop: app-owned and cached while loops exist, refilled
// only when the parameters changed. Without loops each request gets a fresh one.
HDDEDATA TDdeServer::OnCartoParam(UINT type, short format, TItem& item) {
  if (format != FormatCartoParam) return 0;
  switch (type) {
    case XTYP_ADVSTART:
      ++item.spare;
      return (HDDEDATA)1;
    case XTYP_ADVSTOP:
      // The cached handle goes with the last loop: with two subscribers, the first stop only
      // lowers the count to 1 and the data stays for the other.
      if (item.spare && --item.spare == 0 && cartoParamData) {
        DdeFreeDataHandle(cartoParamData);
        cartoParamData = 0;
      }
      return 0;
    case XTYP_REQUEST:
    case XTYP_ADVREQ: {
      HDDEDATA h = cartoParamData;
      BOOL fresh = FALSE;
      if (!h) {
        // With loops the handle is app-owned, so DDEML leaves it alive after each send and it can
        // be reused. Without loops it passes to DDEML on return and must not be kept.
        h = DdeCreateDataHandle(idInst, nullptr, DDE_CARTOPARAM_SIZE, 0, item.hsz,
                                formats[FormatCartoParam], item.spare ? HDATA_APPOWNED : 0);
        if (!h) return 0;
        if (item.spare) cartoParamData = h;
        fresh = TRUE;
      }
      // A new handle has no contents yet, so it is filled whatever the Changed flag says.
      if (item.spare && !fresh && !(flags & Changed)) return h;
      flags &= ~Changed;
      if (LPBYTE bytes = DdeAccessData(h, nullptr)) {
        FillCartoParam(bytes);
        DdeUnaccessData(h);
      }
      return h;
    }
    default:
      return 0;
  }
}

// The names of the THEME records in record order, a tab between them, within 17 bytes a theme as
// the index's INDEX_INFO counts them: themes beyond that room are left out. Empty without an
// index.
HDDEDATA TDdeServer::OnThemeList(UINT type, short format, TItem& item) {
  if (type != XTYP_REQUEST || format != FormatText) return 0;
  if (!NavigIndexDb.IsOpen()) return TextAnswer("", 1, item.hsz);
  VS_TASK* task = NavigIndexDb.Area();
  short db = NavigIndexDb.DbNumber();
  // Declared before the first record call, so that each return below puts back the current record
  // which the walk through the themes moves.
  TKeepCurrency keep(NavigIndexDb);
  int16_t count = 0;
  // An unreadable or negative count becomes 0, and the answer is then an empty text.
  if (VsRecFirst(INDEX_INFO, task, db) != VS_OK ||
      VsFieldRead(3, &count, sizeof count, task, db) != VS_OK || count < 0)
    count = 0;
  DWORD size = DWORD(count) * ThemeEntrySize;
  HLOCAL h = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, size + 1);
  if (!h) return 0;
  char* text = (char*)LocalLock(h);
  DWORD used = 0;
  for (int status = VsRecFirst(THEME, task, db); status == VS_OK;
       status = VsRecNext(THEME, task, db)) {
    char name[ThemeEntrySize] = {};
    // A failed read ends the walk, and the names gathered so far are still sent.
    if (VsFieldRead(1001, name, sizeof name, task, db) != VS_OK) break;
    name[ThemeEntrySize - 1] = 0;
    DWORD n = DWORD(lstrlen(name));
    // Counts the tab, the name and the NUL. Two themes give 34 bytes: after a first name of 16, a
    // second of 16 needs 16 + 1 + 16 + 1 = 34 and just fits.
    if (used + (used ? 1 : 0) + n + 1 > size) break;
    if (used) text[used++] = '\t';
    std::memcpy(text + used, name, n);
    used += n;
  }
  HDDEDATA answer = TextAnswer(text, used + 1, item.hsz);
  LocalUnlock(h);
  LocalFree(h);
  return answer;
}

BOOL TDdeServer::ExecGoTo(const TCartoFrameBlock& block) {
  // Projection -1 means that the position is already latitude and longitude; 0 to 3 have it
  // converted below.
  if (block.datum < 0 || block.datum > 3 || block.projection < -1 || block.projection > 3)
    return FALSE;
  double latLong[2] = {block.position[0], block.position[1]};
  if (!std::isfinite(latLong[0]) || !std::isfinite(latLong[1])) return FALSE;
  if (block.projection != -1) {
    double parameters[8];
    // The 64 bytes are copied into real doubles, since they lie at offset 22 of the packed block.
    // The conversion then replaces latLong in place.
    std::memcpy(parameters, block.parameters, sizeof parameters);
    if (!GeographicToProjected(latLong, block.datum, block.projection, parameters,
                               azulon::kOptionInverse))
      return FALSE;
  }
  // The navigation turns positions into 16-bit grid indexes: only ground positions reach it.
  if (std::fabs(latLong[0]) > 90.0 || std::fabs(latLong[1]) > 360.0) return FALSE;
  TNavPosition position = block.navigation;
  LONG code = 0;
  // The sender puts a scale in the key field; the navigation expects a scale code there, so a
  // scale without a positive code is refused.
  if (!CodeFromScale(LONG(block.navigation.key), &code) || code <= 0) return FALSE;
  position.key = DWORD(code);
  return NavigIndexDb.GoTo(latLong, block.datum, position, InternalDb, GoToMode) >= 0;
}

BOOL TDdeServer::ExecShowVideoFile(LPCSTR path) {
  // Nothing is displayed: the frame grabber is asked to save a bitmap under the path, and its
  // result decides whether the command is acknowledged.
  TFrameGrab grab;
  return grab.SaveAsBmp(path, FALSE);
}
