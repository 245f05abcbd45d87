// DDEML: instances, string and data handles, conversations and transactions. Work for an instance
// (from this process or from a socket) waits in its inbox and runs when its hidden window's
// message is dispatched; a waiting transaction pumps the loop and the sockets until its reply.
//
// Guesses: a wildcard connect asks every server for its pairs and then connects to the first one
// with a plain XTYP_CONNECT; format numbers travel with their names and the receiver uses its own
// number for a registered name.
#include "win/ddeml.h"

#include <algorithm>
#include <cstring>

#include "ddeml_state.h"
#include "win/user.h"
#include "winplat/casemap.h"
#include "winplat/clipboard_formats.h"
#include "winplat/clock.h"
#include "winplat/env.h"
#include "winplat/log.h"
#include "winplat/user.h"

namespace win::dde {

// The function-local static is built on first use and holds the tables shared by the whole
// process. reset_ddeml empties it in place, so references to it stay good across a reset.
State& state() {
  static State s;
  return s;
}

namespace {

// The message carries no payload. It only causes a dispatch, and the work itself sits in the
// instance's inbox, so each push to an inbox is followed by one post.
constexpr UINT work_message = 0x0400 + 0x3DE;  // WM_USER range, the hidden window's own
const char* const window_class = "DDEMLInstance";
constexpr CONVCONTEXT default_context = {16, 0, 0, CP_WINANSI, 0, 0};

HSZ hsz(uint16_t v) { return vok_make_handle<HSZ>(v); }
// A string handle is a 16-bit table value, so the higher bits are dropped here. Conversation and
// data handles below are 32-bit table ids.
uint16_t hsz_value(HSZ h) { return uint16_t((ULONG_PTR)h & 0xFFFF); }
HCONV hconv(uint32_t v) { return (HCONV)(ULONG_PTR)v; }
uint32_t hconv_value(HCONV h) { return uint32_t((ULONG_PTR)h); }
HDDEDATA hdata(uint32_t v) { return (HDDEDATA)(ULONG_PTR)v; }
uint32_t hdata_value(HDDEDATA h) { return uint32_t((ULONG_PTR)h); }

// Holds conversation ids rather than pointers, so a conversation that ended in the meantime shows
// up as a failed lookup.
struct ConvList {
  uint32_t inst = 0;
  std::vector<uint32_t> convs;
};

// This table lives outside State, which is why reset_ddeml has to clear it separately.
Table<ConvList>& lists() {
  static Table<ConvList> t;
  return t;
}

// Gives null once the instance has ended. A callback may call DdeUninitialize, so code that runs
// one keeps the id and looks the instance up again instead of trusting an old pointer.
Instance* inst_of(DWORD id) { return state().instances.get(id); }

void set_error(Instance* in, UINT e) {
  if (in) in->last_error = e;
}

// String handles held by an instance.
uint16_t add_string(Instance* in, const std::string& text) {
  // Returns 0 for text that cannot be a string handle: too long, empty, or starting with '#', the
  // form that atom functions read as an integer atom.
  if (text.size() > AtomTable::max_name || text.empty() || text[0] == '#') return 0;
  uint16_t v = state().strings.add(text);
  // References are counted twice, in the shared table and per instance, and the two must move
  // together. The per-instance count lets DdeUninitialize give back exactly what this instance
  // still holds.
  if (v) ++in->strings[v];
  return v;
}

// Fails without touching the shared table when this instance holds no reference, so one instance
// cannot release a string that another one holds.
bool free_string(Instance* in, uint16_t v) {
  auto it = in->strings.find(v);
  if (it == in->strings.end()) return false;
  state().strings.remove(v);
  if (--it->second == 0) in->strings.erase(it);
  return true;
}

// A value that is no longer in the table gives an empty string. Since add_string refuses empty
// text, callers can take an empty result to mean a bad handle.
std::string text_of(uint16_t v) {
  auto n = state().strings.name(v);
  return n ? *n : std::string();
}

// The format as it travels: the name for a registered format.
std::string format_name(UINT fmt) {
  // Registered formats have numbers from 0xC000 up. Lower numbers mean the same on both sides and
  // travel without a name.
  if (fmt < 0xC000) return {};
  auto n = clipboard_format_name(uint16_t(fmt));
  return n ? *n : std::string();
}

// Registering a name that is already known gives its existing number. If the sender's number is
// 0xC010 and the same name is 0xC025 here, the callback sees 0xC025.
UINT local_format(uint16_t number, const std::string& name) {
  if (name.empty()) return number;
  return RegisterClipboardFormat(name.c_str());
}

// The owned flag decides the block's life after use: take_data removes a block without it and
// leaves one with it until DdeFreeDataHandle or the end of the instance.
uint32_t new_data(uint32_t inst, std::vector<uint8_t> bytes, uint16_t item, UINT fmt, bool owned) {
  auto d = std::make_unique<DataBlock>();
  d->inst = inst;
  d->bytes = std::move(bytes);
  d->item = item;
  d->format = fmt;
  d->app_owned = owned;
  return state().data.add(std::move(d));
}

// Takes a handle's bytes after use: a handle not owned by the application is freed.
std::optional<std::vector<uint8_t>> take_data(uint32_t value) {
  DataBlock* d = state().data.get(value);
  if (!d) return std::nullopt;
  // The bytes are copied, not moved, because an application-owned block must keep its content for
  // the next use.
  auto bytes = d->bytes;
  if (!d->app_owned) state().data.remove(value);
  return bytes;
}

HDDEDATA call(Instance* in, UINT type, UINT fmt, uint32_t conv, uint16_t h1, uint16_t h2,
              uint32_t data, ULONG_PTR d1, ULONG_PTR d2) {
  // A missing instance or callback counts as a null answer, which callers treat as refused or not
  // processed. They can therefore pass the result of inst_of straight in.
  if (!in || !in->callback) return nullptr;
  WIN_LOG("dde", "callback %#x fmt %u conv %#x", type, fmt, conv);
  return in->callback(type, fmt, hconv(conv), hsz(h1), hsz(h2), hdata(data), d1, d2);
}

// Sends a frame to a conversation's peer: queued for this process's instance, or written out.
void send_to(const Peer& to, Frame f, uint32_t from_conv) {
  f.from_conv = from_conv;
  if (to.remote()) {
    // The frame must carry the receiver's id for the conversation, not the sender's; each side
    // numbers its own end.
    f.conv = to.remote_conv;
    send_frame(to.conn, f);
    return;
  }
  // If the local peer has already gone, the frame is dropped without an error. A transaction
  // waiting on it then ends when wait_reply finds nothing more to dispatch.
  Conversation* c = state().convs.get(to.local_conv);
  if (!c) return;
  Instance* in = inst_of(c->inst);
  if (!in) return;
  f.conv = to.local_conv;
  Peer from;
  from.local_conv = from_conv;
  // Even within one process the callback does not run here. Queuing the frame keeps the sender's
  // call from nesting directly into the receiver's callback.
  in->inbox.push_back(Work{std::move(f), from, 0});
  PostMessage(in->window, work_message, 0, 0);
}

// A reply to a waiting transaction: straight into the pending table, or written out.
void reply_to(const Peer& to, Frame f) {
  if (to.remote()) {
    send_frame(to.conn, f);
    return;
  }
  // The entry exists only while somebody waits. A reply that comes after the wait was given up
  // finds none and is dropped.
  auto it = state().pending.find(f.xid);
  if (it != state().pending.end()) it->second = std::move(f);
}

// Ends a conversation on this side, without telling the peer.
void forget(uint32_t conv) {
  auto& s = state();
  Conversation* c = s.convs.get(conv);
  if (!c) return;
  // The conversation owns one reference to its service and one to its topic. They are returned
  // before the entry is removed, because c points into that entry.
  if (Instance* in = inst_of(c->inst)) {
    free_string(in, c->service);
    free_string(in, c->topic);
  }
  // Each remote conversation has a connection of its own, so closing it here affects no other
  // conversation.
  if (c->peer.remote()) close_connection(c->peer.conn);
  s.convs.remove(conv);
}

// The server side learns its conversation ended: ADVSTOP for each live link, then DISCONNECT.
void conversation_ended(uint32_t conv) {
  Conversation* c = state().convs.get(conv);
  if (!c) return;
  uint32_t inst = c->inst;
  // The links are copied and the originals cleared before any callback runs. A callback that posts
  // an advise or stops a link then neither finds them nor disturbs this loop.
  auto links = c->links;
  c->links.clear();
  c->connected = false;
  uint16_t topic = c->topic;
  // The callbacks may end the instance: it is looked up again after each.
  for (const Link& l : links) {
    call(inst_of(inst), XTYP_ADVSTOP, l.format, conv, topic, l.item, 0, 0, 0);
    if (Instance* in = inst_of(inst)) free_string(in, l.item);  // the link's reference
  }
  if (Instance* in = inst_of(inst); in && !(in->flags & CBF_SKIP_DISCONNECTS))
    call(in, XTYP_DISCONNECT, 0, conv, 0, 0, 0, 0, 0);
  // Harmless if a callback already ended the conversation, since forget returns when the id is
  // unknown.
  forget(conv);
}

// Ends a conversation from this side: the peer is told, this side forgets.
void end_conversation(uint32_t conv) {
  Conversation* c = state().convs.get(conv);
  if (!c) return;
  // A conversation that was never accepted, or whose peer already left, has nobody to tell.
  if (c->connected) {
    Frame f;
    f.kind = Kind::Disconnect;
    send_to(c->peer, f, conv);
  }
  forget(conv);
}

bool service_allowed(Instance* in, const std::string& service) {
  // Without the filter flag, or for a connect that names no service, the server is asked. With the
  // flag on and only "Stock" registered, a connect to "Stock" passes and one to "News" is refused
  // before any callback.
  if (!(in->flags & APPCMD_FILTERINITS) || service.empty()) return true;
  uint16_t v = state().strings.find(service);
  return v && in->services.count(v);
}

// A server instance handles a connect: the new conversation's id, or 0 when refused.
uint32_t serve_connect(Instance* in, const Frame& f, const Peer& from, bool same_instance) {
  // Flags that rule out the connect are tested before any string is added, so these exits have no
  // references to return.
  if ((in->flags & APPCMD_CLIENTONLY) || (in->flags & CBF_FAIL_CONNECTIONS)) return 0;
  if (same_instance && (in->flags & CBF_FAIL_SELFCONNECTIONS)) return 0;
  if (!service_allowed(in, f.service)) return 0;
  uint16_t svc = add_string(in, f.service), topic = add_string(in, f.topic);
  CONVCONTEXT cc = f.context ? *f.context : default_context;
  // The conversation argument is 0 because none exists until the callback has agreed.
  HDDEDATA ok = call(in, XTYP_CONNECT, 0, 0, topic, svc, 0, (ULONG_PTR)&cc, same_instance);
  if (!ok || !inst_of(in->id)) {
    if (inst_of(in->id)) free_string(in, svc), free_string(in, topic);
    return 0;
  }
  auto c = std::make_unique<Conversation>();
  c->inst = in->id;
  // The references taken above pass to the conversation here, and forget returns them later. On
  // refusal they are returned at once instead.
  c->service = svc;
  c->topic = topic;
  c->peer = from;
  // Replies and advise data sent from this side need the client's own id for the conversation,
  // which only the connect frame carries.
  c->peer.remote_conv = f.from_conv;
  c->connected = true;
  Conversation* raw = c.get();
  // The table assigns the id, so it can be stored only after the add. The raw pointer is needed
  // because ownership has moved into the table.
  raw->id = state().convs.add(std::move(c));
  return raw->id;
}

std::vector<std::pair<std::string, std::string>> serve_wildconnect(Instance* in, const Frame& f,
                                                                   bool same_instance) {
  std::vector<std::pair<std::string, std::string>> pairs;
  if ((in->flags & APPCMD_CLIENTONLY) || (in->flags & CBF_FAIL_CONNECTIONS)) return pairs;
  if (same_instance && (in->flags & CBF_FAIL_SELFCONNECTIONS)) return pairs;
  if (!service_allowed(in, f.service)) return pairs;
  // An empty name stays a null handle, which is how the callback sees that the client left this
  // part open.
  uint16_t svc = f.service.empty() ? 0 : add_string(in, f.service);
  uint16_t topic = f.topic.empty() ? 0 : add_string(in, f.topic);
  CONVCONTEXT cc = f.context ? *f.context : default_context;
  HDDEDATA h = call(in, XTYP_WILDCONNECT, 0, 0, topic, svc, 0, (ULONG_PTR)&cc, same_instance);
  if (auto bytes = h ? take_data(hdata_value(h)) : std::nullopt) {
    // The block is an array of pairs ended by a null pair. For (A,x), (A,y), (0,0) two pairs are
    // returned. The bound also stops a block without the end mark and ignores a trailing partial
    // pair.
    for (size_t at = 0; at + sizeof(HSZPAIR) <= bytes->size(); at += sizeof(HSZPAIR)) {
      HSZPAIR p;
      // The bytes are copied into a real HSZPAIR, as the byte buffer promises no type or alignment
      // for a direct cast.
      std::memcpy(&p, bytes->data() + at, sizeof p);
      if (!p.hszSvc && !p.hszTopic) break;
      // Pairs leave as text, since the client may be in another process where these handle values
      // mean nothing.
      pairs.emplace_back(text_of(hsz_value(p.hszSvc)), text_of(hsz_value(p.hszTopic)));
    }
  }
  if (inst_of(in->id)) {
    if (svc) free_string(in, svc);
    if (topic) free_string(in, topic);
  }
  return pairs;
}

// A server instance handles a transaction of one of its conversations.
Frame serve_transaction(Instance* in, Conversation* c, const Frame& f) {
  Frame r;
  r.kind = Kind::Reply;
  r.xid = f.xid;
  // Not processed is the starting answer, so each early exit below still sends the client a valid
  // refusal.
  r.status = DDE_FNOTPROCESSED;
  UINT fmt = local_format(f.format, f.format_name);
  // Id and topic are copied out because a callback may end the conversation and leave c dangling.
  uint32_t conv = c->id;
  uint16_t topic = c->topic;
  uint16_t item = f.item.empty() ? 0 : add_string(in, f.item);
  auto done = [&] {
    if (inst_of(in->id) && item) free_string(in, item);
    return r;
  };
  // Execute alone carries no format; for the others a zero format is refused without asking the
  // application.
  if (!fmt && f.kind != Kind::Execute) return done();
  switch (f.kind) {
    case Kind::Request: {
      if (in->flags & CBF_FAIL_REQUESTS) return done();
      HDDEDATA h = call(in, XTYP_REQUEST, fmt, conv, topic, item, 0, 0, 0);
      if (auto bytes = h ? take_data(hdata_value(h)) : std::nullopt) {
        r.status = DDE_FACK;
        r.data = std::move(*bytes);
      }
      return done();
    }
    case Kind::Poke:
    case Kind::Execute: {
      bool poke = f.kind == Kind::Poke;
      if (in->flags & (poke ? CBF_FAIL_POKES : CBF_FAIL_EXECUTES)) return done();
      uint32_t d = new_data(in->id, f.data ? *f.data : std::vector<uint8_t>(), item, fmt, false);
      HDDEDATA h = call(in, poke ? XTYP_POKE : XTYP_EXECUTE, poke ? fmt : 0, conv, topic,
                        poke ? item : 0, d, 0, 0);
      state().data.remove(d);  // valid during the call only
      // The callback's return value is a set of status bits rather than a handle here. A return of
      // 0x8005 gives the client an acknowledgement with application status 5.
      r.status = uint16_t(ULONG_PTR(h) & (DDE_FACK | DDE_FBUSY | DDE_FAPPSTATUS));
      return done();
    }
    case Kind::AdvStart: {
      if (in->flags & CBF_FAIL_ADVISES) return done();
      HDDEDATA ok = call(in, XTYP_ADVSTART, fmt, conv, topic, item, 0, 0, 0);
      // The callback may have disconnected the conversation, so it is looked up again before a
      // link is attached to it.
      Conversation* live = state().convs.get(conv);
      if (ok && live) {
        // A second start for the same item and format only updates whether data is sent along.
        // Adding another link would deliver each change twice.
        bool known = false;
        for (auto& l : live->links)
          if (l.item == item && l.format == fmt) known = true, l.warm = f.options & XTYPF_NODATA;
        if (!known) {
          live->links.push_back(Link{item, fmt, bool(f.options & XTYPF_NODATA)});
          // The reference is counted in the instance and in the shared table, as add_string does.
          // The one taken at the top of this function is still returned by done().
          ++in->strings[item];  // the link keeps the item
          state().strings.add(f.item);
        }
        r.status = DDE_FACK;
      }
      return done();
    }
    case Kind::AdvStop: {
      auto& links = c->links;
      auto it = std::find_if(links.begin(), links.end(),
                             [&](const Link& l) { return l.item == item && l.format == fmt; });
      if (it == links.end()) return done();
      // The link goes first, so an advise posted from inside the callback no longer reaches it.
      links.erase(it);
      // This returns the link's reference. The item stays valid for the callback because the one
      // taken at the top of this function is held until done().
      free_string(in, item);
      call(in, XTYP_ADVSTOP, fmt, conv, topic, item, 0, 0, 0);
      r.status = DDE_FACK;
      return done();
    }
    default:
      return done();
  }
}

void handle(Instance* in, Work w) {
  Frame& f = w.frame;
  switch (f.kind) {
    case Kind::Connect:
    case Kind::WildConnect: {
      Frame r;
      r.kind = Kind::ConnectReply;
      r.xid = f.xid;
      bool same = !w.from.remote() && [&] {
        Conversation* c = state().convs.get(w.from.local_conv);
        return c && c->inst == in->id;
      }();
      if (f.kind == Kind::Connect) {
        uint32_t conv = serve_connect(in, f, w.from, same);
        r.accepted = conv != 0;
        r.from_conv = conv;
        // The client gets its answer before the confirm callback runs, so a slow confirm does not
        // delay the connect.
        reply_to(w.from, r);
        if (conv && !(in->flags & CBF_SKIP_CONNECT_CONFIRMS)) {
          Conversation* c = state().convs.get(conv);
          if (c) call(in, XTYP_CONNECT_CONFIRM, 0, conv, c->topic, c->service, 0, 0, same);
        }
      } else {
        r.pairs = serve_wildconnect(in, f, same);
        r.accepted = !r.pairs.empty();
        reply_to(w.from, r);
      }
      return;
    }
    case Kind::Disconnect: {
      Conversation* c = state().convs.get(f.conv);
      // The frame waited in the inbox, so the conversation may have ended since it was queued.
      // That is no error and the work is dropped.
      if (!c || c->inst != in->id) return;
      // Links are kept on the server side only. A client therefore gets just the disconnect, while
      // a server first goes through ADVSTOP for its links.
      if (c->client) {
        c->connected = false;
        if (!(in->flags & CBF_SKIP_DISCONNECTS)) call(in, XTYP_DISCONNECT, 0, c->id, 0, 0, 0, 0, 0);
        forget(c->id);
      } else {
        conversation_ended(c->id);
      }
      return;
    }
    case Kind::AdvData: {
      Conversation* c = state().convs.get(f.conv);
      if (!c || c->inst != in->id || !c->client) return;
      UINT fmt = local_format(f.format, f.format_name);
      uint16_t item = add_string(in, f.item);
      // A link started with XTYPF_NODATA sends no bytes, and the callback then sees a null data
      // handle. It tells that the item changed, and the client can request the value.
      uint32_t d = f.data ? new_data(in->id, *f.data, item, fmt, false) : 0;
      call(in, XTYP_ADVDATA, fmt, c->id, c->topic, item, d, 0, 0);
      // The handle is valid during the callback only, so an application that wants the data later
      // must copy it.
      if (d) state().data.remove(d);
      if (inst_of(in->id)) free_string(in, item);
      return;
    }
    default: {
      Conversation* c = state().convs.get(f.conv);
      Frame r;
      r.kind = Kind::Reply;
      r.xid = f.xid;
      // A request for a conversation that is gone, not this instance's, or not the server end runs
      // no callback. It is still answered below, so that the client does not wait out its timeout.
      if (c && c->inst == in->id && !c->client && c->connected) r = serve_transaction(in, c, f);
      reply_to(w.from, r);
      return;
    }
  }
}

LRESULT CALLBACK instance_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg != work_message) return DefWindowProc(hwnd, msg, wp, lp);
  for (uint32_t id : state().instances.values()) {
    Instance* in = inst_of(id);
    // Instances share one window class, so the owner is found by comparing windows.
    if (!in || in->window != hwnd || in->inbox.empty()) continue;
    // The work is taken out of the inbox before it runs. A callback may wait for a reply of its
    // own, which dispatches this window again, and must then find the next item rather than this
    // one.
    Work w = std::move(in->inbox.front());
    in->inbox.pop_front();
    handle(in, std::move(w));
    // One message handles one item. Returning here also avoids going on with a list of instances
    // that the callback may have changed.
    return 0;
  }
  return 0;
}

