#include "core/AllocatorSetting.h"

#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace core {

namespace {
// 0: the C library's default, an arena per thread up to eight per core. Chosen by measurement (bench/app
// bench_meeting_cycles, bench/api requestLargestMeeting, bench/speech RealTimeFactor): memory after 200 meetings
// stays within 3 % of after the first without a limit, since the recognizer's engine hands its free pages back
// when it ends (malloc_trim, with the fixed threshold below for the top of its arena), while one shared arena makes
// the main thread wait on the allocator's lock whenever a worker (a reply's decode, the recognizer) allocates.
constexpr int builtInArenas = 0;

// Free memory at the top of an arena goes back to the system once it passes this much (the C library's own
// starting value, 128 KiB). Set, it stays: otherwise the library raises it to twice the largest block it has handed
// back (up to 64 MiB), and an arena that the recognizer's engine used keeps tens of megabytes of free memory at
// its top after the engine has ended (malloc_trim hands back free blocks inside an arena but never a thread
// arena's top) until another thread happens to use that arena again. Setting it also fixes the size from which
// blocks are mapped on their own at the library's 128 KiB.
constexpr int trimThreshold = 128 * 1024;
} // namespace

QString applyAllocatorSetting()
{
    int arenas = builtInArenas;
    // Read with getenv: no Qt object exists yet.
    if (const char *value = std::getenv("ORVINTA_MALLOC_ARENA_MAX"); value && *value) {
        char *end = nullptr;
        const long chosen = std::strtol(value, &end, 10);
        if (end && *end == '\0' && chosen >= 0 && chosen <= 1024)
            arenas = static_cast<int>(chosen);
    }
#ifdef __GLIBC__
    if (arenas > 0)
        mallopt(M_ARENA_MAX, arenas);
    mallopt(M_TRIM_THRESHOLD, trimThreshold);
#endif
    return arenas > 0 ? QStringLiteral("arenas=%1").arg(arenas) : QStringLiteral("arenas=default");
}

} // namespace core
