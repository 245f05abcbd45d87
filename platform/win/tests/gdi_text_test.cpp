// Fonts, metrics and text output.
#include <cstring>

#include "gdi_fixture.h"

namespace {

// Callers own the returned handle and must pass it to DeleteObject. A positive h asks for the
// height of the whole cell, a negative one for the character height without internal leading, so
// -11 is met by a cell of 13 with 2 of internal leading.
HFONT font(int h, int w, int weight, const char* face, BYTE charset = ANSI_CHARSET) {
  return CreateFont(h, w, 0, 0, weight, 0, 0, 0, charset, 0, 0, 0, 0, face);
}

// Each row of the table asks for one font, selects it into the same DC and reads back what was
// realised, so a row must leave the DC as it found it.
TEST_F(GdiTest, FontMetricsFollowTheFaceTable) {
  HDC dc = memory_dc(200, 50);
  struct Case {
    int h, w, weight;
    const char* face;
    BYTE charset;
    // A negative ascent, internal or average means the value is not checked for that row; the loop
    // skips those comparisons.
    int height, ascent, internal, average, tm_weight;
    const char* realised;
  };
  // The rows cover case-blind face names, the alias Helv, an unknown face resolved by its charset,
  // and sizes outside the table: a request for 100 gets the largest cell, 37. Weights come out as
  // 400 or 700 only, so 500 becomes 400 and 600 becomes 700.
  const Case cases[] = {
      {0, 0, 0, nullptr, 0, 16, 13, 3, 7, 700, "System"},  // the DC's default font
      {-8, 0, 400, "MS Sans Serif", 0, 13, 11, 2, 5, 400, "MS Sans Serif"},
      {16, 0, 400, "ms sans serif", 0, 16, 13, 3, 7, 400, "MS Sans Serif"},
      {16, 10, 500, "MS Sans Serif", 0, 16, 13, 3, 7, 400, "MS Sans Serif"},
      {-11, 0, 700, "Helv", 0, 13, 11, 2, 5, 700, "MS Sans Serif"},
      {24, 0, 400, "Helv", 0, 24, 19, 5, 10, 400, "MS Sans Serif"},
      {100, 0, 400, "Helv", 0, 37, 30, 7, 16, 400, "MS Sans Serif"},
      {18, 10, 600, "Symbol", 0, 18, -1, -1, 10, 700, "Symbol"},
      {18, 0, 500, "Unknown", SYMBOL_CHARSET, 18, -1, -1, -1, 400, "Symbol"},
  };
  for (const Case& c : cases) {
    // A null face means no font is created or selected, which lets the first row see the font a
    // new DC starts with.
    HFONT f = c.face ? font(c.h, c.w, c.weight, c.face, c.charset) : nullptr;
    HGDIOBJ old = f ? SelectObject(dc, f) : nullptr;
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    EXPECT_EQ(tm.tmHeight, c.height) << c.face;
    if (c.ascent >= 0) {
      EXPECT_EQ(tm.tmAscent, c.ascent) << c.face;
    }
    // Ascent and descent must fill the cell exactly, for example 16 - 13 = 3. This also holds for
    // the rows that leave the ascent unchecked.
    EXPECT_EQ(tm.tmDescent, tm.tmHeight - tm.tmAscent);
    if (c.internal >= 0) {
      EXPECT_EQ(tm.tmInternalLeading, c.internal) << c.face;
    }
    if (c.average >= 0) {
      EXPECT_EQ(tm.tmAveCharWidth, c.average) << c.face;
    }
    EXPECT_EQ(tm.tmWeight, c.tm_weight) << c.face;
    EXPECT_EQ(tm.tmFirstChar, 0x20);
    EXPECT_EQ(tm.tmExternalLeading, 0);
    // In the Windows API this bit is set for variable pitch fonts, the reverse of what its name
    // suggests.
    EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, TMPF_FIXED_PITCH);  // proportional
    EXPECT_GT(tm.tmMaxCharWidth, 0) << "font files missing?";
    char face[LF_FACESIZE];
    GetTextFace(dc, sizeof face, face);
    EXPECT_STREQ(face, c.realised);
    if (f) {
      // The old font goes back first, because a GDI object must not be deleted while a DC still
      // has it selected.
      SelectObject(dc, old);
      DeleteObject(f);
    }
  }
}

