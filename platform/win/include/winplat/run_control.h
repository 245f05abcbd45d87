// How a program run is presented and, for unattended runs, ended. Read from the environment at the
// process entry (program_main), before the program starts:
//   VOK_PRESENTER   "window" (or "window2" .. "window4" for a zoomed window) or "headless"
//                   (the default). A window that cannot open leaves the run headless, said on
//                   stderr.
//   VOK_UNATTENDED  "1": a modal dialog or message box that has waited for input for a while gets
//                   its default push button (IDOK when it has none), said on stderr. A run that
//                   keeps being asked (one window answered five times, or fifty answers in all)
//                   ends at once with exit status 3.
//   VOK_SCREENSHOT  a Linux path: once the program has settled (its main loop idle for a while,
//                   or at the latest after VOK_SETTLE_LIMIT_MS, default 60000), the composed
//                   screen is written there as a PNG and the program's top-level windows are
//                   asked to close, so the program ends through its own orderly close.
//   VOK_DUMP_WINDOWS  set: the window tree is written to stderr with the screenshot.
#pragma once

#include <cstdint>
#include <string>

namespace win {

struct RunControl {
  std::string presenter;     // "" or "headless", "window", "window2".."window4"
  bool unattended = false;
  std::string screenshot;    // "" for none
  uint32_t quiet_ms = 1500;  // how long the main loop must stay idle to count as settled
  uint32_t settle_limit_ms = 60000;
};

// The settings of the environment variables above.
RunControl run_control_from_env();
// Applies them: the presenter and the idle step of an unattended or screenshot run. Idempotent.
void start_run_control(const RunControl& rc);

}  // namespace win
