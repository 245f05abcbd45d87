/*
 * Paints the sample disc's pictures from formulas over an invented landscape that is fixed in
 * metres, so neighbouring frames and both themes show the same ground. A map frame is built in
 * layers, each painted over the last: relief, water, roads, graticule, places, the frame number,
 * then the border texts. Inside it, one pair of lambdas turns pixels into degrees and another does
 * the inverse; they share the frame's centre and scale and must change together. The calibration
 * frame needs only the pixel constants.
 */
#include "frames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "toponyms.h"

namespace mkdata {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;

// GRS80 radii of curvature at a latitude: meridian (m) and prime vertical (n), metres.
void radii(double lat_deg, double& m, double& n) {
  const double a = 6378137.0, f = 1 / 298.257222101, e2 = f * (2 - f);
  double s = std::sin(lat_deg * kDeg);
  double w = std::sqrt(1 - e2 * s * s);
  m = a * (1 - e2) / (w * w * w);
  n = a / w;
}

// The territory in metres east and north of 46.80 N, 71.19 W.
struct Territory {
  double m_ref, n_ref;
  Territory() { radii(46.80, m_ref, n_ref); }
  // A flat projection whose radii and cosine stay those of the reference latitude, whichever frame
  // asks. Using the frame's own latitude here would shift the landscape from one frame to the
  // next.
  void to_local(double lat, double lon, double& e, double& n) const {
    e = (lon + 71.19) * kDeg * n_ref * std::cos(46.80 * kDeg);
    n = (lat - 46.80) * kDeg * m_ref;
  }

  static double height_m(double e, double n) {
    // The five waves add up to at most 83 m either way, so heights stay within 7 to 173 m before
    // the last term, which tilts the ground up by 12 m per kilometre north.
    return 90 + 35 * std::sin(e / 610 + 0.4) * std::cos(n / 730 - 0.2) + 22 * std::sin((e - 0.6 * n) / 380) +
           12 * std::cos(e / 170 + n / 230) + 9 * std::sin(e / 97 + n / 141) + 5 * std::cos(e / 61 - n / 77) +
           0.012 * n;
  }
  static bool lake(double e, double n) {
    double x = e + 1300, y = n - 700;
    double c = std::cos(0.44), s = std::sin(0.44);
    double u = (x * c + y * s) / 520, v = (-x * s + y * c) / 300;
    double t = std::atan2(v, u);
    double r = 1 + 0.08 * std::sin(3 * t) + 0.05 * std::cos(5 * t);
    return u * u + v * v < r * r;
  }
  // Distance to a curve y = f(x), approximated by the offset across its local direction.
  static double across(double offset, double slope) { return std::fabs(offset) / std::sqrt(1 + slope * slope); }
  static bool river(double e, double n) {
    double f = -500 + 380 * std::sin(e / 900 + 0.7) + 120 * std::sin(e / 310);
    // Slope of the centre line f, which across() needs to turn a north offset into a distance
    // square to the stream. The half-width varies from 12 to 24 m.
    double df = 380 / 900.0 * std::cos(e / 900 + 0.7) + 120 / 310.0 * std::cos(e / 310);
    return across(n - f, df) < 18 + 6 * std::sin(e / 500);
  }
  // 0 off the roads, 1 on a road's edge, 2 on its surface.
  static int road(double e, double n) {
    // The first road is the straight line through (-3500, -2000) in direction (7000, 3800); the
    // cross product over that length is the distance to it. The second winds northwards, so its
    // easting and slope are functions of n.
    double d1 = std::fabs((n + 2000) * 7000 - (e + 3500) * 3800) / std::hypot(7000.0, 3800.0);
    double g = 900 + 300 * std::sin(n / 650), dg = 300 / 650.0 * std::cos(n / 650);
    double d2 = across(e - g, dg);
    // Both surfaces are tested before the edges, so at a crossing the edge of one road does not
    // cut the surface of the other.
    if (d1 < 7 || d2 < 6) return 2;
    if (d1 < 10 || d2 < 9) return 1;
    return 0;
  }
};

Rgb mix(Rgb a, Rgb b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {uint8_t(std::lround(a.r + (b.r - a.r) * t)), uint8_t(std::lround(a.g + (b.g - a.g) * t)),
          uint8_t(std::lround(a.b + (b.b - a.b) * t))};
}
Rgb scale(Rgb a, double k) {
  auto c = [k](uint8_t v) { return uint8_t(std::clamp(std::lround(v * k), 0L, 255L)); };
  return {c(a.r), c(a.g), c(a.b)};
}

const Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255};

std::string fixed(double v, int decimals) {
  char b[32];
  std::snprintf(b, sizeof b, "%.*f", decimals, v);
  return b;
}

