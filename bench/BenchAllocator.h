// The first call of every benchmark program: pins glibc's allocator, so
// that one run gives one figure. Left to itself, malloc serves a large
// block from a mapping of its own and unmaps it when it is freed, gives
// the top of the heap back once enough of it is free, and moves its
// mapping threshold after the first large free: whether an iteration finds
// its memory in place or faults every page in again then depends on what
// the iterations before it freed, and a run lands in one of two modes.
// Pinned, every block comes from the heap, freed memory stays with the
// process and the heap grows in large steps: after the first iteration
// the pages are there for every later one.
#pragma once

#include <climits>  // (any C library header defines __GLIBC__)

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace benchalloc {

// True when every setting took.
inline bool pin()
{
#ifdef __GLIBC__
    bool ok = mallopt(M_MMAP_MAX, 0) == 1;                  // no block in a mapping of its own
    ok = mallopt(M_TRIM_THRESHOLD, INT_MAX) == 1 && ok;     // never give the heap's top back
    ok = mallopt(M_TOP_PAD, 64 * 1024 * 1024) == 1 && ok;   // grow the heap 64 MiB at a time
    return ok;
#else
    return false;
#endif
}

} // namespace benchalloc

// BENCHMARK_MAIN() with the allocator pinned first.
#define RVX_BENCHMARK_MAIN()                                          \
    int main(int argc, char **argv)                                   \
    {                                                                 \
        benchalloc::pin();                                            \
        benchmark::Initialize(&argc, argv);                           \
        if (benchmark::ReportUnrecognizedArguments(argc, argv))       \
            return 1;                                                 \
        benchmark::RunSpecifiedBenchmarks();                          \
        benchmark::Shutdown();                                        \
        return 0;                                                     \
    }
