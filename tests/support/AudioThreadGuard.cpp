/*
 * Counts, for one thread at a time, the heap and blocking calls made between arm() and disarm().
 * In a normal build the functions here replace the malloc family, operator new and delete, and a
 * set of pthread, semaphore and sleep calls. Each replacement notes the call in the calling
 * thread's t_counts and then forwards to glibc. In a sanitizer build the runtime's hooks feed the
 * same counters instead, and lock waits stay at zero. arm() and disarm() must run on the thread
 * being measured.
 */
#include "support/AudioThreadGuard.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <new>

#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define BRISOLT_SANITIZER_RUNTIME 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  // Asked in a nested #if because a preprocessor without __has_feature could not parse this call,
  // even behind a defined() test in the same condition.
  #define BRISOLT_SANITIZER_RUNTIME 1
 #endif
#endif

#if BRISOLT_SANITIZER_RUNTIME
 #include <sanitizer/allocator_interface.h>
#endif

namespace
{
// The armed flag gates the three counters. The counts keep their values after disarming until the
// next arm() clears them.
struct ThreadCounts
{
    bool armed;
    int allocations;
    int deallocations;
    int lockWaits;
};

// Plain zero-initialised data: the hooks may read it on any thread at any time,
// so it must need no thread-local constructor.
thread_local ThreadCounts t_counts;

// Runs inside malloc itself, so it must not allocate or lock: an allocation here would call malloc
// again without end.
void noteAllocation() noexcept
{
    if (t_counts.armed)
        ++t_counts.allocations;
}

// Freeing null releases nothing, so it is not counted. This covers delete of a null pointer as
// well, which arrives here through release().
void noteDeallocation (const volatile void* pointer) noexcept
{
    if (pointer != nullptr && t_counts.armed)
        ++t_counts.deallocations;
}

// Marked maybe_unused because a sanitizer build compiles out its callers.
[[maybe_unused]] void noteLockWait() noexcept
{
    if (t_counts.armed)
        ++t_counts.lockWaits;
}
} // namespace

juce::String RealTimeViolations::describe() const
{
    return juce::String (allocations) + " allocations, " + juce::String (deallocations) + " frees, "
           + juce::String (lockWaits) + " lock or sleep waits";
}

void AudioThreadGuard::arm()
{
    // Assigning the whole struct clears the counts and sets the flag together, so a second arm()
    // without a disarm() starts again from zero.
    t_counts = { true, 0, 0, 0 };
}

RealTimeViolations AudioThreadGuard::disarm()
{
    // The flag drops before the result is built, so nothing done from here on can count against
    // the measured code.
    t_counts.armed = false;
    return { t_counts.allocations, t_counts.deallocations, t_counts.lockWaits };
}

#if BRISOLT_SANITIZER_RUNTIME

// The sanitizer runtime owns malloc, operator new and the pthread calls; it reports
// every allocation of any kind through these hooks.
namespace
{
void onSanitizerAllocation (const volatile void*, size_t) { noteAllocation(); }
void onSanitizerFree (const volatile void* pointer) { noteDeallocation (pointer); }

// Initialising this constant at start-up is what installs the hooks; the value itself is not used
// afterwards.
const int sanitizerHooksInstalled = __sanitizer_install_malloc_and_free_hooks (onSanitizerAllocation, onSanitizerFree);
} // namespace

bool AudioThreadGuard::watchesLockWaits() { return false; }

#else

bool AudioThreadGuard::watchesLockWaits() { return true; }

// glibc's allocator under its own names, so the replacements below need no lookup.
extern "C"
{
void* __libc_malloc (size_t size);
void* __libc_calloc (size_t count, size_t size);
void* __libc_realloc (void* pointer, size_t size);
void* __libc_memalign (size_t alignment, size_t size);
void __libc_free (void* pointer);
}

namespace
{
// Calls __libc_malloc and not malloc, whose replacement below would count the same request twice.
// Size 0 becomes 1 because operator new must not return null, while the C standard lets malloc (0)
// do so.
void* allocateOrThrow (std::size_t size)
{
    noteAllocation();
    if (void* pointer = __libc_malloc (size == 0 ? 1 : size))
        return pointer;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    if (void* pointer = __libc_memalign (static_cast<size_t> (alignment), size == 0 ? 1 : size))
        return pointer;
    throw std::bad_alloc();
}

// The common way out for free and the delete operators. It goes straight to __libc_free so that a
// delete counts once.
void release (void* pointer) noexcept
{
    noteDeallocation (pointer);
    __libc_free (pointer);
}

// Zero needs its own test, as it would pass the other two. With 8-byte pointers 16 passes, 12
// fails because 12 & 11 is 8, and 4 fails because it is no multiple of 8.
bool isValidAlignment (size_t alignment)
{
    return alignment != 0 && (alignment & (alignment - 1)) == 0 && alignment % sizeof (void*) == 0;
}

// The next definition of a libc function, looked up once.
template <typename Function>
Function* next (std::atomic<Function*>& cache, const char* name) noexcept
{
    // RTLD_NEXT skips this binary's own definition; finding that one would make the replacement
    // call itself forever. Two threads may both see null and look the name up twice, but they
    // store the same pointer.
    auto* function = cache.load (std::memory_order_acquire);
    if (function == nullptr)
    {
        function = reinterpret_cast<Function*> (dlsym (RTLD_NEXT, name));
        cache.store (function, std::memory_order_release);
    }
    return function;
}
} // namespace

