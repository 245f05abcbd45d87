/*
 * Detaches a chain or polygon from the elements that refer to it and marks it hidden, leaving its
 * table slot so that other indexes stay valid. Both functions do nothing for an unknown index.
 */
#include "vecremove.h"

#include "cartownd.h"
#include "chaindrw.h"
#include "layer.h"
#include "vectoctl.h"

void RemoveChainFromDisplay(short index, short layer) {
  TChain* chain = ChainAt(index);
  if (!chain) return;
  HDC hdc = CartoWnd ? CartoWnd->GetOwnDC() : 0;
  if (const TLayer* l = LayerAt(layer)) {
    HDC previous = SetDrawDC(hdc ? hdc : GetDrawDC());
    EraseChain(*l, *chain);
    SetDrawDC(previous);
  }
  for (int end = 0; end < 2; ++end) {
    short n = end ? chain->end : chain->begin;
    // A chain closed on one node gives up a single end there.
    if (end && chain->end == chain->begin) break;
    if (TNode* node = NodeAt(n)) DropNodeEnd(hdc, *node);
  }
  // Every key of the chain.
  TVertexKeyIndex& keys = VertexKeys();
  // Runs backwards because RemoveAt moves the later entries down, which would make a forward loop
  // skip one.
  for (LONG i = keys.IsEmpty() ? -1 : keys.LastIndex(); i >= 0; --i) {
    const TVertexKey* k = keys.First() + i;
    if (k->chain == index) keys.RemoveAt(i);
  }
  chain->SetFlags(TDbItem::DI_HIDDEN, TRUE);
}

void ForgetPolygon(short index) {
  TPolygon* polygon = PolygonAt(index);
  if (!polygon) return;
  for (WORD s = 0; s < polygon->SideCount(); ++s) {
    TChain* side = ChainAt(short(polygon->Side(s)));
    if (!side) continue;
    // Both references are tested, since a chain can have the same polygon on either side.
    if (side->sideA == index) side->sideA = -1;
    if (side->sideB == index) side->sideB = -1;
  }
  polygon->sides.Free();
  polygon->flags = TDbItem::DI_HIDDEN;
}
