/*
 * Keeps the selected board model and drives the video overlay through VwLib. SelectBoardModel
 * matches a name against the resource rows, and the row number then decides what the rest of the
 * code may do. Start loads a configuration, initialises the board, lays the video over the map
 * window and reads the board's settings back. The object mirrors input, mode and freeze in its
 * state byte, while the model, the initialisation result and the timer are shared at file level.
 * The freeze functions reach the board through VideoBoard and do nothing to it without a selected
 * model.
 */
#include "board.h"

#include <cstring>

#include "cartownd.h"
#include "framewk.h"
#include "msgbuf.h"
#include "players.h"
#include "vwlib.h"
#include "../resources/boardres.h"
#include "../resources/vokres.h"

TVideoBoard* VideoBoard = 0;

namespace {

// A row of RCDATA 74.
struct TBoardModel {
  // May fill all 16 bytes with no terminator, so it is copied to a longer buffer before it is
  // compared as a string.
  char name[16];
  WORD letters;
};
// The rows are copied straight from the resource, so padding in the structure would shift every
// row after the first.
static_assert(sizeof(TBoardModel) == 18, "board model row");
const short BoardModelCount = 3;

// The row number of the model; row 0 stands for no board.
short boardModel = 0;
short boardLetters = 0;
// The last result of VwLib::Init, where 1 means running; 0 before a start and after the object is
// destroyed.
short boardState = 0;
UINT freezeTimer = 0;
BYTE startAdjustments[7];
BYTE appliedAdjustments[7];

// Copies the rows of RCDATA 74; FALSE when the resource cannot be read.
BOOL ReadBoardModels(TBoardModel rows[BoardModelCount]) {
  HRSRC res = FindResource(hInst, MAKEINTRESOURCE(IDR_BOARDMODELS), RT_RCDATA);
  // A block smaller than three rows is refused here, before the copy could read past its end.
  if (!res || SizeofResource(hInst, res) < sizeof(TBoardModel) * BoardModelCount) return FALSE;
  HGLOBAL block = LoadResource(hInst, res);
  const void* bytes = block ? LockResource(block) : 0;
  if (bytes) std::memcpy(rows, bytes, sizeof(TBoardModel) * BoardModelCount);
  if (block) {
    UnlockResource(block);
    FreeResource(block);
  }
  return bytes != 0;
}

BOOL SixteenBitBoard() { return boardModel == 2; }
BOOL BoardSelected() { return boardModel == 1 || boardModel == 2; }

}  // namespace

BOOL SelectBoardModel(LPCSTR name, BOOL showMessage) {
  TBoardModel rows[BoardModelCount];
  short found = 0;
  if (name && ReadBoardModels(rows)) {
    for (short i = 0; i < BoardModelCount; ++i) {
      char model[sizeof rows[i].name + 1];
      std::memcpy(model, rows[i].name, sizeof rows[i].name);
      model[sizeof rows[i].name] = 0;
      if (lstrcmpi(name, model) == 0) {
        found = i;
        break;
      }
    }
  }
  // A null name, an unreadable resource, an unknown name and a match on row 0 all end as 0, which
  // also clears any earlier selection.
  boardModel = found;
  boardLetters = found ? short(rows[found].letters) : 0;
  if (found) return TRUE;
  if (showMessage) {
    LoadString(hInst, IDS_BOARDMODEL, TextPart3(), 256);
    LoadString(hInst, IDS_BOARDCAPTION, CaptionBuffer, sizeof CaptionBuffer);
    ShellMessageBox(0, TextPart3(), CaptionBuffer, MB_ICONHAND);
  }
  return FALSE;
}

short GetBoardModel() { return boardModel; }

void GetBoardModelName(LPSTR buffer) {
  TBoardModel rows[BoardModelCount];
  if (ReadBoardModels(rows)) {
    // Copies all 16 bytes, so the buffer needs that room and is terminated only if the row is. On
    // failure it reads as an empty string.
    std::memcpy(buffer, rows[boardModel].name, sizeof rows[boardModel].name);
  } else {
    std::memset(buffer, ' ', 16);
    buffer[0] = 0;
  }
}

short GetBoardSourceStyle() { return boardLetters; }
short GetBoardState() { return boardState; }
COLORREF GetVideoKeyColor() { return PALETTEINDEX(3); }

const BYTE* GetStartAdjustments() { return startAdjustments; }
BYTE* AppliedAdjustments() { return appliedAdjustments; }

