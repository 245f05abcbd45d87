/*
 * Gives each control window an object and routes its messages there, while controls of one class
 * under one parent share a font and a count. wndProc looks the object up in the Ql().objects list,
 * has it created when missing, and unlinks and deletes it once WM_NCDESTROY is handled. Font and
 * count are properties of the parent window, named from ClassName().
 */
#include "custmctl.h"

#include <cstdio>

#include "qlstate.h"

namespace {

void Unlink(TCustmCtl* obj) {
  for (TCustmCtl** p = &Ql().objects; *p; p = &(*p)->Next) {
    if (*p == obj) {
      *p = obj->Next;
      return;
    }
  }
}

}  // namespace

TCustmCtl* FindCtlObject(HWND hwnd) {
  for (TCustmCtl* p = Ql().objects; p; p = p->Next)
    if (p->HWindow == hwnd) return p;
  return nullptr;
}

LRESULT TCustmCtl::MsgHandler(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(HWindow, message, wParam, lParam);
}

LRESULT CALLBACK TCustmCtl::wndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TCustmCtl* obj = FindCtlObject(hwnd);
  if (obj && message == WM_NCCREATE) {
    // A window dropped without WM_NCDESTROY left its object behind under a reused handle.
    Unlink(obj);
    delete obj;
    obj = nullptr;
  }
  if (!obj) obj = CreateCtlObject(hwnd);
  if (!obj) return DefWindowProc(hwnd, message, wParam, lParam);
  LRESULT result = obj->MsgHandler(message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    Unlink(obj);
    delete obj;
  }
  return result;
}

int TCustmCtl::SetFont(HFONT font, int weight, int leastPositive, int greatestNegative) {
  HFONT old = (HFONT)GetProp(HParent, ClassName());
  if (old) DeleteObject(old);
  HFONT made = 0;
  LOGFONT lf{};
  if (font && GetObject(font, sizeof lf, &lf)) {
    if (lf.lfHeight > 0) {
      if (lf.lfHeight < leastPositive) lf.lfHeight = leastPositive;
    } else if (lf.lfHeight > greatestNegative) {
      lf.lfHeight = greatestNegative;
    }
    if (weight != -1) lf.lfWeight = weight;
    made = CreateFontIndirect(&lf);
  }
  int height = lf.lfHeight;
  if (!made || height > 0) {
    HDC dc = GetDC(HWindow);
    HGDIOBJ was = made ? SelectObject(dc, made) : 0;
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    // The character height as a negative LOGFONT height: tmHeight 16 with tmInternalLeading 3
    // gives -13, returned as 13.
    height = tm.tmInternalLeading - tm.tmHeight;
    if (made) SelectObject(dc, was);
    ReleaseDC(HWindow, dc);
  }
  if (made) SetProp(HParent, ClassName(), (HANDLE)made);
  else RemoveProp(HParent, ClassName());
  return -height;
}

HFONT TCustmCtl::Font() { return (HFONT)GetProp(HParent, ClassName()); }

void TCustmCtl::CountIn() {
  // This points at the tail of the class name, so the count is a property apart from the font,
  // which uses the whole name.
  const char* counter = ClassName() + CLASS_LETTER;
  UINT_PTR n = (UINT_PTR)GetProp(HParent, counter);
  SetProp(HParent, counter, (HANDLE)(n + 1));
}

void TCustmCtl::CountOut() {
  const char* counter = ClassName() + CLASS_LETTER;
  UINT_PTR n = (UINT_PTR)GetProp(HParent, counter);
  // With the last control both properties go, since a font handle left on the parent would stay
  // undeleted.
  if (n > 1) {
    SetProp(HParent, counter, (HANDLE)(n - 1));
    return;
  }
  RemoveProp(HParent, counter);
  if (HFONT f = (HFONT)RemoveProp(HParent, ClassName())) DeleteObject(f);
}
