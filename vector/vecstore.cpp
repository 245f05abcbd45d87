/*
 * Carries nodes, chains and polygons between the tables in memory and their database records.
 * Saving picks out changed elements by their save state and runs each batch as a transaction,
 * which takes write locks unless the records are held exclusively; nodes go before chains, because
 * a chain is linked to its nodes by their record addresses. Loading starts from the two queries,
 * whose owner objects pass on the found records, and a cache from addresses to table indexes lets
 * neighbours share one loaded node or chain. Many helpers work on the database's current record,
 * so the order of their calls matters.
 */
#include "vecstore.h"

#include <cstring>

#include "chaindrw.h"
#include "database.h"
#include "dbconst.h"
#include "dblock.h"
#include "dbsvc.h"
#include "layer.h"
#include "layerlst.h"
#include "spatial.h"
#include "vectoctl.h"
#include "vista/vista.h"

namespace {

const WORD kVectorTypes[9] = {NODE, CHAIN, POLYGON, VECTOR_LOCK, VERTICES_2,
                              VERTICES_4, VERTICES_8, VERTICES_16, VERTICES_62};
constexpr BYTE kSaveBits = TDbItem::DI_NEW | TDbItem::DI_MOVED | TDbItem::DI_RESHAPED;

VS_TASK* T() { return UserDb.Area(); }
short N() { return UserDb.DbNumber(); }

class TLoader : public TSpatialOwner {
 public:
  explicit TLoader(BOOL chains) : chains(chains) {}
  int Found() override {
    if (chains) LoadFoundChain(UserDb);
    else LoadFoundPolygon(UserDb);
    return 1;
  }

