/*
 * Turns a polygon of chains into a closed pixel outline cut to the map rectangle, and uses it to
 * fill, highlight, hit-test and measure the polygon. TScreenRing sizes a buffer from the vertex
 * counts and has TRingWalker fill it. The walker joins the sides into one ring, begins at the
 * first visible segment and emits visible vertices and border crossings. While the ring runs off
 * the map it sums the azimuth change seen from the map centre, which decides the map corners that
 * link an exit to the next entry. The outline is built anew for each request.
 */
#include "polyring.h"

#include <cmath>
#include <vector>

#include "azulon/azulon.h"
#include "cartownd.h"
#include "chain.h"
#include "geocontext.h"
#include "geomline.h"
#include "vectoctl.h"

namespace {

const double kPi = double(Pi);
// Stands as the x of a crossing that does not exist; real crossings have x from 0 to w - 1.
constexpr LONG kNoCrossing = 0x7FFF;

// Walks a polygon's ring and emits its screen outline.
class TRingWalker {
 public:
  TRingWalker(TPolygon& polygon, POINT* out, short room) : polygon(polygon), out(out), room(room) {
    const TGeoContextRecord& c = GetGeoContext()->Data();
    w = c.map_width_px;
    h = c.map_height_px;
    centre[0] = c.centre_geo_deg[0];
    centre[1] = c.centre_geo_deg[1];
  }
  short Build();

 private:
  void Walk();
  BOOL Visible(WORD i) const;
  void Process(WORD i);
  POINT Crossing(const TVertex& a, const TVertex& b) const;
  void Emit(POINT p) {
    // Points beyond the room are dropped silently, which cuts the outline short but never overruns
    // the buffer.
    if (count < room) out[count++] = p;
  }
  void Turn(const double* ground) {
    double az = GroundAzimuth(centre, ground);
    // With haveAzimuth FALSE the call only sets the reference direction and adds nothing.
    if (haveAzimuth) swept += AzimuthChange(lastAzimuth, az);
    lastAzimuth = az;
    haveAzimuth = TRUE;
  }
  void TurnTo(const TVertex& v) {
    double g[2] = {v.lat, v.lon};
    Turn(g);
  }
  // Converts the pixel in place in g; FALSE means the pixel has no ground position and g must not
  // be used.
  BOOL GroundOf(POINT p, double* g) const {
    g[0] = p.x;
    g[1] = p.y;
    return PixelToGround(g, ConversionDatum(), azulon::kSystemGeographic, nullptr, 0) ==
           azulon::kConverted;
  }
  // Borders are numbered clockwise from the top: 0 top, 1 right, 2 bottom, 3 left, and -1 for a
  // point on none. A corner belongs to the first that matches, so (0,0) is top.
  int Border(POINT p) const {
    if (p.y == 0) return 0;
    if (p.x == w - 1) return 1;
    if (p.y == h - 1) return 2;
    return p.x == 0 ? 3 : -1;
  }
  void InsertCorners(POINT last, POINT entry);
  BOOL CentreInside() const;

