/*
 * Collects formatted lines in memory under named channels, all held in one process-wide state that
 * is created on first use. A channel must be enabled before writing to it has any effect, and
 * switching it off keeps the lines gathered so far. Echo additionally copies recorded lines to
 * stderr.
 */
#include "winplat/log.h"

#include <cstdarg>
#include <cstdio>
#include <map>

namespace win::log {
namespace {

struct Channel {
  bool on = false;
  std::vector<std::string> lines;
};

struct State {
  std::map<std::string, Channel, std::less<>> channels;
  bool echo = false;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

bool enabled(std::string_view channel) {
  auto& chans = state().channels;
  auto it = chans.find(channel);
  return it != chans.end() && it->second.on;
}

void enable(std::string_view channel, bool on) {
  auto& chans = state().channels;
  auto it = chans.find(channel);
  if (it == chans.end()) it = chans.emplace(std::string(channel), Channel{}).first;
  it->second.on = on;
}

void set_echo(bool on) { state().echo = on; }

void write(std::string_view channel, const char* format, ...) {
  auto& chans = state().channels;
  auto it = chans.find(channel);
  // Disabled channels leave before any formatting is done.
  if (it == chans.end() || !it->second.on) return;
  char buf[1024];
  va_list ap;
  va_start(ap, format);
  // Longer messages are cut to 1023 characters plus the terminator.
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  it->second.lines.emplace_back(buf);
  if (state().echo)
    std::fprintf(stderr, "[%.*s] %s\n", int(channel.size()), channel.data(), buf);
}

std::vector<std::string> lines(std::string_view channel) {
  auto& chans = state().channels;
  auto it = chans.find(channel);
  return it == chans.end() ? std::vector<std::string>{} : it->second.lines;
}

void clear(std::string_view channel) {
  auto& chans = state().channels;
  auto it = chans.find(channel);
  if (it != chans.end()) it->second.lines.clear();
}

void reset() {
  // Also forgets which channels were enabled.
  state().channels.clear();
  state().echo = false;
}

}  // namespace win::log
