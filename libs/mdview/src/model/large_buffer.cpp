/*
 * Hands out memory for large arrays and texts, with huge pages in mind on Linux. Requests from
 * kMappedFromBytes up get their own mapping on a 2 MiB boundary; smaller ones, and other
 * platforms, use malloc. The size passed on release must be the one that was requested, since it
 * alone decides which way the memory is given back.
 */
#include "mdview/large_buffer.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace mdview::large_buffer {
namespace {

#if defined(__linux__)
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t mapped_size(std::size_t bytes) {
    // Rounds up to whole huge pages: 3 MiB becomes 4 MiB.
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}
#endif

} // namespace

void* allocate(std::size_t bytes) {
#if defined(__linux__)
    if (bytes >= kMappedFromBytes) {
        // Mapped with a huge page of slack and cut to a huge-page boundary: huge pages only
        // back aligned ranges.
        const std::size_t size = mapped_size(bytes);
        void* raw = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) {
            throw std::bad_alloc();
        }
        const auto begin = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t aligned = (begin + kHugePage - 1) / kHugePage * kHugePage;
        if (aligned > begin) {
            // Head and tail cuts together remove exactly one huge page. If the mapping starts 1
            // MiB before a boundary, 1 MiB goes at each end; if it starts on one, the whole slack
            // goes at the tail.
            munmap(raw, aligned - begin);
        }
        if (begin + kHugePage > aligned) {
            munmap(reinterpret_cast<void*>(aligned + size), begin + kHugePage - aligned);
        }
        void* pointer = reinterpret_cast<void*>(aligned);
        // Only a hint: without huge pages the mapping works with ordinary pages.
        madvise(pointer, size, MADV_HUGEPAGE);
        return pointer;
    }
#endif
    // malloc(0) may return null, which would look like a failure, so one byte is asked for.
    void* pointer = std::malloc(bytes == 0 ? 1 : bytes);
    if (pointer == nullptr) {
        throw std::bad_alloc();
    }
    return pointer;
}

void deallocate(void* pointer, std::size_t bytes) noexcept {
    if (pointer == nullptr) {
        return;
    }
#if defined(__linux__)
    if (bytes >= kMappedFromBytes) {
        munmap(pointer, mapped_size(bytes));
        return;
    }
#endif
    std::free(pointer);
}

void advise_huge_pages([[maybe_unused]] void* pointer,
                       [[maybe_unused]] std::size_t bytes) noexcept {
#if defined(__linux__)
    if (bytes < kMappedFromBytes) {
        return;
    }
    const auto begin = reinterpret_cast<std::uintptr_t>(pointer);
    // Rounds inward, so that pages shared with neighbouring memory are not advised: for 8 MiB
    // starting at 1 MiB, the range is 2 to 8 MiB.
    const std::uintptr_t first = (begin + kHugePage - 1) / kHugePage * kHugePage;
    const std::uintptr_t last = (begin + bytes) / kHugePage * kHugePage;
    if (last > first) {
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#endif
}

} // namespace mdview::large_buffer