// Waits for the reply to xid: dispatches this task's messages and polls the sockets. Local
// replies come while the loop dispatches; remote ones are waited for on the real clock.
std::optional<Frame> wait_reply(uint32_t xid, uint32_t timeout_ms, bool remote) {
  auto& s = state();
  uint32_t start = clock::now_ms();
  uint64_t real_start = env().monotonic_ms();
  for (;;) {
    auto it = s.pending.find(xid);
    // The entry can vanish while messages are dispatched, since reset_ddeml clears the table.
    // Nothing could fill it any more, so the wait ends.
    if (it == s.pending.end()) return std::nullopt;
    if (it->second) {
      Frame f = std::move(*it->second);
      s.pending.erase(it);
      return f;
    }
    MSG m;
    if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE | 0x0002 /* PM_NOYIELD */)) {
      if (m.message == 0x0012 /* WM_QUIT */) {
        // The quit message is posted again because the application's own loop has to see it; this
        // loop only stops waiting.
        PostQuitMessage(int(m.wParam));
        break;
      }
      TranslateMessage(&m);
      DispatchMessage(&m);
      continue;
    }
    bool moved = poll_sockets(remote ? 5 : 0);
    if (moved) continue;
    uint32_t waited = remote ? uint32_t(env().monotonic_ms() - real_start) : clock::now_ms() - start;
    // A local reply can come only from dispatched work. Once there is no message and the sockets
    // brought nothing, a local wait ends at once and does not use the timeout.
    if (!remote || waited >= timeout_ms) break;
  }
  // Removing the entry makes a late reply fall on the floor instead of staying in the table for
  // good.
  s.pending.erase(xid);
  return std::nullopt;
}

