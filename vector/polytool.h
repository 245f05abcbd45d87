// The polygon tool: a click finds the smallest ring of free chain sides of the active layer around
// the point (from the nearest chain north of it, turning right at every node) and shows it; a right
// click makes it a polygon of the active layer.
// Gaps: only the loaded chains are searched (the chains the display holds).
#pragma once

#include <windows.h>

#include "chain.h"
#include "tool.h"

class TPolygonTool : public TLayerTool {
 public:
  enum { ID = 6110, CURSOR = 9 };
  // State bits: the last side was followed backward, the first side is followed forward, a ring
  // is shown, the search failed.
  enum : WORD { PT_BACKWARD = 1, PT_FORWARD = 2, PT_SHOWN = 4, PT_FAILED = 8 };
  TPolygonTool() : TLayerTool(ID) {}
  void LButtonDown(WORD keys, POINT* point) override;
  void LButtonUp(WORD, POINT*) override {}
  void RButtonDown(WORD, POINT*) override { CreatePolygon(TRUE); }
  // Saves the vector layers (without release).
  void Activate() override;
  // Erases and forgets the ring shown.
  short Command(WORD id) override;
  HCURSOR GetCursor() override { return CursorFromId(CURSOR); }
  // The ring's outline, red and 3 pixels wide, inverting.
  void Paint(HDC dc) override;
  void Reset() override;

  // With confirm and the confirmation option only after "Accept": the ring shown becomes a
  // polygon of the active layer, drawn and stored.
  void CreatePolygon(BOOL confirm);
  WORD State() const { return flags; }
  TPolygon& Ring() { return ring; }

 private:
  BOOL FindReference(const double* ground);
  BOOL RayTest(const TVertex& s, const TVertex& e, const double* ground);
  BOOL WalkRing();
  // The chain leaving node by the sharpest right turn, arriving along chain g: -1 when none.
  short NextChain(short node, short g, BOOL arrivedAtBegin);
  void Forget();

  TPolygon ring;
  DWORD reference = 0;
  short referenceIndex = -1;
  double best = 100.0;
  WORD flags = 0;
  POINT click = {0, 0};
};
