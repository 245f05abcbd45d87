// The player manager: the three videodisc players (Main, Auxiliary 1, Auxiliary 2), their INI
// sections, their drivers and the one call through which the program runs a driver operation; the
// disc identifiers and the loading of discs.
//
// The program owns the serial ports: a player opens and configures its port and hands the driver
// only the port's identifier. A player is ready (stReady) from a successful opInit until any failed
// operation, Close or the end of the program; a ready player has an open port and a bound driver.
#pragma once

#include <windows.h>

#include "../drivers/common/playercodes.h"

class TAppWindow;
class TIniNameTable;

// One row of the model table (RCDATA 72), 28 bytes.
struct TPlayerModel {
  char name[22];     // NUL-terminated, blank-padded
  WORD receiveQueue;  // queue sizes given to OpenComm
  WORD transmitQueue;
  WORD blank;        // position of the blank between maker and model, 21 when none
};
static_assert(sizeof(TPlayerModel) == 28);

enum { PLAYER_MODELS = 14, PLAYER_NOPORT = 0xFD };

// Row m of the model table, its name NUL-terminated; FALSE (row zeroed) when there is none.
BOOL GetPlayerModel(short m, TPlayerModel* row);

// One player. The operation and result codes are the drivers' (TPlayer::opSearch, TPlayer::prOk).
// A player owns its port and its driver library while they are open; Assign makes a second record
// share them, and such a copy must be detached (Detach) before it is destroyed or closed, so that
// the port is closed and the library freed once.
class TPlayer : public TPlayerCodes {
 public:
  // State bits.
  enum { stReady = 1, stIdRead = 2, stPortBits = 28, stConfirmId = 32 };

  TPlayer();
  // Closes the player.
  ~TPlayer();
  TPlayer(const TPlayer&) = delete;
  TPlayer& operator=(const TPlayer&) = delete;

  // Runs driver operation op with a and b (numbers or pointers). Frame arguments of time-code discs
  // get bit 31; a pending freeze is cancelled before motion. Any failure shows the result's message,
  // stores the port identifier into *portOut (when given) and closes the player. Without a driver:
  // prWriteFailed, silently. The result code.
  WORD Call(WORD op, ULONG_PTR a, ULONG_PTR b, BYTE* portOut = nullptr);
  // opInit into the record's identifier and disc flags; sets stReady (and stIdRead when the disc gave
  // an identifier). On failure of the Main player with askOnFailure: message 234, prReconfigure on
  // Yes, prTerminate on No. Otherwise the driver's result.
  WORD Init(BOOL askOnFailure);
  // Releases the driver (when ready), closes the port, empties the identifier, frees the driver.
  // CloseComm's result, 0 when no port was open.
  int Close();
  // Forgets port and driver without closing them (the record was a copy): not ready, no port.
  void Detach();

  // The model's driver file (RCDATA 73) + ".DRV", its entry at ordinal 2: 1, or 0 (nothing bound).
  short LoadDriver();
  // FreeLibrary of a loaded driver: 1, or 0 when none.
  short UnloadDriver();
  // OpenComm with the model row's queues, then SetCommState with the record's settings; messages 229
  // and 230 on failure. The port identifier, 0xFD on failure.
  BYTE OpenPort(LPCSTR portName, const TPlayerModel& row);
  // Looks the name up among the model rows without case (no match: model 0), copies the row out when
  // rowOut is given and stores the model. The model index.
  short SetModel(LPCSTR name, TPlayerModel* rowOut = nullptr);
  // Bit 0: the freeze delay of the model (models 0 and 13 keep it).
  void SetModelTiming(WORD mask);
  // Results above prOk: the message with the player's title, not ready. The result.
  WORD ReportResult(WORD result);
  // "COMn:BB,p,d,s" of the open port, "" when none. buffer holds at least 16 bytes.
  void GetPortText(LPSTR buffer) const;
  // Copies the model's 22-byte name field as the model table stores it: the NUL-terminated name,
  // padded with blanks after the NUL. buffer holds at least 22 bytes.
  void GetModelName(LPSTR buffer) const;
  // "Main" or "Auxiliary n"; "Player - " and the name. buffer holds at least 32 bytes.
  void GetName(LPSTR buffer) const;
  void GetTitle(LPSTR buffer) const;
  // Copies the other's whole record but keeps this number (and then takes the model timing).
  void Assign(const TPlayer& other);
  // frame with bit 31 set to the disc's time-code flag.
  ULONG_PTR MarkTimeCode(ULONG_PTR frame) const;

