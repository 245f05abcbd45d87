// A user base opened in a fresh machine with the control libraries, for the dialogs and windows
// of the information set and the notes editor.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "dbtest.h"
#include "dbsvc.h"
#include "msgbuf.h"
#include "winbase.h"
#include "winplat/clock.h"
#include "winplat/dialog.h"
#include "winplat/testing.h"
#include "winplat/user.h"

// Prepares the machine in a fixed order: virtual clock and clean window state, control libraries
// copied then loaded, message boxes replaced, user base opened. Message boxes raised through
// either hook are recorded in Boxes and answered at once with Answer, so none waits for a user.
// The helpers make records, read notes back and read window text for the tests built on it.
class FeaturesTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    win::machine_mut().clock_mode = win::ClockMode::Virtual;
    win::clock::reset_clock();
    win::reset_user();
    win::reset_dialogs();
    for (const char* dll : {"BWCC.DLL", "QUORLIB.DLL", "LUMBRA.DLL", "VANTREL.DLL"})
      std::filesystem::copy_file(BinDir() / dll, m_root / "C/WINDOWS/SYSTEM" / dll,
                                 std::filesystem::copy_options::overwrite_existing);
    quorlib = LoadLibrary("QUORLIB.DLL");
    // As in 16-bit Windows, a LoadLibrary result below 32 is an error code, not a handle.
    ASSERT_GE((UINT_PTR)quorlib, 32u);
    Boxes().clear();
    // A plain function pointer cannot capture the fixture, which is why Boxes and Answer are
    // static.
    MessageBoxHook = [](HWND, LPCSTR text, LPCSTR caption, UINT style) {
      Boxes().push_back({text, caption ? caption : "", style});
      return Answer();
    };
    DbUi.messageBox = [](HWND, LPCSTR text, LPCSTR caption, UINT style) {
      Boxes().push_back({text, caption ? caption : "", style});
      return Answer();
    };
    Answer() = IDOK;
    OpenUserBase();
  }
  void TearDown() override {
    // Windows go first, while the base and the control library are still there.
    DestroyAllWindows();
    MessageBoxHook = 0;
    UserDb.Close();
    FreeLibrary(quorlib);
    while (HINSTANCE b = GetModuleHandle("BWCC")) FreeLibrary(b);
    win::reset_user();
    DbTest::TearDown();
  }
  static std::vector<ShownBox>& Boxes() {
    static std::vector<ShownBox> boxes;
    return boxes;
  }
  static int& Answer() {
    static int answer = IDOK;
    return answer;
  }
  uint32_t NewRecord(uint16_t type, uint16_t size) {
    // The record is zero-filled and becomes the current one, so fields can be written to it
    // straight afterwards.
    std::vector<uint8_t> rec(size);
    EXPECT_EQ(VsRecCreate(type, rec.data(), size, T(), N()), 0);
    return Cur();
  }
  std::string StoredNotes(uint32_t owner) {
    std::string buf(9000, 0);
    EXPECT_EQ(ReadNotesText(owner, NotesSetOf(owner), buf.data(), WORD(buf.size())), 0);
    return buf.c_str();
  }
  static std::string Text(HWND h) {
    std::string s(9000, 0);
    // GetWindowText returns the length without the terminator, so the resize leaves just the text,
    // or an empty string.
    s.resize(size_t(GetWindowText(h, s.data(), int(s.size()))));
    return s;
  }
  // The dialog made from the template, once it is shown.
  static std::function<bool(const win::IdleInfo&)> Shown(WORD id) {
    // id is captured by value because the script calls the predicate after Shown has returned.
    return [id](const win::IdleInfo&) {
      HWND d = win::find_dialog_by_template(id);
      return d && IsWindowVisible(d);
    };
  }
  HINSTANCE quorlib = 0;
};
