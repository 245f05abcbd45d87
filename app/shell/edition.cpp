#include "edition.h"

// The reduced program links a strong definition of its own (app/vok/reduced.cpp).
__attribute__((weak)) BOOL IsFullEdition() { return TRUE; }
