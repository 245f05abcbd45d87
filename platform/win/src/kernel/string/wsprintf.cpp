// wsprintf: the Windows 3.1 formatter (rules and guesses in win/kernel_string.h).
#include <cstdint>
#include <cstring>

#include "win/kernel_string.h"
#include "winplat/log.h"

namespace {

// Formats text into a caller's buffer with a fixed output limit. wvsprintf walks the format,
// copies plain characters and collects each conversion's flags, width and precision in a Spec.
// Numbers pass through put_integer and then put_field, while characters and strings go to
// put_field directly. All bytes leave through Output, which drops what exceeds the limit, so
// formatting runs on to the end of the format even when the buffer is full.
constexpr size_t kLimit = 1024;  // bytes written, with the NUL

class Output {
 public:
  explicit Output(char* buf) : m_buf(buf) {}
  void put(char c) {
    // Stops one byte short of the limit, leaving room for the NUL that finish writes. The caller's
    // buffer size is not known here, so the buffer must hold whatever the format can produce, up
    // to 1024 bytes.
    if (m_len < kLimit - 1) m_buf[m_len++] = c;
  }
  void put(const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i) put(s[i]);
  }
  void fill(char c, size_t n) {
    for (size_t i = 0; i < n; ++i) put(c);
  }
  int finish() {
    m_buf[m_len] = '\0';
    return int(m_len);
  }

 private:
  char* m_buf;
  size_t m_len = 0;
};

struct Spec {
  bool left = false;
  bool alt = false;
  bool zero = false;
  size_t width = 0;
  bool has_precision = false;
  size_t precision = 0;
  bool is_long = false;
};

// A field: prefix (sign, 0x) and body, padded to the width. Zero padding goes between them.
void put_field(Output& out, const Spec& spec, const char* prefix, size_t prefix_len,
               const char* body, size_t body_len) {
  size_t len = prefix_len + body_len;
  size_t pad = spec.width > len ? spec.width - len : 0;
  if (spec.left) {
    out.put(prefix, prefix_len);
    out.put(body, body_len);
    out.fill(' ', pad);
  } else if (spec.zero) {
    // Sign and "0x" go before the zeros: -42 with "%06d" has prefix "-", body "42" and three
    // zeros, giving "-00042".
    out.put(prefix, prefix_len);
    out.fill('0', pad);
    out.put(body, body_len);
  } else {
    out.fill(' ', pad);
    out.put(prefix, prefix_len);
    out.put(body, body_len);
  }
}

// Without the l modifier only the low 16 bits count: 65535 prints as -1 with %d and as 65535 with
// %u.
void put_integer(Output& out, const Spec& spec, char type, int arg) {
  bool is_signed = type == 'd' || type == 'i';
  bool negative = false;
  uint32_t magnitude;
  if (is_signed) {
    int64_t v = spec.is_long ? int64_t(int32_t(arg)) : int64_t(int16_t(uint16_t(arg)));
    negative = v < 0;
    // Negated in 64 bits, because the lowest 32-bit value has no positive counterpart in 32 bits.
    magnitude = uint32_t(negative ? -v : v);
  } else {
    magnitude = spec.is_long ? uint32_t(arg) : uint32_t(uint16_t(arg));
  }
  unsigned base = (type == 'x' || type == 'X') ? 16 : 10;
  const char* digit_set = type == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";

  // Filled from the end backwards, since digits come out lowest first. The size covers the largest
  // precision read_number can return, so raising that cap requires a larger array.
  char digits[kLimit + 16];
  size_t n = 0;
  do {
    digits[sizeof digits - 1 - n++] = digit_set[magnitude % base];
    magnitude /= base;
  } while (magnitude != 0);
  size_t precision = spec.has_precision ? spec.precision : 0;  // at most kLimit
  while (n < precision) digits[sizeof digits - 1 - n++] = '0';

  // Three bytes are enough: a minus sign occurs only in base 10 and "0x" only in base 16.
  char prefix[3];
  size_t prefix_len = 0;
  if (negative) prefix[prefix_len++] = '-';
  if (spec.alt && base == 16) {
    prefix[prefix_len++] = '0';
    prefix[prefix_len++] = type;
  }
  put_field(out, spec, prefix, prefix_len, digits + sizeof digits - n, n);
}

// Reads a decimal number, capped well above anything that fits the output.
size_t read_number(const char*& p) {
  size_t v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + size_t(*p++ - '0');
    // Clamping after each digit also keeps v from overflowing on a long run of digits.
    if (v > kLimit) v = kLimit;
  }
  return v;
}

}  // namespace

int wvsprintf(LPSTR buf, LPCSTR format, va_list args) {
  if (!buf || !format) {
    WIN_LOG("string", "wvsprintf: NULL %s", buf ? "format" : "buffer");
    return 0;
  }
  Output out(buf);
  const char* p = format;
  while (*p) {
    if (*p != '%') {
      out.put(*p++);
      continue;
    }
    ++p;
    Spec spec;
    for (;; ++p) {
      if (*p == '-') spec.left = true;
      else if (*p == '#') spec.alt = true;
      else if (*p == '0') spec.zero = true;
      else break;
    }
    // Left alignment overrides zero padding, whichever flag came first.
    if (spec.left) spec.zero = false;
    spec.width = read_number(p);
    if (*p == '.') {
      ++p;
      spec.has_precision = true;
      spec.precision = read_number(p);
    }
    if (*p == 'l') {
      spec.is_long = true;
      ++p;
    }
    char type = *p;
    // Tested before stepping on, so p never moves past the NUL. "abc%5" yields "abc".
    if (type == '\0') break;  // an unfinished conversion ends the format
    ++p;
    switch (type) {
      case 'd':
      case 'i':
      case 'u':
      case 'x':
      case 'X':
        put_integer(out, spec, type, va_arg(args, int));
        break;
      case 'c': {
        char c = char(uint8_t(va_arg(args, int)));
        put_field(out, spec, nullptr, 0, &c, 1);
        break;
      }
      case 's': {
        const char* s = va_arg(args, const char*);
        if (!s) s = "(null)";
        // With a precision, at most that many bytes are examined, so the string needs no NUL
        // within them.
        size_t n = spec.has_precision ? strnlen(s, spec.precision) : strlen(s);
        put_field(out, spec, nullptr, 0, s, n);
        break;
      }
      default:
        // Prints the character itself and takes no argument, which is also how "%%" gives one
        // percent sign. Width and flags are ignored here.
        out.put(type);
        break;
    }
  }
  return out.finish();
}

int wsprintf(LPSTR buf, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  int n = wvsprintf(buf, format, args);
  va_end(args);
  return n;
}
