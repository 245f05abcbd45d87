/*
 * Runs up to three videodisc players on serial ports and keeps their settings in the ini file.
 * Starting a player means reading its keys, opening its port, loading its driver and sending
 * opInit, in that order. After that, commands go through TPlayer::Call, which marks frame numbers,
 * reports errors and closes a player that fails. Auxiliary 1 may be the same device as the Main
 * player; both records then share one port and driver, so closing one must update the other. The
 * table also picks the player shown on the video board and saves and restores its position and
 * picture adjustments.
 */
#include "players.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "appwnd.h"
#include "board.h"
#include "cartownd.h"
#include "database.h"
#include "framewk.h"
#include "geocontext.h"
#include "msgbuf.h"
#include "pending.h"
#include "plutil.h"
#include "prefs.h"
#include "statwnd.h"
#include "../resources/playersres.h"
#include "../resources/vokres.h"

TPlayerTable* PlayerTable = 0;

namespace {

const char DefaultPortName[] = "COM1";

// A resource of the program, locked for one use.
class TLockedResource {
 public:
  // Data() stays null when the resource is missing or shorter than minSize, so one test of it
  // allows reading up to minSize bytes.
  TLockedResource(WORD id, DWORD minSize) {
    HRSRC found = FindResource(hInst, MAKEINTRESOURCE(id), RT_RCDATA);
    if (!found || SizeofResource(hInst, found) < minSize) return;
    handle = LoadResource(hInst, found);
    if (handle) data = static_cast<const char*>(LockResource(handle));
  }
  ~TLockedResource() {
    if (handle) {
      UnlockResource(handle);
      FreeResource(handle);
    }
  }
  TLockedResource(const TLockedResource&) = delete;
  TLockedResource& operator=(const TLockedResource&) = delete;
  const char* Data() const { return data; }

 private:
  HGLOBAL handle = 0;
  const char* data = 0;
};

}  // namespace

BOOL GetPlayerModel(short m, TPlayerModel* row) {
  // Cleared first, so a bad index or a missing table still leaves an empty row.
  std::memset(row, 0, sizeof *row);
  if (m < 0 || m >= PLAYER_MODELS) return FALSE;
  TLockedResource table(IDR_PLAYERMODELS, PLAYER_MODELS * sizeof(TPlayerModel));
  if (!table.Data()) return FALSE;
  std::memcpy(row, table.Data() + m * sizeof(TPlayerModel), sizeof *row);
  row->name[21] = 0;
  return TRUE;
}

namespace {

// The product name into the caption buffer.
LPCSTR ProductCaption() { return LoadPlayerString(IDS_APPNAME, CaptionBuffer, sizeof CaptionBuffer); }

void PortMessage(UINT id, LPCSTR portName) {
  char format[96];
  LoadPlayerString(id, format, sizeof format);
  wsprintf(TextPart3(), format, lstrlen(portName) > 3 ? portName[3] : '?');
  ShellMessageBox(0, TextPart3(), ProductCaption(), MB_ICONHAND);
}

// Mode text "COMn:BB,p,d,s": the number of fields read; the port name (at most 4 characters).
int ParseMode(LPCSTR mode, char port[5]) {
  int baud = 0, data = 0, stop = 0;
  char parity = 0;
  port[0] = 0;
  // COM1:96,n,8,1 gives 5 and COM1:96,n gives 3; callers take fewer than 5 as no usable setting.
  // The values themselves are dropped, because BuildCommDCB parses the text again.
  return std::sscanf(mode, "%4s:%d,%c,%d,%d", port, &baud, &parity, &data, &stop);
}

// Modele, Mode and SourceVideo of the player's section: the model is set, the source taken modulo
// the board's three inputs, the Mode text (at most 18 characters) and its port name returned. The
// number of Mode fields read.
int ReadPlayerKeys(TPlayer& p, const TIniNameTable& names, char mode[20], char port[5]) {
  const char* ini = names[TIniNameTable::IniFile];
  const char* sec = names[TIniNameTable::SecMainPlayer + p.Number()];
  char text[32];
  GetPrivateProfileString(sec, names[TIniNameTable::KeyModel], names[TIniNameTable::ModelNone],
                          text, 22, ini);
  p.SetModel(text);
  GetPrivateProfileString(sec, names[TIniNameTable::KeyMode], names[TIniNameTable::DefMode], mode,
                          18, ini);
  // The present source is the default for a missing key, so it must be set beforehand, as Start
  // does with the player's index. A stored 4 becomes 4 % 3 = 1.
  p.SetVideoSource(BYTE(
      GetPrivateProfileInt(sec, names[TIniNameTable::KeyVideoSource], p.VideoSource(), ini) % 3));
  return ParseMode(mode, port);
}

// The port of the record's settings (open or not) into state bits 2-4.
void StorePortBits(TPlayer& p) {
  p.SetState(TPlayer::stPortBits, FALSE);
  // COM1 has Id 0, so Id + 1 is stored and 0 can mean no port: Id 1 becomes 2 << 2 = 8, which
  // PortFromState turns back into 1.
  p.SetState(WORD(((p.Dcb().Id + 1) << 2) & TPlayer::stPortBits), TRUE);
}

}  // namespace

