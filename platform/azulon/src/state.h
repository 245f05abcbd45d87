// The library's process state, for tests: the context, the hook handle, the map window and the
// navigation directory.
#pragma once

namespace azulon {

// Back to the state at load: context zero-filled, no hook, no map window, no directory.
void reset_state();

}  // namespace azulon