 private:
  BOOL chains;
};
TLoader chainLoader(TRUE), polygonLoader(FALSE);
TChainQuery chainQuery(&chainLoader);
TPolygonQuery polygonQuery(&polygonLoader);
TVectorLoadCache loadCache;

void ClearSaveFlags(TDbItem& item) { item.flags &= BYTE(~kSaveBits); }

// The write locks of a transaction, unless the records are held exclusively.
int WriteLocks() {
  if (VectorLockState() & VL_EXCLUSIVE) return 0;
  VS_LOCKREQ locks[9];
  for (int i = 0; i < 9; ++i) locks[i] = VS_LOCKREQ{kVectorTypes[i], 'w'};
  return LockGroupWait(UserDb, 9, locks);
}

// Runs work in transaction n: the work's failing status (the transaction aborted), else the end's.
template <class F>
int InTransaction(int n, F work) {
  if (!UserDb.IsOpen()) return DB_TASKCLOSED;
  int r = BeginTransaction(UserDb, n);
  if (r != 0) return r;
  r = WriteLocks();
  if (r == 0) r = work();
  // VS_LOCKED is tested on its own beside StepFailed, so a lock that was not obtained also aborts.
  // Any other status commits, and the caller gets the status of the commit instead.
  if (StepFailed(r) || r == VS_LOCKED) {
    EndTransaction(UserDb, TRUE);
    return r;
  }
  return EndTransaction(UserDb, FALSE);
}

int Connect(WORD set, DWORD owner, DWORD member) {
  int r = VsOwnerFromAddr(set, owner, T(), N());
  if (r == 0) r = VsSetCur(member, T(), N());
  if (r == 0) r = DbWrite.connect(set, T(), N());
  return r;
}
// Disconnects the record at member from its owner in set; 0 also when it is no member.
int Disconnect(WORD set, DWORD member) {
  int r = VsSetCur(member, T(), N());
  if (r != 0) return r;
  r = VsMemberFromCur(set, T(), N());
  // VS_END here means the record has no owner in the set, which counts as done: a chain may lack a
  // begin or end node.
  if (r == VS_END) return 0;
  if (r == 0) r = VsDisconnect(set, T(), N());
  return r == VS_END ? 0 : r;
}
// Disconnects every member of the owner's set.
int DisconnectAll(WORD set, DWORD owner) {
  // Each disconnect takes away the first member, so the loop asks for the first again until
  // VS_END, which is turned into 0.
  int r = VsOwnerFromAddr(set, owner, T(), N());
  while (r == 0 && (r = VsMemberFirst(set, T(), N())) == 0) r = VsDisconnect(set, T(), N());
  return r == VS_END ? 0 : r;
}
// The optional keys of a new record; keys stored with the record already are passed over.
int StoreKeys(std::initializer_list<WORD> keys) {
  for (WORD key : keys) {
    int r = VsKeyStore(key, T(), N());
    if (r != 0 && r != VS_KEYABSENT && r != VS_BADKEY) return r;
  }
  return 0;
}

DWORD LayerAddress(short layer) {
  const TLayer* l = LayerAt(layer);
  return l ? l->address : 0;
}

// The layer is stored as its database address, since a table index holds only in memory, and the
// cell is the one enclosing the bounding box.
template <class E>
TVectorRecord RecordOf(const E& e, short layer) {
  TVectorRecord rec{};
  TSpatialCell cell = EnclosingCell(e.minLat, e.minLon, e.maxLat, e.maxLon);
  rec.level = cell.level;
  rec.code = cell.code;
  rec.minLat = e.minLat;
  rec.minLon = e.minLon;
  rec.maxLat = e.maxLat;
  rec.maxLon = e.maxLon;
  rec.layer = LayerAddress(layer);
  rec.reserved1 = 0;
  rec.reserved2 = -1;
  return rec;
}

int CreateNodeRecord(TNode& node) {
  TNodeRecord rec{node.lat, node.lon, 0, -1, 0};
  int r = DbWrite.create(NODE, &rec, sizeof rec, T(), N());
  uint32_t address = 0;
  if (r == 0) r = VsCurAddr(&address, T(), N());
  if (r != 0) return r;
  node.address = address;
  ClearSaveFlags(node);
  return 0;
}

// Reads the record first so that fields other than the position are written back unchanged.
int RewriteNodeRecord(TNode& node) {
  TNodeRecord rec;
  int r = VsSetCur(node.address, T(), N());
  if (r == 0) r = VsRecRead(&rec, sizeof rec, T(), N());
  if (r != 0) return r;
  rec.lat = node.lat;
  rec.lon = node.lon;
  r = VsRecWrite(&rec, sizeof rec, T(), N());
  if (r == 0) ClearSaveFlags(node);
  return r;
}

int SaveNodeByState(TNode& node) {
  switch (node.SaveState()) {
    case 1: return CreateNodeRecord(node);
    case 4: return RewriteNodeRecord(node);
    default: return 0;
  }
}

// Splits the vertices over blocks of fixed sizes. With 75 vertices the first block takes 62; the
// 13 left go into a block of 16, with the end mark at points[26]. The chain must have its address
// already, as each block is connected to it.
int WriteVertexBlocks(TChain& chain) {
  WORD total = chain.VertexCount();
  WORD done = 0;
  while (done < total) {
    WORD type = VertexBlockType(WORD(total - done));
    WORD size = VertexBlockSize(type);
    double points[2 * 62] = {};
    WORD n = WORD(total - done < size ? total - done : size);
    for (WORD i = 0; i < n; ++i) {
      const TVertex* v = chain.Vertex(WORD(done + i));
      points[2 * i] = v->lat;
      points[2 * i + 1] = v->lon;
    }
    // A full block has no end mark, so a reader must also stop at the block size.
    if (n < size) points[2 * n] = VERTEX_END_MARK;
    int r = DbWrite.create(type, points, WORD(size * 16), T(), N());
    uint32_t address = 0;
    if (r == 0) r = VsCurAddr(&address, T(), N());
    if (r == 0) r = Connect(CHAIN_VERTICES, chain.address, address);
    if (r != 0) return r;
    for (WORD i = 0; i < n; ++i) {
      TVertex* v = chain.Vertex(WORD(done + i));
      v->address = address;
      v->slot = BYTE(i);
      ClearSaveFlags(*v);
    }
    done = WORD(done + n);
  }
  return 0;
}

int ConnectToNodes(TChain& chain) {
  const TNode* b = NodeAt(chain.begin);
  const TNode* e = NodeAt(chain.end);
  int r = 0;
  // A node without an address has no record yet and is skipped, which is why nodes are saved
  // before their chains.
  if (b && b->address) r = Connect(NODE_CHAINS_FROM, b->address, chain.address);
  if (r == 0 && e && e->address) r = Connect(NODE_CHAINS_TO, e->address, chain.address);
  return r;
}

int CreateChainRecord(TChain& chain) {
  TVectorRecord rec = RecordOf(chain, chain.layer);
  int r = DbWrite.create(CHAIN, &rec, sizeof rec, T(), N());
  if (r == 0) r = StoreKeys({CHAIN_CODE, CHAIN_CELL, CHAIN_LAYER_CELL, CHAIN_LAYER_CODE, CHAIN_LAYER});
  uint32_t address = 0;
  // The address must be read before anything is connected, because Connect changes the current
  // record, and the links to nodes and blocks need it.
  if (r == 0) r = VsCurAddr(&address, T(), N());
  if (r != 0) return r;
  chain.address = address;
  r = ConnectToNodes(chain);
  if (r == 0) r = WriteVertexBlocks(chain);
  if (r == 0) ClearSaveFlags(chain);
  return r;
}

int RewriteChainGeometry(TChain& chain) {
  TVectorRecord rec;
  int r = VsSetCur(chain.address, T(), N());
  if (r == 0) r = VsRecRead(&rec, sizeof rec, T(), N());
  if (r != 0) return r;
  TVectorRecord now = RecordOf(chain, chain.layer);
  now.layer = rec.layer;
  now.reserved3 = rec.reserved3;
  r = VsRecWrite(&now, sizeof now, T(), N());
  if (r == 0) r = VsOwnerFromAddr(CHAIN_VERTICES, chain.address, T(), N());
  WORD next = 0;
  for (int m = r == 0 ? VsMemberFirst(CHAIN_VERTICES, T(), N()) : r; m == 0;
       m = VsMemberNext(CHAIN_VERTICES, T(), N())) {
    uint32_t block = 0;
    WORD type = 0;
    double points[2 * 62];
    if ((r = VsCurAddr(&block, T(), N())) != 0 || (r = VsCurType(&type, T(), N())) != 0) return r;
    WORD size = VertexBlockSize(type);
    if ((r = VsRecRead(points, WORD(size * 16), T(), N())) != 0) return r;
    BOOL changed = FALSE;
    // next runs on across the blocks, so the vertices must be in the same order as the blocks in
    // the set. A moved vertex in slot 3 goes to points[6] and points[7].
    for (; next < chain.VertexCount() && chain.Vertex(next)->address == block; ++next) {
      TVertex* v = chain.Vertex(next);
      if ((v->flags & TDbItem::DI_MOVED) && v->slot < size) {
        points[2 * v->slot] = v->lat;
        points[2 * v->slot + 1] = v->lon;
        changed = TRUE;
      }
      ClearSaveFlags(*v);
    }
    if (changed && (r = VsRecWrite(points, WORD(size * 16), T(), N())) != 0) return r;
  }
  ClearSaveFlags(chain);
  return 0;
}

int DeleteVertexBlocks(DWORD chain) {
  int r = VsOwnerFromAddr(CHAIN_VERTICES, chain, T(), N());
  while (r == 0 && (r = VsMemberFirst(CHAIN_VERTICES, T(), N())) == 0)
    r = DbWrite.disDelete(T(), N());
  return r == VS_END ? 0 : r;
}

// Rewrites the record in place, so the chain's address and its links to polygons stay valid, while
// node links and vertex blocks are made anew. The old ones must be gone first, or the chain would
// hold both.
int RewriteChainStructure(TChain& chain) {
  TVectorRecord rec = RecordOf(chain, chain.layer);
  int r = VsSetCur(chain.address, T(), N());
  if (r == 0) r = VsRecWrite(&rec, sizeof rec, T(), N());
  if (r == 0) r = Disconnect(NODE_CHAINS_FROM, chain.address);
  if (r == 0) r = Disconnect(NODE_CHAINS_TO, chain.address);
  if (r == 0) r = ConnectToNodes(chain);
  if (r == 0) r = DeleteVertexBlocks(chain.address);
  if (r == 0) r = WriteVertexBlocks(chain);
  if (r == 0) ClearSaveFlags(chain);
  return r;
}

// State 1 creates, 4 changes the geometry only, 32 also renews the node links and blocks; any
// other state writes nothing.
int SaveChainByState(TChain& chain) {
  switch (chain.SaveState()) {
    case 1: return CreateChainRecord(chain);
    case 4: return RewriteChainGeometry(chain);
    case 32: return RewriteChainStructure(chain);
    default: return 0;
  }
}

int ConnectSides(short index, TPolygon& polygon) {
  for (WORD s = 0; s < polygon.SideCount(); ++s) {
    const TChain* side = ChainAt(short(polygon.Side(s)));
    if (!side || !side->address) continue;
    // A side counts as B when its sideB names this polygon, otherwise as A, so the chains' side
    // fields must be set before the polygon is saved.
    WORD set = side->sideB == index ? POLYGON_SIDE_B : POLYGON_SIDE_A;
    int r = Connect(set, polygon.address, side->address);
    if (r != 0) return r;
  }
  return 0;
}

// The address of the owner of the current record in set, 0 when none.
DWORD OwnerOf(WORD set, DWORD member) {
  // Moves the current record to the member and then to its owner, so callers must have read what
  // they need beforehand.
  uint32_t address = 0;
  if (VsSetCur(member, T(), N()) != 0) return 0;
  if (VsFindOwner(set, T(), N()) != 0) return 0;
  return VsCurAddr(&address, T(), N()) == 0 ? address : 0;
}

BOOL LayerShown(DWORD layer, short* index) {
  TLayerList* list = CurrentLayerList();
  if (!list || list->SelectionState(layer) != 2) return FALSE;
  *index = FindLayer(layer);
  return *index >= 0;
}

short CachedIndex(TSortedHugeArray<TDbaRef>& cache, DWORD address) {
  if (cache.Search(TDbaRef{-1, address}) == 0xFFFF) return -1;
  return cache.Current()->index;
}

// The node at address through the cache: read, projected and appended when new.
short LoadNode(DWORD address) {
  // Chains that meet at a node get the same table index, because the second request finds the
  // address in the cache.
  short index = CachedIndex(loadCache.nodes, address);
  if (index >= 0) return index;
  TNodeRecord rec;
  if (VsSetCur(address, T(), N()) != 0 || VsRecRead(&rec, sizeof rec, T(), N()) != 0) return -1;
  TNode node;
  node.address = address;
  double g[2] = {rec.lat, rec.lon};
  node.ProjectPoint(g);
  WORD before = NodeCount();
  WORD last = NodeTable().Append(node);
  // Append must give the old count as the new index; anything else is taken as a failure and is
  // not cached.
  if (last != before) return -1;
  loadCache.nodes.Add(TDbaRef{short(last), address});
  return short(last);
}

}  // namespace

