// Discs, their pictures and 24-bit BMP files.
#include "bench/disc.h"
#include "bench/video.h"

#include <png.h>

#include <cstring>
#include <memory>

#include "winplat/env.h"
#include "winplat/profile.h"

namespace bench {
namespace {

// Turns disc frames and BMP or PNG files into pictures, and back into BMP. A Picture holds packed
// RGB rows from the top down, so both readers convert to that layout and write_bmp converts from
// it. Disc::load reads disc.ini into a map of frame ranges keyed by first frame; Disc::picture
// looks a frame up there, reads its file, and draws the frame number as bars when no file serves.
// FollowingSource gets its frame number from a callback and asks the disc for it, while
// TestPattern draws without a disc.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Grey with the frame number's 17 bits as black or white bars along the middle.
Picture generated(uint32_t frame) {
  Picture p = Picture::filled(kFrameWidth, kFrameHeight, 96, 96, 96);
  int bar = kFrameWidth / 17;
  for (int bit = 0; bit < 17; ++bit) {
    // The highest bit is leftmost: frame 5 lights bars 14 and 16, counted from 0. Bits above the
    // 17th do not show.
    uint8_t v = (frame >> (16 - bit)) & 1 ? 255 : 0;
    for (int y = kFrameHeight / 3; y < 2 * kFrameHeight / 3; ++y)
      for (int x = bit * bar; x < (bit + 1) * bar - 2; ++x) {
        uint8_t* px = &p.rgb[(size_t(y) * kFrameWidth + size_t(x)) * 3];
        px[0] = px[1] = px[2] = v;
      }
  }
  return p;
}

bool parse_u32(const std::string& s, uint32_t* out) {
  // Nine digits give at most 999999999, so the sum below cannot overflow 32 bits. On failure *out
  // keeps its old value.
  if (s.empty() || s.size() > 9) return false;
  uint32_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + uint32_t(c - '0');
  }
  *out = v;
  return true;
}

}  // namespace

Picture Picture::filled(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  Picture p;
  p.width = width;
  p.height = height;
  p.rgb.resize(size_t(width) * size_t(height) * 3);
  for (size_t i = 0; i < p.rgb.size(); i += 3) {
    p.rgb[i] = r;
    p.rgb[i + 1] = g;
    p.rgb[i + 2] = b;
  }
  return p;
}

win::Result<Picture> read_bmp(const std::string& path) {
  auto file = win::env().open(path, win::EnvOpen::Read);
  if (!file) return file.status();
  auto size = (*file)->size();
  if (!size) return size.status();
  // 54 bytes are the file header and the 40-byte info header, which keeps the fixed offsets read
  // below in bounds. The upper limit is tested before the buffer is allocated.
  if (*size < 54 || *size > (64u << 20)) return win::Status(win::Error::Corrupt, path + ": not a BMP");
  std::vector<uint8_t> b(*size);
  auto got = (*file)->read_at(0, b.data(), b.size());
  if (!got) return got.status();
  if (*got != b.size() || b[0] != 'B' || b[1] != 'M') return win::Status(win::Error::Corrupt, path + ": not a BMP");
  uint32_t offset = le32(&b[10]);
  uint32_t header = le32(&b[14]);
  int32_t w = int32_t(le32(&b[18]));
  int32_t h = int32_t(le32(&b[22]));
  // The height may be negative, which marks rows stored top down. Bounding it here also makes the
  // negation below free of overflow.
  if (header < 40 || le16(&b[26]) != 1 || le16(&b[28]) != 24 || le32(&b[30]) != 0 || w <= 0 ||
      w > 8192 || h == 0 || h > 8192 || h < -8192)
    return win::Status(win::Error::Corrupt, path + ": not an uncompressed 24-bit BMP");
  bool top_down = h < 0;
  int rows = top_down ? -h : h;
  // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, stored as 16.
  size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
  // The offset is tested first because the unsigned subtraction would wrap if it lay past the end.
  if (offset > b.size() || b.size() - offset < stride * size_t(rows))
    return win::Status(win::Error::Corrupt, path + ": short pixel data");
  Picture p;
  p.width = w;
  p.height = rows;
  p.rgb.resize(size_t(w) * size_t(rows) * 3);
  for (int y = 0; y < rows; ++y) {
    // Bottom-up files store the last row first, so row 0 of the picture comes from stored row rows
    // - 1.
    const uint8_t* src = &b[offset + stride * size_t(top_down ? y : rows - 1 - y)];
    uint8_t* dst = &p.rgb[size_t(y) * size_t(w) * 3];
    for (int x = 0; x < w; ++x) {
      // BMP stores blue, green, red; swapping the outer two gives RGB.
      dst[x * 3] = src[x * 3 + 2];
      dst[x * 3 + 1] = src[x * 3 + 1];
      dst[x * 3 + 2] = src[x * 3];
    }
  }
  return p;
}

