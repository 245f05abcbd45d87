// The tool boxes: building from templates, the slots and their replacement, the ribbon's Sheets
// box and hints, the palette's tools and temporary tools, combo boxes and the keyboard focus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorlib.h"
#include "sheetwnd.h"
#include "toolbox_fixture.h"
#include "toolboxp.h"
#include "vokmsg.h"
#include "winplat/testing.h"

namespace {

// A ribbon of the navigation template (or another) opened with or without replace.
class TTestRibbon : public TToolRibbon {
 public:
  explicit TTestRibbon(short replace, WORD templ = 6050) : TToolRibbon(replace, MAKEINTRESOURCE(templ)) {
    Open();
  }
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (LRESULT r = TToolRibbon::wndProc(message, wParam, lParam)) return r;
    return TToolBox::wndProc(message, wParam, lParam);
  }
  HWND AddCombo() {
    HWND combo = CreateWindow("ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL,
                              450, 4, 100, 80, handle, (HMENU)6403, hInst, 0);
    SubclassControl(combo, 4096);
    return combo;
  }
};

// A tool standing in for the azimuth tool: records the commands it is told.
class TFakeTool : public TTool {
 public:
  explicit TFakeTool(short id) : TTool(id, 0) {}
  void LButtonDown(WORD, POINT*) override {}
  void LButtonUp(WORD, POINT*) override {}
  void RButtonDown(WORD, POINT*) override {}
  void Activate() override { ++activated; }
  short Command(WORD id) override {
    commands.push_back(id);
    return 0;
  }
  HCURSOR GetCursor() override { return 0; }
  std::vector<WORD> commands;
  int activated = 0;
};

class TTestPalette : public TNavPalette {
 public:
  TTool* GetTool(short id) override { return id == 6102 ? &azimuth : TNavPalette::GetTool(id); }
  TFakeTool azimuth{6102};
};

using ToolBoxes = ToolBoxTest;

TEST_F(ToolBoxes, NavigationBoxesFollowTheirTemplates) {
  OpenNavToolBoxes();
  EXPECT_EQ(GetRibbon(), nullptr);  // no valid context: nothing opens
  EXPECT_EQ(GetPalette(), nullptr);

  ValidContext();
  OpenNavToolBoxes();
  TToolBox* ribbon = GetRibbon();
  TToolBox* palette = GetPalette();
  ASSERT_TRUE(ribbon && palette);
  EXPECT_EQ(RibbonTemplate(), 6050);
  EXPECT_EQ(PaletteTemplate(), 6100);
  win::run_pending();
  EXPECT_TRUE(IsWindowVisible(ribbon->GetHandle()));
  EXPECT_TRUE(IsWindowVisible(palette->GetHandle()));

  // The band between the menu bar and the map window, and the column left of it.
  const TPlacement& rp = ribbon->GetPlacement();
  short top = short(GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU));
  EXPECT_EQ(rp.y, top);
  EXPECT_EQ(rp.width, 800);
  EXPECT_EQ(rp.height, 84 - top);
  const TPlacement& pp = palette->GetPlacement();
  EXPECT_EQ(pp.y, 84);
  EXPECT_EQ(pp.width, 102);
  EXPECT_EQ(pp.height, 472);

  // Centring, and x and y after the previous control's.
  auto centreY = [&](int h) { return ((rp.height - h - 1) / 2) & ~1; };
  auto centreX = [&](int w) { return ((pp.width - w - 1) / 2) & ~1; };
  struct Case {
    TToolBox* box;
    short id;
    int x, y;
  } const cases[] = {
      {ribbon, 6400, 24, 8 + centreY(46)},      {ribbon, 6600, 162, 3 + centreY(46)},
      {ribbon, 6601, 176, 3 + centreY(46)},     {ribbon, 6604, 162, 23 + centreY(46)},
      {ribbon, 6605, 176, 23 + centreY(46)},    {ribbon, 6409, 278, centreY(38)},
      {ribbon, 6401, 326, centreY(38)},         {ribbon, 6402, 374, centreY(38)},
      {palette, 6100, 4 + centreX(88), 20},     {palette, 6101, 44 + centreX(88), 20},
      {palette, 6103, 44 + centreX(88), 52},    {palette, 6104, 4 + centreX(88), 84},
      {palette, 6411, 4 + centreX(86), 290},    {palette, 6412, 44 + centreX(86), 330},
      {palette, 6418, centreX(86), 380},        {palette, 6422, 8 + centreX(86), 424},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_NE(Control(c.box, c.id), nullptr);
    RECT r = Place(c.box, c.id);
    EXPECT_EQ(r.left, c.x);
    EXPECT_EQ(r.top, c.y);
  }
  char text[32];
  GetWindowText(Control(ribbon, 6601), text, sizeof text);
  EXPECT_STREQ(text, "Sheets");

  // The Change Scale tool starts; the measuring tools are offered, the theme tool not with one
  // theme, the select tool not without graphic types.
  TToolPalette* p = static_cast<TToolPalette*>(palette);
  EXPECT_EQ(GetCurrentTool(), &p->ScaleTool());
  EXPECT_TRUE(Checked(palette, 6100));
  for (short id : {6101, 6104}) EXPECT_FALSE(IsWindowEnabled(Control(palette, id))) << id;
  for (short id : {6102, 6103}) EXPECT_TRUE(IsWindowEnabled(Control(palette, id))) << id;

  // Without a context the boxes close and the tool goes.
  CurrentContext->valid = 0;
  OpenNavToolBoxes();
  EXPECT_EQ(GetRibbon(), nullptr);
  EXPECT_EQ(GetPalette(), nullptr);
  EXPECT_EQ(GetCurrentTool(), nullptr);
}

