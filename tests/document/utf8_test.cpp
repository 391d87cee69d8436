#include "document/utf8.h"

#include "document/document.h"

#include <gtest/gtest.h>

#include <random>

namespace orvane::document::utf8 {
namespace {

// One character at a time: the definition that the block-wise validator must agree with.
std::size_t reference_valid_prefix(std::string_view s) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(s.data());
    const auto* const end = begin + s.size();
    const unsigned char* p = begin;
    while (p < end) {
        const Step step = next(p, end);
        if (!step.valid) {
            break;
        }
        p += step.length;
    }
    return static_cast<std::size_t>(p - begin);
}

std::size_t fast(std::string_view s, VectorPath path) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(s.data());
    return valid_prefix_length(begin, begin + s.size(), path);
}

// Every way of validating this processor has, so that each vector path is checked where it runs.
std::vector<VectorPath> available_paths() {
    std::vector<VectorPath> paths;
    for (const VectorPath path : {VectorPath::None, VectorPath::Ssse3, VectorPath::Avx2}) {
        if (vector_path_available(path)) {
            paths.push_back(path);
        }
    }
    return paths;
}

// Bytes at the edges of every range the UTF-8 rules distinguish after a lead byte.
constexpr unsigned char kSecondBytes[] = {0x00, 0x0A, 0x7F, 0x80, 0x8F, 0x90, 0x9F,
                                          0xA0, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0, 0xED,
                                          0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
// Later bytes only need to be a continuation or not, or start something new.
constexpr unsigned char kLaterBytes[] = {0x0A, 0x80, 0xBF, 0xC2, 0xE4, 0xF0};

TEST(Utf8ValidatorTest, AgreesWithTheCharacterByCharacterRulesOnEverySequenceShape) {
    // Every lead byte followed by three more bytes, placed so that it straddles the 16-, 32- and
    // 64-byte steps of the block-wise checks, followed by ASCII or at the very end.
    for (const VectorPath path : available_paths()) {
        for (const std::size_t offset : {0u, 15u, 31u, 63u}) {
            std::string s(offset + 4 + 80, 'y');
            const std::string_view cut(s.data(), offset + 4);
            for (int lead = 0x80; lead <= 0xFF; ++lead) {
                s[offset] = static_cast<char>(lead);
                for (const unsigned char b1 : kSecondBytes) {
                    s[offset + 1] = static_cast<char>(b1);
                    for (const unsigned char b2 : kLaterBytes) {
                        s[offset + 2] = static_cast<char>(b2);
                        for (const unsigned char b3 : kLaterBytes) {
                            s[offset + 3] = static_cast<char>(b3);
                            ASSERT_EQ(fast(s, path), reference_valid_prefix(s))
                                << "path " << static_cast<int>(path) << " offset " << offset
                                << std::hex << " bytes " << lead << " " << int{b1} << " " << int{b2}
                                << " " << int{b3};
                            ASSERT_EQ(fast(cut, path), reference_valid_prefix(cut)) << "at the end";
                        }
                    }
                }
            }
        }
    }
}

TEST(Utf8ValidatorTest, AgreesWithTheCharacterByCharacterRulesOnRandomText) {
    std::mt19937 random(7);
    const std::string pieces[] = {"a",    "\n",   "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
                                  "\xFF", "\x80", "\xE4\xB8", "\xED\xA0\x80", "\xF4\x90"};
    for (int round = 0; round < 20000; ++round) {
        std::string s;
        const int length = static_cast<int>(random() % 120);
        const bool mostly_valid = round % 2 == 0;
        for (int i = 0; i < length; ++i) {
            const std::size_t pick =
                mostly_valid && random() % 50 != 0 ? random() % 5 : random() % 10;
            s += pieces[pick];
        }
        for (const VectorPath path : available_paths()) {
            ASSERT_EQ(fast(s, path), reference_valid_prefix(s))
                << "round " << round << " path " << static_cast<int>(path);
        }
        // Decoding replaces exactly the ill-formed subparts the rules find.
        std::string expected;
        const auto* p = reinterpret_cast<const unsigned char*>(s.data());
        const auto* const end = p + s.size();
        while (p < end) {
            const Step step = next(p, end);
            if (step.valid) {
                expected.append(reinterpret_cast<const char*>(p), step.length);
            } else {
                expected += kReplacementBytes;
            }
            p += step.length;
        }
        ASSERT_EQ(decode_text(s).text, expected) << "round " << round;
    }
}

TEST(Utf8ValidatorTest, DecodesAcrossItsInternalPieces) {
    // Long inputs are worked through in pieces; characters and CR LF pairs cut by a piece
    // boundary must come out whole, wherever the cut falls.
    for (std::size_t shift = 0; shift < 4; ++shift) {
        std::string s(shift, 'a');
        while (s.size() < 200 * 1024) {
            s += "\xE4\xB8\xAD\xF0\x9F\x98\x80 x\r\n";
        }
        const DecodedText decoded = decode_text(s);
        EXPECT_FALSE(decoded.invalid_utf8) << shift;
        EXPECT_TRUE(decoded.crlf) << shift;
        EXPECT_EQ(decoded.text, s) << shift;
        std::string broken = s;
        broken[s.find('x', 100 * 1024)] = '\xFF';
        const DecodedText replaced = decode_text(broken);
        EXPECT_TRUE(replaced.invalid_utf8) << shift;
        EXPECT_EQ(replaced.text.size(), s.size() + 2) << shift;
    }
}

} // namespace
} // namespace orvane::document::utf8