WORD VertexBlockSize(WORD type) {
  switch (type) {
    case VERTICES_2: return 2;
    case VERTICES_4: return 4;
    case VERTICES_8: return 8;
    case VERTICES_16: return 16;
    case VERTICES_62: return 62;
    default: return 0;
  }
}

// The limits favour a full smaller block plus a second one over a half-empty larger block: 5
// vertices left take a block of 4 and then one of 2, and 17 take 16 and then 2. From 18 on a block
// of 62 is used.
WORD VertexBlockType(WORD r) {
  if (r >= 18) return VERTICES_62;
  if (r >= 10) return VERTICES_16;
  if (r >= 6) return VERTICES_8;
  if (r >= 4) return VERTICES_4;
  return VERTICES_2;
}

TVectorLoadCache& VectorLoadCache() { return loadCache; }
TChainQuery& VectorChainQuery() { return chainQuery; }
TPolygonQuery& VectorPolygonQuery() { return polygonQuery; }

BOOL LockVectorRecords(char mode) {
  if (VectorLockState() & VL_EXCLUSIVE) return TRUE;
  if (!UserDb.IsOpen()) return FALSE;
  VS_LOCKREQ locks[9];
  for (int i = 0; i < 9; ++i) locks[i] = VS_LOCKREQ{kVectorTypes[i], mode};
  if (VsLockGroup(9, locks, T(), N()) != 0) return FALSE;
  if (mode == 'x') VectorLockState() |= VL_EXCLUSIVE;
  return TRUE;
}