  TPolygon& polygon;
  POINT* out;
  short room;
  short count = 0;
  LONG w = 0, h = 0;
  double centre[2] = {0, 0};
  std::vector<TVertex*> ring;
  // Radians; swept is the signed turn since the ring last left the map, positive clockwise.
  double lastAzimuth = 0, swept = 0, azimuthBefore = 0;
  BOOL haveAzimuth = FALSE;
};

void TRingWalker::Walk() {
  short at = -1;  // the node where the ring stands
  for (WORD s = 0; s < polygon.SideCount(); ++s) {
    TChain* side = ChainAt(short(polygon.Side(s)));
    if (!side) continue;
    // The orientation flag directs the first side, and a closed side, whose two ends are the same
    // node. Any other side is directed by the node reached so far: at node 5, a side from 8 to 5
    // is read backwards and the walk then stands at 8.
    BOOL forward;
    if (side->begin == side->end || at == -1)
      forward = (polygon.orientation & TPolygon::PO_FORWARD) != 0;
    else
      forward = side->begin == at;
    if (at == -1) {
      TNode* start = NodeAt(forward ? side->begin : side->end);
      if (start) ring.push_back(start);
    }
    WORD n = side->VertexCount();
    for (WORD k = 0; k < n; ++k) ring.push_back(side->Vertex(forward ? k : WORD(n - 1 - k)));
    at = forward ? side->end : side->begin;
    if (TNode* node = NodeAt(at)) ring.push_back(node);
  }
  // The walk ends where the next point would be the start.
  if (ring.size() > 1 && ring.back() == ring.front()) ring.pop_back();
}

// For two outside ends the crossing on a's side is returned, so swapping the arguments gives the
// other one. On an 800 by 600 map, (-100,300) to (100,100) crosses the left border at (0,200).
POINT TRingWalker::Crossing(const TVertex& a, const TVertex& b) const {
  POINT none{kNoCrossing, 0};
  auto beyond = [&](const TVertex& p, int border) {
    switch (border) {
      case 0: return p.y < 0;
      case 1: return p.x >= w;
      case 2: return p.y >= h;
      default: return p.x < 0;
    }
  };
  // Two ends beyond the same border cannot have the map between them.
  for (int border = 0; border < 4; ++border)
    if (beyond(a, border) && beyond(b, border)) return none;
  BOOL aInside = a.x >= 0 && a.y >= 0 && a.x < w && a.y < h;
  const TVertex& p = aInside ? b : a;
  TLine line;
  line.Set(TRealPoint{double(a.x), double(a.y)}, TRealPoint{double(b.x), double(b.y)});
  // Top or bottom first, then right or left.
  const int order[4] = {0, 2, 1, 3};
  for (int border : order) {
    if (!beyond(p, border)) continue;
    if (border == 0 || border == 2) {
      if (a.y == b.y) continue;
      double y = border == 0 ? 0 : h - 1;
      double x = line.XAt(y);
      // A hit outside the border's own length is passed over, as the segment may enter through
      // another border or miss the map past a corner.
      if (x >= 0 && x <= w - 1) return POINT{LONG(x), LONG(y)};
    } else {
      if (a.x == b.x) continue;
      double x = border == 1 ? w - 1 : 0;
      double y = line.YAt(x);
      if (y >= 0 && y <= h - 1) return POINT{LONG(x), LONG(y)};
    }
  }
  return none;
}

BOOL TRingWalker::Visible(WORD i) const {
  const TVertex& a = *ring[i];
  const TVertex& b = *ring[(i + 1) % ring.size()];
  // One unhidden end is enough; with both hidden, the segment counts only if both ends are
  // drawable and it cuts across the map.
  if (!a.IsHidden() || !b.IsHidden()) return TRUE;
  return (a.state & VS_DRAWABLE) && (b.state & VS_DRAWABLE) && Crossing(a, b).x != kNoCrossing;
}

void TRingWalker::InsertCorners(POINT last, POINT entry) {
  int s = Border(last), e = Border(entry);
  if (s < 0 || e < 0) return;
  // Leaving and re-entering by the same border needs no corner, unless the ring went more than
  // half a turn round the centre.
  if (s == e && std::fabs(swept) <= kPi) return;
  const POINT down[4] = {{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}};
  const POINT up[4] = {{w - 1, 0}, {w - 1, h - 1}, {0, h - 1}, {0, 0}};
  // The test comes last so that s == e after a long way round still collects all four corners.
  // Leaving by the top and entering at the right with a positive swept emits only (w - 1, 0); with
  // a negative one, entering at the left emits only (0,0).
  do {
    if (swept <= 0) {
      Emit(down[s]);
      s = (s + 3) % 4;
    } else {
      Emit(up[s]);
      s = (s + 1) % 4;
    }
  } while (s != e);
}

void TRingWalker::Process(WORD i) {
  TVertex& a = *ring[i];
  TVertex& b = *ring[(i + 1) % ring.size()];
  // An unseen segment emits nothing, but its start still counts towards the turn.
  if (!Visible(i)) {
    TurnTo(a);
    return;
  }
  if (a.IsHidden()) {
    POINT entry = Crossing(a, b);
    if (entry.x != kNoCrossing) {
      // Before the first output there is no exit to link to; Build makes up for this by processing
      // the starting segment again.
      if (count > 0) {
        TurnTo(a);
        double g[2];
        if (GroundOf(entry, g)) Turn(g);
        InsertCorners(out[count - 1], entry);
      }
      Emit(entry);
    }
  } else {
    Emit(a.Point());
  }
  // A visible b is not emitted here, because it is the a of the next segment.
  if (b.IsHidden()) {
    POINT exit = Crossing(b, a);
    if (exit.x != kNoCrossing) {
      Emit(exit);
      double g[2];
      if (GroundOf(exit, g)) {
        // The exit becomes the new reference, so the jump from the older direction is not counted.
        haveAzimuth = FALSE;
        Turn(g);
        azimuthBefore = lastAzimuth;
      }
      swept = 0;
    }
  }
}

BOOL TRingWalker::CentreInside() const {
  if (ring.empty()) return FALSE;
  double sum = 0;
  double first[2] = {ring[0]->lat, ring[0]->lon};
  double last = GroundAzimuth(centre, first);
  for (size_t i = 1; i <= ring.size(); ++i) {
    const TVertex& v = *ring[i % ring.size()];
    double g[2] = {v.lat, v.lon};
    double az = GroundAzimuth(centre, g);
    sum += AzimuthChange(last, az);
    last = az;
  }
  // Round a ring the changes add up to about 2 pi either way if the centre is inside and to about
  // 0 if not; 0.1 only absorbs rounding.
  return sum >= 0.1 || sum <= -0.1;
}

short TRingWalker::Build() {
  Walk();
  if (ring.size() < 2) return 0;
  WORD n = WORD(ring.size());
  WORD start = n;
  for (WORD i = 0; i < n; ++i)
    if (Visible(i)) {
      start = i;
      break;
    }
  // With no segment on the map, the polygon covers either all of it or none, and the centre
  // decides which.
  if (start == n) {
    if (CentreInside()) {
      Emit(POINT{0, 0});
      Emit(POINT{w - 1, 0});
      Emit(POINT{w - 1, h - 1});
      Emit(POINT{0, h - 1});
    }
    return count;
  }
  // Every segment once, from the first visible one round to it again.
  for (WORD k = 0; k < n; ++k) Process(WORD((start + k) % n));
  // The first entry was emitted without corners, as the turn before it was still unknown. The
  // second pass appends them, then repeats the entry, and the exit too if both ends are hidden;
  // the decrements remove these repeats.
  if (ring[start]->IsHidden() && count > 0) {
    POINT firstEmitted = out[0];
    Process(start);
    if (count > 0) --count;
    if (count > 1 && out[count - 1].x == firstEmitted.x && out[count - 1].y == firstEmitted.y)
      --count;
  }
  return count;
}

}  // namespace

