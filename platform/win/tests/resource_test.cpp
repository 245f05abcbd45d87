/*
 * Exercises resource handling from both ends. The fixture tests load a real DLL through
 * LoadLibrary, fetch its resources with the Windows calls, and either compare the bytes with
 * templates spelled out by hand or pass them on to the parsers. They depend on process-wide
 * machine, module, resource and memory state, so the drive and program directory must be
 * configured before the DLL is loaded, and that state is reset around each test. The plain tests
 * at the end need no DLL: they assemble small templates and tables in memory, prove them valid,
 * then cut or patch them to see the parsers refuse.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "windows.h"
#include "winplat/log.h"
#include "winplat/machine.h"
#include "winplat/memory.h"
#include "winplat/module.h"
#include "winplat/resource_format.h"
#include "winplat/resource_templates.h"
#include "winplat/resources.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Each int is narrowed to one byte, so 16-bit fields are written as two values, low byte first:
// 300 appears as 0x2C, 0x01.
Bytes bytes(std::initializer_list<int> v) { return Bytes(v.begin(), v.end()); }
Bytes text(const char* s) { return Bytes(s, s + std::strlen(s) + 1); }  // with its NUL
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// RESFIX.DLL (fixtures/resources) loaded from the program directory of a temporary machine.
class ResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/vok-resource-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_root = tmpl;
    fs::create_directories(m_root / "C/WINDOWS/SYSTEM");
    fs::create_directories(m_root / "C/VOK");
    win::reset_machine();
    win::MachineConfig& mc = win::machine_mut();
    // Drives are indexed by letter, so C is entry 2. With this root, C:\VOK resolves to
    // m_root/C/VOK, where the DLL is copied below.
    mc.drives['C' - 'A'].root = (m_root / "C").string();
    mc.program_dir = "C:\\VOK";
    mc.run_dir = (m_root / "run").string();
    win::reset_modules();
    win::reset_resources();
    const char* bin = std::getenv("VOK_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    fs::copy_file(fs::path(bin) / "RESFIX.DLL", m_root / "C/VOK/RESFIX.DLL");
    // The name differs in case from the copied RESFIX.DLL, so loading also relies on a lookup that
    // ignores case. LoadLibrary reports errors as values below 32, hence the check on the number
    // and not on null.
    m_module = LoadLibrary("resfix.dll");
    ASSERT_GE(vok_handle_value(m_module), 32);
  }

  // GoogleTest calls this even when an ASSERT stopped SetUp halfway, so nothing here may rely on
  // m_module being loaded.
  void TearDown() override {
    win::reset_resources();
    win::reset_modules();
    win::reset_memory();
    win::reset_machine();
    win::log::reset();
    fs::remove_all(m_root);
  }

  // The resource's bytes through FindResource, LoadResource and LockResource.
  Bytes load(LPCSTR name, LPCSTR type) {
    HRSRC r = FindResource(m_module, name, type);
    // A missing resource comes back as an empty vector, so callers that index into the result
    // assert its size first.
    if (!r) return {};
    HGLOBAL g = LoadResource(m_module, r);
    const uint8_t* p = static_cast<const uint8_t*>(LockResource(g));
    // The bytes are copied out while the block is still locked; p must not be used after the
    // unlock and free below.
    Bytes out(p, p + SizeofResource(m_module, r));
    UnlockResource(g);
    // FreeResource returns FALSE on success. Each load is paired with one free, so this helper
    // leaves no use of the resource behind.
    EXPECT_EQ(FreeResource(g), FALSE);
    return out;
  }

  fs::path m_root;
  HINSTANCE m_module = nullptr;
};

TEST_F(ResourceTest, TemplatesLoadBackInTheirWindowsForms) {
  Bytes menu = load(MAKEINTRESOURCE(50), RT_MENU);
  // After a 4-byte header, a popup is flags and text, while an ordinary item is flags, id and
  // text. The separator is five zero bytes: flags 0, id 0 and an empty string. Bit 0x80 marks the
  // last item of its level, so 0x81 is a greyed last item and 0x4080 closes the top level.
  EXPECT_EQ(menu, cat({bytes({0, 0, 0, 0, 0x10, 0}), text("&Fichier"), bytes({0x08, 0, 201, 0}), text("&Ouvrir"),
                       bytes({0, 0, 0, 0, 0}), bytes({0x81, 0, 202, 0}), text("&Enregistrer"),
                       bytes({0x80, 0x40, 0x2C, 0x01}), text("&?")}));
  Bytes accel = load(MAKEINTRESOURCE(60), RT_ACCELERATOR);
  // Each entry takes 5 bytes: flags, key word, id word. The last entry's 0x8D is the end bit 0x80
  // plus 0x0D, which stands for virtual key, Shift and Control.
  EXPECT_EQ(accel, bytes({0x00, 15, 0, 201, 0, 0x01, 0x70, 0, 0x2C, 0x01, 0x8D, 'S', 0, 202, 0}));

  Bytes dlg = load(MAKEINTRESOURCE(100), RT_DIALOG);
  // sizeof counts the closing NUL of each string. The header comes to 32 bytes, the fixed parts of
  // the three items to 45 and their classes and texts to 38, so 115 in all; a single padding byte
  // would break the equality.
  EXPECT_EQ(dlg.size(), 4 + 1 + 8 + 1 + sizeof("BorDlg") + sizeof("Vok") + 2 + sizeof("Helv") +
                            3 * (8 + 2 + 4 + 1) + sizeof("BorShade") + 1 + 1 /* class 0x82 */ + sizeof("Texte") +
                            sizeof("SculpaPushButton") + sizeof("&OK"));
  auto d = win::parse_dialog_template(dlg.data(), dlg.size());
  ASSERT_TRUE(d.is_ok());
  // Bit 0x40 of the style is DS_SETFONT. The point size and face name are present in the template
  // only when it is set.
  EXPECT_EQ(d->style, 0x80C000C0u);
  EXPECT_EQ(d->cx, 160);
  EXPECT_EQ(d->cy, 64);
  EXPECT_EQ(d->class_name, "BorDlg");
  EXPECT_EQ(d->caption, "Vok");
  EXPECT_TRUE(d->has_font);
  EXPECT_EQ(d->point_size, 8);
  EXPECT_EQ(d->face, "Helv");
  ASSERT_EQ(d->items.size(), 3u);
  EXPECT_EQ(d->items[0].class_name, "BorShade");
  EXPECT_EQ(d->items[0].id, 0xFFFF);
  EXPECT_EQ(d->items[0].style, 0x50020001u);
  EXPECT_EQ(d->items[1].class_byte, 0x82);  // "Static" is the predefined class
  EXPECT_EQ(d->items[1].text, "Texte");
  EXPECT_EQ(d->items[2].class_name, "SculpaPushButton");
  EXPECT_EQ(d->items[2].text, "&OK");
  EXPECT_EQ(d->items[2].x, 56);
  EXPECT_EQ(d->items[2].cy, 14);

  auto m = win::parse_menu_template(menu.data(), menu.size());
  ASSERT_TRUE(m.is_ok());
  ASSERT_EQ(m->size(), 2u);
  EXPECT_TRUE((*m)[0].is_popup());
  ASSERT_EQ((*m)[0].children.size(), 3u);
  EXPECT_TRUE((*m)[0].children[1].is_separator());
  EXPECT_EQ((*m)[0].children[2].flags, 0x0001);  // greyed, MF_END taken off
  // The stored word is 0x4080; the parser strips the end bit 0x80 here too, leaving 0x4000.
  EXPECT_EQ((*m)[1].flags, 0x4000);
  auto a = win::parse_accelerator_table(accel.data(), accel.size());
  ASSERT_TRUE(a.is_ok());
  ASSERT_EQ(a->size(), 3u);
  EXPECT_EQ((*a)[2].flags, 0x0D);
}

