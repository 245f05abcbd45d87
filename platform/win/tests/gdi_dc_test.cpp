// Device contexts, objects and their lifetime rules, clipping, mapping and device capabilities.
#include "gdi_fixture.h"

namespace {

TEST_F(GdiTest, SaveDcLevelsRestoreObjectsAndRelease) {
  HDC dc = memory_dc(8, 8);
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  // Level 1 keeps the untouched state, so going back to it must undo the pen, text colour, clip,
  // brush and raster operation together.
  EXPECT_EQ(SaveDC(dc), 1);
  SelectObject(dc, red);
  SetTextColor(dc, RGB(1, 2, 3));
  IntersectClipRect(dc, 0, 0, 4, 4);
  EXPECT_EQ(SaveDC(dc), 2);
  SelectObject(dc, blue);
  SetROP2(dc, R2_NOT);
  EXPECT_EQ(SaveDC(dc), 3);
  // Objects selected or held by a saved level cannot be deleted.
  EXPECT_FALSE(DeleteObject(red));
  EXPECT_FALSE(DeleteObject(blue));
  // -1 means the newest level, so this removes level 3 and leaves 1 and 2 on the stack.
  EXPECT_TRUE(RestoreDC(dc, -1));  // back to level 2's state: blue, R2_NOT
  EXPECT_EQ(GetROP2(dc), R2_NOT);
  EXPECT_TRUE(RestoreDC(dc, 1));   // drops level 2 too
  // Restoring a level removes it and all levels above it. With 1 gone, neither 2 nor, further
  // down, 1 can be restored again.
  EXPECT_FALSE(RestoreDC(dc, 2));
  EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
  EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  // The 4 x 4 clip was set after level 1 was saved, so the box is the full width of 8 again.
  EXPECT_EQ(box.right, 8);
  // No DC state or saved level refers to the pen and brush now, so the same deletes succeed.
  EXPECT_TRUE(DeleteObject(red));
  EXPECT_TRUE(DeleteObject(blue));
  EXPECT_FALSE(RestoreDC(dc, 1));
  EXPECT_EQ(win::gdi_census().refused_deletes, 2);
}

TEST_F(GdiTest, ObjectsSelectionAndCensus) {
  // The counts are compared again at the end, so an object left behind by this test shows up as a
  // difference.
  const win::GdiCensus before = win::gdi_census();
  HDC dc = CreateCompatibleDC(nullptr);
  // A fresh memory DC holds the 1 x 1 mono bitmap, so compatible bitmaps are monochrome.
  HBITMAP mono = CreateCompatibleBitmap(dc, 30, 20);
  BITMAP bm{};
  EXPECT_EQ(GetObject(mono, sizeof bm, &bm), int(sizeof bm));
  EXPECT_EQ(bm.bmBitsPixel, 1);
  // Rows are padded to 16-bit words: 30 one-bit pixels need 4 bytes, and the 33 eight-bit pixels
  // further down need 34.
  EXPECT_EQ(bm.bmWidthBytes, 4);
  EXPECT_EQ(bm.bmPlanes, 1);
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateCompatibleBitmap(screen, 33, 2);
  GetObject(colour, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 8);
  EXPECT_EQ(bm.bmWidthBytes, 34);
  HBITMAP tiny = CreateCompatibleBitmap(screen, 0, 5);
  GetObject(tiny, sizeof bm, &bm);
  // A zero width gives a 1 x 1 monochrome bitmap. The three values are packed into one number: 1 *
  // 100 + 1 * 10 + 1 = 111.
  EXPECT_EQ(bm.bmWidth * 100 + bm.bmHeight * 10 + bm.bmBitsPixel, 111);
  ReleaseDC(nullptr, screen);
  // A bitmap goes into one memory DC at a time.
  HGDIOBJ old = SelectObject(dc, colour);
  EXPECT_NE(old, nullptr);
  HDC other = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SelectObject(other, colour), nullptr);
  EXPECT_FALSE(DeleteObject(colour));
  // Deleting the DC leaves its bitmap alive and free.
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_NE(SelectObject(other, colour), nullptr);
  // LOGFONT and LOGPEN come back as created; stock objects survive DeleteObject.
  LOGFONT lf{};
  lf.lfHeight = -11;
  lf.lfWeight = FW_BOLD;
  std::strcpy(lf.lfFaceName, "Helv");
  HFONT font = CreateFontIndirect(&lf);
  LOGFONT back{};
  EXPECT_EQ(GetObject(font, sizeof back, &back), int(sizeof back));
  // Comparing all the bytes works because lf was zeroed first, including the part of lfFaceName
  // after "Helv".
  EXPECT_EQ(std::memcmp(&lf, &back, sizeof lf), 0);
  HPEN pen = CreatePen(PS_DASH, 1, PALETTEINDEX(3));
  LOGPEN lp{};
  GetObject(pen, sizeof lp, &lp);
  EXPECT_EQ(lp.lopnStyle, PS_DASH);
  // The palette index comes back as given and is not resolved to an RGB value.
  EXPECT_EQ(lp.lopnColor, PALETTEINDEX(3));
  EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
  EXPECT_NE(GetStockObject(WHITE_BRUSH), nullptr);
  // WHITE_BRUSH is stock object number 0, and repeated requests give the same handle.
  EXPECT_EQ(GetStockObject(WHITE_BRUSH), GetStockObject(0));
  // old is the 1 x 1 bitmap the first DC began with. Selecting it releases colour, whose delete in
  // the loop below would otherwise be refused.
  SelectObject(other, old);
  for (HGDIOBJ o : {(HGDIOBJ)mono, (HGDIOBJ)colour, (HGDIOBJ)tiny, (HGDIOBJ)font, (HGDIOBJ)pen})
    EXPECT_TRUE(DeleteObject(o));
  DeleteDC(other);
  const win::GdiCensus after = win::gdi_census();
  EXPECT_EQ(after.dcs, before.dcs);
  EXPECT_EQ(after.bitmaps, before.bitmaps);
  EXPECT_EQ(after.pens + after.fonts, before.pens + before.fonts);
}