void FreeVectorRecords() {
  if (UserDb.IsOpen())
    for (WORD type : kVectorTypes) VsRecFree(type, T(), N());
  // This drops an exclusive lock too, so callers that took only a read lock test VL_EXCLUSIVE
  // first.
  VectorLockState() &= WORD(~VL_EXCLUSIVE);
}

BOOL LayerHasVectors(DWORD layer) {
  if (!UserDb.IsOpen()) return FALSE;
  // When the lock fails the answer is unknown, and TRUE is given so that the layer is not taken
  // for empty.
  if (!LockVectorRecords('r')) return TRUE;
#pragma pack(push, 1)
  struct {
    DWORD layer, code;
    float box[4];
  } v = {layer, 0, {-91.0f, -181.0f, -91.0f, -181.0f}};
#pragma pack(pop)
  // The search key sorts before the layer's real chains: code 0 and coordinates just below -90 and
  // -180. VS_NOTFOUND is thus normal, and the next key in order is tested; if it carries another
  // layer, this one has no chains.
  int r = VsKeyFind(CHAIN_LAYER_CODE, &v, sizeof v, T(), N());
  if (r == VS_NOTFOUND) r = VsKeyNext(CHAIN_LAYER_CODE, T(), N());
  BOOL found = r == 0 && VsKeyValue(&v, sizeof v, T(), N()) == 0 && v.layer == layer;
  if (!(VectorLockState() & VL_EXCLUSIVE)) FreeVectorRecords();
  return found;
}

