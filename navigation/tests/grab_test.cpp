// The map window's picture taken from the simulated board: BMP files, the clipboard, printing and
// the printer choice.
#include <gtest/gtest.h>

#include <strings.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <windows.h>

#include "appwnd.h"
#include "bench/video.h"
#include "board.h"
#include "cartownd.h"
#include "grab.h"
#include "layerlst.h"
#include "msgbuf.h"
#include "pending.h"
#include "../../app/shell/tests/shell_fixture.h"
#include "vw/board.h"
#include "winplat/clock.h"
#include "winplat/commdlg.h"
#include "winplat/dialog.h"
#include "winplat/gdi.h"
#include "winplat/testing.h"
#include "winplat/user.h"

namespace {

namespace fs = std::filesystem;

fs::path SampleDisc() {
  return fs::path(std::getenv("VOK_BIN_DIR")).parent_path() / "machine/bench/discs/Vok00SMP";
}

// The sample disc's frame 6 on input 0, as its player would show it.
bench::FollowingSource FrameSix() {
  auto disc = bench::Disc::load(SampleDisc().string());
  return bench::FollowingSource(disc ? *disc : bench::Disc(), [] { return std::optional<uint32_t>(6); });
}

// The board's picture at (x, y) as the 16-bit board gives it back: blue, green, red.
std::vector<uint8_t> Expected(int x, int y) {
  uint32_t c = vw::video_pixel(x, y, 0);
  uint8_t r5 = uint8_t((c >> 16) >> 3), g6 = uint8_t(((c >> 8) & 0xFF) >> 2), b5 = uint8_t((c & 0xFF) >> 3);
  return {uint8_t(b5 << 3 | b5 >> 2), uint8_t(g6 << 2 | g6 >> 4), uint8_t(r5 << 3 | r5 >> 2)};
}

// The layers stand-in of these tests: a red box and a dot of the key colour.
const RECT RedBox = {10, 20, 60, 40};
void DrawRedBox(HDC dc) {
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &RedBox, red);
  DeleteObject(red);
  SetPixel(dc, 100, 100, GetVideoKeyColor());
}

struct Box {
  std::string text, caption;
};
std::vector<Box> boxes;
int RecordBox(HWND, LPCSTR text, LPCSTR caption, UINT) {
  boxes.push_back({text, caption});
  return IDOK;
}

class Grab : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    win::MachineConfig& mc = win::machine_mut();
    mc.clock_mode = win::ClockMode::Virtual;
    mc.printers["Vok Page Printer"] = "VOKPRN,LPT1:";
    mc.printers["Other Printer"] = "VOKPRN,LPT2:";
    mc.default_printer = "Vok Page Printer";
    mc.spool_dir = "C:\\SPOOL";
    fs::create_directories(m_root / "C/SPOOL");
    Write("WINDOWS/WIN.INI",
          "[windows]\r\ndevice=Vok Page Printer,VOKPRN,LPT1:\r\n[devices]\r\nVok Page Printer=VOKPRN,LPT1:\r\n"
          "Other Printer=VOKPRN,LPT2:\r\n");
    win::clock::reset_clock();
    win::reset_user();
    win::reset_dialogs();
    win::commdlg::reset_commdlg();
    fs::copy_file(fs::path(std::getenv("VOK_BIN_DIR")) / "BWCC.DLL",
                  m_root / "C/WINDOWS/SYSTEM/BWCC.DLL");
    vw::reset_board();
    vw::wire_input(0, &source);
    boxes.clear();
    MessageBoxHook = RecordBox;
    map.SetPlacement({102, 30, 698, 472});
    CartoWnd = &map;
    ASSERT_TRUE(SelectBoardModel("Bravado16", FALSE));
    VideoBoard = new (slot) TVideoBoard();
    VideoBoard->Start();
    ASSERT_EQ(GetBoardState(), 1);
    DrawMapOverlay = DrawRedBox;
  }
  void TearDown() override {
    DrawMapOverlay = DrawLayers;
    FreePrinterChoice();
    if (VideoBoard) VideoBoard->~TVideoBoard();
    VideoBoard = 0;
    CartoWnd = 0;
    MessageBoxHook = 0;
    vw::reset_board();
    win::commdlg::reset_commdlg();
    win::reset_user();
    ShellTest::TearDown();
  }
  std::string ReadAt(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static uint32_t U32(const std::string& s, size_t at) {
    uint32_t v;
    std::memcpy(&v, s.data() + at, 4);
    return v;
  }
  // The frame image's pixel through the 16-bit board: blue, green, red.
  static std::vector<uint8_t> FramePixel(const bench::Picture& p, int x, int y) {
    const uint8_t* c = p.pixel(x, y);
    uint8_t r5 = c[0] >> 3, g6 = c[1] >> 2, b5 = c[2] >> 3;
    return {uint8_t(b5 << 3 | b5 >> 2), uint8_t(g6 << 2 | g6 >> 4), uint8_t(r5 << 3 | r5 >> 2)};
  }
  // The pixel of screen row y, column x in a bottom-up 24-bit DIB of the map window's size.
  static std::vector<uint8_t> DibPixel(const BYTE* bits, int x, int y) {
    const BYTE* p = bits + (size_t(469 - y) * 696 + x) * 3;
    return {p[0], p[1], p[2]};
  }

  bench::FollowingSource source = FrameSix();
  TCartoWnd map;
  alignas(TVideoBoard) unsigned char slot[sizeof(TVideoBoard)];
};

