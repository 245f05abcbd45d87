// The layer dialogs, scripted over a user base made with the engine.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dbsvc.h"
#include "dbtest.h"
#include "graphsel_fake.h"
#include "layer.h"
#include "layerdlg.h"
#include "layerlst.h"
#include "layersres.h"
#include "msgbuf.h"
#include "ordbox.h"
#include "winplat/clock.h"
#include "winplat/dialog.h"
#include "winplat/testing.h"
#include "winplat/user.h"

namespace {

// Counts the questions answered by AnswerYes; set back to 0 for each test.
int questions = 0;
int AnswerYes(HWND, LPCSTR, LPCSTR, UINT) {
  ++questions;
  return IDYES;
}

class LayerDialogs : public DbTest {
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
    ASSERT_GE((UINT_PTR)quorlib, 32u);
    ShownBoxes().clear();
    // Two separate ways out to the user: messages through DbUi are recorded in ShownBoxes, while
    // those through MessageBoxHook are answered Yes and counted.
    DbUi.messageBox = RecordBox;
    MessageBoxHook = AnswerYes;
    questions = 0;
    OpenUserBase();
    FreeLayerTable();
    UserDb.LayerList().Free();
  }
  void TearDown() override {
    // Called while the list still has its entries, before Free takes them away.
    UserDb.LayerList().BuildSelectors(FALSE);
    UserDb.LayerList().Free();
    FreeLayerTable();
    MessageBoxHook = 0;
    FreeLibrary(quorlib);
    while (HINSTANCE b = GetModuleHandle("BWCC")) FreeLibrary(b);
    win::reset_user();
    DbTest::TearDown();
  }
  // Layers of the base (and of the table, in that order, the first active).
  void MakeLayers(std::vector<const char*> names, std::vector<const char*> table) {
    // The names in table must also be in names: they are looked up in the base, and the result is
    // not checked.
    for (const char* n : names) {
      TLayer l;
      lstrcpy(l.name, n);
      ASSERT_NE(CreateLayer(UserDb, l, nullptr), 0u);
    }
    for (const char* n : table) {
      TLayer l;
      ReadLayer(UserDb, FindLayerByName(UserDb, n), l);
      AppendLayer(l);
    }
    // With an empty table there is no active layer, and the index stays as it was.
    if (!table.empty()) ActiveLayerIndexRef() = 0;
    // The dialogs read the list as well as the table, so the list is brought in line with the
    // table at the end.
    UserDb.LayerList().Rebuild();
  }
  // Runs act once the dialog of the template is up.
  void OnDialog(win::Script& s, WORD id, std::function<void(HWND)> act) {
    // The window is looked up again when the step runs; the handle seen by the condition is not
    // kept.
    s.when([id](const win::IdleInfo& i) {
          HWND d = win::find_dialog_by_template(id);
          return i.modal && d && IsWindowVisible(d);
        },
        [id, act] { act(win::find_dialog_by_template(id)); });
  }
  static std::vector<std::string> Items(HWND list) {
    std::vector<std::string> out;
    for (LRESULT i = 0, n = SendMessage(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
      // LB_GETTEXT knows no limit: an item must fit in 40 bytes, the end mark included.
      char text[40] = "";
      SendMessage(list, LB_GETTEXT, WPARAM(i), (LPARAM)text);
      out.push_back(text);
    }
    return out;
  }
  // Deleted layers keep their place in the table and are left out here, so the names are those a
  // user would still see.
  static std::vector<std::string> TableNames() {
    std::vector<std::string> out;
    for (WORD i = 0; i < LayerCount(); ++i)
      if (!LayerAt(short(i))->IsDeleted()) out.push_back(LayerAt(short(i))->name);
    return out;
  }
  HINSTANCE quorlib = 0;
};

TEST(BrushGrid, CellsGiveTheBrushes) {
  struct Case {
    short cell;
    BOOL ok;
    short kind, hatch;
  } cases[] = {{0, TRUE, LK_HOLLOW, 0}, {1, TRUE, LK_SOLID, 0}, {2, TRUE, LK_HATCHED, 0},
               {7, TRUE, LK_HATCHED, 5}, {8, FALSE, 0, 0},     {15, FALSE, 0, 0}};
  // Cells 0 to 7 stand for the brushes in the order hollow, solid, hatches 0 to 5, so cell 7 is
  // hatch 5. From cell 8 on there is no brush and the results are not looked at. Valid cells are
  // also turned back from brush to cell.
  for (const Case& c : cases) {
    short kind = -1, hatch = -1;
    EXPECT_EQ(TBrushDlg::CellBrush(c.cell, &kind, &hatch), c.ok) << c.cell;
    if (c.ok) {
      EXPECT_EQ(kind, c.kind);
      EXPECT_EQ(hatch, c.hatch);
      TLayer l;
      l.brushKind = kind;
      l.hatch = hatch;
      EXPECT_EQ(TBrushDlg::BrushCell(l), c.cell);
    }
  }
}

TEST_F(LayerDialogs, LayoutGraphicsShowsTheTypesAndHidesOne) {
  Vectors vectors[1];
  Icons icons[1];
  Vectors::array = vectors;
  Icons::array = icons;
  Vectors::visible = Icons::visible = TRUE;
  AddGraphicType(vectors);
  // Adding a type may already have been noted; cleared so that the check at the end sees just what
  // the dialog causes.
  calls.clear();
  // Without both types the dialog cannot start.
  TGraphicLayoutDlg refused(0);
  EXPECT_EQ(refused.GetResult(), 255);

  AddGraphicType(icons);
  SetPickType(icons);
  std::vector<WORD> flags;
  std::vector<std::string> names;
  win::Script s;
  OnDialog(s, IDD_GRAPHICLAYOUT, [&](HWND d) {
    HWND box = GetDlgItem(d, IDC_LAYERLIST);
    for (int i = 0; i < 2; ++i) {
      // The list gives back the item data and not plain text: a WORD of flags at the start and the
      // name at offset 6. Hence memcpy for the flags, and no use of Items here.
      char item[40] = {};
      SendMessage(box, LB_GETTEXT, WPARAM(i), (LPARAM)item);
      WORD f;
      std::memcpy(&f, item, 2);
      flags.push_back(f);
      names.push_back(item + 6);
    }
    // Item 0 is Icon, the current pick type; 0x4000 is also the bit that sets its flags 0xC002
    // apart from the 0x8001 of Vector. The high word 0 takes the mark away.
    SendMessage(box, OBM_SETMARK, 0, MAKELPARAM(0x4000, 0));  // hide the icons
    PostMessage(d, WM_COMMAND, IDOK, 0);
  });
  // The constructor runs the dialog to its end, so the script must be in place before this line
  // and GetResult merely tells how it ended.
  TGraphicLayoutDlg dialog(0);
  EXPECT_EQ(dialog.GetResult(), 1);
  EXPECT_EQ(flags, (std::vector<WORD>{0xC002, 0x8001}));
  EXPECT_EQ(names, (std::vector<std::string>{"Icon", "Vector"}));
  EXPECT_EQ(calls, (std::vector<std::string>{"F2"}));  // the hidden type forgets its items
  // The two types are local arrays and must be out of the global list before the test returns. The
  // pick type goes first, as it points to one of them.
  ClearPickType();
  RemoveGraphicType(icons);
  RemoveGraphicType(vectors);
}

TEST_F(LayerDialogs, SelectLayersRefillsTheTable) {
  // Four layers in the base, two in the table, Roads active. The dialog offers Rivers and Woods,
  // lists Towns as selected and shows Roads by name, in neither list.
  MakeLayers({"Roads", "Rivers", "Towns", "Woods"}, {"Roads", "Towns"});
  std::vector<std::string> unselected, selected;
  char active[20] = "";
  win::Script s;
  OnDialog(s, IDD_SELECTLAYERS, [&](HWND d) {
    HWND from = GetDlgItem(d, IDC_LAYERLIST);
    unselected = Items(from);
    selected = Items(GetDlgItem(d, IDC_SELECTEDLIST));
    GetDlgItemText(d, IDC_ACTIVENAME, active, sizeof active);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_MOVETOSELECTED)));
    SendMessage(from, LB_SETSEL, TRUE, 1);  // "Woods"
    // LB_SETSEL does not notify the parent; this message is what makes the dialog enable the
    // button.
    SendMessage(d, WM_COMMAND, IDC_LAYERLIST, MAKELPARAM(WORD(UINT_PTR(from)), LBN_SELCHANGE));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_MOVETOSELECTED)));
    SendMessage(d, WM_COMMAND, IDC_MOVETOSELECTED, 0);
    PostMessage(d, WM_COMMAND, IDOK, 0);
  });
  TSelectLayersDlg dialog(0);
  EXPECT_EQ(dialog.GetResult(), 1);
  EXPECT_EQ(unselected, (std::vector<std::string>{"Rivers", "Woods"}));
  EXPECT_EQ(selected, (std::vector<std::string>{"Towns"}));
  EXPECT_STREQ(active, "Roads");
  // The active layer first, then the selected ones in list order.
  EXPECT_EQ(TableNames(), (std::vector<std::string>{"Roads", "Towns", "Woods"}));
  EXPECT_STREQ(ActiveLayer()->name, "Roads");
  // The list must follow the refilled table, with the same active layer.
  EXPECT_EQ(UserDb.LayerList().Count(), 3);
  EXPECT_EQ(UserDb.LayerList().ActiveLayerDba(), ActiveLayer()->address);
}

