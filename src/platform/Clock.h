#pragma once

#include <QtGlobal>

// The clocks and the pause behind the system's clock-based random numbers.

// Low 32 bits of a high-resolution counter (nanoseconds of the steady clock).
quint32 PerformanceCounter();
// Milliseconds since the system started, in 32 bits.
quint32 TickCount();
void SleepMs(int milliseconds);