int SaveNodes() {
  if (NodeCount() == 0) return 0;
  // One failing element ends the loop and aborts the transaction for the whole batch.
  return InTransaction(TR_SAVE_NODES, [] {
    for (WORD i = 0; i < NodeCount(); ++i)
      if (int r = SaveNodeByState(*NodeAt(short(i)))) return r;
    return 0;
  });
}

int SaveChains() {
  if (ChainCount() == 0) return 0;
  return InTransaction(TR_SAVE_CHAINS, [] {
    for (WORD i = 0; i < ChainCount(); ++i)
      if (int r = SaveChainByState(*ChainAt(short(i)))) return r;
    return 0;
  });
}

int SaveVectorLayers(BOOL release) {
  TBaseDatumScope datum;
  int r = SaveNodes();
  if (r == 0) r = SaveChains();
  // Nothing is released while something is left unsaved.
  if (release && r == 0) FreeVectorLayers();
  return r;
}

int SaveNewNode(short index) {
  TNode* node = NodeAt(index);
  if (!node) return VS_BADARG;
  return InTransaction(TR_SAVE_NODE, [node] { return CreateNodeRecord(*node); });
}

int SaveNewChain(short index) {
  TChain* chain = ChainAt(index);
  if (!chain) return VS_BADARG;
  return InTransaction(TR_SAVE_CHAIN, [chain] {
    // End nodes that are new get their records in the same transaction, so the chain can be linked
    // to them, and a failure undoes both.
    for (short n : {chain->begin, chain->end}) {
      TNode* node = NodeAt(n);
      if (node)
        if (int r = SaveNodeByState(*node)) return r;
    }
    return CreateChainRecord(*chain);
  });
}

