// Printer DCs, documents and pages; LoadBitmap from a module's resources.
#include <cstdlib>
#include <filesystem>

#include "gdi_fixture.h"
#include "winplat/env.h"
#include "winplat/memory.h"
#include "winplat/module.h"
#include "winplat/resources.h"

namespace fs = std::filesystem;

namespace {

// Prepares a temporary directory, two registered printers and a recording abort procedure, which
// the tests use to drive printer DCs through documents and pages and then read back what was kept.
// The directory serves as the machine's run_dir, so spooled pages land under it, and one test also
// builds a small drive C there. Codes passed to the abort procedure collect in s_calls, and
// s_answer decides what it returns.
class PrintTest : public GdiTest {
 protected:
  // The base SetUp resets the machine, so run_dir and the printers must be entered after it.
  void SetUp() override {
    GdiTest::SetUp();
    // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/vok-print-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_root = tmpl;
    win::machine_mut().run_dir = m_root.string();
    // The number is the resolution: 100 gives the 850 x 1100 page checked below, and 50 with
    // "mono" gives a two-colour page of half that size.
    win::machine_mut().printers["Virtual"] = "VOKPRN,LPT1:,100";
    win::machine_mut().printers["Mono"] = "VOKPRN,LPT2:,50,mono";
    // The statics outlive each fixture object, so what an earlier test recorded or answered has to
    // be cleared here.
    s_calls.clear();
    s_answer = TRUE;
  }
  void TearDown() override {
    GdiTest::TearDown();
    fs::remove_all(m_root);
  }
  // Static because SetAbortProc takes a plain function, which has no fixture object to work on;
  // that is also why the two fields below are static.
  static BOOL abort_proc(HDC, int code) {
    s_calls.push_back(code);
    return s_answer;
  }
  static inline std::vector<int> s_calls;
  static inline BOOL s_answer = TRUE;
  fs::path m_root;
};

TEST_F(PrintTest, PrinterCapsAndOrientation) {
  // The printer is registered as "Virtual"; the lower-case name shows that the lookup ignores
  // case.
  HDC dc = CreateDC("VOKPRN", "virtual", "LPT1:", nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 850);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 1100);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 100);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 100);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 24);
  EXPECT_EQ(GetDeviceCaps(dc, NUMCOLORS), -1);
  int rc = GetDeviceCaps(dc, RASTERCAPS);
  // The result is false only when none of the three bits is set, so one check rules out all of
  // them.
  EXPECT_FALSE(rc & (RC_DIBTODEV | RC_PALETTE | RC_BANDING));
  EXPECT_TRUE(rc & RC_STRETCHDIB);
  // A memory DC made from it answers for the printer.
  HDC mem = CreateCompatibleDC(dc);
  EXPECT_EQ(GetDeviceCaps(mem, TECHNOLOGY), DT_RASPRINTER);
  DeleteDC(mem);
  DeleteDC(dc);
  DEVMODE dm{};
  // dmFields stays zero, yet the orientation is still expected to take effect.
  dm.dmOrientation = DMORIENT_LANDSCAPE;
  dc = CreateDC("VOKPRN", "Mono", nullptr, &dm);
  // At 50 dots per inch the upright page is 425 x 550; landscape swaps the two.
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 550);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 425);
  EXPECT_EQ(GetDeviceCaps(dc, NUMCOLORS), 2);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 1);
  DeleteDC(dc);
}

TEST_F(PrintTest, DocumentPagesAreWrittenAndKept) {
  HDC dc = CreateDC("VOKPRN", "Virtual", "LPT1:", nullptr);
  EXPECT_EQ(SetAbortProc(dc, abort_proc), 1);
  DOCINFO di{sizeof(DOCINFO), "Printing Vok Screen", nullptr};
  EXPECT_GT(StartDoc(dc, &di), 0);
  EXPECT_GT(StartPage(dc), 0);
  // A display-format bitmap goes onto the page through its colours.
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bm = CreateCompatibleBitmap(screen, 4, 4);
  HGDIOBJ old = SelectObject(mem, bm);
  RECT all{0, 0, 4, 4};
  HBRUSH key = CreateSolidBrush(PALETTEINDEX(3));
  FillRect(mem, &all, key);
  // The 4 x 4 bitmap grows tenfold to cover 100 to 139 both ways, so the pixel at (120, 120)
  // checked below lies well inside it.
  EXPECT_TRUE(StretchBlt(dc, 100, 100, 40, 40, mem, 0, 0, 4, 4, SRCCOPY));
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  PatBlt(dc, 0, 0, 10, 10, PATCOPY);
  EXPECT_GT(EndPage(dc), 0);
  // EndPage consults the abort procedure once, with code 0 for no error.
  EXPECT_EQ(s_calls, std::vector<int>{0});
  EXPECT_GT(StartPage(dc), 0);
  EXPECT_GT(EndPage(dc), 0);  // a blank second page
  EXPECT_GT(EndDoc(dc), 0);
  const auto& pages = win::gdi_printed_pages();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].width, 850);
  // Row 120, column 120. The bitmap stores index 3, and the page must hold that entry's colour
  // (128, 128, 0), not the index.
  EXPECT_EQ(pages[0].pixels[size_t(120) * 850 + 120], 0x808000u);
  EXPECT_EQ(pages[0].pixels[0], 0u);
  // Nothing was drawn on the second page, so this is the white that a page starts with.
  EXPECT_EQ(pages[1].pixels[0], 0xFFFFFFu);
  for (const auto& p : pages) {
    ASSERT_FALSE(p.file.empty());
    EXPECT_TRUE(fs::exists(p.file));
    EXPECT_EQ(fs::path(p.file).parent_path(), m_root / "spool");
  }
  SelectObject(mem, old);
  DeleteObject(bm);
  DeleteObject(key);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  DeleteDC(dc);
}