TEST_F(GdiTest, StaleAndWrongHandlesFailAndAreCounted) {
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  EXPECT_TRUE(DeleteObject(pen));
  HDC dc = memory_dc(2, 2);
  // The DC was created after the pen was freed, and the old pen handle must still be recognised as
  // stale.
  EXPECT_EQ(SelectObject(dc, pen), nullptr);               // freed
  EXPECT_EQ(SetTextColor((HDC)pen, 0), CLR_INVALID);      // not a DC
  EXPECT_EQ(GetPixel((HDC)GetStockObject(BLACK_PEN), 0, 0), CLR_INVALID);
  EXPECT_FALSE(DeleteObject((HGDIOBJ)dc));                 // DCs go through DeleteDC
  EXPECT_FALSE(LineTo(nullptr, 1, 1));
  // Each of the five calls above counts once, the one with a null DC included.
  EXPECT_EQ(win::gdi_census().invalid_handles, 5);
  m_expected_invalid = 5;
}

TEST_F(GdiTest, CommonDcCacheHoldsFive) {
  std::vector<HDC> out;
  for (int i = 0; i < 5; ++i) out.push_back(GetDC(nullptr));
  for (HDC d : out) EXPECT_NE(d, nullptr);
  // A sixth request fails at once: the cache neither grows nor takes back a DC that is in use.
  EXPECT_EQ(GetDC(nullptr), nullptr);
  EXPECT_EQ(win::gdi_census().common_dcs_out, 5);
  EXPECT_EQ(ReleaseDC(nullptr, out[2]), 1);
  EXPECT_EQ(ReleaseDC(nullptr, out[2]), 0);  // already back
  m_expected_invalid = 2;
  HDC again = GetDC(nullptr);
  EXPECT_NE(again, nullptr);
  // Attributes are fresh at every GetDC.
  EXPECT_EQ(GetBkMode(again), OPAQUE);
  EXPECT_EQ(ReleaseDC(nullptr, again), 1);
  HDC mem = CreateCompatibleDC(nullptr);
  // ReleaseDC is only for DCs from GetDC; a memory DC must go to DeleteDC.
  EXPECT_EQ(ReleaseDC(nullptr, mem), 0);
  DeleteDC(mem);
  for (HDC d : out) ReleaseDC(nullptr, d);
  EXPECT_EQ(win::gdi_census().common_dcs_out, 0);
}