BOOL IsComPortName(LPCSTR text) {
  return text && (lstrcmp(text, "COM1") == 0 || lstrcmp(text, "COM2") == 0 ||
                  lstrcmp(text, "COM3") == 0 || lstrcmp(text, "COM4") == 0);
}

// ---------------------------------------------------------------------------------------------
// TPlayer

TPlayer::TPlayer()
    : number(-1), videoSource(0), freezeDelay(0), model(0), discFlags(5), module(0), entry(0),
      state(0) {
  discId[0] = 0;
  std::memset(&dcb, 0, sizeof dcb);
  // The cleared Id 0 would mean COM1.
  dcb.Id = PLAYER_NOPORT;
}

TPlayer::~TPlayer() { Close(); }

void TPlayer::SetDiscId(LPCSTR id) { lstrcpyn(discId, id ? id : "", sizeof discId); }

ULONG_PTR TPlayer::MarkTimeCode(ULONG_PTR frame) const {
  // Bit 31 is cleared, then set again only if discFlags contains 2. Frame 1500 becomes 0x800005DC
  // on such a disc and stays 0x5DC on another.
  DWORD f = DWORD(frame) & 0x7FFFFFFFUL;
  if (discFlags & 2) f |= 0x80000000UL;
  return f;
}

// Prepares the operands, calls the driver and treats a result other than prOk as the loss of the
// player: port and driver are released, and it has to be opened and initialised anew. Without a
// driver the result is prWriteFailed and no message appears.
WORD TPlayer::Call(WORD op, ULONG_PTR a, ULONG_PTR b, BYTE* portOut) {
  switch (op) {
    case opReversePlay:
    case opPlay:
    case opSearch:
      CancelFreeze();
      // 0xFFFFFFFF passes unmarked, since MarkTimeCode could turn it into 0x7FFFFFFF.
      if (DWORD(a) != 0xFFFFFFFFUL) a = MarkTimeCode(a);
      break;
    case opSpeedReverse:
    case opSpeedForward:
    case opSpeed2Reverse:
    case opSpeed2Forward:
      CancelFreeze();
      if (DWORD(b) != 0xFFFFFFFFUL) b = MarkTimeCode(b);
      break;
    case opReadFrame:
      // The word goes in with the disc flags; after the call SavePosition reads the length of the
      // text from it.
      if (b) *reinterpret_cast<WORD*>(b) = discFlags;
      break;
  }
  WORD result = prWriteFailed;
  if (entry) result = ReportResult(entry(op, dcb.Id, a, b));
  if (result != prOk) {
    // stReady is cleared first because Close sends opRelease to a ready player, which would call
    // the failing driver again. The port number is copied out before Close resets it.
    SetState(stReady, FALSE);
    if (portOut) *portOut = PortId();
    Close();
  }
  return result;
}

