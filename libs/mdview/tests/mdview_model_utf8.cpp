// The UTF-8 check that decides whether a source needs sanitizing: its block-wise fast path
// must agree with a plain decoder wherever a sequence falls relative to the blocks.

#include "utf8_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace {

// The reference: decode code point by code point.
bool decodes(std::string_view text) {
    // Stands on the first byte of a code point at the start of each round.
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t value = 0;
        if (lead < 0x80) {
            length = 1;
            value = lead;
        } else if (lead >= 0xC0 && lead < 0xE0) {
            // Leads C0 and C1 pass here and fail at the smallest-value check: C1 BF decodes to
            // 0x7F, below 0x80.
            length = 2;
            value = lead & 0x1F;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3;
            value = lead & 0x0F;
        } else if (lead >= 0xF0 && lead < 0xF8) {
            // Leads F5 to F7 also get this far and are refused by the upper limit of 0x10FFFF.
            length = 4;
            value = lead & 0x07;
        } else {
            // A continuation byte in lead position, or F8 and above.
            return false;
        }
        // Has to come before the loop, which would otherwise read past the end of a cut-off
        // sequence.
        if (i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            // Each continuation byte adds six bits: E4 B8 AD goes from 4 to 0x138 to 0x4E2D.
            value = (value << 6) | (next & 0x3F);
        }
        // The smallest value that needs each length, indexed by the length itself; entry 0 is only
        // a filler.
        constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // Refuses overlong forms, values beyond Unicode and surrogates, such as ED A0 80, which
        // decodes to 0xD800.
        if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

// Every two-byte and three-byte prefix (so every lead, overlong, surrogate and cut-off case)
// at each position around a 16- and a 64-byte boundary, in ASCII and in CJK surroundings.
TEST(Utf8Check, AgreesWithDecoderAtEveryBlockPosition) {
    const std::string cjk = "\xE4\xB8\xAD";
    for (const std::string& filler : {std::string("a"), cjk}) {
        for (std::size_t position : {0u, 13u, 14u, 15u, 16u, 61u, 62u, 63u, 64u, 79u}) {
            std::string before;
            while (before.size() < position) {
                // Adds whole fillers while they fit and then single "b" bytes, so the prefix is
                // valid and exactly as long as asked. For position 14 with the CJK filler that is
                // four characters and two "b".
                before += filler.size() + before.size() <= position ? filler : std::string("b");
            }
            for (unsigned first = 0x70; first <= 0xFF; ++first) {
                // Values on both sides of the limits for a second byte: 7F and 80, BF and C0 for
                // any lead, 8F and 90 for F0 and F4, 9F and A0 for E0 and ED.
                for (unsigned second : {0x00u, 0x41u, 0x7Fu, 0x80u, 0x8Fu, 0x90u, 0x9Fu, 0xA0u,
                                        0xBFu, 0xC0u, 0xE4u, 0xF0u}) {
                    for (unsigned third : {0x80u, 0xBFu, 0x41u}) {
                        std::string text = before;
                        text += static_cast<char>(first);
                        text += static_cast<char>(second);
                        // The endings cut the text after two bytes, stop after the third, add a
                        // fourth byte with more text behind it, or add 70 bytes so that the
                        // sequence is followed by more than a 64-byte block.
                        for (const std::string& end :
                             {std::string(), std::string(1, static_cast<char>(third)),
                              std::string(1, static_cast<char>(third)) + "\x80" + filler + "xyz",
                              std::string(1, static_cast<char>(third)) + std::string(70, 'z')}) {
                            const std::string sample = text + end;
                            // Fatal, so the first mismatch ends the test with its bytes in hex
                            // rather than flooding the output.
                            ASSERT_EQ(mdview::utf8::is_valid(sample), decodes(sample))
                                << "at " << position << ": " << std::hex << first << ' ' << second
                                << ' ' << third << " +" << std::dec << end.size();
                        }
                    }
                }
            }
        }
    }
}

TEST(Utf8Check, AgreesWithDecoderOnRandomMixes) {
    const std::string alphabet[] = {"a",
                                    "\n",
                                    "\xE4\xB8\xAD",
                                    "\xC3\xA9",
                                    "\xF0\x9F\x98\x80",
                                    "\x80",
                                    "\xE4",
                                    "\xF4\x90\x80\x80",
                                    "\xED\xA0\x80",
                                    std::string(1, '\0'),
                                    std::string(40, 'x')};
    // The standard fixes this generator's output for a given seed, and only remainders are taken
    // from it, so a failing round can be repeated anywhere.
    std::mt19937 random(42);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int pieces = static_cast<int>(random() % 40);
        for (int i = 0; i < pieces; ++i) {
            // Mostly well-formed pieces, so that long valid texts are common too.
            const std::size_t pick = random() % 16;
            text += alphabet[pick < 5 ? pick : pick < 11 ? pick - 6 + 5 : (pick % 5)];
            // Here "a" has just been added, and one of entries 5 to 8, none of them valid alone,
            // goes after it.
            if (pick == 15) {
                text += alphabet[5 + random() % 4];
            }
        }
        ASSERT_EQ(mdview::utf8::is_valid(text), decodes(text)) << round;
    }
}

} // namespace
