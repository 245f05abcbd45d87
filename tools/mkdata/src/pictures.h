// The sample BMP pictures of the install folder: six 32 x 32 pictograms of 16 colours (EGLISE,
// PONT, TOUR, CAMPING, PHARE, GARE), GRAND.BMP (64 x 64, 256 colours) and VUE2.BMP (a 320 x 240
// landscape of 256 colours).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tree.h"

namespace mkdata {

// File name -> BMP bytes, in a fixed order.
std::vector<std::pair<std::string, Bytes>> sample_pictures();

}  // namespace mkdata