TEST_F(LayerDialogs, LayoutLayersActivatesAndHides) {
  MakeLayers({"A", "B", "C"}, {"A", "B", "C"});
  TLayerList& list = UserDb.LayerList();
  list.SetActive(FindLayerByName(UserDb, "A"));
  DWORD b = FindLayerByName(UserDb, "B");
  win::Script s;
  OnDialog(s, IDD_LAYOUTLAYERS, [&](HWND d) {
    HWND box = GetDlgItem(d, IDC_LAYERLIST);
    // The dialog opens on the active layer, and Activate is off because there is nothing to change
    // yet.
    EXPECT_EQ(SendMessage(box, LB_GETCURSEL, 0, 0), 0);  // the active item
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_ACTIVATE)));
    // Hide the active layer A, activate B.
    SendMessage(box, OBM_SETMARK, 0, MAKELPARAM(0x4000, 0));
    SendMessage(box, LB_SETCURSEL, 1, 0);
    // LB_SETCURSEL sends no notification either, so the dialog is told by hand that B is now
    // current.
    SendMessage(d, WM_COMMAND, IDC_LAYERLIST, MAKELPARAM(WORD(UINT_PTR(box)), 2));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_ACTIVATE)));
    SendMessage(d, WM_COMMAND, IDC_ACTIVATE, 0);
    char name[20];
    GetDlgItemText(d, IDC_ACTIVENAME, name, sizeof name);
    EXPECT_STREQ(name, "B");
    PostMessage(d, WM_COMMAND, IDOK, 0);
  });
  TLayoutLayersDlg dialog(0);
  EXPECT_EQ(dialog.GetResult(), 1);
  EXPECT_EQ(list.ActiveLayerDba(), b);
  EXPECT_STREQ(ActiveLayer()->name, "B");
  // Hiding a layer does not take it off the list: the state is 1, not 0.
  EXPECT_EQ(list.SelectionState(FindLayerByName(UserDb, "A")), 1);  // listed, hidden
  EXPECT_TRUE(list.SelectionChanged());

  // Cancel puts the active layer of the opening back.
  win::Script c;
  OnDialog(c, IDD_LAYOUTLAYERS, [&](HWND d) {
    HWND box = GetDlgItem(d, IDC_LAYERLIST);
    // Activates C and then cancels. B was active when this second dialog opened, so B must be
    // active again, not the A of the first.
    SendMessage(box, LB_SETCURSEL, 2, 0);
    SendMessage(d, WM_COMMAND, IDC_ACTIVATE, 0);
    PostMessage(d, WM_COMMAND, IDCANCEL, 0);
  });
  TLayoutLayersDlg cancelled(0);
  // 2 is IDCANCEL.
  EXPECT_EQ(cancelled.GetResult(), 2);
  EXPECT_EQ(list.ActiveLayerDba(), b);
}

