// The information set: which information a feature shows, the windows that follow the current
// feature, the link tools and the applications of linked files.
#include <cstring>
#include <string>

#include "features_fixture.h"
#include "featuresres.h"
#include "infoset.h"
#include "layerlst.h"
#include "winplat/shell.h"

namespace {

// Exercises the information set against real records in a fresh user base. A test makes records,
// attaches notes, file links or video frames, makes one feature current with SetElement, then
// checks the indicators, windows and tools that depend on it. Modal dialogs are driven by a script
// registered before the command that opens them, because that command returns only once the dialog
// is closed. Linked files get their application from an association source the test installs,
// which TearDown removes again.
class InfoSetTest : public FeaturesTest {
 protected:
  void SetUp() override {
    FeaturesTest::SetUp();
    // The placements are static and outlive the windows, so without this reset a window moved by
    // one test would open at that place in the next.
    for (WINDOWPLACEMENT* wp : {&TNotesInfoWnd::placement, &TAttributesInfoWnd::placement,
                                &TImageInfoWnd::placement, &TFileInfoWnd::placement,
                                &TVideoInfoWnd::placement})
      *wp = WINDOWPLACEMENT{};
    set = CreateInfoSet();
  }
  void TearDown() override {
    // The set goes before the base TearDown closes the user base its windows read from.
    DestroyInfoSet();
    win::set_association_source(nullptr);
    win::reset_shell();
    FeaturesTest::TearDown();
  }
  void Note(DWORD owner, const char* text) {
    TNotes n;
    ASSERT_TRUE(n.SetText(text));
    ASSERT_EQ(n.Save(owner), 0);
  }
  BOOL Has(short tool) { return set->LinkOf(tool)->HasLink(); }
  // The indicator drawn into a 20 x 30 bitmap: the colour at its centre.
  COLORREF IndicatorCentre(short tool) {
    HDC screen = GetDC(0);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, 20, 30);
    HGDIOBJ was = SelectObject(dc, bm);
    set->DrawIndicator(dc, tool);
    COLORREF c = GetPixel(dc, 10, 15);
    // A bitmap still selected into a device context cannot be deleted, so the old one goes back
    // first.
    SelectObject(dc, was);
    DeleteObject(bm);
    DeleteDC(dc);
    ReleaseDC(0, screen);
    return c;
  }
  TInfoSet* set = nullptr;
};

TEST_F(InfoSetTest, EachKindOfInformationIsShownOnlyWhereItExists) {
  uint32_t chain = NewRecord(CHAIN, 35);
  Note(chain, "Bridge of 1920");
  ASSERT_TRUE(SetFileLink(chain, 0, "C:\\PICTURES\\BRIDGE.BMP"));
  set->SetElement(&UserDb, chain, 0);
  struct Case {
    short tool;
    BOOL has;
  };
  // Link 0 is the picture and link 1 the file. Only link 0 was set, so the image counts as present
  // and the file does not.
  for (Case c : {Case{IND_NOTES, TRUE}, Case{IND_ATTRIBUTES, TRUE}, Case{IND_IMAGE, TRUE},
                 Case{IND_FILE, FALSE}, Case{IND_VIDEO, FALSE}}) {
    EXPECT_EQ(Has(c.tool), c.has) << c.tool;
    COLORREF centre = IndicatorCentre(c.tool);
    BOOL crossed = centre == RGB(255, 0, 0) || centre == RGB(128, 0, 0);
    EXPECT_EQ(crossed, !c.has) << c.tool;
  }
  EXPECT_TRUE(set->HasLinks());
  EXPECT_EQ(CurrentInfoElement(), chain);

  // Frames count for a cartographic icon only, and only both of them.
  uint32_t icon = NewRecord(CARTO_ICON, 57);
  // A last frame of 0 leaves the pair incomplete: the call succeeds, yet the icon still counts as
  // having no links.
  ASSERT_EQ(SetVideoLinkFrames(icon, 120, 0), 0);
  EXPECT_FALSE(ElementHasLinks(&UserDb, icon)) << "a first frame alone";
  EXPECT_EQ(CurrentInfoElement(), chain) << "the current feature is put back";
  ASSERT_EQ(SetVideoLinkFrames(icon, 120, 180), 0);
  EXPECT_TRUE(ElementHasLinks(&UserDb, icon));
  EXPECT_EQ(SetVideoLinkFrames(chain, 120, 180), VS_BADTYPE);
  EXPECT_FALSE(Has(IND_VIDEO)) << "never for a chain";

  // Removing every link of another feature leaves the current one alone.
  RemoveElementLinks(&UserDb, icon);
  // Starting from 1 shows that the call really writes zeros, not that the variables were left
  // alone.
  DWORD first = 1, last = 1;
  ASSERT_EQ(GetVideoLinkFrames(icon, &first, &last), 0);
  EXPECT_EQ(first + last, 0u);
  EXPECT_TRUE(set->HasLinks());
  set->RemoveAllLinks();
  EXPECT_FALSE(set->HasLinks());
  EXPECT_FALSE(HasNotes(chain));
  EXPECT_FALSE(HasFileLink(chain, 0));
  EXPECT_TRUE(Has(IND_ATTRIBUTES)) << "a feature always has attributes";
  set->Clear();
  EXPECT_FALSE(Has(IND_ATTRIBUTES));
}