// Measures strings first, then draws them and counts pixels by colour index, so the measured
// extent and the drawn cell are held to the same numbers. The DC starts filled with 255.
TEST_F(GdiTest, TextExtentsAreAdditiveAndOutputMatchesThem) {
  HDC dc = memory_dc(300, 60, false, 255);
  const char* a = "Longitude ";
  const char* b = "45\xB0 12' W";
  // The result packs the width in the low word and the height in the high word.
  DWORD ea = GetTextExtent(dc, a, int(std::strlen(a)));
  DWORD eb = GetTextExtent(dc, b, int(std::strlen(b)));
  std::string ab = std::string(a) + b;
  DWORD e = GetTextExtent(dc, ab.c_str(), int(ab.size()));
  // Widths add up only if no kerning or overhang is applied where the two strings meet.
  EXPECT_EQ(LOWORD(e), LOWORD(ea) + LOWORD(eb));
  EXPECT_EQ(HIWORD(e), 16);
  SIZE sz;
  GetTextExtentPoint(dc, "ab", 2, &sz);
  int widths[2];
  GetCharWidth(dc, 'a', 'b', widths);
  // The extent of a string is the plain sum of its character widths, here those of 'a' and 'b'.
  EXPECT_EQ(sz.cx, widths[0] + widths[1]);
  // OPAQUE: the cell (extent x height) is filled with the bk colour; glyphs in the text colour.
  SetBkColor(dc, RGB(0, 0, 255));
  SetTextColor(dc, RGB(255, 0, 0));
  TextOut(dc, 5, 5, ab.c_str(), int(ab.size()));
  // The right and bottom edges are exclusive: the cell starts at row 5 and is 16 high, so it ends
  // at 21. Red text is counted as index 249 and the blue background as 252.
  RECT cell{5, 5, 5 + LOWORD(e), 21};
  long ink = surface(dc).count(cell, 249), bk = surface(dc).count(cell, 252);
  EXPECT_GT(ink, 50);
  // Ink and background together must fill the cell, so no pixel inside it may keep 255 or take a
  // third colour.
  EXPECT_EQ(ink + bk, long(LOWORD(e)) * 16);
  // The rest of the surface must still be 255, which shows that nothing was drawn outside the
  // cell.
  EXPECT_EQ(surface(dc).count({0, 0, 300, 60}, 255), 300 * 60 - ink - bk);
  // TRANSPARENT: glyph pixels only; TA_RIGHT ends the text at x.
  surface(dc).fill(255);
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_RIGHT | TA_BASELINE);
  TextOut(dc, 200, 40, "Wx", 2);
  // The start values lie outside what the loop can find. If nothing is drawn, maxx stays -1 and
  // the check against 196 fails.
  int maxx = -1, maxy = -1, minx = 999;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 300; ++x)
      if (surface(dc).get(x, y) == 249) {
        maxx = std::max(maxx, x);
        minx = std::min(minx, x);
        maxy = std::max(maxy, y);
      }
  EXPECT_LT(maxx, 200);
  // The last character may end in a few blank columns, so the last ink may lie anywhere from 196
  // to 199.
  EXPECT_GE(maxx, 196);
  EXPECT_GE(minx, 200 - LOWORD(GetTextExtent(dc, "Wx", 2)));
  EXPECT_EQ(maxy, 39);  // the baseline row is the last row of ink for "Wx"
  EXPECT_EQ(surface(dc).count({0, 0, 300, 60}, 252), 0);
  // TA_UPDATECP draws at the current position and moves it by the extent.
  SetTextAlign(dc, TA_UPDATECP);
  MoveTo(dc, 10, 0);
  // The coordinates 0, 0 are ignored in this mode. The text starts at the 10 set by MoveTo, as the
  // recorded x below confirms.
  TextOut(dc, 0, 0, "ab", 2);
  EXPECT_EQ(LOWORD(GetCurrentPosition(dc)), 10 + sz.cx);
  ASSERT_FALSE(win::gdi_drawn_texts().empty());
  EXPECT_EQ(win::gdi_drawn_texts().back().text, "ab");
  EXPECT_EQ(win::gdi_drawn_texts().back().x, 10);
}

