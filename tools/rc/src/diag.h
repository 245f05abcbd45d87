// Positions in resource scripts and the one error type of the compiler. An error stops the
// compilation; the driver prints it as "file:line: message" and exits non-zero.
#pragma once

#include <stdexcept>
#include <string>

namespace rc {

struct SourcePos {
  std::string file;  // as it was opened (the command line's or the include's resolved path)
  int line = 0;
};

class CompileError : public std::runtime_error {
 public:
  CompileError(SourcePos pos, const std::string& message)
      : std::runtime_error(message), m_pos(std::move(pos)) {}
  const SourcePos& pos() const { return m_pos; }
  // "file:line: message" ("file: message" for a fault of a whole file)
  std::string to_string() const {
    if (m_pos.file.empty()) return what();
    if (m_pos.line == 0) return m_pos.file + ": " + what();
    return m_pos.file + ":" + std::to_string(m_pos.line) + ": " + what();
  }

 private:
  SourcePos m_pos;
};

}  // namespace rc