// A new ribbon replaces only the ribbon, unless it asks to replace both; a plain close closes both.
TEST_F(ToolBoxes, SlotsAreReplacedOneOrBoth) {
  ValidContext();
  OpenNavToolBoxes();
  TToolBox* palette = GetPalette();
  HWND paletteWindow = palette->GetHandle();
  TToolBox* first = GetRibbon();
  HWND firstWindow = first->GetHandle();

  TToolBox* second = new TTestRibbon(0);
  EXPECT_EQ(GetRibbon(), second);
  EXPECT_FALSE(IsWindow(firstWindow));
  EXPECT_EQ(GetPalette(), palette);
  EXPECT_TRUE(IsWindow(paletteWindow));
  EXPECT_NE(GetCurrentTool(), nullptr);

  TToolBox* third = new TTestRibbon(1);
  EXPECT_EQ(GetRibbon(), third);
  EXPECT_EQ(GetPalette(), nullptr);
  EXPECT_FALSE(IsWindow(paletteWindow));
  EXPECT_EQ(GetCurrentTool(), nullptr);

  OpenNavToolBoxes();
  ASSERT_TRUE(GetPalette());
  CloseToolBoxes();
  EXPECT_EQ(GetRibbon(), nullptr);
  EXPECT_EQ(GetPalette(), nullptr);
  EXPECT_EQ(GetCurrentTool(), nullptr);
  EXPECT_EQ(ToolBoxState() & (TS_REPLACING | TS_CLOSING | TS_KEEPPALETTE | TS_KEEPRIBBON), 0);
  win::run_pending();  // the framework deletes the closed objects
}

// A template that cannot be loaded gives an empty tool box in the slot.
TEST_F(ToolBoxes, MissingTemplateGivesAnEmptyBox) {
  TToolBox* ribbon = new TTestRibbon(0, 6999);
  ASSERT_EQ(GetRibbon(), ribbon);
  EXPECT_TRUE(IsWindow(ribbon->GetHandle()));
  EXPECT_EQ(GetWindow(ribbon->GetHandle(), GW_CHILD), nullptr);
  EXPECT_EQ(RibbonTemplate(), 6999);
}

// A palette replacing a palette takes over its navigation tool; a fresh one starts with 6100.
TEST_F(ToolBoxes, NewPaletteKeepsTheTool) {
  ValidContext();
  OpenNavToolBoxes();
  TToolPalette* first = static_cast<TToolPalette*>(GetPalette());
  SendMessage(first->GetHandle(), WM_COMMAND, 6101, 0);
  EXPECT_EQ(GetCurrentTool(), &first->ThemeTool());

  TToolPalette* second = new TNavPalette;
  win::run_pending();
  EXPECT_EQ(GetPalette(), second);
  EXPECT_EQ(GetCurrentTool(), &second->ThemeTool());
  EXPECT_TRUE(Checked(second, 6101));
  EXPECT_FALSE(Checked(second, 6100));

  CloseToolBoxes();
  OpenNavToolBoxes();
  win::run_pending();
  TToolPalette* third = static_cast<TToolPalette*>(GetPalette());
  EXPECT_EQ(GetCurrentTool(), &third->ScaleTool());
  EXPECT_TRUE(Checked(third, 6100));
}