// Text on a white backing, clipped to the map.
void label(Image& im, int x, int y, const std::string& s, Rgb c) {
  int w = text_width(s, 1);
  // The limits leave room for the one-pixel backing inside the map. std::clamp needs the lower
  // limit not to exceed the upper, which holds for texts up to 613 pixels wide.
  x = std::clamp(x, kCalLeft + 1, kCalRight - w - 2);
  y = std::clamp(y, kCalTop + 1, kCalBottom - 9);
  im.fill_rect(x - 1, y - 1, x + w + 1, y + 8, kWhite);
  im.text(x, y, s, 1, c);
}

}  // namespace

Image render_frame(const SampleFrame& fr) {
  const SampleCell& cell = *fr.cell;
  const bool aerial = cell.theme == 1;
  const double d = cell.denominator * cell.format * 0.01905;
  // At 1:20000 and format 2.0, d is 762 m, so a pixel covers about 1.24 m across but 1.33 m down;
  // the axes must keep separate scales.
  const double mx = d / 616, my = 0.75 * d / 430;
  double m0, n0;
  radii(fr.lat_deg, m0, n0);
  const double lat_per_m = 1 / (m0 * kDeg), lon_per_m = 1 / (n0 * std::cos(fr.lat_deg * kDeg) * kDeg);
  auto lat_of = [&](double y) { return fr.lat_deg + (kCentreY - y) * my * lat_per_m; };
  auto lon_of = [&](double x) { return fr.lon_deg + (x - kCentreX) * mx * lon_per_m; };
  auto y_of = [&](double lat) { return kCentreY - (lat - fr.lat_deg) / lat_per_m / my; };
  auto x_of = [&](double lon) { return kCentreX + (lon - fr.lon_deg) / lon_per_m / mx; };

  Image im(kFrameWidth, kFrameHeight, kBlack);
  const Territory t;
  const int w = kCalRight - kCalLeft, h = kCalBottom - kCalTop;

  // Heights at the pixel centres, with one more row and column for the shading and contours.
  std::vector<double> hm(size_t(w + 1) * size_t(h + 1));
  std::vector<double> east(size_t(w + 1)), north(size_t(h + 1));
  for (int j = 0; j <= h; ++j)
    for (int i = 0; i <= w; ++i) {
      double e, n;
      t.to_local(lat_of(kCalTop + j), lon_of(kCalLeft + i), e, n);
      hm[size_t(j) * size_t(w + 1) + size_t(i)] = Territory::height_m(e, n);
    }

  const Rgb paper_low{214, 228, 190}, paper_high{232, 212, 170}, contour{176, 128, 84};
  const Rgb forest_dark{34, 78, 38}, forest_light{110, 150, 70};
  const Rgb water = aerial ? Rgb{32, 62, 84} : Rgb{150, 196, 232};
  const Rgb shore = aerial ? Rgb{60, 90, 80} : Rgb{70, 120, 190};
  const Rgb road_fill = aerial ? Rgb{196, 190, 178} : Rgb{214, 56, 40};
  const Rgb road_edge = aerial ? Rgb{90, 90, 84} : kBlack;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      double z = hm[size_t(j) * size_t(w + 1) + size_t(i)];
      double zx = hm[size_t(j) * size_t(w + 1) + size_t(i + 1)] - z;
      double zy = hm[size_t(j + 1) * size_t(w + 1) + size_t(i)] - z;
      // Light from the north-west: slopes facing it are lighter.
      double gx = zx / mx, gy = -zy / my;  // east and north gradients
      double shade = std::clamp(1.0 + 2.2 * (-gx * 0.707 + gy * 0.707), 0.6, 1.25);
      double e, n;
      t.to_local(lat_of(kCalTop + j), lon_of(kCalLeft + i), e, n);
      Rgb c;
      if (aerial) {
        double patch = 0.5 + 0.25 * std::sin(e / 90) * std::cos(n / 120) + 0.25 * std::sin((e + n) / 47);
        c = scale(mix(forest_dark, forest_light, patch), shade);
      } else {
        c = scale(mix(paper_low, paper_high, (z - 50) / 90), shade);
        // A contour passes where this pixel and its right or lower neighbour lie in different 20 m
        // bands: 39.5 m beside 40.2 m gives floors 1 and 2. Minimum and maximum are both compared
        // because the ground may fall or rise.
        if (std::floor(z / 20) != std::floor(std::min({z + zx, z + zy, z}) / 20) ||
            std::floor(z / 20) != std::floor(std::max({z + zx, z + zy, z}) / 20))
          c = contour;
      }
      bool wet = Territory::lake(e, n) || Territory::river(e, n);
      if (wet) {
        // A wet pixel is shore when its left or upper neighbour is dry, so the line follows those
        // sides of the water only. At i or j = 0 the neighbour lies outside the map, which works
        // because the landscape is a formula and not the hm array.
        double el, nl, eu, nu;
        t.to_local(lat_of(kCalTop + j), lon_of(kCalLeft + i - 1), el, nl);
        t.to_local(lat_of(kCalTop + j - 1), lon_of(kCalLeft + i), eu, nu);
        bool edge = !(Territory::lake(el, nl) || Territory::river(el, nl)) ||
                    !(Territory::lake(eu, nu) || Territory::river(eu, nu));
        c = edge ? shore : water;
      }
      // Roads come after water, so they run unbroken across the river.
      if (int r = Territory::road(e, n)) c = r == 2 ? road_fill : road_edge;
      im.set(kCalLeft + i, kCalTop + j, c);
    }

  // Graticule every 0.005 degree, labelled.
  const Rgb grid = aerial ? Rgb{250, 250, 210} : Rgb{40, 40, 120};
  const double step = 0.005;
  // k counts whole steps, so no rounding error builds up from line to line. For a centre of
  // 46.7945 and 762 m across, the map spans about 46.7919 to 46.7971: k starts at 9359 and only
  // 46.795 is drawn.
  for (long k = std::lround(std::ceil(lat_of(kCalBottom) / step)); k * step <= lat_of(kCalTop); ++k) {
    int y = int(std::lround(y_of(k * step)));
    if (y <= kCalTop || y >= kCalBottom - 1) continue;
    im.fill_rect(kCalLeft, y, kCalRight, y + 1, grid);
    std::string s = fixed(k * step, 3);
    label(im, kCalRight - text_width(s, 1) - 4, y - 10, s, Rgb{40, 40, 120});
  }
  for (long k = std::lround(std::ceil(lon_of(kCalLeft) / step)); k * step <= lon_of(kCalRight); ++k) {
    int x = int(std::lround(x_of(k * step)));
    if (x <= kCalLeft || x >= kCalRight - 1) continue;
    im.fill_rect(x, kCalTop, x + 1, kCalBottom, grid);
    label(im, x + 3, kCalBottom - 12, fixed(k * step, 3), Rgb{40, 40, 120});
  }

  // Places.
  for (const ToponymFile& f : sample_toponyms()) {
    if (f.file != "LIEUX.TOP") continue;
    for (const Toponym& p : f.names) {
      int x = int(std::lround(x_of(p.lon_deg))), y = int(std::lround(y_of(p.lat_deg)));
      // Drops places outside the frame and also those too near its edge, so that the marker of
      // radius 4 never spills into the border.
      if (x < kCalLeft + 4 || x >= kCalRight - 4 || y < kCalTop + 4 || y >= kCalBottom - 4) continue;
      im.fill_circle(x, y, 4, kBlack);
      im.fill_circle(x, y, 2, kWhite);
      std::string name = p.name;
      // The font has its own small 'o' and 'k', which would stand out among the capitals without
      // this step.
      for (char& ch : name)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
      label(im, x + 7, y - 3, name, kBlack);
    }
  }

  // The frame number, large.
  std::string number = std::to_string(fr.frame);
  // Seven font rows at 6 times give the 42 in the box height, with a margin of 4 pixels a side:
  // number 13 is 66 pixels wide in a 74 x 50 box.
  int nw = text_width(number, 6);
  im.fill_rect(44, 24, 44 + nw + 8, 24 + 42 + 8, kWhite);
  im.frame_rect(44, 24, 44 + nw + 8, 24 + 42 + 8, kBlack);
  im.text(48, 28, number, 6, kBlack);

  // Borders.
  const Rgb ink{230, 230, 230};
  im.text(kCalLeft, 3, kDiscId + "  FRAME " + number, 2, ink);
  std::string info = "1:" + std::to_string(cell.denominator) + "  THEME " + std::to_string(cell.theme) + "  " +
                     fixed(fr.lat_deg, 5) + " " + fixed(fr.lon_deg, 5);
  im.text(kCalLeft, kCalBottom + 3, info, 2, ink);
  return im;
}

