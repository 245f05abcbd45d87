// C entry points of the library's exports (ordinals in quorlib.exports): member functions are
// called on the object the caller passes first.
#include <new>

#include "btncapt.h"
#include "contour.h"
#include "custmctl.h"
#include "design.h"
#include "dirlist.h"
#include "msgbox.h"
#include "quorlib.h"
#include "scandir.h"
#include "strarray.h"

extern "C" {

LRESULT QlWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return TCustmCtl::wndProc(hwnd, message, wParam, lParam);
}

// self is used as it comes, here and in the other entries that take one: it must point to a
// constructed object of exactly the type named, because nothing is checked before the member call.
int QlCharStackPush(TStack<char, unsigned short>* self, const char* items, unsigned short n) {
  return self->Push(items, n);
}
int QlCharStackPop(TStack<char, unsigned short>* self, char* buffer, unsigned short n) {
  return self->Pop(buffer, n);
}
int QlWordStackPush(TStack<unsigned short, unsigned short>* self, const unsigned short* items,
                    unsigned short n) {
  return self->Push(items, n);
}
int QlWordStackPop(TStack<unsigned short, unsigned short>* self, unsigned short* buffer,
                   unsigned short n) {
  return self->Pop(buffer, n);
}

// Placement new builds the object in the caller's storage, which must be large enough and suitably
// aligned for a TScanDir. The object itself is not allocated here.
TScanDir* QlScanDirConstruct(void* place) { return new (place) TScanDir; }
// The counterpart of the construct call: it runs the destructor and leaves the storage to the
// caller, who may release it only afterwards.
void QlScanDirDestruct(TScanDir* self) { self->~TScanDir(); }
int QlScanDirScan(TScanDir* self, const char* directory, const char* pattern, int type) {
  // The cast does not check the number; the caller has to pass the value of a ScanType.
  return self->Scan(directory, pattern, TScanDir::ScanType(type));
}
int QlScanDirGetNextPath(TScanDir* self, char* buffer, int directoryOnly) {
  return self->GetNextPath(buffer, directoryOnly);
}
void QlScanDirFindFile(TScanDir* self, char* buffer, short d, const char* pattern) {
  self->FindFile(buffer, d, pattern);
}
void QlScanDirScanDir(TScanDir* self, const char* directory, const char* pattern) {
  self->_Scan(directory, pattern);
}

int QlStrArrayAdd(TStringArray* self, char* record) { return self->Add(record); }
int QlStrArrayDeleteAt(TStringArray* self, unsigned short index) { return self->Delete(index); }
// The cast makes the argument a const char*, so the overload that takes a text is chosen, while
// the entry above passes an index.
int QlStrArrayDeleteText(TStringArray* self, char* text) {
  return self->Delete(static_cast<const char*>(text));
}
int QlStrArrayGet(TStringArray* self, char* buffer, unsigned short index, int prefixOnly) {
  // Naming the class switches virtual dispatch off: TStringArray's own Get runs even if self
  // belongs to a derived class.
  return self->TStringArray::Get(buffer, index, prefixOnly);
}
// The buffer is the caller's and is handed to the callback for the strings, so it has to hold the
// longest record. The order box sizes its buffer with Longest() for the same call.
int QlStrArrayEnumString(TStringArray* self, char* buffer, int (*callback)(char*, unsigned short),
                         unsigned short start, int prefixOnly) {
  return self->EnumString(buffer, callback, start, prefixOnly);
}

int QlOrdArrayAdd(TOrderedStrArray* self, char* record) { return self->Add(record); }
int QlOrdArrayInsert(TOrderedStrArray* self, char* record, unsigned short position) {
  return self->Insert(record, position);
}
int QlOrdArrayMove(TOrderedStrArray* self, unsigned short from, unsigned short to) {
  return self->Move(from, to);
}
int QlOrdArrayDelete(TOrderedStrArray* self, unsigned short position) {
  return self->Delete(position);
}
int QlOrdArrayGet(TOrderedStrArray* self, char* buffer, unsigned short position, int prefixOnly) {
  // Qualified like the call for TStringArray, so that the entry is bound to this class's version.
  return self->TOrderedStrArray::Get(buffer, position, prefixOnly);
}

// The dialog editor's class list: this build offers none.
int LISTCLASSES() { return 0; }

BOOL QlDesignDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return TCustmDlg::dlgProc(hwnd, message, wParam, lParam);
}
// Defines the three design calls of one class by pasting Name into their names: Push gives
// QlPushInfo, QlPushStyle and QlPushFlags, all bound to DC_PUSH. The style call packs its
// arguments into a local TStyleArgs. The dialog objects keep only a pointer to such a block, so it
// is valid no longer than the call that runs the dialog.
#define QL_DESIGN_EXPORTS(Name, cls)                                                        \
  HGLOBAL Ql##Name##Info() { return DesignInfo(cls); }                                      \
  int Ql##Name##Style(HWND window, HGLOBAL block, LPFNSTRTOID toId, LPFNIDTOSTR toStr) {    \
    TStyleArgs args = {block, toId, toStr};                                                 \
    return DesignStyle(cls, window, args);                                                  \
  }                                                                                         \
  int Ql##Name##Flags(unsigned long style, char* buffer, unsigned size) {                   \
    return DesignFlags(cls, style, buffer, size);                                           \
  }
// The first argument becomes part of exported names; changing it renames three functions for the
// callers.
QL_DESIGN_EXPORTS(Push, DC_PUSH)
QL_DESIGN_EXPORTS(Radio, DC_RADIO)
QL_DESIGN_EXPORTS(Order, DC_ORDER)
QL_DESIGN_EXPORTS(Static, DC_STATIC)
#undef QL_DESIGN_EXPORTS

int QlAddResLib(HINSTANCE library) { return ADDRESLIB(library); }
int QlRemoveResLib(HINSTANCE library) { return REMOVERESLIB(library); }
int QlGetBtnCaption(HINSTANCE module, int id, char* buffer) { return GETBTNCAPTION(module, id, buffer); }
char* QlGetBtnLibName(char* buffer) { return GETBTNLIBNAME(buffer); }
// lParam is a reference, so a caller from C passes the address of a long that holds the message's
// value, not the value itself.
void QlOwnerDlgDirLst(HWND dialog, unsigned message, const long& lParam) {
  OWNERDLGDIRLST(dialog, message, lParam);
}
void QlPaintContour(HDC hdc, const RECT* rc, CONTOUR kind, unsigned long colour, short inset) {
  // The rectangle is dereferenced here for a reference parameter, so rc must not be null.
  PAINTCONTOUR(hdc, *rc, kind, colour, inset);
}

int QlMessageBox(HWND owner, const char* text, const char* caption, unsigned type) {
  return SLPMESSAGEBOX(owner, text, caption, type);
}
// The pointer is kept after the return and written to when a box opens and ends. The variable must
// outlive that, or the call must be repeated with (0, nullptr).
void QlSetMsgBoxParam(HTASK task, HWND* box) { SETMSGBOXPARAM(task, box); }
BOOL QlMsgBoxDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return TMsgBox::dlgProc(hwnd, message, wParam, lParam);
}
BOOL QlMsgBoxEnumTaskWndProc(HWND hwnd, LPARAM lParam) { return TMsgBox::EnumTaskWndProc(hwnd, lParam); }

}  // extern "C"
