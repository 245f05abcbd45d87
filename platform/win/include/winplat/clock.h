// The platform clock: one per emulated machine, read by KERNEL (GetTickCount), USER (timers, message
// times) and the bench (when a simulated device's bytes become readable). Values are u32
// milliseconds since the emulated Windows start and wrap at 2^32; callers use unsigned differences.
//
// Real mode: the Env's monotonic clock since the clock was set up, plus the start value.
// Virtual mode: moves only when told: advance(), a jump to the next due time (USER while idle), and
// in auto mode +1 ms after each program read (GetTickCount/GetCurrentTime), so busy waits end after a
// bounded, deterministic number of reads. A tick above 1 ms (55 in Windows 3.1) quantises what is
// read, never the clock itself.
// Mode, start, auto and tick come from the machine file ([Clock]) at set-up and at reset_clock().
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "winplat/machine.h"

namespace win::clock {

// The current time, quantised to the tick; no side effect.
uint32_t now_ms();
// What a program's read returns: now_ms(), then, in virtual auto mode, the clock moves 1 ms.
uint32_t program_read_ms();

// Moves the clock forward by ms (either mode: in real mode it adds to the offset).
void advance(uint32_t ms);
// Sets the current time (either mode); it keeps running from there.
void set_ms(uint32_t ms);
// Switches mode; the time goes on from its current value.
void set_mode(ClockMode mode);
ClockMode mode();
void set_auto(bool on);
// The read quantum in ms (1 = none, 55 = Windows 3.1's tick); 0 is taken as 1.
void set_tick(uint32_t ms);

// Sources of due times (USER's timers, the bench's scheduled bytes). A source returns its earliest
// due time, or nullopt when nothing is due. A due time within 2^31 ms behind now counts as past.
using DueSource = std::function<std::optional<uint32_t>()>;
// Registers a source; the id removes it. The caller keeps what the function refers to alive until
// it is removed.
int add_due_source(DueSource source);
void remove_due_source(int id);
// The earliest due time of every source, as ms from now (0 when one is already due), or nullopt.
std::optional<uint32_t> ms_until_next_due();
// Virtual mode: moves the clock to the earliest due time when it lies ahead; returns whether it
// moved. Real mode: never moves (the caller may sleep for ms_until_next_due()).
bool jump_to_next_due();

// Wall time in seconds since 1970 UTC from the same clock: in real mode the Env's wall time when the
// clock was set up, in virtual mode a fixed 1994-01-01 00:00:00, plus the elapsed clock time.
int64_t wall_time_s();
// The wall time as DOS packs it: date = (year - 1980) << 9 | month << 5 | day, time = hour << 11 |
// minute << 5 | second / 2; local time in real mode, UTC in virtual mode.
void dos_date_time(uint16_t* date, uint16_t* time);

// Back to power-on: the machine's clock settings, the start value, no due sources.
void reset_clock();

}  // namespace win::clock
