// The result windows of the measuring tools: the unit choice they share, the azimuth bar
// (dialog 110) and the Computations dialog (109).
#pragma once

#include <windows.h>

#include "winbase.h"

// The unit of one result window: 0 metres, 1 kilometres, 2 feet, 3 miles. Its destruction stores
// the imperial choice in the preferences.
class TUnitSystem {
 public:
  TUnitSystem();
  ~TUnitSystem();
  TUnitSystem(const TUnitSystem&) = delete;
  TUnitSystem& operator=(const TUnitSystem&) = delete;

  // first 0 or 1 (metres or kilometres), + 2 when the imperial preference is set; checks the
  // buttons of the window.
  void Init(HWND window, short first);
  // A click on 398, 399, 511 or 512.
  void OnButton(WORD id);
  // Metres per unit.
  double Factor() const;
  // The unit's abbreviation ("" when the units resource could not be read).
  LPSTR Abbrev(LPSTR buffer) const;
  short Index() const { return index; }
  // The preference takes the choice (imperial when the index is above 1).
  void StoreChoice() const;

 private:
  HWND window = 0;
  short index = 0;
  char abbrevs[4][3] = {};
};

class TAzimuthBar : public TModelessDlg {
 public:
  TAzimuthBar() : TModelessDlg(1, 1) {}
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Destroy() override;
  void Create(LPCSTR templateName, LONG parameter) override;

  // Last distance := distance, cumulative += distance; the azimuths in degrees, minutes, seconds.
  void ShowSegment(double direct, double inverse, double distance);
  // Distances 0, every text a blank.
  void Reset();
  // The distances in the unit (unchanged while the cumulative distance is 0).
  void ShowDistances();
  HWND Handle() const { return handle; }
  double LastDistance() const { return last; }
  double Cumulative() const { return cumulative; }

 private:
  double last = 0, cumulative = 0;
  TUnitSystem units;
};

class TComputationsDlg : public TModalDlg {
 public:
  // Runs dialog 109 for the results (metres, square metres).
  TComputationsDlg(HWND parent, double perimeter, double area);
  LRESULT wndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void ShowResults();
  double perimeter, area;
  LONG savedStyle = 0;
  TUnitSystem units;
};

// "%0.3lf %s" of value in the unit, through the number format of WIN.INI [intl].
void FormatMeasure(double value, LPCSTR unit, LPSTR out);
