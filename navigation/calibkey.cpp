/*
 * Zeroes a calibration key and lays each field at a fixed offset, so unfilled bytes compare equal.
 */
#include "calibkey.h"

#include <cstring>

void MakeCalibrationKey(unsigned char* key, const char* discId, const char* boardName,
                        const char* playerName, short width, short height) {
  std::memset(key, 0, CALIB_KEY_SIZE);
  for (int i = 0; i < 9 && discId && discId[i]; ++i) key[i] = (unsigned char)discId[i];
  std::memcpy(key + 10, boardName, CALIB_BOARD_NAME);
  std::memcpy(key + 26, playerName, CALIB_PLAYER_NAME);
  // Low byte first: 698 is 0x02BA, stored as 0xBA, 0x02.
  key[48] = (unsigned char)(width & 0xFF);
  key[49] = (unsigned char)((unsigned short)width >> 8);
  key[50] = (unsigned char)(height & 0xFF);
  key[51] = (unsigned char)((unsigned short)height >> 8);
}
