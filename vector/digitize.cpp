/*
 * Turns mouse clicks into new chains. Button releases append snapped points to the shared work
 * chain, and Finish cuts it where it crosses itself or meets the network, then has StoreChains
 * give each piece its end nodes and add it to the chain table. When a new frame arrives, Reset
 * keeps the start node in the spare node and sets the anchored flag, so that StoreChains can still
 * find the start once it is out of view. ResetChain empties the work chain before the next
 * polyline.
 */
#include "digitize.h"

#include "appwnd.h"
#include "board.h"
#include "cartownd.h"
#include "chain.h"
#include "chaindrw.h"
#include "edgeclip.h"
#include "layer.h"
#include "topology.h"
#include "valdlg.h"
#include "vecpick.h"
#include "vecstore.h"
#include "vectoctl.h"

namespace {

// The start anchor: the node at which the polyline starts when a new frame came while digitizing
// (copied into the spare node).
BOOL anchored = FALSE;

HDC MapDC() { return CartoWnd ? CartoWnd->GetOwnDC() : 0; }

void DrawLine(POINT start, POINT end, COLORREF colour, BOOL invert) {
  HDC dc = MapDC();
  const TLayer* layer = ActiveLayer();
  if (!dc || !layer) return;
  HPEN pen = CreatePen(layer->lineStyle, layer->PenWidth(), colour);
  HGDIOBJ old = SelectObject(dc, pen);
  // R2_NOT inverts the pixels, so drawing the same line a second time restores the screen.
  int rop = SetROP2(dc, invert ? R2_NOT : R2_COPYPEN);
  int mode = SetBkMode(dc, TRANSPARENT);
  MoveTo(dc, short(start.x), short(start.y));
  LineTo(dc, short(end.x), short(end.y));
  SetBkMode(dc, mode);
  // SetROP2 returns 0 on failure, in which case the default copy mode is set.
  SetROP2(dc, rop ? rop : R2_COPYPEN);
  SelectObject(dc, old);
  DeleteObject(pen);
}

BOOL SamePoint(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

// The node a vertex of a piece begins or ends at: an existing node, the node splitting a chain
// there, or -1 (a new node).
short NodeAtVertex(const TVertex& v) {
  TVertexKey key;
  if (!KeyAt(v.Point(), -1, &key)) return -1;
  if (key.node >= 0) return key.node;
  return SplitChainAtKey(key, -1);
}

}  // namespace

void TDigitizeTool::DrawSegment(POINT start, POINT end, BOOL invert) {
  DrawLine(start, end, GetVideoKeyColor(), invert);
}

void TDigitizeTool::DrawSnapped(POINT start, POINT end, BOOL invert) {
  const TLayer* layer = ActiveLayer();
  if (!layer) return;
  TChain& work = WorkChain();
  if (WORD n = work.VertexCount()) {
    TVertex* last = work.Vertex(WORD(n - 1));
    if (!last->TestState(VS_DRAWABLE)) {
      // An undrawable last point: the band starts where its segment to the cursor leaves the
      // projection.
      TVertex cursor(end, -1);
      // Setting the bit also keeps this branch from running again for the same vertex. The clipped
      // pixel goes into Start() as well, so later bands begin there.
      last->state |= VS_DRAWABLE;
      TEdgeClipper(-1).ClipEnds(*last, cursor);
      start = last->Point();
      Start() = start;
    }
  }
  DrawLine(start, end, layer->PenColor(), invert);
}

void TDigitizeTool::OnLButtonDown(WORD keys, POINT* point) {
  SnapMarker().Hide();
  // The layer is taken over while the chain is still empty, so a later change of the active layer
  // does not alter a polyline in progress.
  if (WorkChain().VertexCount() == 0) WorkChain().layer = ActiveVectorLayer();
  TSnapTool::OnLButtonDown(keys, point);
  SnapMarker().Show();
}

void TDigitizeTool::OnLButtonUp(WORD keys, POINT* point) {
  SnapMarker().Hide();
  TSnapTool::OnLButtonUp(keys, point);
  TChain& work = WorkChain();
  POINT p = *point;
  short answer = Snap(&p, TRUE, -1);
  WORD n = work.VertexCount();
  // A release on the last vertex's pixel adds nothing, which avoids a segment of zero length. Both
  // ways out of this method show the marker again.
  if (n && SamePoint(p, work.Vertex(WORD(n - 1))->Point())) {
    SnapMarker().Show();
    return;
  }
  double ground[2];
  BOOL added;
  if (GroundAtKey(p, ground)) added = ::AppendGroundPoint(work, ground);
  else added = ::AppendScreenPoint(work, p);
  if (!added) {
    BandState() |= RB_REFUSED;
  } else {
    DrawSnapped(Start(), p, FALSE);
    Start() = p;
  }
  if (((answer & SN_KEY) && FindKeyAt(p, -1) >= 0) || (answer & SN_POLYLINE)) Finish(TRUE);
  SnapMarker().Show();
}

void TDigitizeTool::OnRButtonDown(WORD, POINT*) {
  SnapMarker().Hide();
  Finish(TRUE);
}

void TDigitizeTool::Activate() {
  ResetChain(WorkChain());
  anchored = FALSE;
}

short TDigitizeTool::Command(WORD command) {
  // Drops the top bit, so 0x83FE is handled like 1022 (0x03FE).
  WORD id = WORD(command & 0x7FFF);
  switch (id) {
    case 1022:
    case 1023:
    case TC_TEMPORARY:
    case 6401:
    case 6402:
      return 0;
    case TC_LOCKEXPIRED:
      if (const TLayer* layer = ActiveLayer()) {
        HDC previous = SetDrawDC(MapDC());
        EraseChain(*layer, WorkChain());
        SetDrawDC(previous);
      }
      ResetChain(WorkChain());
      return 0;
  }
  // Any other command ends the polyline. Finish ignores a single vertex, so the ResetChain after
  // it is what removes a lone point.
  if (WorkChain().VertexCount()) Finish(TRUE);
  ResetChain(WorkChain());
  SaveVectorLayers(FALSE);
  return 0;
}

void TDigitizeTool::Paint(HDC dc) {
  const TLayer* layer = ActiveLayer();
  if (!layer || WorkChain().VertexCount() == 0) return;
  HDC previous = SetDrawDC(dc);
  DrawChainInLayerPen(*layer, WorkChain());
  SetDrawDC(previous);
}

void TDigitizeTool::Reset() {
  TChain& work = WorkChain();
  if (work.VertexCount() && !work.Vertex(0)->IsHidden()) {
    TVertexKey key;
    // The lookup goes by the first vertex's pixel, so it has to come before TSnapTool::Reset
    // projects the chain into the new frame.
    anchored = KeyAt(work.Vertex(0)->Point(), -1, &key);
    if (anchored) {
      short node = key.node >= 0 ? key.node : SplitChainAtKey(key, -1);
      TNode* n = NodeAt(node);
      if (!n) {
        anchored = FALSE;
      } else {
        // Saved first so that the node has an address: StoreChains uses it to recognise the node
        // again.
        if (!n->address) SaveNewNode(node);
        SpareNode() = *NodeAt(node);
        SpareNode().Project();
      }
    }
  }
  TSnapTool::Reset();
}

void TDigitizeTool::Finish(BOOL confirm) {
  TChain& work = WorkChain();
  if (work.VertexCount() < 2) return;
  if (confirm && (VectorToolOptions() & VO_CONFIRM) && TValidationDlg::Run() != IDOK) {
    if (const TLayer* layer = ActiveLayer()) {
      HDC previous = SetDrawDC(MapDC());
      EraseChain(*layer, work);
      SetDrawDC(previous);
    }
    ResetChain(work);
    return;
  }
  HCURSOR old = SetCursor(LoadCursor(0, IDC_WAIT));
  // Forces pending painting now, before the cutting starts.
  if (CartoWnd && CartoWnd->GetHandle()) UpdateWindow(CartoWnd->GetHandle());
  SplitSelfCrossings(work);
  SplitAtCrossings();
  ResetChain(work);
  anchored = FALSE;
  SetCursor(old);
}

// Stores the work chain piece by piece, cutting at the first inner vertex that lies on a key or is
// repeated. With 6 vertices and a cut at 2, vertices 0 to 2 become a piece and two are removed, so
// old vertex 2 is the new vertex 0 and 4 remain. A cut is at least 1, so the chain shrinks each
// round and the loop ends. The search starts afresh each time because StoreChains has changed the
// network.
void TDigitizeTool::SplitAtCrossings() {
  TChain& work = WorkChain();
  for (;;) {
    WORD n = work.VertexCount();
    if (n < 2) return;
    short cut = -1;
    for (WORD v = 1; v + 1 < n; ++v) {
      if (FindKeyAt(work.Vertex(v)->Point(), -1) >= 0) {
        cut = short(v);
        break;
      }
    }
    short repeated = FirstRepeatedVertex(work);
    if (repeated > 0 && (cut < 0 || repeated < cut)) cut = repeated;
    if (cut < 0) break;
    TChain piece;
    for (WORD v = 0; v <= WORD(cut); ++v) piece.vertices.Append(*work.Vertex(v));
    StoreChains(piece);
    for (WORD v = 0; v < WORD(cut); ++v) work.vertices.RemoveAt(0);
  }
  TChain rest;
  for (WORD v = 0; v < work.VertexCount(); ++v) rest.vertices.Append(*work.Vertex(v));
  StoreChains(rest);
}

void TDigitizeTool::StoreChains(TChain& piece) {
  WORD n = piece.VertexCount();
  if (n < 2) return;
  short begin = -1, end;
  const TVertex& first = *piece.Vertex(0);
  TNode& spare = SpareNode();
  // Used when the start is hidden in the current frame, where a lookup by pixel would not do. The
  // exact comparison of coordinates makes sure that this piece is the one starting at the anchor.
  if (anchored && spare.IsHidden() && spare.lat == first.lat && spare.lon == first.lon) {
    // Matched by address, not by index; if the table holds no such node, the spare copy is
    // appended.
    for (WORD i = 0; i < NodeCount() && begin < 0; ++i)
      if (spare.address && NodeAt(short(i))->address == spare.address) begin = short(i);
    if (begin < 0) begin = short(NodeTable().Append(spare));
    anchored = FALSE;
  } else {
    begin = NodeAtVertex(first);
  }
  end = NodeAtVertex(*piece.Vertex(WORD(n - 1)));
  // The new chain's index is the present count, read after both node lookups because
  // SplitChainAtKey may change the chain table.
  short index = short(ChainCount());
  if (!FinishNewChain(index, begin, end, piece)) return;
  piece.flags = TDbItem::DI_NEW;
  piece.layer = ActiveVectorLayer();
  // Reads the end nodes through begin and end, so it follows FinishNewChain.
  piece.ComputeBox();
  AppendChainEntry(piece);
}
