#pragma once

#include <semaphore.h>

// Wakes one waiting thread from a thread that must never block (the audio
// thread): signal is a POSIX semaphore post, which takes no lock and never
// waits; when a thread sleeps on the semaphore it costs one futex wake.
class WakeUpSignal
{
public:
    WakeUpSignal();
    ~WakeUpSignal();

    // Any thread, real-time safe.
    void signal() noexcept;
    // True when signalled (consuming one signal); false after timeoutMs.
    bool wait (int timeoutMs) noexcept;
    // Returns when signalled, consuming one signal.
    void wait() noexcept;

private:
    sem_t semaphore;

    WakeUpSignal (const WakeUpSignal&) = delete;
    WakeUpSignal& operator= (const WakeUpSignal&) = delete;
};
