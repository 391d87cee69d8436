#pragma once

#include "color.h"
#include "diagnostics.h"
#include "sequence_layout.h"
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
    std::optional<std::size_t> starter; // the implicit caller, not drawn
};

std::variant<ZenumlDiagram, ParseError> parse_zenuml(std::string_view body, std::size_t offset);

struct Palette;
std::string write_zenuml_svg(const ZenumlDiagram& diagram, const SequenceLayout& layout,
                             const Palette& palette);

} // namespace mermaid
