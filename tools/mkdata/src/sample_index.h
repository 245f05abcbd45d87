// The sample navigation index and its disc: one description from which the cell table and the
// frame pictures are both made, so that cells, cell boxes and frames cannot disagree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

struct SampleCell {
  int code;             // scale code
  double format;        // frame format
  int theme;
  int cell;             // cell number
  int datum;            // geodesy datum number
  int denominator;      // scale 1:denominator
  double lat0_deg, lon0_deg;    // centre of the grid's row 0, column 0 (the south-west node)
  double dlat_deg, dlon_deg;    // grid steps
  int base_frame;
  std::vector<int> runs;        // row groups: row count, entries (>0 frames, <0 places without), 0; 5555 ends
};

// One frame of the disc with the grid node it shows.
struct SampleFrame {
  uint32_t frame;
  const SampleCell* cell;
  int row, column;
  double lat_deg, lon_deg;  // the frame's centre
};

struct SampleBox {
  double south, north, west, east;
};

const std::string kDiscId = "Vok00SMP";
const std::string kIndexName = "CDNSMP";
constexpr uint32_t kDiscLastFrame = 54000;
constexpr uint32_t kCalibrationFrame = 1000;

const std::vector<SampleCell>& sample_cells();
// Every map frame of the disc, in frame order.
std::vector<SampleFrame> sample_frames();
// Rows and columns the run list covers (its widest row).
void grid_size(const SampleCell& cell, int& rows, int& columns);
// The grid's extent plus half a step all round.
SampleBox cell_box(const SampleCell& cell);

}  // namespace mkdata