TEST_F(GdiTest, FailureInjection) {
  win::gdi_fail_next(win::GdiFail::CreateCompatibleDC);
  EXPECT_EQ(CreateCompatibleDC(nullptr), nullptr);
  // The injected failure is used up by one call, so the same call now succeeds.
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_NE(dc, nullptr);
  DeleteDC(dc);
  // A count of 2 fails the next two brush creations, whichever function makes them: one solid, one
  // hatched. The third works.
  win::gdi_fail_next(win::GdiFail::Brush, 2);
  EXPECT_EQ(CreateSolidBrush(0), nullptr);
  EXPECT_EQ(CreateHatchBrush(HS_CROSS, 0), nullptr);
  HBRUSH b = CreateSolidBrush(0);
  EXPECT_NE(b, nullptr);
  DeleteObject(b);
  win::gdi_fail_next(win::GdiFail::CreateDC);
  EXPECT_EQ(CreateDC("DISPLAY", nullptr, nullptr, nullptr), nullptr);
  win::gdi_fail_next(win::GdiFail::GetDC);
  EXPECT_EQ(GetDC(nullptr), nullptr);
}

TEST_F(GdiTest, ClippingCallsAndPixelAccess) {
  HDC dc = memory_dc(20, 20, false, 255);
  EXPECT_EQ(IntersectClipRect(dc, 2, 2, 12, 12), SIMPLEREGION);
  EXPECT_EQ(ExcludeClipRect(dc, 5, 5, 7, 7), COMPLEXREGION);
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
  // Left, top and right are checked in one number: 2 + 2 * 100 + 12 * 10000. The hole cut out of
  // the middle does not change the bounding box.
  EXPECT_EQ(box.left + box.top * 100 + box.right * 10000, 2 + 200 + 120000);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  PatBlt(dc, 0, 0, 20, 20, PATCOPY);
  // The fill covers the whole surface, but only the 10 x 10 clip less its 2 x 2 hole is painted:
  // 96 pixels.
  EXPECT_EQ(surface(dc).count({0, 0, 20, 20}, 0), 100 - 4);
  EXPECT_EQ(GetPixel(dc, 5, 5), CLR_INVALID);  // clipped out
  EXPECT_EQ(SetPixel(dc, 1, 1, 0), CLR_INVALID);
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 30, 2), CLR_INVALID);  // off the surface
  // SelectClipRgn copies the region; NULL removes the clip.
  HRGN r = CreateRectRgn(0, 0, 3, 3);
  EXPECT_EQ(SelectClipRgn(dc, r), SIMPLEREGION);
  DeleteObject(r);
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 3);
  EXPECT_EQ(SelectClipRgn(dc, nullptr), SIMPLEREGION);
  GetClipBox(dc, &box);
  EXPECT_EQ(box.right, 20);
  // The window origin maps logical to device coordinates.
  EXPECT_EQ(SetWindowOrg(dc, 10, 10), 0u);
  EXPECT_EQ(SetPixel(dc, 10, 10, RGB(255, 0, 0)), RGB(255, 0, 0));
  // Logical (10, 10) is device (0, 0) now. Red is entry 13 of the 20 static colours, and the last
  // ten of those sit at the top of the 256 entries: 13 + 236 = 249.
  EXPECT_EQ(surface(dc).get(0, 0), 249u);
  EXPECT_EQ(GetWindowOrg(dc), DWORD(MAKELONG(10, 10)));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
}

TEST_F(GdiTest, RegionCombinations) {
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), d = CreateRectRgn(0, 0, 0, 0);
  struct Case {
    int mode, kind;
    long area;
  };
  // Both squares cover 100 pixels and share 5 x 5 = 25. That gives 100 + 100 - 25 = 175 for OR,
  // 200 - 50 = 150 for XOR and 100 - 25 = 75 for DIFF.
  for (Case c : {Case{RGN_AND, SIMPLEREGION, 25}, Case{RGN_OR, COMPLEXREGION, 175},
                 Case{RGN_XOR, COMPLEXREGION, 150}, Case{RGN_DIFF, COMPLEXREGION, 75},
                 Case{RGN_COPY, SIMPLEREGION, 100}}) {
    EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.kind) << c.mode;
    long area = 0;
    // The scan goes past the regions on every side, so a region that wrongly included its right or
    // bottom edge would give too large an area.
    for (int y = -1; y < 16; ++y)
      for (int x = -1; x < 16; ++x) area += PtInRegion(d, x, y);
    EXPECT_EQ(area, c.area) << c.mode;
  }
  EXPECT_EQ(CombineRgn(d, a, a, RGN_DIFF), NULLREGION);
  RECT rc;
  EXPECT_EQ(GetRgnBox(d, &rc), NULLREGION);
  EXPECT_EQ(OffsetRgn(a, 3, 4), SIMPLEREGION);
  GetRgnBox(a, &rc);
  // The 10 x 10 square moved by (3, 4) ends at 13 and 14.
  EXPECT_EQ(rc.left * 1000 + rc.top * 100 + rc.right * 10 + rc.bottom, 3000 + 400 + 130 + 14);
  // The region now covers x 3 to 12 and y 4 to 13, so this rectangle shares just the pixel (12,
  // 13). Moving its left edge to 13 leaves nothing in common.
  RECT probe{12, 13, 20, 20};
  EXPECT_TRUE(RectInRegion(a, &probe));
  probe.left = 13;
  EXPECT_FALSE(RectInRegion(a, &probe));
  EXPECT_EQ(CombineRgn(d, a, (HRGN)GetStockObject(BLACK_PEN), RGN_OR), ERROR);
  m_expected_invalid = 1;
  for (HRGN r : {a, b, d}) DeleteObject(r);
}

