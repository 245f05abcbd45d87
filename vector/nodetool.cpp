/*
 * Edits the chain network at the vertex under the cursor, either splitting a chain there or
 * joining the two chains that meet there. Both tools force snapping on, move a copy of the mouse
 * point onto a nearby vertex key and read that key's chain and node numbers; a negative node
 * number marks a plain chain vertex. Mouse moves only place the marker, while a left click repeats
 * the search and makes the change. A short beep tells of success.
 */
#include "nodetool.h"

#include "appwnd.h"
#include "cartownd.h"
#include "chain.h"
#include "database.h"
#include "framewk.h"
#include "infoset.h"
#include "layer.h"
#include "msgbuf.h"
#include "snaptool.h"
#include "topology.h"
#include "vecpick.h"
#include "vectoctl.h"
#include "vectorres.h"
#include "veditres.h"

namespace {

// The snap option on while the object lives, as it was after.
class TForcedSnap {
 public:
  // The low word of the result is taken as the option's former state.
  TForcedSnap() : was(LOWORD(SetVectorToolOptions(TRUE, VO_AUTOSNAP)) != 0) {}
  // Runs on each way out of a handler, early returns included, so the user's own setting comes
  // back.
  ~TForcedSnap() { SetVectorToolOptions(was, VO_AUTOSNAP); }
  TForcedSnap(const TForcedSnap&) = delete;
  TForcedSnap& operator=(const TForcedSnap&) = delete;

 private:
  BOOL was;
};

BOOL Navigates() { return CartoWnd && CartoWnd->CanNavigate(); }
// Uses CartoWnd untested; call it only once Navigates() has returned TRUE.
BOOL InFrame(POINT p) {
  RECT r;
  CartoWnd->GetFrameRect(&r);
  return PtInRect(&r, p);
}

// LastIndex is itself a valid index. The result points into the live index, so copy the key before
// changing the network.
const TVertexKey* KeyOf(LONG i) {
  TVertexKeyIndex& keys = VertexKeys();
  if (i < 0 || keys.IsEmpty() || i > keys.LastIndex()) return nullptr;
  return keys.First() + i;
}

// The key exactly at the snapped copy of the point on the active layer, or -1.
LONG KeyUnder(POINT* p) {
  // Only the move of the point matters here; the exact search that follows decides whether there
  // is a key.
  FindKeyNear(p, FALSE);
  return FindKeyAt(*p, -1);
}

// Address 0 counts as having no links, and the database is not asked.
BOOL HasLinks(DWORD address) { return address && ElementHasLinks(&UserDb, address); }

void ShowVectorMessage(WORD id, LPCSTR argument) {
  char format[128], text[256], caption[32];
  LoadString(hInst, id, format, sizeof format);
  wsprintf(text, format, argument);
  LoadString(hInst, IDS_VECTOR_CAPTION, caption, sizeof caption);
  TAppWindow* app = GetMainWnd();
  ShellMessageBox(app ? app->GetHandle() : 0, text, caption, MB_OK | MB_ICONINFORMATION);
}

}  // namespace

void TNodeInsertTool::MouseMove(WORD keys, POINT* point) {
  TTool::MouseMove(keys, point);
  TForcedSnap snap;
  POINT p = *point;
  const TVertexKey* key = KeyOf(KeyUnder(&p));
  if (!key || (Navigates() && (!InFrame(p) || key->node >= 0))) SnapMarker().Hide();
  else SnapMarker().ShowAt(p, FALSE);
}

void TNodeInsertTool::LButtonDown(WORD, POINT* point) {
  TForcedSnap snap;
  POINT p = *point;
  const TVertexKey* key = KeyOf(KeyUnder(&p));
  if (!key || key->node >= 0) return;
  // A copy, because the split may change the index that key points into.
  TVertexKey k = *key;
  SnapMarker().Hide();
  short node = SplitChainAtKey(k, -1);
  SnapMarker().Show();
  if (node >= 0) MessageBeep(0);
}

// Counts the vertex keys lying exactly at the snapped point. A dead end gives 1 and a junction of
// three chains gives 3, and both are refused. The outputs and the point are written only on
// success.
BOOL TChainFusionTool::CanFuse(POINT* point, LONG* first, LONG* second) {
  POINT p = *point;
  if (FindKeyNear(&p, FALSE) < 0) return FALSE;
  LONG a = FirstKeyAt(p, -1);
  const TVertexKey* key = KeyOf(a);
  if (!key) return FALSE;
  short chain = key->chain;
  int count = 1;
  LONG b = -1;
  // A key without a node keeps the count at 1, so a plain vertex fails below.
  if (key->node >= 0) {
    for (LONG i = NextKeyAt(p, -1); i >= 0; i = NextKeyAt(p, -1)) {
      if (++count == 2) b = i;
    }
  }
  const TChain* c = ChainAt(chain);
  // A closed chain brings both its ends to the node, which also makes 2. Testing the first key's
  // chain is enough, since a second, closed chain would raise the count to 3.
  if (count != 2 || !c || c->begin == c->end) return FALSE;
  *point = p;
  if (first) *first = a;
  if (second) *second = b;
  return TRUE;
}

void TChainFusionTool::MouseMove(WORD keys, POINT* point) {
  TTool::MouseMove(keys, point);
  TForcedSnap snap;
  POINT p = *point;
  if (CanFuse(&p) && (!Navigates() || InFrame(p))) SnapMarker().ShowAt(p, TRUE);
  else SnapMarker().Hide();
}

void TChainFusionTool::LButtonDown(WORD, POINT* point) {
  TForcedSnap snap;
  POINT p = *point;
  LONG ka, kb;
  if (!CanFuse(&p, &ka, &kb)) return;
  // Both keys are copied before FuseChains alters the network they were read from.
  TVertexKey a = *KeyOf(ka), b = *KeyOf(kb);
  TChain* ca = ChainAt(a.chain);
  TChain* cb = ChainAt(b.chain);
  TNode* n = NodeAt(a.node);
  if (!ca || !cb || !n) return;
  SnapMarker().Hide();
  WORD reason = 0;
  // The tests run before any change and the first that applies is reported: a polygon side, then
  // links on either chain, then links on the node that would vanish.
  if (ca->IsPolygonSide() || cb->IsPolygonSide()) reason = IDS_FUSE_POLYGON;
  else if (HasLinks(ca->address) || HasLinks(cb->address)) reason = IDS_FUSE_INFO;
  else if (HasLinks(n->address)) reason = IDS_FUSE_NODE_INFO;
  if (reason) {
    char why[128];
    LoadString(hInst, reason, why, sizeof why);
    ShowVectorMessage(IDS_CANNOT_FUSE, why);
  } else if (FuseChains(a.chain, b.chain, a.node) >= 0) {
    MessageBeep(0);
  }
  SnapMarker().Show();
}
