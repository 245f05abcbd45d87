/*
 * Keeps one current feature and brings the five windows, their palette indicators and the cut
 * button into step with it. SetElement stores the feature before walking the TInfoLink chain,
 * because the windows read it back through their owner. The free functions are the palette's way
 * in: they go through theSet and leave the information alone when no set exists.
 */
#include "infoset.h"

#include "appwnd.h"
#include "database.h"
#include "dbconst.h"
#include "dbsvc.h"
#include "framewk.h"
#include "graphsel.h"
#include "layerlst.h"
#include "toolbox.h"

namespace {

TInfoSet* theSet = nullptr;

HWND PaletteHwnd() {
  TToolBox* p = GetPalette();
  return p ? p->GetHandle() : 0;
}

// Runs with an hourglass cursor.
class THourglass {
 public:
  THourglass() : was(SetCursor(LoadCursor(0, IDC_WAIT))) {}
  ~THourglass() { SetCursor(was); }

 private:
  HCURSOR was;
};

}  // namespace

// The windows chain themselves newest first as they are constructed, so later walks run video,
// file, attributes, image, notes.
TInfoSet::TInfoSet() : notes(this), image(this), attributes(this), file(this), video(this) {
  theSet = this;
}

// Closed while the window objects are still whole, so that the virtual calls can reach overrides
// such as TFileInfoWnd::OnDestroy.
TInfoSet::~TInfoSet() {
  video.Close();
  file.Close();
  attributes.Close();
  image.Close();
  notes.Close();
  if (theSet == this) theSet = nullptr;
}

TInfoLink* TInfoSet::LinkOf(short toolId) {
  for (TInfoLink* l = TInfoLink::Head(); l; l = l->Next())
    if (l->ToolId() == toolId) return l;
  return nullptr;
}

void TInfoSet::RefreshLink(TInfoLink* link) {
  if (!link) return;
  if (HWND p = PaletteHwnd())
    if (HWND c = GetDlgItem(p, link->ToolId())) InvalidateRect(c, nullptr, FALSE);
  if (link->Hwnd()) link->Refresh();
}

void TInfoSet::UpdateCutButton() {
  if (HWND p = PaletteHwnd())
    EnableWindow(GetDlgItem(p, TOOL_CUTLINKS), element && HasLinks());
}

void TInfoSet::SetElement(TDatabase* doc, DWORD address, DWORD owner) {
  {
    THourglass wait;
    document = doc;
    element = address;
    layer = owner;
  }
  for (TInfoLink* l = TInfoLink::Head(); l; l = l->Next()) RefreshLink(l);
  UpdateCutButton();
}

BOOL TInfoSet::HasLinks() {
  THourglass wait;
  // Attributes are left out because their HasLink is TRUE for any feature, which would make the
  // answer TRUE for every feature.
  for (TInfoLink* l = TInfoLink::Head(); l; l = l->Next())
    if (l->ToolId() != IND_ATTRIBUTES && l->HasLink()) return TRUE;
  return FALSE;
}

void TInfoSet::RemoveAllLinks() {
  for (TInfoLink* l = TInfoLink::Head(); l; l = l->Next()) {
    l->RemoveLink();
    RefreshLink(l);
  }
  if (HWND p = PaletteHwnd()) EnableWindow(GetDlgItem(p, TOOL_CUTLINKS), FALSE);
}

void TInfoSet::OpenWindow(short toolId) {
  if (TInfoLink* l = LinkOf(toolId)) l->Open();
}

void TInfoSet::DrawIndicator(HDC hdc, short toolId) {
  TInfoLink* l = LinkOf(toolId);
  if (!l || !hdc) return;
  RECT r = {0, 0, 20, 30};
  if (HWND p = PaletteHwnd())
    if (HWND c = GetDlgItem(p, toolId)) GetClientRect(c, &r);
  if (HBITMAP bitmap = LoadBitmap(hInst, MAKEINTRESOURCE(l->IndicatorBitmap()))) {
    if (HDC mem = CreateCompatibleDC(hdc)) {
      HGDIOBJ was = SelectObject(mem, bitmap);
      BitBlt(hdc, 0, 0, 20, 30, mem, 0, 0, SRCCOPY);
      SelectObject(mem, was);
      DeleteDC(mem);
    }
    DeleteObject(bitmap);
  }
  if (l->HasLink()) return;
  // Without information a cross covers the picture: each diagonal is drawn in red, then in dark
  // red one pixel to the left. In a 20 by 30 control the first pair runs (1,0)-(20,30) and
  // (0,0)-(19,30).
  int w = r.right, h = r.bottom;
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HPEN dark = CreatePen(PS_SOLID, 1, RGB(128, 0, 0));
  HGDIOBJ was = SelectObject(hdc, red);
  MoveTo(hdc, 1, 0);
  LineTo(hdc, w, h);
  MoveTo(hdc, 1, h);
  LineTo(hdc, w - 1, 0);
  SelectObject(hdc, dark);
  MoveTo(hdc, 0, 0);
  LineTo(hdc, w - 1, h);
  MoveTo(hdc, 0, h);
  LineTo(hdc, w - 2, 0);
  SelectObject(hdc, was);
  DeleteObject(red);
  DeleteObject(dark);
}

