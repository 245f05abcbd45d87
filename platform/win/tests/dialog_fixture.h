// Dialog tests: a fresh USER, GDI and dialog manager, templates built in memory, and a dialog
// procedure that records what it sees.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "user_fixture.h"
#include "windows.h"
#include "winplat/dialog.h"
#include "winplat/gdi.h"
#include "winplat/memory.h"
#include "winplat/module.h"
#include "winplat/presenter.h"
#include "winplat/resources.h"
#include "winplat/system.h"
#include "winplat/testing.h"

namespace dlgtest {

// One control of a template, in the order build() writes it. Positions and sizes are dialog units,
// a quarter of the average character width across and an eighth of the character height down, so
// cx = 40 with an 8-pixel average width becomes 80 pixels.
struct Item {
  int16_t x, y, cx, cy;
  uint16_t id;
  uint32_t style;
  std::string cls;  // "Button", "Edit", ... are written as their class bytes
  std::string text;
};

// a * b / c rounded to nearest.
inline int MulDivRef(int a, int b, int c) { return int(((long long)a * b + c / 2) / c); }

// Appends the low byte first, so 0x1234 goes in as 34 12. Nothing is padded or aligned, because
// the fields of this template format follow each other byte by byte.
inline void put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
// Low word first, so 0x12345678 ends up as 78 56 34 12.
inline void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, uint16_t(v));
  put16(b, uint16_t(v >> 16));
}
// The terminator is written even for an empty string, so "" takes exactly one zero byte.
inline void putsz(std::vector<uint8_t>& b, const std::string& s) {
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
}

// A Windows 3.x dialog template. face empty: no DS_SETFONT.
inline std::vector<uint8_t> build(uint32_t style, RECT r, const std::vector<Item>& items,
                                  const std::string& cls = "", const std::string& caption = "Test",
                                  uint16_t points = 8, const std::string& face = "Helv") {
  std::vector<uint8_t> b;
  // This must happen before the style is written: the bit in the header tells the reader that a
  // point size and face name follow the caption.
  if (!face.empty()) style |= DS_SETFONT;
  put32(b, style);
  // The count is a single byte, so a template can hold at most 255 controls.
  b.push_back(uint8_t(items.size()));
  put16(b, uint16_t(r.left));
  put16(b, uint16_t(r.top));
  // The template stores extents rather than edges: {10, 8, 140, 88} is written as 10, 8, 130, 80.
  put16(b, uint16_t(r.right - r.left));
  put16(b, uint16_t(r.bottom - r.top));
  b.push_back(0);  // no menu
  putsz(b, cls);
  putsz(b, caption);
  if (style & DS_SETFONT) {
    put16(b, points);
    putsz(b, face);
  }
  // The order matters, since the index is added to 0x80 to form the class byte: Button is 0x80,
  // Static 0x82 and ComboBox 0x85.
  static const char* predefined[] = {"Button", "Edit", "Static", "ListBox", "ScrollBar",
                                     "ComboBox"};
  for (const Item& it : items) {
    put16(b, uint16_t(it.x));
    put16(b, uint16_t(it.y));
    put16(b, uint16_t(it.cx));
    put16(b, uint16_t(it.cy));
    put16(b, it.id);
    put32(b, it.style);
    // -1 marks a class outside the table, which is then written by name. This is how a test can
    // ask for a class that does not exist.
    int byte = -1;
    for (int i = 0; i < 6; ++i)
      if (it.cls == predefined[i]) byte = 0x80 + i;
    if (byte >= 0)
      b.push_back(uint8_t(byte));
    else
      putsz(b, it.cls);
    putsz(b, it.text);
    // Zero bytes of creation data, the count that closes each control entry.
    b.push_back(0);
  }
  return b;
}

// Copies the template into a movable global block, the form DialogBoxIndirectParam takes. The
// caller owns the block and must free it.
inline HGLOBAL to_block(const std::vector<uint8_t>& t) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, DWORD(t.size()));
  std::memcpy(GlobalLock(h), t.data(), t.size());
  GlobalUnlock(h);
  return h;
}

// One message as the dialog procedure received it. If lp was a pointer it may be stale once the
// message has returned, and hwnd may since have been destroyed, so tests should compare these
// values rather than follow them.
struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};

// The record lives outside the fixture because record_proc is a plain callback with no object to
// reach. It outlasts a test, so SetUp has to clear it.
inline std::vector<Seen>& seen() {
  static std::vector<Seen> s;
  return s;
}

using DlgHandler = std::function<std::optional<BOOL>(HWND, UINT, WPARAM, LPARAM)>;
// An optional per-test hook called by record_proc. Returning nullopt means "use the default
// answer", while FALSE is an answer in its own right.
inline DlgHandler& dlg_handler() {
  static DlgHandler h;
  return h;
}

// Records every message; answers WM_INITDIALOG with TRUE unless the handler says otherwise.
inline BOOL CALLBACK record_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Recorded before the handler runs, so messages that the handler itself causes come later in the
  // list. Such nested calls can grow the vector, so hold no reference into it while sending
  // messages.
  seen().push_back(Seen{h, msg, wp, lp});
  if (dlg_handler())
    if (auto r = dlg_handler()(h, msg, wp, lp)) return *r;
  return msg == WM_INITDIALOG ? TRUE : FALSE;
}

