// A video output: the picture a board input shows at a clock time.
#pragma once

#include <cstdint>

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

}  // namespace bench
