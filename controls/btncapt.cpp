/*
 * Copies a button's caption from string resources; module handles below 32 are load errors and
 * give 0.
 */
#include "btncapt.h"

int GETBTNCAPTION(HINSTANCE module, int id, char* buffer) {
  if (id < 1 || id > 7) return 0;  // IDOK .. IDNO
  HINSTANCE user = module;
  if (!module) user = LoadLibrary("user.exe");
  int n = 0;
  if ((UINT_PTR)user >= 32) n = LoadString(user, UINT(83 + id), buffer, 16);
  if (!module && (UINT_PTR)user >= 32) FreeLibrary(user);
  return n;
}