TEST_F(ResourceTest, RcdataKeepsExactLayoutsAndSizes) {
  Bytes names = load(MAKEINTRESOURCE(70), RT_RCDATA);
  ASSERT_EQ(names.size(), 3u * 18);
  const char* fields[] = {"vok.ini", "Initialisation", "RaimaDataManager"};
  for (int k = 0; k < 3; ++k) {
    const char* f = reinterpret_cast<const char*>(&names[18 * k]);
    EXPECT_STREQ(f, fields[k]);
    // The rest of each 18-byte field is blanks, not zeros: "vok.ini" takes 8 bytes with its NUL
    // and is followed by 10 spaces.
    for (size_t i = std::strlen(fields[k]) + 1; i < 18; ++i) EXPECT_EQ(f[i], ' ') << k;
  }
  Bytes units = load(MAKEINTRESOURCE(71), RT_RCDATA);
  ASSERT_EQ(units.size(), 27u);
  // Rows are 9 bytes long, so this is offset 3 of the second row.
  EXPECT_STREQ(reinterpret_cast<const char*>(&units[9 + 3]), "pi");
  Bytes systems = load(MAKEINTRESOURCE(76), RT_RCDATA);
  ASSERT_EQ(systems.size(), 48u);  // size / 24 = 2 rows, no padding
  EXPECT_STREQ(reinterpret_cast<const char*>(&systems[0]), "Latitude & Longitude");
  // Each 24-byte row ends in a little-endian 16-bit number at offset 22, so the second row's is at
  // 24 + 22 = 46. The cast to int16_t turns 0xFFFF into -1.
  EXPECT_EQ(int16_t(systems[22] | systems[23] << 8), -1);
  EXPECT_EQ(int16_t(systems[46] | systems[47] << 8), 1);
  Bytes datums = load("DATUMS", RT_RCDATA);
  EXPECT_EQ(datums, cat({Bytes{'N', 'A', 'D', '2', '7', 0, 0, 0, 'N', 'A', 'D', '8', '3', 0, 0, 0},
                         bytes({0x78, 0x56, 0x34, 0x12})}));
}

