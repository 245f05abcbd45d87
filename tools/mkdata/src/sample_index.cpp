/*
 * Expands the run lists of a fixed cell table into disc frames, each with its grid node and centre
 * position. The walk that emits the frames and grid_size, which only measures, read the lists by
 * the same rules and must change together.
 */
#include "sample_index.h"

#include <algorithm>

namespace mkdata {

// Frame numbers must not overlap: the first cell has 3 x 4 frames, 1 to 12, so the second starts
// at 13.
const std::vector<SampleCell>& sample_cells() {
  static const std::vector<SampleCell> cells = {
      {3, 2.0, 0, 1, 1, 50000, 46.789, -71.222, 0.011, 0.022, 1, {3, 4, 0, 5555}},
      {4, 2.0, 0, 1, 1, 20000, 46.7945, -71.218, 0.0045, 0.009, 13, {2, 5, 0, 2, 2, -1, 2, 0, 5555}},
      {4, 2.0, 1, 1, 1, 20000, 46.7975, -71.2035, 0.0045, 0.009, 101, {2, 2, 0, 5555}},
  };
  return cells;
}

namespace {

// Calls f(row, column, offset) for every frame of the run list, in frame order.
template <typename F>
void walk(const SampleCell& c, F f) {
  int row = 0, offset = 0;
  size_t i = 0;
  while (i < c.runs.size() && c.runs[i] != 5555) {
    int rows = c.runs[i++];
    size_t entries = i;
    while (i < c.runs.size() && c.runs[i] != 0) ++i;
    for (int r = 0; r < rows; ++r, ++row) {
      int column = 0;
      for (size_t e = entries; e < i; ++e) {
        int n = c.runs[e];
        for (int k = 0; k < n; ++k) f(row, column++, offset++);
        // A gap moves the column but uses no frame number: 2, -1, 2 puts four consecutive frames
        // in columns 0, 1, 3 and 4.
        if (n < 0) column += -n;
      }
    }
    ++i;  // the group's 0
  }
}

}  // namespace

std::vector<SampleFrame> sample_frames() {
  std::vector<SampleFrame> frames;
  for (const SampleCell& c : sample_cells())
    walk(c, [&](int row, int column, int offset) {
      // The pointer refers to an element of the static table, so it outlives the returned list.
      frames.push_back({uint32_t(c.base_frame + offset), &c, row, column, c.lat0_deg + row * c.dlat_deg,
                        c.lon0_deg + column * c.dlon_deg});
    });
  std::sort(frames.begin(), frames.end(),
            [](const SampleFrame& a, const SampleFrame& b) { return a.frame < b.frame; });
  return frames;
}

void grid_size(const SampleCell& c, int& rows, int& columns) {
  rows = 0;
  columns = 0;
  size_t i = 0;
  while (i < c.runs.size() && c.runs[i] != 5555) {
    rows += c.runs[i++];
    int width = 0;
    for (; i < c.runs.size() && c.runs[i] != 0; ++i) width += c.runs[i] < 0 ? -c.runs[i] : c.runs[i];
    columns = std::max(columns, width);
    ++i;
  }
}

SampleBox cell_box(const SampleCell& c) {
  int rows, columns;
  grid_size(c, rows, columns);
  // Nodes are frame centres, so four rows span only three steps between the outermost ones.
  return {c.lat0_deg - c.dlat_deg / 2, c.lat0_deg + (rows - 1) * c.dlat_deg + c.dlat_deg / 2,
          c.lon0_deg - c.dlon_deg / 2, c.lon0_deg + (columns - 1) * c.dlon_deg + c.dlon_deg / 2};
}

}  // namespace mkdata
