#pragma once

#include "color.h"
#include "diagnostics.h"
#include "geometry.h"
#include "label_text.h"
#include "sequence_model.h"

#include <mermaid/mermaid.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mermaid {

// A ZenUML text read into the sequence model, plus what ZenUML draws differently: the
// fragment names ("Try", "Loop"...), participant types and colours, and the hidden starter
// that top-level calls come from.
struct ZenumlDiagram {
    SequenceDiagram sequence;
    std::map<std::size_t, std::string> frame_names; // by BlockStart event
    std::vector<std::string> participant_types;     // "Actor", "Database", ... or empty
    std::vector<std::string> stereotypes;           // "<<BFF>>" without brackets
    std::vector<std::optional<Rgba>> colors;
    std::map<std::size_t, std::string> comments; // "// text" lines, by the event they precede
    std::optional<std::size_t> starter;          // the implicit caller, not drawn
};

std::variant<ZenumlDiagram, ParseError> parse_zenuml(std::string_view body, std::size_t offset);

// ZenUML's own sequence layout: narrow participant cards, one 32 px row per statement, bars
// (occurrences) for the time a call runs, fragments with a shaded header, numbered statements.
struct ZenParticipant {
    std::size_t participant = 0;
    Rect box;
    double lifeline_top = 0;
    LabelBlock label;
    bool icon = false; // an icon left of the name
};

struct ZenMessage {
    enum class Kind : std::uint8_t { Sync, Async, Return, Create, SelfCall };
    std::size_t event = 0;
    Kind kind = Kind::Sync;
    Point start;
    Point end; // the arrow's tip; for a self call, where the loop comes back
    LabelBlock text;
    Point text_baseline; // the middle of the text, or its start for a self call
    std::string number;  // "1.2.1"
};

struct ZenOccurrence {
    std::size_t participant = 0;
    Rect box;
};

struct ZenFragment {
    std::size_t event = 0; // the block's start
    Rect box;
    std::string number;
    double condition_baseline = 0;      // 0 without a condition
    std::vector<double> separators;     // y of each section line
    std::vector<double> section_labels; // baseline of each section's text, 0 for none
};

struct ZenComment {
    std::size_t event = 0;
    Point baseline; // the start of the first line
    LabelBlock text;
};

struct ZenDivider {
    std::size_t event = 0;
    double y = 0; // the line, through the middle of the label
    LabelBlock text;
};

struct ZenGroup {
    std::size_t box = 0;
    Rect rect;
};

struct ZenumlLayout {
    std::vector<ZenParticipant> participants;
    std::vector<ZenMessage> messages;
    std::vector<ZenOccurrence> occurrences;
    std::vector<ZenFragment> fragments; // outer ones before the ones nested in them
    std::vector<ZenComment> comments;
    std::vector<ZenDivider> dividers;
    std::vector<ZenGroup> groups;
    double lifeline_bottom = 0;
    Rect content; // everything above, in the coordinates above
};

ZenumlLayout layout_zenuml(const ZenumlDiagram& diagram, double font_size);
std::string dump_zenuml_layout(const ZenumlDiagram& diagram, const ZenumlLayout& layout);

struct Palette;
std::string write_zenuml_svg(const ZenumlDiagram& diagram, const ZenumlLayout& layout,
                             const Palette& palette);

} // namespace mermaid
