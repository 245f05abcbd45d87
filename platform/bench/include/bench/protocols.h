// The protocol families of the bench, one class each (written from the players' protocol
// descriptions, not from any driver). Each is a byte-in state machine over a Player.
#pragma once

#include <memory>
#include <string_view>

#include "bench/player.h"

namespace bench {

enum class SonyModel { Mdp1150, Ldp1200, Ldp1450, Lvr };

// Sony single-byte commands: every byte acknowledged with 0x0A, the last one held until the command
// completes; 'g' status (5 bytes), 0x60 address (5 digits), 'y' (LDP-1450) and 0xE2 (LVR)
// identifiers. Refusal 0x0B; a target beyond the disc 0x05; the MDP-1150 answers 0x03 when open.
std::unique_ptr<Protocol> make_sony(SonyModel model);
// LD-V8000 ASCII commands: ["FR"][digits]CC CR and '?'X CR inquiries; replies end with CR.
std::unique_ptr<Protocol> make_pioneer_ascii();
// LD-V6000A byte codes: digit codes, a command byte, the 0xD5 status request; 3-byte replies.
std::unique_ptr<Protocol> make_pioneer_bytes();
// Panasonic framed commands STX letters [digits ':'] ETX, LQ/TQ-30xx (identifier and panel lock)
// and TQ-202x (neither).
std::unique_ptr<Protocol> make_panasonic_30xx();
std::unique_ptr<Protocol> make_panasonic_202x();
// No protocol: the "Dummy" player's port is present but nothing ever answers.
std::unique_ptr<Protocol> make_silent();

}  // namespace bench
