// Substitute pixels for the ends of a segment that lie beyond the west or east side of the frame's
// projected area (where the ground-to-screen conversion gives no pixel). The crossing of the
// segment's geodesic with the frame's edge meridian is found on a local sphere (the mean radius of
// curvature in the meridian at both latitudes, Napier's analogies for the triangle end - edge
// point - crossing); the end is then placed on the screen line through both ends, beyond the
// crossing by its geodesic distance to the crossing in frame pixels.
#pragma once

#include <windows.h>

#include "azulon/records.h"

class TVertex;

class TEdgeClipper {
 public:
  static constexpr int BOUND = 32700;
  // datum: the datum whose ellipsoid the geodesics use (-1: the conversion datum).
  explicit TEdgeClipper(short datum);
  // Gives every end of AB flagged beyond a side a pixel position; an end placed outside the map
  // window gets VS_FAROUTSIDE. Ends without the flag are left alone. FALSE when no frame extent
  // is known (nothing changed).
  BOOL ClipEnds(TVertex& a, TVertex& b);

 private:
  void ClipEnd(TVertex& e, const TVertex& o, double& distance);
  BOOL Crossing(const TVertex& e, const TVertex& o, double* crossing);

  short datum;
  TGeodesic geodesic{};
  double extent[4] = {0, 0, 0, 0};
  double distances[2] = {0, 0};
};
