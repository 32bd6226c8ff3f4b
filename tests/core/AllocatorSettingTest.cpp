#include "core/AllocatorSetting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>

namespace {

// Bytes the allocator holds from the system in its arenas (blocks mapped on their own not counted).
size_t arenaBytes()
{
    return mallinfo2().arena;
}

// Keeps the compiler from leaving out an allocation whose memory nobody reads.
void use(void *block)
{
    asm volatile("" : : "g"(block) : "memory");
}

} // namespace

// A worker thread like the recognizer's engine: it hands back one large block (as a decoder does with its biggest
// tables), then many small ones, trims and ends. What it freed must not stay with the process.
TEST(AllocatorSettingTest, WhatAWorkerFreedGoesBackWhenItEnds)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer's allocator replaces the C library's";
#endif
    core::applyAllocatorSetting();
    const size_t before = arenaBytes();
    std::thread([] {
        constexpr size_t largeSize = 16 << 20;
        void *large = std::malloc(largeSize);
        std::memset(large, 1, largeSize);
        use(large);
        std::free(large);
        std::vector<void *> small;
        for (int i = 0; i < 30000; ++i) {
            small.push_back(std::malloc(1000));
            std::memset(small.back(), 1, 1000);
        }
        for (void *block : small)
            std::free(block);
        malloc_trim(0);
    }).join();
    malloc_trim(0);
    const size_t after = arenaBytes();
    EXPECT_LT(after > before ? after - before : 0, size_t(4) << 20)
        << "the arenas hold " << (after - before) / 1024 << " KiB more after the worker freed everything and ended";
}
#endif
