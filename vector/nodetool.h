// Two tools on the existing network of the active layer: node insertion (a chain vertex becomes a
// node by splitting the chain) and chain fusion (the two chains meeting at a node become one).
// Both switch the snap option on while they handle the mouse.
#pragma once

#include <windows.h>

#include "tool.h"

class TNodeInsertTool : public TLayerTool {
 public:
  enum { ID = 6111, CURSOR = 15 };
  TNodeInsertTool() : TLayerTool(ID) {}
  void LButtonDown(WORD keys, POINT* point) override;
  void LButtonUp(WORD, POINT*) override {}
  // The square marker on a chain vertex under the cursor.
  void MouseMove(WORD keys, POINT* point) override;
  void RButtonDown(WORD, POINT*) override {}
  void Activate() override {}
  short Command(WORD) override { return 0; }
  HCURSOR GetCursor() override { return CursorFromId(CURSOR); }
  void Paint(HDC) override {}
  void Reset() override {}
};

class TChainFusionTool : public TLayerTool {
 public:
  enum { ID = 6112, CURSOR = 16 };
  TChainFusionTool() : TLayerTool(ID) {}
  // Fuses at the node, or tells why not (message box).
  void LButtonDown(WORD keys, POINT* point) override;
  void LButtonUp(WORD, POINT*) override {}
  // The circle marker on a fusible node.
  void MouseMove(WORD keys, POINT* point) override;
  void RButtonDown(WORD, POINT*) override {}
  void Activate() override {}
  short Command(WORD) override { return 0; }
  HCURSOR GetCursor() override { return CursorFromId(CURSOR); }
  void Paint(HDC) override {}
  void Reset() override {}

  // A node of the active layer near the point where exactly two chain ends meet, not a chain
  // closed on itself: TRUE, the point moved onto it, and the vertex key indexes of both ends.
  static BOOL CanFuse(POINT* point, LONG* first = nullptr, LONG* second = nullptr);
};
