// A user base made with the engine, the dialog libraries loaded and the icon display list loaded:
// the fixture of the bitmap and icon dialog tests.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bitmaps.h"
#include "dbtest.h"
#include "winplat/clock.h"
#include "winplat/dialog.h"
#include "winplat/testing.h"
#include "winplat/user.h"

class IconDialogTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // Clock, windows and dialogs are process-wide. They are reset here so that nothing from an
    // earlier test reaches this one.
    win::machine_mut().clock_mode = win::ClockMode::Virtual;
    win::clock::reset_clock();
    win::reset_user();
    win::reset_dialogs();
    for (const char* dll : {"BWCC.DLL", "QUORLIB.DLL", "LUMBRA.DLL", "VANTREL.DLL"})
      std::filesystem::copy_file(BinDir() / dll, m_root / "C/WINDOWS/SYSTEM" / dll,
                                 std::filesystem::copy_options::overwrite_existing);
    quorlib = LoadLibrary("QUORLIB.DLL");
    // LoadLibrary reports failure as a value below 32, not just as 0.
    ASSERT_GE((UINT_PTR)quorlib, 32u);
    ShownBoxes().clear();
    // Messages are recorded in ShownBoxes instead of waiting for a user to answer them.
    DbUi.messageBox = RecordBox;
    OpenUserBase();
    ASSERT_EQ(LoadIconList(), 1);
  }
  void TearDown() override {
    ResetBitmapLibrary();
    ResetDbUi();
    // BWCC is then freed until GetModuleHandle no longer finds it, since it may be held more than
    // once.
    FreeLibrary(quorlib);
    while (HINSTANCE b = GetModuleHandle("BWCC")) FreeLibrary(b);
    win::reset_user();
    DbTest::TearDown();
  }
  // Runs act once the dialog of the template is up.
  static void OnDialog(win::Script& s, WORD id, std::function<void(HWND)> act) {
    // The condition is tried when the program is idle. It wants a modal loop and a visible window,
    // so act does not meet a dialog still being built.
    s.when([id](const win::IdleInfo& i) {
          HWND d = win::find_dialog_by_template(id);
          return i.modal && d && IsWindowVisible(d);
        },
        [id, act] { act(win::find_dialog_by_template(id)); });
  }
  static std::vector<std::string> Items(HWND list) {
    std::vector<std::string> out;
    for (LRESULT i = 0, n = SendMessage(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
      // LB_GETTEXT takes no buffer size: an item may have at most 19 characters here.
      char t[20] = "";
      SendMessage(list, LB_GETTEXT, WPARAM(i), (LPARAM)t);
      out.push_back(t);
    }
    return out;
  }
  DWORD Find(const char* name) {
    // The key is a fixed 18-byte field, filled up with zeros; a longer name is cut to 17
    // characters. A name that is not found gives address 0.
    char key[18] = {};
    lstrcpyn(key, name, sizeof key);
    return VsKeyFind(BITMAP_NAME, key, sizeof key, T(), N()) == 0 ? Cur() : 0;
  }
  HINSTANCE quorlib = 0;
};
