#pragma once

#include "color.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mermaid {

enum class ParticipantKind : std::uint8_t { Participant, Actor };

struct Participant {
    std::string id;
    std::string label;
    ParticipantKind kind = ParticipantKind::Participant;
    int box = -1;                            // index into SequenceDiagram::boxes
    std::optional<std::size_t> created_by;   // event index of the message that creates it
    std::optional<std::size_t> destroyed_by; // event index of the message that destroys it
};

enum class LineStyle : std::uint8_t { Solid, Dotted };
enum class ArrowHead : std::uint8_t { None, Filled, Cross, Open };

struct Message {
    std::size_t from = 0;
    std::size_t to = 0;
    std::string text;
    LineStyle line = LineStyle::Solid;
    ArrowHead head = ArrowHead::Filled;
    bool both_ends = false; // <<->>
    bool activate_target = false;
    bool deactivate_source = false;
    std::optional<int> number; // autonumber
    bool wrap = false;         // text wrapped to an actor's width
};

enum class NotePlacement : std::uint8_t { LeftOf, RightOf, Over };

struct Note {
    NotePlacement placement = NotePlacement::Over;
    std::size_t first = 0;
    std::size_t last = 0; // == first for one participant
    std::string text;
    bool wrap = false;
};

enum class BlockKind : std::uint8_t { Loop, Alt, Opt, Par, Critical, Break, Rect };

struct SequenceEvent {
    enum class Kind : std::uint8_t {
        Message,
        Note,
        Activate,
        Deactivate,
        BlockStart,
        BlockSection, // else, and, option
        BlockEnd,
    };
    Kind kind = Kind::Message;
    Message message;
    Note note;
    std::size_t participant = 0; // for activate and deactivate
    BlockKind block = BlockKind::Loop;
    std::string text;         // block or section label
    std::optional<Rgba> fill; // rect colour
    int line = 0;
};

struct ParticipantBox {
    std::string title;
    std::optional<Rgba> fill;
    std::vector<std::size_t> participants;
};

struct SequenceDiagram {
    std::vector<Participant> participants;
    std::vector<SequenceEvent> events;
    std::vector<ParticipantBox> boxes;
    std::optional<std::string> title;
    bool mirror_actors = true; // actor boxes at the foot as well as at the top
    bool wrap = false;         // the default for texts without a wrap:/nowrap: prefix
};

} // namespace mermaid
