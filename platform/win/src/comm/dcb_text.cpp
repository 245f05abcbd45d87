// BuildCommDCB: the MODE grammar "COMn[:]baud[,parity[,data[,stop]]]".
#include <cstring>
#include <string>
#include <string_view>

#include "win/comm.h"
#include "winplat/log.h"

namespace {

// Turns a MODE-style text into a DCB. BuildCommDCB checks the COM prefix itself, has split cut the
// rest at commas, looks the baud text up with parse_baud and then reads parity, data bits and stop
// bits in turn. Results gather in locals and reach the caller's DCB once the whole text has
// passed, so a text that fails leaves it untouched. The baud match is exact, with two-digit short
// forms: "96" gives 9600, while "96 " or "9601" fails.
bool parse_baud(std::string_view s, UINT* baud) {
  struct Form {
    const char* text;
    UINT baud;
  };
  static const Form forms[] = {
      {"11", 110},     {"15", 150},     {"30", 300},     {"60", 600},     {"12", 1200},
      {"24", 2400},    {"48", 4800},    {"96", 9600},    {"19", 19200},   {"110", 110},
      {"150", 150},    {"300", 300},    {"600", 600},    {"1200", 1200},  {"2400", 2400},
      {"4800", 4800},  {"9600", 9600},  {"19200", 19200},
  };
  for (const Form& f : forms)
    if (s == f.text) {
      *baud = f.baud;
      return true;
    }
  return false;
}

// Splits at commas; fields stay empty when omitted.
bool split(std::string_view s, std::string_view out[4], int* count) {
  int n = 0;
  size_t start = 0;
  for (;;) {
    size_t comma = s.find(',', start);
    // A fifth field fails here before it is stored, because out has room for four.
    if (n == 4) return false;
    out[n++] = s.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  *count = n;
  return true;
}

}  // namespace

int BuildCommDCB(LPCSTR lpszDef, DCB* lpdcb) {
  if (!lpszDef || !lpdcb) return -1;
  std::string_view s(lpszDef);
  // Or-ing with 0x20 folds ASCII upper case to lower, so "COM1" and "com1" both pass.
  if (s.size() < 4 || (s[0] | 0x20) != 'c' || (s[1] | 0x20) != 'o' || (s[2] | 0x20) != 'm' ||
      s[3] < '1' || s[3] > '9') {
    WIN_LOG("comm", "BuildCommDCB(\"%s\"): not a COM text", lpszDef);
    return -1;
  }
  BYTE id = BYTE(s[3] - '1');
  s.remove_prefix(4);
  if (!s.empty() && s[0] == ':') s.remove_prefix(1);
  while (!s.empty() && s[0] == ' ') s.remove_prefix(1);

  std::string_view f[4];
  int count = 0;
  UINT baud = 0;
  if (!split(s, f, &count) || !parse_baud(f[0], &baud)) {
    WIN_LOG("comm", "BuildCommDCB(\"%s\"): bad text", lpszDef);
    return -1;
  }
  // These values stand for omitted fields: "COM1:12,,8" gives 1200 baud, even parity, 8 data bits
  // and one stop bit. At 110 baud the default is two stop bits.
  BYTE parity = EVENPARITY, data = 7, stop = baud == 110 ? TWOSTOPBITS : ONESTOPBIT;
  bool ok = true;
  if (count > 1 && !f[1].empty()) {
    if (f[1].size() != 1) ok = false;
    else switch (f[1][0] | 0x20) {
      case 'n': parity = NOPARITY; break;
      case 'o': parity = ODDPARITY; break;
      case 'e': parity = EVENPARITY; break;
      case 'm': parity = MARKPARITY; break;
      case 's': parity = SPACEPARITY; break;
      default: ok = false;
    }
  }
  if (count > 2 && !f[2].empty()) {
    if (f[2].size() == 1 && f[2][0] >= '5' && f[2][0] <= '8') data = BYTE(f[2][0] - '0');
    else ok = false;
  }
  if (count > 3 && !f[3].empty()) {
    if (f[3] == "1") stop = ONESTOPBIT;
    else if (f[3] == "1.5") stop = ONE5STOPBITS;
    else if (f[3] == "2") stop = TWOSTOPBITS;
    else ok = false;
  }
  if (!ok) {
    WIN_LOG("comm", "BuildCommDCB(\"%s\"): bad field", lpszDef);
    return -1;
  }
  // Id counts from zero, so COM2 is stored as 1. Fields not assigned below keep what the caller
  // had in them.
  lpdcb->Id = id;
  lpdcb->BaudRate = baud;
  lpdcb->ByteSize = data;
  lpdcb->Parity = parity;
  lpdcb->StopBits = stop;
  lpdcb->fBinary = 1;
  lpdcb->fParity = parity != NOPARITY;
  return 0;
}