TEST_F(InfoSetTest, TheCutDialogOffersWhatExistsAndRemovesWhatIsChecked) {
  uint32_t icon = NewRecord(CARTO_ICON, 57);
  Note(icon, "Chapel");
  ASSERT_TRUE(SetFileLink(icon, 0, "C:\\PICTURES\\CHAPEL.BMP"));
  ASSERT_EQ(SetVideoLinkFrames(icon, 5, 9), 0);
  set->SetElement(&UserDb, icon, 0);
  // The states are copied out because the dialog is gone by the time they are checked.
  BOOL enabled[4] = {};
  win::Script script;
  script.when(Shown(IDD_CUTLINKS), [&] {
    HWND d = win::find_dialog_by_template(IDD_CUTLINKS);
    short ids[4] = {IDC_INFONOTES, IDC_CUTIMAGE, IDC_CUTFILE, IDC_CUTVIDEO};
    // The order follows ids: notes, image, file, video. The icon has no link 1, so only enabled[2]
    // should be false.
    for (int i = 0; i < 4; ++i) enabled[i] = IsWindowEnabled(GetDlgItem(d, ids[i]));
    CheckDlgButton(d, IDC_CUTIMAGE, 1);
    CheckDlgButton(d, IDC_CUTVIDEO, 1);
    // Posting lets this step finish before the dialog handles OK and closes.
    PostMessage(d, WM_COMMAND, IDOK, 0);
  });
  InfoSetCommand(TOOL_CUTLINKS);
  EXPECT_TRUE(script.done());
  EXPECT_TRUE(enabled[0] && enabled[1] && !enabled[2] && enabled[3]);
  EXPECT_TRUE(HasNotes(icon)) << "not checked";
  EXPECT_FALSE(HasFileLink(icon, 0));
  EXPECT_FALSE(Has(IND_VIDEO));
}

TEST_F(InfoSetTest, WindowsOpenOnlyWithTheirInformationAndFollowTheFeature) {
  uint32_t bare = NewRecord(CHAIN, 35), noted = NewRecord(NODE, 26);
  Note(noted, "Well");
  set->SetElement(&UserDb, bare, 0);
  set->OpenWindow(IND_NOTES);
  EXPECT_FALSE(set->NotesWindow().IsOpen()) << "nothing to show: a beep";
  set->SetElement(&UserDb, noted, 0);
  set->OpenWindow(IND_NOTES);
  ASSERT_TRUE(set->NotesWindow().IsOpen());
  HWND w = set->NotesWindow().GetHandle();
  EXPECT_EQ(Text(GetDlgItem(w, IDC_INFONOTES)), "Well");
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right - r.left, 220) << "the default placement";
  // Another feature without notes: the window stays, empty.
  set->SetElement(&UserDb, bare, 0);
  EXPECT_TRUE(IsWindow(w));
  EXPECT_EQ(Text(GetDlgItem(w, IDC_INFONOTES)), "");

  // Moved, closed, opened again: where it was left.
  MoveWindow(w, 40, 50, 300, 200, TRUE);
  // Minimising reaches the window as a system command and closes it. The rectangle to be
  // remembered is the one just set, 300 by 200 at (40, 50).
  SendMessage(w, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_FALSE(set->NotesWindow().IsOpen()) << "minimising closes";
  set->SetElement(&UserDb, noted, 0);
  set->OpenWindow(IND_NOTES);
  ASSERT_TRUE(set->NotesWindow().IsOpen());
  // The reopened window is a new one, so its handle is asked for again instead of reusing w.
  GetWindowRect(set->NotesWindow().GetHandle(), &r);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, 50);
  EXPECT_EQ(r.right - r.left, 300);

  // The attributes: the kind, and "(None)" for the name of every feature.
  set->OpenWindow(IND_ATTRIBUTES);
  HWND a = set->AttributesWindow().GetHandle();
  ASSERT_TRUE(set->AttributesWindow().IsOpen());
  EXPECT_EQ(Text(GetDlgItem(a, IDC_ITEMTYPE)), "Node");
  EXPECT_EQ(Text(GetDlgItem(a, IDC_ITEMNAME)), "(None)");
  set->SetElement(&UserDb, bare, 0);
  // The attributes window stays open and is refilled by SetElement alone.
  EXPECT_EQ(Text(GetDlgItem(a, IDC_ITEMTYPE)), "Chain");
  set->Clear();
  EXPECT_EQ(Text(GetDlgItem(a, IDC_ITEMNAME)), "");
  DestroyInfoSet();
  EXPECT_FALSE(IsWindow(a)) << "the set's windows go with it";
  // A new set replaces the destroyed one, so that set does not dangle when TearDown runs.
  set = CreateInfoSet();
}

