// WinHelp's record for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace win {

struct HelpCall {
  std::string file;
  uint16_t command = 0;
  uint32_t data = 0;
  std::string opened;  // the Linux path of the page opened (with its "#context-n"), "" for none
};
const std::vector<HelpCall>& help_calls();
// Looks up the help page of a ".hlp" name as WinHelp does: the Linux path, or "".
std::string find_help_page(const std::string& hlp_name);
void reset_winhelp();

}  // namespace win
