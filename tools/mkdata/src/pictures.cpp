/*
 * Builds the sample pictures from simple shapes and encodes them as palette BMPs. The pictograms
 * take their colours from the 16-colour table and the two larger pictures from a 256-colour
 * palette, because the encoder turns a colour missing from its palette into index 0. Within a
 * picture later shapes cover earlier ones, so the order of the calls matters.
 */
#include "pictures.h"

#include <cmath>

#include "image.h"

namespace mkdata {
namespace {

// VGA colours by index.
Rgb vga(int i) { return vga16()[size_t(i)]; }
// Positions in the table that vga16() returns; the two must keep the same order.
enum { Black = 0, Maroon = 1, Green = 2, Olive = 3, Navy = 4, Purple = 5, Teal = 6, Silver = 7,
       Grey = 8, Red = 9, Lime = 10, Yellow = 11, Blue = 12, Fuchsia = 13, Aqua = 14, White = 15 };

Image pictogram() {
  Image im(32, 32, vga(White));
  im.frame_rect(0, 0, 32, 32, vga(Black));
  return im;
}

Image eglise() {
  Image im = pictogram();
  im.fill_rect(8, 16, 24, 29, vga(Silver));
  im.frame_rect(8, 16, 24, 29, vga(Black));
  // The roof includes its base row 16, so it covers the black top line of the walls and must
  // follow them.
  im.fill_triangle(6, 16, 16, 8, 25, 16, vga(Maroon));
  im.fill_rect(15, 2, 17, 9, vga(Black));
  im.fill_rect(12, 4, 20, 6, vga(Black));
  im.fill_rect(14, 22, 18, 29, vga(Navy));
  return im;
}

Image pont() {
  Image im = pictogram();
  im.fill_rect(1, 22, 31, 31, vga(Blue));
  im.fill_rect(2, 12, 30, 15, vga(Grey));
  // Piers stand at x = 4, 14 and 24 and reach two rows into the water, which starts at row 22.
  for (int x = 4; x <= 24; x += 10) {
    im.fill_rect(x, 15, x + 4, 24, vga(Grey));
  }
  for (int x = 8; x < 24; x += 10)
    for (int a = 0; a <= 6; ++a) im.set(x + a, 16 + std::abs(3 - a), vga(Black));
  return im;
}

Image tour() {
  Image im = pictogram();
  im.fill_rect(11, 8, 21, 30, vga(Grey));
  im.frame_rect(11, 8, 21, 30, vga(Black));
  for (int x = 10; x < 22; x += 4) im.fill_rect(x, 4, x + 2, 8, vga(Grey));
  im.fill_rect(14, 14, 18, 18, vga(Black));
  im.fill_rect(14, 24, 18, 30, vga(Maroon));
  return im;
}

Image camping() {
  Image im = pictogram();
  im.fill_rect(1, 27, 31, 31, vga(Green));
  im.fill_triangle(4, 27, 16, 6, 28, 27, vga(Olive));
  im.fill_triangle(13, 27, 16, 16, 19, 27, vga(Black));
  im.line(16, 6, 16, 3, vga(Black));
  return im;
}

Image phare() {
  Image im = pictogram();
  im.fill_rect(1, 27, 31, 31, vga(Blue));
  im.fill_triangle(11, 28, 14, 8, 14, 28, vga(Red));
  im.fill_rect(14, 8, 18, 28, vga(Red));
  im.fill_triangle(18, 8, 18, 28, 21, 28, vga(Red));
  // Where a band is wider than the tapering tower, the excess falls white on white and does not
  // show.
  im.fill_rect(12, 15, 20, 18, vga(White));
  im.fill_rect(12, 22, 20, 25, vga(White));
  im.fill_rect(13, 4, 19, 8, vga(Yellow));
  im.line(20, 5, 29, 2, vga(Yellow));
  im.line(20, 7, 29, 10, vga(Yellow));
  return im;
}

Image gare() {
  Image im = pictogram();
  im.fill_rect(4, 12, 28, 26, vga(Teal));
  im.frame_rect(4, 12, 28, 26, vga(Black));
  im.fill_triangle(2, 12, 16, 4, 29, 12, vga(Maroon));
  im.fill_rect(8, 16, 12, 20, vga(White));
  im.fill_rect(20, 16, 24, 20, vga(White));
  im.fill_rect(14, 18, 18, 26, vga(Navy));
  im.fill_rect(1, 28, 31, 29, vga(Black));
  for (int x = 3; x < 31; x += 4) im.fill_rect(x, 27, x + 1, 31, vga(Black));
  return im;
}

// 256 colours: a 6 x 6 x 6 colour cube, then 40 greys.
std::vector<Rgb> palette256() {
  std::vector<Rgb> p;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) p.push_back({uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51)});
  // The greys run from 6 to 240 in steps of 6 and, with the 216 cube colours, fill the 256
  // entries. 102 and 204 also occur in the cube, whose entries come first.
  for (int i = 0; i < 40; ++i) {
    uint8_t v = uint8_t(6 + i * 6);
    p.push_back({v, v, v});
  }
  return p;
}

Rgb cube(int r, int g, int b) { return {uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51)}; }

Image grand() {
  Image im(64, 64);
  // Integer division splits each axis into six bands, 0 to 5: x = 63 gives 378 / 64 = 5. Blue
  // falls from 5 to 0 along the diagonal.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) im.set(x, y, cube(x * 6 / 64, y * 6 / 64, 5 - (x + y) * 6 / 128));
  im.fill_circle(32, 32, 14, cube(5, 5, 5));
  im.fill_triangle(32, 20, 22, 40, 42, 40, cube(5, 0, 0));
  im.frame_rect(0, 0, 64, 64, cube(0, 0, 0));
  return im;
}

Image vue2() {
  Image im(320, 240);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      // The crest stays between rows 93 and 167 and the water's edge between 190 and 210, so a
      // strip of fields always separates them.
      double hill = 130 + 25 * std::sin(x / 37.0) + 12 * std::sin(x / 11.0 + 1.0);
      double far = 110 + 18 * std::sin(x / 53.0 + 2.0);
      Rgb c;
      if (y < far) c = cube(2 + (y > 60), 3 + (y > 40), 5);   // sky
      else if (y < hill) c = cube(1, 2, 2);                    // far hills
      else if (y > 200 - 10 * std::sin(x / 29.0)) c = cube(0, 1, 3 + ((x / 7 + y / 3) % 2));  // water
      else c = cube(1 + ((x / 5 + y / 4) % 2), 3, 0);          // fields
      im.set(x, y, c);
    }
  im.fill_circle(260, 40, 18, cube(5, 5, 2));
  return im;
}

}  // namespace

std::vector<std::pair<std::string, Bytes>> sample_pictures() {
  const std::vector<Rgb>& p16 = vga16();
  // Built once for the two 8-bit pictures. The depth passed below must suit the palette: 4 bits
  // for 16 entries, 8 for 256.
  std::vector<Rgb> p256 = palette256();
  return {{"EGLISE.BMP", bmp_indexed(eglise(), p16, 4)},   {"PONT.BMP", bmp_indexed(pont(), p16, 4)},
          {"TOUR.BMP", bmp_indexed(tour(), p16, 4)},       {"CAMPING.BMP", bmp_indexed(camping(), p16, 4)},
          {"PHARE.BMP", bmp_indexed(phare(), p16, 4)},     {"GARE.BMP", bmp_indexed(gare(), p16, 4)},
          {"GRAND.BMP", bmp_indexed(grand(), p256, 8)},    {"VUE2.BMP", bmp_indexed(vue2(), p256, 8)}};
}

}  // namespace mkdata
