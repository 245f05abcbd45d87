// The program-wide tables of the vector layer and its option and display words. Elements live in
// the tables by value and name one another by index; indexes stay valid until the tables are
// emptied (FreeVectorLayers).
#pragma once

#include <windows.h>

#include "chain.h"
#include "hugearr.h"
#include "veckeys.h"
#include "vertex.h"

using TChainTable = THugeArray<TChain>;
using TNodeTable = THugeArray<TNode>;
using TPolygonTable = THugeArray<TPolygon>;
using TChainIndex = TSortedHugeArray<TChainRef>;
using TPolygonIndex = TSortedHugeArray<TPolygonRef>;
using TVertexKeyIndex = TLongSortedArray<TVertexKey>;
using TPickList = TSortedHugeArray<TPickItem>;

TChainTable& ChainTable();
TNodeTable& NodeTable();
TPolygonTable& PolygonTable();
TChainIndex& ChainIndex();
TVertexKeyIndex& VertexKeys();
TPolygonIndex& PolygonIndex();
TPickList& PickList();
// The digitizing (and measuring) work chain and the spare node of the editing tools.
TChain& WorkChain();
TNode& SpareNode();

// Elements by index: nullptr for -1 or beyond the last.
TChain* ChainAt(short index);
TNode* NodeAt(short index);
TPolygon* PolygonAt(short index);
// Count of a table (0 when empty).
WORD ChainCount();
WORD NodeCount();
WORD PolygonCount();

// Appends a chain to the chain table and the chain index, with vertex keys for its points that
// are not hidden, and counts its ends at its nodes (once for a chain closed on one node). The new
// table index, -1 when a table cannot grow (nothing added then).
short RegisterChain(const TChain& chain);
// Appends a polygon to the polygon table and index: its index, -1 when they cannot grow.
short RegisterPolygon(const TPolygon& polygon);

// Frees every chain's vertices and polygon's sides, then empties the chain, node and polygon
// tables and the three indexes (the layer table and the pick list stay).
void FreeVectorLayers();

// Vector tool options.
enum { VO_AUTOSNAP = 1, VO_CONFIRM = 2, VO_EDITOPEN = 4 };
// Sets (set != 0) or clears bits: previous state of the bits in the low word, bits in the high.
DWORD SetVectorToolOptions(BOOL set, WORD bits);
WORD VectorToolOptions();
BOOL IsVectorEditOpen();
void SetVectorEditOpen(BOOL open);

// Display flags.
enum { VD_SHOWN = 1, VD_NODES = 2, VD_PATTERNS = 4, VD_DEFAULT = 5 };
// The display flags, and the given bits of them.
WORD VectorDisplayFlags();
WORD VectorDisplayFlags(WORD bits);
// Raw store of the display flags (SetVectorDisplayFlags in vecsel.h tells the menus).
void StoreVectorDisplayFlags(WORD flags);

// Lock state bit 1: the vector record types are held exclusively.
enum { VL_EXCLUSIVE = 1 };
WORD& VectorLockState();
COLORREF& NodeMarkerColor();
// The active layer of editing (layer table index, -1 none) is the layer table's.
short ActiveVectorLayer();

// The datum every vertex conversion uses: the user base's, or the display datum of the
// preferences while a measuring tool is current.
short ConversionDatum();
// TRUE: the display datum; FALSE: the user base's. The previous choice.
BOOL UseDisplayDatum(BOOL display);
BOOL UsingDisplayDatum();
// For loading and saving: the user base's datum while the object lives, the previous choice after.
class TBaseDatumScope {
 public:
  TBaseDatumScope() : was(UseDisplayDatum(FALSE)) {}
  ~TBaseDatumScope() { UseDisplayDatum(was); }
  TBaseDatumScope(const TBaseDatumScope&) = delete;
  TBaseDatumScope& operator=(const TBaseDatumScope&) = delete;

 private:
  BOOL was;
};
