// USER: windows, messages, timers, hooks, input, painting, menus and accelerators, system metrics
// and colours, the clipboard. One header per area under win/user_*.h.
#pragma once

#include "win/user_defs.h"
#include "win/user_window.h"
#include "win/user_message.h"
#if __has_include("win/user_input.h")
#include "win/user_input.h"
#endif
#if __has_include("win/user_paint.h")
#include "win/user_paint.h"
#endif
#if __has_include("win/user_menu.h")
#include "win/user_menu.h"
#endif
#if __has_include("win/user_clipboard.h")
#include "win/user_clipboard.h"
#endif
#if __has_include("win/user_system.h")
#include "win/user_system.h"
#endif
