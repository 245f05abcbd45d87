/*
 * Keeps the pointer to the current map host, starting with a built-in default.
 */
#include "maphost.h"

namespace {
TMapHost defaultHost;
TMapHost* host = &defaultHost;
}  // namespace

TMapHost* GetMapHost() { return host; }

TMapHost* SetMapHost(TMapHost* h) {
  // Reports the default host as 0, which can be passed back later to reinstall it.
  TMapHost* previous = host == &defaultHost ? 0 : host;
  host = h ? h : &defaultHost;
  return previous;
}
