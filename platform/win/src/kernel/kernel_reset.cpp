#include "winplat/kernel_reset.h"

#include "winplat/atom.h"
#include "winplat/clock.h"
#include "winplat/dos_path.h"
#include "winplat/machine.h"
#include "winplat/memory.h"
#include "winplat/module.h"
#include "winplat/resources.h"
#include "winplat/system.h"

namespace win {

void reset_kernel() {
  // Modules first (their WEPs may free what they hold), then the resource copies before the memory
  // they live in, so that no stale block handle aliases a new block.
  reset_modules();
  reset_resources();
  reset_memory();
  reset_atoms();
  dos::reset_files();
  clock::reset_clock();
  reset_system();
  reset_machine();
}

}  // namespace win