TEST_F(ResourceTest, LoadStringCutsAndMisses) {
  // size includes the NUL while result does not: size 4 holds all of "Vok", size 3 cuts it to "Vo"
  // and returns 2, and size 1 leaves room for the NUL alone. The split literal in "Donn\xe9" "es"
  // keeps the following e from being read as another hex digit.
  struct Case {
    UINT id;
    int size;
    int result;
    const char* text;
  } cases[] = {
      {0, 64, 3, "Vok"},   {0, 4, 3, "Vok"},      {0, 3, 2, "Vo"},
      {0, 1, 0, ""},       {78, 16, 13, "Avertissement"},
      {4097, 64, 16, "SculpaPushButton"},        {17, 64, 7, "Donn\xe9" "es"},
      {1, 64, 0, ""},      // empty
      {2, 64, 0, ""},      // missing in a present block
      {4100, 64, 0, ""},   // missing block
  };
  for (const Case& c : cases) {
    char buf[64];
    // The filler shows that LoadString writes the NUL itself; without it the comparison would run
    // on into the x characters.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(LoadString(m_module, c.id, buf, c.size), c.result) << c.id << "/" << c.size;
    EXPECT_STREQ(buf, c.text) << c.id << "/" << c.size;
  }
  char buf[4] = "abc";
  EXPECT_EQ(LoadString(m_module, 0, buf, 0), 0);
  EXPECT_STREQ(buf, "abc");  // nothing written into a zero-sized buffer
  // A bad module gives 0 but still empties the buffer, which held "abc" until this call.
  EXPECT_EQ(LoadString(nullptr, 0, buf, 4), 0);
  EXPECT_EQ(buf[0], '\0');
  EXPECT_EQ(LoadString(vok_make_handle<HINSTANCE>(5), 0, buf, 4), 0);
}

