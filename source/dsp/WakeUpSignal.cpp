/*
 * Wraps a POSIX semaphore that counts signals, so one sent before the wait is not lost.
 */
#include "WakeUpSignal.h"

#include <cerrno>
#include <ctime>

WakeUpSignal::WakeUpSignal()
{
    sem_init (&semaphore, 0, 0);
}

WakeUpSignal::~WakeUpSignal()
{
    sem_destroy (&semaphore);
}

void WakeUpSignal::signal() noexcept
{
    sem_post (&semaphore);
}

bool WakeUpSignal::wait (int timeoutMs) noexcept
{
    timespec deadline {};
    // sem_timedwait takes an absolute time on this clock, so a retry after an interrupted wait
    // keeps the original deadline.
    clock_gettime (CLOCK_REALTIME, &deadline);
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += (long) (timeoutMs % 1000) * 1000000L;
    // tv_nsec must stay below one second, so the excess carries over.
    if (deadline.tv_nsec >= 1000000000L)
    {
        ++deadline.tv_sec;
        deadline.tv_nsec -= 1000000000L;
    }
    for (;;)
    {
        if (sem_timedwait (&semaphore, &deadline) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

void WakeUpSignal::wait() noexcept
{
    while (sem_wait (&semaphore) != 0 && errno == EINTR) {}
}
