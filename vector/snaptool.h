// The snapping tools' common part: the snap marker, the rubber band, and the tool that snaps the
// points it is given onto nearby nodes and vertices (the polyline being built is the vector
// module's work chain).
#pragma once

#include <windows.h>

#include "tool.h"

// The inverted marker around a snapped point: a 15 x 15 square, or a circle for a node.
class TSnapMarker {
 public:
  enum : WORD { SM_SHOWN = 1, SM_CIRCLE = 2 };
  static constexpr short NotPlaced = -1000;
  // Draws the marker at the point (hiding it elsewhere first) unless it is shown there already.
  void ShowAt(POINT point, BOOL circle);
  // Draws it again where it was shown (erasing it) / where it was hidden (showing it).
  void Hide();
  void Show();
  // Not placed, not shown (nothing drawn).
  void ResetMarker() {
    x = y = NotPlaced;
    flags = 0;
  }
  BOOL IsShown() const { return (flags & SM_SHOWN) != 0; }

  short x = NotPlaced, y = NotPlaced;
  WORD flags = 0;

 private:
  void Draw();
};
TSnapMarker& SnapMarker();

class TRubberBand {
 public:
  virtual void DrawSegment(POINT start, POINT end, BOOL invert) = 0;
  virtual void DrawSnapped(POINT start, POINT end, BOOL invert) = 0;

 protected:
  ~TRubberBand() = default;
};

// Snap answers.
enum { SN_KEY = 1, SN_POLYLINE = 2, SN_NODE = 4 };
// Rubber band state bit: the last point offered was refused (no ground position).
enum { RB_REFUSED = 1 };

class TSnapTool : public TRubberBand, public TLayerTool {
 public:
  explicit TSnapTool(short id) : TLayerTool(id) {}

  virtual void OnLButtonDown(WORD keys, POINT* point);
  virtual void OnLButtonUp(WORD keys, POINT* point);
  virtual void OnMouseMove(WORD keys, POINT* point);
  virtual void OnRButtonDown(WORD keys, POINT* point) = 0;
  // The polyline projected again; its last vertex starts the rubber band.
  void Reset() override;

  // The tool interface forwards to the operations above.
  void LButtonDown(WORD keys, POINT* point) override { OnLButtonDown(keys, point); }
  void LButtonUp(WORD keys, POINT* point) override { OnLButtonUp(keys, point); }
  void MouseMove(WORD keys, POINT* point) override { OnMouseMove(keys, point); }
  void RButtonDown(WORD keys, POINT* point) override { OnRButtonDown(keys, point); }

  // The polyline vertex (other than except; only from two vertices on) or vertex key nearest to
  // the point in its pick box; the point moves there. SN_KEY (+ SN_NODE for a node key),
  // SN_POLYLINE, or 0. Nothing while the snap option is off.
  static short Snap(POINT* point, BOOL beep, short except);
  // Puts the screen cursor on a map-window point.
  static void MoveCursorTo(POINT point);
  // Appends a vertex to the polyline from the screen (FALSE, refused bit set, when it has no
  // ground position) or from a ground position.
  static BOOL AppendScreenPoint(POINT point);
  static void AppendGroundPoint(POINT point, const double* ground);

  static POINT& Start();
  static POINT& End();
  static WORD& BandState();
};
