// vok-bench-player: runs one simulated player on a pseudo-terminal until interrupted.
//
//   vok-bench-player <model> [<disc folder>]
//
// Prints the slave path on stdout; point a COM port at it ("COMn=tty:<path>") or open it with a
// terminal program. Models as in the bench's model table (LDP-1450, LD-V8000, TQ-3031F, ...).
#include <csignal>
#include <cstdio>
#include <string>

#include "bench/bench.h"
#include "bench/pty_runner.h"
#include "winplat/clock.h"
#include "winplat/log.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || std::string(argv[1]) == "--help") {
    std::fprintf(stderr, "usage: %s <model> [<disc folder>]\n", argv[0]);
    return 2;
  }
  std::string device = argv[1];
  if (argc == 3) device += std::string(",") + argv[2];
  auto player = bench::Bench::build(device);
  if (!player) {
    std::fprintf(stderr, "%s: unknown model or unreadable disc: %s\n", argv[0], device.c_str());
    return 1;
  }
  win::clock::set_mode(win::ClockMode::Real);
  auto runner = bench::PtyRunner::create(std::move(player));
  if (!runner) {
    std::fprintf(stderr, "%s: %s\n", argv[0], runner.status().to_string().c_str());
    return 1;
  }
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  win::log::enable("bench");
  win::log::set_echo(true);
  std::printf("%s\n", (*runner)->slave_path().c_str());
  std::fflush(stdout);
  while (!g_stop)
    if (!(*runner)->pump(5)) {
      std::fprintf(stderr, "%s: the pty failed\n", argv[0]);
      return 1;
    }
  return 0;
}
