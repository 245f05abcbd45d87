// A DDEML client of the DDE server in the same process (in a DDE namespace of the test's own), and
// the command blocks it sends.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include "ddeserv.h"
#include "winplat/dde.h"
#include "winplat/testing.h"

namespace ddetest {

using Bytes = std::vector<uint8_t>;

inline Bytes Read(HDDEDATA h) {
  DWORD n = h ? DdeGetData(h, nullptr, 0, 0) : 0;
  Bytes b(n);
  if (n) DdeGetData(h, b.data(), n, 0);
  return b;
}

template <class T>
T At(const Bytes& b, size_t offset) {
  T v{};
  if (offset + sizeof v <= b.size()) std::memcpy(&v, b.data() + offset, sizeof v);
  return v;
}

// ADVDATA received by every client, in order.
inline std::vector<Bytes>& Advised() {
  static std::vector<Bytes> advised;
  return advised;
}

inline HDDEDATA CALLBACK ClientCallback(UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA data, ULONG_PTR,
                                        ULONG_PTR) {
  if (type != XTYP_ADVDATA) return 0;
  Advised().push_back(Read(data));
  return (HDDEDATA)DDE_FACK;
}

inline UINT Format(const char* name) {
  return std::strcmp(name, "TEXT") == 0 ? CF_TEXT : RegisterClipboardFormat(name);
}

class Client {
 public:
  // DDEML from power-on in a namespace under dir, the server started, this client made.
  void Start(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    win::dde::reset_ddeml();
    Advised().clear();
    ASSERT_TRUE(TDdeServer::Start());
    ASSERT_EQ(DdeInitialize(&inst, ClientCallback, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
  }
  void Stop() {
    TDdeServer::Stop();
    if (inst) DdeUninitialize(inst);
    inst = 0;
    win::dde::reset_ddeml();
    unsetenv("XDG_RUNTIME_DIR");
  }

  HSZ Hsz(const char* s) { return DdeCreateStringHandle(inst, s, CP_WINANSI); }
  HCONV Connect(const char* topic, CONVCONTEXT* cc = nullptr) {
    return DdeConnect(inst, Hsz("Vok"), Hsz(topic), cc);
  }
  // The answer's bytes; none when refused.
  std::optional<Bytes> Request(HCONV conv, const char* item, const char* format = "TEXT") {
    HDDEDATA h = DdeClientTransaction(nullptr, 0, conv, Hsz(item), Format(format), XTYP_REQUEST,
                                      1000, nullptr);
    if (!h) return std::nullopt;
    Bytes b = Read(h);
    DdeFreeDataHandle(h);
    return b;
  }
  BOOL Advise(HCONV conv, UINT type, const char* format = "CF_CARTOPARAM") {
    return DdeClientTransaction(nullptr, 0, conv, Hsz("CartoParam"), Format(format), type, 1000,
                                nullptr) != nullptr;
  }
  BOOL Execute(HCONV conv, Bytes block) {
    return DdeClientTransaction(block.data(), DWORD(block.size()), conv, nullptr, 0, XTYP_EXECUTE,
                                1000, nullptr) != nullptr;
  }

  DWORD inst = 0;
};

// A "CF_CARTOFRAME" block: position, datum, projection with its central meridian, the scale
// denominator, format 2.0 and theme 0.
inline Bytes GoToBlock(double first, double second, int16_t datum = 1, int16_t projection = -1,
                       int32_t denominator = 50000, double meridian = -69.0) {
  TCartoFrameBlock b = {};
  b.format = WORD(RegisterClipboardFormat("CF_CARTOFRAME"));
  b.position[0] = first, b.position[1] = second;
  b.datum = datum;
  b.projection = projection;
  std::memcpy(b.parameters, &meridian, 8);
  b.navigation.key = DWORD(denominator);
  b.navigation.format = 2.0f;
  b.navigation.theme = 0;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&b);
  return Bytes(p, p + sizeof b);
}

// A "CF_VIDEOFILE" block of size bytes with the path (and its NUL when it fits), filled with 'x'.
inline Bytes VideoBlock(const std::string& path, size_t size = 84) {
  Bytes b(size, 'x');
  WORD f = WORD(RegisterClipboardFormat("CF_VIDEOFILE"));
  std::memcpy(b.data(), &f, 2);
  std::memcpy(b.data() + 4, path.c_str(), std::min(path.size() + 1, size - 4));
  return b;
}

}  // namespace ddetest