Image render_calibration_frame() {
  Image im(kFrameWidth, kFrameHeight, Rgb{128, 128, 128});
  const int points[5][2] = {{kCalLeft, kCalTop}, {kCalRight, kCalTop}, {kCalLeft, kCalBottom},
                            {kCalRight, kCalBottom}, {kCentreX, kCentreY}};
  for (int i = 0; i < 5; ++i) {
    int x = points[i][0], y = points[i][1];
    im.fill_rect(x - 15, y, x + 16, y + 1, kBlack);
    im.fill_rect(x, y - 15, x + 1, y + 16, kBlack);
    // The label sits towards the middle of the picture.
    int lx = x < kCentreX ? x + 6 : x > kCentreX ? x - 6 - 10 : x + 6;
    // A digit at double size is 10 x 14 pixels, which is subtracted when the label goes left or
    // above: point 4 at (656, 450) gets its label at (640, 430).
    int ly = y < kCentreY ? y + 6 : y > kCentreY ? y - 6 - 14 : y + 6;
    im.text(lx, ly, std::to_string(i + 1), 2, kBlack);
  }
  im.text(kCalLeft + 24, kCalBottom + 3, kDiscId + "  FRAME 1000  CALIBRATION", 2, kBlack);
  return im;
}

}  // namespace mkdata
