#pragma once

// An allocator for the model's big arrays (runs, blocks). Arrays of several MiB are mapped
// directly and marked for transparent huge pages where the system offers them, which cuts
// the page faults of filling a 32 MiB document's model by a large factor. Smaller arrays use
// the ordinary heap.

#include <cstddef>
#include <new>

namespace mdview {

namespace large_buffer {
// Allocations from this size on are mapped on their own.
inline constexpr std::size_t kMappedFromBytes = std::size_t{4} << 20;
void* allocate(std::size_t bytes);
void deallocate(void* pointer, std::size_t bytes) noexcept;
// Asks for huge pages on the whole 2 MiB pages inside [pointer, pointer + bytes) of a large
// buffer that came from elsewhere (a reserved std::string); a hint without effect elsewhere.
void advise_huge_pages(void* pointer, std::size_t bytes) noexcept;
} // namespace large_buffer

template <typename T>
struct LargeBufferAllocator {
    using value_type = T;

    LargeBufferAllocator() = default;
    template <typename U>
    LargeBufferAllocator(const LargeBufferAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        return static_cast<T*>(large_buffer::allocate(count * sizeof(T)));
    }
    void deallocate(T* pointer, std::size_t count) noexcept {
        large_buffer::deallocate(pointer, count * sizeof(T));
    }

    template <typename U>
    friend bool operator==(const LargeBufferAllocator&, const LargeBufferAllocator<U>&) {
        return true;
    }
};

} // namespace mdview