TEST_F(ResourceTest, FindResourceByIdNameAndNumberString) {
  HRSRC by_id = FindResource(m_module, MAKEINTRESOURCE(70), RT_RCDATA);
  ASSERT_NE(by_id, nullptr);
  // A leading # makes the rest a decimal number, so "#70" equals id 70 and "#10" equals RT_RCDATA.
  // All three spellings must give the same handle.
  EXPECT_EQ(FindResource(m_module, "#70", RT_RCDATA), by_id);
  EXPECT_EQ(FindResource(m_module, "#70", "#10"), by_id);
  HRSRC by_name = FindResource(m_module, "Datums", RT_RCDATA);
  ASSERT_NE(by_name, nullptr);
  EXPECT_EQ(FindResource(m_module, "datums", RT_RCDATA), by_name);
  EXPECT_EQ(SizeofResource(m_module, by_name), 20u);
  EXPECT_NE(FindResource(m_module, "arrow", RT_GROUP_CURSOR), nullptr);

  // Near misses that must not match: number strings that are zero or have trailing junk, an empty
  // or null name, a null type, a mere prefix of a real name, and module values that belong to no
  // loaded module.
  struct Miss {
    HINSTANCE module;
    LPCSTR name;
    LPCSTR type;
  } misses[] = {
      {m_module, MAKEINTRESOURCE(72), RT_RCDATA},  // absent
      {m_module, MAKEINTRESOURCE(70), RT_DIALOG},  // other type
      {m_module, "#0", RT_RCDATA},        {m_module, "#7x", RT_RCDATA},
      {m_module, "", RT_RCDATA},          {m_module, nullptr, RT_RCDATA},
      {m_module, "DATUMS", nullptr},      {m_module, "DATUM", RT_RCDATA},
      {nullptr, MAKEINTRESOURCE(70), RT_RCDATA},
      {vok_make_handle<HINSTANCE>(31), MAKEINTRESOURCE(70), RT_RCDATA},
  };
  for (const Miss& m : misses) EXPECT_EQ(FindResource(m.module, m.name, m.type), nullptr);
  EXPECT_EQ(SizeofResource(nullptr, by_id), 0u);
  EXPECT_EQ(LoadResource(nullptr, by_id), nullptr);
  EXPECT_EQ(SizeofResource(m_module, vok_make_handle<HRSRC>(999)), 0u);
}

TEST_F(ResourceTest, LoadedCopyIsSharedWritableAndCounted) {
  HRSRC r = FindResource(m_module, MAKEINTRESOURCE(76), RT_RCDATA);
  HGLOBAL a = LoadResource(m_module, r);
  ASSERT_NE(a, nullptr);
  // The second load returns the same handle and adds a use, so two frees are needed before the
  // copy goes away.
  EXPECT_EQ(LoadResource(m_module, r), a);
  char* p = static_cast<char*>(LockResource(a));
  ASSERT_NE(p, nullptr);
  // The low byte of GlobalFlags is the lock count.
  EXPECT_EQ(GlobalFlags(a) & 0xFF, 1);
  p[0] = 'l';  // a reader may patch its copy
  EXPECT_EQ(static_cast<char*>(LockResource(a))[0], 'l');
  // UnlockResource returns nonzero while locks remain: two locks were taken, so the first unlock
  // leaves one and the second reaches zero.
  EXPECT_NE(UnlockResource(a), FALSE);
  EXPECT_EQ(UnlockResource(a), FALSE);
  EXPECT_EQ(FreeResource(a), FALSE);
  EXPECT_EQ(FreeResource(a), FALSE);  // the last use frees the copy
  // With no use left the handle is dead, so a third free fails, which nonzero reports.
  EXPECT_NE(FreeResource(a), FALSE);
  EXPECT_EQ(GlobalSize(a), 0u);
  // The module's own bytes were never touched.
  HGLOBAL b = LoadResource(m_module, r);
  EXPECT_EQ(static_cast<char*>(LockResource(b))[0], 'L');
  EXPECT_NE(FreeResource(nullptr), FALSE);
}