win::Result<Picture> read_png(const std::string& path) {
  auto file = win::env().open(path, win::EnvOpen::Read);
  if (!file) return file.status();
  auto size = (*file)->size();
  if (!size) return size.status();
  if (*size > (64u << 20)) return win::Status(win::Error::Corrupt, path + ": too large");
  std::vector<uint8_t> b(*size);
  auto got = (*file)->read_at(0, b.data(), b.size());
  if (!got) return got.status();
  // libpng wants the structure zeroed and its version set before the first call.
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, b.data(), b.size()))
    return win::Status(win::Error::Corrupt, path + ": not a PNG");
  // The format must be set before PNG_IMAGE_SIZE and the final read, since both take the bytes per
  // pixel from it.
  img.format = PNG_FORMAT_RGB;
  if (img.width == 0 || img.width > 8192 || img.height == 0 || img.height > 8192) {
    // The begin call has allocated read state, which has to be released when leaving before the
    // final read.
    png_image_free(&img);
    return win::Status(win::Error::Corrupt, path + ": bad size");
  }
  Picture p;
  p.width = int(img.width);
  p.height = int(img.height);
  p.rgb.resize(PNG_IMAGE_SIZE(img));
  // A row stride of 0 means packed rows, which matches the Picture layout. With no background
  // given, transparent pixels are blended onto the zeroed buffer, so they turn towards black.
  if (!png_image_finish_read(&img, nullptr, p.rgb.data(), 0, nullptr)) {
    png_image_free(&img);
    return win::Status(win::Error::Corrupt, path + ": bad PNG data");
  }
  return p;
}

win::Status write_bmp(const std::string& path, const Picture& p) {
  size_t stride = (size_t(p.width) * 3 + 3) & ~size_t(3);
  // Header fields not set below stay zero, as do the padding bytes. A 5 by 2 picture takes 54 + 2
  // * 16 = 86 bytes.
  std::vector<uint8_t> b(54 + stride * size_t(p.height), 0);
  b[0] = 'B';
  b[1] = 'M';
  put32(&b[2], uint32_t(b.size()));
  put32(&b[10], 54);
  put32(&b[14], 40);
  put32(&b[18], uint32_t(p.width));
  put32(&b[22], uint32_t(p.height));
  b[26] = 1;
  b[28] = 24;
  put32(&b[34], uint32_t(stride * size_t(p.height)));
  for (int y = 0; y < p.height; ++y) {
    // The positive height in the header means bottom-up storage, so the picture's top row goes
    // last.
    uint8_t* dst = &b[54 + stride * size_t(p.height - 1 - y)];
    const uint8_t* src = p.pixel(0, y);
    for (int x = 0; x < p.width; ++x) {
      dst[x * 3] = src[x * 3 + 2];
      dst[x * 3 + 1] = src[x * 3 + 1];
      dst[x * 3 + 2] = src[x * 3];
    }
  }
  auto file = win::env().open(path, win::EnvOpen::Write | win::EnvOpen::Create | win::EnvOpen::Truncate);
  if (!file) return file.status();
  return (*file)->write_at(0, b.data(), b.size());
}

// Packs hours, minutes, seconds and frames as decimal HMMSSFF at 30 frames a second: frame 109835
// is 1:01:01 and 5 frames, giving 1010105.
uint32_t frame_to_timecode(uint32_t frame) {
  uint32_t f = frame % 30, s = frame / 30 % 60, m = frame / 1800 % 60, h = frame / 108000;
  return h * 1000000 + m * 10000 + s * 100 + f;
}

