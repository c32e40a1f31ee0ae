#include "imaging/largebuffers.h"

// Any C library header defines __GLIBC__ where glibc is the allocator.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace LargeBuffers {

bool keepFreedBuffers()
{
#if defined(__GLIBC__)
    // glibc caps its mapping threshold at 32 MiB, below one 4096² plane, so
    // mapping is switched off instead. Blocks of other threads' arenas would
    // still be mapped when they outgrow the arena's 64 MiB heaps, hence one
    // arena; the per-thread caches keep small allocations off its lock.
    bool ok = mallopt(M_MMAP_MAX, 0) == 1;
    ok = mallopt(M_TRIM_THRESHOLD, int(kKeptBytes)) == 1 && ok;
    ok = mallopt(M_ARENA_MAX, 1) == 1 && ok;
    return ok;
#else
    return false;
#endif
}

} // namespace LargeBuffers
