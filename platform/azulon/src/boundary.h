// The edge of the library's API: no exception leaves an entry point.
#pragma once

#include <exception>

#include "winplat/log.h"

namespace azulon {

inline constexpr const char* kLog = "azulon";

// Runs body(); an exception (GeographicLib's, or an allocation failure) is logged and answers
// `failure`. Bodies write the caller's outputs only at their end, so nothing is half-written.
template <class R, class F>
R guarded(const char* call, R failure, F&& body) noexcept {
  try {
    return body();
  } catch (const std::exception& e) {
    WIN_LOG(kLog, "%s: %s", call, e.what());
  } catch (...) {
    WIN_LOG(kLog, "%s: unknown exception", call);
  }
  return failure;
}

}  // namespace azulon
