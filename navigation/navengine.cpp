// The navigation engine: a position becomes a frame of a disc through the index's cells and run
// lists, a player searches it, and the geodesy context is set for the frame.
#include <cmath>
#include <cstring>

#include "appwnd.h"
#include "azulon/azulon.h"
#include "board.h"
#include "cartownd.h"
#include "database.h"
#include "dbconst.h"
#include "framewk.h"
#include "ddeserv.h"
#include "geocontext.h"
#include "layerlst.h"
#include "msgbuf.h"
#include "navengine.h"
#include "navrec.h"
#include "pending.h"
#include "players.h"
#include "statwnd.h"
#include "themes.h"
#include "tool.h"
#include "vista/vista.h"
#include "../resources/navindexres.h"
#include "../resources/vokres.h"

// Returns a cell number above 0, or -1 on failure, which GoTo turns into -4. The point and the
// datum go by address because the call can move the point to another datum.
typedef LONG (*GETFRAMECELLPROC)(TNavPosition* position, double* latLong, short* datum, short report);

namespace {

// Truncation toward zero into a 16-bit grid index; FALSE when the value is no usable index.
BOOL GridIndex(double value, short* out) {
  // Callers add 0.5 to round to the nearest node. Truncation makes everything between -1 and 0
  // index 0 as well, so a point up to 1.5 steps before the origin still gets index 0; GoTo tests
  // such places against the frame rectangle. The range test comes before the cast because
  // converting an outsized double to short is undefined.
  double t = std::trunc(value);
  if (!std::isfinite(t) || t < -32768.0 || t > 32767.0) return FALSE;
  *out = short(t);
  return TRUE;
}

BOOL ReadCell(TDatabase& db, DWORD address, TNavigCell& cell) {
  return VsSetCur(address, db.Area(), db.DbNumber()) == VS_OK &&
         VsRecRead(&cell, sizeof cell, db.Area(), db.DbNumber()) == VS_OK;
}

// The cell's run record into runs (zero-filled to RUN_LIST_MAX entries): its capacity, 0 when it
// cannot be read.
int ReadRuns(TDatabase& db, DWORD address, short* runs) {
  // The record type alone tells how many shorts to read, so it is fetched before the data.
  // Zero-filling leaves no stray values behind a short record.
  std::memset(runs, 0, RUN_LIST_MAX * sizeof(short));
  WORD type = 0;
  if (VsSetCur(address, db.Area(), db.DbNumber()) != VS_OK ||
      VsCurType(&type, db.Area(), db.DbNumber()) != VS_OK)
    return 0;
  int capacity = RunCapacity(type);
  if (!capacity ||
      VsRecRead(runs, WORD(capacity * sizeof(short)), db.Area(), db.DbNumber()) != VS_OK)
    return 0;
  return capacity;
}

// Both texts are loaded into shared buffers, so whatever these held before is lost.
int Message(UINT text, UINT caption, UINT style) {
  LoadString(hInst, text, TextPart3(), 256);
  LoadString(hInst, caption, CaptionBuffer, sizeof CaptionBuffer);
  return ShellMessageBox(GetMainWnd() ? GetMainWnd()->GetHandle() : 0, TextPart3(), CaptionBuffer,
                         style);
}

}  // namespace

// The capacity counts shorts in the record, including row counts and separators, not runs. An
// unknown type gives 0, which ReadRuns treats as unreadable.
int RunCapacity(WORD recordType) {
  switch (recordType) {
    case FRAME_RUNS_2: return 2;
    case FRAME_RUNS_10: return 10;
    case FRAME_RUNS_16: return 16;
    case FRAME_RUNS_32: return 32;
    case FRAME_RUNS_70: return 70;
    case FRAME_RUNS_124: return 124;
  }
  return 0;
}

