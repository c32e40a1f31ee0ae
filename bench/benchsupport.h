#pragma once

// What several benchmark programs share: the program's allocator setting and
// the parallel copy that imaging passes are measured against.

#include "imaging/largebuffers.h"
#include "imaging/parallelrows.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

// --keep-freed-buffers: the allocator settings the program makes at start-up,
// taken out of the arguments before Qt and the benchmark library see them.
// Call before any thread starts.
inline void takeKeepFreedBuffersFlag(int& argc, char** argv)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--keep-freed-buffers") == 0)
            LargeBuffers::keepFreedBuffers();
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
}

// Fastest of a few copies of that many bytes between buffers already touched,
// in the bands of 4096-byte rows the imaging core's passes use.
inline double bandedCopySeconds(size_t bytes)
{
    std::vector<char> source(bytes, 1);
    std::vector<char> target(bytes, 2);
    constexpr size_t row = 4096;
    const int rows = int((bytes + row - 1) / row);
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        ParallelRows::forEachBand(0, rows, row / 4, [&](int first, int end) {
            const size_t from = size_t(first) * row;
            const size_t to = std::min(bytes, size_t(end) * row);
            std::memcpy(target.data() + from, source.data() + from, to - from);
        });
        benchmark::DoNotOptimize(target.data());
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}
