#pragma once

#include <QString>

namespace core {

// Sets up the C library's allocator for this process: the number of arenas, and a fixed size above which free
// memory goes back to the system. Called first thing in main, before any thread exists (the benchmarks call it too,
// so they measure with the program's setting). The environment variable
// ORVINTA_MALLOC_ARENA_MAX, for measurements, replaces the number of arenas: N >= 1 that many, 0 the C library's
// own default. Returns the setting in words ("arenas=1", "arenas=default").
QString applyAllocatorSetting();

} // namespace core
