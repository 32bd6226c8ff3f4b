#include "core/AllocatorSetting.h"

#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace core {

namespace {
// 0: the C library's default.
constexpr int builtInArenas = 1;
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