TEST_F(InfoSetTest, TheFileWindowNamesTheApplicationOrWhyThereIsNone) {
  // With drive and file name the path has 78 characters, long enough for the window to shorten it,
  // while each directory name keeps to the eight characters of DOS.
  const char* deep = "ARCHIVES/REGIONS/CANTONS/NORTHERN/VILLAGES/MILLS/WATERMIL/OLDMILLS";
  std::filesystem::create_directories(m_root / "C" / deep);
  std::ofstream(m_root / "C" / deep / "MILL.TXT") << "mill";
  std::ofstream(m_root / "C/ARCHIVES/PLAIN.DAT") << "x";
  // The answer depends on the path alone: a name containing PLAIN has no association, and any
  // other file is opened with tail.
  win::set_association_source([](const std::string& p) {
    win::Association a;
    if (p.find("PLAIN") != std::string::npos) {
      a.error = SE_ERR_NOASSOC;
      return a;
    }
    a.program = "/usr/bin/tail";
    // With -f the program does not end by itself, so it is still running at the second click and
    // when the window closes.
    a.exec = {"tail", "-f", "%f"};
    return a;
  });
  uint32_t chain = NewRecord(CHAIN, 35), other = NewRecord(CHAIN, 35);
  ASSERT_TRUE(SetFileLink(
      chain, 1, "C:\\ARCHIVES\\REGIONS\\CANTONS\\NORTHERN\\VILLAGES\\MILLS\\WATERMIL\\OLDMILLS\\MILL.TXT"));
  ASSERT_TRUE(SetFileLink(other, 1, "C:\\ARCHIVES\\PLAIN.DAT"));
  set->SetElement(&UserDb, chain, 0);
  set->OpenWindow(IND_FILE);
  TFileInfoWnd& fw = set->FileWindow();
  ASSERT_TRUE(fw.IsOpen());
  HWND w = fw.GetHandle();
  std::string shown = Text(GetDlgItem(w, IDC_FILETEXT));
  // The middle of the path gives way to dots while the drive and the file name stay, both in lower
  // case. The last 9 characters are the backslash and mill.txt.
  EXPECT_EQ(shown.substr(0, 6), "c:\\...") << shown;
  EXPECT_EQ(shown.substr(shown.size() - 9), "\\mill.txt") << shown;
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(w, IDOK)));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(w, IDC_APPTEXT)));

  // "Charger" twice: one application, brought forward the second time.
  SendMessage(w, WM_COMMAND, IDOK, 0);
  SendMessage(w, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(win::shell_children().size(), 1u);
  // By the ShellExecute convention a value above 32 means the launch succeeded; values up to 32
  // are error codes.
  EXPECT_GT(fw.Launched().instance, 32);

  // A feature whose file has no application: the reason, and no "Charger".
  set->SetElement(&UserDb, other, 0);
  // The message gives the path as it was linked, in capitals, unlike the lower-case text of the
  // file field.
  EXPECT_STREQ(fw.Message(), "C:\\ARCHIVES\\PLAIN.DAT : Aucune association pour ce fichier");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, IDOK)));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(w, IDC_APPTEXT)));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(w, IDC_MESSAGE)));

  // Closing the window closes the application it started.
  set->SetElement(&UserDb, chain, 0);
  SendMessage(w, WM_COMMAND, IDOK, 0);
  ASSERT_GT(fw.Launched().instance, 32);
  // The window is noted before Close, which resets the launch record.
  HWND app = (HWND)(UINT_PTR)fw.Launched().window;
  fw.Close();
  EXPECT_EQ(fw.Launched().instance, 0);
  // The application closes in its own time. Up to 200 rounds of 10 ms, about two seconds, handle
  // messages and collect ended children until its window is gone.
  for (int i = 0; i < 200 && IsWindow(app); ++i) {
    win::run_pending();
    win::reap_children();
    usleep(10000);
  }
  EXPECT_FALSE(IsWindow(app)) << "the application was asked to close";
}

