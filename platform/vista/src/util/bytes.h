// Little-endian packing, CRC-32 and a bounds-checked reader for the engine's stored formats.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vista {

uint32_t crc32(const void* data, size_t n, uint32_t seed = 0);

inline uint16_t get_u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t get_u32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void put_u16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void put_u32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Appends little-endian values to a byte string.
class Writer {
 public:
  void u8(uint8_t v) { m_out.push_back(char(v)); }
  void u16(uint16_t v) { u8(uint8_t(v)), u8(uint8_t(v >> 8)); }
  void u32(uint32_t v) { u16(uint16_t(v)), u16(uint16_t(v >> 16)); }
  void bytes(const void* p, size_t n) { m_out.append(static_cast<const char*>(p), n); }
  void str(std::string_view s) {
    u8(uint8_t(s.size() > 255 ? 255 : s.size()));
    m_out.append(s.substr(0, 255));
  }
  std::string& out() { return m_out; }

 private:
  std::string m_out;
};

// Reads little-endian values; once a read runs past the end every later read gives 0 and ok() is
// false, so a parser checks ok() once at the end of each item.
class Reader {
 public:
  Reader(const void* p, size_t n) : m_p(static_cast<const uint8_t*>(p)), m_n(n) {}
  bool ok() const { return m_ok; }
  void fail() { m_ok = false; }
  size_t left() const { return m_n - m_pos; }
  uint8_t u8() { return need(1) ? m_p[m_pos++] : 0; }
  uint16_t u16() {
    if (!need(2)) return 0;
    uint16_t v = get_u16(m_p + m_pos);
    m_pos += 2;
    return v;
  }
  uint32_t u32() {
    if (!need(4)) return 0;
    uint32_t v = get_u32(m_p + m_pos);
    m_pos += 4;
    return v;
  }
  std::string str() {
    size_t n = u8();
    if (!need(n)) return {};
    std::string s(reinterpret_cast<const char*>(m_p + m_pos), n);
    m_pos += n;
    return s;
  }
  bool bytes(void* out, size_t n) {
    if (!need(n)) return false;
    std::memcpy(out, m_p + m_pos, n);
    m_pos += n;
    return true;
  }

 private:
  bool need(size_t n) {
    if (!m_ok || n > m_n - m_pos) return m_ok = false;
    return true;
  }
  const uint8_t* m_p;
  size_t m_n;
  size_t m_pos = 0;
  bool m_ok = true;
};

}  // namespace vista
