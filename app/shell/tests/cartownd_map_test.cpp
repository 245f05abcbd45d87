// The map window on its own, as a child of a test parent: the routing of the mouse to the current
// tool, the cursors, the callback table, popups, the background of dialog controls and the
// repaints that keep the frame rectangle and the centre mark.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <windows.h>

#include "cartownd.h"
#include "framewk.h"
#include "geocontext.h"
#include "prefs.h"
#include "shell_fixture.h"
#include "statwnd.h"
#include "tool.h"
#include "vokmsg.h"
#include "winplat/clock.h"
#include "winplat/testing.h"
#include "winplat/user.h"

namespace {

// The map window over a parent of its own: the same class, placed at the parent's client origin.
class TTestCarto : public TCartoWnd {
 public:
  explicit TTestCarto(HWND parent) : parent(parent) {}
  short Create() override {
    CreateWindow("VOK:CARTO", 0, WS_CHILD | WS_BORDER | WS_VISIBLE, 0, 0, 698, 472, parent, 0,
                 hInst, 0);
    return 0;
  }
  HWND parent;
};

// A tool that records what reaches it.
struct Event {
  char what;  // D down, U up, M move, R right button
  WORD keys;
  POINT p;
};
class TRecordTool : public TTool {
 public:
  TRecordTool(short kind, HCURSOR cursor = 0) : TTool(6104, kind), cursor(cursor) {}
  void LButtonDown(WORD k, POINT* p) override { events.push_back({'D', k, *p}); }
  void LButtonUp(WORD k, POINT* p) override { events.push_back({'U', k, *p}); }
  void MouseMove(WORD k, POINT* p) override {
    events.push_back({'M', k, *p});
    if (cursor) TTool::MouseMove(k, p);
  }
  void RButtonDown(WORD k, POINT* p) override { events.push_back({'R', k, *p}); }
  void Activate() override {}
  short Command(WORD) override { return 0; }
  HCURSOR GetCursor() override { return cursor; }
  std::string Kinds() const {
    std::string s;
    for (const Event& e : events) s += e.what;
    return s;
  }
  HCURSOR cursor;
  std::vector<Event> events;
};

LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

// A 60-byte CALIBRATION record whose frame rectangle is {l, t, r, b}.
std::vector<BYTE> Calibration(short l, short t, short r, short b) {
  std::vector<BYTE> rec(60, 0);
  short v[4] = {l, t, r, b};
  std::memcpy(rec.data() + 52, v, sizeof v);
  return rec;
}

class CartoWndTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    win::machine_mut().clock_mode = win::ClockMode::Virtual;
    win::clock::reset_clock();
    win::reset_user();
    std::memset(&GetGeoContext()->Data(), 0, sizeof(TGeoContextRecord));
    m_savedPrefs = Preferences.flags;
    Preferences.flags &= ~PF_CENTREMARK;
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = hInst;
    wc.lpszClassName = "MapParent";
    RegisterClass(&wc);
    m_parent = CreateWindow("MapParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, 0, 0, hInst, 0);
    m_map = new TTestCarto(m_parent);
    CartoWnd = m_map;
    ASSERT_EQ(m_map->Open(1), 1);
    m_map->SetPlacement({0, 0, 698, 472});
    m_hwnd = m_map->GetHandle();
  }
  void TearDown() override {
    SetCurrentTool(0);
    DestroyAllWindows();
    DestroyWindow(m_parent);
    CartoWnd = 0;
    delete m_map;
    Preferences.flags = m_savedPrefs;
    std::memset(&GetGeoContext()->Data(), 0, sizeof(TGeoContextRecord));
    win::reset_user();
    ShellTest::TearDown();
  }
  void SetValid(bool on) { GetGeoContext()->SetNavigationEnabled(on); }
  void SetFrame(short l, short t, short r, short b) {
    std::vector<BYTE> rec = Calibration(l, t, r, b);
    m_map->SetFrameRect(rec.data());
  }
  COLORREF Pixel(int x, int y) { return GetPixel(m_map->GetOwnDC(), x, y); }
  COLORREF KeyPixel() {
    // The key colour as the screen stores it: a pixel the background erase painted.
    HDC dc = m_map->GetOwnDC();
    HBRUSH old = (HBRUSH)SelectObject(dc, m_map->GetKeyBrush());
    PatBlt(dc, 690, 460, 1, 1, PATCOPY);
    SelectObject(dc, old);
    return GetPixel(dc, 690, 460);
  }

