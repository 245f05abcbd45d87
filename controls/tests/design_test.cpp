/*
 * Fetches functions of the loaded library by ordinal and checks their replies: a list function
 * that returns 0, then four groups of three neighbouring ordinals. In a group, the first returns a
 * memory block describing a control, the second is its style dialog and the third writes a style
 * as text. The block is read by fixed byte offsets.
 */
#include <cstring>

#include "ctl_fixture.h"
#include "design.h"

namespace ctltest {
namespace {

using DesignTest = CtlTest;

// F must match the function's real signature, as the cast checks nothing. The module has to be
// loaded already, which the fixture's SetUp sees to; an ordinal that is not exported gives null.
template <class F>
F Ordinal(int n) {
  HINSTANCE lib = GetModuleHandle("QUORLIB");
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(lib, MAKEINTRESOURCE(n))));
}

TEST_F(DesignTest, TheInterfaceAnswersButStaysInactive) {
  auto list = Ordinal<int (*)()>(24);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list(), 0);

  struct Want {
    int info;
    WORD version, types;
    const char* cls;
    const char* text;
    WORD width, height;
    DWORD style;
    const char* description;
  } const wants[] = {
      {31, 0x0200, 2, "SculpaPushButton", "Bouton", 0x8046, 0x8027, 0x00014000, "Sculpa Push Button"},
      {34, 0x0200, 1, "SculpaRadioButton", "", 0x8014, 0x8014, 0x00010004, "Sculpa Radio Button"},
      {41, 0x0102, 1, "SculpaOrderBox", "", 49, 33, 0x00218000, "Sculpa Order Box"},
      {44, 0x0200, 1, "SculpaStatic", "Statique", 40, 40, 0x00006000, "Sculpa Static"},
  };
  // For info 31, the dialog is ordinal 32 and the text function 33.
  for (const Want& w : wants) {
    auto info = Ordinal<HGLOBAL (*)()>(w.info);
    ASSERT_NE(info, nullptr) << w.info;
    HGLOBAL h = info();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 560u);
    const BYTE* b = static_cast<const BYTE*>(GlobalLock(h));
    WORD v[2];
    std::memcpy(v, b, 4);
    EXPECT_EQ(v[0], w.version);
    EXPECT_EQ(v[1], w.types);
    EXPECT_STREQ((const char*)b + 4, w.cls);
    EXPECT_STREQ((const char*)b + 24, w.text);
    WORD size[2];
    DWORD style;
    std::memcpy(size, b + 130, 4);
    // Copied out with memcpy because offset 134 is not a multiple of 4, as a DWORD read in place
    // would need.
    std::memcpy(&style, b + 134, 4);
    EXPECT_EQ(size[0], w.width);
    EXPECT_EQ(size[1], w.height);
    EXPECT_EQ(style, w.style);
    EXPECT_STREQ((const char*)b + 138, w.description);
    WORD handles[2];
    std::memcpy(handles, b + 160, 4);
    EXPECT_EQ(handles[0] | handles[1], 0) << "no tool pictures are carried";
    GlobalUnlock(h);
    // The caller owns the block and frees it after unlocking.
    GlobalFree(h);

    // No template: the style dialog ends at once with 0; no table: an empty text.
    auto styleCall = Ordinal<int (*)(HWND, HGLOBAL, LPFNSTRTOID, LPFNIDTOSTR)>(w.info + 1);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 128);
    EXPECT_EQ(styleCall(parent, block, nullptr, nullptr), 0);
    GlobalFree(block);
    auto flags = Ordinal<int (*)(unsigned long, char*, unsigned)>(w.info + 2);
    char text[100];
    // Filled with x so that a zero in text[0] proves the function wrote it.
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(flags(0xFFFF, text, sizeof text), 0);
    EXPECT_EQ(text[0], 0);
  }
  EXPECT_TRUE(IsWindowEnabled(parent)) << "the owner is not left disabled";
}

}  // namespace
}  // namespace ctltest
