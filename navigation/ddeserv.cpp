#include "ddeserv.h"

// TODO: the server comes with its module.
BOOL TDdeServer::HasCartoParamAdvise() { return FALSE; }
void TDdeServer::SetChanged() {}
void TDdeServer::PostCartoParamAdvise() {}