uint32_t new_xid() {
  auto& s = state();
  uint32_t x = s.next_xid++;
  // Zero is skipped when the counter wraps: after 0xFFFFFFFF the next id is 1.
  if (s.next_xid == 0) s.next_xid = 1;
  // The empty entry must exist before the frame is sent, because a reply is stored only when its
  // id is already listed.
  s.pending[x] = std::nullopt;
  return x;
}

// Connects a client conversation to one candidate; true when accepted.
bool try_connect(Instance* in, uint32_t conv, const Frame& request, const Peer& to_inst_or_conn,
                 uint32_t target_inst, std::vector<std::pair<std::string, std::string>>* pairs) {
  Frame f = request;
  f.xid = new_xid();
  // The server needs this id to address the client's end. A wildcard probe passes 0, as it has no
  // conversation.
  f.from_conv = conv;
  bool remote = to_inst_or_conn.remote();
  if (remote) {
    send_frame(to_inst_or_conn.conn, f);
  } else {
    Instance* target = inst_of(target_inst);
    Peer from;
    from.local_conv = conv;
    target->inbox.push_back(Work{f, from, target_inst});
    PostMessage(target->window, work_message, 0, 0);
  }
  // While this is set, connect_to and DdeClientTransaction refuse to start on this instance, so a
  // callback run by the wait cannot begin a second one.
  in->waiting = true;
  auto r = wait_reply(f.xid, 5000, remote);
  if (inst_of(in->id)) in->waiting = false;
  if (!r || !r->accepted) return false;
  if (pairs) *pairs = r->pairs;
  // A probe only gathers pairs, so there is no conversation to complete.
  if (request.kind == Kind::WildConnect) return true;
  Conversation* c = state().convs.get(conv);
  if (!c) return false;
  // The peer is filled in only after acceptance. Until then forget does not close the connection,
  // and connect_to must do so itself after a refusal.
  c->peer = to_inst_or_conn;
  if (remote)
    c->peer.remote_conv = r->from_conv;
  else
    c->peer.local_conv = r->from_conv;
  c->connected = true;
  return true;
}

}  // namespace

