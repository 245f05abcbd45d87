/*
 * Checks typed characters before a dialog's edit field receives them. The hook procedure reads the
 * focused field's text and selection and asks AcceptInputChar, which decides from the type in
 * InputType; the angle types go on to AcceptAngle, which judges the text as it would stand without
 * the selection.
 */
#include "filter.h"

#include <cstring>

WORD InputType = IT_NONE;

static HHOOK filterHook = 0;

static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
static bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Latitude and longitude: digits, then one hemisphere letter at the end.
static short AcceptAngle(char c, const char* text, short selStart, short selEnd, const char* letters,
                         size_t maxDigits) {
  bool bs = c == 8;
  char rest[65];
  size_t n = std::strlen(text);
  if (selStart < 0) selStart = 0;
  if (selEnd < selStart) selEnd = selStart;
  if (size_t(selStart) > n) selStart = short(n);
  if (size_t(selEnd) > n) selEnd = short(n);
  // The selection is replaced by what is typed.
  size_t k = 0;
  // Stopping at 64 leaves room for the terminator.
  for (size_t i = 0; i < n && k < 64; ++i)
    if (i < size_t(selStart) || i >= size_t(selEnd)) rest[k++] = text[i];
  rest[k] = 0;
  bool endsWithLetter = k > 0 && IsLetter(rest[k - 1]);
  bool caretAtEnd = size_t(selStart) >= k;
  // Nothing may follow the hemisphere letter.
  if (endsWithLetter && caretAtEnd && !bs) return 0;
  // strchr also finds the terminating zero, hence the test of c. With "48", N is accepted only at
  // the end.
  if (std::strchr(letters, c) && c) return k > 0 && !endsWithLetter && caretAtEnd;
  if (bs) return 1;
  // A letter does not use up a digit place: for latitude, "4N" still takes a digit before the N,
  // while "48" and "48N" take none.
  if (k >= maxDigits + (endsWithLetter ? 1 : 0)) return 0;
  return IsDigit(c);
}

short AcceptInputChar(WORD type, char c, const char* text, short selStart, short selEnd) {
  bool bs = c == 8;
  switch (type) {
    case IT_DIGITS:
      return bs || IsDigit(c);
    case IT_LATITUDE:
    case IT_LONGITUDE: {
      // Folded for the decision only; the field receives the character as typed.
      if (c >= 'a' && c <= 'z') c = char(c - 0x20);
      return type == IT_LATITUDE ? AcceptAngle(c, text, selStart, selEnd, "NS", 2)
                                 : AcceptAngle(c, text, selStart, selEnd, "EOW", 3);
    }
    case IT_ALNUM:
      return bs || IsDigit(c) || IsLetter(c);
    case IT_LETTERS:
      return bs || IsLetter(c);
    case IT_NAME:
      return !(c == ' ' && selStart == 0);
    default:
      return 1;
  }
}

LRESULT CALLBACK InputFilterProc(int code, WPARAM wParam, LPARAM lParam) {
  MSG* msg = reinterpret_cast<MSG*>(lParam);
  if (code == MSGF_DIALOGBOX && InputType != IT_NONE && msg && msg->message == WM_CHAR) {
    HWND focus = GetFocus();
    char text[65] = "";
    if (focus) GetWindowText(focus, text, sizeof text);
    // EM_GETSEL packs the start into the low word and the end into the high word.
    LRESULT sel = focus ? SendMessage(focus, EM_GETSEL, 0, 0) : 0;
    if (!AcceptInputChar(InputType, char(msg->wParam), text, short(LOWORD(sel)),
                         short(HIWORD(sel)))) {
      MessageBeep(0);
      return 1;
    }
  }
  return CallNextHookEx(filterHook, code, wParam, lParam);
}

short InstallInputFilter() {
  // A second hook would overwrite the handle needed to remove the first.
  if (filterHook) return 0;
  filterHook = SetWindowsHookEx(WH_MSGFILTER, InputFilterProc, 0, GetCurrentTask());
  return filterHook ? 1 : 0;
}

void RemoveInputFilter() {
  if (filterHook) UnhookWindowsHookEx(filterHook);
  filterHook = 0;
}