// Clicking the label clicks its box; the box's hint is the label's; Sheets survives a new ribbon.
TEST_F(ToolBoxes, SheetsLabelHintAndState) {
  ValidContext();
  OpenNavToolBoxes();
  win::run_pending();
  TToolBox* ribbon = GetRibbon();
  HWND label = Control(ribbon, 6601);
  SendMessage(ribbon->GetHandle(), CTLN_LBUTTONDOWN, (WPARAM)(UINT_PTR)label, 0);
  EXPECT_TRUE(Checked(ribbon, 6600));
  TMapSheetsWnd* sheets = *map.GetSheetsWndRef();
  ASSERT_NE(sheets, nullptr);
  EXPECT_TRUE(IsWindow(sheets->GetHandle()));

  SendMessage(ribbon->GetHandle(), CTLN_MOUSEMOVE, 6601, MAKELONG(3, 3));
  EXPECT_EQ(Hint(), "Display of Map Sheet Numbers");
  // The check box itself reports its label's id.
  SendMessage(ribbon->GetHandle(), CTLN_MOUSEMOVE, 6409, MAKELONG(3, 3));
  EXPECT_EQ(Hint(), "Screen Refresh");
  SendMessage(Control(ribbon, 6600), WM_MOUSEMOVE, 0, MAKELONG(2, 2));
  EXPECT_EQ(Hint(), "Display of Map Sheet Numbers");

  // A new navigation ribbon keeps the window and checks its box once it starts.
  TToolBox* next = new TNavRibbon;
  win::run_pending();
  EXPECT_TRUE(Checked(next, 6600));
  EXPECT_EQ(*map.GetSheetsWndRef(), sheets);

  // Clicking the label again closes it; closing the tool boxes closes it too.
  SendMessage(next->GetHandle(), CTLN_LBUTTONDOWN, (WPARAM)(UINT_PTR)Control(next, 6601), 0);
  win::run_pending();
  EXPECT_FALSE(Checked(next, 6600));
  EXPECT_EQ(*map.GetSheetsWndRef(), nullptr);
  SendMessage(next->GetHandle(), WM_COMMAND, 6600, 0);
  ASSERT_NE(*map.GetSheetsWndRef(), nullptr);
  CloseToolBoxes();
  win::run_pending();
  EXPECT_EQ(*map.GetSheetsWndRef(), nullptr);
}

// Navigate mirrors the map window's flags both ways.
TEST_F(ToolBoxes, NavigateBoxFollowsTheMapWindow) {
  ValidContext();
  map.SetFlags(MW_NAVIGATE | MW_FRAME, 1);
  OpenNavToolBoxes();
  win::run_pending();
  TToolBox* ribbon = GetRibbon();
  EXPECT_TRUE(Checked(ribbon, 6604));
  SendMessage(ribbon->GetHandle(), WM_COMMAND, 6604, 0);
  EXPECT_FALSE(Checked(ribbon, 6604));
  EXPECT_EQ(map.TestFlags(MW_NAVIGATE | MW_FRAME), 0);
  SendMessage(ribbon->GetHandle(), WM_COMMAND, 6604, 0);
  EXPECT_EQ(map.TestFlags(MW_NAVIGATE | MW_FRAME), MW_NAVIGATE | MW_FRAME);
}

