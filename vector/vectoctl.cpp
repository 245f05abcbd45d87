/*
 * Holds the vector layer's program-wide tables, options and datum choice in one place and hands
 * them out by reference or by index. Chains, nodes and polygons refer to one another by table
 * index, so the lookup functions turn an index into a pointer and answer nullptr when there is no
 * such element. Registering a chain also updates the chain index, the vertex keys and the end
 * counts of its nodes, so those nodes must already be in the node table. Emptying the layer clears
 * the element tables and their indexes together.
 */
#include "vectoctl.h"

#include "database.h"
#include "layer.h"
#include "prefs.h"

namespace {

// Constructed in this order at module start, destroyed in the reverse order at exit.
struct TVectorTables {
  TChainTable chains{100};
  TNodeTable nodes{100};
  TChainIndex chainIndex{100};
  TVertexKeyIndex keys{100};
  TPolygonIndex polygonIndex{100};
  TPolygonTable polygons{100};
  TPickList pickList{10};
  TChain work;
  TNode spare;
  TVectorTables() { work.begin = NODE_SELF; }
  // The body runs before the members are destroyed, so the tables still exist when
  // FreeVectorLayers reaches them through Tables().
  ~TVectorTables() { FreeVectorLayers(); }
};

TVectorTables& Tables() {
  // Constructed on the first call, so a static initializer of another module may ask for a table
  // before startTables is set.
  static TVectorTables tables;
  return tables;
}
// Built before WinMain like the other module objects.
[[maybe_unused]] TVectorTables& startTables = Tables();

WORD toolOptions = VO_AUTOSNAP | VO_CONFIRM;
WORD displayFlags = VD_DEFAULT;
WORD lockState = 0;
COLORREF markerColor = RGB(255, 0, 0);
BOOL displayDatum = FALSE;

}  // namespace

TChainTable& ChainTable() { return Tables().chains; }
TNodeTable& NodeTable() { return Tables().nodes; }
TPolygonTable& PolygonTable() { return Tables().polygons; }
TChainIndex& ChainIndex() { return Tables().chainIndex; }
TVertexKeyIndex& VertexKeys() { return Tables().keys; }
TPolygonIndex& PolygonIndex() { return Tables().polygonIndex; }
TPickList& PickList() { return Tables().pickList; }
TChain& WorkChain() { return Tables().work; }
TNode& SpareNode() { return Tables().spare; }

TChain* ChainAt(short index) {
  TChainTable& t = ChainTable();
  // The sign is tested before the cast, since WORD(-1) would be 65535. With three chains LastIndex
  // is 2: index 2 gives a pointer, 3 gives nullptr.
  if (index < 0 || t.IsEmpty() || WORD(index) > t.LastIndex()) return nullptr;
  return t.At(WORD(index));
}
TNode* NodeAt(short index) {
  TNodeTable& t = NodeTable();
  if (index < 0 || t.IsEmpty() || WORD(index) > t.LastIndex()) return nullptr;
  return t.At(WORD(index));
}
TPolygon* PolygonAt(short index) {
  TPolygonTable& t = PolygonTable();
  if (index < 0 || t.IsEmpty() || WORD(index) > t.LastIndex()) return nullptr;
  return t.At(WORD(index));
}
WORD ChainCount() { return ChainTable().IsEmpty() ? 0 : WORD(ChainTable().LastIndex() + 1); }
WORD NodeCount() { return NodeTable().IsEmpty() ? 0 : WORD(NodeTable().LastIndex() + 1); }
WORD PolygonCount() { return PolygonTable().IsEmpty() ? 0 : WORD(PolygonTable().LastIndex() + 1); }

short RegisterChain(const TChain& chain) {
  TChainTable& table = ChainTable();
  WORD before = ChainCount();
  WORD last = table.Append(chain);
  if (last != before) return -1;  // the table could not grow
  short index = short(last);
  // Done before keys and node counts are touched, so a failure has only the appended chain to
  // undo.
  if (ChainIndex().Add(TChainRef{WORD(index), WORD(chain.layer)}) == 0xFFFF) {
    table.At(WORD(index))->vertices.Free();
    table.RemoveAt(WORD(index));
    return -1;
  }
  TChain* c = ChainAt(index);
  for (int end = 0; end < 2; ++end) {
    short n = end ? c->end : c->begin;
    TNode* node = NodeAt(n);
    if (!node) continue;
    if (!node->IsHidden()) VertexKeys().Add(TVertexKey{n, node->x, node->y, index});
    // A chain from node 5 to node 8 adds one to each count; one from 5 back to 5 adds one in all.
    if (!end || c->end != c->begin) ++node->slot;
  }
  for (WORD i = 0; i < c->VertexCount(); ++i) {
    const TVertex* v = c->Vertex(i);
    // The -1 in place of a node index tells these keys from those of the end nodes.
    if (!v->IsHidden()) VertexKeys().Add(TVertexKey{-1, v->x, v->y, index});
  }
  return index;
}

short RegisterPolygon(const TPolygon& polygon) {
  WORD before = PolygonCount();
  WORD last = PolygonTable().Append(polygon);
  if (last == 0xFFFF || last != before) return -1;
  PolygonIndex().Add(TPolygonRef{last, WORD(polygon.layer)});
  return short(last);
}

void FreeVectorLayers() {
  // The inner arrays go first, because once the tables are emptied the counts are 0 and the
  // elements can't be reached.
  for (WORD i = 0; i < ChainCount(); ++i) ChainAt(short(i))->vertices.Free();
  for (WORD i = 0; i < PolygonCount(); ++i) PolygonAt(short(i))->sides.Free();
  ChainTable().Free();
  NodeTable().Free();
  PolygonTable().Free();
  ChainIndex().Free();
  VertexKeys().Free();
  PolygonIndex().Free();
}

DWORD SetVectorToolOptions(BOOL set, WORD bits) {
  WORD was = WORD(toolOptions & bits);
  toolOptions = set ? WORD(toolOptions | bits) : WORD(toolOptions & ~bits);
  // With options 3, clearing bit 2 leaves 1 and returns 0x00020002: the bit was set, and it was
  // the one addressed.
  return MAKELONG(was, bits);
}
WORD VectorToolOptions() { return toolOptions; }
BOOL IsVectorEditOpen() { return (toolOptions & VO_EDITOPEN) != 0; }
void SetVectorEditOpen(BOOL open) { SetVectorToolOptions(open, VO_EDITOPEN); }

WORD VectorDisplayFlags() { return displayFlags; }
WORD VectorDisplayFlags(WORD bits) { return WORD(displayFlags & bits); }
void StoreVectorDisplayFlags(WORD flags) { displayFlags = flags; }

WORD& VectorLockState() { return lockState; }
COLORREF& NodeMarkerColor() { return markerColor; }
short ActiveVectorLayer() { return ActiveLayerIndexRef(); }

// Chosen anew at each call, so a switch affects later conversions only; positions already computed
// stay as they are.
short ConversionDatum() { return displayDatum ? Preferences.datum : UserDb.Datum(); }
BOOL UseDisplayDatum(BOOL display) {
  // Returning the old choice lets nested users restore it, as TBaseDatumScope does.
  BOOL was = displayDatum;
  displayDatum = display;
  return was;
}
BOOL UsingDisplayDatum() { return displayDatum; }
