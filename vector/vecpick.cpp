/*
 * Finds what lies under a screen point: points through the sorted vertex key index, lines and
 * areas by walking one layer's run of the chain or polygon index. A binary search gives the start
 * and the walk ends at the first entry past the wanted rows or layer, so both rely on the orders
 * in veckeys.h. Each index has one file-level cursor shared by its First and Next functions, so
 * two walks of the same index cannot be nested. PickChain, FindChainRef and PickPolygon move these
 * cursors too.
 */
#include "vecpick.h"

#include <cmath>

#include "azulon/azulon.h"
#include "database.h"
#include "geocontext.h"
#include "layer.h"
#include "polyring.h"
#include "vectoctl.h"

namespace {

LONG keyCursor = -1;
WORD chainCursor = 0xFFFF;
WORD polygonCursor = 0xFFFF;

// Squared distance, so limits compared with it must be squares as well.
int Distance(POINT a, LONG x, LONG y) {
  int dx = int(a.x - x), dy = int(a.y - y);
  return dx * dx + dy * dy;
}
// The upper bounds are exclusive: for p.x = 100 the columns 93 to 107 are accepted, seven pixels
// to either side.
BOOL InPickBox(POINT p, LONG x, LONG y) {
  return x >= p.x - PICK_LOW && x < p.x + PICK_HIGH && y >= p.y - PICK_LOW && y < p.y + PICK_HIGH;
}

// The first entry at or after (x, y) in (y, x) order.
LONG LowerBound(short x, short y) {
  TVertexKeyIndex& keys = VertexKeys();
  if (keys.IsEmpty()) return -1;
  const TVertexKey* k = keys.First();
  LONG lo = 0, hi = keys.LastIndex() + 1;
  // Entries before lo sort before (x, y), entries from hi on do not. When every key sorts before
  // the point the result is one past the last index, which KeyAt turns into nullptr.
  while (lo < hi) {
    LONG mid = (lo + hi) / 2;
    if (k[mid].y < y || (k[mid].y == y && k[mid].x < x)) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}
const TVertexKey* KeyAt(LONG i) {
  TVertexKeyIndex& keys = VertexKeys();
  if (i < 0 || keys.IsEmpty() || i > keys.LastIndex()) return nullptr;
  return keys.First() + i;
}
BOOL OnLayer(const TVertexKey& key, short layer) {
  const TChain* c = ChainAt(key.chain);
  return c && c->layer == layer;
}

// First entry of the layer's run in a sorted index of {index, layer} entries.
template <class A>
WORD RunStart(A& index, WORD layer) {
  if (index.IsEmpty()) return 0xFFFF;
  auto* e = index.First();
  LONG lo = 0, hi = LONG(index.LastIndex()) + 1;
  while (lo < hi) {
    LONG mid = (lo + hi) / 2;
    if (e[mid].layer < layer) lo = mid + 1;
    else hi = mid;
  }
  // The search also stops where a missing layer would have stood, so the entry found must be
  // checked for the layer.
  return (lo <= LONG(index.LastIndex()) && e[lo].layer == layer) ? WORD(lo) : 0xFFFF;
}

BOOL PointHasGround(POINT point) {
  double g[2] = {double(point.x), double(point.y)};
  return PixelToGround(g, UserDb.Datum(), azulon::kSystemGeographic, nullptr, 4) ==
         azulon::kConverted;
}

}  // namespace

LONG FindKeyNear(POINT* point, BOOL beep) {
  if (!(VectorToolOptions() & VO_AUTOSNAP)) return -1;
  POINT p = *point;
  int best = PICK_FAR;
  LONG winner = -1;
  // Starts at the top left corner of the pick box. Rows are sorted by y first, so keys left or
  // right of the box still turn up between its rows and are skipped, and the first row below the
  // box ends the search.
  for (LONG i = LowerBound(short(p.x - PICK_LOW), short(p.y - PICK_LOW)); const TVertexKey* k = KeyAt(i);
       ++i) {
    if (k->y >= p.y + PICK_HIGH) break;
    if (!InPickBox(p, k->x, k->y)) continue;
    int d = Distance(p, k->x, k->y);
    // The first key in index order wins a tie. Keys of all layers take part.
    if (d < best) {
      best = d;
      winner = i;
    }
  }
  if (winner < 0) return -1;
  point->x = KeyAt(winner)->x;
  point->y = KeyAt(winner)->y;
  if (beep) MessageBeep(0);
  return winner;
}

LONG FirstKeyAt(POINT point, short layer) {
  keyCursor = LowerBound(short(point.x), short(point.y));
  if (keyCursor < 0) return -1;
  // NextKeyAt steps forward before it looks, so the cursor is set one entry back to let it test
  // the first candidate.
  --keyCursor;
  return NextKeyAt(point, layer);
}

LONG NextKeyAt(POINT point, short layer) {
  if (layer == -1) layer = ActiveVectorLayer();
  for (++keyCursor; const TVertexKey* k = KeyAt(keyCursor); ++keyCursor) {
    // Keys at the same point are neighbours in the index, so the first different position ends the
    // run.
    if (k->x != point.x || k->y != point.y) break;
    if (OnLayer(*k, layer)) return keyCursor;
  }
  keyCursor = -1;
  return -1;
}

LONG FindKeyAt(POINT point, short layer) { return FirstKeyAt(point, layer); }

// The key knows only the screen position. A node key leads straight to its node, while for an
// inner vertex the chain is searched for the first vertex on the same pixel. Because it goes
// through FindKeyNear, it finds nothing while snapping is off.
int GroundAtKey(POINT point, double* ground) {
  POINT p = point;
  LONG i = FindKeyNear(&p, FALSE);
  const TVertexKey* k = KeyAt(i);
  if (!k) return 0;
  if (k->node >= 0) {
    const TNode* n = NodeAt(k->node);
    if (!n) return 0;
    ground[0] = n->lat;
    ground[1] = n->lon;
    return 1;
  }
  TChain* c = ChainAt(k->chain);
  if (!c) return 0;
  for (WORD v = 0; v < c->VertexCount(); ++v) {
    const TVertex* x = c->Vertex(v);
    if (x->x == k->x && x->y == k->y) {
      ground[0] = x->lat;
      ground[1] = x->lon;
      return 1;
    }
  }
  return 0;
}

short NearestChainVertex(POINT point, BOOL* nodeWon, TChain& chain) {
  int best = PICK_FAR;
  short winner = -1;
  *nodeWon = FALSE;
  for (WORD i = 0; i < chain.VertexCount(); ++i) {
    const TVertex* v = chain.Vertex(i);
    if (!InPickBox(point, v->x, v->y)) continue;
    int d = Distance(point, v->x, v->y);
    if (d < best) {
      best = d;
      winner = short(i);
    }
  }
  if (chain.end >= 0) {
    for (short n : {chain.begin, chain.end}) {
      const TNode* node = NodeAt(n);
      if (!node || !InPickBox(point, node->x, node->y)) continue;
      int d = Distance(point, node->x, node->y);
      // A node has to be strictly nearer than the best vertex, so a tie leaves the vertex as
      // winner and *nodeWon FALSE.
      if (d < best) {
        best = d;
        winner = n;
        *nodeWon = TRUE;
      }
    }
  }
  return winner;
}

short ChainSegmentDistance(POINT point, TChain& chain) {
  short best = SEGMENT_NONE;
  if (chain.begin == NODE_NONE) return best;
  const TVertex* previous = nullptr;
  WORD n = chain.VertexCount();
  auto consider = [&](const TVertex* v) {
    // A vertex that cannot be drawn breaks the line: forgetting the previous one keeps a segment
    // from being measured across the gap.
    if (!(v->state & VS_DRAWABLE)) {
      previous = nullptr;
      return;
    }
    if (previous) {
      const TVertex& a = *previous;
      const TVertex& b = *v;
      // The distance below is to the endless line through a and b. The box, ten pixels larger on
      // each side, keeps out points far beyond the ends.
      RECT box = {std::min(a.x, b.x) - 10, std::min(a.y, b.y) - 10, std::max(a.x, b.x) + 10,
                  std::max(a.y, b.y) + 10};
      BOOL inside = point.x >= box.left && point.x <= box.right && point.y >= box.top &&
                    point.y <= box.bottom;
      if (!(a.x == b.x && a.y == b.y) && inside) {
        // Cross product squared over length squared. For a = (0, 0), b = (10, 0) and the point (5,
        // 3), num is -30, den is 100 and d is 9. Equal end points are excluded above, as den would
        // be 0.
        double num = double(b.x - point.x) * (a.y - b.y) + double(b.y - point.y) * (b.x - a.x);
        double den = double(a.y - b.y) * (a.y - b.y) + double(b.x - a.x) * (b.x - a.x);
        double d = num * num / den;
        if (d < 32767.0 && short(d) < best) best = short(d);
      }
    }
    previous = v;
  };
  if (chain.begin >= 0)
    if (const TNode* b = NodeAt(chain.begin)) consider(b);
  for (WORD i = 0; i < n; ++i) consider(chain.Vertex(i));
  if (const TNode* e = NodeAt(chain.end)) consider(e);
  return best;
}

short PickChain(short layer, POINT point) {
  if (!GetGeoContext()->IsValid() || !PointHasGround(point)) return -1;
  // A squared limit: a chain must be less than ten pixels away to be picked.
  short best = 100, winner = -1;
  for (short c = FirstChainOfLayer(layer); c != -1; c = NextChainOfLayer(layer)) {
    TChain* chain = ChainAt(c);
    if (!chain || chain->IsHidden()) continue;
    short d = ChainSegmentDistance(point, *chain);
    if (d < best) {
      best = d;
      winner = c;
    }
  }
  return winner;
}

short PickPolygon(POINT point, short layer) {
  if (!PointHasGround(point)) return -1;
  // There is no nearest polygon to choose, so where polygons overlap the first one in index order
  // is taken.
  for (short p = FirstPolygonOfLayer(layer); p != -1; p = NextPolygonOfLayer(layer)) {
    TPolygon* polygon = PolygonAt(p);
    if (polygon && !polygon->IsHidden() && PolygonContains(point, *polygon)) return p;
  }
  return -1;
}

short FindChainRef(DWORD address) {
  short layer = ActiveVectorLayer();
  for (short c = FirstChainOfLayer(layer); c != -1; c = NextChainOfLayer(layer))
    if (ChainAt(c)->address == address) return c;
  return -1;
}

short FirstChainOfLayer(short layer) {
  chainCursor = RunStart(ChainIndex(), WORD(layer));
  if (chainCursor == 0xFFFF) return -1;
  return short(ChainIndex().First()[chainCursor].chain);
}
short NextChainOfLayer(short layer) {
  TChainIndex& index = ChainIndex();
  // The order of the tests matters: a cursor at 0xFFFF is not incremented, as it would wrap to 0
  // and restart the walk. After the end the function keeps returning -1 until FirstChainOfLayer is
  // called again.
  if (chainCursor == 0xFFFF || index.IsEmpty() || ++chainCursor > index.LastIndex()) {
    chainCursor = 0xFFFF;
    return -1;
  }
  const TChainRef& e = index.First()[chainCursor];
  if (e.layer != WORD(layer)) {
    chainCursor = 0xFFFF;
    return -1;
  }
  return short(e.chain);
}
short FirstPolygonOfLayer(short layer) {
  polygonCursor = RunStart(PolygonIndex(), WORD(layer));
  if (polygonCursor == 0xFFFF) return -1;
  return short(PolygonIndex().First()[polygonCursor].polygon);
}
short NextPolygonOfLayer(short layer) {
  TPolygonIndex& index = PolygonIndex();
  if (polygonCursor == 0xFFFF || index.IsEmpty() || ++polygonCursor > index.LastIndex()) {
    polygonCursor = 0xFFFF;
    return -1;
  }
  const TPolygonRef& e = index.First()[polygonCursor];
  if (e.layer != WORD(layer)) {
    polygonCursor = 0xFFFF;
    return -1;
  }
  return short(e.polygon);
}
