// The 52-byte key of a calibration record (key CALIBRATION_SETUP of the internal base). The program
// and the sample-data generator both build it here, so that the stored key and the searched one
// cannot differ in their padding.
#pragma once

enum { CALIB_KEY_SIZE = 52, CALIB_BOARD_NAME = 16, CALIB_PLAYER_NAME = 22 };

// Fills key[52]: bytes 0-9 the disc identifier (at most 9 characters, NUL-filled), 10-25 the board
// model's 16-byte name field and 26-47 the player model's 22-byte name field, both copied as their
// model tables store them, 48 and 50 the map window's width and height (little-endian i16).
void MakeCalibrationKey(unsigned char* key, const char* discId, const char* boardName,
                        const char* playerName, short width, short height);