// The file holds the frame image where the layers leave the key colour and the layers elsewhere,
// bottom row first; without the overlay it is the frame alone. The video is live afterwards.
TEST_F(Grab, BmpFileHoldsTheFramePictureUnderTheKeyColour) {
  TFrameGrab grab;
  ASSERT_TRUE(grab.SaveAsBmp("C:\\GRAB.BMP", TRUE));
  EXPECT_EQ(grab.GetDib(), nullptr);
  EXPECT_FALSE(vw::state().frozen);
  std::string f = Read("GRAB.BMP");
  ASSERT_EQ(f.size(), 981414u);
  EXPECT_EQ(f.substr(0, 2), "BM");
  EXPECT_EQ(U32(f, 2), 981414u);
  EXPECT_EQ(U32(f, 6), 0u);
  EXPECT_EQ(U32(f, 10), 54u);
  EXPECT_EQ(U32(f, 14), 40u);
  EXPECT_EQ(U32(f, 18), 696u);
  EXPECT_EQ(U32(f, 22), 470u);
  EXPECT_EQ(U32(f, 26), 1u | 24u << 16);  // planes, bit count
  for (size_t at = 30; at < 54; at += 4) EXPECT_EQ(U32(f, at), 0u) << at;
  const BYTE* bits = reinterpret_cast<const BYTE*>(f.data()) + 54;

  auto frame = bench::read_bmp((SampleDisc() / "frame0006.bmp").string());
  ASSERT_TRUE(frame) << "no sample frame";
  ASSERT_EQ(frame->width, 696);
  ASSERT_EQ(frame->height, 470);
  const std::vector<uint8_t> red = {0, 0, 255};
  int differing = 0;
  for (int y = 0; y < 470; ++y)
    for (int x = 0; x < 696; ++x) {
      POINT pt = {x, y};
      std::vector<uint8_t> want = PtInRect(&RedBox, pt) ? red : FramePixel(*frame, x, y);
      if (DibPixel(bits, x, y) != want && ++differing < 5)
        ADD_FAILURE() << "pixel " << x << "," << y;
    }
  EXPECT_EQ(differing, 0);
  // The first row of the file is the bottom row of the map window.
  EXPECT_EQ(std::vector<uint8_t>(bits, bits + 3), FramePixel(*frame, 0, 469));

  ASSERT_TRUE(grab.SaveAsBmp("C:\\PLAIN.BMP", FALSE));
  std::string plain = Read("PLAIN.BMP");
  ASSERT_EQ(plain.size(), f.size());
  EXPECT_EQ(DibPixel(reinterpret_cast<const BYTE*>(plain.data()) + 54, 10, 20), FramePixel(*frame, 10, 20));
}

TEST_F(Grab, WidthIsRoundedUpToFourPixels) {
  struct Case {
    short width, height, rounded;
  } cases[] = {{696, 470, 696}, {697, 470, 700}, {1, 2, 4}, {0, 5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    TFrameGrab grab;
    short w = c.width;
    DWORD size = grab.Grab(w, c.height);
    EXPECT_EQ(w, c.rounded);
    EXPECT_EQ(size, c.rounded ? 40u + DWORD(c.rounded) * 3 * DWORD(c.height) : 0u);
    if (!size) continue;
    const auto* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(grab.GetDib()));
    EXPECT_EQ(h->biWidth, c.rounded);
    EXPECT_GE(GlobalSize(grab.GetDib()), size);
    GlobalUnlock(grab.GetDib());
  }
}

