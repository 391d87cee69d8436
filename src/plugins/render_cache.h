#pragma once

#include "plugins/text_hash.h"

#include <bit>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>

namespace orvane::plugins {

// Key of the diagram cache: one entry per text and theme.
struct MermaidKey {
    std::uint64_t hash = 0;
    bool dark = false;

    friend bool operator==(const MermaidKey&, const MermaidKey&) = default;
};

// Key of the formula cache: one entry per text, size and style. The size is compared by its
// bit pattern, so 0.0 and -0.0 are two keys.
struct MathKey {
    std::uint64_t hash = 0;
    float size = 0;
    bool display = false;

    friend bool operator==(const MathKey& a, const MathKey& b) {
        return a.hash == b.hash &&
               std::bit_cast<std::uint32_t>(a.size) == std::bit_cast<std::uint32_t>(b.size) &&
               a.display == b.display;
    }
};

// Bucket hash over a key's fields only, with keys drawn from the system's random source when
// the table is made.
class RenderKeyHasher {
public:
    RenderKeyHasher() {
        std::random_device random;
        m_key.k0 = (std::uint64_t(random()) << 32) ^ random();
        m_key.k1 = (std::uint64_t(random()) << 32) ^ random();
    }

    std::size_t operator()(const MermaidKey& key) const {
        std::uint8_t bytes[9];
        put_hash(bytes, key.hash);
        bytes[8] = key.dark ? 1 : 0;
        return siphash(bytes, m_key, 1, 3);
    }

    std::size_t operator()(const MathKey& key) const {
        std::uint8_t bytes[13];
        put_hash(bytes, key.hash);
        auto size_bits = std::bit_cast<std::uint32_t>(key.size);
        for (int i = 0; i < 4; ++i)
            bytes[8 + i] = std::uint8_t(size_bits >> (8 * i));
        bytes[12] = key.display ? 1 : 0;
        return siphash(bytes, m_key, 1, 3);
    }

private:
    static void put_hash(std::uint8_t* bytes, std::uint64_t hash) {
        for (int i = 0; i < 8; ++i)
            bytes[i] = std::uint8_t(hash >> (8 * i));
    }

    SipHashKey m_key;
};

// A bounded, process-wide cache of render results. A hit needs the stored source to equal the
// asked text byte for byte, so two texts with the same hash alternate instead of sharing a
// result. Failures are results too and are cached like successes. The lock is held while a
// miss renders; a render that throws leaves the table as it was.
template <typename Key, typename Result>
class RenderCache {
public:
    static constexpr std::size_t kMaxEntries = 256;

    // `render` is called as `Result render()` on a miss only; `key.hash` must be
    // `text_hash(source)`.
    template <typename Render>
    Result lookup_or_render(const Key& key, std::string_view source, Render&& render) {
        std::lock_guard lock(m_mutex);
        if (auto it = m_entries.find(key); it != m_entries.end() && it->second.source == source)
            return it->second.result;
        Result result = render();
        if (m_entries.size() >= kMaxEntries)
            m_entries.clear();
        m_entries.insert_or_assign(key, Entry{std::string(source), result});
        return result;
    }

    void clear() {
        std::lock_guard lock(m_mutex);
        m_entries.clear();
    }

    std::size_t size() const {
        std::lock_guard lock(m_mutex);
        return m_entries.size();
    }

private:
    struct Entry {
        std::string source;
        Result result;
    };

    mutable std::mutex m_mutex;
    std::unordered_map<Key, Entry, RenderKeyHasher> m_entries;
};

template <typename Key, typename Result>
std::unique_ptr<RenderCache<Key, Result>> new_render_cache() {
    return std::make_unique<RenderCache<Key, Result>>();
}

} // namespace orvane::plugins
