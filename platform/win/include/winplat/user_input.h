// Injected input and the input state USER keeps, for tests and presenters. Events go into the
// system input queue in order; the asynchronous key state and the cursor position change at once
// (the cursor clamped to ClipCursor and the screen); messages come when a loop retrieves them.
#pragma once

#include <cstdint>

#include "win/types.h"

namespace win {

enum class MouseButton { Left = 1, Right = 2, Middle = 3 };

// A move to a screen point; a move to where the cursor already is, is dropped, and consecutive
// moves are coalesced while none is retrieved.
void inject_mouse_move(int x, int y);
void inject_mouse_button(MouseButton button, bool down);
// A key going down or up; ch is the CP1252 character a down makes (0: from the US layout and the
// key state when TranslateMessage asks). An already-down key going down again is an auto-repeat.
void inject_key(uint16_t vk, bool down, uint8_t ch = 0, bool extended = false);
// A character without a key (WM_CHAR to the focus window).
void inject_char(uint8_t ch);
// Input events not yet retrieved.
int pending_input();

// The current cursor handle (0 = none) and the ShowCursor count, as a presenter would show them.
HCURSOR current_cursor();
int cursor_show_count();
// The caret as it would be drawn: window, client rectangle, shown (hide count 0, not destroyed).
struct CaretState {
  HWND hwnd = nullptr;
  RECT rect{};
  bool shown = false;
};
CaretState caret_state();

}  // namespace win
