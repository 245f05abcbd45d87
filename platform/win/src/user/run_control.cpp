// The presenter of a run and the unattended run: default buttons pressed for the program, the
// screenshot once it has settled, then its orderly close.
#include "winplat/run_control.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "win/controls.h"
#include "win/dialog.h"
#include "win/user.h"
#include "winplat/env.h"
#include "winplat/presenter.h"
#include "winplat/user.h"

namespace win {
namespace {

// Idle passes in a row before a modal loop is answered, and before the main loop counts as
// settled (a waiting pass sleeps up to 10 ms on the real clock: about 4 s, which outlasts a
// player's seek and a freeze delay).
constexpr uint32_t kAnswerPasses = 100;
constexpr uint32_t kSettledPasses = 400;
constexpr int kMaxAnswers = 50;
// The same dialog answered this often without going away: the run cannot go on by itself.
constexpr int kMaxAnswersPerWindow = 5;

struct RunState {
  bool started = false;
  RunControl rc;
  uint64_t start_ms = 0;
  bool shot_taken = false;
  int answers = 0;
  HWND last_answered = nullptr;
  int same_answers = 0;
};
RunState& rs() {
  static RunState& s = *new RunState;
  return s;
}

std::string window_text(HWND h) {
  char text[128] = {};
  GetWindowText(h, text, sizeof text);
  return text;
}

// Presses the modal window's default push button (IDOK without one). A run that keeps being asked
// (the same window again and again, or too many questions in all) ends with status 3.
void answer(HWND modal) {
  RunState& s = rs();
  s.same_answers = modal == s.last_answered ? s.same_answers + 1 : 1;
  s.last_answered = modal;
  if (++s.answers > kMaxAnswers || s.same_answers > kMaxAnswersPerWindow) {
    std::fprintf(stderr, "run: \"%s\" keeps asking; the unattended run gives up\n",
                 window_text(modal).c_str());
    std::fflush(stderr);
    std::_Exit(3);
  }
  DWORD def = (DWORD)SendMessage(modal, DM_GETDEFID, 0, 0);
  WORD id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : WORD(IDOK);
  HWND button = GetDlgItem(modal, id);
  std::fprintf(stderr, "run: \"%s\" answered with \"%s\"\n", window_text(modal).c_str(),
               button ? window_text(button).c_str() : "OK");
  PostMessage(modal, WM_COMMAND, id, MAKELPARAM(vok_handle_value(button), BN_CLICKED));
}

// Asks the visible top-level windows without owner to close.
void close_program() {
  for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    if (IsWindowVisible(h) && !GetWindow(h, GW_OWNER)) PostMessage(h, WM_CLOSE, 0, 0);
}

void take_screenshot(const char* why) {
  RunState& s = rs();
  s.shot_taken = true;
  if (std::getenv("VOK_DUMP_WINDOWS")) std::fprintf(stderr, "%s", dump_windows().c_str());
  Status st = SaveScreenshot(s.rc.screenshot, ScreenshotKind::Composed);
  if (st.is_ok())
    std::fprintf(stderr, "run: %s; screenshot written to %s\n", why, s.rc.screenshot.c_str());
  else
    std::fprintf(stderr, "run: the screenshot could not be written: %s\n", st.message().c_str());
  close_program();
}

bool idle_step(const IdleInfo& info) {
  RunState& s = rs();
  if (s.rc.unattended && info.modal && info.idle_count == kAnswerPasses) {
    answer(info.modal);
    return true;
  }
  if (s.rc.screenshot.empty() || s.shot_taken) return false;
  if (info.kind == LoopKind::Main && info.depth == 0 && !info.modal &&
      info.idle_count >= kSettledPasses) {
    take_screenshot("the program has settled");
    return true;
  }
  if (env().monotonic_ms() - s.start_ms >= s.rc.settle_limit_ms) {
    take_screenshot("the program did not settle in time");
    return true;
  }
  return false;
}

}  // namespace

RunControl run_control_from_env() {
  RunControl rc;
  if (const char* p = std::getenv("VOK_PRESENTER")) rc.presenter = p;
  if (const char* u = std::getenv("VOK_UNATTENDED")) rc.unattended = std::strcmp(u, "1") == 0;
  if (const char* shot = std::getenv("VOK_SCREENSHOT")) rc.screenshot = shot;
  if (const char* limit = std::getenv("VOK_SETTLE_LIMIT_MS")) {
    unsigned long v = std::strtoul(limit, nullptr, 10);
    if (v > 0) rc.settle_limit_ms = uint32_t(v);
  }
  return rc;
}

void start_run_control(const RunControl& rc) {
  RunState& s = rs();
  if (s.started) return;
  s.started = true;
  s.rc = rc;
  s.start_ms = env().monotonic_ms();
  if (rc.presenter.rfind("window", 0) == 0) {
    int zoom = rc.presenter.size() == 7 && rc.presenter[6] >= '1' && rc.presenter[6] <= '4'
                   ? rc.presenter[6] - '0'
                   : 1;
    Status st = set_presenter_mode(PresenterMode::Window, zoom);
    if (!st.is_ok())
      std::fprintf(stderr, "run: %s; the program runs headless\n", st.message().c_str());
  } else if (!rc.presenter.empty() && rc.presenter != "headless") {
    std::fprintf(stderr, "run: unknown presenter \"%s\"; the program runs headless\n",
                 rc.presenter.c_str());
  }
  if (rc.unattended || !rc.screenshot.empty()) add_idle_step(idle_step);
}

}  // namespace win