WORD TPlayer::ReportResult(WORD result) {
  // Codes above prOk serve as the string ids of their messages.
  if (result <= prOk) return result;
  char caption[64];
  GetTitle(caption);
  char text[128];
  LoadPlayerString(result, text, sizeof text);
  ShellMessageBox(GetActiveWindow(), text, caption, MB_ICONINFORMATION | MB_OK);
  SetState(stReady, FALSE);
  return result;
}

WORD TPlayer::Init(BOOL askOnFailure) {
  // The driver gets the addresses of this object's disc id and flags. If it fails, Call has
  // already closed the player, so only the question to the user is left below.
  WORD r = Call(opInit, reinterpret_cast<ULONG_PTR>(discId), reinterpret_cast<ULONG_PTR>(&discFlags));
  if (r == prOk) {
    discId[sizeof discId - 1] = 0;
    SetState(stReady, TRUE);
    SetState(stIdRead, discId[0] != 0);
    return r;
  }
  BOOL main = number == 0 ||
              (number == 1 && PlayerTable && PlayerTable->Flags() & TPlayerTable::tfAux1IsMain);
  if (askOnFailure && main) {
    LoadPlayerString(IDS_RECONFIGURE, TextPart3(), 256);
    int answer = ShellMessageBox(MainWindowHandle(), TextPart3(), ProductCaption(),
                                 MB_YESNO | MB_ICONQUESTION);
    return answer == IDYES ? WORD(prReconfigure) : WORD(prTerminate);
  }
  return r;
}

// The order matters: opRelease needs the open port, the driver is unloaded after CloseComm, and
// TwinClosed copies the finished state to a sharing player. Without an open port the method
// returns at once, so a driver must be loaded after the port or it would stay loaded.
int TPlayer::Close() {
  if (!IsPortOpen()) return 0;
  // A failing release closes the player itself: the port is then closed already.
  if (State(stReady)) Call(opRelease, ULONG_PTR(-1), ULONG_PTR(-1));
  if (!IsPortOpen()) return 0;
  int r = CloseComm(dcb.Id);
  SetState(stReady | stIdRead, FALSE);
  dcb.Id = PLAYER_NOPORT;
  discId[0] = 0;
  UnloadDriver();
  if (PlayerTable) PlayerTable->TwinClosed(*this);
  return r;
}

// Forgets port and driver without releasing them, for a record whose port another player will
// close.
void TPlayer::Detach() {
  SetState(stReady | stIdRead, FALSE);
  dcb.Id = PLAYER_NOPORT;
  module = 0;
  entry = 0;
}

// The driver file of a model row ("" for none): its RCDATA 73 field and ".DRV".
static BOOL DriverFileName(short model, char file[16]) {
  file[0] = 0;
  if (model <= 0 || model >= PLAYER_MODELS) return FALSE;
  // Model 0 has no driver, so the table starts with model 1: model 3 reads the 10 bytes from
  // offset 20.
  TLockedResource names(IDR_PLAYERDRIVERS, (PLAYER_MODELS - 1) * 10);
  if (!names.Data()) return FALSE;
  lstrcpyn(file, names.Data() + (model - 1) * 10, 10);
  // The field is padded with blanks after its NUL.
  for (int i = lstrlen(file); i > 0 && file[i - 1] == ' '; --i) file[i - 1] = 0;
  lstrcat(file, ".DRV");
  return TRUE;
}

