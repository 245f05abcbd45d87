// The sample machine: two machine files over their own drive trees, and the sample disc they share.
//
//   vok-machine.ini         the default: a simulated LDP-1450 on COM1 playing the sample disc
//   vok-machine-dummy.ini   the simulated "Dummy" player on COM1
//   drives/C/, drives-dummy/C/   drive C: of each (they differ only in the player of vok.ini)
//   bench/discs/Vok00SMP/   the disc: disc.ini and its frame pictures (never seen by the program)
//   run/                    the run folder (lock files, pseudo-terminal links)
// Every relative path in a machine file is relative to the machine file's folder.
#pragma once

#include "tree.h"

namespace mkdata {

// Everything above but the databases (databases.h), relative to the output folder.
Tree sample_machine();

// The cell table's text ('\n' line ends).
std::string cell_table_text();

}  // namespace mkdata