TScreenRing::TScreenRing(TPolygon& polygon) {
  DWORD counted = 0;
  for (WORD s = 0; s < polygon.SideCount(); ++s)
    if (TChain* side = ChainAt(short(polygon.Side(s)))) counted += side->VertexCount() + 1;
  if (counted == 0) return;
  // Two 8-byte points for each vertex and for one node per side: sides of 10 and 5 vertices count
  // 11 + 6 = 17, giving 272 bytes and room for 34 points.
  DWORD bytes = counted * 16;
  block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  if (!block) return;
  points = static_cast<POINT*>(GlobalLock(block));
  if (!points) return;
  DWORD room = bytes / sizeof(POINT);
  // The room is capped at 32767 because the walker counts in a short.
  TRingWalker walker(polygon, points, short(room > 0x7FFF ? 0x7FFF : room));
  count = walker.Build();
}

TScreenRing::~TScreenRing() {
  if (block) {
    if (points) GlobalUnlock(block);
    GlobalFree(block);
  }
}

// Treats latitude and longitude as plane coordinates and returns radians clockwise from north,
// from 0 to below 2 pi. For dlat = -1 and dlong = 1, atan gives -pi/4 and adding pi makes 3 pi/4,
// south-east.
double GroundAzimuth(const double* p, const double* q) {
  double dlat = q[0] - p[0], dlong = q[1] - p[1];
  if (dlat == 0) return dlong > 0 ? kPi / 2 : 3 * kPi / 2;
  double az = std::atan(dlong / dlat);
  if (dlat < 0) az += kPi;
  else if (dlong < 0) az += 2 * kPi;
  return az;
}

// The shorter way round, for azimuths within one turn: from 6.2 to 0.1 the difference -6.1 becomes
// about +0.18.
double AzimuthChange(double a, double b) {
  double d = b - a;
  if (d > kPi) d -= 2 * kPi;
  else if (d < -kPi) d += 2 * kPi;
  return d;
}

// Pen, brush and raster mode are those the caller has selected; an outline of two points or fewer
// draws nothing.
void FillPolygon(HDC hdc, TPolygon& polygon) {
  TScreenRing ring(polygon);
  if (hdc && ring.Count() > 2) Polygon(hdc, ring.Points(), ring.Count());
}

void HighlightPolygon(HDC hdc, TPolygon& polygon) {
  HDC previous = SetDrawDC(hdc);
  HPEN pen = CreatePen(PS_SOLID, 3, RGB(255, 0, 0));
  HGDIOBJ oldPen = SelectObject(hdc, pen);
  HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
  // Inverting makes a second call with the same outline remove the highlight.
  SetROP2(hdc, R2_NOT);
  FillPolygon(hdc, polygon);
  SetROP2(hdc, R2_COPYPEN);
  SelectObject(hdc, oldBrush);
  SelectObject(hdc, oldPen);
  DeleteObject(pen);
  SetDrawDC(previous);
}

BOOL PolygonContains(POINT point, TPolygon& polygon) {
  TScreenRing ring(polygon);
  if (ring.Count() < 3) return FALSE;
  // ALTERNATE applies the even-odd rule, so areas an outline overlaps twice count as outside.
  HRGN region = CreatePolygonRgn(ring.Points(), ring.Count(), ALTERNATE);
  if (!region) return FALSE;
  BOOL inside = PtInRegion(region, point.x, point.y);
  DeleteObject(region);
  return inside;
}

RECT PolygonScreenRect(TPolygon& polygon) {
  RECT r = {0, 0, 0, 0};
  TScreenRing ring(polygon);
  // An empty outline gives an all-zero rectangle without the margin.
  if (ring.Count() == 0) return r;
  const POINT* p = ring.Points();
  r = RECT{p[0].x, p[0].y, p[0].x, p[0].y};
  for (short i = 1; i < ring.Count(); ++i) {
    r.left = std::min(r.left, p[i].x);
    r.top = std::min(r.top, p[i].y);
    r.right = std::max(r.right, p[i].x);
    r.bottom = std::max(r.bottom, p[i].y);
  }
  // RECT excludes its right and bottom edges, so the margin is also what keeps the extreme points
  // inside: (10,20) and (30,50) give 7, 17, 33, 53.
  InflateRect(&r, 3, 3);
  return r;
}