void TVideoBoard::Start() {
  // The buffer is handed over on a first start only, and before the configuration is loaded into
  // the library.
  if (boardState == 0) VwLib::SetConfigBuf(config);
  if (!ConfigPath(0)) VwLib::SetDefaultConfiguration();
  boardState = short(VwLib::Init());
  if (boardState != 1) return;

  COLORREF key = GetVideoKeyColor();
  // A high byte of 1 marks a palette index: PALETTEINDEX(3) is 0x01000003 and takes this branch,
  // while a plain RGB value has 0 there.
  if ((key >> 24) == 1)
    VwLib::SetKeyIndex(key);
  else
    VwLib::SetKeyColor(key);
  VwLib::KeyDone();
  TPlacement p = CartoWnd ? CartoWnd->GetPlacement() : TPlacement{0, 0, 0, 0};
  int cx = GetSystemMetrics(SM_CXBORDER), cy = GetSystemMetrics(SM_CYBORDER);
  // The overlay stays inside the window's border: with borders of 1, a placement of 400 x 300 at
  // (10, 20) gives 398 x 298 at (11, 21).
  VwLib::SetOverlayRect(p.x + cx, p.y + cy, p.width - 2 * cx, p.height - 2 * cy);
  VwLib::ShowVideo(1);

  for (short i = 0; i < 7; ++i) startAdjustments[i] = BYTE(VwLib::GetAdjustment(i));
  // Both copies start equal; callers can change only the applied one, so the start values stay
  // available.
  std::memcpy(appliedAdjustments, startAdjustments, sizeof appliedAdjustments);
  state = BYTE(VwLib::GetInput() & VB_INPUT);
  if (VwLib::GetInput1Mode() & 1) state |= VB_INPUT1MODE;
  if (VwLib::GetFlag() & 1) state |= VB_FLAG;
  // The board follows the source of player 0, and is only switched where its own setting differs.
  if (PlayerTable && PlayerTable->Player(0).State(TPlayer::stReady)) {
    BYTE source = PlayerTable->Player(0).VideoSource();
    if (source != Input()) SelectInput(source);
    if (SixteenBitBoard() && InputMode() != (source == 1)) SetInputMode(source == 1);
  }
  Live();
}

// Hides the video and gives the board back. The configuration buffer goes with the object: a
// later start begins as the first did.
TVideoBoard::~TVideoBoard() {
  // The library is shut down only if its initialisation succeeded. Setting boardState to 0 below
  // lets the next Start hand over its own buffer.
  if (boardState == 1) {
    VwLib::ShowVideo(0);
    VwLib::SelectInput(0);
    VwLib::Cleanup();
  }
  boardState = 0;
}

// Builds the path in the shared TextPart3 buffer, overwriting what was there. With loadIt 1 it
// stops at that and leaves the path for the caller; otherwise it returns the result of loading,
// where 0 makes Start use the defaults.
short TVideoBoard::ConfigPath(short loadIt) {
  char* path = TextPart3();
  GetWindowsDirectory(path, 144);
  int n = lstrlen(path);
  if (n == 0 || path[n - 1] != '\\') lstrcat(path, "\\");
  n = lstrlen(path);
  LoadString(hInst, IDS_APPNAME, path + n, 256 - n - 5);
  lstrcat(path, ".CFG");
  if (loadIt == 1) return 1;
  return short(VwLib::LoadConfig(path));
}

void TVideoBoard::SelectInput(BYTE input) {
  VwLib::SelectInput(input);
  state = BYTE((state & ~VB_INPUT) | (input & VB_INPUT));
}

void TVideoBoard::SetInputMode(BYTE flag) {
  VwLib::SetInput1Mode(flag == 1);
  if (flag == 1)
    state |= VB_INPUT1MODE;
  else
    state &= BYTE(~VB_INPUT1MODE);
}

void TVideoBoard::Live() {
  VwLib::Freeze(0);
  state &= BYTE(~VB_FROZEN);
}

void TVideoBoard::Freeze() {
  VwLib::Freeze(1);
  state |= VB_FROZEN;
}

// Goes straight to the board; the applied copy is not updated here.
void TVideoBoard::SetAdjustment(short index, BYTE value) { VwLib::SetAdjustment(index, value); }
BYTE TVideoBoard::Input() const { return BYTE(state & VB_INPUT); }
BYTE TVideoBoard::InputMode() const { return (state & VB_INPUT1MODE) ? 1 : 0; }

void TVideoBoard::GetAdjustmentRanges(BYTE ranges[7]) const {
  // The highest value of each adjustment: 255 for the first and 63 for the other six.
  ranges[0] = 255;
  for (int i = 1; i < 7; ++i) ranges[i] = 63;
}

void StartFreezeDelay(WORD seconds) {
  // Drops a delay still running, so there is one timer at most. Zero seconds freezes at once
  // through the timer's own procedure.
  KillFreezeTimer();
  if (seconds == 0) {
    FreezeTimerProc(0, WM_TIMER, 0, 0);
    return;
  }
  freezeTimer = SetTimer(0, 0, UINT(seconds) * 1000u, FreezeTimerProc);
}

void CALLBACK FreezeTimerProc(HWND, UINT, UINT, DWORD) {
  // A Windows timer repeats until it is killed; this makes it fire once.
  KillFreezeTimer();
  if (BoardSelected() && VideoBoard) VideoBoard->Freeze();
}

void CancelFreeze() {
  KillFreezeTimer();
  if (BoardSelected() && VideoBoard) VideoBoard->Live();
}

UINT GetFreezeTimer() { return freezeTimer; }

// Can be called with no timer running. The timer belongs to no window, so the identifier from
// SetTimer is the only way to stop it.
void KillFreezeTimer() {
  if (freezeTimer) KillTimer(0, freezeTimer);
  freezeTimer = 0;
}
