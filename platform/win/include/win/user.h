// USER: windows, messages, timers, hooks, input, painting, menus and accelerators, the clipboard,
// system metrics and colours. One header per area under win/user_*.h; the platform's own side
// (system classes, loops and idle steps, injection, test support) is in winplat/user*.h and
// winplat/testing.h.
//
// Reproduced faithfully: the creation, destruction, show, move, activation and focus message
// orders of Windows 3.1 with their WINDOWPOS flags; retrieval order and filters of the queue;
// synthesised WM_PAINT and WM_TIMER; exact update regions and visible regions; the mouse hit test
// with HTTRANSPARENT; key data; accelerators against the menu's item states.
// Guesses: the cascaded CW_USEDEFAULT positions and sizes, icon positions of minimised windows, the
// sizes of menu items and pop-ups, and the look of the frame, caption boxes and scroll bars.
// Gaps (TODO): outlines while moving and sizing, menu bars on several rows,
// owner-drawn menu items, TrackPopupMenu, cursor and icon pictures, a queue of its
// own for a second task in the process (winplat/user.h TaskScope), a bridge to the host clipboard. Get/SetWindowLong and Get/SetClassLong carry
// pointer-sized values (cast procedures with (LONG_PTR)).
#pragma once

#include "win/user_defs.h"
#include "win/user_window.h"
#include "win/user_message.h"
#include "win/user_input.h"
#include "win/user_paint.h"
#include "win/user_menu.h"
#include "win/user_clipboard.h"
#include "win/user_system.h"
