/*
 * Clicks on the map become a polyline held in the shared work chain, from which either the azimuth
 * and length of the newest segment or the perimeter and area of a closed ring are computed. Each
 * release of the left button goes through AddPoint, which finds the ground position, projects it,
 * appends it and draws the new segment. The azimuth tool then hands the last two vertices to its
 * bar, while the area tool waits for a click that closes the ring. AddPoint leaves the snap marker
 * hidden, so the two tools show it again after their results. A palette command empties the chain
 * and switches the display datum off.
 */
#include "measure.h"

#include <cstdlib>

#include "appwnd.h"
#include "areacomp.h"
#include "azulon/azulon.h"
#include "board.h"
#include "cartownd.h"
#include "chaindrw.h"
#include "edgeclip.h"
#include "geomline.h"
#include "measdlg.h"
#include "vecpick.h"
#include "vectoctl.h"
#include "vectorres.h"

namespace {

HDC MapDC() { return CartoWnd ? CartoWnd->GetOwnDC() : GetDrawDC(); }

// Three parallel lines across the segment, offset in x for a steep one, else in y.
void ThickLine(HDC dc, POINT a, POINT b) {
  // The offset runs across the main direction so the three lines do not fall on each other: from
  // (0,0) to (10,3) is not steep, so y is shifted by -1, 0 and 1.
  BOOL steep = std::abs(b.x - a.x) < std::abs(b.y - a.y);
  for (int d = -1; d <= 1; ++d) {
    int ox = steep ? d : 0, oy = steep ? 0 : d;
    MoveToEx(dc, a.x + ox, a.y + oy, nullptr);
    LineTo(dc, b.x + ox, b.y + oy);
  }
}

void DrawBand(HDC dc, POINT a, POINT b, COLORREF colour, BOOL invert) {
  if (!dc) return;
  // GDI dashes cosmetic pens of width 1 only, which is why the thickness comes from ThickLine and
  // not from the pen.
  HPEN pen = CreatePen(PS_DASH, 1, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  // R2_NOT inverts the screen pixels whatever the pen colour, so drawing the same band twice
  // restores the map. R2_COPYPEN must come back before others draw on this DC.
  if (invert) SetROP2(dc, R2_NOT);
  ThickLine(dc, a, b);
  if (invert) SetROP2(dc, R2_COPYPEN);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// An end outside the map window moved along the segment's line to x = -10 or 1000.
POINT Inside(const TVertex& end, const TVertex& other) {
  if (!(end.state & VS_FAROUTSIDE)) return end.Point();
  double slope, intercept;
  // Without a usable line x is kept and y alone is clamped.
  if (!LineThrough(end.Point(), other.Point(), &slope, &intercept))
    return POINT{end.x, end.y < 0 ? -10 : 1000};
  LONG x = end.x < 0 ? -10 : 1000;
  // An end at (-500,200) with the other at (100,80) gives slope -0.2 and intercept 100, so it
  // moves to (-10,102) and the visible part keeps its direction.
  return POINT{x, LONG(slope * x + intercept)};
}

BOOL HasPixel(const TVertex& v) { return !(v.state & VS_BEYONDSIDE); }

void RedrawMap() {
  if (CartoWnd) CartoWnd->Redraw(nullptr, 0);
}

}  // namespace

void TMeasureTool::DrawSegment(POINT start, POINT end, BOOL invert) {
  DrawBand(MapDC(), start, end, GetVideoKeyColor(), invert);
}

void TMeasureTool::DrawSnapped(POINT start, POINT end, BOOL invert) {
  TChain& work = WorkChain();
  if (WORD n = work.VertexCount()) {
    TVertex& last = *work.Vertex(WORD(n - 1));
    if (!HasPixel(last)) {
      // The last vertex lies beyond a side: it takes the substitute pixel of the segment to
      // the cursor, which becomes the band's start.
      TVertex cursor(end, -1);
      TEdgeClipper(-1).ClipEnds(last, cursor);
      // With the bit cleared the substitution happens once; storing the pixel in Start() makes
      // later bands begin at the same place, so they can be erased.
      last.state &= BYTE(~VS_BEYONDSIDE);
      start = last.Point();
      Start() = start;
    }
  }
  DrawBand(MapDC(), start, end, RGB(255, 0, 0), invert);
}

void TMeasureTool::OnLButtonDown(WORD keys, POINT* point) {
  SnapMarker().Hide();
  TSnapTool::OnLButtonDown(keys, point);
  SnapMarker().Show();
}

BOOL TMeasureTool::CloseOnFirstPoint(POINT* point) {
  TChain& work = WorkChain();
  if (!work.VertexCount()) return FALSE;
  const TVertex& first = *work.Vertex(0);
  // Both limits are inclusive: with the first vertex at x = 100, the values 93 to 108 close the
  // ring and 109 does not.
  if (point->x < first.x - 7 || point->x > first.x + 8 || point->y < first.y - 7 || point->y > first.y + 8)
    return FALSE;
  *point = first.Point();
  return TRUE;
}

// The base class handles the release first and may refuse the point. A closing click copies vertex
// 0 whole; any other click takes its ground position from a polyline vertex, a vertex key or the
// pixel, in that order. On FALSE nothing has been appended.
BOOL TMeasureTool::AddPoint(WORD keys, POINT* point) {
  SnapMarker().Hide();
  TSnapTool::OnLButtonUp(keys, point);
  failed = (BandState() & RB_REFUSED) != 0;
  if (failed) return FALSE;
  TChain& work = WorkChain();
  TVertex v;
  if (CloseOnFirstPoint(point)) {
    MessageBeep(0);
    v = *work.Vertex(0);
  } else {
    double ground[2];
    short snapped = Snap(point, TRUE, -1);
    BOOL have = FALSE;
    if (snapped & SN_POLYLINE) {
      for (WORD i = 0; i < work.VertexCount(); ++i)
        if (work.Vertex(i)->x == point->x && work.Vertex(i)->y == point->y) {
          // The stored latitude and longitude are reused, because converting the pixel back would
          // lose precision and the two vertices would no longer coincide.
          ground[0] = work.Vertex(i)->lat;
          ground[1] = work.Vertex(i)->lon;
          have = TRUE;
          break;
        }
    } else if (snapped & SN_KEY) {
      have = GroundAtKey(*point, ground);
    }
    // This also catches a snap whose ground position could not be found; a pixel without ground
    // refuses the click.
    if (!have) {
      TVertex s(*point, -1);
      if (s.state & VS_NOGROUND) {
        BandState() |= RB_REFUSED;
        failed = TRUE;
        return FALSE;
      }
      ground[0] = s.lat;
      ground[1] = s.lon;
    }
    v.flags = TDbItem::DI_NEW;
    v.ProjectPoint(ground);
    v.state |= VS_DRAWABLE;
  }
  // Start() and the vertex count are read before the append, since both change below and the first
  // vertex has no segment to draw.
  POINT previous = Start();
  BOOL hadVertex = work.VertexCount() != 0;
  work.vertices.Append(v);
  if (hadVertex) DrawSnapped(previous, v.Point(), FALSE);
  // A vertex without a pixel of its own leaves the next band starting at the clicked point.
  Start() = HasPixel(v) ? v.Point() : *point;
  return TRUE;
}

void TMeasureTool::OnLButtonUp(WORD keys, POINT* point) { AddPoint(keys, point); }

void TMeasureTool::Paint(HDC dc) {
  TChain& work = WorkChain();
  if (!work.VertexCount() || !dc) return;
  HDC previous = SetDrawDC(dc);
  for (WORD i = 1; i < work.VertexCount(); ++i) {
    const TVertex& a = *work.Vertex(WORD(i - 1));
    const TVertex& b = *work.Vertex(i);
    // A vertex without a pixel leaves a gap of its two adjoining segments.
    if (!HasPixel(a) || !HasPixel(b)) continue;
    DrawBand(dc, Inside(a, b), Inside(b, a), RGB(255, 0, 0), FALSE);
  }
  SetDrawDC(previous);
}

void TMeasureTool::EmptyPolyline(BOOL redraw) {
  // Noted before Free, after which the count no longer tells whether anything was on the map.
  BOOL had = WorkChain().VertexCount() != 0;
  WorkChain().vertices.Free();
  if (redraw && had) RedrawMap();
}

// --- azimuth and distance ---

// The bar deletes itself with its window (at the latest when the program's windows go).
TAzimuthTool::~TAzimuthTool() = default;

void TAzimuthTool::OnLButtonUp(WORD keys, POINT* point) {
  BOOL added = AddPoint(keys, point);
  TChain& work = WorkChain();
  WORD n = work.VertexCount();
  // The first click only sets the start; from the second on, just the newest segment is measured,
  // and the bar adds up the total.
  if (added && n >= 2) {
    const TVertex& a = *work.Vertex(WORD(n - 2));
    const TVertex& b = *work.Vertex(WORD(n - 1));
    TGeodesic g{};
    g.datum = ConversionDatum();
    double p[2] = {a.lat, a.lon}, q[2] = {b.lat, b.lon};
    if (GeodesicInverse(p, q, &g) && bar) {
      // DefaultReal reaches the bar as the inverse azimuth when the computation did not supply
      // one.
      double back = DefaultReal;
      if (g.flags & TGeodesic::kBackAzimuth) back = g.back_azimuth_deg;
      bar->ShowSegment(g.azimuth_deg, back, g.length_m);
    }
  }
  SnapMarker().Show();
}

void TAzimuthTool::OnRButtonDown(WORD, POINT*) {
  SnapMarker().Hide();
  SnapMarker().ResetMarker();
  EmptyPolyline(TRUE);
  if (bar) bar->Reset();
}

void TAzimuthTool::Activate() {
  // An open bar is kept when the tool is activated again. If the window cannot be opened, bar
  // stays null, the tool still draws its polyline, and the next activation tries again.
  if (!bar) {
    bar = new TAzimuthBar;
    TAppWindow* app = GetMainWnd();
    if (!bar->Open(app ? app->GetHandle() : 0, MAKEINTRESOURCE(IDD_AZIMUTHBAR), 0)) {
      delete bar;
      bar = nullptr;
    } else {
      // SW_SHOWNA shows the bar without activating it, so the active window stays active.
      ShowWindow(bar->Handle(), SW_SHOWNA);
    }
  }
  UseDisplayDatum(TRUE);
}

short TAzimuthTool::Command(WORD id) {
  // The top bit is masked off, so 38870 (0x8000 + 6102) counts as 6102.
  WORD low = WORD(id & 0x7FFF);
  if (low >= 6100 && low <= 6399) {
    if (bar) {
      EmptyPolyline(TRUE);
      bar->Destroy();
      bar = nullptr;
    }
    UseDisplayDatum(FALSE);
  }
  return 0;
}

HCURSOR TAzimuthTool::GetCursor() { return CursorFromId(IDC_AZIMUTHTOOL); }

// --- perimeter and area ---

void TAreaTool::OnLButtonUp(WORD keys, POINT* point) {
  BOOL added = AddPoint(keys, point);
  TChain& work = WorkChain();
  WORD n = work.VertexCount();
  // A closed triangle has four vertices, three corners and the copy of the first; SamePosition
  // yields 0 for equal positions. Fewer vertices leave the polyline open for more clicks.
  if (added && n >= 4 && work.Vertex(WORD(n - 1))->SamePosition(*work.Vertex(0)) == 0) {
    TAreaComputer computer(ConversionDatum());
    computer.Compute(work);
    TAppWindow* app = GetMainWnd();
    // The constructor runs the dialog, so the polyline is emptied only after the user has closed
    // it.
    TComputationsDlg dialog(app ? app->GetHandle() : 0, computer.Perimeter(), computer.Area());
    EmptyPolyline(FALSE);
    SnapMarker().Hide();
    SnapMarker().ResetMarker();
    // The marker is hidden and reset first, so the one redraw comes after both the chain and the
    // marker are cleared.
    RedrawMap();
  }
  SnapMarker().Show();
}

void TAreaTool::OnRButtonDown(WORD, POINT*) {
  SnapMarker().Hide();
  SnapMarker().ResetMarker();
  EmptyPolyline(FALSE);
  RedrawMap();
}

void TAreaTool::Activate() { UseDisplayDatum(TRUE); }

short TAreaTool::Command(WORD id) {
  WORD low = WORD(id & 0x7FFF);
  if (low >= 6100 && low <= 6399) {
    EmptyPolyline(FALSE);
    RedrawMap();
    UseDisplayDatum(FALSE);
  }
  return 0;
}

HCURSOR TAreaTool::GetCursor() { return CursorFromId(IDC_AREATOOL); }

TTool* MeasureTool(short id) {
  // Function statics are built at the first call, and the same two objects are returned ever
  // after, so callers must not delete them.
  static TAzimuthTool azimuth;
  static TAreaTool area;
  if (id == TOOL_MEASUREAZIMUTH) return &azimuth;
  if (id == TOOL_MEASUREAREA) return &area;
  return nullptr;
}