short TPlayer::LoadDriver() {
  char file[16];
  if (!DriverFileName(model, file)) return 0;
  HINSTANCE h = LoadLibrary(file);
  if ((UINT_PTR)h < 32) {
    module = 0;
    entry = 0;
    return 0;
  }
  module = h;
  entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(h, MAKEINTRESOURCE(2))));
  // Module and entry are kept both or not at all, so a driver without ordinal 2 is unloaded again.
  if (!entry) {
    UnloadDriver();
    return 0;
  }
  return 1;
}

short TPlayer::UnloadDriver() {
  if ((UINT_PTR)module < 32) return 0;
  FreeLibrary(module);
  module = 0;
  entry = 0;
  return 1;
}

// dcb must already hold the line settings from BuildCommDCB. SetCommState finds the port by the Id
// in dcb, so the Id is stored before that call. Either failure shows a message, leaves no port
// open and returns PLAYER_NOPORT.
BYTE TPlayer::OpenPort(LPCSTR portName, const TPlayerModel& row) {
  int id = OpenComm(portName, row.receiveQueue, row.transmitQueue);
  if (id < 0) {
    PortMessage(IDS_CANNOTOPENPORT, portName);
    dcb.Id = PLAYER_NOPORT;
    return dcb.Id;
  }
  dcb.Id = BYTE(id);
  if (SetCommState(&dcb) < 0) {
    PortMessage(IDS_CANNOTSETUPPORT, portName);
    CloseComm(id);
    dcb.Id = PLAYER_NOPORT;
    return dcb.Id;
  }
  SetModelTiming(7);
  return dcb.Id;
}

short TPlayer::SetModel(LPCSTR name, TPlayerModel* rowOut) {
  TPlayerModel row;
  short found = 0;
  // Case is ignored; a name not in the table selects model 0, which the start-up code treats as no
  // player.
  for (short m = 0; m < PLAYER_MODELS; ++m) {
    if (GetPlayerModel(m, &row) && lstrcmpi(name, row.name) == 0) {
      found = m;
      break;
    }
  }
  if (rowOut) GetPlayerModel(found, rowOut);
  model = found;
  return found;
}

// Without bit 0 of mask nothing happens, and a model outside 1 to 12 keeps the delay it had.
void TPlayer::SetModelTiming(WORD mask) {
  if (!(mask & 1)) return;
  if (model >= 1 && model <= 6) freezeDelay = 2;
  else if (model == 7 || model == 8) freezeDelay = 4;
  else if (model == 9 || model == 12) freezeDelay = 10;
  else if (model == 10 || model == 11) freezeDelay = 3;
}

void TPlayer::GetPortText(LPSTR buffer) const {
  buffer[0] = 0;
  if (!IsPortOpen()) return;
  char baud[8];
  // Only the first two digits of the speed are written, the short form BuildCommDCB reads: 9600
  // gives 96, 19200 gives 19. COM2 without parity, with 8 data bits and one stop bit, becomes
  // COM2:96,n,8,1.
  wsprintf(baud, "%u", dcb.BaudRate);
  if (!baud[1]) baud[1] = '0';
  static const char parities[] = "noems";
  char parity = dcb.Parity < 5 ? parities[dcb.Parity] : 'n';
  int stop = dcb.StopBits == 2 ? 2 : 1;
  wsprintf(buffer, "COM%1d:%c%c,%c,%1d,%1d", dcb.Id + 1, baud[0], baud[1], parity,
           int(dcb.ByteSize), stop);
}

void TPlayer::GetModelName(LPSTR buffer) const {
  TLockedResource table(IDR_PLAYERMODELS, PLAYER_MODELS * sizeof(TPlayerModel));
  short m = model >= 0 && model < PLAYER_MODELS ? model : 0;
  if (table.Data())
    std::memcpy(buffer, table.Data() + m * sizeof(TPlayerModel), 22);
  else
    std::memcpy(buffer, "Aucun\0                ", 22);
}

void TPlayer::GetName(LPSTR buffer) const {
  if (number == 0) {
    LoadPlayerString(IDS_MAINNAME, buffer, 32);
    return;
  }
  char format[32];
  LoadPlayerString(IDS_AUXNAME, format, sizeof format);
  wsprintf(buffer, format, int(number));
}

