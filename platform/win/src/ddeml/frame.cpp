// The DDE socket frames: one flat field list for every kind.
#include <cstring>

#include "winplat/dde.h"

namespace win::dde {
namespace {

// Turns a Frame into one length-prefixed byte string and back. encode writes the fields through
// Writer in a fixed order, low byte first, and decode reads them through Reader in the same order,
// so a change of order or width must be made in both. Optional parts are announced by a flags
// byte. A failed read in Reader is remembered, so decode can read a run of fields and check once
// afterwards.
class Writer {
 public:
  void u8(uint8_t v) { m_out.push_back(v); }
  void u16(uint16_t v) { u8(uint8_t(v)), u8(uint8_t(v >> 8)); }
  void u32(uint32_t v) { u16(uint16_t(v)), u16(uint16_t(v >> 16)); }
  void bytes(const void* p, size_t n) {
    auto b = static_cast<const uint8_t*>(p);
    m_out.insert(m_out.end(), b, b + n);
  }
  void str(const std::string& s) {
    // Longer strings are cut to 65535 bytes so that the 16-bit count matches the bytes that
    // follow.
    size_t n = std::min<size_t>(s.size(), 0xFFFF);
    u16(uint16_t(n));
    bytes(s.data(), n);
  }
  std::vector<uint8_t>& out() { return m_out; }

 private:
  std::vector<uint8_t> m_out;
};

class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
  bool ok() const { return m_ok; }
  bool at_end() const { return m_at == m_n; }
  uint8_t u8() { return need(1) ? m_p[m_at++] : 0; }
  uint16_t u16() {
    uint16_t lo = u8();
    return uint16_t(lo | u8() << 8);
  }
  uint32_t u32() {
    uint32_t lo = u16();
    return lo | uint32_t(u16()) << 16;
  }
  bool bytes(void* dst, size_t n) {
    if (!need(n)) return false;
    std::memcpy(dst, m_p + m_at, n);
    m_at += n;
    return true;
  }
  std::string str() {
    uint16_t n = u16();
    if (!need(n)) return {};
    std::string s(reinterpret_cast<const char*>(m_p + m_at), n);
    m_at += n;
    return s;
  }

 private:
  // Compares with what is left rather than adding to m_at, so a huge n cannot wrap around. After
  // one failure every later read fails too.
  bool need(size_t n) {
    if (!m_ok || m_n - m_at < n) m_ok = false;
    return m_ok;
  }
  const uint8_t* m_p;
  size_t m_n;
  size_t m_at = 0;
  bool m_ok = true;
};

}  // namespace

std::vector<uint8_t> encode(const Frame& f) {
  Writer w;
  // Room for the length, filled in at the end when the size is known.
  w.u32(0);
  w.u8(uint8_t(f.kind));
  w.u32(f.conv);
  w.u32(f.from_conv);
  w.u32(f.xid);
  w.str(f.service);
  w.str(f.topic);
  w.str(f.item);
  w.u16(f.format);
  w.str(f.format_name);
  w.u16(f.options);
  w.u16(f.status);
  // A frame with a context that is accepted but has no data gives 1 | 4 = 5.
  w.u8(uint8_t((f.context ? 1 : 0) | (f.data ? 2 : 0) | (f.accepted ? 4 : 0)));
  if (f.context) w.bytes(&*f.context, sizeof(CONVCONTEXT));
  if (f.data) {
    w.u32(uint32_t(f.data->size()));
    w.bytes(f.data->data(), f.data->size());
  }
  w.u16(uint16_t(std::min<size_t>(f.pairs.size(), 0xFFFF)));
  for (size_t i = 0; i < f.pairs.size() && i < 0xFFFF; ++i) {
    w.str(f.pairs[i].first);
    w.str(f.pairs[i].second);
  }
  auto& out = w.out();
  // The length does not count its own four bytes.
  uint32_t len = uint32_t(out.size() - 4);
  for (int i = 0; i < 4; ++i) out[size_t(i)] = uint8_t(len >> (8 * i));
  return out;
}

// Returns the bytes used, 0 when more input is needed and -1 for a malformed frame. *out is
// written only on success.
long decode(const uint8_t* data, size_t n, Frame* out) {
  if (n < 4) return 0;
  uint32_t len = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                 uint32_t(data[3]) << 24;
  if (len == 0 || len > max_frame) return -1;
  if (n - 4 < len) return 0;
  Reader r(data + 4, len);
  Frame f;
  uint8_t kind = r.u8();
  if (kind < uint8_t(Kind::Hello) || kind > uint8_t(Kind::Disconnect)) return -1;
  f.kind = Kind(kind);
  f.conv = r.u32();
  f.from_conv = r.u32();
  f.xid = r.u32();
  f.service = r.str();
  f.topic = r.str();
  f.item = r.str();
  f.format = r.u16();
  f.format_name = r.str();
  f.options = r.u16();
  f.status = r.u16();
  uint8_t flags = r.u8();
  if (flags & ~7) return -1;
  f.accepted = flags & 4;
  if (flags & 1) {
    CONVCONTEXT cc{};
    if (!r.bytes(&cc, sizeof cc)) return -1;
    f.context = cc;
  }
  if (flags & 2) {
    uint32_t size = r.u32();
    // The size is checked against the frame's length before memory is taken for it.
    if (!r.ok() || size > len) return -1;
    std::vector<uint8_t> d(size);
    if (!r.bytes(d.data(), size)) return -1;
    f.data = std::move(d);
  }
  uint16_t pairs = r.u16();
  for (uint16_t i = 0; i < pairs && r.ok(); ++i) {
    std::string s = r.str();
    std::string t = r.str();
    f.pairs.emplace_back(std::move(s), std::move(t));
  }
  // Bytes left over make the frame malformed, just as missing ones do.
  if (!r.ok() || !r.at_end()) return -1;
  *out = std::move(f);
  return long(len) + 4;
}

}  // namespace win::dde