// Nothing is written, and no file left, when the save cannot happen; the dialog's name is used.
TEST_F(Grab, SaveFailuresWriteNothingAndTheDialogNamesTheFile) {
  TFrameGrab grab;
  EXPECT_FALSE(grab.SaveAsBmp("C:\\NODIR\\X.BMP", TRUE));
  EXPECT_FALSE(fs::exists(m_root / "C/NODIR"));

  win::commdlg::answer_next({win::commdlg::Answer::Kind::Cancel, "", 0});
  EXPECT_FALSE(grab.SaveAsBmp(0, TRUE));
  EXPECT_EQ(win::commdlg::answers_left(), 0u);

  win::commdlg::answer_next({win::commdlg::Answer::Kind::Path, "C:\\ASKED", 0});
  EXPECT_TRUE(grab.SaveAsBmp(0, TRUE));
  size_t asked = 0;  // the default extension added, in whatever case the file layer chose
  for (const auto& e : fs::directory_iterator(m_root / "C"))
    if (strcasecmp(e.path().filename().c_str(), "ASKED.BMP") == 0) asked = fs::file_size(e.path());
  EXPECT_EQ(asked, 981414u);

  // A board that gives no rows: no file.
  VideoBoard->~TVideoBoard();
  VideoBoard = new (slot) TVideoBoard();
  EXPECT_FALSE(grab.SaveAsBmp("C:\\NOBOARD.BMP", FALSE));
  EXPECT_FALSE(fs::exists(m_root / "C/NOBOARD.BMP"));
}

// The clipboard gets the DIB, a palette and a bitmap; the bitmap has a black frame the DIB lacks.
TEST_F(Grab, CopyPutsThreeFormatsOnTheClipboard) {
  // Layers along the top edge, where the frame image is black.
  DrawMapOverlay = [](HDC dc) {
    RECT band = {0, 0, 696, 10};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &band, red);
    DeleteObject(red);
  };
  TFrameGrab grab;
  ASSERT_TRUE(grab.CopyToClipboard());
  EXPECT_EQ(grab.GetDib(), nullptr);
  EXPECT_FALSE(vw::state().frozen);
  ASSERT_TRUE(OpenClipboard(0));
  HGLOBAL dib = (HGLOBAL)GetClipboardData(CF_DIB);
  HBITMAP bitmap = (HBITMAP)GetClipboardData(CF_BITMAP);
  EXPECT_NE(GetClipboardData(CF_PALETTE), nullptr);
  ASSERT_NE(dib, nullptr);
  ASSERT_NE(bitmap, nullptr);
  const std::vector<uint8_t> red = {0, 0, 255};
  const BYTE* bits = static_cast<const BYTE*>(GlobalLock(dib)) + 40;
  EXPECT_EQ(DibPixel(bits, 0, 0), red);
  EXPECT_EQ(DibPixel(bits, 348, 235), Expected(348, 235));
  GlobalUnlock(dib);
  HDC mem = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(mem, bitmap);
  EXPECT_EQ(GetPixel(mem, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(mem, 300, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(mem, 300, 1), RGB(255, 0, 0));
  BITMAP info;
  GetObject(bitmap, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 696);
  EXPECT_EQ(info.bmHeight, 470);
  SelectObject(mem, old);
  DeleteDC(mem);
  CloseClipboard();
}

// OK prints one page with the picture inside a half-inch margin; Cancel prints nothing; spooler
// failures are told by their messages.
TEST_F(Grab, PrintDialogPrintsOnePageOrTellsTheSpoolerError) {
  struct Case {
    int button;
    int endPage;  // injected EndPage code, 0 none
    short result;
    const char* message;
  } cases[] = {
      {IDOK, 0, 1, nullptr},
      {IDCANCEL, 0, -1, nullptr},
      {IDOK, SP_OUTOFMEMORY, SP_OUTOFMEMORY, "Not enough memory to print"},
      {IDOK, SP_USERABORT, SP_USERABORT, "The print manager has stopped the printing task"},
      {IDOK, SP_ERROR, SP_ERROR, "Impossible to print"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.button << " " << c.endPage);
    boxes.clear();
    win::gdi_inject_end_page(c.endPage);
    std::string printer;
    win::Script script;
    script.when([](const win::IdleInfo&) { return win::find_dialog_by_template(138) != nullptr; },
                [&] {
                  HWND dlg = win::find_dialog_by_template(138);
                  char text[80];
                  GetDlgItemText(dlg, 552, text, sizeof text);
                  printer = text;
                  PostMessage(dlg, WM_COMMAND, c.button, 0);
                });
    TPrintDlg dlg(0);
    EXPECT_EQ(dlg.Run(), c.result);
    EXPECT_EQ(printer, "Vok Page Printer sur LPT1:");
    if (c.message) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, c.message);
      EXPECT_EQ(boxes[0].caption, "Printing");
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    EXPECT_FALSE(vw::state().frozen);
    if (c.result != 1) continue;
    const auto& pages = win::gdi_printed_pages();
    ASSERT_EQ(pages.size(), 1u);
    const win::PrintedPage& page = pages.back();
    auto at = [&](double x, double y) { return page.pixels[size_t(y) * page.width + size_t(x)] & 0xFFFFFF; };
    // The map window's 700 x 474 units (picture and frame) fill the width less a half-inch margin.
    const int dpi = 150;
    double scale = double(page.width - dpi) / 700.0;
    auto device = [&](int logical) { return dpi / 2 + (logical + 2) * scale; };
    EXPECT_EQ(at(dpi / 4, dpi / 4), 0xFFFFFFu);
    EXPECT_EQ(at(device(-1), device(235)), 0u);  // the frame
    std::vector<uint8_t> e = Expected(348, 235);
    uint32_t got = at(device(348) + 0.5, device(235) + 0.5);
    EXPECT_NEAR(int(got >> 16), e[2], 8);
    EXPECT_NEAR(int((got >> 8) & 0xFF), e[1], 8);
    EXPECT_NEAR(int(got & 0xFF), e[0], 8);
  }
}

