// Named log channels. Off by default; switched on from the machine file ([Log] channel=1) or by a
// test. An enabled channel keeps its lines in memory (the call logs tests read) and, when the machine
// file asks ([Log] Echo=1), also writes them to stderr.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace win::log {

// True when the channel is on. Cheap; call before formatting anything costly.
bool enabled(std::string_view channel);
void enable(std::string_view channel, bool on = true);
void set_echo(bool on);

// Appends one line to the channel when it is on (printf-style format).
void write(std::string_view channel, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The lines the channel has kept since it was last cleared.
std::vector<std::string> lines(std::string_view channel);
void clear(std::string_view channel);
// Switches every channel off and forgets every line (test isolation).
void reset();

}  // namespace win::log

#define WIN_LOG(channel, ...)                                       \
  do {                                                              \
    if (::win::log::enabled(channel)) ::win::log::write(channel, __VA_ARGS__); \
  } while (0)