// A list consists of groups: a row count, then the runs of one such row, then 0. A positive run is
// that many frames, a negative one a gap that takes columns but no frames. With 2, 3, -2, 4, 0,
// row 1 and column 6 pass the 3 and the gap, so the offset is 6 - 2 + 7 * 1 = 11. Columns 3 and 4
// lie in the gap and column 9 beyond the row: both give -1.
LONG RunListOffset(const short* runs, int capacity, short row, short column) {
  if (row < 0) return -1;
  LONG offset = 0;
  long rowsBefore = 0;
  int i = 0;
  while (i < capacity && runs[i] != RUN_LIST_END) {
    short count = runs[i++];
    int first = i;
    long framesPerRow = 0;
    while (i < capacity && runs[i] != 0 && runs[i] != RUN_LIST_END) {
      if (runs[i] > 0) framesPerRow += runs[i];
      ++i;
    }
    int end = i;
    if (i < capacity && runs[i] == 0) ++i;
    if (rowsBefore + count <= row) {
      // A group wholly above the row adds its frames only: two rows of 3, -2, 4 count 14 frames,
      // though each row spans 9 columns.
      offset += count * framesPerRow;
      rowsBefore += count;
      continue;
    }
    // The row is in this group: find the entry under the column.
    unsigned long sum = 0;
    long gaps = 0;
    int k = first;
    // Through WORD a negative column becomes a large one, -1 being 65535, so it normally runs past
    // the end of the row and is refused.
    while (k < end && sum + unsigned(std::abs(runs[k])) <= (unsigned long)(WORD)column) {
      sum += unsigned(std::abs(runs[k]));
      if (runs[k] < 0) gaps += runs[k];
      ++k;
    }
    if (k >= end || runs[k] <= 0) return -1;
    return offset + column + gaps + framesPerRow * (row - rowsBefore);
  }
  return -1;
}

BOOL AskCalibration(TInternalDb&) {
  return Message(IDS_ASKCALIBRATION, IDS_APPNAME, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// The command is posted in any case; without an open index, a current scale format or memory its
// parameter is 0. Otherwise the block stays locked, since its address travels in the message, and
// FreeCalibrationRequest must release it.
void PostCalibrationRequest(short datum, const double latLong[2], BYTE theme) {
  TAppWindow* main = GetMainWnd();
  if (!main) return;
  DWORD current = 0;
  LPARAM block = 0;
  if (NavigIndexDb.IsOpen() &&
      VsMemberAddr(INDEX_SCALE_FORMATS, &current, NavigIndexDb.Area(), NavigIndexDb.DbNumber()) == VS_OK) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TCalibRequest));
    if (TCalibRequest* r = h ? static_cast<TCalibRequest*>(GlobalLock(h)) : nullptr) {
      r->datum = datum;
      r->latLong[0] = latLong[0];
      r->latLong[1] = latLong[1];
      r->theme = theme;
      r->scaleFormat = current;
      block = reinterpret_cast<LPARAM>(r);
    } else if (h) {
      GlobalFree(h);
    }
  }
  PostMessage(main->GetHandle(), WM_COMMAND, CM_CALIBRATE, block);
}

void FreeCalibrationRequest(LPARAM block) {
  // Zero is a normal value here, as PostCalibrationRequest posts it when it has no block.
  if (!block) return;
  HGLOBAL h = (HGLOBAL)(UINT_PTR)LOWORD(GlobalHandle(reinterpret_cast<LPCVOID>(block)));
  if (!h) return;
  GlobalUnlock(h);
  GlobalFree(h);
}