TEST_F(LayerDialogs, EditLayersAddsTheFirstLayerAndRefusesItsRemoval) {
  // Marks the base as having no layer, which is why the list and Modify start out disabled.
  ASSERT_EQ(UserDb.SetKindEmpty(LAYER, TRUE), 1);
  BOOL listEnabled = TRUE, modifyEnabled = TRUE;
  win::Script s;
  OnDialog(s, IDD_EDITLAYERS, [&](HWND d) {
    listEnabled = IsWindowEnabled(GetDlgItem(d, IDC_LAYERLIST));
    modifyEnabled = IsWindowEnabled(GetDlgItem(d, IDC_MODIFYMODE));
    // The blanks around the name are there to be cut off: the layer is found as "Roads" below.
    SetDlgItemText(d, IDC_LAYERNAME, "  Roads ");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_ACCEPT)));
    SendMessage(d, WM_COMMAND, IDC_ACCEPT, 0);
    // A second layer of the same name is refused.
    SetDlgItemText(d, IDC_LAYERNAME, "ROADS");
    // Equal to "Roads" but for case, so it is refused and stays in the field as unsaved text.
    SendMessage(d, WM_COMMAND, IDC_ACCEPT, 0);
    // Remove mode on the new (active) layer: refused with message 97.
    SendMessage(d, WM_COMMAND, IDC_REMOVEMODE, 0);
    SendMessage(d, WM_COMMAND, IDC_ACCEPT, 0);
    PostMessage(d, WM_COMMAND, IDC_CLOSE, 0);
  });
  TEditLayersDlg dialog(0);
  EXPECT_EQ(dialog.GetResult(), 1);
  EXPECT_FALSE(listEnabled);
  EXPECT_FALSE(modifyEnabled);
  ASSERT_NE(FindLayerByName(UserDb, "Roads"), 0u);
  // Storing the first layer has to clear the empty mark. That layer also enters the table and
  // becomes active without being asked for.
  EXPECT_EQ(UserDb.IsKindEmpty(LAYER), 0);
  EXPECT_EQ(TableNames(), (std::vector<std::string>{"Roads"}));
  EXPECT_STREQ(ActiveLayer()->name, "Roads");
  // Two refusals, two messages: the second "Roads" and the removal of the active layer.
  ASSERT_EQ(ShownBoxes().size(), 2u);
  EXPECT_NE(ShownBoxes()[0].text.find("This file already exists."), std::string::npos);
  EXPECT_EQ(ShownBoxes()[1].text, "You cannot delete the active layer");
  EXPECT_EQ(UserDb.LayerList().Count(), 1);
  EXPECT_EQ(questions, 1);  // the typed name is lost when the mode changes
}

