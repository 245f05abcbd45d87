/*
 * Copies chains and polygons field by field and works out their bounding boxes. A chain's box
 * comes from the positions of its nodes and vertices, while a polygon's box is built from the
 * boxes its chains already hold, so the chains' boxes must be computed first.
 */
#include "chain.h"

#include <algorithm>

#include "vectoctl.h"

namespace {

constexpr double kBoxMargin = 0.0001;

struct TBox {
  // Starts inverted, so the first Add sets all four limits, and a box without points is recognised
  // by minLat above maxLat.
  double minLat = 1e300, minLon = 1e300, maxLat = -1e300, maxLon = -1e300;
  void Add(double lat, double lon) {
    minLat = std::min(minLat, lat);
    minLon = std::min(minLon, lon);
    maxLat = std::max(maxLat, lat);
    maxLon = std::max(maxLon, lon);
  }
};

}  // namespace

void TChain::Copy(const TChain& other) {
  CopyHead(other);
  layer = other.layer;
  begin = other.begin;
  end = other.end;
  sideA = other.sideA;
  sideB = other.sideB;
  minLat = other.minLat;
  minLon = other.minLon;
  maxLat = other.maxLat;
  maxLon = other.maxLon;
  vertices.Assign(other.vertices);
}

void TChain::ComputeBox() {
  TBox box;
  if (TNode* n = NodeAt(begin)) box.Add(n->lat, n->lon);
  if (TNode* n = NodeAt(end)) box.Add(n->lat, n->lon);
  for (WORD i = 0; i < VertexCount(); ++i) {
    const TVertex* v = vertices.At(i);
    box.Add(v->lat, v->lon);
  }
  if (box.minLat > box.maxLat) return;  // no point at all: the box stays
  // Float steps near 180 are about 0.000015, so rounding to float cannot eat up the margin.
  minLat = float(box.minLat - kBoxMargin);
  minLon = float(box.minLon - kBoxMargin);
  maxLat = float(box.maxLat + kBoxMargin);
  maxLon = float(box.maxLon + kBoxMargin);
}

void TPolygon::Copy(const TPolygon& other) {
  CopyHead(other);
  layer = other.layer;
  minLat = other.minLat;
  minLon = other.minLon;
  maxLat = other.maxLat;
  maxLon = other.maxLon;
  orientation = other.orientation;
  sides.Assign(other.sides);
}

void TPolygon::ComputeBox() {
  double lo[2] = {90.0, 180.0}, hi[2] = {-90.0, -180.0};
  for (WORD i = 0; i < SideCount(); ++i) {
    // The cast turns 65535, which Side gives for an absent entry, back into -1.
    const TChain* c = ChainAt(short(Side(i)));
    if (!c) continue;
    lo[0] = std::min(lo[0], double(c->minLat));
    lo[1] = std::min(lo[1], double(c->minLon));
    hi[0] = std::max(hi[0], double(c->maxLat));
    hi[1] = std::max(hi[1], double(c->maxLon));
  }
  minLat = float(lo[0] - kBoxMargin);
  minLon = float(lo[1] - kBoxMargin);
  maxLat = float(hi[0] + kBoxMargin);
  maxLon = float(hi[1] + kBoxMargin);
}