  short Number() const { return number; }
  void SetNumber(short n) { number = n; }
  BYTE VideoSource() const { return videoSource; }
  void SetVideoSource(BYTE s) { videoSource = s; }
  short Model() const { return model; }
  void SetModelIndex(short m) { model = m; }
  LPCSTR DiscId() const { return discId; }
  void SetDiscId(LPCSTR id);
  void CopyDiscId(LPSTR buffer) const { lstrcpy(buffer, discId); }
  BOOL IsTimeCodeDisc() const { return (discFlags & 2) != 0; }
  WORD DiscFlags() const { return discFlags; }
  BYTE FreezeDelay() const { return freezeDelay; }
  WORD State(WORD mask) const { return state & mask; }
  void SetState(WORD mask, BOOL on) { state = on ? WORD(state | mask) : WORD(state & ~mask); }
  // Port index + 1 into state bits 2-4 when the port is open.
  void SetPortBits();
  // The port remembered in the state bits, 0xFD when none.
  BYTE PortFromState() const;
  DCB& Dcb() { return dcb; }
  const DCB& Dcb() const { return dcb; }
  BOOL IsPortOpen() const { return (signed char)dcb.Id >= 0; }
  // The open port's identifier, 0xFD when none.
  BYTE PortId() const { return IsPortOpen() ? dcb.Id : BYTE(PLAYER_NOPORT); }
  void SetPortId(BYTE id) { dcb.Id = id; }
  UINT BaudRate() const { return dcb.BaudRate; }
  void SetBaudRate(UINT baud) { dcb.BaudRate = baud; }
  BYTE Parity() const { return dcb.Parity; }
  void SetParity(BYTE p) { dcb.Parity = p; }
  BYTE ByteSize() const { return dcb.ByteSize; }
  void SetByteSize(BYTE n) { dcb.ByteSize = n; }
  BYTE StopBits() const { return dcb.StopBits; }
  void SetStopBits(BYTE n) { dcb.StopBits = n; }
  // Same model and the same port settings, byte for byte.
  BOOL SameSettings(const TPlayer& other) const;
  // Both ready and identifiers equal without case.
  BOOL SameDisc(const TPlayer& other) const;
  BOOL HasDriver() const { return entry != nullptr; }

  // Change of the disc in this player (tray opened, the user confirms, opInit); 1 when a disc was
  // loaded and confirmed.
  short ChangeDisc(LPCSTR expectedId);
  // Message 237 naming the other player, captioned with this player's title.
  void ReportDuplicateId(short otherNumber);

 private:
  short number;
  BYTE videoSource;
  BYTE freezeDelay;
  short model;
  WORD discFlags;
  char discId[10];
  DCB dcb;
  HINSTANCE module;
  Entry entry;
  WORD state;
};

class TPlayerTable {
 public:
  // Table flags.
  enum { tfAux1IsMain = 1, tfNavigating = 4 };

  TPlayerTable();
  // Detaches Auxiliary 1 when it is the Main player, then closes the three players.
  ~TPlayerTable();
  TPlayerTable(const TPlayerTable&) = delete;
  TPlayerTable& operator=(const TPlayerTable&) = delete;

  TPlayer& Player(short i) { return players[i]; }
  // Start-up of the three players: 0 ready, 1 the main player must be set up first, -1 the program
  // must end.
  short Start();
  // Writes the players' INI keys (nothing without a board model).
  void SaveToIni(const TIniNameTable& names);
  // Makes a ready player the one shown: 0 when it is not ready.
  short SelectVideo(short i);
  // Keeps the shown player's position (and the picture adjustments) around another use of the
  // players: 1 when it was kept. RestorePosition: 1 unless the search back failed.
  short SavePosition(BOOL clearPanes);
  short RestorePosition(BOOL resumeNavigation, BOOL seek);
  // The port is below the port count, used by no open player, present and free.
  BOOL IsPortAvailable(LPCSTR portName);
  // The first COM port no open player uses (with probe: also present and free), "" when none.
  // buffer holds at least 5 bytes.
  void FindFreePort(LPSTR buffer, BOOL probe);
  WORD Flags() const { return flags; }
  void SetFlags(WORD mask, BOOL on) { flags = on ? WORD(flags | mask) : WORD(flags & ~mask); }
  short VideoPlayer() const { return videoPlayer; }
  short SavedPlayer() const { return savedPlayer; }

  // Makes the identifiers of the ready players complete and distinct (iniNames: IDDisque proposals).
  void CheckDiscIds(HWND owner, const TIniNameTable* iniNames);
  // Dialog 108 for the player; stores the identifier entered. 1, or 0 when the dialog failed.
  short AskDiscId(short index, HWND owner, LPCSTR proposal);
  // Index of the ready player holding the disc, -1 when none; *startAndLast: in the first index, out
  // the last ready player seen (-1 when none).
  short FindDisc(LPCSTR id, short* startAndLast = nullptr);
  // Index of a player holding the disc, after asking the user to load it when allowed; -1 when none.
  short EnsureDisc(LPCSTR id, BOOL askAllowed, BOOL auxiliaryOnly, short* changed = nullptr);

 private:
  friend class TPlayer;
  // Auxiliary 1 as the Main player: the port they share was closed through one of them, so the
  // other becomes its closed copy (never keeping a freed driver).
  void TwinClosed(const TPlayer& p);
  short StartAuxiliary(short i, const TIniNameTable& names, const char* mainMode);
  TPlayer players[3];
  short videoPlayer = 0;
  short savedPlayer = -1;
  LONG savedFrame = -1;
  HLOCAL savedAdjustments = 0;
  WORD flags = 0;
};

// The one table (never null while the program runs).
extern TPlayerTable* PlayerTable;

// "COM1" .. "COM4", case-sensitive.
BOOL IsComPortName(LPCSTR text);

// Navigate > Main > Change Videodisc: the Main player's disc is changed, then the navigation index
// is chosen again for the new disc (the tool boxes close when none is).
void ChangeMainDisc(TAppWindow& app, LPARAM lParam);