TEST_F(GdiTest, DeviceCapsPerMode) {
  struct Case {
    int bpp, numcolors, sizepalette;
    bool palette;
  };
  for (Case c : {Case{8, 20, 256, true}, Case{16, -1, 0, false}, Case{24, -1, 0, false}}) {
    set_mode(c.bpp);
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    HDC mem = CreateCompatibleDC(dc);
    // The memory DC must report the display's values, although the bitmap it holds is 1 x 1 and
    // monochrome.
    for (HDC d : {dc, mem}) {
      EXPECT_EQ(GetDeviceCaps(d, TECHNOLOGY), DT_RASDISPLAY);
      EXPECT_EQ(GetDeviceCaps(d, HORZRES), 800);
      EXPECT_EQ(GetDeviceCaps(d, VERTRES), 600);
      EXPECT_EQ(GetDeviceCaps(d, BITSPIXEL), c.bpp);
      EXPECT_EQ(GetDeviceCaps(d, PLANES), 1);
      EXPECT_EQ(GetDeviceCaps(d, NUMCOLORS), c.numcolors);
      EXPECT_EQ(GetDeviceCaps(d, SIZEPALETTE), c.sizepalette);
      EXPECT_EQ(GetDeviceCaps(d, LOGPIXELSY), 96);
      int rc = GetDeviceCaps(d, RASTERCAPS);
      EXPECT_TRUE(rc & RC_DIBTODEV);
      EXPECT_TRUE(rc & RC_STRETCHBLT);
      EXPECT_FALSE(rc & RC_BANDING);
      EXPECT_EQ(bool(rc & RC_PALETTE), c.palette);
    }
    DeleteDC(mem);
    DeleteDC(dc);
  }
  // The override replaces one capability of the display, here seen through an information DC.
  win::gdi_override_caps(win::CapsDevice::Display, NUMCOLORS, 16);
  HDC dc = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, NUMCOLORS), 16);
  EXPECT_FALSE(PatBlt(dc, 0, 0, 1, 1, WHITENESS));  // an information DC does not draw
  DeleteDC(dc);
  EXPECT_EQ(CreateDC("NOSUCH", "Printer", "LPT1:", nullptr), nullptr);
}

TEST_F(GdiTest, IsotropicMappingKeepsSquarePixels) {
  HDC dc = memory_dc(200, 100, false, 255);
  SetMapMode(dc, MM_ISOTROPIC);
  // The window extent comes first, because setting the viewport extent adjusts the scale against
  // it.
  SetWindowExt(dc, 1000, 1000);
  SetViewportExt(dc, 200, 100);  // the x scale shrinks to y's
  // The scales asked for are 200 / 1000 in x and 100 / 1000 in y. The smaller one is used for
  // both, which cuts the x extent to 100.
  EXPECT_EQ(GetViewportExt(dc), DWORD(MAKELONG(100, 100)));
  POINT p{500, 500};
  LPtoDP(dc, &p, 1);
  // 500 * 100 / 1000 = 50 on both axes, checked as one number.
  EXPECT_EQ(p.x * 1000 + p.y, 50 * 1000 + 50);
  DPtoLP(dc, &p, 1);
  EXPECT_EQ(p.x * 10000 + p.y, 500 * 10000 + 500);
  // MM_TEXT ignores extents.
  SetMapMode(dc, MM_TEXT);
  SetViewportExt(dc, 5, 5);
  // The extents of 5 were not taken; the pair from the isotropic mode is still there.
  EXPECT_EQ(GetViewportExt(dc), DWORD(MAKELONG(100, 100)));
}

}  // namespace