void frame_arrived(int conn, Frame&& f) {
  auto& s = state();
  // Replies skip the inbox and go straight to the waiting call. Everything else is queued, so
  // callbacks run from the window's message and not from inside the socket poll.
  if (f.kind == Kind::ConnectReply || f.kind == Kind::Reply) {
    auto it = s.pending.find(f.xid);
    if (it != s.pending.end()) it->second = std::move(f);
    return;
  }
  Peer from;
  from.conn = conn;
  from.remote_conv = f.from_conv;
  uint32_t target = 0;
  if (f.kind == Kind::Connect || f.kind == Kind::WildConnect) {
    // A connect names no existing conversation yet, so the instance is found through the
    // connection it arrived on.
    target = connection_instance(conn);
  } else {
    Conversation* c = s.convs.get(f.conv);
    if (!c || c->peer.conn != conn) return;  // not this connection's conversation
    target = c->inst;
  }
  Instance* in = inst_of(target);
  if (!in) return;
  in->inbox.push_back(Work{std::move(f), from, target});
  PostMessage(in->window, work_message, 0, 0);
}

void connection_closed(int conn) {
  auto& s = state();
  for (uint32_t id : s.convs.values()) {
    Conversation* c = s.convs.get(id);
    if (!c || c->peer.conn != conn) continue;
    c->peer.conn = -1;  // already closed
    c->connected = false;
    Instance* in = inst_of(c->inst);
    // The loss of a connection is turned into an ordinary disconnect frame, so the application
    // hears of it in the same way as when the peer says goodbye.
    if (!in) continue;
    Frame f;
    f.kind = Kind::Disconnect;
    f.conv = id;
    in->inbox.push_back(Work{f, Peer{}, in->id});
    PostMessage(in->window, work_message, 0, 0);
  }
}

