/*
 * Builds a font context from OpenType bytes with HarfBuzz and answers glyph queries from it.
 * from_data reads constants, metrics and script-size alternates up front and then freezes the
 * HarfBuzz font, so later queries need no lock. Outlines are the exception: path() turns a glyph
 * into SVG path text on first request, through the draw callbacks below, and caches it under a
 * mutex. Lengths are in font units throughout, because the scale is set to the units per em.
 */
#include "font.h"

#include "embedded_font.h"

#include <charconv>

namespace mathtex {

namespace {

// Rounds half away from zero by way of an integer: -1.236 becomes -124.1, is truncated to -124 and
// written as -1.24. to_chars ignores the locale, so the decimal separator is always a dot.
void append_number(std::string& out, float value) {
    char buffer[32];
    // Outlines are drawn at a scale of one unit per font unit, so coordinates are integral
    // or close to it; two decimals keep curves exact enough and the text short.
    const float rounded =
        static_cast<float>(static_cast<long long>(value * 100.0f + (value < 0 ? -0.5f : 0.5f))) /
        100.0f;
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, rounded);
    // A failed conversion still writes a number, since a missing coordinate would shift all that
    // follow it in the path.
    if (ec == std::errc())
        out.append(buffer, end);
    else
        out += '0';
}

// Writes for example "M10 20". Callers pass a space as the command for the further points of a
// curve; a zero command writes no prefix.
void append_point(std::string& out, char command, float x, float y) {
    if (command)
        out += command;
    append_number(out, x);
    out += ' ';
    append_number(out, y);
}

// For this and the other callbacks, data is the string that path() hands to HarfBuzz. Coordinates
// are written as received, with y pointing up.
void move_to(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
    append_point(*static_cast<std::string*>(data), 'M', x, y);
}
void line_to(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
    append_point(*static_cast<std::string*>(data), 'L', x, y);
}
void quadratic_to(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float cx, float cy, float x,
                  float y, void*) {
    auto& out = *static_cast<std::string*>(data);
    append_point(out, 'Q', cx, cy);
    append_point(out, ' ', x, y);
}
void cubic_to(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x,
              float c2y, float x, float y, void*) {
    auto& out = *static_cast<std::string*>(data);
    append_point(out, 'C', c1x, c1y);
    append_point(out, ' ', c2x, c2y);
    append_point(out, ' ', x, y);
}
void close_path(hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*) {
    *static_cast<std::string*>(data) += 'Z';
}

// The static initialiser runs once even with several threads, and the immutable table is then
// shared by all fonts.
hb_draw_funcs_t* path_funcs() {
    static hb_draw_funcs_t* funcs = [] {
        hb_draw_funcs_t* f = hb_draw_funcs_create();
        hb_draw_funcs_set_move_to_func(f, move_to, nullptr, nullptr);
        hb_draw_funcs_set_line_to_func(f, line_to, nullptr, nullptr);
        hb_draw_funcs_set_quadratic_to_func(f, quadratic_to, nullptr, nullptr);
        hb_draw_funcs_set_cubic_to_func(f, cubic_to, nullptr, nullptr);
        hb_draw_funcs_set_close_path_func(f, close_path, nullptr, nullptr);
        hb_draw_funcs_make_immutable(f);
        return f;
    }();
    return funcs;
}

} // namespace

// Also runs when from_data returns an Error after creating the three objects, as the shared_ptr
// there already owns the context.
FontContext::~FontContext() {
    hb_font_destroy(font_);
    hb_face_destroy(face_);
    hb_blob_destroy(blob_);
}

