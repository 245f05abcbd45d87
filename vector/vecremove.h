// Taking deleted elements off the map and out of the indexes (their table slots stay, hidden).
#pragma once

#include <windows.h>

// Erases the chain from the overlay with its layer's pen, takes one end off each of its nodes
// (their markers follow), removes its vertex keys and hides it.
void RemoveChainFromDisplay(short chain, short layer);
// The polygon's sides no longer name it; it is hidden and its side array freed.
void ForgetPolygon(short polygon);
