// The dialogs of the installation's choices and its end: the install directory (1100), the options
// (1200) with the toponym families (1300), the database directory and datum (1400), and the
// results (1700).
#pragma once

#include "instfw.h"

class TWelcomeDlg : public TModalDlg {
 public:
  ~TWelcomeDlg() override;
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  short InitDialog() override;

 private:
  HBITMAP picture = 0;
};

class TOptionsDlg;

class TListOptionsDlg : public TModalDlg {
 public:
  explicit TListOptionsDlg(TOptionsDlg* owner) : owner(owner) {}
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  short InitDialog() override;

  TOptionsDlg* owner;
};

class TOptionsDlg : public TModalDlg {
 public:
  TOptionsDlg() : list(this) {}
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  short InitDialog() override;

  long needed = 0;
  long available = 0;
  char thousands = ',';
  char decimal = '.';
  TListOptionsDlg list;

 private:
  void ShowSizes();
  void Toggle(int id);
};

// The number with its thousands separator between groups of three digits.
void FormatBytes(long value, char thousands, char* out);

class TDbDlg : public TModalDlg {
 public:
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  short InitDialog() override;

  short countries = 6;
  static const char* const datums[4];

 private:
  void FillDatums();
};

class TResultsDlg : public TModalDlg {
 public:
  explicit TResultsDlg(short success) : success(success) {}
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  short InitDialog() override;

  short success;
};
