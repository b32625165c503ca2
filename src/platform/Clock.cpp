/*
 * Reads the steady clock in two units, cut to 32 bits, and puts the calling thread to sleep.
 */
#include "Clock.h"

#include <chrono>
#include <thread>

quint32 PerformanceCounter()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Starts again from 0 about every 4.29 seconds.
    return static_cast<quint32>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

quint32 TickCount()
{
    // The steady clock counts from system start on the desktop platforms.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Wraps after about 49.7 days.
    return static_cast<quint32>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void SleepMs(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