// Ctrl held while the azimuth tool is current gives the Change Scale tool until it is released;
// Shift pressed meanwhile ends it first; Esc returns from the azimuth tool to 6100.
TEST_F(ToolBoxes, CtrlGivesTheScaleToolForAWhile) {
  ValidContext();
  TTestPalette* palette = new TTestPalette;
  win::run_pending();
  TFakeTool& azimuth = palette->azimuth;
  SendMessage(palette->GetHandle(), WM_COMMAND, 6102, 0);
  ASSERT_EQ(GetCurrentTool(), &azimuth);
  EXPECT_EQ(azimuth.activated, 1);
  SendMessage(Control(palette, 6102), BM_SETCHECK, 1, 0);
  SendMessage(Control(palette, 6100), BM_SETCHECK, 0, 0);

  auto keyDown = [&](WORD key, WORD flag) {
    app.SetFlags(flag, 1);
    ToolBoxesKeyDown(key, 1);
  };
  auto keyUp = [&](WORD key, WORD flag) {
    app.SetFlags(flag, 0);
    ToolBoxesKeyUp(key, 1);
  };
  keyDown(VK_CONTROL, AW_CTRL);
  EXPECT_EQ(GetCurrentTool(), &palette->ScaleTool());
  EXPECT_EQ(azimuth.commands, std::vector<WORD>{6002});
  EXPECT_TRUE(Checked(palette, 6100));
  EXPECT_FALSE(Checked(palette, 6102));
  keyUp(VK_CONTROL, AW_CTRL);
  EXPECT_EQ(GetCurrentTool(), &azimuth);
  EXPECT_TRUE(Checked(palette, 6102));
  EXPECT_FALSE(Checked(palette, 6100));

  keyDown(VK_CONTROL, AW_CTRL);
  EXPECT_EQ(GetCurrentTool(), &palette->ScaleTool());
  keyDown(VK_SHIFT, AW_SHIFT);
  EXPECT_EQ(GetCurrentTool(), &azimuth);
  // Shift released with Ctrl still held: Ctrl takes effect again.
  keyUp(VK_SHIFT, AW_SHIFT);
  EXPECT_EQ(GetCurrentTool(), &palette->ScaleTool());
  keyUp(VK_CONTROL, AW_CTRL);
  EXPECT_EQ(GetCurrentTool(), &azimuth);

  // Esc does nothing with another tool, and returns from the azimuth tool to 6100.
  SendMessage(palette->GetHandle(), WM_COMMAND, 6100, 0);
  ToolBoxesKeyDown(VK_ESCAPE, 1);
  win::run_pending();
  EXPECT_EQ(GetCurrentTool(), &palette->ScaleTool());
  SendMessage(palette->GetHandle(), WM_COMMAND, 6102, 0);
  ToolBoxesKeyDown(VK_ESCAPE, 1);
  win::run_pending();
  EXPECT_EQ(GetCurrentTool(), &palette->ScaleTool());
  EXPECT_TRUE(Checked(palette, 6100));
  EXPECT_FALSE(Checked(palette, 6102));
  // Ctrl with the Change Scale tool current changes nothing.
  keyDown(VK_CONTROL, AW_CTRL);
  EXPECT_EQ(GetCurrentTool(), &palette->ScaleTool());
  keyUp(VK_CONTROL, AW_CTRL);
  EXPECT_EQ(GetCurrentTool(), &palette->ScaleTool());
}

// A dropped list: Esc restores the selection it dropped with and reports the change; Enter keeps
// the new one; both close the list. Controls never keep the focus.
TEST_F(ToolBoxes, DroppedListKeysAndFocus) {
  ValidContext();
  TTestRibbon* ribbon = new TTestRibbon(0);
  HWND combo = ribbon->AddCombo();
  for (const char* s : {"one", "two", "three"}) SendMessage(combo, CB_ADDSTRING, 0, (LPARAM)s);
  SendMessage(combo, CB_SETCURSEL, 0, 0);

  struct Case {
    WPARAM key;
    LRESULT after;
  } const cases[] = {{VK_ESCAPE, 0}, {VK_RETURN, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    SendMessage(combo, CB_SETCURSEL, 0, 0);
    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    SendMessage(ribbon->GetHandle(), WM_COMMAND, 6403, MAKELONG(WORD((UINT_PTR)combo), CBN_DROPDOWN));
    EXPECT_EQ(ribbon->RememberedSelection(), 0);
    SendMessage(combo, CB_SETCURSEL, 2, 0);
    SendMessage(combo, WM_CHAR, c.key, 1);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), c.after);
    EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
  }

  SetFocus(Control(ribbon, 6409));
  SendMessage(ribbon->GetHandle(), CTLN_FOCUSIN, 6409, 0);
  EXPECT_EQ(GetFocus(), app.GetHandle());
}

// The watch runs a loop of its own once the list has dropped: input for another window closes the
// list and ends it; a quit read there ends it at once and reaches the program's loop.
TEST_F(ToolBoxes, DropDownWatchClosesTheListAndPassesAQuitOn) {
  ValidContext();
  TTestRibbon* ribbon = new TTestRibbon(0);
  HWND combo = ribbon->AddCombo();
  for (const char* s : {"one", "two"}) SendMessage(combo, CB_ADDSTRING, 0, (LPARAM)s);
  TToolBoxModule& m = ToolBoxModule();
  auto drop = [&] {
    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    SendMessage(ribbon->GetHandle(), WM_COMMAND, 6403, MAKELONG(WORD((UINT_PTR)combo), CBN_DROPDOWN));
    ASSERT_EQ(m.dropDown, combo);
    ASSERT_NE(m.dropTimer, 0u);
  };
  auto watching = [&](const win::IdleInfo&) { return m.dropDown && !m.dropTimer; };
  // The program's loop, until the list closes or a quit arrives: the quit's code, else -1.
  auto loop = [&] {
    MSG msg;
    while (m.dropDown) {
      if (!GetMessage(&msg, 0, 0, 0)) return int(msg.wParam);
      DispatchMessage(&msg);
    }
    return -1;
  };

  drop();
  {
    win::Script script;
    script.when(watching, [&] { PostMessage(stat.GetHandle(), WM_LBUTTONDOWN, 0, MAKELONG(5, 5)); });
    EXPECT_EQ(loop(), -1);
    EXPECT_TRUE(script.done());
  }
  EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(m.dropDown, nullptr);

  drop();
  {
    win::Script script;
    script.when(watching, [&] { PostQuitMessage(3); });
    EXPECT_EQ(loop(), 3);
    EXPECT_TRUE(script.done());
  }
  CloseToolBoxDropDown();
  EXPECT_EQ(m.dropDown, nullptr);
}

