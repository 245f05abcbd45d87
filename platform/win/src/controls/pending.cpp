/*
 * Gives the edit, listbox, combobox and scrollbar register functions empty bodies.
 */
#include "controls/control_common.h"
namespace win::ctl {
void register_edit() {}
void register_listbox() {}
void register_combobox() {}
void register_scrollbar() {}
}  // namespace win::ctl
