/*
 * Turns a left click into a ring of chain sides and a right click into a stored polygon. A press
 * looks for the nearest segment north of the click on its meridian, walks from that chain node by
 * node until it meets a side it already has, and shows the ring only if it closes around the
 * click. The bits in flags carry the result between the steps: the directions of the first and
 * last side, and whether a ring is shown or the search failed. The outline is drawn by inversion,
 * so painting it again erases it.
 */
#include "polytool.h"

#include <cmath>
#include <vector>

#include "appwnd.h"
#include "cartownd.h"
#include "chaindrw.h"
#include "database.h"
#include "framewk.h"
#include "layer.h"
#include "layerlst.h"
#include "msgbuf.h"
#include "polyring.h"
#include "topology.h"
#include "valdlg.h"
#include "vecpick.h"
#include "vecstore.h"
#include "vectoctl.h"
#include "vectorres.h"
#include "veditres.h"

namespace {

constexpr double TWO_PI = 6.283185307179586;

// The loaded string serves as the wsprintf format and receives the layer's name, or an empty name
// when no layer is active. Without a main window the box has no owner.
void ShowLayerMessage(WORD id) {
  char format[128], text[256], caption[32];
  TLayer* layer = ActiveLayer();
  LoadString(hInst, id, format, sizeof format);
  wsprintf(text, format, (LPCSTR)(layer ? layer->name : ""));
  LoadString(hInst, IDS_VECTOR_CAPTION, caption, sizeof caption);
  TAppWindow* app = GetMainWnd();
  ShellMessageBox(app ? app->GetHandle() : 0, text, caption, MB_OK | MB_ICONINFORMATION);
}

// The point next to an end of a chain: from the begin its first vertex or its end node, from the
// end its last vertex or its begin node; nullptr when there is none.
const TVertex* NextToEnd(TChain& chain, BOOL fromBegin) {
  WORD n = chain.VertexCount();
  if (n) return chain.Vertex(fromBegin ? 0 : WORD(n - 1));
  return NodeAt(fromBegin ? chain.end : chain.begin);
}

BOOL SameGround(const TVertex& a, const TVertex& b) { return a.lat == b.lat && a.lon == b.lon; }

}  // namespace

// Does not erase the outline. A caller with a ring on the screen has to paint first, because Paint
// does nothing once the shown bit is cleared.
void TPolygonTool::Forget() {
  ring.sides.Free();
  flags &= WORD(~(PT_SHOWN | PT_FAILED));
}

void TPolygonTool::Activate() { SaveVectorLayers(FALSE); }

short TPolygonTool::Command(WORD) {
  if (flags & PT_SHOWN) Paint(0);
  Forget();
  return 0;
}

void TPolygonTool::Reset() { Forget(); }