// The WM_COMMAND (id, code) pairs the dialog procedure saw.
inline std::vector<std::pair<int, int>> commands() {
  // Pairs come in order of arrival. The id is in wp and the notification code in the high word of
  // lp, so Enter on a default OK button yields {IDOK, BN_CLICKED}.
  std::vector<std::pair<int, int>> v;
  for (const Seen& s : seen())
    if (s.msg == WM_COMMAND) v.push_back({int(s.wp), int(HIWORD(s.lp))});
  return v;
}

class DialogTest : public usertest::UserTest {
 protected:
  void SetUp() override {
    usertest::UserTest::SetUp();
    win::reset_gdi();
    win::reset_dialogs();
    win::clear_beeps();
    // Both the record and the handler are shared by all tests in the process, so anything left
    // from the test before would leak into this one.
    seen().clear();
    dlg_handler() = nullptr;
  }
  void TearDown() override {
    // The handler and the idle steps often capture locals of the test body by reference, and those
    // are gone by now. They must be removed before the base teardown can cause another message or
    // idle point.
    dlg_handler() = nullptr;
    for (int id : m_steps) win::remove_idle_step(id);
    m_steps.clear();
    usertest::UserTest::TearDown();
    win::reset_dialogs();
    win::reset_gdi();
  }
  // Keeps its own copy of the template until the test ends, so callers may pass a temporary. Later
  // additions do not move the bytes, because growing the outer vector moves the inner vectors
  // without reallocating their contents. The test destroys the window itself.
  HWND modeless(const std::vector<uint8_t>& t, HWND owner, LPARAM param = 0) {
    m_templates.push_back(t);
    return CreateDialogIndirectParam(instance(), m_templates.back().data(), owner, record_proc,
                                     param);
  }
  // The block can be freed straight after the call, since that returns only when the dialog has
  // ended or failed to start. A failure comes back as -1.
  int modal(const std::vector<uint8_t>& t, HWND owner, LPARAM param = 0) {
    HGLOBAL h = to_block(t);
    int r = DialogBoxIndirectParam(instance(), h, owner, record_proc, param);
    GlobalFree(h);
    return r;
  }
  // Remembers the id so that TearDown can remove the step even when the test stops early.
  void step(win::IdleStep s) { m_steps.push_back(win::add_idle_step(std::move(s))); }
  // A key message as the queue would deliver it to the focus.
  static BOOL key(HWND dlg, UINT msg, WPARAM vk) {
    MSG m{};
    // Without a focus window the message is addressed to the dialog itself.
    m.hwnd = GetFocus() ? GetFocus() : dlg;
    m.message = msg;
    m.wParam = vk;
    // The low word of a key message's lParam is the repeat count, here one press.
    m.lParam = 1;
    return IsDialogMessage(dlg, &m);
  }
  static DWORD style(HWND h) { return DWORD(GetWindowLong(h, GWL_STYLE)); }
  // Saves the screen area of a window as NAME.png when VOK_SCREENSHOT_DIR is set.
  static void screenshot(HWND h, const std::string& name) {
    const char* dir = std::getenv("VOK_SCREENSHOT_DIR");
    if (!dir) return;
    RECT r;
    GetWindowRect(h, &r);
    // A failed save is reported but does not stop the test.
    EXPECT_TRUE(win::SaveScreenshot(std::string(dir) + "/" + name + ".png",
                                    win::ScreenshotKind::Raw, &r).is_ok());
  }
  // Takes client coordinates but reads the screen's own DC, so the result is what is really
  // displayed there, including another window that covers the spot.
  static COLORREF screen_pixel(HWND h, int x, int y) {
    POINT p{x, y};
    ClientToScreen(h, &p);
    HDC dc = GetDC(nullptr);
    COLORREF c = GetPixel(dc, p.x, p.y);
    ReleaseDC(nullptr, dc);
    return c;
  }

  std::vector<std::vector<uint8_t>> m_templates;
  std::vector<int> m_steps;
};

// A machine whose program directory holds BWCC.DLL and the test dialogs' module, both loaded.
class ModuleDialogTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    namespace fs = std::filesystem;
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/vok-dialogs-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_root = tmpl;
    fs::create_directories(m_root / "C/WINDOWS/SYSTEM");
    fs::create_directories(m_root / "C/VOK");
    win::MachineConfig& mc = win::machine_mut();
    // Drives are indexed from A, so C is entry 2.
    mc.drives['C' - 'A'].root = (m_root / "C").string();
    mc.program_dir = "C:\\VOK";
    mc.run_dir = (m_root / "run").string();
    win::reset_modules();
    win::reset_resources();
    const char* bin = std::getenv("VOK_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    // The modules must be in the program directory before LoadLibrary looks for them by bare name.
    // copy_file throws if one is missing, which fails the test.
    for (const char* f : {"BWCC.DLL", "DLGFIX.DLL"})
      fs::copy_file(fs::path(bin) / f, m_root / "C/VOK" / f);
    m_bwcc = LoadLibrary("BWCC.DLL");
    m_fix = LoadLibrary("DLGFIX.DLL");
    // LoadLibrary reports errors as values below 32, so a check for null alone would let a failed
    // load through.
    ASSERT_GE(vok_handle_value(m_bwcc), 32);
    ASSERT_GE(vok_handle_value(m_fix), 32);
  }
  void TearDown() override {
    // Windows go first, while the modules they may depend on are still loaded; the directory is
    // deleted last.
    DialogTest::TearDown();
    win::reset_modules();
    win::reset_resources();
    std::filesystem::remove_all(m_root);
  }
  std::filesystem::path m_root;
  HINSTANCE m_bwcc = nullptr;
  HINSTANCE m_fix = nullptr;
};

}  // namespace dlgtest
