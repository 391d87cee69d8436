// Layout dumps of the corpus compared with checked-in files, so a layout change shows up as a
// reviewed diff. MERMAID_REBASELINE=1 (see ./rebaseline) rewrites the files instead.
#include "flowchart_layout.h"
#include "flowchart_parser.h"
#include "sequence_layout.h"
#include "sequence_parser.h"
#include "source_preamble.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>

namespace mermaid {
namespace {

// Turns a diagram source into the text kept in its .layout file. Failures come back as "error:
// ..." text instead of stopping the test, so they show up as a difference from the stored dump.
// Any keyword other than sequenceDiagram goes to the flowchart parser.
std::string dump(const std::string& text) {
    Preamble p = read_preamble(text);
    if (p.keyword == "sequenceDiagram") {
        auto parsed = parse_sequence(p.body, p.keyword_offset);
        if (auto* error = std::get_if<ParseError>(&parsed))
            return "error: " + error->what;
        const auto& diagram = std::get<SequenceDiagram>(parsed);
        auto laid = layout_sequence(diagram, 16);
        // Laying out a sequence can fail even after a clean parse, so its result needs a check of
        // its own before std::get.
        if (auto* error = std::get_if<ParseError>(&laid))
            return "error: " + error->what;
        return dump_sequence_layout(diagram, std::get<SequenceLayout>(laid));
    }
    auto parsed = parse_flowchart(p.body, p.keyword_offset);
    if (auto* error = std::get_if<ParseError>(&parsed))
        return "error: " + error->what;
    const auto& chart = std::get<Flowchart>(parsed);
    auto laid = layout_flowchart(chart, default_layout_options(), 16);
    // A failed flowchart layout carries no message, unlike the sequence one, so a fixed text
    // stands for it.
    if (!laid)
        return "error: no layout";
    return dump_flowchart_layout(chart, *laid);
}

class LayoutDump : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(LayoutDump, MatchesTheCheckedInDump) {
    const std::filesystem::path& source = GetParam();
    std::filesystem::path expected_path = source;
    // The dump lies beside its source under the same stem, so a.mmd is compared with a.layout.
    expected_path.replace_extension(".layout");
    std::string actual = dump(testing::read_file(source));
    // getenv() returns null for an unset variable, hence the test before the dereference. Only the
    // first character counts: "1" rewrites the file, while "0" or an empty value compares as
    // usual.
    if (const char* rebaseline = std::getenv("MERMAID_REBASELINE");
        rebaseline && *rebaseline == '1') {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the skip. Binary mode keeps line ends as they are on every platform. The skip then
        // leaves the test, since comparing the file with what was just written would always pass.
        std::ofstream(expected_path, std::ios::binary) << actual;
        GTEST_SKIP() << "rewrote " << expected_path;
    }
    ASSERT_TRUE(std::filesystem::exists(expected_path))
        << expected_path << " is missing; run libs/mermaid/tests/rebaseline";
    EXPECT_EQ(actual, testing::read_file(expected_path)) << "for " << source;
}

// The lambda is called on the spot to build the list: flowcharts first, then sequence diagrams,
// less every file with "-large" anywhere in its name.
INSTANTIATE_TEST_SUITE_P(Corpus, LayoutDump, ::testing::ValuesIn([] {
                             // Flowcharts and sequence diagrams; other types dump elsewhere.
                             auto files = testing::corpus("flowchart");
                             auto sequences = testing::corpus("sequence");
                             files.insert(files.end(), sequences.begin(), sequences.end());
                             // The large generated diagrams are for the benchmark.
                             std::erase_if(files, [](const auto& path) {
                                 return path.filename().string().find("-large") !=
                                        std::string::npos;
                             });
                             return files;
                         }()),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "flowchart-a" becomes "flowchart_a". Names must also be unique, so
                             // two stems must not differ in punctuation alone. The cast matters
                             // because isalnum() is undefined for negative char values.
                             std::string name = info.param.stem().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
} // namespace mermaid