  TTestCarto* m_map = 0;
  HWND m_parent = 0, m_hwnd = 0;
  WORD m_savedPrefs = 0;
};

// Which tool sees a left click, by frame, navigation flag, place, tool kind and context.
TEST_F(CartoWndTest, LeftClicksReachTheToolByPlaceAndKind) {
  struct Case {
    const char* name;
    bool frame, navigate, valid;
    short kind;
    int x, y;
    bool seen;
  };
  const Case cases[] = {
      {"no frame, anywhere", false, true, true, 0, 5, 5, true},
      {"inside the frame", true, true, true, 0, 300, 200, true},
      {"outside, plain tool", true, true, true, 0, 5, 5, false},
      {"outside, navigation tool", true, true, true, TK_NAVIGATION, 5, 5, true},
      {"outside, overlay tool", true, true, true, TK_OVERLAY, 5, 5, false},
      {"outside, navigation off", true, false, true, 0, 5, 5, true},
      {"right edge is outside", true, true, true, 0, 600, 200, false},
      {"no context", true, true, false, TK_NAVIGATION, 300, 200, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRecordTool tool(c.kind);
    SetCurrentTool(&tool);
    SetValid(c.valid);
    if (c.frame)
      SetFrame(100, 50, 600, 400);
    else
      m_map->ResetFrame();
    m_map->SetFlags(MW_NAVIGATE, c.navigate);
    SendMessage(m_hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(c.x, c.y));
    SendMessage(m_hwnd, WM_LBUTTONUP, 0, At(c.x, c.y));
    EXPECT_EQ(tool.Kinds(), c.seen ? "DU" : "");
    if (c.seen) {
      EXPECT_EQ(tool.events[0].p.x, c.x);
      EXPECT_EQ(tool.events[0].p.y, c.y);
    }
    EXPECT_FALSE(m_map->TestFlags(MW_LBUTTON));
    SetCurrentTool(0);
  }
}

// Up only after a down in the map window; a drag that started elsewhere does not move the tool;
// the right button needs a valid context; without a tool nothing breaks.
TEST_F(CartoWndTest, ButtonUpMovesAndRightButton) {
  TRecordTool tool(0);
  SetCurrentTool(&tool);
  SetValid(true);
  SendMessage(m_hwnd, WM_LBUTTONUP, 0, At(10, 10));
  SendMessage(m_hwnd, WM_MOUSEMOVE, MK_LBUTTON, At(11, 11));  // pressed outside the map
  SendMessage(m_hwnd, WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, At(12, 12));
  SendMessage(m_hwnd, WM_MOUSEMOVE, 0, At(13, 13));
  EXPECT_EQ(tool.Kinds(), "MM");
  SendMessage(m_hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(20, 20));
  SendMessage(m_hwnd, WM_MOUSEMOVE, MK_LBUTTON, At(21, 21));  // the map's own drag
  SendMessage(m_hwnd, WM_LBUTTONUP, 0, At(22, 22));
  EXPECT_EQ(tool.Kinds(), "MMDMU");
  // A synthetic press (keys -1) does not arm the button-up.
  SendMessage(m_hwnd, WM_LBUTTONDOWN, 0xFFFF, At(30, 30));
  SendMessage(m_hwnd, WM_LBUTTONUP, 0, At(30, 30));
  EXPECT_EQ(tool.Kinds(), "MMDMUD");
  SendMessage(m_hwnd, WM_RBUTTONDOWN, MK_RBUTTON, At(40, 40));
  SetValid(false);
  SendMessage(m_hwnd, WM_RBUTTONDOWN, MK_RBUTTON, At(41, 41));
  SendMessage(m_hwnd, WM_MOUSEMOVE, 0, At(42, 42));
  EXPECT_EQ(tool.Kinds(), "MMDMUDR");
  SetCurrentTool(0);
  SetValid(true);
  SendMessage(m_hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
  SendMessage(m_hwnd, WM_MOUSEMOVE, 0, At(5, 5));
  SendMessage(m_hwnd, WM_RBUTTONDOWN, MK_RBUTTON, At(5, 5));
  EXPECT_EQ(tool.Kinds(), "MMDMUDR");
}

// Outside the frame the default map cursor, inside the tool's own, selected only on a change and
// kept as the class cursor; without navigation the tool's cursor everywhere.
TEST_F(CartoWndTest, CursorsFollowTheFrameRectangle) {
  HCURSOR own = TTool::CursorFromId(WORD(32515));  // IDC_CROSS
  HCURSOR map = GetDefaultMapCursor();
  ASSERT_NE(map, nullptr);
  ASSERT_NE(own, map);
  TRecordTool tool(0, own);
  SetValid(true);
  SetFrame(100, 50, 600, 400);
  SetCurrentTool(&tool);
  m_map->SelectCursor(0);
  struct Step {
    int x, y;
    bool navigate;
    HCURSOR expected;
  } steps[] = {{5, 5, true, map}, {300, 200, true, own}, {310, 200, true, own},
               {650, 200, true, map}, {650, 200, false, own}};
  for (const Step& s : steps) {
    m_map->SetFlags(MW_NAVIGATE, s.navigate);
    SendMessage(m_hwnd, WM_MOUSEMOVE, 0, At(s.x, s.y));
    EXPECT_EQ(m_map->GetCurrentCursor(), s.expected) << s.x;
    EXPECT_EQ(GetCursor(), s.expected) << s.x;
    EXPECT_EQ(GetClassWord(m_hwnd, GCW_HCURSOR), WORD((UINT_PTR)s.expected)) << s.x;
  }
  POINT in = {300, 200}, out = {5, 5};
  m_map->SetFlags(MW_NAVIGATE, 1);
  EXPECT_EQ(m_map->SetCursorAt(own, map, &out), 1);
  EXPECT_EQ(m_map->SetCursorAt(own, map, &out), 0);
  EXPECT_EQ(m_map->SetCursorAt(own, map, &in), 1);
  // No current tool: the default map cursor.
  m_map->SelectCursor(own);
  SetCurrentTool(0);
  EXPECT_EQ(m_map->GetCurrentCursor(), map);
}

// Program cursors come from the program's resources and system cursors from the system; the same
// id twice gives the same cursor, and a program cursor comes back after a system one.
TEST_F(CartoWndTest, CursorCacheSwitchesBetweenProgramAndSystemCursors) {
  HCURSOR program = TTool::CursorFromId(5);
  EXPECT_NE(program, nullptr);
  EXPECT_EQ(program, LoadCursor(hInst, MAKEINTRESOURCE(5)));
  EXPECT_EQ(TTool::CursorFromId(5), program);
  HCURSOR arrow = TTool::CursorFromId(32512);
  EXPECT_EQ(arrow, LoadCursor(0, IDC_ARROW));
  EXPECT_EQ(TTool::CursorFromId(5), program);
  EXPECT_EQ(TTool::CursorFromId(77), nullptr);  // not a cursor of the program
  EXPECT_EQ(TTool::CursorFromId(77), nullptr);
  EXPECT_EQ(TTool::CursorFromId(32512), arrow);
}

std::vector<std::pair<char, WORD>> called;
void CallbackA(WORD w, WORD data) { called.push_back({'A', WORD(w + data)}); }
void CallbackB(WORD w, WORD data) { called.push_back({'B', WORD(w + data)}); }
void CallbackSelfRemoving(WORD, WORD) {
  called.push_back({'S', 0});
  CartoWnd->RemoveCallback(CallbackSelfRemoving);
}

// Six callbacks at most, run in order with their data; removal moves the later ones down, and a
// callback that removes itself does not make the next one skipped.
TEST_F(CartoWndTest, CallbackTableHoldsSixAndRunsInOrder) {
  EXPECT_EQ(m_map->AddCallback(CallbackA, 1), 1);
  EXPECT_EQ(m_map->AddCallback(CallbackSelfRemoving, 0), 1);
  EXPECT_EQ(m_map->AddCallback(CallbackB, 2), 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(m_map->AddCallback(CallbackA, WORD(10 + i)), 1);
  EXPECT_EQ(m_map->AddCallback(CallbackB, 99), 0);
  called.clear();
  SendMessage(m_hwnd, UM_RUNCALLBACKS, 100, 0);
  std::vector<std::pair<char, WORD>> expected = {
      {'A', 101}, {'S', 0}, {'B', 102}, {'A', 110}, {'A', 111}, {'A', 112}};
  EXPECT_EQ(called, expected);
  EXPECT_EQ(m_map->CallbackCount(), 5);
  EXPECT_EQ(m_map->RemoveCallback(CallbackSelfRemoving), 0);
  EXPECT_EQ(m_map->RemoveCallback(CallbackA), 1);  // the first one only
  called.clear();
  SendMessage(m_hwnd, UM_RUNCALLBACKS, 0, 0);
  expected = {{'B', 2}, {'A', 10}, {'A', 11}, {'A', 12}};
  EXPECT_EQ(called, expected);
  EXPECT_EQ(m_map->AddCallback(CallbackB, 5), 1);
  EXPECT_EQ(m_map->AddCallback(CallbackB, 6), 1);
  EXPECT_EQ(m_map->AddCallback(CallbackB, 7), 0);
}

// A popup stays within the map window's width and goes above the point near the status window.
TEST_F(CartoWndTest, PopupsStayWithinTheMapAndAboveTheStatusWindow) {
  TStatWnd stat;
  stat.SetPlacement({0, 560, 800, 40});
  StatWnd = &stat;
  class TPopup : public TModelessDlg {
   public:
    TPopup() : TModelessDlg(0, 0) {}
    void Create(LPCSTR, LONG) override {}
  } popup;
  popup.SetHandle(CreateWindow("MapParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 40, 0, 0, hInst, 0));
  // The map's client area starts at (1, 1) on the screen; MoveToPoint rounds down to even.
  struct Case {
    int x, y;
    short dy;
    int left, top;
  } cases[] = {
      {300, 100, 10, 250, 110},  // centred below the point, dy lower
      {690, 100, 10, 598, 110},  // pulled back from the right edge (half width 50)
      {3, 100, 10, 0, 110},      // and from the left edge
      {300, 520, 10, 250, 470},  // above the point, dy higher, near the status window
  };
  for (const Case& c : cases) {
    m_map->PlacePopup(c.dy, 0, &popup, POINT{c.x, c.y});
    RECT r;
    GetWindowRect(popup.GetHandle(), &r);
    EXPECT_EQ(r.left, c.left) << c.x << "," << c.y;
    EXPECT_EQ(r.top, c.top) << c.x << "," << c.y;
  }
  TPopupSize size = {20, 30};
  m_map->PlacePopup(0, &size, &popup, POINT{690, 100});
  RECT r;
  GetWindowRect(popup.GetHandle(), &r);
  EXPECT_EQ(r.left, 628);  // clamped to 698 - 20, then centred by the popup's own width
  DestroyWindow(popup.GetHandle());
  popup.SetHandle(0);
  StatWnd = 0;
}

// A full repaint keeps the frame rectangle and the centre mark drawn at once (their pixels are not
// erased again) and repaints the rest with the key colour; with the preference off the mark's
// square is video again.
TEST_F(CartoWndTest, FullRepaintKeepsTheFrameAndTheCentreMark) {
  const COLORREF blue = RGB(0, 0, 255);
  const COLORREF key = KeyPixel();
  TGeoContextRecord& ctx = GetGeoContext()->Data();
  ctx.centre_x_px = 350;
  ctx.centre_y_px = 230;
  SetValid(true);
  Preferences.flags |= PF_CENTREMARK;
  m_map->LoadCentreMark(TRUE);
  UpdateWindow(m_hwnd);
  HDC dc = m_map->GetOwnDC();
  for (bool mark : {true, false}) {
    SCOPED_TRACE(mark ? "centre mark" : "no centre mark");
    if (!mark) {
      Preferences.flags &= ~PF_CENTREMARK;
      m_map->LoadCentreMark(FALSE);
    }
    PatBlt(dc, 0, 0, 696, 470, WHITENESS);
    SetFrame(100, 50, 600, 400);
    UpdateWindow(m_hwnd);
    EXPECT_EQ(Pixel(300, 100), key);  // inside the frame
    EXPECT_EQ(Pixel(50, 30), key);    // outside it
    EXPECT_EQ(Pixel(100, 200), blue);  // the frame's edges
    EXPECT_EQ(Pixel(300, 50), blue);
    EXPECT_EQ(Pixel(350, 225), mark ? blue : key);  // a black pixel of the mark
    EXPECT_EQ(Pixel(345, 225), key);                // a white one shows video
  }
  // Without a valid context nothing is drawn at once, so nothing old is kept from the repaint.
  SetValid(false);
  Preferences.flags |= PF_CENTREMARK;
  m_map->LoadCentreMark(TRUE);
  PatBlt(dc, 0, 0, 696, 470, WHITENESS);
  SetFrame(100, 50, 600, 400);
  UpdateWindow(m_hwnd);
  EXPECT_EQ(Pixel(100, 200), key);
  EXPECT_EQ(Pixel(350, 225), key);
  SetValid(true);
  // The strips along the frame's edges only.
  PatBlt(dc, 0, 0, 696, 470, WHITENESS);
  m_map->Redraw(0, 1);
  UpdateWindow(m_hwnd);
  EXPECT_EQ(Pixel(100, 200), key);
  EXPECT_EQ(Pixel(300, 100), RGB(255, 255, 255));
  // Without a frame, everything is video.
  m_map->ResetFrame();
  UpdateWindow(m_hwnd);
  EXPECT_EQ(Pixel(300, 100), key);
}

// Controls of a dialog over the map window: a control not wholly inside asks for its video
// background; painting it gives the key colour to the part over the map window only.
TEST_F(CartoWndTest, ControlsOverTheMapShowTheVideoThrough) {
  const COLORREF key = KeyPixel();
  HWND across = CreateWindow("MapParent", "", WS_POPUP | WS_VISIBLE, 650, 100, 100, 20, 0, 0, hInst, 0);
  HWND inside = CreateWindow("MapParent", "", WS_POPUP | WS_VISIBLE, 100, 100, 50, 20, 0, 0, hInst, 0);
  UpdateWindow(across);
  UpdateWindow(inside);
  RECT u;
  EXPECT_EQ(m_map->PaintVideoBackground(0, inside, 0), 0);
  EXPECT_FALSE(GetUpdateRect(inside, &u, FALSE));
  EXPECT_EQ(m_map->PaintVideoBackground(0, inside, 1), 0);
  EXPECT_TRUE(GetUpdateRect(inside, &u, FALSE));
  EXPECT_EQ(u.left, 1);
  EXPECT_EQ(u.right, 49);
  EXPECT_EQ(m_map->PaintVideoBackground(0, across, 0), 1);
  EXPECT_TRUE(GetUpdateRect(across, &u, FALSE));
  ValidateRect(across, 0);
  HDC dc = GetDC(across);
  PatBlt(dc, 0, 0, 100, 20, WHITENESS);
  EXPECT_EQ(m_map->PaintVideoBackground(dc, across, 0), 1);
  EXPECT_EQ(GetPixel(dc, 20, 10), key);
  EXPECT_EQ(GetPixel(dc, 80, 10), RGB(255, 255, 255));
  ReleaseDC(across, dc);
  HWND away = CreateWindow("MapParent", "", WS_POPUP | WS_VISIBLE, 720, 500, 50, 20, 0, 0, hInst, 0);
  dc = GetDC(away);
  EXPECT_EQ(m_map->PaintVideoBackground(dc, away, 0), 0);
  ReleaseDC(away, dc);
  for (HWND h : {across, inside, away}) DestroyWindow(h);
}

// The navigation state is the context's validity word; nothing is done again unless asked.
TEST_F(CartoWndTest, NavigationStateActsOnChangesOrWhenForced) {
  struct Step {
    WORD flags;
    short result;
    bool valid;
  } steps[] = {{0x1, 1, true}, {0x1, 0, true}, {0x5, 0, true}, {0x9, 1, true},
               {0x0, 1, false}, {0x4, 0, false}, {0x8, 1, false}};
  for (const Step& s : steps) {
    EXPECT_EQ(SetNavigationState(s.flags), s.result) << s.flags;
    EXPECT_EQ(GetGeoContext()->IsValid() != 0, s.valid) << s.flags;
  }
}

}  // namespace
