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
// when it ends (malloc_trim trims every arena), while one shared arena makes the main thread wait on the
// allocator's lock whenever a worker (a reply's decode, the recognizer) allocates.
constexpr int builtInArenas = 0;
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
#endif
    return arenas > 0 ? QStringLiteral("arenas=%1").arg(arenas) : QStringLiteral("arenas=default");
}

} // namespace core
