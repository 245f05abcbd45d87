// The frame pictures of the sample disc, 696 x 470, 24-bit.
//
// Outside the calibration rectangle (40, 20)-(656, 450) a frame is black, with the disc identifier
// and frame number in the top border and the scale, theme and centre in the bottom one. Inside, a
// synthetic territory drawn north-up around the frame's grid node: relief shading (with contours
// every 20 m on the topographic theme), a lake, a river, two roads, a graticule every 0.005 degree
// with its labels, and place markers named after LIEUX.TOP; paper colours for theme 0, greens for
// theme 1. The frame number stands large in a white box framed in black whose top-left corner is
// (44, 24) and whose size is 8 pixels more than the number drawn at 6 times the font size.
//
// The drawing's transform is its own, not the geodesy library's: local east and north at the frame
// centre, pixel (348, 235), over the GRS80 meridian and prime-vertical radii at the centre latitude,
// with d / 616 metres a pixel across and 0.75 d / 430 down, d = denominator x format x 0.01905 m.
// Frame 1000 is grey (128, 128, 128) all over, with black crosses (arms of 15 pixels) at the five
// calibration points (40,20), (656,20), (40,450), (656,450), (348,235), labelled 1 to 5.
#pragma once

#include "image.h"
#include "sample_index.h"

namespace mkdata {

constexpr int kFrameWidth = 696, kFrameHeight = 470;
constexpr int kCalLeft = 40, kCalTop = 20, kCalRight = 656, kCalBottom = 450;
constexpr int kCentreX = 348, kCentreY = 235;

Image render_frame(const SampleFrame& frame);
Image render_calibration_frame();

}  // namespace mkdata