int AddPolygonRecord(short index) {
  TPolygon* polygon = PolygonAt(index);
  if (!polygon) return VS_BADARG;
  return InTransaction(TR_ADD_POLYGON, [polygon, index] {
    TVectorRecord rec = RecordOf(*polygon, polygon->layer);
    int r = DbWrite.create(POLYGON, &rec, sizeof rec, T(), N());
    if (r == 0)
      r = StoreKeys({POLYGON_CODE, POLYGON_CELL, POLYGON_LAYER_CELL, POLYGON_LAYER_CODE, POLYGON_LAYER});
    uint32_t address = 0;
    if (r == 0) r = VsCurAddr(&address, T(), N());
    if (r != 0) return r;
    polygon->address = address;
    r = ConnectSides(index, *polygon);
    if (r == 0) ClearSaveFlags(*polygon);
    return r;
  });
}

int DeleteChainRecord(short index) {
  TChain* chain = ChainAt(index);
  if (!chain) return VS_BADARG;
  if (chain->address) {
    int r = InTransaction(TR_DELETE_CHAIN, [chain] {
      int r = Disconnect(NODE_CHAINS_FROM, chain->address);
      if (r == 0) r = Disconnect(NODE_CHAINS_TO, chain->address);
      if (r == 0) r = DeleteVertexBlocks(chain->address);
      if (r == 0) r = VsSetCur(chain->address, T(), N());
      if (r == 0) r = DbWrite.disDelete(T(), N());
      return r;
    });
    if (r != 0) return r;
  }
  // The entry stays in the table, so the indexes of other chains remain valid; the assignment also
  // drops pending save flags.
  chain->flags = TDbItem::DI_HIDDEN;
  return 0;
}

int DeletePolygonRecord(short index) {
  TPolygon* polygon = PolygonAt(index);
  if (!polygon) return VS_BADARG;
  // Without a record there is nothing to delete, and 0 lets the caller go on to drop the polygon
  // from memory.
  if (!polygon->address) return 0;
  DWORD address = polygon->address;
  return InTransaction(TR_DELETE_POLYGON, [address] {
    int r = DisconnectAll(POLYGON_SIDE_A, address);
    if (r == 0) r = DisconnectAll(POLYGON_SIDE_B, address);
    if (r == 0) r = DisconnectAll(POLYGON_POLYGONS, address);
    if (r == 0) r = Disconnect(POLYGON_POLYGONS, address);
    if (r == 0) r = VsSetCur(address, T(), N());
    if (r == 0) r = DbWrite.disDelete(T(), N());
    return r;
  });
}

int RewritePolygon(short index) {
  TPolygon* polygon = PolygonAt(index);
  if (!polygon || !polygon->address) return VS_BADARG;
  return InTransaction(TR_REWRITE_POLYGON, [polygon, index] {
    // The side links are dropped and made again from the side list. The stored record is read so
    // that its layer and reserved fields survive; cell and box are replaced.
    int r = DisconnectAll(POLYGON_SIDE_A, polygon->address);
    if (r == 0) r = DisconnectAll(POLYGON_SIDE_B, polygon->address);
    TVectorRecord rec;
    if (r == 0) r = VsSetCur(polygon->address, T(), N());
    if (r == 0) r = VsRecRead(&rec, sizeof rec, T(), N());
    if (r != 0) return r;
    TVectorRecord now = RecordOf(*polygon, polygon->layer);
    rec.level = now.level;
    rec.code = now.code;
    rec.minLat = now.minLat;
    rec.minLon = now.minLon;
    rec.maxLat = now.maxLat;
    rec.maxLon = now.maxLon;
    r = VsRecWrite(&rec, sizeof rec, T(), N());
    if (r == 0) r = ConnectSides(index, *polygon);
    return r;
  });
}