// Up to 31 characters of title are followed by a name of up to 32 bytes, so buffer needs 63 bytes;
// ReportResult gives 64.
void TPlayer::GetTitle(LPSTR buffer) const {
  LoadPlayerString(IDS_PLAYERTITLE, buffer, 32);
  GetName(buffer + lstrlen(buffer));
}

// Copies the port Id, driver handle and entry without opening anything, so two records then hold
// one device. One of them must be detached or updated before its own Close runs, or the port would
// be closed twice. The record keeps its own number.
void TPlayer::Assign(const TPlayer& other) {
  if (&other == this) return;
  short keep = number;
  videoSource = other.videoSource;
  freezeDelay = other.freezeDelay;
  model = other.model;
  discFlags = other.discFlags;
  std::memcpy(discId, other.discId, sizeof discId);
  dcb = other.dcb;
  module = other.module;
  entry = other.entry;
  state = other.state;
  number = keep;
  if (number != other.number) SetModelTiming(7);
}

void TPlayer::SetPortBits() {
  if (!IsPortOpen()) return;
  state = WORD((state & ~stPortBits) | (((dcb.Id + 1) << 2) & stPortBits));
}

BYTE TPlayer::PortFromState() const {
  WORD bits = (state & stPortBits) >> 2;
  return bits ? BYTE(bits - 1) : BYTE(PLAYER_NOPORT);
}

BOOL TPlayer::SameSettings(const TPlayer& other) const {
  // The DCB includes the port Id, so players on different ports do not match.
  return model == other.model && std::memcmp(&dcb, &other.dcb, sizeof dcb) == 0;
}

BOOL TPlayer::SameDisc(const TPlayer& other) const {
  return State(stReady) && other.State(stReady) && lstrcmpi(discId, other.discId) == 0;
}

// ---------------------------------------------------------------------------------------------
// TPlayerTable

TPlayerTable::TPlayerTable() {}

TPlayerTable::~TPlayerTable() {
  // The shared port is released once, by the Main player.
  if (flags & tfAux1IsMain) players[1].Detach();
  if (savedAdjustments) LocalFree(savedAdjustments);
  savedAdjustments = 0;
  for (TPlayer& p : players) p.Close();
}

// Close calls this after emptying its record, so Assign hands the other record PLAYER_NOPORT and
// null handles, and its own Close then finds nothing to do. Assign never calls Close, so the two
// cannot loop.
void TPlayerTable::TwinClosed(const TPlayer& p) {
  if (!(flags & tfAux1IsMain)) return;
  if (&p == &players[0]) players[1].Assign(p);
  else if (&p == &players[1]) players[0].Assign(p);
}

