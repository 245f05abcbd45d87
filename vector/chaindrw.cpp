/*
 * Projects chains, decides which of their segments can be seen, and draws chains, node markers and
 * whole layers with GDI. ChainVisibility sets the VS_DRAWABLE bits that DrawChain reads, so it has
 * to run before drawing. DrawChain takes its DC from GetDrawDC, which DrawLayerVectors sets before
 * its loops and restores afterwards. Erasing is drawing the same shape again in the video key
 * colour.
 */
#include "chaindrw.h"

#include <cmath>

#include "board.h"
#include "cartownd.h"
#include "edgeclip.h"
#include "geocontext.h"
#include "geomline.h"
#include "layer.h"
#include "layerlst.h"
#include "polyring.h"
#include "vecpick.h"
#include "vectoctl.h"

namespace {

// The points of a chain in order: the begin node (unless the chain starts at its first vertex),
// the vertices, the end node (when there is one).
class TChainPoints {
 public:
  // NODE_NONE and NODE_SELF are both negative, so either leaves its pointer null and out of the
  // count. With both nodes and 3 vertices the count is 5: index 0 is the begin node, 1 to 3 the
  // vertices, 4 the end node.
  explicit TChainPoints(TChain& chain) : chain(chain) {
    first = (chain.begin >= 0) ? NodeAt(chain.begin) : nullptr;
    last = (chain.end >= 0) ? NodeAt(chain.end) : nullptr;
    count = WORD(chain.VertexCount() + (first ? 1 : 0) + (last ? 1 : 0));
  }
  WORD Count() const { return count; }
  TVertex* operator[](WORD i) {
    if (first) {
      if (i == 0) return first;
      --i;
    }
    if (i < chain.VertexCount()) return chain.Vertex(i);
    return last;
  }

 private:
  TChain& chain;
  TVertex* first;
  TVertex* last;
  WORD count;
};

// Outcode of a ground point against the frame's extent.
int Outcode(const TVertex& v, const double* extent) {
  // The extent is ordered south, west, north, east. Two codes with a common bit mean that both
  // points lie beyond the same side.
  int code = 0;
  if (v.lat < extent[0]) code |= 1;
  if (v.lat > extent[2]) code |= 2;
  if (v.lon < extent[1]) code |= 4;
  if (v.lon > extent[3]) code |= 8;
  return code;
}

// The point of the line through p and q at x = -10 (outer.s x negative) or x = 1000; a vertical
// segment keeps its x and stops at y = -10 or 1000.
POINT CutTowards(POINT p, POINT q, POINT outer) {
  double slope, intercept;
  if (!LineThrough(p, q, &slope, &intercept)) return POINT{outer.x, outer.y < 0 ? -10 : 1000};
  LONG x = outer.x < 0 ? -10 : 1000;
  return POINT{x, LONG(slope * x + intercept)};
}

// Relies on the DC's current position already being at a, left there by the previous call or by
// DrawChain's MoveToEx. A far-outside a has no such position, so the line starts at its cut point
// instead.
void Segment(HDC hdc, const TVertex& a, const TVertex& b) {
  if (a.state & VS_FAROUTSIDE) {
    POINT m = CutTowards(a.Point(), b.Point(), a.Point());
    MoveToEx(hdc, m.x, m.y, nullptr);
  }
  if (b.state & VS_FAROUTSIDE) {
    POINT m = CutTowards(a.Point(), b.Point(), b.Point());
    LineTo(hdc, m.x, m.y);
  } else {
    LineTo(hdc, b.x, b.y);
  }
}

void DrawWithPen(const TLayer& layer, TChain& chain, COLORREF colour) {
  HDC hdc = GetDrawDC();
  if (!hdc) return;
  HPEN pen = CreatePen(layer.lineStyle, layer.PenWidth(), colour);
  HGDIOBJ old = SelectObject(hdc, pen);
  DrawChain(chain);
  SelectObject(hdc, old);
  DeleteObject(pen);
}

void Marker(HDC hdc, COLORREF colour, const TNode& node) {
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ oldPen = SelectObject(hdc, pen);
  HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
  Ellipse(hdc, node.x - 3, node.y - 3, node.x + 3, node.y + 3);
  SelectObject(hdc, oldBrush);
  SelectObject(hdc, oldPen);
  DeleteObject(pen);
}

}  // namespace