// Inverse of frame_to_timecode. Fields are not range-checked, they simply carry: 7500 (75 seconds)
// and 11500 (1:15) both give frame 2250.
uint32_t timecode_to_frame(uint32_t tc) {
  uint32_t h = tc / 1000000, m = tc / 10000 % 100, s = tc / 100 % 100, f = tc % 100;
  return ((h * 60 + m) * 60 + s) * 30 + f;
}

Disc::Disc(std::string identifier, uint32_t last_frame, bool time_code)
    : m_identifier(std::move(identifier)), m_last_frame(last_frame), m_time_code(time_code) {}

win::Result<Disc> Disc::load(const std::string& folder) {
  std::string ini = folder + "/disc.ini";
  auto info = win::env().stat(ini);
  if (!info) return win::Status(win::Error::NotFound, ini);
  auto doc = win::profile::read_ini(ini);
  if (!doc) return doc.status();
  Disc d;
  d.m_folder = folder;
  d.m_identifier = doc->value("Disc", "Identifier").value_or("");
  if (d.m_identifier.size() > 9) return win::Status(win::Error::Corrupt, ini + ": Identifier");
  // A missing LastFrame keeps the default of Disc; a present one must be a number above zero.
  if (auto v = doc->value("Disc", "LastFrame")) {
    if (!parse_u32(*v, &d.m_last_frame) || d.m_last_frame == 0)
      return win::Status(win::Error::Corrupt, ini + ": LastFrame");
  }
  std::string addressing = doc->value("Disc", "Addressing").value_or("frame");
  if (addressing == "timecode") d.m_time_code = true;
  else if (addressing != "frame") return win::Status(win::Error::Corrupt, ini + ": Addressing");
  for (const std::string& key : doc->keys("Frames")) {
    uint32_t first = 0, last = 0;
    size_t dash = key.find('-');
    // A key is "N" or "N-M". Without a dash the comma expression copies first into last and yields
    // false, meaning no error.
    if (!parse_u32(key.substr(0, dash), &first) ||
        (dash != std::string::npos ? !parse_u32(key.substr(dash + 1), &last) : (last = first, false)) ||
        last < first)
      return win::Status(win::Error::Corrupt, ini + ": Frames " + key);
    // The first frame is the map key, so a later entry with the same first frame replaces the
    // earlier one.
    d.m_files[first] = {last, folder + "/" + doc->value("Frames", key).value_or("")};
  }
  return d;
}

Picture Disc::picture(uint32_t frame) const {
  // Steps back from the first range starting after the frame to the nearest one starting at or
  // before it. Only that range is tried: with 100-199 and 150-160, frame 170 finds 150-160, misses
  // it and gets the generated picture.
  auto it = m_files.upper_bound(frame);
  if (it != m_files.begin()) {
    --it;
    if (frame <= it->second.last) {
      const std::string& f = it->second.file;
      bool png = f.size() > 4 && (f.compare(f.size() - 4, 4, ".png") == 0 || f.compare(f.size() - 4, 4, ".PNG") == 0);
      auto p = png ? read_png(f) : read_bmp(f);
      // A file that cannot be read is not reported; the generated picture takes its place.
      if (p) return std::move(*p);
    }
  }
  return generated(frame);
}

Picture FollowingSource::picture(uint32_t) {
  // An unset callback and one that returns no frame both end in a black picture.
  auto frame = m_frame ? m_frame() : std::nullopt;
  if (!frame) return Picture::filled(kFrameWidth, kFrameHeight, 0, 0, 0);
  return m_disc.picture(*frame);
}

Picture TestPattern::picture(uint32_t) {
  static const uint8_t bars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                     {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
  Picture p = Picture::filled(kFrameWidth, kFrameHeight, 0, 0, 0);
  for (int y = 0; y < kFrameHeight; ++y)
    for (int x = 0; x < kFrameWidth; ++x) {
      const uint8_t* c = bars[x * 8 / kFrameWidth];
      // The bottom strip shows m_input + 1 white blocks, 30 pixels wide with 10 black between:
      // input 2 lights x 0-29, 40-69 and 80-109.
      if (y > kFrameHeight * 7 / 8) c = (x / 40 <= m_input && x % 40 < 30) ? bars[0] : bars[7];
      std::memcpy(&p.rgb[(size_t(y) * kFrameWidth + size_t(x)) * 3], c, 3);
    }
  return p;
}

}  // namespace bench