TEST_F(ResourceTest, HiddenResourceIsMissing) {
  // The module is given without extension and in either case. A hidden resource disappears from
  // both FindResource and the internal find_resource_bytes.
  win::hide_resource("resfix", MAKEINTRESOURCE(70), RT_RCDATA);
  win::hide_resource("RESFIX", MAKEINTRESOURCE(1), nullptr);  // every type of id 1
  EXPECT_EQ(FindResource(m_module, MAKEINTRESOURCE(70), RT_RCDATA), nullptr);
  EXPECT_FALSE(win::find_resource_bytes(m_module, RT_RCDATA, MAKEINTRESOURCE(70)).has_value());
  EXPECT_EQ(FindResource(m_module, MAKEINTRESOURCE(1), RT_BITMAP), nullptr);
  EXPECT_EQ(FindResource(m_module, MAKEINTRESOURCE(1), RT_GROUP_ICON), nullptr);
  char buf[8];
  // Strings are stored in blocks of 16, numbered id / 16 + 1, so hiding id 1 of every type takes
  // strings 0 to 15 with it.
  EXPECT_EQ(LoadString(m_module, 0, buf, 8), 0);  // string block 1 is id 1 of RT_STRING
  EXPECT_NE(FindResource(m_module, MAKEINTRESOURCE(71), RT_RCDATA), nullptr);
  win::reset_resources();
  EXPECT_NE(FindResource(m_module, MAKEINTRESOURCE(70), RT_RCDATA), nullptr);
}

TEST_F(ResourceTest, ArtBecomesBitmapIconAndCursorResources) {
  auto bmp = win::find_resource_bytes(m_module, RT_BITMAP, MAKEINTRESOURCE(1));
  ASSERT_TRUE(bmp.has_value());
  // Three colours: 4 bits per pixel, 16 table entries, two rows of 4 bytes.
  ASSERT_EQ(bmp->size(), 40u + 16 * 4 + 8);
  // Offsets into the 40-byte bitmap header: 14 is the bit count, 4 the width and 8 the height.
  EXPECT_EQ((*bmp)[14], 4);
  EXPECT_EQ((*bmp)[4], 4);
  EXPECT_EQ((*bmp)[8], 2);
  // At 4 bits per pixel one byte holds two pixels, so 0x22 is a pair of colour index 2 and 0x11 a
  // pair of index 1.
  EXPECT_EQ((*bmp)[40 + 64], 0x22);  // bottom row "rrww" first
  EXPECT_EQ((*bmp)[40 + 64 + 1], 0x11);

  // The cast gives both tuples the same type, which a braced list in a range-for needs.
  for (auto [group_type, image_type, name] : {std::tuple{RT_GROUP_ICON, RT_ICON, MAKEINTRESOURCE(1)},
                                              std::tuple{RT_GROUP_CURSOR, RT_CURSOR, (LPSTR) "ARROW"}}) {
    auto group = win::find_resource_bytes(m_module, group_type, name);
    ASSERT_TRUE(group.has_value());
    auto g = win::parse_icon_group(group->data(), group->size());
    ASSERT_TRUE(g.is_ok());
    EXPECT_EQ(g->cursor, image_type == RT_CURSOR);
    ASSERT_EQ(g->entries.size(), 1u);
    EXPECT_EQ(g->entries[0].width, 4);
    EXPECT_EQ(g->entries[0].height, 4);
    // The group holds no pixels; its entry names the separate image resource by ordinal and states
    // that resource's size.
    auto image = win::find_resource_bytes(m_module, image_type, MAKEINTRESOURCE(g->entries[0].ordinal));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size(), g->entries[0].bytes);
    // A cursor image starts with two 16-bit hot spot coordinates, which moves the bitmap header 4
    // bytes on. The height there is 8 for a 4-pixel image, as both masks are stacked.
    size_t header = image_type == RT_CURSOR ? 4 : 0;  // the hot spot
    EXPECT_EQ((*image)[header + 8], 8);                // biHeight: XOR and AND images
  }
}

