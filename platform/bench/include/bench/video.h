// A video output: the picture a board input shows at a clock time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "bench/disc.h"

namespace bench {

class VideoSource {
 public:
  virtual ~VideoSource() = default;
  virtual Picture picture(uint32_t now_ms) = 0;
};

// Colour bars with the input number as white blocks along the bottom (boards' test pattern).
class TestPattern : public VideoSource {
 public:
  explicit TestPattern(int input) : m_input(input) {}
  Picture picture(uint32_t now_ms) override;

 private:
  int m_input;
};

// A disc's picture at the frame a function reports: the input of a player nothing simulates (the
// Dummy player), following whatever knows its frame (the navigation context, in tests). Black while
// the function reports none.
class FollowingSource : public VideoSource {
 public:
  FollowingSource(Disc disc, std::function<std::optional<uint32_t>()> frame)
      : m_disc(std::move(disc)), m_frame(std::move(frame)) {}
  Picture picture(uint32_t now_ms) override;

 private:
  Disc m_disc;
  std::function<std::optional<uint32_t>()> m_frame;
};

}  // namespace bench
