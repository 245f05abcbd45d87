// SOUND internals for tests: the record of the calls and of the notes played.
// Log channel "sound": one line per call, "SetVoiceNote 1 22 4 100".
#pragma once

#include <cstdint>
#include <vector>

namespace win {

struct SoundNote {
  int value = 0;         // 0 = rest, 1-84
  int length = 0;        // 1 whole, 2 half, 4 quarter, ...
  int cdots = 0;
  double frequency_hz = 0;  // 440 * 2^((value - 46) / 12); 0 for a rest
  uint32_t duration_ms = 0; // 120 quarter notes a minute: 2000 / length * (2 - 2^-cdots)
};

// Every note StartSound has played since the last reset, in order.
const std::vector<SoundNote>& played_notes();
// The note as SetVoiceNote would queue it (frequency and duration filled).
SoundNote make_note(int value, int length, int cdots);

// Back to power-on: device closed, queue size 0 (no limit), nothing played.
void reset_sound();

}  // namespace win
