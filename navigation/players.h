// The player manager: the three videodisc players (Main, Auxiliary 1, Auxiliary 2), their INI
// sections, their drivers and the one call through which the program runs a driver operation.
// TODO: this is the interface only; the players come with their module.
#pragma once

#include <windows.h>

class TIniNameTable;

// Operation and result codes are the drivers' (TPlayer::opSearch, TPlayer::prOk, ...).
class TPlayer {
 public:
  enum Oper : WORD {
    opInit = 0, opRelease = 1, opReversePlay = 2, opPlay = 3, opSpeedReverse = 4,
    opSpeedForward = 5, opSpeed2Reverse = 6, opSpeed2Forward = 7, opStepReverse = 8,
    opStepForward = 9, opScanReverse = 10, opScanForward = 11, opSearch = 12, opStill = 13,
    opOn = 14, opOff = 15, opPanelLock = 16, opOpenTray = 17, opReadFrame = 18,
  };
  enum Result : WORD {
    prReconfigure = 2045, prTerminate = 2046, prNoReply = 2047, prOk = 2048,
    prUnknownOper = 2049, prWriteFailed = 2050, prReadFailed = 2051, prDiskCapacity = 2052,
  };
  // State bits.
  enum { stReady = 1, stIdRead = 2, stPortBits = 28, stConfirmId = 32 };

  // Runs driver operation op with a and b (numbers or pointers); on failure the port identifier
  // goes to *portOut and the player is closed. The result code.
  WORD Call(WORD op, ULONG_PTR a, ULONG_PTR b, BYTE* portOut = nullptr);
  short Number() const { return number; }
  BYTE VideoSource() const { return videoSource; }
  BYTE FreezeDelay() const { return freezeDelay; }
  short Model() const { return model; }
  LPCSTR DiscId() const { return discId; }
  void SetDiscId(LPCSTR id);
  BOOL IsTimeCodeDisc() const { return (discFlags & 2) != 0; }
  WORD State(WORD mask) const { return state & mask; }
  // The open port's identifier, 0xFD when none.
  BYTE PortId() const;
  // Copies the model's 22-byte name field as the model table stores it: the NUL-terminated name,
  // padded with blanks after the NUL. buffer holds at least 22 bytes.
  void GetModelName(LPSTR buffer) const;

 private:
  friend class TPlayerTable;
  short number = -1;
  BYTE videoSource = 0;
  BYTE freezeDelay = 0;
  short model = 0;
  WORD discFlags = 5;
  char discId[10] = {};
  WORD state = 0;
};

class TPlayerTable {
 public:
  TPlayer& Player(short i) { return players[i]; }
  // Start-up of the three players: 0 ready, 1 the main player must be set up first, -1 the program
  // must end.
  short Start();
  // Writes the players' INI keys.
  void SaveToIni(const TIniNameTable& names);
  // Makes a ready player the one shown: 0 when it is not ready.
  short SelectVideo(short i);
  // Index of the ready player holding the disc, -1 when none.
  short FindDisc(LPCSTR id, short* startAndLast = nullptr);
  // Index of a player holding the disc, after asking the user to load it when allowed; -1 when none.
  short EnsureDisc(LPCSTR id, BOOL askAllowed, BOOL auxiliaryOnly, short* changed = nullptr);
  short SavePosition(BOOL clearPanes);
  short RestorePosition(BOOL resumeNavigation, BOOL seek);
  short VideoPlayer() const { return videoPlayer; }

 private:
  TPlayer players[3];
  short videoPlayer = 0;
};

// The one table (never null while the program runs).
extern TPlayerTable* PlayerTable;
