// Registration of the standard control classes.
#include "controls/control_common.h"

namespace win {

void register_control_classes() {
  ctl::register_button();
  ctl::register_static();
  ctl::register_edit();
  ctl::register_listbox();
  ctl::register_combobox();
  ctl::register_scrollbar();
}

}  // namespace win
