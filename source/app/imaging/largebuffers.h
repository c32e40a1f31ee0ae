#pragma once

// Full-size images (64 MiB a plane at 4096²) are allocated and freed many times
// an edit. glibc maps such blocks fresh from the system and unmaps them when
// freed, so every new image is first touched page by page: the kernel's page
// faults then cost more than the work on the pixels. This keeps freed blocks in
// the process (up to kKeptBytes at the heap's top) for the next image, and has
// the kernel back that much of the heap with huge pages, so that even a new
// image is faulted in 2 MiB at a time.
namespace LargeBuffers {

// Idle memory the process keeps before it returns any to the system.
constexpr long kKeptBytes = 1L << 30;

// Sets the allocator up for reuse. Call once at start-up, before any thread
// starts: every thread then allocates from the one heap that keeps its blocks.
// Returns false where the allocator takes no such settings.
bool keepFreedBuffers();

} // namespace LargeBuffers