void ChainVisibility(TChain& chain) {
  double extent[4] = {0, 0, 0, 0};
  BOOL haveExtent = GetGeoContext()->GetExtent(extent);
  TChainPoints points(chain);
  BOOL anyVisible = FALSE;
  for (WORD i = 0; i + 1 < points.Count(); ++i) {
    TVertex& a = *points[i];
    TVertex& b = *points[WORD(i + 1)];
    // Two hidden ends still count when their codes share no bit, since the segment may cross the
    // frame: west 4 and east 8 give 0, but 4 and 5 give 4 and the segment is skipped.
    BOOL visible = !a.IsHidden() || !b.IsHidden() ||
                   (haveExtent && (Outcode(a, extent) & Outcode(b, extent)) == 0);
    if (!visible) continue;
    anyVisible = TRUE;
    a.state |= VS_DRAWABLE;
    b.state |= VS_DRAWABLE;
    if ((a.state | b.state) & VS_BEYONDSIDE) TEdgeClipper(-1).ClipEnds(a, b);
  }
  // A chain with fewer than two points has no segment and ends up hidden.
  chain.SetFlags(TDbItem::DI_HIDDEN, !anyVisible);
}

void ProjectChain(TChain& chain) {
  for (WORD i = 0; i < chain.VertexCount(); ++i) chain.Vertex(i)->Project();
  ChainVisibility(chain);
}

void DrawChain(TChain& chain) {
  HDC hdc = GetDrawDC();
  // NODE_SELF passes this test, so the work chain is drawn too.
  if (!hdc || chain.begin == NODE_NONE) return;
  TChainPoints points(chain);
  BOOL down = FALSE;
  TVertex* previous = nullptr;
  for (WORD i = 0; i < points.Count(); ++i) {
    TVertex* v = points[i];
    if (!(v->state & VS_DRAWABLE)) {
      // Lifts the pen, so the next drawable point starts a new run instead of being joined across
      // the gap.
      down = FALSE;
    } else if (down) {
      Segment(hdc, *previous, *v);
    } else {
      // A far-outside start gets no move here, because its cut point depends on the next point,
      // which Segment knows.
      if (!(v->state & VS_FAROUTSIDE)) MoveToEx(hdc, v->x, v->y, nullptr);
      down = TRUE;
    }
    previous = v;
  }
}

void EraseChain(const TLayer& layer, TChain& chain) { DrawWithPen(layer, chain, GetVideoKeyColor()); }
void DrawChainInLayerPen(const TLayer& layer, TChain& chain) {
  DrawWithPen(layer, chain, layer.PenColor());
}

void DrawNodeMarker(HDC hdc, COLORREF colour, const TNode& node) {
  if (!hdc || node.IsHidden() || node.EndCount() == 0) return;
  Marker(hdc, colour, node);
}

// Does not test EndCount as DrawNodeMarker does, because DropNodeEnd calls it when the count has
// reached 0.
void EraseNodeMarker(HDC hdc, const TNode& node) {
  if (!hdc || node.IsHidden()) return;
  Marker(hdc, GetVideoKeyColor(), node);
}

void DropNodeEnd(HDC hdc, TNode& node) {
  // A count of 0 stays 0. Going from 2 to 1 redraws the marker, going from 1 to 0 erases it.
  if (node.slot) --node.slot;
  if (node.slot) DrawNodeMarker(hdc, NodeMarkerColor(), node);
  else EraseNodeMarker(hdc, node);
}

void DrawNodeMarkers(HDC hdc) {
  for (WORD i = 0; i < NodeCount(); ++i) DrawNodeMarker(hdc, RGB(255, 0, 0), *NodeAt(short(i)));
}

void DrawLayerVectors(DWORD layerAddress, HDC hdc) {
  short layer = FindLayer(layerAddress);
  if (layer < 0) return;
  HDC previous = SetDrawDC(hdc);
  TLayerList* list = CurrentLayerList();
  if (VectorDisplayFlags(VD_PATTERNS) && list && list->LayerHasBrush(layerAddress)) {
    // The null pen keeps the fills without outlines; the chains are drawn after them and so lie on
    // top.
    HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(NULL_PEN));
    for (short p = FirstPolygonOfLayer(layer); p != -1; p = NextPolygonOfLayer(layer))
      FillPolygon(hdc, *PolygonAt(p));
    SelectObject(hdc, oldPen);
  }
  for (short c = FirstChainOfLayer(layer); c != -1; c = NextChainOfLayer(layer)) {
    TChain* chain = ChainAt(c);
    if (chain && !chain->IsHidden()) DrawChain(*chain);
  }
  SetDrawDC(previous);
}

void InvalidateMapRect(const RECT* rect, BOOL erase) {
  if (CartoWnd && CartoWnd->GetHandle()) InvalidateRect(CartoWnd->GetHandle(), rect, erase);
}
