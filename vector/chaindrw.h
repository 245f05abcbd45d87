// Drawing chains and node markers in the map window, and the visibility of a chain's segments.
// Drawing goes to the drawing DC (SetDrawDC) unless a DC is passed.
#pragma once

#include <windows.h>

class TChain;
class TLayer;
class TNode;

// Settles the drawable bits of the chain's points and the chain's hidden flag; ends of visible
// segments beyond a side of the projection get substitute pixels.
void ChainVisibility(TChain& chain);
// Projects every vertex of the chain, then ChainVisibility.
void ProjectChain(TChain& chain);

// The chain as a polyline with the drawing DC's pen (nothing for a begin of -1).
void DrawChain(TChain& chain);
// DrawChain with the layer's line style in the video key colour (removes it from the overlay).
void EraseChain(const TLayer& layer, TChain& chain);
// DrawChain with the layer's style and pen colour.
void DrawChainInLayerPen(const TLayer& layer, TChain& chain);

void DrawNodeMarker(HDC hdc, COLORREF colour, const TNode& node);
void EraseNodeMarker(HDC hdc, const TNode& node);
// One chain end less at the node: its marker redrawn while ends remain, else erased.
void DropNodeEnd(HDC hdc, TNode& node);
// Every node's marker in red.
void DrawNodeMarkers(HDC hdc);

// The vector drawing of one layer (the vector type's layer drawing).
void DrawLayerVectors(DWORD layerAddress, HDC hdc);
// Invalidates a rectangle of the map window.
void InvalidateMapRect(const RECT* rect, BOOL erase);
