// The operation and result codes of the player drivers and the type of their entry, shared by the
// drivers and the main program's player manager.
#pragma once

#include <windows.h>

struct TPlayerCodes {
  // Operation codes (16-bit).
  enum Oper : WORD {
    opInit = 0,          // a: char[10] receiving the disc identifier; b: WORD* receiving the disc flags
    opRelease = 1,
    opReversePlay = 2,   // a: stop frame or -1
    opPlay = 3,          // a: stop frame or -1
    opSpeedReverse = 4,  // a: speed; b: stop frame or -1
    opSpeedForward = 5,
    opSpeed2Reverse = 6,
    opSpeed2Forward = 7,
    opStepReverse = 8,
    opStepForward = 9,
    opScanReverse = 10,
    opScanForward = 11,
    opSearch = 12,       // a: target frame
    opStill = 13,
    opOn = 14,
    opOff = 15,
    opPanelLock = 16,    // a: non-zero locks, 0 unlocks
    opOpenTray = 17,
    opReadFrame = 18,    // a: char[16] receiving the frame text; b: WORD*, in the disc flags, out the length
  };

  // Result codes (16-bit); 2049-2068 are also the ids of the texts the main program shows.
  enum Result : WORD {
    prReconfigure = 2045,
    prTerminate = 2046,
    prNoReply = 2047,  // an identifier inquiry found none; never leaves opInit
    prOk = 2048,
    prUnknownOper = 2049,
    prWriteFailed = 2050,
    prReadFailed = 2051,
    prDiskCapacity = 2052,
    prUnreadableDisc = 2053,
    prNoDisc = 2054,
    prPlayerOpen = 2055,
    prSearchTimeout = 2056,
    prBadFrame = 2057,
    prSemiconductors = 2058,
    prFocus = 2059,
    prMotor = 2060,
    prHeadLocked = 2061,
    prFog = 2062,
    prLoadFailed = 2063,
    prHeatDamage = 2064,
    prBufferFull = 2065,
    prTransmission = 2066,
    prBattery = 2067,
    prPlayerOff = 2068,
  };

  // The driver entry: (op, port id from OpenComm, a, b). a and b are pointer-sized so that they can
  // carry the caller's buffers; numbers are read from their low 32 bits, so -1 may be passed either
  // as a 32-bit or as a pointer-sized value.
  typedef WORD(WINAPI* Entry)(WORD op, int portId, ULONG_PTR a, ULONG_PTR b);
};