// Cancel in the abort window while the page prints: the job is dropped and the user is told.
std::string abortCaption;
TEST_F(Grab, AbortWindowCancelStopsThePrint) {
  abortCaption.clear();
  DrawMapOverlay = [](HDC) {
    if (HWND abort = win::find_dialog_by_template(101)) {
      char text[32] = "";
      GetWindowText(abort, text, sizeof text);
      abortCaption = text;
      PostMessage(abort, WM_COMMAND, IDCANCEL, 0);
    }
  };
  TPrintDlg dlg(0);
  EXPECT_EQ(dlg.Print(), SP_APPABORT);
  EXPECT_EQ(abortCaption, "To Print");
  EXPECT_TRUE(dlg.Aborted());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "The printing task has been interrupted by the user");
  EXPECT_EQ(win::find_dialog_by_template(101), nullptr);
}

TEST_F(Grab, PrinterSetupKeepsTheChosenPrinter) {
  HWND main = CreateWindow("Static", "", WS_POPUP, 0, 0, 10, 10, 0, 0, hInst, 0);
  ASSERT_TRUE(main);
  struct Case {
    win::commdlg::Answer answer;
    const char* device;
  } cases[] = {
      {{win::commdlg::Answer::Kind::Printer, "Other Printer", 0}, "Other Printer"},
      {{win::commdlg::Answer::Kind::Cancel, "", 0}, "Other Printer"},
  };
  for (const Case& c : cases) {
    win::commdlg::answer_next(c.answer);
    TAppWindow window;
    window.SetHandle(main);
    CmPrinterSetup(window, 0);
    window.SetHandle(0);
    ASSERT_NE(GetPrinterDevNames(), nullptr);
    const BYTE* names = static_cast<const BYTE*>(GlobalLock(GetPrinterDevNames()));
    const DEVNAMES* dn = reinterpret_cast<const DEVNAMES*>(names);
    EXPECT_STREQ(reinterpret_cast<const char*>(names + dn->wDeviceOffset), c.device);
    GlobalUnlock(GetPrinterDevNames());
    MSG m;
    EXPECT_TRUE(PeekMessage(&m, main, WM_ACTIVATEAPP, WM_ACTIVATEAPP, PM_REMOVE));
    EXPECT_EQ(m.wParam, TRUE);
  }
  DestroyWindow(main);
}

}  // namespace
