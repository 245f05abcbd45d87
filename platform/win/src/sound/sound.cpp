// SOUND over a recorder: the queue keeps notes until StartSound plays them, which records them.
#include "win/sound.h"

#include <cmath>
#include <deque>

#include "winplat/log.h"
#include "winplat/sound.h"

namespace win {
namespace {

// Models a one-voice sound device that makes no audio. SetVoiceNote checks a note, gives it a
// pitch and duration and queues it; StartSound moves the queue to the played list, and StopSound
// drops it. The calls that queue, play, stop or wait return S_SERDVNA until OpenSound has
// succeeded. Everything lives in one shared SoundState, whose played list outlives CloseSound and
// is emptied by reset_sound.
constexpr int note_bytes = 6;

struct SoundState {
  bool open = false;
  int queue_bytes = 0;  // 0 = no limit set
  std::deque<SoundNote> queue;
  std::vector<SoundNote> played;
};

SoundState& state() {
  static SoundState s;
  return s;
}

// A power of two has one set bit, so length & (length - 1) is 0: 8 & 7 is 0, but 6 & 5 is 4. The
// range test is needed as well, since 0 would pass the bit test.
bool valid_length(int length) {
  // 1, 2, 4, ... 256
  return length >= 1 && length <= 256 && (length & (length - 1)) == 0;
}

}  // namespace

const std::vector<SoundNote>& played_notes() { return state().played; }

SoundNote make_note(int value, int length, int cdots) {
  SoundNote n;
  n.value = value;
  n.length = length;
  n.cdots = cdots;
  // Each step is a semitone around 46 = 440 Hz, so 58 gives 880 Hz. Value 0 has no pitch.
  n.frequency_hz = value == 0 ? 0.0 : 440.0 * std::pow(2.0, (value - 46) / 12.0);
  // Length 1 lasts 2000 ms and each dot adds half of the previous addition: length 4 with one dot
  // is 500 * 1.5 = 750 ms.
  double ms = 2000.0 / length * (2.0 - std::pow(2.0, -cdots));
  n.duration_ms = uint32_t(std::lround(ms));
  return n;
}

void reset_sound() { state() = SoundState{}; }

}  // namespace win

using win::state;

int OpenSound(void) {
  auto& s = state();
  WIN_LOG("sound", "OpenSound");
  if (s.open) return S_SERDVNA;
  s.open = true;
  return 1;
}

void CloseSound(void) {
  auto& s = state();
  WIN_LOG("sound", "CloseSound");
  s.open = false;
  s.queue.clear();
  s.queue_bytes = 0;
}

int SetVoiceQueueSize(int voice, int bytes) {
  auto& s = state();
  WIN_LOG("sound", "SetVoiceQueueSize %d %d", voice, bytes);
  if (!s.open) return S_SERDVNA;
  if (voice != 1) return S_SERDVL;
  if (!s.queue.empty()) return S_SERMACT;
  if (bytes < win::note_bytes) return S_SEROFM;
  s.queue_bytes = bytes;
  return 0;
}

int SetVoiceNote(int voice, int value, int length, int cdots) {
  auto& s = state();
  WIN_LOG("sound", "SetVoiceNote %d %d %d %d", voice, value, length, cdots);
  if (!s.open) return S_SERDVNA;
  if (voice != 1) return S_SERDVL;
  if (value < 0 || value > 84) return S_SERBDNT;
  if (!win::valid_length(length)) return S_SERDLN;
  if (cdots < 0 || cdots > 255) return S_SERDCC;
  // At 6 bytes a note, a limit of 20 takes three notes (18); a fourth would need 24 and is
  // refused.
  if (s.queue_bytes != 0 && int(s.queue.size() + 1) * win::note_bytes > s.queue_bytes)
    return S_SERQFUL;
  s.queue.push_back(win::make_note(value, length, cdots));
  return 0;
}

int StartSound(void) {
  auto& s = state();
  WIN_LOG("sound", "StartSound");
  if (!s.open) return S_SERDVNA;
  for (const auto& n : s.queue) s.played.push_back(n);
  s.queue.clear();
  return 0;
}

int StopSound(void) {
  auto& s = state();
  WIN_LOG("sound", "StopSound");
  if (!s.open) return S_SERDVNA;
  s.queue.clear();
  return 0;
}

int WaitSoundState(int st) {
  auto& s = state();
  WIN_LOG("sound", "WaitSoundState %d", st);
  if (!s.open) return S_SERDVNA;
  if (st != S_QUEUEEMPTY && st != S_THRESHOLD && st != S_ALLTHRESHOLD) return S_SERDST;
  return 0;
}
