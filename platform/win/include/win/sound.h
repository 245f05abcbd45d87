// SOUND: one voice of notes, queued and played in order. Notes are recorded for tests
// (winplat/sound.h); nothing is audible (the presenter has no audio output).
#pragma once

#include "win/types.h"

// WaitSoundState states.
#define S_QUEUEEMPTY 0
#define S_THRESHOLD 1
#define S_ALLTHRESHOLD 2

// Error results (negative).
#define S_SERDVNA (-1)  // device not available (already open)
#define S_SEROFM (-2)   // out of memory
#define S_SERMACT (-3)  // music active
#define S_SERQFUL (-4)  // queue full
#define S_SERBDNT (-5)  // invalid note
#define S_SERDLN (-6)   // invalid note length
#define S_SERDCC (-7)   // invalid note count (dots)
#define S_SERDVL (-9)   // invalid voice (our code for a voice other than 1)
#define S_SERDST (-16)  // invalid state

// Opens the sound device: the number of voices (1), or S_SERDVNA when it is already open.
WINAPI_DECL int OpenSound(void);
// Flushes the queue and closes the device; nothing when it is not open.
WINAPI_DECL void CloseSound(void);
// Sets voice 1's queue to nBytes (a note takes 6 bytes): 0; S_SERDVNA when closed, S_SERDVL for
// another voice, S_SERMACT while notes are playing, S_SEROFM for a size below 6.
WINAPI_DECL int SetVoiceQueueSize(int nVoice, int nBytes);
// Queues a note: nValue 0 (rest) to 84, nLength 1 (whole), 2, 4, ... up to 256, nCdots its dots
// (0-255; each dot adds half of what the last one added). 0; S_SERDVNA, S_SERDVL, S_SERBDNT,
// S_SERDLN, S_SERDCC for bad arguments, S_SERQFUL when the queue is full.
WINAPI_DECL int SetVoiceNote(int nVoice, int nValue, int nLength, int nCdots);
// Plays the queued notes (recorded as played): 0, or S_SERDVNA when closed.
WINAPI_DECL int StartSound(void);
// Drops the queued notes: 0, or S_SERDVNA when closed.
WINAPI_DECL int StopSound(void);
// Waits for the queue to reach a state: 0 at once (played notes leave the queue when started);
// S_SERDVNA when closed, S_SERDST for an unknown state.
WINAPI_DECL int WaitSoundState(int nState);
