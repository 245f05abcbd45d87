// Vertices and nodes of the vector layer: a ground position (latitude, longitude in degrees, in the
// conversion datum) and the screen position in the map window of the frame shown.
#pragma once

#include <windows.h>

#include "dbitem.h"

// Vertex state bits.
enum : BYTE {
  VS_BEYONDEAST = 0x01,   // beyond the east side of the projected area (ground-to-screen flag 4)
  VS_BEYONDWEST = 0x02,   // beyond the west side (flag 2)
  VS_BEYONDSIDE = 0x03,
  VS_NOGROUND = 0x04,     // screen-to-ground found no ground position
  VS_DRAWABLE = 0x08,     // takes part in at least one visible segment
  VS_FAROUTSIDE = 0x10,   // screen position outside (-4000, -4000)-(4000, 4000)
};
constexpr int FAR_LIMIT = 4000;

class TVertex : public TDbItem {
 public:
  TVertex() = default;
  // A new vertex at the screen point, converted to ground in datum (-1: the conversion datum).
  // State VS_NOGROUND when there is no ground position there, else VS_DRAWABLE.
  TVertex(POINT point, short datum);

  // Sets the screen position, converts it to ground in the conversion datum, and marks it
  // drawable.
  void SetScreenPoint(POINT point);
  // The screen position from the ground position: hidden when outside the frame or beyond a side
  // of the projected area (the screen position then stays as it was).
  void Project();
  // Takes the latitude/longitude pair and projects it.
  void ProjectPoint(const double* ground);
  // 0 when both have the same screen point, else -1.
  int SamePosition(const TVertex& other) const { return (x == other.x && y == other.y) ? 0 : -1; }

  POINT Point() const { return POINT{x, y}; }
  BOOL IsHidden() const { return (flags & DI_HIDDEN) != 0; }
  BOOL TestState(BYTE bits) const { return (state & bits) != 0; }

  short x = 0, y = 0;
  double lat = 0.0, lon = 0.0;
  BYTE state = 0;
  BYTE slot = 0;  // chain vertex: place in its vertex block; node: count of chain ends
};

// A node: the slot byte counts the chain ends attached to it.
class TNode : public TVertex {
 public:
  TNode() = default;
  TNode(POINT point, BYTE count) : TVertex(point, -1) { slot = count; }
  explicit TNode(const TVertex& v) : TVertex(v) { slot = 1; }
  void Copy(const TNode& other) { *this = other; }
  BYTE EndCount() const { return slot; }
};