// The new chain takes over the old one's polygons on both sides. A B side is followed from begin
// to end and an A side backwards, so the new part goes after the old one for B and before it for
// A. Splitting 7 into 7 and 12 turns the sides 4, 7, 9 into 4, 12, 7, 9 for A and 4, 7, 12, 9 for
// B.
int RelinkSplitChain(short newChain, short oldChain) {
  TChain* added = ChainAt(newChain);
  TChain* old = ChainAt(oldChain);
  if (!added || !old) return VS_BADARG;
  int result = 0;
  for (int pass = 0; pass < 2; ++pass) {
    short p = pass == 0 ? old->sideA : old->sideB;
    TPolygon* polygon = PolygonAt(p);
    if (!polygon) continue;
    (pass == 0 ? added->sideA : added->sideB) = p;
    for (WORD s = 0; s < polygon->SideCount(); ++s) {
      if (polygon->Side(s) != WORD(oldChain)) continue;
      polygon->sides.InsertAt(WORD(newChain), WORD(pass == 0 ? s : s + 1));
      break;
    }
    polygon->ComputeBox();
    // A failure does not stop the second side; the later failing status is returned. The new chain
    // must be saved already, as ConnectSides passes over sides without an address.
    if (int r = RewritePolygon(p)) result = r;
  }
  return result;
}

// Works on the current record and reads it before OwnerOf moves away from it. A chain on a layer
// that is not shown gives -1.
short LoadFoundChain(TDatabase&) {
  TVectorRecord rec;
  uint32_t address = 0;
  if (VsRecRead(&rec, sizeof rec, T(), N()) != 0 || VsCurAddr(&address, T(), N()) != 0) return -1;
  short layer;
  if (!LayerShown(rec.layer, &layer)) return -1;
  TChain chain;
  chain.address = address;
  chain.layer = layer;
  DWORD b = OwnerOf(NODE_CHAINS_FROM, address);
  DWORD e = OwnerOf(NODE_CHAINS_TO, address);
  chain.begin = b ? LoadNode(b) : short(-1);
  chain.end = e ? LoadNode(e) : short(-1);
  int r = VsOwnerFromAddr(CHAIN_VERTICES, address, T(), N());
  for (int m = r == 0 ? VsMemberFirst(CHAIN_VERTICES, T(), N()) : r; m == 0;
       m = VsMemberNext(CHAIN_VERTICES, T(), N())) {
    uint32_t block = 0;
    WORD type = 0;
    double points[2 * 62];
    if (VsCurAddr(&block, T(), N()) != 0 || VsCurType(&type, T(), N()) != 0) break;
    WORD size = VertexBlockSize(type);
    if (size == 0 || VsRecRead(points, WORD(size * 16), T(), N()) != 0) break;
    for (WORD i = 0; i < size && points[2 * i] != VERTEX_END_MARK; ++i) {
      TVertex v;
      v.address = block;
      v.slot = BYTE(i);
      v.ProjectPoint(points + 2 * i);
      chain.vertices.Append(v);
    }
  }
  ChainVisibility(chain);
  DrawChain(chain);
  chain.minLat = rec.minLat;
  chain.minLon = rec.minLon;
  chain.maxLat = rec.maxLat;
  chain.maxLon = rec.maxLon;
  return RegisterChain(chain);
}

// A chain between two polygons is loaded once; the second polygon gets the index from the cache
// and only sets its own side.
short LoadChainByAddress(TDatabase& document, DWORD address) {
  short index = CachedIndex(loadCache.chains, address);
  if (index >= 0) return index;
  if (VsSetCur(address, T(), N()) != 0) return -1;
  index = LoadFoundChain(document);
  if (index >= 0) loadCache.chains.Add(TDbaRef{index, address});
  return index;
}