TEST_F(InfoSetTest, AFileInUseIsNotOpened) {
  std::ofstream(m_root / "C/BUSY.TXT") << "busy";
  win::set_association_source([](const std::string&) {
    win::Association a;
    // The file does have an application, so a refusal can only come from the sharing conflict.
    a.program = "/usr/bin/sleep";
    a.exec = {"sleep", "30"};
    return a;
  });
  OFSTRUCT of;
  // The exclusive handle stays open until the checks are over; closing it sooner would let the
  // launch go through.
  HFILE held = OpenFile("C:\\BUSY.TXT", &of, OF_READ | OF_SHARE_EXCLUSIVE);
  ASSERT_NE(held, HFILE_ERROR);
  TLaunchedApp app;
  EXPECT_FALSE(OpenLinkedFile("C:\\BUSY.TXT", app));
  // On failure the instance field carries the error code instead of a handle.
  EXPECT_EQ(app.instance, SE_ERR_SHARE);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, "Erreur");
  EXPECT_EQ(Boxes()[0].text.substr(0, 20), "Violation de partage");
  EXPECT_TRUE(win::shell_children().empty());
  _lclose(held);
}

TEST_F(InfoSetTest, LinkToolsStoreANoteAndRefuseImagesForOtherFeatures) {
  uint32_t chain = NewRecord(CHAIN, 35);
  set->SetElement(&UserDb, chain, 0);
  win::Script script;
  script.when(Shown(IDD_NOTES), [&] {
    HWND d = win::find_dialog_by_template(IDD_NOTES);
    win::set_text(GetDlgItem(d, IDC_NOTESEDIT), "Ford");
    PostMessage(d, WM_COMMAND, IDOK, 0);
  });
  InfoSetCommand(TOOL_LINKNOTE);
  EXPECT_TRUE(script.done());
  EXPECT_EQ(StoredNotes(chain), "Ford");
  EXPECT_TRUE(Has(IND_NOTES));

  // The current feature is a chain, so the tool answers with a message box. It is the only box so
  // far, which also shows that storing the note raised none.
  InfoSetCommand(TOOL_LINKVIDEO);
  ASSERT_EQ(Boxes().size(), 1u);
  // The accented letters are single-byte codes. The literal is split after \xE9 because the e that
  // follows would be read as another hexadecimal digit.
  EXPECT_EQ(Boxes()[0].text,
            "Les images ne peuvent \xEAtre rattach\xE9" "es qu'\xE0 des ic\xF4nes cartographiques.");
  EXPECT_EQ(Boxes()[0].caption, "Erreur");
  EXPECT_EQ(Boxes()[0].style, UINT(MB_ICONEXCLAMATION));
}

TEST_F(InfoSetTest, OnlyBmpFilesAreLinkedAsPictures) {
  // The extension is right and the content is not, so the refusal must come from reading the file.
  std::ofstream(m_root / "C/NOTBMP.BMP") << "plain text";
  uint32_t chain = NewRecord(CHAIN, 35);
  set->SetElement(&UserDb, chain, 0);
  win::Script script;
  script.when(Shown(113), [&] {
    HWND d = win::find_dialog_by_template(113);
    win::set_text(GetDlgItem(d, 0x480), "C:\\NOTBMP.BMP");
    PostMessage(d, WM_COMMAND, IDOK, 0);
  });
  InfoSetCommand(TOOL_LINKBMP);
  EXPECT_TRUE(script.done());
  EXPECT_FALSE(HasFileLink(chain, 0));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].text.find("is not a BMP file"), std::string::npos) << Boxes()[0].text;
}

