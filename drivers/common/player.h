// The contract between the main program and a player driver: operation codes, result codes, disc
// flags and the entry every driver exports at ordinal 2.
#pragma once

#include "playercodes.h"

// The drivers see the codes as the main program names them (TPlayer::opInit, TPlayer::prOk).
struct TPlayer : TPlayerCodes {};

// Disc flags written by opInit.
enum {
  DISC_FRAMES = 0x01,     // addressed by frame number
  DISC_TIMECODE = 0x02,   // addressed by time code
};

// A frame argument with this bit set is a time-code target; the low 31 bits are the frame number.
#define FRAME_TIMECODE 0x80000000UL
// "No frame" in a frame argument.
#define NO_FRAME 0xFFFFFFFFUL

// Size of the identifier buffer of opInit (9 characters and the NUL) and of the frame-text buffer
// of opReadFrame (15 characters and the NUL).
enum { DISC_ID_SIZE = 10, FRAME_TEXT_SIZE = 16 };