// Every cut of a valid template fails cleanly instead of reading past the bytes.
TEST(ResourceTemplates, CutTemplatesAreCorrupt) {
  Bytes dlg = cat({bytes({0xC0, 0, 0xC0, 0x80, 1, 0, 0, 0, 0, 10, 0, 10, 0, 0xFF, 50, 0}), text("BorDlg"), text("T"),
                   bytes({8, 0}), text("Helv"), bytes({1, 0, 2, 0, 3, 0, 4, 0, 7, 0, 0, 0, 0, 0x50, 0x80}),
                   bytes({0xFF, 9, 0, 2, 0xAA, 0xBB})});
  auto d = win::parse_dialog_template(dlg.data(), dlg.size());
  ASSERT_TRUE(d.is_ok());
  EXPECT_EQ(d->menu_id, 50);
  EXPECT_TRUE(d->items[0].text_is_ordinal);
  EXPECT_EQ(d->items[0].text_ordinal, 9);
  EXPECT_EQ(d->items[0].extra, bytes({0xAA, 0xBB}));
  Bytes menu = cat({bytes({0, 0, 0, 0, 0x10, 0}), text("P"), bytes({0x80, 0, 1, 0}), text("x"),
                    bytes({0x80, 0, 2, 0}), text("y")});
  Bytes accel = bytes({0x01, 0x70, 0, 1, 0, 0x80, 'A', 0, 2, 0});
  // The last cuts lose only the item's extra bytes, so the parser must hold the stated extra
  // length of 2 against what is left.
  for (size_t n = 0; n < dlg.size(); ++n) EXPECT_FALSE(win::parse_dialog_template(dlg.data(), n).is_ok()) << n;
  // Cuts that fall exactly between items must fail as well: once the child "x" has closed the
  // popup, the top level still lacks an item with the end bit.
  for (size_t n = 0; n < menu.size(); ++n) EXPECT_FALSE(win::parse_menu_template(menu.data(), n).is_ok()) << n;
  for (size_t n = 0; n < accel.size(); ++n) EXPECT_FALSE(win::parse_accelerator_table(accel.data(), n).is_ok()) << n;
  EXPECT_TRUE(win::parse_menu_template(menu.data(), menu.size()).is_ok());
  EXPECT_TRUE(win::parse_accelerator_table(accel.data(), accel.size()).is_ok());
  Bytes bad_class = dlg;
  ASSERT_EQ(bad_class[46], 0x80);  // the item's class byte
  // The predefined control classes run from 0x80 to 0x85, so this is the first value beyond them.
  bad_class[46] = 0x86;
  EXPECT_EQ(win::parse_dialog_template(bad_class.data(), bad_class.size()).error(), win::Error::Corrupt);
}

TEST(ResourceTables, MalformedTablesAreRefused) {
  // A valid one-entry table: RCDATA 7 of 3 bytes.
  Bytes good = cat({Bytes{'V', 'R', 'S', 'C'}, bytes({1, 0, 0, 0, 1, 0, 0, 0, 35, 0, 0, 0}),
                    bytes({10, 0, 0, 0, 7, 0, 0, 0, 32, 0, 0, 0, 3, 0, 0, 0}), bytes({'a', 'b', 'c'})});
  // The image only points at the vector's bytes. Its layout is a 16-byte header, one 16-byte entry
  // and 3 data bytes, 35 in total, with the data at offset 32.
  VokResourceImage image{good.data(), uint32_t(good.size())};
  auto t = win::ResourceTable::parse(&image);
  ASSERT_TRUE(t.is_ok());
  EXPECT_EQ(t->find(win::ResourceKey::of(10), win::ResourceKey::of(7)), 0);

  // Each case breaks one rule of the valid table. Two entries would need 48 bytes of 35, and data
  // offset 33 or data size 4 would each end at 36.
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
  } cases[] = {
      {"magic", 0, 'X'},        {"version", 4, 2},         {"total size", 12, 34},
      {"entry count", 8, 2},    {"data offset", 24, 33},   {"data size", 28, 4},
      {"zero type", 16, 0},     {"string name past the end", 23, 0x80},
  };
  for (const Case& c : cases) {
    Bytes bad = good;
    bad[c.at] = c.value;
    // The top bit of the name field marks a string offset. Patching byte 23 alone would leave
    // offset 7, which lies inside the image, so the low byte has to change too.
    if (c.at == 23) bad[20] = 40;  // name = string at offset 40, past the end
    VokResourceImage b{bad.data(), uint32_t(bad.size())};
    EXPECT_EQ(win::ResourceTable::parse(&b).error(), win::Error::Corrupt) << c.what;
  }
  // A null image is a caller error and is reported differently from damaged bytes.
  EXPECT_EQ(win::ResourceTable::parse(nullptr).error(), win::Error::InvalidArgument);
}

}  // namespace
