#include "database.h"

#include "players.h"

// TODO: the index loading, the start-up choice and the engine come with the navigation.
int TNavigIndexDb::Load(TInternalDb&, WORD, const void*) { return 32765; }
BOOL TNavigIndexDb::ChooseAtStartup(TInternalDb&, BOOL) { return FALSE; }
LONG TNavigIndexDb::GoTo(double*, short, TNavPosition&, TInternalDb&, WORD) { return -6; }
void TNavigIndexDb::MatchPlayerDisc(const TPlayer& p) {
  SetFlags(IndexIsMainDisc, lstrcmpi(Name(), p.DiscId()) == 0);
}