TEST_F(InfoSetTest, TheImageWindowStretchesTheLinkedPicture) {
  // A 2 x 2 picture of 24 bits, all blue (rows padded to 8 bytes).
  std::string bmp(14 + 40 + 16, '\0');
  // Copies the low n bytes of v, lowest byte first, as the BMP format stores its numbers; n may
  // not exceed the 4 bytes of a DWORD.
  auto put = [&](size_t at, DWORD v, int n) { std::memcpy(&bmp[at], &v, size_t(n)); };
  // 19778 is 0x4D42, stored as the letters BM.
  put(0, 19778, 2);
  put(2, DWORD(bmp.size()), 4);
  // The pixels start after the two headers: 14 + 40 = 54.
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, 2, 4);
  put(22, 2, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  // Blue is the first byte of a pixel. The second pixel of the second row starts at 54 + 8 + 3 =
  // 65.
  for (size_t row = 0; row < 2; ++row)
    for (size_t px = 0; px < 2; ++px) bmp[54 + row * 8 + px * 3] = '\xFF';
  std::ofstream(m_root / "C/BLUE.BMP", std::ios::binary) << bmp;
  uint32_t icon = NewRecord(CARTO_ICON, 57), lost = NewRecord(CARTO_ICON, 57);
  ASSERT_TRUE(SetFileLink(icon, 0, "C:\\BLUE.BMP"));
  ASSERT_TRUE(SetFileLink(lost, 0, "C:\\GONE.BMP"));
  set->SetElement(&UserDb, icon, 0);
  set->OpenWindow(IND_IMAGE);
  TImageInfoWnd& iw = set->ImageWindow();
  ASSERT_TRUE(iw.IsOpen());
  EXPECT_EQ(iw.Picture().Width(), 2);
  HWND picture = GetDlgItem(iw.GetHandle(), IDC_PICTURE);
  UpdateWindow(iw.GetHandle());
  RECT r;
  GetClientRect(picture, &r);
  HDC dc = GetDC(picture);
  // The picture is only 2 pixels wide, so blue at the centre of the control shows that it was
  // stretched.
  COLORREF c = GetPixel(dc, r.right / 2, r.bottom / 2);
  EXPECT_TRUE(GetRValue(c) == 0 && GetGValue(c) == 0 && GetBValue(c) >= 192) << std::hex << c;
  ReleaseDC(picture, dc);
  // A link to a file that is gone: no picture, its reason instead.
  set->SetElement(&UserDb, lost, 0);
  EXPECT_EQ(iw.Picture().Bitmap(), nullptr);
  EXPECT_EQ(BmpReadStatus, BMP_NOFILE);
}

TEST_F(InfoSetTest, FeaturesMatchByKindInTheActiveLayerOnly) {
  uint32_t layer = NewRecord(LAYER, 46), other = NewRecord(LAYER, 46);
  uint32_t chain = NewRecord(CHAIN, 35);
  // The write goes to the current record, so it must come before the icon is made, which would
  // become current in its place.
  ASSERT_EQ(VsFieldWrite(CHAIN_LAYER, &layer, sizeof layer, T(), N()), 0);
  uint32_t icon = NewRecord(CARTO_ICON, 57);
  TLayerList list(&UserDb);
  ASSERT_TRUE(list.Reset());
  for (uint32_t a : {layer, other}) {
    TLayerEntry e{};
    e.address = a;
    ASSERT_GE(list.Add(e), 0);
  }
  list.Sort();
  list.SetActive(layer);
  // The active layer is read back through the global function, which shows that SetActive on this
  // list reaches it.
  ASSERT_EQ(ActiveLayerDba(), layer);
  struct Case {
    DWORD item;
    WORD kinds;
    BOOL match;
  };
  // Kinds are bits and one common bit is enough: 14 contains the chain's bit, node with polygon
  // does not. The icon fails even for its own kind because no layer was written to it, and item 0
  // matches nothing.
  for (Case c : {Case{chain, IK_CHAIN, TRUE}, Case{chain, 14, TRUE}, Case{chain, IK_ICON, FALSE},
                 Case{chain, IK_NODE | IK_POLYGON, FALSE}, Case{icon, IK_ICON, FALSE}, Case{0, 0x1F, FALSE}})
    EXPECT_EQ(set->ElementMatches(c.item, c.kinds), c.match) << c.item << " " << c.kinds;
  // Only the active layer changes here; the same chain and kind matched a moment ago.
  list.SetActive(other);
  EXPECT_FALSE(set->ElementMatches(chain, IK_CHAIN)) << "another layer is active";
}

}  // namespace