Result<FontHandle> FontContext::from_data(const unsigned char* data, std::size_t size) {
    if (data == nullptr || size == 0)
        return Error{"the math font was not embedded in this build", 0};
    std::shared_ptr<FontContext> font(new FontContext());
    // Read-only mode refers to the bytes without copying them, so they must outlive the context.
    font->blob_ = hb_blob_create(reinterpret_cast<const char*>(data), static_cast<unsigned>(size),
                                 HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    font->face_ = hb_face_create(font->blob_, 0);
    font->font_ = hb_font_create(font->face_);
    const unsigned upem = hb_face_get_upem(font->face_);
    const unsigned glyph_count = hb_face_get_glyph_count(font->face_);
    // HarfBuzz reports unreadable data not as a failure but as an empty face, hence the check on
    // the counts.
    if (glyph_count == 0 || upem == 0)
        return Error{"the embedded math font cannot be read", 0};
    if (!hb_ot_math_has_data(font->face_))
        return Error{"the embedded font has no MATH table", 0};
    // With the scale equal to the units per em, every position HarfBuzz returns is in font units.
    hb_font_set_scale(font->font_, static_cast<int>(upem), static_cast<int>(upem));
    font->upem_ = static_cast<float>(upem);

    // The bound is the last constant of the enumeration and is included.
    for (int i = 0; i <= HB_OT_MATH_CONSTANT_RADICAL_DEGREE_BOTTOM_RAISE_PERCENT; ++i)
        font->constants_[i] = static_cast<float>(
            hb_ot_math_get_constant(font->font_, static_cast<hb_ot_math_constant_t>(i)));

    font->metrics_.resize(glyph_count);
    for (GlyphId g = 0; g < glyph_count; ++g) {
        GlyphMetrics& m = font->metrics_[g];
        m.advance = static_cast<float>(hb_font_get_glyph_h_advance(font->font_, g));
        hb_glyph_extents_t extents{};
        // HarfBuzz measures height downwards as a negative number: a bearing of 700 and a height
        // of -900 give y_max 700 and y_min -200. Glyphs without extents keep the default box.
        if (hb_font_get_glyph_extents(font->font_, g, &extents)) {
            m.x_min = static_cast<float>(extents.x_bearing);
            m.x_max = static_cast<float>(extents.x_bearing + extents.width);
            m.y_max = static_cast<float>(extents.y_bearing);
            m.y_min = static_cast<float>(extents.y_bearing + extents.height);
        }
        m.italic = static_cast<float>(hb_ot_math_get_glyph_italics_correction(font->font_, g));
        const hb_position_t accent = hb_ot_math_get_glyph_top_accent_attachment(font->font_, g);
        m.top_accent = static_cast<float>(accent);
        // HarfBuzz answers half the advance for glyphs without an attachment point.
        m.has_top_accent = accent != hb_font_get_glyph_h_advance(font->font_, g) / 2;
    }

    // Script-size alternates come from the GSUB 'ssty' feature: the first alternate is for
    // script style and the second, where the font has one, for script-script style.
    font->ssty1_.resize(glyph_count);
    font->ssty2_.resize(glyph_count);
    // Every glyph starts as its own alternate, so script_variant needs no special case for glyphs
    // without one.
    for (GlyphId g = 0; g < glyph_count; ++g)
        font->ssty1_[g] = font->ssty2_[g] = g;
    const hb_tag_t features[] = {HB_TAG('s', 's', 't', 'y'), HB_TAG_NONE};
    hb_set_t* lookups = hb_set_create();
    hb_ot_layout_collect_lookups(font->face_, HB_OT_TAG_GSUB, nullptr, nullptr, features, lookups);
    // The invalid value makes hb_set_next begin with the first element.
    hb_codepoint_t lookup = HB_SET_VALUE_INVALID;
    while (hb_set_next(lookups, &lookup)) {
        for (GlyphId g = 0; g < glyph_count; ++g) {
            hb_codepoint_t alternates[2];
            // Passes the capacity in and receives the number written.
            unsigned count = 2;
            hb_ot_layout_lookup_get_glyph_alternates(font->face_, lookup, g, 0, &count, alternates);
            // Only a glyph that still maps to itself is changed, so the first lookup offering an
            // alternate wins. With a single alternate, both script sizes use it.
            if (count >= 1 && font->ssty1_[g] == g) {
                font->ssty1_[g] = alternates[0];
                font->ssty2_[g] = count >= 2 ? alternates[1] : alternates[0];
            }
        }
    }
    hb_set_destroy(lookups);

    // Read-only from here on, so that several threads may lay out formulas at once.
    hb_font_make_immutable(font->font_);
    // Sized once and not resized afterwards, which keeps the references returned by path() valid.
    font->paths_.resize(glyph_count);
    font->path_ready_.assign(glyph_count, 0);
    return FontHandle(std::move(font));
}

std::optional<GlyphId> FontContext::glyph_for(char32_t cp) const {
    hb_codepoint_t glyph = 0;
    // Glyph 0 is the font's "missing glyph" shape, so it counts as not found.
    if (!hb_font_get_nominal_glyph(font_, cp, &glyph) || glyph == 0)
        return std::nullopt;
    return glyph;
}

// Level 0 is normal size, 1 script, and 2 or more script-script. Unknown glyphs are returned
// unchanged.
GlyphId FontContext::script_variant(GlyphId glyph, int level) const {
    if (glyph >= metrics_.size() || level <= 0)
        return glyph;
    return level == 1 ? ssty1_[glyph] : ssty2_[glyph];
}

const GlyphMetrics& FontContext::metrics(GlyphId glyph) const {
    static const GlyphMetrics none;
    // An id out of range gets default metrics, so callers always receive a valid reference.
    return glyph < metrics_.size() ? metrics_[glyph] : none;
}

std::vector<std::pair<GlyphId, float>> FontContext::variants(GlyphId glyph, bool vertical) const {
    std::vector<std::pair<GlyphId, float>> result;
    hb_ot_math_glyph_variant_t buffer[32];
    unsigned offset = 0;
    // Reads in pages of 32: 40 variants arrive as 32 and then 8. The test for a count of 0 ends
    // the loop even if the total is never reached.
    for (;;) {
        unsigned count = 32;
        const unsigned total = hb_ot_math_get_glyph_variants(
            font_, glyph, vertical ? HB_DIRECTION_BTT : HB_DIRECTION_LTR, offset, &count, buffer);
        for (unsigned i = 0; i < count; ++i)
            result.emplace_back(buffer[i].glyph, static_cast<float>(buffer[i].advance));
        offset += count;
        if (count == 0 || offset >= total)
            break;
    }
    return result;
}

// Pages through the parts as variants() does, 16 at a time. The italic correction belongs to the
// assembly as a whole, and italic may be null.
std::vector<AssemblyPart> FontContext::assembly(GlyphId glyph, bool vertical, float* italic) const {
    std::vector<AssemblyPart> result;
    hb_ot_math_glyph_part_t buffer[16];
    hb_position_t italic_correction = 0;
    unsigned offset = 0;
    for (;;) {
        unsigned count = 16;
        const unsigned total = hb_ot_math_get_glyph_assembly(
            font_, glyph, vertical ? HB_DIRECTION_BTT : HB_DIRECTION_LTR, offset, &count, buffer,
            &italic_correction);
        for (unsigned i = 0; i < count; ++i)
            result.push_back({buffer[i].glyph, static_cast<float>(buffer[i].start_connector_length),
                              static_cast<float>(buffer[i].end_connector_length),
                              static_cast<float>(buffer[i].full_advance),
                              (buffer[i].flags & HB_OT_MATH_GLYPH_PART_FLAG_EXTENDER) != 0});
        offset += count;
        if (count == 0 || offset >= total)
            break;
    }
    if (italic)
        *italic = static_cast<float>(italic_correction);
    return result;
}

float FontContext::min_connector_overlap(bool vertical) const {
    return static_cast<float>(hb_ot_math_get_min_connector_overlap(
        font_, vertical ? HB_DIRECTION_BTT : HB_DIRECTION_LTR));
}

float FontContext::math_kern(GlyphId glyph, hb_ot_math_kern_t corner, float height) const {
    // The height is in font units and loses its fraction in the cast.
    return static_cast<float>(
        hb_ot_math_get_glyph_kerning(font_, glyph, corner, static_cast<hb_position_t>(height)));
}

const std::string& FontContext::path(GlyphId glyph) const {
    static const std::string empty;
    if (glyph >= paths_.size())
        return empty;
    // Covers test, fill and flag together, so two threads cannot draw into the same string. The
    // reference stays usable after unlocking because a finished entry is not written again.
    std::lock_guard lock(path_mutex_);
    if (!path_ready_[glyph]) {
        hb_font_get_glyph_shape(font_, glyph, path_funcs(), &paths_[glyph]);
        path_ready_[glyph] = 1;
    }
    return paths_[glyph];
}

// Each call builds a complete new context, so callers should keep the handle. Without an embedded
// font the null pointer turns into an Error in from_data.
Result<FontHandle> load_math_font() {
    return FontContext::from_data(detail::embedded_font_data(), detail::embedded_font_size());
}

} // namespace mathtex
