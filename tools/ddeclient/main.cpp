// ddeclient: talks to the DDE services of the machine named by VOK_MACHINE (the built-in machine
// when unset), as the same user.
//
//   ddeclient services
//   ddeclient topics SERVICE
//   ddeclient request SERVICE TOPIC ITEM [FORMAT] [--raw]
//   ddeclient execute SERVICE TOPIC --format NAME (--hex H | --file F | --text T) [--prefix-format]
//   ddeclient poke SERVICE TOPIC ITEM --format NAME (--hex H | --file F | --text T)
//   ddeclient advise SERVICE TOPIC ITEM FORMAT [--warm] [--count N]
//   common option: --timeout MS (default 70000)
//
// FORMAT is TEXT or a registered format's name. Text data is printed as text, other data as hex
// (or as raw bytes with --raw); advise prints one line per update.
// Exit status: 0 done, 1 refused, 2 no conversation, 3 time-out, 4 bad arguments.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "windows.h"
#include "winplat/dde.h"

namespace {

DWORD g_inst = 0;
bool g_raw = false;
UINT g_format = CF_TEXT;
// Counts the updates the callback has received, hot or warm; the advise loop in main compares it
// with --count.
long g_updates = 0;
// Ends the advise loop when set. Both the signal handlers and the callback write it, and volatile
// sig_atomic_t is the type a signal handler may store to.
volatile sig_atomic_t g_stop = 0;

int usage() {
  std::fprintf(stderr,
               "usage: ddeclient services | topics SERVICE | request SERVICE TOPIC ITEM [FORMAT] "
               "[--raw] | execute SERVICE TOPIC --format NAME (--hex H|--file F|--text T) "
               "[--prefix-format] | poke SERVICE TOPIC ITEM --format NAME (--hex H|--file F|--text T) "
               "| advise SERVICE TOPIC ITEM FORMAT [--warm] [--count N]  [--timeout MS]\n");
  return 4;
}

// Registered format numbers are handed out at run time, so a format is named on the command line
// and looked up here; registering a name that already exists yields its existing number.
UINT format_of(const std::string& name) {
  if (name == "TEXT" || name == "CF_TEXT") return CF_TEXT;
  return RegisterClipboardFormat(name.c_str());
}

// Raw output wins over the format, so --raw also writes a text's NUL and whatever follows it, with
// no newline added.
void print_data(const uint8_t* p, size_t n, UINT fmt) {
  if (g_raw) {
    std::fwrite(p, 1, n, stdout);
  } else if (fmt == CF_TEXT) {
    // The data may carry bytes after its NUL, or no NUL at all: of the five bytes "ab", NUL, "cd"
    // only "ab" is printed, and without a NUL the search stops at n.
    size_t len = strnlen(reinterpret_cast<const char*>(p), n);
    std::fwrite(p, 1, len, stdout);
    std::fputc('\n', stdout);
  } else {
    for (size_t i = 0; i < n; ++i) std::printf("%02x", p[i]);
    std::fputc('\n', stdout);
  }
  // Output to a pipe is block-buffered, so without the flush a reader would not see an update when
  // it arrives.
  std::fflush(stdout);
}

// DDEML calls this for the conversation's events. An advise update and the end of the conversation
// are acted on; other transaction types get a null answer.
HDDEDATA CALLBACK callback(UINT type, UINT fmt, HCONV, HSZ, HSZ, HDDEDATA data, ULONG_PTR,
                           ULONG_PTR) {
  if (type == XTYP_ADVDATA) {
    DWORD n = 0;
    // A warm link announces a change without data, so the handle is null and "(changed)" is
    // printed in place of the value.
    const uint8_t* p = data ? DdeAccessData(data, &n) : nullptr;
    if (p) print_data(p, n, fmt);
    else std::printf("(changed)\n"), std::fflush(stdout);
    ++g_updates;
    return (HDDEDATA)DDE_FACK;
  }
  // Once the server has ended the conversation no update can follow, so the advise loop must not
  // go on waiting.
  if (type == XTYP_DISCONNECT) g_stop = 1;
  return nullptr;
}

// Folds DDEML's errors into the exit statuses. An error not listed, such as DMLERR_NOTPROCESSED
// when the server declines the item, counts as refused (1).
int status_of(UINT error) {
  switch (error) {
    case DMLERR_NO_CONV_ESTABLISHED:
    case DMLERR_SERVER_DIED:
      return 2;
    case DMLERR_ADVACKTIMEOUT:
    case DMLERR_DATAACKTIMEOUT:
    case DMLERR_EXECACKTIMEOUT:
    case DMLERR_POKEACKTIMEOUT:
    case DMLERR_UNADVACKTIMEOUT:
      return 3;
    default:
      return 1;
  }
}

// Appends one byte per two digits: "0aff" adds 0x0a and 0xff. An odd length is refused before
// anything is added, but a bad digit further on leaves the earlier bytes in out.
bool parse_hex(const std::string& h, std::vector<uint8_t>* out) {
  if (h.size() % 2) return false;
  for (size_t i = 0; i < h.size(); i += 2) {
    char* end = nullptr;
    std::string byte = h.substr(i, 2);
    long v = std::strtol(byte.c_str(), &end, 16);
    // strtol stops at the first character it cannot use, so "1g" leaves end on the g and the pair
    // is refused.
    if (*end) return false;
    out->push_back(uint8_t(v));
  }
  return true;
}

// Needs the instance id that DdeInitialize stores in g_inst, so it can be called only after that.
HSZ str(const std::string& s) { return DdeCreateStringHandle(g_inst, s.c_str(), CP_WINANSI); }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> pos;
  std::string format_name, hex, file, text;
  bool warm = false, prefix = false, have_data = false;
  // A negative count means no limit: advise then runs until a signal or a disconnect.
  long count = -1;
  DWORD timeout = 70000;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the argument after the option and moves i past it, so the loop does not read it again
    // as a word of the command. False when the option comes last.
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--raw") g_raw = true;
    else if (a == "--warm") warm = true;
    else if (a == "--prefix-format") prefix = true;
    else if (a == "--format") { if (!value(&format_name)) return usage(); }
    else if (a == "--hex") { if (!value(&hex)) return usage(); have_data = true; }
    else if (a == "--file") { if (!value(&file)) return usage(); have_data = true; }
    else if (a == "--text") { if (!value(&text)) return usage(); have_data = true; }
    else if (a == "--count") { if (!value(&v)) return usage(); count = std::atol(v.c_str()); if (count <= 0) return usage(); }
    else if (a == "--timeout") { if (!value(&v)) return usage(); timeout = DWORD(std::atol(v.c_str())); if (!timeout) return usage(); }
    else if (a.rfind("--", 0) == 0) return usage();
    else pos.push_back(a);
  }
  if (pos.empty()) return usage();
  std::string cmd = pos[0];
  if (cmd == "services") {
    if (pos.size() != 1) return usage();
    // Cuts each socket name at its last hyphen, so "A-B-12" is listed as "A-B". This needs no
    // DDEML instance, hence the return before DdeInitialize.
    for (const auto& s : win::dde::listed_sockets()) std::printf("%s\n", s.substr(0, s.rfind('-')).c_str());
    return 0;
  }
  // The number of plain words, the command itself included: "poke SERVICE TOPIC ITEM" is 4. Zero
  // marks an unknown command, and request may have a fifth word, its format.
  size_t want = cmd == "topics" ? 2 : cmd == "execute" ? 3 : (cmd == "request") ? 4 : cmd == "poke" ? 4
              : cmd == "advise" ? 5 : 0;
  if (!want || !(pos.size() == want || (cmd == "request" && pos.size() == 5))) return usage();
  if ((cmd == "execute" || cmd == "poke") && (format_name.empty() || !have_data)) return usage();

  std::vector<uint8_t> data;
  if (have_data) {
    if (!hex.empty() && !parse_hex(hex, &data)) return usage();
    if (!file.empty()) {
      std::ifstream in(file, std::ios::binary);
      if (!in) return usage();
      data.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Text goes out with its terminating NUL, which CF_TEXT data must have.
    if (!text.empty()) data.assign(text.begin(), text.end()), data.push_back(0);
  }

  if (DdeInitialize(&g_inst, callback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) return 1;
  // The topics command has just two words, so pos[2] may be read only for the others. By DDE
  // convention a server lists its topics under the item "Topics" of the topic "System".
  std::string topic = cmd == "topics" ? "System" : pos[2];
  HCONV conv = DdeConnect(g_inst, str(pos[1]), str(topic), nullptr);
  if (!conv) {
    std::fprintf(stderr, "ddeclient: no conversation with %s|%s\n", pos[1].c_str(), topic.c_str());
    return 2;
  }
  int rc = 0;
  if (cmd == "topics" || cmd == "request") {
    std::string item = cmd == "topics" ? "Topics" : pos[3];
    g_format = cmd == "request" && pos.size() == 5 ? format_of(pos[4]) : CF_TEXT;
    HDDEDATA h = DdeClientTransaction(nullptr, 0, conv, str(item), g_format, XTYP_REQUEST, timeout, nullptr);
    if (!h) {
      rc = status_of(DdeGetLastError(g_inst));
    } else {
      DWORD n = 0;
      const uint8_t* p = DdeAccessData(h, &n);
      if (cmd == "topics" && p) {
        std::string all(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), n));
        // The System topic separates its entries with tabs; each goes on a line of its own.
        for (auto& c : all) if (c == '\t') c = '\n';
        std::printf("%s\n", all.c_str());
      } else if (p) {
        print_data(p, n, g_format);
      }
      // The client owns the handle a synchronous request returns. It is freed last because p
      // points into its data.
      DdeFreeDataHandle(h);
    }
  } else if (cmd == "execute" || cmd == "poke") {
    UINT fmt = format_of(format_name);
    // Overwrites the first two bytes with the format's number, low byte first: 0xC123 becomes 23
    // C1. The caller leaves room for it, as the number is unknown until run time; data under two
    // bytes stays as it is.
    if (prefix && data.size() >= 2) data[0] = uint8_t(fmt), data[1] = uint8_t(fmt >> 8);
    HSZ item = cmd == "poke" ? str(pos[3]) : nullptr;
    HDDEDATA r = DdeClientTransaction(data.data(), DWORD(data.size()), conv, item, fmt,
                                      cmd == "poke" ? XTYP_POKE : XTYP_EXECUTE, timeout, nullptr);
    if (!r) rc = status_of(DdeGetLastError(g_inst));
  } else {  // advise
    g_format = format_of(pos[4]);
    HSZ item = str(pos[3]);
    UINT type = XTYP_ADVSTART | (warm ? XTYPF_NODATA : 0);
    if (!DdeClientTransaction(nullptr, 0, conv, item, g_format, type, timeout, nullptr)) {
      rc = status_of(DdeGetLastError(g_inst));
    } else {
      // The handlers only set the flag, so an interrupt leaves the loop normally and the link is
      // still stopped and the conversation closed below.
      signal(SIGINT, [](int) { g_stop = 1; });
      signal(SIGTERM, [](int) { g_stop = 1; });
      while (!g_stop && (count < 0 || g_updates < count)) {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) DispatchMessage(&m);
        win::dde::poll_sockets(50);
      }
      // Names the same item and format as the start, which identify the link. The result is not
      // looked at, since the server may already be gone.
      DdeClientTransaction(nullptr, 0, conv, item, g_format, XTYP_ADVSTOP, timeout, nullptr);
    }
  }
  DdeDisconnect(conv);
  DdeUninitialize(g_inst);
  if (rc) std::fprintf(stderr, "ddeclient: %s\n", rc == 1 ? "refused" : rc == 3 ? "time-out" : "no conversation");
  return rc;
}
