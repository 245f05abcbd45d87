// COMMDLG's answer queue for tests: each dialog (and each overwrite question) takes the next
// answer instead of showing itself; the flag checks, the printers and the current directory rules
// apply as for a real answer. Log channel "commdlg": the messages a dialog would show.
#pragma once

#include <cstdint>
#include <string>

namespace win::commdlg {

struct Answer {
  enum class Kind {
    Path,     // a file dialog's typed name (relative to the start directory) then OK
    Cancel,   // Cancel
    Error,    // the dialog fails with `error`
    Printer,  // the setup dialog's printer (a [devices] name), then OK
    Yes,      // the overwrite question's answer
    No,
  };
  Kind kind = Kind::Cancel;
  std::string text;
  uint32_t error = 0;
};

void answer_next(const Answer& a);
// Answers queued and not taken.
size_t answers_left();
void reset_commdlg();

}  // namespace win::commdlg
