// Status and Result: the platform's error values. No exception crosses the emulated API; inside the
// platform every fallible function returns one of these.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace win {

enum class Error {
  None,
  NotFound,
  Exists,
  Corrupt,
  IoError,
  InvalidArgument,
  Busy,
  AccessDenied,
  NoSpace,
  NoMemory,
  Unsupported,
};

// The name of an error, for messages and logs ("not found").
const char* error_name(Error e);

class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error e, std::string message = {}) : m_error(e), m_message(std::move(message)) {}
  static Status ok() { return {}; }

  bool is_ok() const { return m_error == Error::None; }
  explicit operator bool() const { return is_ok(); }
  Error error() const { return m_error; }
  const std::string& message() const { return m_message; }
  // "not found: C:\VOK\X.DAT" style text.
  std::string to_string() const;

 private:
  Error m_error = Error::None;
  std::string m_message;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : m_value(std::move(value)) {}
  Result(Status status) : m_value(std::move(status)) {}
  Result(Error e, std::string message = {}) : m_value(Status(e, std::move(message))) {}

  bool is_ok() const { return std::holds_alternative<T>(m_value); }
  explicit operator bool() const { return is_ok(); }
  // Precondition: is_ok().
  T& value() { return std::get<T>(m_value); }
  const T& value() const { return std::get<T>(m_value); }
  T& operator*() { return value(); }
  T* operator->() { return &value(); }
  // The failure; an ok Status when there is a value.
  Status status() const { return is_ok() ? Status() : std::get<Status>(m_value); }
  Error error() const { return is_ok() ? Error::None : std::get<Status>(m_value).error(); }

 private:
  std::variant<T, Status> m_value;
};

// A broken internal invariant is a platform bug: stop with file and line.
[[noreturn]] void invariant_failed(const char* expr, const char* file, int line);

}  // namespace win

#define WIN_INVARIANT(expr) \
  ((expr) ? (void)0 : ::win::invariant_failed(#expr, __FILE__, __LINE__))
