// Returns every KERNEL area to its power-on state, for test isolation inside one process: loaded
// modules (built-ins and modules linked at build time stay), resources, memory handles, atoms, open
// files, locks and current directories, the clock, the beep log and the machine.
#pragma once

namespace win {

void reset_kernel();

}  // namespace win