BOOL TInfoSet::ElementMatches(DWORD address, WORD kinds) {
  if (!address || OwnerLayer(address) != ActiveLayerDba()) return FALSE;
  // A type not listed leaves bit 0 and so matches nothing. With kinds IK_NODE | IK_CHAIN (0x14) a
  // chain gives 4 & 0x14, TRUE, and a polygon 2 & 0x14, FALSE.
  WORD bit = 0;
  switch (RecordType(address)) {
    case NODE: bit = IK_NODE; break;
    case CHAIN: bit = IK_CHAIN; break;
    case MULTICHAIN: bit = IK_MULTICHAIN; break;
    case POLYGON: bit = IK_POLYGON; break;
    case CARTO_ICON: bit = IK_ICON; break;
  }
  return (bit & kinds) != 0;
}

TInfoSet* GetInfoSet() { return theSet; }

TInfoSet* CreateInfoSet() { return theSet ? theSet : new TInfoSet; }

void DestroyInfoSet() { delete theSet; }

BOOL ElementHasLinks(TDatabase* doc, DWORD address) {
  TInfoSet* s = theSet;
  if (!s) return FALSE;
  TDatabase* wasDoc = s->Document();
  DWORD wasElement = s->Element(), wasLayer = s->Layer();
  // The links look only at the set's own feature, so the other one is lent to it; Hold refreshes
  // nothing and the windows don't follow the swap.
  s->Hold(doc, address, OwnerLayer(address));
  BOOL has = s->HasLinks();
  s->Hold(wasDoc, wasElement, wasLayer);
  return has;
}

void RemoveElementLinks(TDatabase* doc, DWORD address) {
  TInfoSet* s = theSet;
  if (!s) return;
  TDatabase* wasDoc = s->Document();
  DWORD wasElement = s->Element(), wasLayer = s->Layer();
  s->Hold(doc, address, OwnerLayer(address));
  for (TInfoLink* l = TInfoLink::Head(); l; l = l->Next()) l->RemoveLink();
  // SetElement rather than Hold: the feature just stripped may be the current one, whose windows
  // and indicators must then be brought up to date.
  s->SetElement(wasDoc, wasElement, wasLayer);
}

DWORD CurrentInfoElement() { return theSet ? theSet->Element() : 0; }

BOOL InfoSetCommand(short id) {
  TInfoSet* s = theSet;
  if (id < TOOL_CUTLINKS || id > TOOL_LINKVIDEO) return FALSE;
  // The id belongs to the set, so it counts as handled even when there is no feature to act on.
  if (!s || !s->Element()) return TRUE;
  switch (id) {
    case TOOL_CUTLINKS: s->CutLinks(); break;
    case TOOL_LINKNOTE: s->LinkNote(); break;
    case TOOL_LINKBMP: s->LinkBmpImage(); break;
    case TOOL_LINKFILE: s->LinkExternalFile(); break;
    case TOOL_LINKVIDEO: s->LinkVideoImage(); break;
  }
  return TRUE;
}

void InfoSetItemChanged(WPARAM selected, LPARAM addresses) {
  TInfoSet* s = theSet;
  if (!s) return;
  // Two DWORDs: the feature's address, then its owner layer.
  const DWORD* a = reinterpret_cast<const DWORD*>(addresses);
  if (selected && a)
    s->SetElement(&UserDb, a[0], a[1]);
  else
    s->Clear();
}

BOOL InfoSetPaint(short id, HDC hdc) {
  if (id < IND_NOTES || id > IND_VIDEO) return FALSE;
  if (theSet) theSet->DrawIndicator(hdc, id);
  return TRUE;
}

BOOL InfoSetClick(short id) {
  if (id < IND_NOTES || id > IND_VIDEO) return FALSE;
  if (theSet) theSet->OpenWindow(id);
  return TRUE;
}