// Returns 0 to go on, 1 when the user chose to reconfigure and -1 to end. The player numbers are
// set before the keys are read, because they pick the ini section.
short TPlayerTable::Start() {
  TIniNameTable names(hInst);
  if (!names.Loaded()) return -1;
  SetComPortCount((Preferences.flags & PF_DETECTCOM) ? DetectComPorts() : 4);
  for (short i = 0; i < 3; ++i) {
    players[i].SetNumber(i);
    players[i].SetVideoSource(BYTE(i));
  }

  // The Main player.
  TPlayer& main = players[0];
  TPlayerModel row;
  char mode[20], port[5];
  int fields = ReadPlayerKeys(main, names, mode, port);
  // An incomplete setting falls back to the default mode on COM1. The model read is kept, so model
  // 0 still ends in the question below.
  if (fields < 5 || main.Model() == 0 || !IsComPortName(port) ||
      BuildCommDCB(mode, &main.Dcb()) != 0) {
    lstrcpy(mode, names[TIniNameTable::DefMode]);
    lstrcpy(port, DefaultPortName);
    BuildCommDCB(mode, &main.Dcb());
  }
  StorePortBits(main);
  // COM3 has Id 2 and is refused when only two ports are counted.
  if (main.Dcb().Id >= GetComPortCount()) main.SetModelIndex(0);

  short result = 0;
  if (main.Model() != 0) {
    GetPlayerModel(main.Model(), &row);
    BOOL opened = main.OpenPort(port, row) != PLAYER_NOPORT;
    if (opened && main.LoadDriver()) {
      WORD r = main.Init(TRUE);
      if (r == TPlayer::prReconfigure) result = 1;
      else if (r == TPlayer::prTerminate) result = -1;
      else if (r == TPlayer::prOk) main.SetPortBits();
    } else {
      // The port said why it failed; a missing driver says it too, so the program does not just
      // vanish.
      if (opened) {
        char file[16], format[96];
        DriverFileName(main.Model(), file);
        LoadPlayerString(IDS_NODRIVER, format, sizeof format);
        wsprintf(TextPart3(), format, (LPCSTR)file);
        ShellMessageBox(0, TextPart3(), ProductCaption(), MB_ICONHAND);
      }
      result = -1;
    }
    if (result == -1) main.Close();
  } else {
    // The settings still carry a port Id although nothing was opened, so it is put back to
    // PLAYER_NOPORT.
    main.SetPortId(PLAYER_NOPORT);
    LoadPlayerString(IDS_NOMAINPLAYER, TextPart3(), 256);
    LoadPlayerString(IDS_OPENCONTROLPANEL, TextPart3() + lstrlen(TextPart3()), 256 - lstrlen(TextPart3()));
    int answer = ShellMessageBox(MainWindowHandle(), TextPart3(), ProductCaption(),
                                 MB_YESNO | MB_ICONQUESTION);
    result = answer == IDYES ? 1 : -1;
  }

  if (result != -1) {
    StartAuxiliary(1, names, mode);
    StartAuxiliary(2, names, mode);
  }
  CheckDiscIds(MainWindowHandle(), &names);
  return result;
}

short TPlayerTable::StartAuxiliary(short i, const TIniNameTable& names, const char* mainMode) {
  TPlayer& p = players[i];
  TPlayerModel row;
  char mode[20], port[5];
  int fields = ReadPlayerKeys(p, names, mode, port);

  if (i == 1) {
    const TPlayer& main = players[0];
    // Equal model, source and mode text mean the same device. Its port is already taken by the
    // Main player and cannot be opened twice, so Auxiliary 1 copies the Main record; the result is
    // whether that one is ready.
    if (fields == 5 && p.Model() == main.Model() && p.VideoSource() == main.VideoSource() &&
        lstrcmp(mode, mainMode) == 0) {
      flags |= tfAux1IsMain;
      p.Assign(main);
      return p.State(TPlayer::stReady) ? 1 : 0;
    }
    flags &= WORD(~tfAux1IsMain);
  }

  if (fields < 5 || p.Model() == 0 || !IsComPortName(port) || !IsPortAvailable(port) ||
      BuildCommDCB(mode, &p.Dcb()) != 0) {
    lstrcpy(mode, names[TIniNameTable::DefMode]);
    char free[5];
    FindFreePort(free, TRUE);
    if (free[0]) {
      // Only the digit changes: with COM3 free, the default text gets 3 at index 3 and keeps its
      // speed and format.
      mode[3] = free[3];
      lstrcpy(port, free);
    } else {
      // With no port free, COM1 serves only to fill the DCB; model 0 keeps it from being opened.
      p.SetModelIndex(0);
      lstrcpy(port, DefaultPortName);
    }
    BuildCommDCB(mode, &p.Dcb());
  }
  StorePortBits(p);
  // Players are started without gaps: Auxiliary 2 stays off when Auxiliary 1 is not ready.
  if (!players[i - 1].State(TPlayer::stReady) || p.Dcb().Id >= GetComPortCount())
    p.SetModelIndex(0);

  if (p.Model() == 0) {
    p.SetPortId(PLAYER_NOPORT);
    return 0;
  }
  GetPlayerModel(p.Model(), &row);
  if (p.OpenPort(port, row) != PLAYER_NOPORT && p.LoadDriver() &&
      p.Init(FALSE) == TPlayer::prOk) {
    p.SetPortBits();
    return 1;
  }
  // After a failed Init the port is already closed and this does nothing; after a missing driver
  // it gives the port back.
  p.Close();
  return 0;
}

