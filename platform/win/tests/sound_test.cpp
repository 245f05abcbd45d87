/*
 * Checks the sound driver calls by reading win::played_notes instead of listening. SetVoiceNote
 * only queues a note; StartSound moves the queue to the played list. The device must be opened
 * first, and its state outlives a test, so the fixture resets it on both sides.
 */
#include <gtest/gtest.h>

#include "win/sound.h"
#include "winplat/sound.h"

namespace {

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override { win::reset_sound(); }
  void TearDown() override { win::reset_sound(); }
};

TEST_F(SoundTest, ThreeNoteWarningFitsAnEighteenByteQueueAndPlaysOnce) {
  ASSERT_EQ(OpenSound(), 1);
  EXPECT_EQ(OpenSound(), S_SERDVNA);
  // Three notes fill 18 bytes, 6 bytes each, so the fourth is refused.
  ASSERT_EQ(SetVoiceQueueSize(1, 18), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(SetVoiceNote(1, 22, 4, 100), 0);
  EXPECT_EQ(SetVoiceNote(1, 22, 4, 100), S_SERQFUL);
  EXPECT_TRUE(win::played_notes().empty());
  EXPECT_EQ(StartSound(), 0);
  EXPECT_EQ(WaitSoundState(S_QUEUEEMPTY), 0);
  EXPECT_EQ(StopSound(), 0);
  CloseSound();
  ASSERT_EQ(win::played_notes().size(), 3u);
  for (const auto& n : win::played_notes()) {
    EXPECT_EQ(n.value, 22);
    // Value 22 is 24 semitones below 46 (440 Hz), so 440 / 4 = 110. A quarter note lasts 500 ms
    // and 100 dots bring it to almost twice that, rounded to 1000.
    EXPECT_NEAR(n.frequency_hz, 110.0, 0.01);
    EXPECT_EQ(n.duration_ms, 1000u);
  }
  // Reopened: the device is free again and the queue empty.
  EXPECT_EQ(OpenSound(), 1);
  EXPECT_EQ(StartSound(), 0);
  EXPECT_EQ(win::played_notes().size(), 3u);
}

TEST_F(SoundTest, BadArgumentsAreRefusedAndQueueNothing) {
  // Valid arguments still fail while the device is closed.
  EXPECT_EQ(SetVoiceNote(1, 22, 4, 0), S_SERDVNA);
  EXPECT_EQ(StartSound(), S_SERDVNA);
  ASSERT_EQ(OpenSound(), 1);
  // Each row spoils one argument, so the code shows which check refused it.
  struct Case { int voice, value, length, cdots, result; } cases[] = {
      {2, 22, 4, 0, S_SERDVL},  {1, 85, 4, 0, S_SERBDNT}, {1, -1, 4, 0, S_SERBDNT},
      {1, 22, 3, 0, S_SERDLN},  {1, 22, 0, 0, S_SERDLN},  {1, 22, 512, 0, S_SERDLN},
      {1, 22, 4, -1, S_SERDCC},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SetVoiceNote(c.voice, c.value, c.length, c.cdots), c.result) << c.value << " " << c.length;
  EXPECT_EQ(WaitSoundState(7), S_SERDST);
  EXPECT_EQ(SetVoiceQueueSize(1, 5), S_SEROFM);
  EXPECT_EQ(StartSound(), 0);
  EXPECT_TRUE(win::played_notes().empty());
}

TEST_F(SoundTest, NoteDurationsAndPitch) {
  // Twelve values make an octave: 46 is 440 Hz, 58 is 880 and 34 is 220. Value 0 is a rest. One
  // dot adds half: 500 + 250 = 750 ms.
  struct Case { int value, length, cdots; double hz; uint32_t ms; } cases[] = {
      {46, 1, 0, 440.0, 2000}, {58, 2, 0, 880.0, 1000}, {0, 4, 1, 0.0, 750}, {34, 8, 0, 220.0, 250},
  };
  for (const auto& c : cases) {
    auto n = win::make_note(c.value, c.length, c.cdots);
    EXPECT_NEAR(n.frequency_hz, c.hz, 0.01);
    EXPECT_EQ(n.duration_ms, c.ms);
  }
}

}  // namespace