// Returns the frame, or a negative code: -1 no player for the disc, -2 context not set, -3 search
// failed on player 0, -4 cell call or datum change failed, -5 no calibration, -6 not covered or
// player failure, -7 colour window kept open. Mode 0x8 goes on from the lookup to the player, 0x10
// suppresses the messages here, and 0x4 adds bits to the navigation state.
LONG TNavigIndexDb::GoTo(double latLong[2], short datum, TNavPosition& position,
                         TInternalDb& internalBase, WORD mode) {
  const BOOL test = (mode & 0x10) != 0;
  const short startDatum = datum;
  LONG result = -6;
  // A full key is the scale code times 100000 plus the cell number, so 5000123 is reduced to code
  // 50. The cell number found below is then added anew: code 50 and cell 7 give 5000007.
  if (position.key > 0x7FFF) position.key /= 100000;

  // Work on a copy: the cell library and the datum change move the point.
  double point[2] = {latLong[0], latLong[1]};
  TNavigCell cell;
  DWORD cellAddress = 0;
  BOOL found = FALSE;
  LONG answer = entry && IsOpen() ? reinterpret_cast<GETFRAMECELLPROC>(reinterpret_cast<void*>(entry))(&position, point, &datum, test ? 0 : 1) : 0;
  if (answer == -1) {
    result = -4;
  } else if (answer > 0) {
    position.key = position.key * 100000 + DWORD(answer);
    found = VsKeyFind(NAVIG_CELL_NUMBER, &position, sizeof position, Area(), DbNumber()) == VS_OK &&
            VsCurAddr(&cellAddress, Area(), DbNumber()) == VS_OK && ReadCell(*this, cellAddress, cell);
  }
  short runs[RUN_LIST_MAX];
  int capacity = found ? ReadRuns(*this, cell.runs, runs) : 0;
  if (capacity) {
    short method = -1;
    // The datum is compared after the cell call, which may already have changed it.
    if (datum != cell.datum && !ChangeDatum(point, datum, cell.datum, &method, 0, test ? 0 : 1)) {
      result = -4;
    } else {
      // Cells across the 180th meridian count longitude upward from their origin: with an origin
      // of 170, a point at -175 becomes 185, 15 degrees on instead of 345 back.
      if ((cell.flags & TNavigCell::Crosses180) && point[1] < cell.origin[1]) point[1] += 360.0;
      short row = 0, column = 0;
      if (cell.step[0] != 0.0 && cell.step[1] != 0.0 &&
          GridIndex((point[0] - cell.origin[0]) / cell.step[0] + 0.5, &row) &&
          GridIndex((point[1] - cell.origin[1]) / cell.step[1] + 0.5, &column)) {
        LONG offset = RunListOffset(runs, capacity, row, column);
        if (offset >= 0) result = cell.baseFrame + offset;
      }
      // A place of row or column 0 of the frame shown must lie inside the frame rectangle.
      TGeoContext* context = GetGeoContext();
      // Only the frame now on screen can be tested, since the pixel conversion works with the
      // current context. The first nine bytes of a cell are its position, in the form
      // SetFrameContext stored them.
      if (result >= 0 && !(cell.flags & TNavigCell::NoViewTest) && context->FrameNumber() == result &&
          std::memcmp(context->Data().position, &cell, 9) == 0 && (row == 0 || column == 0)) {
        double pixel[2] = {point[0], point[1]};
        RECT frame = {0, 0, 0, 0};
        if (CartoWnd) CartoWnd->GetFrameRect(&frame);
        if (GroundToPixel(pixel, cell.datum, azulon::kSystemGeographic, nullptr, 0) != azulon::kConverted ||
            (row == 0 && (pixel[1] < frame.top || pixel[1] > frame.bottom)) ||
            (column == 0 && (pixel[0] < frame.left || pixel[0] > frame.right)))
          result = -6;
      }
    }
  }

  // Without 0x8 the caller wants only the frame number, so neither player nor context is touched.
  // A -4 also ends here, without the not-covered message.
  if (!(mode & 0x8) || result == -4) return result;
  TGeoContext* context = GetGeoContext();
  if (result == -6) {
    if (!test) Message(IDS_NOTCOVERED, IDS_NAVIGATION, MB_ICONEXCLAMATION);
  } else if (ColorsWindowOpen()) {
    // A new format, theme or scale code needs the consent of the colour window. It is asked before
    // any player is switched, so a refusal leaves the picture as it is.
    TNavPosition shown;
    context->GetPosition(&shown);
    if ((shown.format != cell.format || shown.theme != cell.theme ||
         shown.key / 100000 != cell.key / 100000) &&
        !ColorDlgCanClose())
      result = -7;
  }
  if (result < 0) return result;

  // The player: one holding the cell's disc, or one of the other discs of the cell.
  LONG offsetInCell = result - cell.baseFrame;
  short chosen = -1, changed = 0;
  // The current player is tried first, which avoids a needless switch, and only then another one.
  if (cell.discFlags & TNavigCell::OtherDiscs) {
    short other = -1;
    if (ResolveOtherDisc(cellAddress, cell, nullptr))
      chosen = player;
    else if (ResolveOtherDisc(cellAddress, cell, &other))
      chosen = other;
    // The frame is rebuilt from its offset because baseFrame may now be that of the other disc:
    // offset 11 gives 1011 on base 1000 but 5011 on base 5000.
    if (chosen >= 0) result = cell.baseFrame + offsetInCell;
  }
  if (chosen < 0) {
    char disc[11];
    lstrcpyn(disc, cell.disc, sizeof disc);
    chosen = PlayerTable ? PlayerTable->EnsureDisc(disc, TRUE, FALSE, &changed) : -1;
  }
  if (chosen < 0) return -1;

  BOOL searchable = TRUE;
  // A different disc or player makes the old calibration unusable, so no search is made until a
  // new one has been loaded.
  if (changed || chosen != player) {
    searchable = FALSE;
    TCalibration calibration;
    if (SetPlayer(chosen, TRUE) == -1) {
      result = -6;
    } else if (internalBase.LoadCalibrations(&calibration)) {
      if (CartoWnd) CartoWnd->SetFrameRect(&calibration);
      searchable = TRUE;
    } else {
      result = -5;
      if (CartoWnd) CartoWnd->ResetFrame();
      // The request carries the caller's own point and datum, not the working copies, which may
      // have been moved to the cell's datum.
      if (!test && AskCalibration(internalBase)) PostCalibrationRequest(startDatum, latLong, position.theme);
    }
  }

  BOOL contextSet = FALSE;
  if (searchable && result >= 0) {
    TPlayer& p = PlayerTable->Player(player);
    DWORD f = DWORD(result);
    // Only the number sent to the player is changed; result keeps the cell's frame number for the
    // context. Frame 20000 gives w = 19998, then 20000 + 22 - 2 = 20020, while numbers below 899
    // stay as they are.
    if ((cell.flags & TNavigCell::TimeCodeFrames) && p.IsTimeCodeDisc()) {
      DWORD w = f - f / 8990;
      f = f + w / 899 - w / 8990;
    }
    BYTE port = p.PortId();
    WORD r = p.Call(TPlayer::opSearch, f, ULONG_PTR(-1), &port);
    if (r == TPlayer::prOk || r == TPlayer::prDiskCapacity) {
      // The context follows a successful search, so it describes the frame the player was sent to.
      if (SetFrameContext(result, cellAddress, internalBase, point)) {
        contextSet = TRUE;
        if (!ColorsWindowOpen()) StartFreezeDelay(p.FreezeDelay());
      } else {
        result = -2;
      }
    } else if (player != 0) {
      result = -6;
    } else {
      // The low word carries 0x8000, the player in the bits from 8 up and the port in the low
      // byte: player 0 on port 2 gives 0xFFFF8002.
      if (TAppWindow* main = GetMainWnd())
        PostMessage(main->GetHandle(), WM_COMMAND, CM_PLAYER,
                    LPARAM(0xFFFF0000u | 0x8000u | (DWORD(player) << 8) | port));
      result = -3;
    }
  }

  // A missing calibration or an uncovered place still leaves navigation usable, unlike the other
  // failures. The state is set only when this differs from the context or the disc changed; a
  // found frame on a changed disc with mode 0x4 gives 1 | 12 = 13.
  BOOL usable = result >= 0 || result == -5 || result == -6;
  if (!!context->IsValid() != usable || changed) {
    WORD state = (result >= 0 || result == -6 || (result == -5 && !changed)) ? 1 : 2;
    if (mode & 0x4) state |= changed ? 12 : 4;
    SetNavigationState(state);
  }

  if (context->IsValid() && contextSet) {
    // Bit 1 of Kind marks the tools that may be cast to TEditTool. The saved palette tool is reset
    // too, as it can become current again over the new frame.
    if (TTool* tool = GetCurrentTool())
      if (tool->Kind() & 1) static_cast<TEditTool*>(tool)->Reset();
    if (TTool* tool = SavedPaletteTool())
      if (tool->Kind() & 1) static_cast<TEditTool*>(tool)->Reset();
    RefreshLayerDisplay();
  }
  return result;
}

