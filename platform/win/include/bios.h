// The BIOS services the system calls through its C run-time.
#pragma once

#include "win/types.h"

// The BIOS equipment word (INT 11h): bits 9-11 the serial-port count (machine file SerialCount,
// default the highest configured COMn), bit 0 set when a diskette drive exists and bits 6-7 the
// diskette count - 1 (A: and B: as mapped); every other bit 0.
VOK_EXTERN_C __attribute__((visibility("default"))) unsigned short _bios_equiplist(void);