// A null value deletes the key, so a closed player loses its model, mode and source and the next
// Start reads the defaults. With board model 0 nothing is written.
void TPlayerTable::SaveToIni(const TIniNameTable& names) {
  if (GetBoardModel() == 0) return;
  const char* ini = names[TIniNameTable::IniFile];
  for (short i = 0; i < 3; ++i) {
    TPlayer& p = players[i];
    const char* sec = names[TIniNameTable::SecMainPlayer + i];
    if (p.IsPortOpen()) {
      char text[24];
      p.GetModelName(text);
      text[21] = 0;
      WritePrivateProfileString(sec, names[TIniNameTable::KeyModel], text, ini);
      p.GetPortText(text);
      WritePrivateProfileString(sec, names[TIniNameTable::KeyMode], text, ini);
      text[0] = char(GetBoardSourceStyle() ? p.VideoSource() : '0' + p.VideoSource());
      text[1] = 0;
      WritePrivateProfileString(sec, names[TIniNameTable::KeyVideoSource], text, ini);
    } else {
      WritePrivateProfileString(sec, names[TIniNameTable::KeyModel], 0, ini);
      WritePrivateProfileString(sec, names[TIniNameTable::KeyMode], 0, ini);
      WritePrivateProfileString(sec, names[TIniNameTable::KeyVideoSource], 0, ini);
    }
    BOOL twin = i == 1 && (flags & tfAux1IsMain);
    WritePrivateProfileString(sec, names[TIniNameTable::KeyDiscId],
                              p.DiscId()[0] && !twin ? p.DiscId() : 0, ini);
  }
}

// A player that is not ready gives 0 and leaves videoPlayer and the board input as they were.
short TPlayerTable::SelectVideo(short i) {
  if (i < 0 || i > 2 || !players[i].State(TPlayer::stReady)) return 0;
  videoPlayer = players[i].Number();
  short board = GetBoardModel();
  if ((board == 1 || board == 2) && VideoBoard) {
    BYTE source = players[i].VideoSource();
    VideoBoard->SelectInput(source);
    BYTE test = source == 1 ? 1 : 0;
    if (board == 2 && VideoBoard->InputMode() != test) VideoBoard->SetInputMode(test);
  }
  return 1;
}

// When the index uses this player for a valid map position, no frame is read: savedFrame stays -1
// and RestorePosition takes the frame from the geo context. Otherwise the player is asked. Picture
// adjustments are saved only if a position was kept.
short TPlayerTable::SavePosition(BOOL clearPanes) {
  savedPlayer = videoPlayer;
  savedFrame = -1;
  SetFlags(tfNavigating, GetGeoContext()->IsValid());
  short kept = 0;
  if ((flags & tfNavigating) && NavigIndexDb.PlayerIndex() == savedPlayer) {
    SetNavigationState(2);
    if (clearPanes && StatWnd) StatWnd->ResetPanes(-1);
    kept = 1;
  } else if (players[savedPlayer].State(TPlayer::stReady)) {
    char text[32] = "";
    WORD length = 0;
    if (players[savedPlayer].Call(TPlayer::opReadFrame, reinterpret_cast<ULONG_PTR>(text),
                                  reinterpret_cast<ULONG_PTR>(&length)) == TPlayer::prOk) {
      // A length of 32 or more is cut to index 31, the last byte of text.
      text[length < sizeof text ? length : sizeof text - 1] = 0;
      // A player that gives no frame text keeps no position.
      if (text[0] >= '0' && text[0] <= '9') {
        savedFrame = std::atol(text);
        kept = 1;
      }
    }
  }
  if (kept) {
    BYTE adjustments[7];
    GetAppliedAdjustments(adjustments);
    if (savedAdjustments) LocalFree(savedAdjustments);
    savedAdjustments = LocalAlloc(LMEM_MOVEABLE, sizeof adjustments);
    if (BYTE* block = savedAdjustments ? static_cast<BYTE*>(LocalLock(savedAdjustments)) : 0) {
      std::memcpy(block, adjustments, sizeof adjustments);
      LocalUnlock(savedAdjustments);
    }
  }
  return kept;
}