void ensure_polling() {
  auto& s = state();
  // A step number of zero or more means that polling is already installed, so repeated calls add
  // no second step.
  if (s.idle_step >= 0) return;
  s.idle_step = add_idle_step([](const IdleInfo&) { return poll_sockets(0); });
}

void force_peer_uid(long uid) { state().forced_uid = uid; }

// Drops everything without callbacks or disconnect frames. The windows are destroyed before the
// instances are cleared, since their handles are read from there.
void reset_ddeml() {
  auto& s = state();
  reset_transport();
  for (uint32_t id : s.instances.values())
    if (Instance* in = inst_of(id); in && in->window && IsWindow(in->window)) DestroyWindow(in->window);
  s.instances.clear();
  s.convs.clear();
  lists().clear();
  s.data.clear();
  s.strings.clear();
  s.pending.clear();
  s.instance_order.clear();
  s.forced_uid = -1;
  if (s.idle_step >= 0) remove_idle_step(s.idle_step);
  s.idle_step = -1;
}

}  // namespace win::dde

using namespace win;
using namespace win::dde;

UINT DdeInitialize(LPDWORD pid, PFNCALLBACK cb, DWORD flags, DWORD) {
  if (!pid || !cb || *pid != 0) return DMLERR_INVALIDPARAMETER;
  WNDCLASS wc{};
  // The class is shared by all instances and is registered only when the lookup fails, normally on
  // the first call.
  if (!GetClassInfo(nullptr, window_class, &wc)) {
    wc = WNDCLASS{};
    wc.lpfnWndProc = instance_proc;
    wc.lpszClassName = window_class;
    register_system_class(wc);
  }
  HWND w = CreateWindow(window_class, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  if (!w) return DMLERR_SYS_ERROR;
  auto in = std::make_unique<Instance>();
  in->callback = cb;
  in->flags = flags;
  in->window = w;
  Instance* raw = in.get();
  uint32_t id = state().instances.add(std::move(in));
  // A zero id means that the table could not take the instance. The window made for it has no
  // owner then and is destroyed here.
  if (!id) {
    DestroyWindow(w);
    return DMLERR_LOW_MEMORY;
  }
  raw->id = id;
  state().instance_order.push_back(id);
  *pid = id;
  WIN_LOG("dde", "DdeInitialize %#x flags %#x", id, flags);
  return DMLERR_NO_ERROR;
}

BOOL DdeUninitialize(DWORD id) {
  auto& s = state();
  Instance* in = inst_of(id);
  if (!in) return FALSE;
  // Conversations go first, while the instance is still in the table: forget needs it to return
  // their strings. This side gets no disconnect callback for them.
  for (uint32_t c : s.convs.values())
    if (Conversation* conv = s.convs.get(c); conv && conv->inst == id) end_conversation(c);
  unlisten_all(id);
  // Returns what the application did not free. A string with a count of 3 is removed from the
  // shared table three times, leaving references of other instances alone.
  for (auto& [v, n] : in->strings)
    for (int i = 0; i < n; ++i) s.strings.remove(v);
  // Ownership flags do not matter here: the instance's data blocks end with it.
  for (uint32_t d : s.data.values())
    if (DataBlock* b = s.data.get(d); b && b->inst == id) s.data.remove(d);
  HWND w = in->window;
  // The instance leaves the table before its window is destroyed, so a message sent during the
  // destruction finds no instance to work for.
  s.instances.remove(id);
  s.instance_order.erase(std::remove(s.instance_order.begin(), s.instance_order.end(), id),
                         s.instance_order.end());
  if (w && IsWindow(w)) DestroyWindow(w);
  WIN_LOG("dde", "DdeUninitialize %#x", id);
  return TRUE;
}

HSZ DdeCreateStringHandle(DWORD id, LPCSTR psz, int) {
  Instance* in = inst_of(id);
  if (!in) return nullptr;
  if (!psz) {
    set_error(in, DMLERR_INVALIDPARAMETER);
    return nullptr;
  }
  uint16_t v = add_string(in, psz);
  if (!v) set_error(in, DMLERR_INVALIDPARAMETER);
  return hsz(v);
}

BOOL DdeFreeStringHandle(DWORD id, HSZ h) {
  Instance* in = inst_of(id);
  if (!in) return FALSE;
  if (!free_string(in, hsz_value(h))) {
    set_error(in, DMLERR_INVALIDPARAMETER);
    return FALSE;
  }
  return TRUE;
}

BOOL DdeKeepStringHandle(DWORD id, HSZ h) {
  Instance* in = inst_of(id);
  if (!in) return FALSE;
  auto name = state().strings.name(hsz_value(h));
  // Handles below 0xC000 are not string atoms and are refused, even if the table can name them.
  if (!name || hsz_value(h) < 0xC000) {
    set_error(in, DMLERR_INVALIDPARAMETER);
    return FALSE;
  }
  state().strings.add(*name);
  ++in->strings[hsz_value(h)];
  return TRUE;
}

DWORD DdeQueryString(DWORD id, HSZ h, LPSTR psz, DWORD max, int) {
  Instance* in = inst_of(id);
  if (!in) return 0;
  auto name = hsz_value(h) >= 0xC000 ? state().strings.name(hsz_value(h)) : std::nullopt;
  if (!name) {
    set_error(in, DMLERR_INVALIDPARAMETER);
    return 0;
  }
  // Without a buffer the length is returned, not counting the final zero, so the caller needs one
  // byte more than this.
  if (!psz) return DWORD(name->size());
  if (max == 0) return 0;
  // One byte is kept for the final zero. With a buffer of 4, "Stock" becomes "Sto" and 3 is
  // returned.
  size_t n = std::min<size_t>(name->size(), max - 1);
  std::memcpy(psz, name->data(), n);
  psz[n] = 0;
  return DWORD(n);
}

int DdeCmpStringHandles(HSZ a, HSZ b) {
  uint16_t va = hsz_value(a), vb = hsz_value(b);
  if (va == vb) return 0;
  // Null handles sort before others. The rest compare by text without regard to case, so "abc"
  // comes before "ABD".
  if (!va) return -1;
  if (!vb) return 1;
  std::string sa = text_of(va), sb = text_of(vb);
  for (auto& c : sa) c = char(casemap::to_upper(uint8_t(c)));
  for (auto& c : sb) c = char(casemap::to_upper(uint8_t(c)));
  int r = sa.compare(sb);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

HDDEDATA DdeNameService(DWORD id, HSZ h1, HSZ, UINT cmd) {
  Instance* in = inst_of(id);
  if (!in) return nullptr;
  uint16_t v = hsz_value(h1);
  if (cmd & DNS_REGISTER) {
    // The name must be a string this instance holds, and a client-only instance cannot offer a
    // service.
    if (!v || !in->strings.count(v) || (in->flags & APPCMD_CLIENTONLY)) {
      set_error(in, DMLERR_INVALIDPARAMETER);
      return nullptr;
    }
    if (!in->services.count(v)) {
      // Listening comes first. If it fails, nothing has been recorded and no reference needs
      // returning.
      if (!listen_service(id, text_of(v))) {
        set_error(in, DMLERR_SYS_ERROR);
        return nullptr;
      }
      in->services.insert(v);
      // The registration keeps its own reference, so the application may free its handle right
      // after registering. Unregistering returns it. Registering the same name again changes
      // nothing and succeeds.
      ++in->strings[v];
      state().strings.add(text_of(v));
    }
    return (HDDEDATA)1;
  }
  if (cmd & DNS_UNREGISTER) {
    std::vector<uint16_t> which;
    if (v) which.push_back(v);
    else which.assign(in->services.begin(), in->services.end());
    for (uint16_t s : which) {
      if (!in->services.erase(s)) {
        set_error(in, DMLERR_INVALIDPARAMETER);
        return nullptr;
      }
      unlisten_service(id, text_of(s));
      free_string(in, s);
    }
    return (HDDEDATA)1;
  }
  if (cmd & (DNS_FILTERON | DNS_FILTEROFF)) {
    if (cmd & DNS_FILTERON) in->flags |= APPCMD_FILTERINITS;
    else in->flags &= ~DWORD(APPCMD_FILTERINITS);
    return (HDDEDATA)1;
  }
  set_error(in, DMLERR_INVALIDPARAMETER);
  return nullptr;
}

namespace win::dde {
namespace {

// Connects to the servers of (service, topic): the first that accepts, or with `all` one
// conversation per server and pair. The conversations made.
std::vector<uint32_t> connect_to(DWORD id, HSZ service, HSZ topic, LPCONVCONTEXT pcc, bool all) {
  auto& s = state();
  std::vector<uint32_t> made;
  Instance* in = inst_of(id);
  if (!in) return made;
  if (in->waiting) {
    set_error(in, DMLERR_REENTRANCY);
    return made;
  }
  std::string svc = service ? text_of(hsz_value(service)) : "";
  std::string top = topic ? text_of(hsz_value(topic)) : "";
  // A null handle leaves the name open, but a handle without text is an error. Without this test a
  // stale handle would turn into a wildcard.
  if ((service && svc.empty()) || (topic && top.empty())) {
    set_error(in, DMLERR_INVALIDPARAMETER);
    return made;
  }
  Frame req;
  req.service = svc;
  req.topic = top;
  if (pcc) req.context = *pcc;
  bool wild = svc.empty() || top.empty();
  req.kind = wild ? Kind::WildConnect : Kind::Connect;

  // Candidates: this process's instances (creation order), then other processes' sockets.
  struct Candidate {
    uint32_t inst = 0;
    std::string path;
  };
  std::vector<Candidate> candidates;
  // The list is taken once, before any callback runs. Instances may end during the loop, so each
  // is checked again when its turn comes.
  for (uint32_t i : s.instance_order) candidates.push_back({i, {}});
  for (const auto& p : socket_paths(svc)) candidates.push_back({0, p});

  for (const auto& cand : candidates) {
    if (!all && !made.empty()) break;
    in = inst_of(id);
    if (!in) return made;
    if (cand.inst && (!inst_of(cand.inst) || (inst_of(cand.inst)->flags & APPCMD_CLIENTONLY))) continue;
    // The pairs to connect to: the one asked, or those a wildcard probe returns.
    std::vector<std::pair<std::string, std::string>> pairs = {{svc, top}};
    if (wild) {
      Peer probe_to;
      if (!cand.inst && (probe_to.conn = open_connection(cand.path)) < 0) continue;
      bool ok = try_connect(in, 0, req, probe_to, cand.inst, &pairs);
      // The probe has a connection of its own, and the real connect below opens a fresh one for
      // each pair.
      if (probe_to.remote()) close_connection(probe_to.conn);
      if (!ok || pairs.empty()) continue;
      if (!all) pairs.resize(1);
    }
    for (const auto& [psvc, ptop] : pairs) {
      in = inst_of(id);
      if (!in) return made;
      Peer to;
      if (!cand.inst && (to.conn = open_connection(cand.path)) < 0) continue;
      Frame f = req;
      f.kind = Kind::Connect;
      f.service = psvc;
      f.topic = ptop;
      auto c = std::make_unique<Conversation>();
      c->inst = id;
      c->client = true;
      Conversation* raw = c.get();
      // The conversation is stored before the request goes out, since the request carries its id
      // and the server's end points back to it.
      raw->id = s.convs.add(std::move(c));
      raw->service = add_string(in, f.service);
      raw->topic = add_string(in, f.topic);
      uint32_t conv = raw->id;
      if (try_connect(in, conv, f, to, cand.inst, nullptr)) {
        WIN_LOG("dde", "connect %s|%s -> %#x", f.service.c_str(), f.topic.c_str(), conv);
        made.push_back(conv);
        if (!all) break;
        continue;
      }
      // Removes the unused conversation and returns its two strings.
      forget(conv);
      if (to.remote()) close_connection(to.conn);
    }
  }
  if (made.empty() && inst_of(id)) set_error(inst_of(id), DMLERR_NO_CONV_ESTABLISHED);
  return made;
}

}  // namespace
}  // namespace win::dde

HCONV DdeConnect(DWORD id, HSZ service, HSZ topic, LPCONVCONTEXT pcc) {
  auto made = connect_to(id, service, topic, pcc, false);
  return made.empty() ? nullptr : hconv(made[0]);
}

HCONVLIST DdeConnectList(DWORD id, HSZ service, HSZ topic, HCONVLIST previous, LPCONVCONTEXT pcc) {
  Instance* in = inst_of(id);
  if (!in) return nullptr;
  // A bad previous list is refused before any new connection is made.
  if (previous && !lists().get(uint32_t((ULONG_PTR)previous))) {
    set_error(in, DMLERR_INVALIDPARAMETER);
    return nullptr;
  }
  auto made = connect_to(id, service, topic, pcc, true);
  if (previous) DdeDisconnectList(previous);
  if (made.empty()) return nullptr;
  auto l = std::make_unique<ConvList>();
  l->inst = id;
  l->convs = made;
  return (HCONVLIST)(ULONG_PTR)lists().add(std::move(l));
}

HCONV DdeQueryNextServer(HCONVLIST list, HCONV previous) {
  ConvList* l = lists().get(uint32_t((ULONG_PTR)list));
  if (!l) return nullptr;
  // With no previous conversation the first live one is returned. For a list 3, 5, 7 where 3 has
  // ended, the calls give 5, then 7, then null.
  bool take = previous == nullptr;
  for (uint32_t c : l->convs) {
    if (!state().convs.get(c)) continue;
    if (take) return hconv(c);
    if (c == hconv_value(previous)) take = true;
  }
  return nullptr;
}

BOOL DdeDisconnectList(HCONVLIST list) {
  ConvList* l = lists().get(uint32_t((ULONG_PTR)list));
  if (!l) return FALSE;
  // Conversations that ended earlier are still listed here; end_conversation ignores ids it does
  // not know.
  for (uint32_t c : l->convs) end_conversation(c);
  lists().remove(uint32_t((ULONG_PTR)list));
  return TRUE;
}

BOOL DdeDisconnect(HCONV h) {
  Conversation* c = state().convs.get(hconv_value(h));
  if (!c) return FALSE;
  end_conversation(c->id);
  return TRUE;
}

HDDEDATA DdeClientTransaction(LPBYTE pdata, DWORD cb, HCONV h, HSZ item, UINT fmt, UINT type,
                              DWORD timeout, LPDWORD result) {
  auto& s = state();
  if (result) *result = 0;
  Conversation* c = s.convs.get(hconv_value(h));
  if (!c) return nullptr;
  Instance* in = inst_of(c->inst);
  if (!in) return nullptr;
  if (!c->client || !c->connected) {
    set_error(in, c->connected ? DMLERR_INVALIDPARAMETER : DMLERR_NO_CONV_ESTABLISHED);
    return nullptr;
  }
  if (timeout == TIMEOUT_ASYNC) {
    set_error(in, DMLERR_INVALIDPARAMETER);
    return nullptr;
  }
  if (in->waiting) {
    set_error(in, DMLERR_REENTRANCY);
    return nullptr;
  }
  Frame f;
  // The flag bits are stripped so that the switch sees the plain type. They travel separately in
  // the options, where the server reads XTYPF_NODATA.
  UINT base = type & ~UINT(XTYPF_NODATA | XTYPF_ACKREQ);
  UINT timeout_error = 0;
  switch (base) {
    case XTYP_REQUEST: f.kind = Kind::Request, timeout_error = DMLERR_DATAACKTIMEOUT; break;
    case XTYP_POKE: f.kind = Kind::Poke, timeout_error = DMLERR_POKEACKTIMEOUT; break;
    case XTYP_EXECUTE: f.kind = Kind::Execute, timeout_error = DMLERR_EXECACKTIMEOUT; break;
    case XTYP_ADVSTART: f.kind = Kind::AdvStart, timeout_error = DMLERR_ADVACKTIMEOUT; break;
    case XTYP_ADVSTOP: f.kind = Kind::AdvStop, timeout_error = DMLERR_UNADVACKTIMEOUT; break;
    default:
      set_error(in, DMLERR_INVALIDPARAMETER);
      return nullptr;
  }
  if (f.kind != Kind::Execute && (!item || text_of(hsz_value(item)).empty() || !fmt)) {
    set_error(in, DMLERR_INVALIDPARAMETER);
    return nullptr;
  }
  if (f.kind == Kind::Poke || f.kind == Kind::Execute) {
    // This size marks pdata as a data handle instead of a pointer. A handle the application does
    // not own is used up here and must not be used again by the caller.
    if (cb == 0xFFFFFFFF) {
      auto bytes = take_data(hdata_value((HDDEDATA)pdata));
      if (!bytes) {
        set_error(in, DMLERR_INVALIDPARAMETER);
        return nullptr;
      }
      f.data = std::move(*bytes);
    } else {
      if (!pdata && cb) {
        set_error(in, DMLERR_INVALIDPARAMETER);
        return nullptr;
      }
      f.data = std::vector<uint8_t>(pdata, pdata + cb);
    }
  }
  f.item = item ? text_of(hsz_value(item)) : "";
  f.format = uint16_t(fmt);
  f.format_name = format_name(fmt);
  f.options = uint16_t(type & (XTYPF_NODATA | XTYPF_ACKREQ));
  f.xid = new_xid();
  bool remote = c->peer.remote();
  uint32_t conv = c->id;
  send_to(c->peer, f, conv);
  in->waiting = true;
  auto r = wait_reply(f.xid, timeout, remote);
  in = inst_of(c->inst);
  if (!in) return nullptr;
  in->waiting = false;
  if (!r) {
    // With the conversation still connected the server was merely too late, and the error depends
    // on the transaction type. Otherwise the conversation itself was lost.
    set_error(in, state().convs.get(conv) && state().convs.get(conv)->connected
                      ? timeout_error : DMLERR_NO_CONV_ESTABLISHED);
    return nullptr;
  }
  // The status is stored before it is judged, so the caller can read the application's bits after
  // a refusal too.
  if (result) *result = r->status;
  if (!(r->status & DDE_FACK)) {
    set_error(in, (r->status & DDE_FBUSY) ? DMLERR_BUSY : DMLERR_NOTPROCESSED);
    return nullptr;
  }
  if (f.kind == Kind::Request) {
    uint16_t held = add_string(in, f.item);
    // The block is marked application-owned: the client must free it, and passing it to a later
    // poke does not use it up.
    uint32_t d = new_data(in->id, r->data ? *r->data : std::vector<uint8_t>(), held, fmt, true);
    free_string(in, held);
    return hdata(d);
  }
  // Only a request returns data. For the others this value just means success and is not a handle
  // to free.
  return (HDDEDATA)1;
}

BOOL DdePostAdvise(DWORD id, HSZ topic, HSZ item) {
  auto& s = state();
  Instance* in = inst_of(id);
  if (!in) return FALSE;
  uint16_t t = hsz_value(topic), i = hsz_value(item);
  struct Target {
    uint32_t conv;
    Link link;
  };
  // Targets are collected before the first callback, because callbacks may add or drop links and
  // conversations while the advises go out.
  std::vector<Target> targets;
  for (uint32_t cv : s.convs.values()) {
    Conversation* c = s.convs.get(cv);
    if (!c || c->inst != id || c->client || !c->connected) continue;
    if (t && c->topic != t) continue;
    for (const Link& l : c->links)
      if (!i || l.item == i) targets.push_back({cv, l});
  }
  for (size_t k = 0; k < targets.size(); ++k) {
    Conversation* c = s.convs.get(targets[k].conv);
    if (!c) continue;
    const Link& l = targets[k].link;
    // Tells the callback how many requests are still to come in this call: with three targets it
    // sees 2, 1 and 0.
    ULONG_PTR left = targets.size() - k - 1;
    HDDEDATA h = call(in, XTYP_ADVREQ, l.format, c->id, c->topic, l.item, 0, left, 0);
    c = s.convs.get(targets[k].conv);
    if (!inst_of(id) || !c) continue;
    Frame f;
    f.kind = Kind::AdvData;
    f.item = text_of(l.item);
    f.format = uint16_t(l.format);
    f.format_name = format_name(l.format);
    // The handle is taken even for a link without data, so that a block the application does not
    // own is freed.
    auto bytes = h ? take_data(hdata_value(h)) : std::nullopt;
    if (!h || !bytes) continue;
    if (!l.warm) f.data = std::move(*bytes);
    send_to(c->peer, f, c->id);
  }
  return TRUE;
}

HDDEDATA DdeCreateDataHandle(DWORD id, LPBYTE src, DWORD cb, DWORD off, HSZ item, UINT fmt,
                             UINT cmd) {
  Instance* in = inst_of(id);
  if (!in) return nullptr;
  // The limit is 64 MiB, or 67108864 bytes.
  if (cb > (64u << 20)) {
    set_error(in, DMLERR_MEMORY_ERROR);
    return nullptr;
  }
  std::vector<uint8_t> bytes(cb, 0);
  // The offset applies to the source, not to the new block. Without a source the block stays
  // zero-filled at the asked size.
  if (src) std::memcpy(bytes.data(), src + off, cb);
  uint32_t d = new_data(id, std::move(bytes), hsz_value(item), fmt, cmd & HDATA_APPOWNED);
  if (!d) set_error(in, DMLERR_MEMORY_ERROR);
  return hdata(d);
}

namespace {
DataBlock* block(HDDEDATA h) {
  DataBlock* d = state().data.get(hdata_value(h));
  if (!d) {
    // A stale handle: the error goes to every instance (it names none).
    for (uint32_t id : state().instances.values()) set_error(inst_of(id), DMLERR_INVALIDPARAMETER);
  }
  return d;
}
}  // namespace

HDDEDATA DdeAddData(HDDEDATA h, LPBYTE src, DWORD cb, DWORD off) {
  DataBlock* d = block(h);
  // The sum is made in 64 bits. In 32 bits an offset of 0xFFFFFFFF plus 2 bytes would wrap to 1
  // and pass the limit.
  if (!d || !src || uint64_t(off) + cb > (64u << 20)) return nullptr;
  // The block grows as needed and a gap is filled with zeros: writing 2 bytes at offset 10 into a
  // block of 4 gives 12 bytes, with 4 to 9 zero. Growth may move the storage, so pointers from
  // DdeAccessData end here.
  if (d->bytes.size() < size_t(off) + cb) d->bytes.resize(size_t(off) + cb);
  std::memcpy(d->bytes.data() + off, src, cb);
  return h;
}

DWORD DdeGetData(HDDEDATA h, LPBYTE dst, DWORD max, DWORD off) {
  DataBlock* d = block(h);
  if (!d) return 0;
  // Without a buffer the whole size is returned, whatever the offset.
  if (!dst) return DWORD(d->bytes.size());
  if (off >= d->bytes.size()) return 0;
  // Copies what is left after the offset: from 10 bytes at offset 8 with room for 5, it copies 2.
  size_t n = std::min<size_t>(max, d->bytes.size() - off);
  std::memcpy(dst, d->bytes.data() + off, n);
  return DWORD(n);
}

LPBYTE DdeAccessData(HDDEDATA h, LPDWORD size) {
  DataBlock* d = block(h);
  if (!d) return nullptr;
  if (size) *size = DWORD(d->bytes.size());
  static uint8_t empty = 0;
  // An empty vector may have a null data pointer, which the caller would take for failure, so a
  // static byte stands in. The size still says 0.
  return d->bytes.empty() ? &empty : d->bytes.data();
}

// Access takes no lock and keeps no count, so there is nothing to undo beyond checking the handle.
BOOL DdeUnaccessData(HDDEDATA h) { return block(h) ? TRUE : FALSE; }

BOOL DdeFreeDataHandle(HDDEDATA h) {
  if (!block(h)) return FALSE;
  state().data.remove(hdata_value(h));
  return TRUE;
}

UINT DdeGetLastError(DWORD id) {
  Instance* in = inst_of(id);
  if (!in) return DMLERR_DLL_NOT_INITIALIZED;
  UINT e = in->last_error;
  // Reading clears the error, so a second call in a row gives 0.
  in->last_error = 0;
  return e;
}
