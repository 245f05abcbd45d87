/*
 * Turns error codes into readable text and ends the process when an invariant fails. A status
 * prints as its error name, followed by a colon and the message if there is one, as in "not found:
 * a.txt".
 */
#include "winplat/status.h"

#include <cstdio>
#include <cstdlib>

namespace win {

const char* error_name(Error e) {
  switch (e) {
    case Error::None: return "ok";
    case Error::NotFound: return "not found";
    case Error::Exists: return "already exists";
    case Error::Corrupt: return "corrupt";
    case Error::IoError: return "I/O error";
    case Error::InvalidArgument: return "invalid argument";
    case Error::Busy: return "busy";
    case Error::AccessDenied: return "access denied";
    case Error::NoSpace: return "no space left";
    case Error::NoMemory: return "out of memory";
    case Error::Unsupported: return "unsupported";
  }
  // Reached only for a value outside the listed codes.
  return "unknown error";
}

std::string Status::to_string() const {
  std::string s = error_name(m_error);
  if (!m_message.empty()) s += ": " + m_message;
  return s;
}

void invariant_failed(const char* expr, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: platform invariant failed: %s\n", file, line, expr);
  std::abort();
}

}  // namespace win