TEST_F(GdiTest, DrawTextLayout) {
  HDC dc = memory_dc(300, 200, false, 255);
  SetTextColor(dc, RGB(255, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  const char* msg = "The disc in the player is not the one this map expects";
  // The bottom equals the top on purpose: DT_CALCRECT keeps the width as the wrapping limit and
  // works out the bottom itself.
  RECT calc{10, 10, 110, 10};
  int h = DrawText(dc, msg, -1, &calc, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(h % 16, 0);
  EXPECT_GE(h / 16, 3);
  EXPECT_EQ(calc.bottom, 10 + h);
  EXPECT_LE(calc.right, 110);
  EXPECT_EQ(surface(dc).count({0, 0, 300, 200}, 255), 300 * 200);  // CALCRECT draws nothing
  // The box is taller than the text needs, so clipping cannot hide a line that the measurement
  // missed.
  RECT draw{10, 10, 110, 190};
  EXPECT_EQ(DrawText(dc, msg, -1, &draw, DT_WORDBREAK), h);
  long inside = surface(dc).count({calc.left, calc.top, calc.right, calc.bottom}, 249);
  EXPECT_GT(inside, 100);
  EXPECT_EQ(surface(dc).count({0, 0, 300, 200}, 249), inside);  // every line inside the measure
  // A word wider than the box stays whole on its own line; CR LF and LF end lines.
  RECT narrow{0, 0, 5, 0};
  // Without DT_WORDBREAK the width of 5 does not matter. Three lines of 16 give 48.
  DrawText(dc, "Vok\r\nis\nhere", -1, &narrow, DT_CALCRECT);
  EXPECT_EQ(narrow.bottom, 48);
  RECT word{0, 0, 5, 0};
  DrawText(dc, "Interchangeable", -1, &word, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(word.bottom, 16);
  // The measured rectangle grows past the requested right edge to hold the unbroken word.
  EXPECT_EQ(word.right, LOWORD(GetTextExtent(dc, "Interchangeable", 15)));
  // Prefixes: "&&" shows one '&', "&x" underlines x and takes no width.
  RECT p{0, 0, 0, 0};
  DrawText(dc, "&File && Map", -1, &p, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(p.right, LOWORD(GetTextExtent(dc, "File & Map", 10)));
  RECT q{0, 0, 0, 0};
  DrawText(dc, "&File", -1, &q, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(q.right, LOWORD(GetTextExtent(dc, "&File", 5)));
  surface(dc).fill(255);
  // The box is one line high. With an ascent of 13 the underline lies in row 100 + 13 + 1 = 114,
  // which the next checks look at as a strip one row high.
  RECT u{0, 100, 200, 116};
  DrawText(dc, "&File", -1, &u, DT_SINGLELINE);
  int fw = LOWORD(GetTextExtent(dc, "F", 1));
  EXPECT_TRUE(surface(dc).all_equal({0, 100 + 14, fw, 100 + 15}, 249));  // ascent + 1
  // The underline must stop at the width of the F and not run on under the other letters.
  EXPECT_EQ(surface(dc).count({fw, 114, 200, 115}, 249), 0);
  // Centring on one line, and clipping to the box.
  surface(dc).fill(255);
  RECT c{0, 0, 100, 40};
  DrawText(dc, "Centre", -1, &c, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  int w = LOWORD(GetTextExtent(dc, "Centre", 6));
  EXPECT_EQ(surface(dc).count({0, 0, (100 - w) / 2, 40}, 249), 0);
  // Vertical centring puts the 16 rows of text at (40 - 16) / 2 = 12, so ink may appear only in
  // rows 12 to 27.
  EXPECT_EQ(surface(dc).count({0, 0, 100, 12}, 249), 0);
  EXPECT_GT(surface(dc).count({0, 12, 100, 28}, 249), 0);
  RECT tiny{0, 150, 10, 166};
  DrawText(dc, "Clipped text", -1, &tiny, DT_SINGLELINE);
  // The text is wider than its box of 10 columns, and without DT_NOCLIP nothing may reach column
  // 10 or beyond.
  EXPECT_EQ(surface(dc).count({10, 150, 300, 166}, 249), 0);
}

TEST_F(GdiTest, SymbolFaceDrawsGreekAndGrayStringHalvesTheInk) {
  HDC dc = memory_dc(100, 40, false, 255);
  SetBkMode(dc, TRANSPARENT);
  HFONT sym = font(18, 0, 500, "Symbol");
  HFONT sans = font(18, 0, 500, "Helv");
  // Draws one string on a blank surface and returns its pixels, so two results differ only by
  // their glyphs. The previous font is put back each time, which is what allows both fonts to be
  // deleted at the end.
  auto ink_of = [&](HFONT f, const char* s) {
    surface(dc).fill(255);
    HGDIOBJ old = SelectObject(dc, f);
    TextOut(dc, 0, 0, s, int(std::strlen(s)));
    SelectObject(dc, old);
    return pixels(dc);
  };
  EXPECT_NE(ink_of(sym, "l"), ink_of(sans, "l"));  // lambda, not an ell
  // Drawing the same text twice must give equal pixels; otherwise the inequality above would prove
  // nothing.
  EXPECT_EQ(ink_of(sym, "1"), ink_of(sym, "1"));
  surface(dc).fill(255);
  TextOut(dc, 0, 0, "Gray", 4);
  long full = surface(dc).count({0, 0, 100, 40}, 0);
  surface(dc).fill(255);
  HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
  // With no output callback the data argument is taken as the string itself, and a count of 0
  // leaves its length to be worked out.
  EXPECT_TRUE(GrayString(dc, grey, nullptr, (LPARAM) "Gray", 0, 0, 0, 0, 0));
  long half = surface(dc).count({0, 0, 100, 40}, 248);
  // The pattern keeps about half of the ink, but the exact share depends on where the glyph pixels
  // fall, hence the wide bounds.
  EXPECT_GT(half, full / 4);
  EXPECT_LT(half, full * 3 / 4);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 100; ++x)
      if (surface(dc).get(x, y) == 248) {
        // The kept pixels form a checkerboard: only those whose x + y is even may be drawn.
        EXPECT_EQ((x + y) % 2, 0);
      }
  DeleteObject(grey);
  DeleteObject(sym);
  DeleteObject(sans);
}

}  // namespace