void TPolygonTool::Paint(HDC dc) {
  if (!(flags & PT_SHOWN)) return;
  HDC hdc = dc ? dc : GetDrawDC();
  if (!hdc) return;
  // DrawChain takes no DC and draws on the drawing DC, so that one is switched to hdc for the loop
  // and put back at the end.
  HDC previous = SetDrawDC(hdc);
  HPEN pen = CreatePen(PS_SOLID, 3, RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(hdc, pen);
  int rop = SetROP2(hdc, R2_NOT);
  for (WORD i = 0; i < ring.SideCount(); ++i)
    if (TChain* c = ChainAt(short(ring.Side(i)))) DrawChain(*c);
  SetROP2(hdc, rop);
  // The pen must leave the DC before it is deleted.
  SelectObject(hdc, old);
  DeleteObject(pen);
  SetDrawDC(previous);
}

// Tests the segment s-e against the meridian through p and keeps the nearest crossing north of it
// in best. With s at latitude 10, longitude 20, e at 14, 24 and p at longitude 21, the crossing is
// 10 + 1 * 4 / 4 = 11; it counts if p lies south of 11 and best is still above 11.
BOOL TPolygonTool::RayTest(const TVertex& s, const TVertex& e, const double* p) {
  if (!((s.lon < p[1] && p[1] < e.lon) || (s.lon > p[1] && p[1] > e.lon))) return FALSE;
  double crossing = s.lat + (p[1] - s.lon) * (e.lat - s.lat) / (e.lon - s.lon);
  TVertex at;
  double ground[2] = {crossing, p[1]};
  at.ProjectPoint(ground);
  // A visible crossing within 2 pixels above or below the click means the click is on the line
  // itself, where neither side can be chosen; this ends the whole search in FindReference.
  if (!at.IsHidden() && !at.TestState(VS_BEYONDSIDE) && at.y >= click.y - 2 && at.y <= click.y + 2)
    flags |= PT_FAILED;
  if (crossing < best && crossing > p[0]) {
    best = crossing;
    // A segment running from west to east north of the point has the point on its right, so its
    // chain is followed forward; otherwise it is followed backward.
    if (s.lon < p[1]) flags |= PT_FORWARD;
    else flags &= WORD(~PT_FORWARD);
    return TRUE;
  }
  return FALSE;
}

BOOL TPolygonTool::FindReference(const double* ground) {
  short layer = ActiveVectorLayer();
  short found = -1;
  for (short i = FirstChainOfLayer(layer); i >= 0; i = NextChainOfLayer(layer)) {
    TChain* c = ChainAt(i);
    const TVertex* previous = c ? NodeAt(c->begin) : nullptr;
    const TNode* end = c ? NodeAt(c->end) : nullptr;
    if (!previous || !end || (c->flags & TDbItem::DI_DELETED)) continue;
    WORD n = c->VertexCount();
    // One round more than there are vertices: the last segment runs to the end node, so a chain
    // without vertices still gives one segment.
    for (WORD k = 0; k <= n; ++k) {
      const TVertex* next = k < n ? c->Vertex(k) : end;
      if (RayTest(*previous, *next, ground)) found = i;
      previous = next;
    }
  }
  if (flags & PT_FAILED) return FALSE;
  if (found < 0) {
    flags |= PT_FAILED;
    return FALSE;
  }
  TChain* r = ChainAt(found);
  // Side B belongs to a chain followed forward, side A to one followed backward, and -1 marks a
  // free side. PT_FAILED stays clear here, so LButtonDown adds no second message.
  if ((flags & PT_FORWARD) ? r->sideB != -1 : r->sideA != -1) {
    ShowLayerMessage(IDS_POLYGON_EXISTS);
    return FALSE;
  }
  reference = r->address;
  referenceIndex = found;
  return TRUE;
}

// Measures each leaving direction clockwise from the direction back along g and takes the largest
// angle. Arriving eastward, back is 270 degrees: south gives 180 - 270 + 360 = 270, straight on
// 180 and north 90, so south, the right turn, wins. The choice also sets PT_BACKWARD for the chain
// returned.
short TPolygonTool::NextChain(short node, short g, BOOL arrivedAtBegin) {
  TNode* n = NodeAt(node);
  TChain* arriving = ChainAt(g);
  const TVertex* back = arriving ? NextToEnd(*arriving, arrivedAtBegin) : nullptr;
  if (!n || !back) return -1;
  double backAzimuth = GroundAzimuth(&n->lat, &back->lat);
  std::vector<short> candidates;
  short layer = ActiveVectorLayer();
  if (!n->IsHidden()) {
    for (LONG k = FirstKeyAt(n->Point(), -1); k >= 0; k = NextKeyAt(n->Point(), -1))
      candidates.push_back(VertexKeys().First()[k].chain);
  } else {
    // A node outside the frame has no keys: its loaded chains.
    for (short i = FirstChainOfLayer(layer); i >= 0; i = NextChainOfLayer(layer))
      if (TChain* c = ChainAt(i); c && (c->begin == node || c->end == node)) candidates.push_back(i);
  }
  // Lies below every possible turn, so at a dead end the arriving chain itself, with turn 0, is
  // still returned.
  double bestTurn = -10.0;
  short choice = -1;
  BOOL metAtEnd = FALSE;
  for (short k : candidates) {
    TChain* c = ChainAt(k);
    if (!c || (c->flags & TDbItem::DI_DELETED)) continue;
    // Both ends are tried because a chain may begin and end at this node.
    for (BOOL fromBegin : {TRUE, FALSE}) {
      if ((fromBegin ? c->begin : c->end) != node) continue;
      const TVertex* next = NextToEnd(*c, fromBegin);
      // A next point at the node's own position gives no direction.
      if (!next || SameGround(*next, *n)) continue;
      double l = GroundAzimuth(&n->lat, &next->lat) - backAzimuth;
      if (l < 0) l += TWO_PI;
      if (l > bestTurn) {
        choice = k;
        bestTurn = l;
        metAtEnd = !fromBegin;
      }
    }
  }
  if (choice >= 0) {
    if (metAtEnd) flags |= PT_BACKWARD;
    else flags &= WORD(~PT_BACKWARD);
  }
  return choice;
}

// Follows the sides from the reference chain's far node. The ring is closed if the walk stops at
// the node where the reference chain starts.
BOOL TPolygonTool::WalkRing() {
  TChain* r = ChainAt(referenceIndex);
  if (!r) return FALSE;
  BOOL forward = (flags & PT_FORWARD) != 0;
  short start = forward ? r->begin : r->end;
  short at = forward ? r->end : r->begin;
  if (forward) flags &= WORD(~PT_BACKWARD);
  else flags |= PT_BACKWARD;
  ring.sides.Free();
  ring.sides.Append(WORD(referenceIndex));
  short g = referenceIndex;
  BOOL found = FALSE;
  for (;;) {
    short k = NextChain(at, g, (flags & PT_BACKWARD) != 0);
    if (k < 0) break;
    // Set before the test for a repeated side, so a single chain that returns to its own node can
    // still count as a ring.
    found = TRUE;
    BOOL side = FALSE;
    for (WORD i = 0; i < ring.SideCount(); ++i) side = side || ring.Side(i) == WORD(k);
    if (side) break;
    ring.sides.Append(WORD(k));
    TChain* c = ChainAt(k);
    if (flags & PT_BACKWARD) {
      at = c->begin;
      if (c->sideA != -1) break;
    } else {
      at = c->end;
      if (c->sideB != -1) break;
    }
    g = k;
  }
  if (found && at == start) {
    ring.orientation = forward ? TPolygon::PO_FORWARD : 0;
    // A closed ring may have the click outside it: below a square, the walk starts on its south
    // side and goes around the square without enclosing the point.
    if (PolygonContains(click, ring)) flags |= PT_SHOWN;
  }
  if (flags & PT_SHOWN) {
    MessageBeep(0);
    return TRUE;
  }
  flags |= PT_FAILED;
  return FALSE;
}

void TPolygonTool::LButtonDown(WORD, POINT* point) {
  if (flags & PT_SHOWN) Paint(0);
  Forget();
  click = *point;
  TVertex at(click, UserDb.Datum());
  if (at.TestState(VS_NOGROUND)) return;
  HCURSOR old = SetCursor(LoadCursor(0, IDC_WAIT));
  double ground[2] = {at.lat, at.lon};
  // Above any latitude in degrees, so the first crossing north of the click is accepted.
  best = 100.0;
  reference = 0;
  referenceIndex = -1;
  if (FindReference(ground) && WalkRing()) Paint(0);
  else ring.sides.Free();
  SetCursor(old);
  if (flags & PT_FAILED) ShowLayerMessage(IDS_NO_POLYGON_HERE);
}

void TPolygonTool::CreatePolygon(BOOL confirm) {
  if (!(flags & PT_SHOWN)) return;
  // The dialog is run only if both confirm and the option are set; any answer but 1 refuses the
  // ring.
  BOOL accepted = !(confirm && (VectorToolOptions() & VO_CONFIRM)) || TValidationDlg::Run() == 1;
  Paint(0);
  if (accepted) {
    // The ring starts with its first side followed forward when it has one.
    WORD count = ring.SideCount();
    std::vector<WORD> sides(count);
    std::vector<BOOL> forward(count);
    // Tracks the node reached so far: a later side is forward if it begins there, and its other
    // end becomes the next node.
    short node = (flags & PT_FORWARD) ? ChainAt(short(ring.Side(0)))->begin : ChainAt(short(ring.Side(0)))->end;
    for (WORD i = 0; i < count; ++i) {
      sides[i] = ring.Side(i);
      TChain* c = ChainAt(short(sides[i]));
      forward[i] = i == 0 ? (flags & PT_FORWARD) != 0 : c->begin == node;
      node = forward[i] ? c->end : c->begin;
    }
    WORD first = 0;
    if (!(flags & PT_FORWARD))
      for (WORD i = 1; i < count && !first; ++i)
        if (forward[i]) first = i;
    if (first) {
      flags |= PT_FORWARD;
      ring.sides.Free();
      // Rotates the ring without changing its cyclic order: with four sides and first = 2 the
      // order becomes 2, 3, 0, 1.
      for (WORD i = 0; i < count; ++i) ring.sides.Append(sides[(first + i) % count]);
    }
    BOOL firstForward = (flags & PT_FORWARD) != 0;
    ring.orientation = firstForward ? TPolygon::PO_FORWARD : 0;
    ring.layer = ActiveVectorLayer();
    ring.flags = TDbItem::DI_NEW;
    ring.address = 0;
    ring.ComputeBox();
    short b = RegisterPolygon(ring);
    // A negative index means the polygon was not registered; then no chain side is marked and
    // nothing is drawn or stored.
    if (b >= 0) {
      SetRingReferences(b, firstForward);
      HDC hdc = GetDrawDC();
      TLayerList* list = CurrentLayerList();
      if (hdc && list && VectorDisplayFlags(VD_PATTERNS)) {
        list->SelectLayerTools(hdc, 0);
        FillPolygon(hdc, *PolygonAt(b));
        list->RestoreLayerTools(hdc);
      }
      AddPolygonRecord(b);
    }
  }
  ring.sides.Free();
  flags &= WORD(~(PT_SHOWN | PT_FAILED));
}
