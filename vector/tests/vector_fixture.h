// A frame context for the vector tests: UTM zone 18, centred on 45.5 N 73.5 W, 2 m per pixel,
// north up, in a 696 x 470 map window; the user base's datum 0.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "azulon/azulon.h"
#include "database.h"
#include "vectoctl.h"

class VectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreeVectorLayers();
    UserDb.SetDatum(0);
    UseDisplayDatum(FALSE);
    SetContext();
  }
  void TearDown() override {
    FreeVectorLayers();
    WorkChain().vertices.Free();
    std::memset(CurrentContext, 0, sizeof *CurrentContext);
  }

 public:
  static void SetContext(double metresPerPixel = 2.0) {
    TGeoContextRecord& c = *CurrentContext;
    std::memset(&c, 0, sizeof c);
    c.valid = 1;
    c.map_width_px = c.frame_width_px = 696;
    c.map_height_px = c.frame_height_px = 470;
    c.centre_x_px = 348;
    c.centre_y_px = 235;
    c.datum = 0;
    c.projection = TGeoContextRecord::kFrameUtm;
    c.centre_geo_deg[0] = 45.5;
    c.centre_geo_deg[1] = -73.5;
    double cm = -75.0;
    double p[2] = {45.5, -73.5};
    GeographicToProjected(p, 0, azulon::kSystemUtm, &cm, 0);
    c.centre_proj_m[0] = p[0];
    c.centre_proj_m[1] = p[1];
    c.metres_per_px_x = c.metres_per_px_y = metresPerPixel;
    c.cos_rotation = 1;
    std::memcpy(c.projection_params, &cm, sizeof cm);
    // The extent from the corners.
    double bl[2] = {0.0, 469.0}, tr[2] = {695.0, 0.0};
    PixelToGround(bl, 0, azulon::kSystemGeographic, nullptr, 0);
    PixelToGround(tr, 0, azulon::kSystemGeographic, nullptr, 0);
    c.p1_deg[0] = bl[0];
    c.p1_deg[1] = bl[1];
    c.p2_deg[0] = tr[0];
    c.p2_deg[1] = tr[1];
    c.extent_in_order = 1;
    c.in_one_zone = 1;
  }
  // Ground position of a pixel.
  static void Ground(int x, int y, double* g) {
    g[0] = x;
    g[1] = y;
    PixelToGround(g, 0, azulon::kSystemGeographic, nullptr, 0);
  }
  // A node at a pixel, appended to the node table: its index.
  static short AddNode(int x, int y) {
    double g[2];
    Ground(x, y, g);
    TNode n;
    n.ProjectPoint(g);
    return short(NodeTable().Append(n));
  }
  // A vertex at a pixel (projected from its ground position).
  static TVertex VertexAt(int x, int y) {
    double g[2];
    Ground(x, y, g);
    TVertex v;
    v.ProjectPoint(g);
    return v;
  }
};
