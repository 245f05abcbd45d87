/*
 * Checks the custom controls from the outside, through Windows calls and window messages, and then
 * looks at the state they leave behind: bound objects, window properties on the parent, the
 * resource library table and the face bitmaps. Controls are made with the fixture's Make and
 * driven with SendMessage. Some of the state outlives a single control, such as the font and count
 * kept per parent and the table of added libraries, so order matters within a test. Tests that
 * change the simulated screen or the library table put them back before they end.
 */
#include <cstring>
#include <string>

#include "ctl_fixture.h"
#include "static.h"

namespace ctltest {
namespace {

using FrameTest = CtlTest;

TEST_F(FrameTest, ClassesExportsAndFaceLibrary) {
  const char* classes[] = {QL_ORDERBOX, QL_PUSHBUTTON, QL_RADIOBUTTON, QL_STATIC};
  for (const char* cls : classes) {
    WNDCLASS wc{};
    ASSERT_TRUE(GetClassInfo(0, cls, &wc)) << cls;
    // 0x400B is CS_GLOBALCLASS (0x4000) with CS_DBLCLKS (8), CS_HREDRAW (2) and CS_VREDRAW (1).
    // Without CS_DBLCLKS a window gets no WM_LBUTTONDBLCLK.
    EXPECT_EQ(wc.style, 0x400Bu) << cls;
    EXPECT_EQ((void*)wc.lpfnWndProc, (void*)&TCustmCtl::wndProc) << cls;
    // Of the four classes just the order box, the first entry, registers a background brush.
    EXPECT_EQ(wc.hbrBackground != 0, cls == classes[0]) << cls;
  }
  HINSTANCE lib = QuorlibInstance();
  EXPECT_EQ((void*)GetProcAddress(lib, MAKEINTRESOURCE(25)), GetProcAddress(lib, "AddResLib"));
  EXPECT_NE(GetProcAddress(lib, MAKEINTRESOURCE(1)), nullptr);  // WEP
  for (int ord : {3, 8, 11, 27, 28, 30})
    EXPECT_NE(GetProcAddress(lib, MAKEINTRESOURCE(ord)), nullptr) << ord;
  // Called through its ordinal, so both the export number and the signature are tested.
  auto name = reinterpret_cast<char* (*)(char*)>((void*)GetProcAddress(lib, MAKEINTRESOURCE(28)));
  char buf[14];
  EXPECT_STREQ(name(buf), "vantrel.dll");  // 800 x 600, 256 colours
  EXPECT_EQ(ButtonFaceLibrary(), GetModuleHandle("VANTREL"));
}

TEST_F(FrameTest, FaceLibraryNameByScreen) {
  // 479 and 480 pin the height at which the name switches; the 600 line row shows that colour
  // depth can override a tall screen.
  const struct {
    int height, bpp;
    const char* name;
  } cases[] = {{350, 8, "lumbra.dll"}, {479, 8, "lumbra.dll"}, {480, 8, "vantrel.dll"},
               {600, 16, "lumbra.dll"}};  // more than 256 colours reports -1
  win::MachineConfig& mc = win::machine_mut();
  // The machine settings are shared by the whole test program, so the old values are saved here
  // and written back after the loop.
  const int height = mc.screen_height, bpp = mc.screen_bpp;
  for (auto c : cases) {
    mc.screen_height = c.height;
    mc.screen_bpp = c.bpp;
    // Starting from "x" makes a call that hands back an unwritten buffer fail the comparison.
    char buf[14] = "x";
    EXPECT_STREQ(GETBTNLIBNAME(buf), c.name) << c.height << " " << c.bpp;
  }
  mc.screen_height = height;
  mc.screen_bpp = bpp;
}

TEST_F(FrameTest, ObjectBoundAtFirstMessageAndFreedAtDestroy) {
  HWND s = Make(QL_STATIC, "", WS_DISABLED | 0x4000, 4, 4, 40, 20, 33);
  TCustmCtl* obj = FindCtlObject(s);
  ASSERT_NE(obj, nullptr);
  EXPECT_STREQ(obj->ClassName(), QL_STATIC);
  EXPECT_EQ(obj->HParent, parent);
  EXPECT_EQ(obj->Id, 33);
  // WS_DISABLED and the other WS_ bits sit in the upper word, so the mask leaves just the
  // control's own 0x4000.
  EXPECT_EQ(obj->Style & 0xFFFF, 0x4000u);
  EXPECT_EQ(obj->State & TCustmCtl::CS_DISABLED, TCustmCtl::CS_DISABLED);
  DestroyWindow(s);
  EXPECT_EQ(FindCtlObject(s), nullptr);

  // A class of the family whose letter names no control gets no object: a plain window.
  WNDCLASS wc{};
  wc.lpfnWndProc = TCustmCtl::wndProc;
  wc.lpszClassName = "SculpaXenon";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND x = Make("SculpaXenon", "text", 0, 0, 0, 10, 10, 5);
  ASSERT_TRUE(IsWindow(x));
  EXPECT_EQ(FindCtlObject(x), nullptr);
  char text[8] = "";
  GetWindowText(x, text, sizeof text);
  // The text set at creation can still be read, so a window without an object gets ordinary
  // default handling.
  EXPECT_STREQ(text, "text");
}

TEST_F(FrameTest, FontAndCountPerParent) {
  // A second parent lets the same id and the same source font be used twice without sharing
  // anything.
  HWND other = MakeParent(0, 200);
  LOGFONT lf{};
  lf.lfHeight = -12;
  lf.lfWeight = 700;
  lstrcpy(lf.lfFaceName, "Helv");
  HFONT font = CreateFontIndirect(&lf);
  HWND a1 = Make(QL_PUSHBUTTON, "", 0, 0, 0, 40, 24, 20);
  HWND a2 = Make(QL_PUSHBUTTON, "", 0, 50, 0, 40, 24, 21);
  HWND b1 = Make(QL_PUSHBUTTON, "", 0, 0, 0, 40, 24, 20, other);
  for (HWND w : {a1, a2, b1}) SendMessage(w, WM_SETFONT, (WPARAM)(UINT_PTR)font, 0);
  // The property "PushButton" holds the number of buttons as a plain value in the handle, while
  // the property named by the class holds the font.
  EXPECT_EQ((UINT_PTR)GetProp(parent, "PushButton"), 2u);
  EXPECT_EQ((UINT_PTR)GetProp(other, "PushButton"), 1u);
  HFONT fa = (HFONT)GetProp(parent, QL_PUSHBUTTON);
  HFONT fb = (HFONT)GetProp(other, QL_PUSHBUTTON);
  ASSERT_NE(fa, nullptr);
  ASSERT_NE(fb, nullptr);
  EXPECT_NE(fa, fb);
  LOGFONT got{};
  ASSERT_TRUE(GetObject(fa, sizeof got, &got));
  EXPECT_EQ(got.lfWeight, 400);  // push buttons use the dialog font at normal weight
  EXPECT_EQ(got.lfHeight, -12);

  DestroyWindow(b1);  // the last button of the other parent: its font goes, ours stays
  EXPECT_EQ(GetProp(other, QL_PUSHBUTTON), nullptr);
  EXPECT_EQ(GetProp(other, "PushButton"), nullptr);
  // GetObject returns 0 for a handle that no longer names an object, which is how the deletion is
  // seen.
  EXPECT_EQ(GetObject(fb, sizeof got, &got), 0);  // deleted
  EXPECT_EQ((HFONT)GetProp(parent, QL_PUSHBUTTON), fa);
  // The count goes from 2 to 1 and the font must survive, because a2 still draws with it; it goes
  // when a2 brings the count to 0.
  DestroyWindow(a1);
  EXPECT_EQ((UINT_PTR)GetProp(parent, "PushButton"), 1u);
  EXPECT_EQ((HFONT)GetProp(parent, QL_PUSHBUTTON), fa);
  DestroyWindow(a2);
  EXPECT_EQ(GetProp(parent, QL_PUSHBUTTON), nullptr);
  DeleteObject(font);
}

TEST_F(FrameTest, StaticFontWeightFromTheMessage) {
  HFONT font = (HFONT)GetStockObject(SYSTEM_FONT);
  HWND s1 = Make(QL_STATIC, "one", 0, 0, 0, 60, 20, 1);
  HWND s2 = Make(QL_STATIC, "two", 0, 0, 30, 60, 20, 2);
  // The low word of lParam is the redraw flag and the high word carries the weight, here 700.
  SendMessage(s1, WM_SETFONT, (WPARAM)(UINT_PTR)font, MAKELONG(1, 700));
  LOGFONT got{};
  ASSERT_TRUE(GetObject((HFONT)GetProp(parent, QL_STATIC), sizeof got, &got));
  EXPECT_EQ(got.lfWeight, 700);
  LOGFONT base{};
  GetObject(font, sizeof base, &base);
  // Both statics share one font property on the parent, so this message replaces the 700 weight
  // font left by s1.
  SendMessage(s2, WM_SETFONT, (WPARAM)(UINT_PTR)font, 0);  // weight 0: kept
  ASSERT_TRUE(GetObject((HFONT)GetProp(parent, QL_STATIC), sizeof got, &got));
  EXPECT_EQ(got.lfWeight, base.lfWeight);
  EXPECT_EQ(got.lfHeight, base.lfHeight);
}

TEST_F(FrameTest, ResourceLibraryTable) {
  HINSTANCE libs[9];
  // The handles are just the numbers 100 to 108. The table must be empty at the start, or fewer
  // than eight would fit.
  for (int i = 0; i < 9; ++i) libs[i] = (HINSTANCE)(UINT_PTR)(100 + i);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ADDRESLIB(libs[i]), 1) << i;
  EXPECT_EQ(ADDRESLIB(libs[8]), 0);
  EXPECT_EQ(Ql().resLibCount, 8);
  EXPECT_EQ(FindResLib(), libs[0]);
  EXPECT_EQ(REMOVERESLIB(libs[8]), 0);
  EXPECT_EQ(REMOVERESLIB(libs[0]), 1);
  EXPECT_EQ(FindResLib(), libs[1]);  // later entries moved down
  // With libs[0] gone there is room again, and the ninth handle goes in behind libs[7].
  EXPECT_EQ(ADDRESLIB(libs[8]), 1);
  for (int i = 1; i < 9; ++i) EXPECT_EQ(REMOVERESLIB(libs[i]), 1) << i;
  EXPECT_EQ(FindResLib(), nullptr);
}

TEST_F(FrameTest, FaceLookupOrder) {
  HWND b = Make(QL_PUSHBUTTON, "", 0, 0, 0, 40, 40, 1);
  // Takes over the bitmap and deletes it after measuring. A null handle leaves info zeroed and
  // gives "0x0", so a failed lookup shows up as a mismatch.
  auto size = [](HBITMAP bm) {
    BITMAP info{};
    GetObject(bm, sizeof info, &info);
    DeleteObject(bm);
    return std::to_string(info.bmWidth) + "x" + std::to_string(info.bmHeight);
  };
  HINSTANCE faces = ButtonFaceLibrary();
  ASSERT_NE(faces, nullptr);
  EXPECT_EQ(size(LoadCtlBitmap(1001, faces, b)), "32x30");
  EXPECT_EQ(LoadCtlBitmap(1001, 0, b), nullptr);  // no program bitmaps here
  HINSTANCE own = LoadLibrary("facefix.dll");
  // LoadLibrary reports failure with values below 32, so a test against null would not be enough.
  ASSERT_GE((UINT_PTR)own, 32u);
  ASSERT_EQ(ADDRESLIB(own), 1);
  EXPECT_EQ(size(LoadCtlBitmap(1001, 0, b)), "12x10");   // no face library: the program's
  EXPECT_EQ(size(LoadCtlBitmap(1001, faces, b)), "32x30");  // the face library first
  EXPECT_EQ(size(LoadCtlBitmap(3001, faces, b)), "32x30");
  EXPECT_EQ(LoadCtlBitmap(7001, faces, b), nullptr);  // no focused faces anywhere
  // Taken out of the table before FreeLibrary, so that no lookup can reach an unloaded module.
  EXPECT_EQ(REMOVERESLIB(own), 1);
  FreeLibrary(own);
}

TEST(FaceLibraries, TheStandardFacesAtTheirSizes) {
  load_library();
  const struct {
    int id, w, h;
  } faces[] = {{1, 32, 30}, {2, 26, 26}, {3, 28, 24}, {4, 34, 28}, {5, 28, 28},
               {6, 32, 30}, {7, 34, 26}, {50, 20, 32}, {98, 24, 28}};
  for (const char* file : {"lumbra.dll", "vantrel.dll"}) {
    HINSTANCE lib = LoadLibrary(file);
    ASSERT_GE((UINT_PTR)lib, 32u) << file;
    for (auto f : faces) {
      for (int state = 0; state < 4; ++state) {
        // The resource number is the button id plus 1000 plus 2000 for each state: id 98 in state
        // 2 is 5098, and id 1 in state 3 is 7001.
        HBITMAP bm = LoadBitmap(lib, MAKEINTRESOURCE(f.id + 1000 + 2000 * state));
        if (state == 3) {  // no focused faces
          EXPECT_EQ(bm, nullptr) << file << " " << f.id;
          continue;
        }
        ASSERT_NE(bm, nullptr) << file << " " << f.id << " " << state;
        BITMAP info{};
        GetObject(bm, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, f.w) << f.id;
        EXPECT_EQ(info.bmHeight, f.h) << f.id;
        DeleteObject(bm);
      }
    }
    FreeLibrary(lib);
  }
}

}  // namespace
}  // namespace ctltest
