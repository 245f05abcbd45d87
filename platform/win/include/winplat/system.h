// KERNEL's machine facts and beep log as tests see them. The facts themselves live in the machine
// (machine_mut() overrides them at run time); this adds what the calls record.
#pragma once

#include <cstdint>
#include <vector>

namespace win {

struct BeepRecord {
  uint16_t type;     // MessageBeep's argument
  uint32_t time_ms;  // the clock when it was called
};

// Every MessageBeep since power-on or clear_beeps(), oldest first.
std::vector<BeepRecord> beeps();
void clear_beeps();

// Back to power-on: the beep log emptied.
void reset_system();

}  // namespace win