TEST_F(PrintTest, EndPageCodesAndTheAbortProcedure) {
  HDC dc = CreateDC("VOKPRN", "Virtual", nullptr, nullptr);
  SetAbortProc(dc, abort_proc);
  DOCINFO di{sizeof(DOCINFO), "Doc", nullptr};
  // Each round needs a new StartDoc, because a failed EndPage ends the job. That StartDoc succeeds
  // again shows the DC stays usable after each error.
  for (int code : {SP_ERROR, SP_APPABORT, SP_USERABORT, SP_OUTOFDISK, SP_OUTOFMEMORY}) {
    s_calls.clear();
    ASSERT_GT(StartDoc(dc, &di), 0);
    StartPage(dc);
    win::gdi_inject_end_page(code);
    EXPECT_EQ(EndPage(dc), code);
    // Running out of disk space is reported to the procedure first, and the usual call with 0
    // follows; the other codes produce just the usual call.
    EXPECT_EQ(s_calls, code == SP_OUTOFDISK ? (std::vector<int>{SP_OUTOFDISK, 0}) : std::vector<int>{0});
    EXPECT_EQ(EndDoc(dc), SP_ERROR);  // the job is gone
  }
  // The procedure's FALSE cancels the job.
  s_answer = FALSE;
  ASSERT_GT(StartDoc(dc, &di), 0);
  StartPage(dc);
  EXPECT_EQ(EndPage(dc), SP_APPABORT);
  s_answer = TRUE;
  // The injected failure is used up by one call: the STARTDOC escape further down succeeds.
  win::gdi_fail_next(win::GdiFail::StartDoc);
  EXPECT_EQ(StartDoc(dc, &di), SP_ERROR);
  // The escape forms.
  EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, 0, nullptr, nullptr), 0);
  // For STARTDOC the count is the length of the name, here the 3 characters of "Doc".
  EXPECT_GT(Escape(dc, STARTDOC, 3, "Doc", nullptr), 0);
  // NEWFRAME finishes a page although no StartPage came before it.
  EXPECT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
  EXPECT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
  // The one page is the NEWFRAME page; the pages that ended in an error or were cancelled are not
  // in the list.
  EXPECT_EQ(win::gdi_printed_pages().size(), 1u);
  EXPECT_GT(StartDoc(dc, &di), 0);
  EXPECT_GT(AbortDoc(dc), 0);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  DeleteDC(dc);
}

TEST_F(PrintTest, LoadBitmapReadsTheModulesBitmap) {
  fs::create_directories(m_root / "C/WINDOWS/SYSTEM");
  fs::create_directories(m_root / "C/VOK");
  // Drives are indexed from A, so C is entry 2. LoadLibrary can then find the copied DLL in the
  // program directory by its bare name.
  win::machine_mut().drives['C' - 'A'].root = (m_root / "C").string();
  win::machine_mut().program_dir = "C:\\VOK";
  const char* bin = std::getenv("VOK_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  fs::copy_file(fs::path(bin) / "RESFIX.DLL", m_root / "C/VOK/RESFIX.DLL");
  win::reset_modules();
  HINSTANCE mod = LoadLibrary("resfix.dll");
  // LoadLibrary reports errors as values below 32, so a null check would not be enough.
  ASSERT_GE(vok_handle_value(mod), 32);
  HBITMAP bm = LoadBitmap(mod, MAKEINTRESOURCE(1));  // 4 x 2: "kwrk" over "rrww"
  ASSERT_NE(bm, nullptr);
  const win::Surface& s = *win::gdi_bitmap_surface(bm);
  EXPECT_EQ(s.bpp(), 8);
  // The letters of the picture as display indices: k is 0, w is 255 and r is 249. Entry 5, for
  // example, is column 1 of row 1, an r.
  const uint32_t want[8] = {0, 255, 249, 0, 249, 249, 255, 255};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(s.get(i % 4, i / 4), want[i]) << i;
  EXPECT_EQ(LoadBitmap(mod, MAKEINTRESOURCE(999)), nullptr);
  DeleteObject(bm);
  FreeLibrary(mod);
  // The base TearDown resets just the machine and GDI, so the state of modules, resources and
  // memory is cleared here, once the library has been freed.
  win::reset_resources();
  win::reset_modules();
  win::reset_memory();
}

}  // namespace