TEST_F(LayerDialogs, EditLayersStoresTheNotesWithTheNewLayer) {
  win::Script s;
  OnDialog(s, IDD_EDITLAYERS, [&](HWND d) {
    SetDlgItemText(d, IDC_LAYERNAME, "Rivers");
    // Posted because the notes dialog is modal: a sent message would not return before it closed,
    // and this step would hang in it.
    PostMessage(d, WM_COMMAND, IDC_NOTES, 0);
  });
  OnDialog(s, 130, [&](HWND n) {
    SetDlgItemText(n, 441, "Surveyed in spring");
    PostMessage(n, WM_COMMAND, IDOK, 0);
  });
  // Third step: the notes dialog must be gone and the layer dialog back before Accept is pressed.
  s.when([](const win::IdleInfo& i) {
      HWND d = win::find_dialog_by_template(IDD_EDITLAYERS);
      return i.modal && d && !win::find_dialog_by_template(130);
    },
    [&] {
      HWND d = win::find_dialog_by_template(IDD_EDITLAYERS);
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_ACCEPT)));
      SendMessage(d, WM_COMMAND, IDC_ACCEPT, 0);
      PostMessage(d, WM_COMMAND, IDC_CLOSE, 0);
    });
  TEditLayersDlg dialog(0);
  EXPECT_EQ(dialog.GetResult(), 1);
  DWORD rivers = FindLayerByName(UserDb, "Rivers");
  ASSERT_NE(rivers, 0u);
  char text[64] = "";
  // The notes were typed before the layer had a record, so the dialog has to hold them until
  // Accept and then store them under the new address.
  ReadNotesText(rivers, INFO_LAYER, text, sizeof text);
  EXPECT_STREQ(text, "Surveyed in spring");
}