// A real click on the Sheets box: the click comes while the box holds the mouse, the focus comes
// back to the main window afterwards.
TEST_F(ToolBoxes, ClickOnTheSheetsBox) {
  ValidContext();
  OpenNavToolBoxes();
  win::run_pending();
  TToolBox* ribbon = GetRibbon();
  win::click_window(Control(ribbon, 6600));
  MSG msg;
  for (int i = 0; i < 20 && PeekMessage(&msg, 0, 0, 0, PM_REMOVE); ++i) DispatchMessage(&msg);
  EXPECT_TRUE(Checked(ribbon, 6600));
  EXPECT_NE(*map.GetSheetsWndRef(), nullptr);
  EXPECT_EQ(GetFocus(), app.GetHandle());
}

// Hidden tool boxes stay hidden through a move of the main window until they are shown again.
TEST_F(ToolBoxes, ShowAndHideAcrossMoves) {
  ValidContext();
  OpenNavToolBoxes();
  win::run_pending();
  HWND ribbon = GetRibbon()->GetHandle(), palette = GetPalette()->GetHandle();
  ShowToolBoxes(FALSE);
  EXPECT_FALSE(IsWindowVisible(ribbon));
  EXPECT_FALSE(IsWindowVisible(palette));
  PostMessage(ribbon, WM_MOVE, 0, 0);
  win::run_pending();
  EXPECT_FALSE(IsWindowVisible(ribbon));
  ShowToolBoxes(TRUE);
  EXPECT_TRUE(IsWindowVisible(ribbon));
  EXPECT_TRUE(IsWindowVisible(palette));
  HideToolBoxesForMove();
  EXPECT_FALSE(IsWindowVisible(palette));
  win::run_pending();
  EXPECT_TRUE(IsWindowVisible(ribbon));
  EXPECT_TRUE(IsWindowVisible(palette));
}

class TTestPopup : public TToolPopup {
 public:
  using TToolPopup::TToolPopup;
  LPCSTR GetTemplate() override { return MAKEINTRESOURCE(148); }
};

// A popup opens right of and below its button, flipped left or up at the screen's edges when the
// restrictions allow it.
TEST_F(ToolBoxes, PopupBesideItsButton) {
  RECT screen;
  GetWindowRect(GetDesktopWindow(), &screen);
  struct Case {
    int x, y;
    WORD restrictions;
    bool left, up;
  } const cases[] = {
      {100, 100, 0, false, false},
      {int(screen.right) - 20, 100, 0, true, false},
      {100, int(screen.bottom) - 20, 0, false, true},
      {int(screen.right) - 20, int(screen.bottom) - 20, 0x4, false, true},
      {int(screen.right) - 20, int(screen.bottom) - 20, 0x1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.restrictions);
    HWND button = CreateWindow("Button", "", WS_POPUP | WS_VISIBLE, c.x, c.y, 20, 20, 0, 0, hInst, 0);
    TToolPopup::placementRestrictions = c.restrictions;
    TTestPopup popup(button);
    ASSERT_EQ(popup.Show(), 1);
    EXPECT_TRUE(popup.IsOpen());
    RECT r;
    GetWindowRect(popup.GetHandle(), &r);
    EXPECT_EQ(r.left, c.left ? c.x - (r.right - r.left) : c.x + 20);
    EXPECT_EQ(r.top, c.up ? c.y - (r.bottom - r.top) : c.y + 20);
    EXPECT_TRUE(IsWindowVisible(popup.GetHandle()));
    EXPECT_NE(GetActiveWindow(), popup.GetHandle());
    popup.Destroy();
    EXPECT_FALSE(popup.IsOpen());
    DestroyWindow(button);
  }
  TToolPopup::placementRestrictions = 0;
}

}  // namespace
