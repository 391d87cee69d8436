#pragma once
// FontContext: the math font as the layout sees it. Glyph metrics and the MATH constants are
// read once at load; outlines are turned into SVG path data on first use and kept.
#include <mathtex/mathtex.h>

#include <hb-ot.h>
#include <hb.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace mathtex {

using GlyphId = std::uint32_t;

struct GlyphMetrics {
    float advance = 0; // all in font units
    float x_min = 0, x_max = 0, y_min = 0, y_max = 0;
    float italic = 0;
    float top_accent = 0; // attachment point along x
    bool has_top_accent = false;
};

// One piece of an extensible glyph assembly, in the order the font lists them.
struct AssemblyPart {
    GlyphId glyph;
    float start_connector, end_connector, full_advance; // font units
    bool extender;
};

class FontContext {
public:
    ~FontContext();
    FontContext(const FontContext&) = delete;
    FontContext& operator=(const FontContext&) = delete;

    static Result<FontHandle> from_data(const unsigned char* data, std::size_t size);

    float units_per_em() const { return upem_; }
    // A MATH constant in font units (percentages as plain numbers).
    float constant(hb_ot_math_constant_t which) const { return constants_[which]; }

    std::optional<GlyphId> glyph_for(char32_t cp) const;
    // The ssty alternate for script (level 1) or script-script (level 2) size, or the glyph.
    GlyphId script_variant(GlyphId glyph, int level) const;
    const GlyphMetrics& metrics(GlyphId glyph) const;

    // Larger forms of a glyph for stretching (vertical or horizontal), smallest first,
    // with their advance along that direction.
    std::vector<std::pair<GlyphId, float>> variants(GlyphId glyph, bool vertical) const;
    std::vector<AssemblyPart> assembly(GlyphId glyph, bool vertical, float* italic) const;
    float min_connector_overlap(bool vertical) const;
    // The math kern at a glyph's corner at a height (font units): how far a script at that
    // height may move in (negative) or must move out.
    float math_kern(GlyphId glyph, hb_ot_math_kern_t corner, float height) const;

    // SVG path data of the glyph's outline in font units, y up.
    const std::string& path(GlyphId glyph) const;

private:
    FontContext() = default;

    hb_blob_t* blob_ = nullptr;
    hb_face_t* face_ = nullptr;
    hb_font_t* font_ = nullptr;
    float upem_ = 1000;
    float constants_[HB_OT_MATH_CONSTANT_RADICAL_DEGREE_BOTTOM_RAISE_PERCENT + 1] = {};
    std::vector<GlyphMetrics> metrics_;
    std::vector<GlyphId> ssty1_, ssty2_;

    mutable std::mutex path_mutex_;
    mutable std::vector<std::string> paths_;
    mutable std::vector<std::uint8_t> path_ready_;
};

} // namespace mathtex