TEST_F(LayerDialogs, EditLayersModifiesInTheBaseAndInTheTable) {
  MakeLayers({"Alpha", "Beta"}, {"Alpha"});
  win::Script s;
  OnDialog(s, IDD_EDITLAYERS, [&](HWND d) {
    SendMessage(d, WM_COMMAND, IDC_MODIFYMODE, 0);
    HWND list = GetDlgItem(d, IDC_LAYERLIST);
    HWND thickness = GetDlgItem(d, IDC_THICKNESS);
    // Beta is not in the table: only the base changes.
    SendMessage(list, LB_SETCURSEL, 1, 0);
    SendMessage(d, WM_COMMAND, IDC_LAYERLIST, MAKELPARAM(WORD(UINT_PTR(list)), LBN_SELCHANGE));
    // The thickness is the index plus one: item 6 gives the 7 expected below.
    SendMessage(thickness, CB_SETCURSEL, 6, 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the dialog is told by hand that the thickness
    // changed.
    SendMessage(d, WM_COMMAND, IDC_THICKNESS, MAKELPARAM(WORD(UINT_PTR(thickness)), CBN_SELCHANGE));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_ACCEPT)));
    SendMessage(d, WM_COMMAND, IDC_ACCEPT, 0);
    // Alpha renamed in letter case only: not refused, the table follows.
    SendMessage(list, LB_SETCURSEL, 0, 0);
    SendMessage(d, WM_COMMAND, IDC_LAYERLIST, MAKELPARAM(WORD(UINT_PTR(list)), LBN_SELCHANGE));
    // Finds the layer itself in a search without case. That must not count as a duplicate, so no
    // message is expected.
    SetDlgItemText(d, IDC_LAYERNAME, "ALPHA");
    SendMessage(d, WM_COMMAND, IDC_ACCEPT, 0);
    PostMessage(d, WM_COMMAND, IDC_CLOSE, 0);
  });
  TEditLayersDlg dialog(0);
  EXPECT_EQ(dialog.GetResult(), 1);
  EXPECT_TRUE(ShownBoxes().empty());
  TLayer beta;
  ASSERT_NE(ReadLayer(UserDb, FindLayerByName(UserDb, "Beta"), beta), 0u);
  EXPECT_EQ(beta.thickness, 7);
  EXPECT_EQ(TableNames(), (std::vector<std::string>{"ALPHA"}));
  // The default of 2: the 7 chosen for Beta must not carry over to Alpha when the selection
  // changes.
  EXPECT_EQ(LayerAt(0)->thickness, 2);
  TLayer alpha;
  // Found in any spelling, so the stored letters are compared separately.
  ReadLayer(UserDb, FindLayerByName(UserDb, "alpha"), alpha);
  EXPECT_STREQ(alpha.name, "ALPHA");
}

TEST_F(LayerDialogs, EditLayersRemovesTheLastLayer) {
  // In the base but not in the table, so there is no active layer and the removal is not refused.
  MakeLayers({"Old"}, {});
  win::Script s;
  OnDialog(s, IDD_EDITLAYERS, [&](HWND d) {
    SendMessage(d, WM_COMMAND, IDC_REMOVEMODE, 0);
    char name[20];
    // Remove mode picks the layer by itself: the name is there without a selection in the list.
    GetDlgItemText(d, IDC_LAYERNAME, name, sizeof name);
    EXPECT_STREQ(name, "Old");
    SendMessage(d, WM_COMMAND, IDC_ACCEPT, 0);
    // With no layer left there is nothing to modify or remove.
    EXPECT_EQ(IsDlgButtonChecked(d, IDC_ADDMODE), 1u);  // back to Add
    PostMessage(d, WM_COMMAND, IDC_CLOSE, 0);
  });
  TEditLayersDlg dialog(0);
  EXPECT_EQ(FindLayerByName(UserDb, "Old"), 0u);
  // Removing the last layer must set the empty mark again, the reverse of adding the first.
  EXPECT_EQ(UserDb.IsKindEmpty(LAYER), 1);
  EXPECT_TRUE(ShownBoxes().empty());
}

TEST_F(LayerDialogs, VectorAttributesNeedAnExclusiveBase) {
  MakeLayers({"A"}, {"A"});
  // The base is closed before its task and opened after it, this time in mode "s", shared with
  // others.
  UserDb.Close();
  UserTask.Close();
  ASSERT_EQ(UserTask.Open(), 0);
  ASSERT_EQ(UserDb.Open("s"), 0);
  TLayer l;
  ReadLayer(UserDb, FindLayerByName(UserDb, "A"), l);
  // Gives the dialog an active layer, so that the refusal can only come from the way the base is
  // open.
  ActiveLayerIndexRef() = AppendLayer(l);
  TVectorAttributesDlg dialog(0);
  EXPECT_EQ(dialog.GetResult(), -1);
  // The refusal comes before any window: no dialog of this template exists.
  EXPECT_EQ(win::find_dialog_by_template(IDD_VECTORATTR), nullptr);
}

}  // namespace
