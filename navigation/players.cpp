#include "players.h"

#include <cstring>

// TODO: the ports, drivers, INI sections and the call come with the players; meanwhile the main
// player is taken as ready.
TPlayerTable* PlayerTable = 0;

WORD TPlayer::Call(WORD, ULONG_PTR, ULONG_PTR, BYTE* portOut) {
  if (portOut) *portOut = PortId();
  return prWriteFailed;
}

void TPlayer::SetDiscId(LPCSTR id) { lstrcpyn(discId, id, sizeof discId); }
BYTE TPlayer::PortId() const { return 0xFD; }
void TPlayer::GetModelName(LPSTR buffer) const { std::memcpy(buffer, "Aucun\0                ", 22); }

short TPlayerTable::Start() {
  players[0].state |= TPlayer::stReady;
  return 0;
}
void TPlayerTable::SaveToIni(const TIniNameTable&) {}
short TPlayerTable::SelectVideo(short i) { return players[i].State(TPlayer::stReady) ? 1 : 0; }
short TPlayerTable::FindDisc(LPCSTR, short* startAndLast) {
  if (startAndLast) *startAndLast = -1;
  return -1;
}
short TPlayerTable::EnsureDisc(LPCSTR, BOOL, BOOL, short* changed) {
  if (changed) *changed = 0;
  return -1;
}
short TPlayerTable::SavePosition(BOOL) { return 0; }
short TPlayerTable::RestorePosition(BOOL, BOOL) { return 1; }
