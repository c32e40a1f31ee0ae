#include "imaging/largebuffers.h"

// Any C library header defines __GLIBC__ where glibc is the allocator.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace LargeBuffers {

namespace {

#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
// Grows the heap once by nearly the kept size, asks for huge pages on that
// stretch before anything touches it, and frees it again: below the trim
// threshold the heap keeps it, and the large blocks of the next images are
// cut from it. A 64 MiB plane then takes 32 page faults instead of 16384.
// The stretch is only address space until it is written.
void adviseHugePages()
{
    // Where the system counts address space as memory, the stretch would hold a gigabyte of it.
    if (FILE* overcommit = std::fopen("/proc/sys/vm/overcommit_memory", "r")) {
        const int mode = std::fgetc(overcommit);
        std::fclose(overcommit);
        if (mode == '2')
            return;
    }
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0)
        return;
    const auto page = std::uintptr_t(pageSize);
    const size_t bytes = size_t(kKeptBytes) - (size_t(16) << 20);
    void* block = std::malloc(bytes);
    if (!block)
        return;
    // Whole pages of the block: the kernel uses huge pages where 2 MiB of them line up.
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t begin = (start + page - 1) & ~(page - 1);
    const std::uintptr_t end = (start + bytes) & ~(page - 1);
    // Advice only: a kernel without huge pages declines, and nothing changes.
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    std::free(block);
}
#endif

} // namespace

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
#if defined(MADV_HUGEPAGE)
    // Mapped blocks would go back to the system at once: only a heap that keeps them is worth advising.
    if (ok)
        adviseHugePages();
#endif
    return ok;
#else
    return false;
#endif
}

} // namespace LargeBuffers
