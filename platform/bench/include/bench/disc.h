// A videodisc of the bench: its identifier, addressing, last frame and frame pictures, loaded from a
// folder. Pictures are 24-bit RGB, at the size their files have (696 x 470 for the sample disc).
//
// The folder holds "disc.ini":
//   [Disc]    Identifier=Vok00SMP (absent or empty: the disc has none)
//             LastFrame=54000     (frames 1 .. LastFrame)
//             Addressing=frame | timecode
//   [Frames]  <first>[-<last>]=<file>   a 24-bit BMP or a PNG (".png"), relative to the folder
// Frames without a file show a generated picture: grey with the frame number's bits as bars.
// Files are read through the platform's Env.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "winplat/status.h"

namespace bench {

// An RGB picture, 3 bytes a pixel, rows top to bottom.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  bool operator==(const Picture&) const = default;

  static Picture filled(int width, int height, uint8_t r, uint8_t g, uint8_t b);
  const uint8_t* pixel(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

// Reads an uncompressed 24-bit BMP (bottom-up or top-down). Corrupt for anything else.
win::Result<Picture> read_bmp(const std::string& linux_path);
// Reads a PNG of any colour type as RGB (alpha dropped over black). Corrupt when it is not one.
win::Result<Picture> read_png(const std::string& linux_path);
// Writes a 24-bit bottom-up BMP.
win::Status write_bmp(const std::string& linux_path, const Picture& picture);

// Frame numbers and time codes at 30 frames a second: time code = h*1000000 + m*10000 + s*100 + f.
uint32_t frame_to_timecode(uint32_t frame);
// The inverse; a value with minutes, seconds or frames out of range is read as they stand.
uint32_t timecode_to_frame(uint32_t timecode);

constexpr int kFrameWidth = 696;
constexpr int kFrameHeight = 470;

class Disc {
 public:
  Disc() = default;
  // A disc without files: generated pictures only.
  Disc(std::string identifier, uint32_t last_frame, bool time_code);
  // Loads a disc folder. NotFound when disc.ini is missing, Corrupt (naming the key) when a value is
  // bad. Picture files are read when first shown.
  static win::Result<Disc> load(const std::string& folder);

  const std::string& identifier() const { return m_identifier; }
  void set_identifier(std::string id) { m_identifier = std::move(id); }
  uint32_t last_frame() const { return m_last_frame; }
  bool time_code() const { return m_time_code; }
  // The picture of a frame (1 .. last); a generated one when the frame has no file or the file
  // cannot be read.
  Picture picture(uint32_t frame) const;

 private:
  std::string m_folder;
  std::string m_identifier;
  uint32_t m_last_frame = 54000;
  bool m_time_code = false;
  struct Range {
    uint32_t last;
    std::string file;
  };
  std::map<uint32_t, Range> m_files;  // first frame -> range
};

}  // namespace bench
