/*
 * Carries out the main window's commands by looking their ids up in one table. A command enters at
 * OnCommand, which notifies the current tool, takes the zoom target off the map and then calls the
 * routine the table pairs with the id. The small routines at the top give unlike calls the one
 * signature the table needs, passing on the window handle, the window or lParam as each requires.
 */
#include "commands.h"

#include "aboutdlg.h"
#include "prefsdlg.h"
#include "appwnd.h"
#include "bmpdlg.h"
#include "icondlg.h"
#include "icontool.h"
#include "calibtool.h"
#include "colors.h"
#include "cartownd.h"
#include "database.h"
#include "grab.h"
#include "layerdlg.h"
#include "locate.h"
#include "navdlg.h"
#include "pending.h"
#include "players.h"
#include "plsetup.h"
#include "tool.h"
#include "toplocate.h"
#include "vecribn.h"
#include "vecsel.h"
#include "prefs.h"
#include "../../resources/vokres.h"

namespace {

void FileOpen(TAppWindow&, LPARAM) { UserDb.OpenFromMenu(); }
void FileClose(TAppWindow&, LPARAM) { UserDb.Close(); }
// Posted rather than sent, so this command returns before the window handles the close, and the
// waiting message can be found in the queue by IsCloseQueued.
void Quit(TAppWindow& app, LPARAM) { PostMessage(app.GetHandle(), WM_CLOSE, 0, 0); }
void NoAction(TAppWindow&, LPARAM) {}
void Attenuated(TAppWindow& app, LPARAM lParam) { app.OnAttenuatedSignal(lParam); }
// The constructor and destructor do all the work here; the dialog object is gone when the routine
// returns.
void LocateCoord(TAppWindow& app, LPARAM) { TLocateDlg dialog(app.GetHandle()); }
void About(TAppWindow& app, LPARAM) { TAboutDlg dlg(app.GetHandle()); }
// lParam: the navigation's calibration request block, or 0 from the menu.
void Calibrate(TAppWindow& app, LPARAM lParam) {
  // lParam counts as a request block only when GlobalHandle finds a global memory block for it;
  // any other value becomes 0 and is handled like the menu command.
  LPARAM block = lParam && GlobalHandle(reinterpret_cast<LPCVOID>(lParam)) ? lParam : 0;
  TCalibrationBox* box = new TCalibrationBox(&app, block);
  // A box whose window exists must outlive this call, so it is deleted here only when no window
  // was created.
  if (!IsWindow(box->GetHandle())) delete box;
}
void SetPreferences(TAppWindow& app, LPARAM) { TSetPrefsDlg dlg(app.GetHandle()); }
void LayerEdit(TAppWindow& app, LPARAM) { LayerEditCommand(app.GetHandle()); }
void LayerSelect(TAppWindow& app, LPARAM) { LayerSelectCommand(app.GetHandle()); }
void LayerOrder(TAppWindow& app, LPARAM) { LayerOrderCommand(app.GetHandle()); }
void GraphicLayout(TAppWindow& app, LPARAM) { GraphicLayoutCommand(app.GetHandle()); }

}  // namespace

// TODO: the null entries are filled in by their modules: disc change and
// indexes (1020, 1021),
// icons and bitmaps (1037-1044), player set-up (1051), preferences (1053).
const TCommandEntry CommandTable[] = {
    {CM_FILEOPEN, FileOpen},
    {CM_FILECLOSE, FileClose},
    {CM_TOPONYMFAMILY, CmToponymFamily},
    {CM_TOPONYMIMPORT, CmToponymImport},
    {CM_PRINT, CmPrint},
    {CM_PRINTERSETUP, CmPrinterSetup},
    {CM_QUIT, Quit},
    {CM_COPY, CmCopy},
    {CM_COPYTO, CmCopyTo},
    {CM_CHANGEDISC, ChangeMainDisc},
    {CM_NAVINDEX, CmNavIndex},
    {CM_LOCATECOORD, LocateCoord},
    {CM_LOCATETOPONYM, CmLocateToponym},
    // The auxiliary players' items stay greyed and have no action.
    {CM_AUX1CHANGEDISC, NoAction},
    {CM_AUX2CHANGEDISC, NoAction},
    {CM_AUX1PANEL, NoAction},
    {CM_AUX2PANEL, NoAction},
    {CM_LAYEREDIT, LayerEdit},
    {CM_LAYERSELECT, LayerSelect},
    {CM_LAYERORDER, LayerOrder},
    {CM_GRAPHICLAYOUT, GraphicLayout},
    {CM_VECTOREDIT, CmVectorEdit},
    {CM_VECTORNODE, CmVectorNode},
    {CM_VECTORPATTERN, CmVectorPattern},
    {CM_ICONEDIT, CmIconEdit},
    {CM_ICONSELECT, CmIconSelect},
    {CM_ICONLAYOUT, CmIconLayout},
    {CM_ICON32, CmIcon32},
    {CM_ICON16, CmIcon16},
    {CM_ICONPOINT, CmIconPoint},
    {CM_BITMAPADD, CmBitmapAdd},
    {CM_BITMAPEDIT, CmBitmapEdit},
    {CM_CALIBRATE, Calibrate},
    {CM_PLAYER, PlayerSetupCommand},
    {CM_PREFERENCES, SetPreferences},
    {CM_COLORS, CmColors},
    {CM_ATTENUATED, Attenuated},
    {CM_ABOUT, About},
};
// Taken from the array itself, so adding an entry needs no second edit.
const int CommandCount = int(sizeof CommandTable / sizeof CommandTable[0]);

// A linear search in which the first entry wins if an id appears twice. The pointer leads into the
// constant table and must not be freed.
const TCommandEntry* FindCommand(WORD id) {
  for (const TCommandEntry& e : CommandTable)
    if (e.id == id) return &e;
  return 0;
}

void TAppWindow::OnCommand(WORD id, LPARAM lParam) {
  // The tool gets the id with the top bit set, so 1020 (0x03FC) arrives as 0x83FC. This happens
  // even for ids the table does not hold.
  SendToolCommand(WORD(id | 0x8000));
  // Done before the routine runs, so no command starts with the target still drawn.
  if (ZoomTargetShown()) EraseZoomTarget();
  const TCommandEntry* e = FindCommand(id);
  if (e && e->run) e->run(*this, lParam);
}

// lParam -1 at start-up (the menu check only), -2 from the Colors window, 0 from the menu.
void TAppWindow::OnAttenuatedSignal(LPARAM lParam) { AttenuatedSignal(handle, lParam); }