extern "C"
{
void* malloc (size_t size) noexcept
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size) noexcept
{
    noteAllocation();
    return __libc_calloc (count, size);
}

// Counts as one allocation and no free, even if the block moves and the old one is given back.
void* realloc (void* pointer, size_t size) noexcept
{
    noteAllocation();
    return __libc_realloc (pointer, size);
}

void* memalign (size_t alignment, size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size) noexcept
{
    // Returns before counting and leaves *result untouched, since no memory was requested. Errors
    // come back as the return value, as POSIX asks of this function.
    if (! isValidAlignment (alignment))
        return EINVAL;
    noteAllocation();
    *result = __libc_memalign (alignment, size);
    return *result != nullptr ? 0 : ENOMEM;
}

void free (void* pointer) noexcept
{
    release (pointer);
}

// Counts each call, even if the mutex is free and the thread would not block. The same holds for
// the other lock and wait functions below.
int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
{
    // Constant-initialised, so the first call runs no guarded set-up of a static, which could
    // itself take a lock.
    static std::atomic<int (*) (pthread_mutex_t*)> cache { nullptr };
    noteLockWait();
    return next (cache, "pthread_mutex_lock") (mutex);
}

int pthread_mutex_timedlock (pthread_mutex_t* mutex, const timespec* deadline) noexcept
{
    static std::atomic<int (*) (pthread_mutex_t*, const timespec*)> cache { nullptr };
    noteLockWait();
    return next (cache, "pthread_mutex_timedlock") (mutex, deadline);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* lock) noexcept
{
    static std::atomic<int (*) (pthread_rwlock_t*)> cache { nullptr };
    noteLockWait();
    return next (cache, "pthread_rwlock_rdlock") (lock);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* lock) noexcept
{
    static std::atomic<int (*) (pthread_rwlock_t*)> cache { nullptr };
    noteLockWait();
    return next (cache, "pthread_rwlock_wrlock") (lock);
}

// Not noexcept, unlike the lock functions above: this is a cancellation point, and glibc unwinds
// the stack when a thread is cancelled here.
int pthread_cond_wait (pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    static std::atomic<int (*) (pthread_cond_t*, pthread_mutex_t*)> cache { nullptr };
    noteLockWait();
    return next (cache, "pthread_cond_wait") (condition, mutex);
}

int pthread_cond_timedwait (pthread_cond_t* condition, pthread_mutex_t* mutex, const timespec* deadline)
{
    static std::atomic<int (*) (pthread_cond_t*, pthread_mutex_t*, const timespec*)> cache { nullptr };
    noteLockWait();
    return next (cache, "pthread_cond_timedwait") (condition, mutex, deadline);
}

int sem_wait (sem_t* semaphore)
{
    static std::atomic<int (*) (sem_t*)> cache { nullptr };
    noteLockWait();
    return next (cache, "sem_wait") (semaphore);
}

int sem_timedwait (sem_t* semaphore, const timespec* deadline)
{
    static std::atomic<int (*) (sem_t*, const timespec*)> cache { nullptr };
    noteLockWait();
    return next (cache, "sem_timedwait") (semaphore, deadline);
}

// Sleeps share the lockWaits counter with the locks, and a sleep of zero length still adds one.
int nanosleep (const timespec* duration, timespec* remaining)
{
    static std::atomic<int (*) (const timespec*, timespec*)> cache { nullptr };
    noteLockWait();
    return next (cache, "nanosleep") (duration, remaining);
}

int usleep (useconds_t microseconds)
{
    static std::atomic<int (*) (useconds_t)> cache { nullptr };
    noteLockWait();
    return next (cache, "usleep") (microseconds);
}
}

void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }

// Reports failure as null, so it cannot go through allocateOrThrow: an exception leaving a
// noexcept function would end the program.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}

void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_memalign (static_cast<size_t> (alignment), size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_memalign (static_cast<size_t> (alignment), size == 0 ? 1 : size);
}

// The delete forms can all end in release() because __libc_free takes blocks from both
// __libc_malloc and __libc_memalign. The size and alignment arguments are therefore not needed.
void operator delete (void* pointer) noexcept { release (pointer); }
void operator delete[] (void* pointer) noexcept { release (pointer); }
void operator delete (void* pointer, std::size_t) noexcept { release (pointer); }
void operator delete[] (void* pointer, std::size_t) noexcept { release (pointer); }
void operator delete (void* pointer, const std::nothrow_t&) noexcept { release (pointer); }
void operator delete[] (void* pointer, const std::nothrow_t&) noexcept { release (pointer); }
void operator delete (void* pointer, std::align_val_t) noexcept { release (pointer); }
void operator delete[] (void* pointer, std::align_val_t) noexcept { release (pointer); }
void operator delete (void* pointer, std::size_t, std::align_val_t) noexcept { release (pointer); }
void operator delete[] (void* pointer, std::size_t, std::align_val_t) noexcept { release (pointer); }
void operator delete (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { release (pointer); }
void operator delete[] (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { release (pointer); }

#endif
