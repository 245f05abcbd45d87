// What the file services share with the path service beyond the public contract.
#pragma once

#include <string>
#include <string_view>

#include "winplat/env.h"

namespace win::dos::detail {

// Back to drive C: and every root, in every task.
void reset_paths();

// DOS errors of an Env failure: NotFound -> not_found, AccessDenied and Exists -> 5, Busy -> 32,
// anything else -> 31.
uint16_t dos_error_of(Error e, uint16_t not_found = 2);

// The CP1252 name of a directory entry, or false when it has none (or holds a '\').
bool dos_name_of(const std::string& linux_name, std::string& dos_name);

// True when a Linux path lies inside a drive's directory once symbolic links are followed (the path,
// or its parent when it does not exist).
bool inside_root(const std::string& linux_root, const std::string& linux_path, bool exists);

}  // namespace win::dos::detail
