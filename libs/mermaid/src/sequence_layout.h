#pragma once

#include "geometry.h"
#include "label_text.h"
#include "sequence_model.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace mermaid {

struct Palette;
struct ParseError;

struct PlacedActor {
    std::size_t participant = 0;
    Rect top;
    std::optional<Rect> bottom; // at the foot, or where the actor is destroyed
    double lifeline_top = 0;
    double lifeline_bottom = 0;
    bool destroyed = false;
    LabelBlock label;
};

struct PlacedMessage {
    std::size_t event = 0;
    Point start;
    Point end;
    bool self = false;
    LabelBlock text;
    Point text_center;
};

struct PlacedNote {
    std::size_t event = 0;
    Rect box;
    LabelBlock text;
};

struct PlacedActivation {
    std::size_t participant = 0;
    Rect box;
};

struct PlacedFrame {
    std::size_t event = 0; // the block's start
    BlockKind kind = BlockKind::Loop;
    Rect box;
    LabelBlock title;                  // "[condition]"
    std::vector<double> section_lines; // y of each else/and/option line
    std::vector<LabelBlock> section_titles;
};

struct PlacedGroupBox {
    std::size_t box = 0;
    Rect rect;
    LabelBlock title;
};

struct SequenceLayout {
    std::vector<PlacedActor> actors;
    std::vector<PlacedMessage> messages;
    std::vector<PlacedNote> notes;
    std::vector<PlacedActivation> activations;
    std::vector<PlacedFrame> frames; // outer frames before the ones nested in them
    std::vector<PlacedGroupBox> boxes;
    LabelBlock title;
    Rect bounds;
};

// Places actors, messages, notes, activations and block frames as Mermaid does: columns that
// widen for long messages, one row per statement. Fails on deactivating an inactive actor.
std::variant<SequenceLayout, ParseError> layout_sequence(const SequenceDiagram& diagram,
                                                         double font_size);

std::string dump_sequence_layout(const SequenceDiagram& diagram, const SequenceLayout& layout);

std::string write_sequence_svg(const SequenceDiagram& diagram, const SequenceLayout& layout,
                               const Palette& palette);

} // namespace mermaid
