// WIN.INI change announcements and the end of the session (SIGTERM).
#include <csignal>

#include "user/user_state.h"
#include "win/user.h"
#include "winplat/user.h"

namespace win::user {
namespace {

volatile std::sig_atomic_t g_term = 0;
bool g_installed = false;

void on_term(int) { g_term = 1; }

std::vector<Hw> tops() {
  ensure_desktop();
  Window* d = find(state().desktop);
  return d ? d->children : std::vector<Hw>();
}

}  // namespace

void install_session_signal() {
  if (g_installed) return;
  g_installed = true;
  std::signal(SIGTERM, on_term);
}

void check_session_end() {
  if (!g_term) return;
  g_term = 0;
  // The session ends through the program's own loop: WM_QUIT lets WinMain return and the module
  // exit routines run while every platform state still stands.
  if (end_session()) PostQuitMessage(0);
}

}  // namespace win::user

namespace win {

void announce_win_ini_change(const char* section) {
  for (user::Hw h : user::tops())
    if (user::find(h)) user::send(h, WM_WININICHANGE, 0, (LPARAM)section);
}

bool end_session() {
  std::vector<user::Hw> agreed;
  bool all = true;
  for (user::Hw h : user::tops()) {
    if (!user::find(h)) continue;
    if (user::send(h, WM_QUERYENDSESSION, 0, 0)) {
      agreed.push_back(h);
    } else {
      all = false;
      break;
    }
  }
  for (user::Hw h : all ? user::tops() : agreed)
    if (user::find(h)) user::send(h, WM_ENDSESSION, all ? TRUE : FALSE, 0);
  return all;
}

}  // namespace win