// One call uses up the saved state: player and frame return to -1 and the adjustments are freed
// even when seek is FALSE. Only a failed search gives 0; Call has then closed the player, and an
// interrupted navigation goes to state 6.
short TPlayerTable::RestorePosition(BOOL resumeNavigation, BOOL seek) {
  short result = 1;
  if (savedPlayer >= 0) {
    BOOL navigating = (flags & tfNavigating) != 0;
    if (resumeNavigation && navigating && NavigIndexDb.PlayerIndex() == savedPlayer) {
      SetNavigationState(1);
      if (StatWnd) StatWnd->ResetPanes(0);
      savedFrame = GetGeoContext()->FrameNumber();
    }
    if (savedFrame != -1 && seek) {
      WORD r = players[savedPlayer].Call(TPlayer::opSearch, ULONG_PTR(DWORD(savedFrame)), 0);
      if (r == TPlayer::prOk) SelectVideo(savedPlayer);
      else result = 0;
      if (navigating) SetNavigationState(r == TPlayer::prOk ? 1 : 6);
    }
  }
  if (savedAdjustments) {
    if (seek) {
      if (BYTE* block = static_cast<BYTE*>(LocalLock(savedAdjustments))) {
        BYTE adjustments[7];
        std::memcpy(adjustments, block, sizeof adjustments);
        LocalUnlock(savedAdjustments);
        ApplyAdjustments(adjustments);
      }
    }
    LocalFree(savedAdjustments);
    savedAdjustments = 0;
  }
  savedPlayer = -1;
  savedFrame = -1;
  return result;
}

BOOL TPlayerTable::IsPortAvailable(LPCSTR portName) {
  if (!portName || lstrlen(portName) < 4) return FALSE;
  int index = portName[3] - '1';
  if (index < 0 || index >= GetComPortCount()) return FALSE;
  for (const TPlayer& p : players)
    if (p.IsPortOpen() && p.PortId() == index) return FALSE;
  // With both queue sizes 0 OpenComm opens nothing: IE_MEMORY means the port exists and is free,
  // and there is no handle to close.
  return OpenComm(portName, 0, 0) == IE_MEMORY;
}

// buffer needs 5 bytes and stays empty when no port is free. With probe FALSE only ports held by
// this table are ruled out.
void TPlayerTable::FindFreePort(LPSTR buffer, BOOL probe) {
  BOOL used[4] = {FALSE, FALSE, FALSE, FALSE};
  for (const TPlayer& p : players) {
    // At start-up a player opens only after the one before it is ready, so those behind the first
    // closed player hold no port.
    if (!p.IsPortOpen()) break;
    if (p.PortId() < 4) used[p.PortId()] = TRUE;
  }
  buffer[0] = 0;
  int count = GetComPortCount();
  for (int k = 0; k < 4 && k < count; ++k) {
    if (used[k]) continue;
    char name[5];
    wsprintf(name, "COM%d", k + 1);
    if (!probe || OpenComm(name, 0, 0) == IE_MEMORY) {
      lstrcpy(buffer, name);
      return;
    }
  }
}
