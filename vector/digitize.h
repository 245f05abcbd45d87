// The digitizing tool: new chains of the active layer drawn click by click in the vector module's
// work chain, cut where they cross themselves or meet the existing network, and stored as chains
// with their nodes.
#pragma once

#include <windows.h>

#include "snaptool.h"

class TChain;

class TDigitizeTool : public TSnapTool {
 public:
  enum { ID = 6107, CURSOR = 11 };
  TDigitizeTool() : TSnapTool(ID) {}

  void DrawSegment(POINT start, POINT end, BOOL invert) override;
  void DrawSnapped(POINT start, POINT end, BOOL invert) override;
  void OnLButtonDown(WORD keys, POINT* point) override;
  void OnLButtonUp(WORD keys, POINT* point) override;
  void OnRButtonDown(WORD keys, POINT* point) override;
  void Activate() override;
  short Command(WORD id) override;
  void Paint(HDC dc) override;
  // A new frame: the polyline's start anchored on the network, then projected again.
  void Reset() override;
  HCURSOR GetCursor() override { return CursorFromId(CURSOR); }

  // Ends the polyline: with confirm and the confirmation option, only after "Accept" (a refusal
  // drops it). The pieces are stored as new chains of the active layer. Nothing with fewer than
  // two vertices.
  static void Finish(BOOL confirm);

 private:
  static void SplitAtCrossings();
  static void StoreChains(TChain& piece);
};