short LoadFoundPolygon(TDatabase& document) {
  TVectorRecord rec;
  uint32_t address = 0;
  if (VsRecRead(&rec, sizeof rec, T(), N()) != 0 || VsCurAddr(&address, T(), N()) != 0) return -1;
  TPolygon polygon;
  short layer;
  if (!LayerShown(rec.layer, &layer)) return -1;
  polygon.address = address;
  polygon.layer = layer;
  polygon.minLat = rec.minLat;
  polygon.minLon = rec.minLon;
  polygon.maxLat = rec.maxLat;
  polygon.maxLon = rec.maxLon;
  // The index the polygon will get when it is registered at the end; the sides are marked with it
  // before that.
  short self = short(PolygonCount());

  // Both side sets with each member's end nodes.
  struct TSide {
    DWORD chain, begin, end;
  };
  THugeArray<TSide> sets[2] = {THugeArray<TSide>(10), THugeArray<TSide>(10)};  // A, B
  for (int s = 0; s < 2; ++s) {
    WORD set = s ? POLYGON_SIDE_B : POLYGON_SIDE_A;
    uint32_t member = 0;
    int r = VsOwnerFromAddr(set, address, T(), N());
    for (int m = r == 0 ? VsMemberFirst(set, T(), N()) : r; m == 0; m = VsMemberNext(set, T(), N())) {
      if (VsMemberAddr(set, &member, T(), N()) != 0) break;
      sets[s].Append(TSide{member, 0, 0});
    }
    // The end nodes are looked up only after the walk over the set, because OwnerOf moves the
    // current record.
    WORD n = sets[s].IsEmpty() ? 0 : WORD(sets[s].LastIndex() + 1);
    for (WORD i = 0; i < n; ++i) {
      TSide* side = sets[s].At(i);
      side->begin = OwnerOf(NODE_CHAINS_FROM, side->chain);
      side->end = OwnerOf(NODE_CHAINS_TO, side->chain);
    }
  }
  WORD count[2], next[2] = {0, 0};
  for (int s = 0; s < 2; ++s) count[s] = sets[s].IsEmpty() ? 0 : WORD(sets[s].LastIndex() + 1);
  if (count[1]) polygon.orientation |= TPolygon::PO_FORWARD;

  // Merge into ring order.
  DWORD at = 0;
  int from = count[1] ? 1 : 0;
  // B sides run from begin to end, A sides from end to begin, and at is the node reached. With B
  // sides 10 to 20 and 30 to 10 and an A side stored as 30 to 20, the first B reaches 20; the next
  // B begins at 30, so the A side is taken and reaches 30, then the last B closes at 10. When one
  // list runs out, the other supplies the rest.
  while (next[0] < count[0] || next[1] < count[1]) {
    if (next[0] < count[0] && next[1] < count[1] && !(next[0] == 0 && next[1] == 0))
      from = sets[1].At(next[1])->begin == at ? 1 : 0;
    else if (next[from] >= count[from])
      from = 1 - from;
    const TSide side = *sets[from].At(next[from]++);
    at = from ? side.end : side.begin;
    short chain = LoadChainByAddress(document, side.chain);
    TChain* c = ChainAt(chain);
    if (!c) continue;
    (from ? c->sideB : c->sideA) = self;
    polygon.sides.Append(WORD(chain));
  }
  return RegisterPolygon(polygon);
}

void RebuildNodeCache(TDatabase&) {
  loadCache.nodes.Free();
  for (WORD i = 0; i < NodeCount(); ++i) {
    const TNode* n = NodeAt(short(i));
    // Nodes without a record have no address to be found by and are left out.
    if (n->address) loadCache.nodes.Add(TDbaRef{short(i), n->address});
  }
}
