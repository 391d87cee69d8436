/*
 * Computes SipHash incrementally, so that a message may arrive in pieces without being joined in
 * memory. The hasher absorbs whole 8-byte words as they fill, keeps the rest pending, and mixes
 * the tail with the length at the end. siphash feeds one span under a caller's key, while
 * text_hash feeds a text and then its terminator byte.
 */
#include "plugins/text_hash.h"

#include <bit>

namespace orvane::plugins {

namespace {

struct SipState {
    std::uint64_t v0, v1, v2, v3;

    // Additions wrap modulo 2^64. The statements depend on each other's results, so reordering
    // them changes every hash.
    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }

    void absorb(std::uint64_t word, int rounds) {
        v3 ^= word;
        for (int i = 0; i < rounds; ++i)
            round();
        v0 ^= word;
    }
};

// Assembles the word from single bytes, so the result does not depend on the machine's byte order
// or on alignment.
std::uint64_t load_le64(const std::uint8_t* bytes) {
    std::uint64_t word = 0;
    for (int i = 7; i >= 0; --i)
        word = (word << 8) | bytes[i];
    return word;
}

// Feeds the message as a sequence of words without building the padded copy.
class SipHasher {
public:
    SipHasher(SipHashKey key, int compression_rounds)
        : m_state{key.k0 ^ 0x736f6d6570736575ULL, key.k1 ^ 0x646f72616e646f6dULL,
                  key.k0 ^ 0x6c7967656e657261ULL, key.k1 ^ 0x7465646279746573ULL}
        , m_compression_rounds(compression_rounds) {}

    void update(std::span<const std::uint8_t> bytes) {
        m_length += bytes.size();
        std::size_t offset = 0;
        // Completes a word begun by an earlier call before reading whole words. If the new bytes
        // do not fill it, they just stay pending. After every call fewer than 8 bytes are pending.
        if (m_pending_size > 0) {
            while (m_pending_size < 8 && offset < bytes.size())
                m_pending[m_pending_size++] = bytes[offset++];
            if (m_pending_size < 8)
                return;
            m_state.absorb(load_le64(m_pending), m_compression_rounds);
            m_pending_size = 0;
        }
        for (; offset + 8 <= bytes.size(); offset += 8)
            m_state.absorb(load_le64(bytes.data() + offset), m_compression_rounds);
        while (offset < bytes.size())
            m_pending[m_pending_size++] = bytes[offset++];
    }

    std::uint64_t finish(int finalization_rounds) {
        // The top byte is the message length modulo 256, and at most 7 pending bytes fill the rest
        // from the bottom. For the text "abc", text_hash has 4 bytes pending, giving
        // 0x04000000ff636261. The state is consumed here, so a hasher can be finished only once.
        std::uint64_t last = static_cast<std::uint64_t>(m_length & 0xff) << 56;
        for (std::size_t i = 0; i < m_pending_size; ++i)
            last |= static_cast<std::uint64_t>(m_pending[i]) << (8 * i);
        m_state.absorb(last, m_compression_rounds);
        m_state.v2 ^= 0xff;
        for (int i = 0; i < finalization_rounds; ++i)
            m_state.round();
        return m_state.v0 ^ m_state.v1 ^ m_state.v2 ^ m_state.v3;
    }

private:
    SipState m_state;
    int m_compression_rounds;
    std::uint64_t m_length = 0;
    std::uint8_t m_pending[8]{};
    std::size_t m_pending_size = 0;
};

} // namespace

std::uint64_t siphash(std::span<const std::uint8_t> message, SipHashKey key, int compression_rounds,
                      int finalization_rounds) {
    SipHasher hasher(key, compression_rounds);
    hasher.update(message);
    return hasher.finish(finalization_rounds);
}

std::uint64_t text_hash(std::string_view text) {
    static constexpr std::uint8_t kTerminator = 0xff;
    SipHasher hasher({}, 1);
    hasher.update({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    // The terminator counts towards the length. After a 7-byte text it completes the pending word,
    // and finish then absorbs a word holding only the length, 8.
    hasher.update({&kTerminator, 1});
    return hasher.finish(3);
}

} // namespace orvane::plugins