// Fills the shared context from a fresh copy of the cell, in dependent steps: calibration, centre,
// scale, projection, rotation, pixel size, then corners. On FALSE, GoTo returns -2 and a context
// that was valid gets state 2.
BOOL TNavigIndexDb::SetFrameContext(LONG frame, DWORD cellAddress, TInternalDb& internalBase,
                                    const double latLong[2]) {
  TNavigCell cell;
  if (!IsOpen() || !ReadCell(*this, cellAddress, cell)) return FALSE;
  TGeoContext* context = GetGeoContext();
  TGeoContextRecord& c = context->Data();
  DWORD code = cell.key / 100000;
  TNavPosition shown;
  // The old position is copied out now because the comparisons below need it and c.position is
  // overwritten later.
  std::memcpy(&shown, c.position, sizeof shown);

  BOOL lookUp = !context->IsValid() || c.player != player || shown.format != cell.format ||
                internalBase.TestFlags(TInternalDb::CalibrationsLoaded);
  if (lookUp) {
    internalBase.SetFlags(TInternalDb::CalibrationsLoaded, FALSE);
    TCalibEntry e;
    e.format = cell.format;
    // Zero or negative sizes are refused here because the metres per pixel are later divided by
    // them.
    if (!internalBase.FindCalibration(e) || e.width <= 0 || e.height <= 0) return FALSE;
    c.player = player;
    c.frame_width_px = e.width;
    c.frame_height_px = e.height;
    c.centre_x_px = e.centreX;
    c.centre_y_px = e.centreY;
  }
  if (lookUp || shown.key / 100000 != code || shown.theme != cell.theme)
    ApplyAdjustments(reinterpret_cast<LONG_PTR>(&cell), 0);

  // The frame's grid node is its centre.
  c.datum = cell.datum;
  c.projection = cell.kind;
  for (int i = 0; i < 2; ++i) {
    short index = 0;
    // This must round exactly as GoTo does, or the centre would belong to a neighbouring frame.
    // With origin 45 and step 0.1, latitude 45.27 gives 3.2, index 3 and centre 45.3.
    if (cell.step[i] == 0.0 || !GridIndex((latLong[i] - cell.origin[i]) / cell.step[i] + 0.5, &index))
      return FALSE;
    c.centre_geo_deg[i] = index * cell.step[i] + cell.origin[i];
  }
  // Undoes the 360 degrees GoTo added: a centre at 185 is stored as -175.
  if ((cell.flags & TNavigCell::Crosses180) && c.centre_geo_deg[1] > 180.0) c.centre_geo_deg[1] -= 360.0;
  // The conversion works in place, so the projected centre starts out holding degrees.
  c.centre_proj_m[0] = c.centre_geo_deg[0];
  c.centre_proj_m[1] = c.centre_geo_deg[1];

  std::memcpy(c.position, &cell, 9);
  c.frame_scale = cell.denominator;
  LONG denominator = 0;
  if (!ScaleFromCode(LONG(code), &denominator, nullptr)) return FALSE;
  if (denominator != c.code_scale) {
    c.code_scale = denominator;
    if (StatWnd && StatWnd->GetPaneId(2) == 291) {
      char text[24];
      ScaleFromCode(LONG(code), nullptr, text);
      StatWnd->SetPaneText(text, 2);
    }
  }

  // The ground width of the frame in metres: scale 50000 and format 2 give 1905. The height is
  // taken as three quarters of it further down.
  double d = double(c.frame_scale) * cell.format * 0.01905;
  c.frame = frame;
  TGeodesic g;
  std::memset(&g, 0, sizeof g);
  g.datum = cell.datum;
  // Finds the point half a frame width north of the centre on its meridian. Once projected, it
  // shows how far north is turned from the grid's vertical axis.
  if (!GeodesicDirect(c.centre_geo_deg, 0.0, d / 2.0, 2, &g)) return FALSE;
  double north[2] = {g.end_lat_deg, c.centre_geo_deg[1]};

  // Projection parameters: the zone is chosen from the centre.
  std::memset(c.projection_params, 0, sizeof c.projection_params);
  if (cell.kind == 1 || cell.kind == 2) {
    double choose = azulon::kChooseZone;
    std::memcpy(c.projection_params, &choose, sizeof choose);
  } else {
    // Other kinds: the cell's block, then its further blocks; a cell needing more room is refused.
    std::memcpy(c.projection_params, cell.projection, sizeof cell.projection);
    size_t at = sizeof cell.projection;
    VS_TASK* t = Area();
    short db = DbNumber();
    // Reading the cell's further blocks depends on the current record, so the cell is made current
    // again before its set is walked.
    if (VsSetCur(cellAddress, t, db) != VS_OK || VsOwnerFromCur(CELL_PROJECTIONS, t, db) != VS_OK)
      return FALSE;
    for (int s = VsMemberFirst(CELL_PROJECTIONS, t, db); s == VS_OK;
         s = VsMemberNext(CELL_PROJECTIONS, t, db)) {
      if (at + 52 > sizeof c.projection_params) return FALSE;
      if (VsRecRead(c.projection_params + at, 52, t, db) != VS_OK) return FALSE;
      at += 52;
    }
  }
  double* params = reinterpret_cast<double*>(c.projection_params);
  double meridian;
  std::memcpy(&meridian, params, sizeof meridian);
  // For kinds 1 and 2 the call replaces the choose-zone value with the meridian it picked. That
  // meridian is stored and used again for the north point, so both points lie in the same zone and
  // their difference is meaningful.
  if (!GeographicToProjected(c.centre_proj_m, cell.datum, cell.kind, &meridian, 0)) return FALSE;
  if (cell.kind == 1 || cell.kind == 2) std::memcpy(params, &meridian, sizeof meridian);
  if (!GeographicToProjected(north, cell.datum, cell.kind, &meridian, 0)) return FALSE;
  double theta = -std::atan2(north[0] - c.centre_proj_m[0], north[1] - c.centre_proj_m[1]);
  c.sin_rotation = std::sin(theta);
  c.cos_rotation = std::cos(theta);

  c.metres_per_px_x = d / c.frame_width_px;
  c.metres_per_px_y = d * 0.75 / c.frame_height_px;

  // The corners, a few pixels beyond the window's edges.
  short valid = c.valid;
  // Raised only for the pixel conversions, which work with this context while it is still being
  // filled, and put back after the last one.
  c.valid = 1;
  // For a window 640 wide, x runs from -16 to 655, which is 16 pixels beyond the first and last
  // pixel.
  const double w = c.map_width_px + 15.0, h = c.map_height_px + 15.0, o = -16.0;
  const double cx = c.centre_x_px;
  BOOL ok = TRUE;
  auto geo = [&](double x, double y, double* out) {
    out[0] = x;
    out[1] = y;
    if (PixelToGround(out, cell.datum, azulon::kSystemGeographic, nullptr, 0) != azulon::kConverted) ok = FALSE;
  };
  auto proj = [&](double x, double y, double* out) {
    // Each conversion gets its own copy, so that none can alter the meridian the later steps rely
    // on.
    double m = meridian;
    out[0] = x;
    out[1] = y;
    if (PixelToGround(out, cell.datum, cell.kind, &m, 0) != azulon::kConverted) ok = FALSE;
  };
  double corner[2];
  // p1 collects the lower latitude and left longitude, p2 the upper latitude and right longitude.
  // With the flag, both longitudes and the latitude at the window's centre column come from the
  // top edge; without it, from the bottom edge. The projected points p3 and p4 are the bottom left
  // and top right corners either way.
  if (cell.flags & TNavigCell::CornerLayout) {
    geo(cx, o, c.p2_deg);
    geo(w, o, corner);
    c.p2_deg[1] = corner[1];
    proj(w, o, c.p4_m);
    geo(o, o, c.p1_deg);
    geo(o, h, corner);
    c.p1_deg[0] = corner[0];
    proj(o, h, c.p3_m);
  } else {
    geo(cx, h, c.p1_deg);
    geo(o, h, corner);
    c.p1_deg[1] = corner[1];
    proj(o, h, c.p3_m);
    geo(w, h, c.p2_deg);
    geo(w, o, corner);
    c.p2_deg[0] = corner[0];
    proj(w, o, c.p4_m);
  }
  c.valid = valid;

  // An extent that could not be converted is never reported as in order.
  c.extent_in_order = !ok ? 0 : (cell.flags & TNavigCell::Crosses180) ? c.p1_deg[1] < c.p2_deg[1] : 1;
  c.in_one_zone = 0;
  if (c.extent_in_order) {
    if (cell.kind != 1 && cell.kind != 2) {
      c.in_one_zone = 1;
    } else {
      // The border tested is the one on p1's side of the meridian, 3 degrees away for kind 1 and
      // 1.5 for kind 2. With kind 1, meridian -75 and p1 at -73, the border is -72: p2 at -72.5
      // keeps the frame in one zone, p2 at -71 does not.
      double t = meridian;
      double sign = c.p1_deg[1] >= t ? 1.0 : -1.0;
      t += sign * (cell.kind == 1 ? 3.0 : 1.5);
      c.in_one_zone = c.p1_deg[1] >= t || c.p2_deg[1] <= t;
    }
  }

  // The valid field has its earlier value again here, so a frame set while navigation is off
  // announces nothing.
  if (context->IsValid() && TDdeServer::HasCartoParamAdvise()) {
    TDdeServer::SetChanged();
    TDdeServer::PostCartoParamAdvise();
  }
  return TRUE;
}
