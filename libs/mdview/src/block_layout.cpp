/*
 * Turns one item of a Markdown document into a laid-out block of positioned text boxes, code
 * lines, fills, list markers and elements, then answers hit tests and paints from that record.
 * layout_item picks a path by item kind: inline runs and plain text become QTextLayout boxes, code
 * becomes line starts whose text is shaped on demand, and nodes claimed by a plugin become
 * elements. Boxes carry a table from UTF-16 units back to shown bytes, which selection, caret,
 * link and word queries share with painting. A table's columns must be measured with measure_table
 * before its rows are laid out. Coordinates are relative to the item's top left corner, with the
 * gap above it included, and horizontal scrolling is applied when querying and painting.
 */
#include "block_layout.h"

#include "image_cache.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace mdview {
namespace {

// A no-break space gives QTextLayout a glyph whose advance can be stretched with letter spacing,
// so an object takes part in wrapping and cursor positions like a character while drawing nothing
// itself.
constexpr char16_t kPlaceholder = 0x00A0; // carries an inline object's width
// QTextLayout breaks a line at U+2028 but not at a line feed, so TextBuilder swaps one for the
// other to keep hard breaks inside a single layout.
constexpr char16_t kLineBreak = 0x2028;
constexpr char16_t kEllipsis = 0x2026;

// A text box shapes at most this many bytes: a longer code line or table cell shows its start
// and an ellipsis that stands for the rest (selection and copy still take the whole text).
constexpr std::size_t kMaxBoxBytes = 8 * 1024;
static_assert(kMaxBoxBytes >= 2 * kParagraphPieceBytes, "paragraph pieces are never cut");

// The length of the longest prefix of `text` that keeps within `limit` bytes without cutting a
// UTF-8 character.
std::size_t utf8_prefix(std::string_view text, std::size_t limit) {
    if (text.size() <= limit)
        return text.size();
    // text[cut] is readable because the text is longer than the limit. Stepping back over
    // continuation bytes lands on a lead byte: for "a€" (61 E2 82 AC) with limit 2, byte 2 is a
    // continuation and byte 1 is not, so the prefix is 1 byte long.
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

// Appends UTF-8 text to a layout text, recording the shown byte of every UTF-16 unit.
struct TextBuilder {
    QString text;
    // Holds one entry per UTF-16 unit of text, as an offset from the box's first shown byte. The
    // box builders add a closing entry for the end of the text before handing the table over. The
    // offsets must not decrease, since TextBox::unit_of searches them by bisection.
    std::vector<std::uint32_t> unit_byte;
    QList<QTextLayout::FormatRange> formats;

    // Decodes by hand instead of through QString::fromUtf8 because the byte position of each unit
    // is needed. A byte that starts no complete sequence becomes U+FFFD and consumes one byte, so
    // the loop still advances. byte_start is relative to the box, not to the document.
    void append(std::string_view utf8, std::uint32_t byte_start, bool keep_tabs) {
        std::size_t i = 0;
        while (i < utf8.size()) {
            const auto c = static_cast<unsigned char>(utf8[i]);
            std::uint32_t cp = 0xFFFD;
            std::size_t n = 1;
            if (c < 0x80) {
                cp = c;
            } else if ((c >> 5) == 0x6 && i + 1 < utf8.size()) {
                cp = ((c & 0x1Fu) << 6) | (utf8[i + 1] & 0x3F);
                n = 2;
            } else if ((c >> 4) == 0xE && i + 2 < utf8.size()) {
                cp = ((c & 0x0Fu) << 12) | ((utf8[i + 1] & 0x3Fu) << 6) | (utf8[i + 2] & 0x3F);
                n = 3;
            } else if ((c >> 3) == 0x1E && i + 3 < utf8.size()) {
                cp = ((c & 0x07u) << 18) | ((utf8[i + 1] & 0x3Fu) << 12) |
                     ((utf8[i + 2] & 0x3Fu) << 6) | (utf8[i + 3] & 0x3F);
                n = 4;
            }
            const auto at = byte_start + std::uint32_t(i);
            // These replacements are one unit for one byte, so the unit table stays in step with
            // the text. Tabs survive where the box sets tab stops or preserves layout; in running
            // text they shrink to a space.
            if (cp == '\n') {
                cp = kLineBreak;
            } else if (cp == '\t' && !keep_tabs) {
                cp = ' ';
            } else if (cp == '\r') {
                cp = ' ';
            }
            // A character beyond U+FFFF takes two units that both point at its first byte. U+1F600
            // at byte 5 gives the entries 5 and 5, and the character after it starts at 9.
            if (cp >= 0x10000) {
                text.append(QChar(QChar::highSurrogate(cp)));
                text.append(QChar(QChar::lowSurrogate(cp)));
                unit_byte.push_back(at);
                unit_byte.push_back(at);
            } else {
                text.append(QChar(char16_t(cp)));
                unit_byte.push_back(at);
            }
            i += n;
        }
    }

    // Marks text left out after the shown start of an over-long box; the mark stands for the
    // bytes up to `end`.
    void ellipsis(std::uint32_t at, QTextCharFormat format) {
        // The mark's own entry is the first byte left out, and the closing entry added afterwards
        // is the end of the full text. A selection that runs past the mark therefore covers the
        // hidden bytes too.
        const int start = int(text.size());
        text.append(QChar(kEllipsis));
        unit_byte.push_back(at);
        formats.push_back({start, 1, std::move(format)});
    }

    void format(int start, QTextCharFormat format) {
        // An empty run leaves no format behind, since a zero-length range would style nothing.
        if (int(text.size()) > start) {
            formats.push_back({start, int(text.size()) - start, std::move(format)});
        }
    }
};

QColor color(ui::ColorName name) {
    return ui::theme().color(name);
}

// How a box is shaped. lay_lines does not read line_factor: layout_item multiplies it by the font
// size for paragraphs and headings, while the other boxes are given their line pitch directly.
struct BoxStyle {
    QFont font;
    ui::ColorName color = ui::ColorName::Foreground;
    float line_factor = 1.5f;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool wrap = true;
    bool keep_tabs = false;
};

QTextCharFormat run_format(std::uint16_t bits, const BoxStyle& style, const ViewMetrics& m) {
    QTextCharFormat f;
    QFont font = style.font;
    // The code font replaces the base font before weight, slant and strike are added, so bold code
    // is both monospace and bold; in the other order the switch would drop them. Code is set at
    // 0.85 of the surrounding size: 16 px gives 13.6, rounded to 14.
    if (bits & format::Code) {
        font = m.mono;
        font.setPixelSize(std::max(1, int(std::lround(style.font.pixelSize() * 0.85))));
    }
    if (bits & format::Strong)
        font.setWeight(QFont::Bold);
    if (bits & format::Emphasis)
        font.setItalic(true);
    if (bits & format::Strikethrough)
        font.setStrikeOut(true);
    f.setFont(font, QTextCharFormat::FontPropertiesAll);
    // A link inside raw HTML takes the link colour, as the link test comes first. Runs with
    // neither bit get no foreground and inherit the pen that paint_box sets from the box's colour.
    if (bits & (format::Link | format::Autolink)) {
        f.setForeground(color(ui::ColorName::Link));
    } else if (bits & format::RawHtml) {
        f.setForeground(color(ui::ColorName::MutedForeground));
    }
    return f;
}

// Accepts file URLs and rooted paths, plus drive paths such as "C:/a.png" on Windows. Other
// targets, for example a web address or the relative "img/a.png", give false, and the caller then
// frames the alt text. The path is written only when the answer is true.
bool is_local_image(const std::string& target, QString& path) {
    const QString t = QString::fromStdString(target);
    if (t.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(t);
        if (!url.isLocalFile())
            return false;
        path = url.toLocalFile();
        return true;
    }
#ifdef Q_OS_WIN
    if (t.size() > 2 && t[1] == QLatin1Char(':') && (t[2] == '/' || t[2] == '\\')) {
        path = t;
        return true;
    }
#endif
    if (t.startsWith(QLatin1Char('/'))) {
        path = t;
        return true;
    }
    return false;
}

// Lays the lines of a box out in `width`, placing inline objects on the baseline; returns the
// height.
float lay_lines(TextBox& box, float width, float line_pitch, bool wrap) {
    QTextLayout& layout = *box.layout;
    // Clearing the old lines lets the same box be laid out again at another width. The entries
    // pushed below match the layout's lines by index, which the painting and hit-test code relies
    // on.
    box.lines.clear();
    float y = 0;
    layout.beginLayout();
    std::size_t object = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Without wrapping the line gets a width far beyond real content, so hard breaks alone can
        // end it. With wrapping the width is held to at least 1 px.
        line.setLineWidth(wrap ? std::max(1.0f, width) : 1e7f);
        float ascent = float(line.ascent());
        float descent = float(line.descent());
        const int end = line.textStart() + line.textLength();
        // Objects are stored in ascending unit order, so one index moving forward finds those on
        // each line. An object raises the ascent by its part above the baseline and the descent by
        // its depth, which makes the line grow around a tall formula or picture.
        while (object < box.objects.size() && box.objects[object].unit < end) {
            const InlineObject& o = box.objects[object];
            ascent = std::max(ascent, float(o.size.height()) - o.depth);
            descent = std::max(descent, o.depth);
            ++object;
        }
        const float natural = ascent + descent;
        const float pitch = std::max(natural, line_pitch);
        // The spare height of a line is split evenly above and below its content. With ascent 12,
        // descent 4 and a pitch of 24, 8 px are spare and the baseline sits at y + 4 + 12 = y +
        // 16.
        const float baseline = y + (pitch - natural) / 2 + ascent;
        // QTextLine is placed by its top, so its own ascent is subtracted and not the enlarged
        // one; otherwise text beside a tall object would rise off the shared baseline.
        line.setPosition(QPointF(0, baseline - line.ascent()));
        box.lines.push_back({y, pitch, baseline});
        y += pitch;
    }
    layout.endLayout();
    box.height = y;
    return y;
}

// Builds a text box from inline runs. Formulas go to the inline matchers, local images become
// pictures and other images frame their alt text.
TextBox build_runs_box(const Document& doc, ShownRange slice, std::span<const InlineRun> runs,
                       const BoxStyle& style, const LayoutRequest& req, bool& has_elements) {
    const ViewMetrics& m = *req.metrics;
    TextBuilder builder;
    TextBox box;
    box.shown_start = slice.start;
    box.color = style.color;
    const QFontMetricsF placeholder_metrics(style.font);
    const float placeholder_advance =
        float(placeholder_metrics.horizontalAdvance(QChar(kPlaceholder)));
    const std::string& shown = doc.shown_text();
    // Offsets are taken from the slice start so that they fit 32 bits however far into the
    // document the box lies.
    auto rel = [&](std::uint64_t at) { return std::uint32_t(at - slice.start); };
    // The uncut end is kept because slice.end is shortened to the box limit below. It decides
    // whether an ellipsis is needed and becomes the closing entry of the unit table.
    const std::uint64_t full_end = slice.end;
    slice.end = slice.start +
                utf8_prefix(std::string_view(shown).substr(slice.start, slice.end - slice.start),
                            kMaxBoxBytes);

    auto add_object = [&](std::uint32_t byte, InlineObject object, const QTextCharFormat& base) {
        const int unit = int(builder.text.size());
        builder.text.append(QChar(kPlaceholder));
        builder.unit_byte.push_back(byte);
        QTextCharFormat f = base;
        QFont font = style.font;
        // Letter spacing is added after the glyph's advance, so the two together give the object's
        // width: a 40 px formula over a 4 px space needs 36 px. An object narrower than the space
        // gets no spacing and takes the space's width. The advance was measured in style.font,
        // which is why that font is set here.
        font.setLetterSpacing(QFont::AbsoluteSpacing,
                              std::max(0.0, object.size.width() - placeholder_advance));
        f.setFont(font, QTextCharFormat::FontPropertiesAll);
        builder.formats.push_back({unit, 1, f});
        object.unit = unit;
        box.objects.push_back(std::move(object));
    };

    // Inline code keeps 0.4 em of its own size clear at each side: a placeholder as wide as
    // that, standing for the run's edge.
    const float code_px = float(std::max(1, int(std::lround(style.font.pixelSize() * 0.85))));
    const float code_pad = code_px * 0.4f;
    auto add_code_pad = [&](std::uint32_t byte) {
        const int unit = int(builder.text.size());
        builder.text.append(QChar(kPlaceholder));
        // The opening pad shares its byte with the first code character and the closing pad with
        // whatever follows the run. unit_of picks the last unit with a given byte, so a caret at
        // the start of the code lands inside the opening pad and one at its end lands after the
        // closing pad.
        builder.unit_byte.push_back(byte);
        QTextCharFormat f;
        QFont font = style.font;
        // The spacing may be negative here, so the pad keeps its width even when the space glyph
        // is wider. For 14 px code the pad is 5.6 px, and a 4 px space leaves 1.6 px to add.
        font.setLetterSpacing(QFont::AbsoluteSpacing, code_pad - placeholder_advance);
        f.setFont(font, QTextCharFormat::FontPropertiesAll);
        builder.formats.push_back({unit, 1, f});
    };

    // The cursor is the shown byte up to which text is already in the builder. Text between runs
    // belongs to no run and is added unformatted when the next run starts after the cursor; what
    // follows the last run is added after the loop.
    std::uint64_t cursor = slice.start;
    // Runs are in shown order; a piece of a long paragraph starts at the first run it shows.
    const auto first = std::partition_point(runs.begin(), runs.end(), [&](const InlineRun& run) {
        return run.shown_end <= slice.start;
    });
    for (std::size_t r = std::size_t(first - runs.begin()); r < runs.size(); ++r) {
        InlineRun run = runs[r];
        if (run.shown_start >= slice.end)
            break;
        if (run.shown_end <= cursor)
            continue;
        // With a slice of 100 to 200, a run of 90 to 120 becomes 100 to 120. Changing the kind to
        // text and dropping the image bit keeps half a formula away from the matchers and half an
        // alt text from turning into the whole picture. The link is kept, so the visible part can
        // still be clicked.
        if (run.shown_start < cursor || run.shown_end > slice.end) {
            // A run cut by a piece boundary shows its part as plain formatted text.
            run.shown_start = std::uint32_t(std::max<std::uint64_t>(run.shown_start, cursor));
            run.shown_end = std::uint32_t(std::min<std::uint64_t>(run.shown_end, slice.end));
            run.kind = RunKind::Text;
            run.format &= std::uint16_t(~format::Image);
        }
        if (run.shown_start > cursor) {
            builder.append(std::string_view(shown).substr(cursor, run.shown_start - cursor),
                           rel(cursor), style.keep_tabs);
        }
        const std::string_view text =
            std::string_view(shown).substr(run.shown_start, run.shown_end - run.shown_start);
        const QTextCharFormat f = run_format(run.format, style, m);
        const int start = int(builder.text.size());
        bool placed = false;
        // The first matcher that answers ends the search, even if its renderer is absent or
        // declines. The run then falls through to the text branch below, which shows the formula's
        // source in monospace.
        if (run.kind == RunKind::Math && req.registry && !req.registry->inline_matchers.empty()) {
            ParsedNode node{NodeKind::InlineMath, std::nullopt, std::string(text)};
            for (const Matcher& matcher : req.registry->inline_matchers) {
                if (!matcher)
                    continue;
                std::optional<CustomNode> custom = matcher(node);
                if (!custom)
                    continue;
                auto renderer = req.registry->inline_renderers.find(custom->name);
                if (renderer != req.registry->inline_renderers.end() && renderer->second) {
                    InlineContext context{float(style.font.pixelSize())};
                    std::optional<InlineElement> element = renderer->second(*custom, context);
                    if (element && element->element) {
                        InlineObject object;
                        object.element = element->element;
                        object.size = element->element->measure(std::max(1.0f, req.width));
                        // Keeping the depth between zero and the height means the part above the
                        // baseline cannot be negative when lay_lines and the painting code
                        // subtract one from the other.
                        object.depth =
                            std::clamp(element->depth, 0.0f, float(object.size.height()));
                        add_object(rel(run.shown_start), std::move(object), f);
                        builder.unit_byte.back() = rel(run.shown_start);
                        has_elements = true;
                        placed = true;
                    }
                }
                break;
            }
        }
        if (!placed && (run.format & format::Image) && run.link != kNone &&
            run.link < doc.links().size()) {
            // The alt text of one image may span several runs.
            std::size_t last = r;
            // Formatted alt text is split into runs that share the image bit and the link index.
            // Gathering them first lets one picture or one frame replace the whole group.
            while (last + 1 < runs.size() && (runs[last + 1].format & format::Image) &&
                   runs[last + 1].link == run.link) {
                ++last;
            }
            QString path;
            if (is_local_image(doc.links()[run.link].target, path)) {
                QImage image = load_local_image(path);
                if (!image.isNull()) {
                    InlineObject object;
                    QSizeF size = image.deviceIndependentSize();
                    const float limit = std::max(1.0f, req.width);
                    // Pictures are scaled down to the width but not enlarged, with their
                    // proportions kept: 800 by 400 in a width of 600 is scaled by 0.75 to 600 by
                    // 300.
                    if (size.width() > limit)
                        size *= limit / size.width();
                    object.image = std::move(image);
                    object.size = size;
                    add_object(rel(run.shown_start), std::move(object), f);
                    // Moving both the cursor and the run index past the group keeps the alt text
                    // from being added again, either as later runs or as text between runs.
                    cursor = runs[last].shown_end;
                    // The picture stands for the whole alt text.
                    builder.unit_byte.back() = rel(run.shown_start);
                    r = last;
                    continue;
                }
            }
            const int frame_start = int(builder.text.size());
            for (std::size_t k = r; k <= last; ++k) {
                const InlineRun& part = runs[k];
                // Parts that begin before the cursor are already in the box and would otherwise
                // appear twice.
                if (part.shown_start < cursor)
                    continue;
                const int s = int(builder.text.size());
                builder.append(std::string_view(shown).substr(part.shown_start,
                                                              part.shown_end - part.shown_start),
                               rel(part.shown_start), style.keep_tabs);
                QTextCharFormat pf = run_format(part.format, style, m);
                pf.setForeground(color(ui::ColorName::MutedForeground));
                builder.format(s, pf);
                cursor = part.shown_end;
            }
            box.frames.push_back({frame_start, int(builder.text.size()), run.link});
            r = last;
            continue;
        }
        if (!placed) {
            const bool code = (run.format & format::Code) && run.kind == RunKind::Text;
            if (code)
                add_code_pad(rel(run.shown_start));
            const int text_start = int(builder.text.size());
            builder.append(text, rel(run.shown_start), style.keep_tabs);
            QTextCharFormat tf = f;
            if (run.kind == RunKind::Math) {
                QFont font = m.mono;
                font.setPixelSize(std::max(1, int(std::lround(style.font.pixelSize() * 0.9))));
                tf.setFont(font, QTextCharFormat::FontPropertiesAll);
            }
            builder.format(text_start, tf);
            if (code) {
                add_code_pad(rel(run.shown_end));
                const int end = int(builder.text.size());
                // The variable start was taken before the opening pad, so it equals the previous
                // span's end when two code runs touch. Code that is partly bold thus gets one
                // continuous tint: a span of units 3 to 9 followed by a run of 9 to 14 becomes 3
                // to 14.
                if (!box.code_spans.empty() && box.code_spans.back().end == start)
                    box.code_spans.back().end = end;
                else
                    box.code_spans.push_back({start, end, kNone});
                // The first code run sets the tint's height for the whole box, with 0.2 of the
                // code size added above and below. Zero means not yet set.
                if (box.code_ascent == 0) {
                    const QFontMetricsF fm(tf.font());
                    box.code_ascent = float(fm.ascent()) + code_px * 0.2f;
                    box.code_descent = float(fm.descent()) + code_px * 0.2f;
                }
            }
        }
        if ((run.format & format::Link) && run.link != kNone) {
            const int end = int(builder.text.size());
            // Formatting inside a link splits it into several runs. Joining neighbours with the
            // same index gives the focus ring one span to outline instead of separate pieces.
            if (!box.links.empty() && box.links.back().link == run.link &&
                box.links.back().end == start) {
                box.links.back().end = end;
            } else {
                box.links.push_back({start, end, run.link});
            }
        }
        cursor = run.shown_end;
    }
    if (cursor < slice.end) {
        builder.append(std::string_view(shown).substr(cursor, slice.end - cursor), rel(cursor),
                       style.keep_tabs);
    }
    if (slice.end < full_end) {
        QTextCharFormat muted;
        muted.setForeground(color(ui::ColorName::MutedForeground));
        builder.ellipsis(rel(slice.end), muted);
    }
    // This closing entry is the real end of the range, even after an ellipsis, so a selection or
    // caret at the end of the box maps to the end of the full text.
    builder.unit_byte.push_back(rel(full_end));

    box.layout = std::make_unique<QTextLayout>(builder.text, style.font);
    QTextOption option;
    option.setWrapMode(style.wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                  : QTextOption::NoWrap);
    option.setAlignment(style.alignment);
    box.layout->setTextOption(option);
    box.layout->setFormats(builder.formats);
    // Keeps the shaped glyphs in the layout, since painting, caret and hit tests ask for them
    // repeatedly.
    box.layout->setCacheEnabled(true);
    box.unit_byte = std::move(builder.unit_byte);
    return box;
}

TextBox build_plain_box(std::string_view text, std::uint64_t shown_start, const BoxStyle& style) {
    TextBuilder builder;
    const std::size_t kept = utf8_prefix(text, kMaxBoxBytes);
    // Text without inline runs starts at offset 0 of its box. The same builder serves single code
    // lines, the source of a formula that no plugin draws, raw HTML and front matter.
    builder.append(text.substr(0, kept), 0, style.keep_tabs);
    if (kept < text.size()) {
        QTextCharFormat muted;
        muted.setForeground(color(ui::ColorName::MutedForeground));
        builder.ellipsis(std::uint32_t(kept), muted);
    }
    builder.unit_byte.push_back(std::uint32_t(text.size()));
    TextBox box;
    box.shown_start = shown_start;
    box.color = style.color;
    box.layout = std::make_unique<QTextLayout>(builder.text, style.font);
    QTextOption option;
    option.setWrapMode(style.wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                  : QTextOption::NoWrap);
    option.setAlignment(style.alignment);
    if (style.keep_tabs) {
        // Tab stops lie four spaces apart. code_columns counts a full four columns for a tab
        // wherever it falls, so its width is no smaller than the tab needs: in "a", tab, "b" the
        // text ends at column 5 and the count is 6.
        option.setTabStopDistance(QFontMetricsF(style.font).horizontalAdvance(QLatin1Char(' ')) *
                                  4);
    }
    box.layout->setTextOption(option);
    box.layout->setFormats(builder.formats);
    box.layout->setCacheEnabled(true);
    box.unit_byte = std::move(builder.unit_byte);
    return box;
}

// Display width of a line of code in monospace advances (wide characters count twice).
float code_columns(std::string_view line) {
    // A width estimate that needs no shaping, so long code blocks and big tables stay cheap. The
    // lead byte alone decides the width and the step: "a", a tab and one Chinese character give 1
    // + 4 + 2 = 7. Three-byte signs that are in fact narrow also count as two, so the estimate
    // leans wide.
    float columns = 0;
    for (std::size_t i = 0; i < line.size();) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c < 0x80) {
            columns += c == '\t' ? 4 : 1;
            ++i;
        } else if (c >= 0xE0) {
            columns += 2; // CJK and other wide scripts live in three- and four-byte forms
            i += c >= 0xF0 ? 4 : 3;
        } else {
            columns += 1;
            i += 2;
        }
    }
    return columns;
}

// Containers that enclose the item, outermost first (bounded walk up the parents).
std::vector<std::uint32_t> container_chain(const Document& doc, std::uint32_t block) {
    std::vector<std::uint32_t> chain;
    const auto blocks = doc.blocks();
    // A block that is itself a container opens its own chain, as with a list item that has no
    // content. Otherwise the walk begins at the parent.
    std::uint32_t p = is_container(blocks[block].kind) ? block : blocks[block].parent;
    while (p != kNone && p < blocks.size()) {
        chain.push_back(p);
        p = blocks[p].parent;
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

void add_decorations(LaidBlock& out, const LayoutRequest& req, float baseline) {
    const Document& doc = *req.document;
    const ViewMetrics& m = *req.metrics;
    const Item& item = (*req.items)[req.index];
    const auto blocks = doc.blocks();
    const std::vector<std::uint32_t> chain = container_chain(doc, item.block);
    const Item* previous = req.index > 0 ? &(*req.items)[req.index - 1] : nullptr;
    // Containers whose left edge would fall beyond the content are left out, so deep nesting does
    // not draw bars or markers over the text.
    const float limit = out.content_x;
    float x = 0;
    int list_level = 0;
    for (std::uint32_t c : chain) {
        const Block& container = blocks[c];
        if (x > limit)
            break;
        if (container.kind == BlockKind::BlockQuote) {
            // When the item before this one lies in the same quote, the bar starts at the item's
            // top and bridges the gap; otherwise it starts below the gap. For a quote at block 4
            // with subtree end 8, a previous item at block 5 continues the bar and one at block 3
            // does not.
            const bool continues =
                previous && previous->block > c && previous->block < container.subtree_end;
            out.bars.push_back({x, continues ? 0.0f : out.gap});
            x += m.quote_indent;
        } else if (container.kind == BlockKind::ListItem) {
            // The marker shows on the item's first line only.
            const bool opens_here = c >= item.scan_from && c <= item.block;
            if (opens_here && item.row == 0) {
                Marker marker;
                marker.right = x + m.list_indent - m.text_px * 0.4f;
                const Block* list = container.parent != kNone ? &blocks[container.parent] : nullptr;
                if (container.flags & block_flag::Task) {
                    marker.kind = (container.flags & block_flag::Checked) ? Marker::TaskDone
                                                                          : Marker::TaskOpen;
                } else if (list && (list->flags & block_flag::Ordered)) {
                    marker.kind = Marker::Number;
                    marker.text = QString::number(container.number) +
                                  QLatin1Char(list->marker ? list->marker : '.');
                } else {
                    marker.kind = list_level == 0   ? Marker::Disc
                                  : list_level == 1 ? Marker::Circle
                                                    : Marker::Square;
                }
                out.markers.push_back(std::move(marker));
            }
            x += m.list_indent;
            ++list_level;
        }
    }
    // This replaces a baseline stored earlier, so layout_item has to pass in the one that its
    // branch worked out. The markers are painted on it.
    out.first_baseline = baseline;
}

BoxStyle body_style(const ViewMetrics& m, const Item& item) {
    BoxStyle s;
    s.font = m.body;
    s.color = item.quotes > 0 ? ui::ColorName::MutedForeground : ui::ColorName::Foreground;
    s.line_factor = m.line_factor;
    return s;
}

// Prepares a code block without shaping its lines: it records where they start, estimates the
// width, and places the header, corner element and background. CodeBody::line builds a line's box
// when a query or the painter asks for it.
void layout_code(LaidBlock& out, const LayoutRequest& req, std::string_view code,
                 const CodeInfo* info, bool background) {
    const ViewMetrics& m = *req.metrics;
    const Block& block = req.document->blocks()[(*req.items)[req.index].block];
    auto body = std::make_unique<CodeBody>();
    body->shown_start = block.shown.start;
    body->text = code;
    body->font = m.mono;
    body->line_height = m.code_line_px;
    body->tab_width = m.mono_advance * 4;
    body->line_starts.push_back(0);
    float columns = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t nl = code.find('\n', start);
        const std::size_t end = nl == std::string_view::npos ? code.size() : nl;
        const std::string_view line = code.substr(start, end - start);
        // Lines longer than a box may hold are estimated by the part that will be shown, plus one
        // column for the ellipsis, so the scroll range matches what is drawn.
        columns = std::max(columns, code_columns(line.substr(0, utf8_prefix(line, kMaxBoxBytes))) +
                                        (line.size() > kMaxBoxBytes ? 1.0f : 0.0f));
        if (nl == std::string_view::npos)
            break;
        start = nl + 1;
        body->line_starts.push_back(std::uint32_t(start));
    }
    body->line_starts.push_back(std::uint32_t(code.size() + 1));
    body->natural_width = columns * m.mono_advance;

    const float pad = m.code_padding;
    float top = out.gap;
    float header = 0;
    if (info && info->lang)
        out.lang = QString::fromStdString(*info->lang);
    if (req.code_block_element && *req.code_block_element && background) {
        CodeBlockInfo record;
        if (info)
            record.lang = info->lang;
        record.code = std::string(code);
        record.source_start = block.source.start;
        record.source_end = block.source.end;
        out.corner = (*req.code_block_element)(record);
        // Measuring comes first because the header height and the corner position below read the
        // element's size.
        if (out.corner)
            out.corner->measure(out.content_width);
    }
    const float corner_h = out.corner ? float(out.corner->size().height()) : 0;
    if (!out.lang.isEmpty()) {
        // A header band: the language at the left, centred on the corner element's line, and
        // a hairline above the code.
        const float inset = m.text_px * 0.25f;
        // The band fits the taller of the corner element and the label. At 16 px text the label
        // needs 18 + 8 = 26 px; a corner 24 px high needs 24 + 8 = 32 px and wins.
        header = std::max(corner_h + 2 * inset, m.text_px * 0.75f * 1.5f + m.text_px * 0.5f);
        QFont label = m.body;
        label.setPixelSize(std::max(1, int(std::lround(m.text_px * 0.75f))));
        const QFontMetricsF lm(label);
        const float baseline = top + header / 2 + float(lm.ascent() - lm.descent()) / 2;
        out.lang_pos = QPointF(out.content_x + pad, baseline);
    }
    if (out.corner) {
        const float inset = m.text_px * 0.25f;
        out.corner_pos =
            QPointF(out.content_x + out.content_width - inset - float(out.corner->size().width()),
                    top + inset);
    }
    body->origin = QPointF(out.content_x + pad, top + header + pad * (header > 0 ? 0.75f : 1.0f));
    const float lines_h = float(body->line_count()) * body->line_height;
    const float height = (body->origin.y() - top) + lines_h + pad;
    if (background) {
        out.fills.push_back({QRectF(out.content_x, top, out.content_width, height),
                             ui::ColorName::Muted, 1.0f, 6.0f, false});
        if (header > 0) {
            out.fills.push_back({QRectF(out.content_x, top + header, out.content_width, 1),
                                 ui::ColorName::Border, 0.7f, 0, false});
        }
    }
    // Set for narrow code as well: paint_block takes its clip from this viewport, and compares the
    // content width with the viewport to decide whether a scroll bar is drawn.
    out.hscroll = HorizontalScroll{(*req.items)[req.index].block,
                                   QRectF(out.content_x, top, out.content_width, height),
                                   body->natural_width + 2 * pad};
    const QFontMetricsF fm(m.mono);
    // The code lines are not laid out yet, so the baseline is computed from the font metrics with
    // the same centring as in lay_lines. It aligns a list marker with the first code line.
    out.first_baseline =
        float(body->origin.y() + (body->line_height - fm.height()) / 2 + fm.ascent());
    out.height = top + height;
    out.code = std::move(body);
}

// Offers code blocks and display formulas to the matchers; other kinds are turned away before a
// node is built. Empty matcher slots are skipped, since calling an empty std::function throws.
std::optional<CustomNode> match_block(const LayoutRequest& req, const Block& block) {
    if (!req.registry || req.registry->block_matchers.empty())
        return std::nullopt;
    ParsedNode node;
    if (block.kind == BlockKind::CodeBlock) {
        node.kind = NodeKind::CodeBlock;
        if (const CodeInfo* info = req.document->code_info(block))
            node.lang = info->lang;
    } else if (block.kind == BlockKind::DisplayMath) {
        node.kind = NodeKind::DisplayMath;
    } else {
        return std::nullopt;
    }
    node.value = std::string(req.document->value(block));
    for (const Matcher& matcher : req.registry->block_matchers) {
        if (!matcher)
            continue;
        if (std::optional<CustomNode> custom = matcher(node))
            return custom;
    }
    return std::nullopt;
}

// A null result covers a missing registry, an unknown name, an empty slot and a renderer that
// gives nothing. layout_item then falls back to showing the source, and refresh_element keeps the
// element it has.
ui::ElementPtr render_custom(const LayoutRequest& req, const CustomNode& node, float width) {
    if (!req.registry)
        return nullptr;
    auto it = req.registry->block_renderers.find(node.name);
    if (it == req.registry->block_renderers.end() || !it->second)
        return nullptr;
    BlockRenderContext context{req.metrics->text_px, width};
    return it->second(node, context);
}

} // namespace

int TextBox::unit_of(std::uint64_t shown) const {
    if (shown <= shown_start)
        return 0;
    // The offset is capped before it is narrowed to 32 bits, so a position far past the box goes
    // to its end instead of wrapping round to the start.
    const auto rel = std::uint32_t(std::min<std::uint64_t>(shown - shown_start, 0xFFFFFFFFu));
    // Finds the last unit whose byte is at or before the position. For "aéb" the table is 0, 1, 3,
    // 4, so offset 2, in the middle of "é", gives unit 1.
    auto it = std::upper_bound(unit_byte.begin(), unit_byte.end(), rel);
    int unit = int(it - unit_byte.begin()) - 1;
    return std::clamp(unit, 0, length());
}

int TextBox::line_at(float y) const {
    if (lines.empty())
        return -1;
    auto it = std::upper_bound(lines.begin(), lines.end(), y,
                               [](float v, const LineBox& line) { return v < line.top; });
    return std::max(0, int(it - lines.begin()) - 1);
}

// Builds a line's box on first use and keeps it. The cache is emptied once it holds more than 512
// lines, so a returned reference is good only until a later call for a line that is not cached.
// The index must be below the line count, because the entry after it is read as well.
const TextBox& CodeBody::line(std::uint32_t index) const {
    auto found = cache.find(index);
    if (found != cache.end())
        return *found->second;
    if (cache.size() > 512)
        cache.clear();
    const std::uint32_t start = line_starts[index];
    const std::uint32_t end = line_starts[index + 1] - 1;
    BoxStyle style;
    style.font = font;
    style.wrap = false;
    style.keep_tabs = true;
    auto box = std::make_unique<TextBox>(
        build_plain_box(text.substr(start, end - start), shown_start + start, style));
    box->origin = QPointF(origin.x(), origin.y() + float(index) * line_height);
    box->scrolls = true;
    lay_lines(*box, 1e7f, line_height, false);
    return *cache.emplace(index, std::move(box)).first->second;
}

std::uint32_t CodeBody::line_of(std::uint64_t shown) const {
    const auto rel = std::uint32_t(shown > shown_start ? shown - shown_start : 0);
    auto it = std::upper_bound(line_starts.begin(), line_starts.end() - 1, rel);
    return std::uint32_t(std::max<std::ptrdiff_t>(0, (it - line_starts.begin()) - 1));
}

TableGeometry measure_table(const Document& doc, const Block& table, const ViewMetrics& m,
                            float width) {
    // Finds one set of column widths for the whole table, so rows laid out separately still line
    // up. A table without its extra record gives an empty geometry.
    TableGeometry geometry;
    if (table.extra == kNone)
        return geometry;
    const Table& t = doc.tables()[table.extra];
    const auto cells = doc.table_cells(table);
    // Columns start at two text sizes, so an empty one still has some width. The cap below keeps a
    // single long cell from claiming more than the view's width or 28 text sizes, whichever is
    // larger.
    geometry.columns.assign(t.columns, m.text_px * 2);
    const float cap = std::max(m.text_px * 28, width);
    constexpr std::size_t kMeasuredCells = 4096;
    const bool measured = cells.size() <= kMeasuredCells;
    QFont bold_font = m.body;
    bold_font.setWeight(QFont::DemiBold);
    const QFontMetricsF plain(m.body);
    const QFontMetricsF bold(bold_font);
    for (std::uint32_t row = 0; row < t.rows; ++row) {
        for (std::uint32_t col = 0; col < t.columns; ++col) {
            const std::size_t index = std::size_t(row) * t.columns + col;
            if (index >= cells.size())
                break;
            std::string_view text = doc.shown(cells[index].shown);
            text = text.substr(0, utf8_prefix(text, kMaxBoxBytes));
            // Small tables are measured; long ones are estimated from their characters so
            // that they need no text shaping up front.
            const bool header = row < t.header_rows;
            float w = 0;
            if (measured) {
                w = float((header ? bold : plain)
                              .horizontalAdvance(
                                  QString::fromUtf8(text.data(), qsizetype(text.size())))) +
                    1;
            } else {
                w = code_columns(text) * m.text_px * 0.55f * (header ? 1.06f : 1.0f);
            }
            geometry.columns[col] = std::min(cap, std::max(geometry.columns[col], w + 2));
        }
    }
    // The total counts a 1 px border and two paddings for each column, plus one border to close
    // the table on the right.
    float total = 1;
    for (float c : geometry.columns)
        total += c + 2 * m.table_cell_h + 1;
    if (total > width && t.columns > 0) {
        // Narrow the widest columns first, down to a floor; beyond that the table scrolls.
        const float floor = m.text_px * 6;
        // The target is what remains for cell content after borders and padding are taken off the
        // view's width.
        const float target =
            std::max(width, 1.0f) - 1 - float(t.columns) * (2 * m.table_cell_h + 1);
        // The widest columns give way first: every column keeps its width up to a common
        // limit chosen so that the table fits (water filling).
        std::vector<float> sorted = geometry.columns;
        std::sort(sorted.begin(), sorted.end());
        float limit = sorted.back();
        float below = 0;
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            const float rest = float(sorted.size() - i);
            // Widths 40, 100 and 300 with a target of 300: 300 / 3 = 100 exceeds 40, then 260 / 2
            // = 130 exceeds 100, then 160 / 1 is below 300 and becomes the limit. The columns end
            // at 40, 100 and 160, which add up to 300.
            const float candidate = (target - below) / rest;
            if (candidate <= sorted[i]) {
                limit = candidate;
                break;
            }
            below += sorted[i];
        }
        for (float& c : geometry.columns)
            c = std::max(std::min(c, floor), std::min(c, limit));
        total = 1;
        for (float c : geometry.columns)
            total += c + 2 * m.table_cell_h + 1;
    }
    geometry.width = total;
    return geometry;
}

// Lays out the item at req.index. Each case fills in the content and height below the gap and sets
// a first baseline where it knows a better one; add_decorations then adds quote bars and list
// markers for the enclosing containers.
std::unique_ptr<LaidBlock> layout_item(const LayoutRequest& req) {
    const Document& doc = *req.document;
    const ViewMetrics& m = *req.metrics;
    const Item& item = (*req.items)[req.index];
    const Block& block = doc.blocks()[item.block];
    auto out = std::make_unique<LaidBlock>();
    out->kind = item.kind;
    out->gap = m.gap(item.gap);
    out->content_x = m.indent(item, req.width);
    // Deep indents in a narrow view still leave four text sizes for the content, even if it then
    // reaches past the right edge.
    out->content_width = std::max(m.text_px * 4, req.width - out->content_x);
    out->shown = block.shown;
    out->element_epoch = req.epoch;
    out->inline_epoch = req.epoch;
    const float top = out->gap;
    const float body_ascent = float(QFontMetricsF(m.body).ascent());
    // The default is where a first line of body text would have its baseline. It stays in force
    // for items with no text line of their own, such as a rule, a plugin's element or an empty
    // list item, so that their marker stands at a sensible height.
    float baseline =
        top + (m.body_line() - float(QFontMetricsF(m.body).height())) / 2 + body_ascent;

    switch (item.kind) {
    case ItemKind::Text:
    case ItemKind::Heading: {
        BoxStyle style = body_style(m, item);
        float extra_bottom = 0;
        if (item.kind == ItemKind::Heading) {
            // The level is clamped to 1 to 6 before it is used as an index. The first two levels
            // get room for a hairline below: at 32 px that is 9.6 + 1 = 10.6 px, with the line in
            // the last pixel.
            const std::size_t level = std::clamp<int>(block.level, 1, 6) - 1;
            style.font = m.heading[level];
            style.line_factor = 1.25f;
            if (level == 5)
                style.color = ui::ColorName::MutedForeground;
            if (level < 2)
                extra_bottom = m.heading_px[level] * 0.3f + 1;
        }
        // A long paragraph may be split over several items, so the range may cover just a piece of
        // the block. The runs passed below are those of the whole block, and build_runs_box skips
        // to the ones it needs. Storing the range keeps caret queries within this piece.
        const ShownRange range = item_range(doc, *req.items, req.index);
        out->shown = range;
        TextBox box =
            build_runs_box(doc, range, doc.runs(block), style, req, out->has_inline_elements);
        box.origin = QPointF(out->content_x, top);
        const float h = lay_lines(box, out->content_width,
                                  float(style.font.pixelSize()) * style.line_factor, true);
        if (!box.lines.empty())
            baseline = top + box.lines.front().baseline;
        out->boxes.push_back(std::move(box));
        out->height = top + h + extra_bottom;
        if (extra_bottom > 0) {
            out->fills.push_back({QRectF(out->content_x, out->height - 1, out->content_width, 1),
                                  ui::ColorName::Border, 1.0f, 0, false});
        }
        break;
    }
    case ItemKind::Code:
    case ItemKind::Math: {
        std::optional<CustomNode> custom = match_block(req, block);
        if (custom) {
            // A match alone does not replace the block: if the renderer gives no element, control
            // falls through to the ordinary code or formula display below.
            ui::ElementPtr element = render_custom(req, *custom, out->content_width);
            if (element) {
                const QSizeF size = element->measure(out->content_width);
                // The matched node is kept so that refresh_element can render it again without
                // asking the matchers.
                out->custom = std::move(custom);
                out->element = std::move(element);
                out->element_pos = QPointF(out->content_x, top);
                out->height = top + float(size.height());
                out->first_baseline = baseline;
                break;
            }
        }
        if (item.kind == ItemKind::Code) {
            layout_code(*out, req, doc.value(block), doc.code_info(block), true);
            // layout_code worked out the baseline of the first code line; it is copied here
            // because add_decorations overwrites the field with this variable.
            baseline = out->first_baseline;
        } else {
            BoxStyle style;
            style.font = m.mono;
            style.color = ui::ColorName::MutedForeground;
            style.alignment = Qt::AlignHCenter;
            TextBox box = build_plain_box(doc.value(block), block.shown.start, style);
            // Half a text size of space goes above the formula's source and, through the full text
            // size added to the height, as much below it.
            box.origin = QPointF(out->content_x, top + m.text_px * 0.5f);
            const float h = lay_lines(box, out->content_width, m.code_line_px, true);
            out->boxes.push_back(std::move(box));
            out->height = top + h + m.text_px;
        }
        break;
    }
    case ItemKind::Html:
    case ItemKind::FrontMatter: {
        const bool front = item.kind == ItemKind::FrontMatter;
        BoxStyle style;
        style.font = m.mono;
        style.color = ui::ColorName::MutedForeground;
        style.keep_tabs = true;
        TextBox box = build_plain_box(doc.value(block), block.shown.start, style);
        const float pad = front ? m.code_padding * 0.75f : 0;
        box.origin = QPointF(out->content_x + pad, top + pad);
        const float h = lay_lines(box, out->content_width - 2 * pad, m.code_line_px, true);
        if (!box.lines.empty())
            baseline = top + pad + box.lines.front().baseline;
        out->boxes.push_back(std::move(box));
        out->height = top + h + 2 * pad;
        if (front) {
            out->fills.push_back({QRectF(out->content_x, top, out->content_width, h + 2 * pad),
                                  ui::ColorName::Muted, 0.6f, 6.0f, false});
            out->fills.push_back({QRectF(out->content_x, top, out->content_width, h + 2 * pad),
                                  ui::ColorName::Border, 1.0f, 6.0f, true});
        }
        break;
    }
    case ItemKind::Rule:
        out->fills.push_back({QRectF(out->content_x, top, out->content_width, m.quote_bar),
                              ui::ColorName::Border, 1.0f, 0, false});
        out->height = top + m.quote_bar;
        break;
    case ItemKind::EmptyListItem:
        out->height = top + m.body_line();
        // The range is narrowed to a single position, so the item offers a caret place but has no
        // text of its own to select.
        out->shown = ShownRange{block.shown.start, block.shown.start};
        break;
    case ItemKind::TableRow: {
        // Without the measured columns there is nothing to align the cells to, so the row takes up
        // its gap alone.
        if (block.extra == kNone || !req.table) {
            out->height = top;
            break;
        }
        const Table& t = doc.tables()[block.extra];
        const auto cells = doc.table_cells(block);
        const auto aligns = doc.table_alignments(block);
        const bool header = item.row < t.header_rows;
        BoxStyle style = body_style(m, item);
        if (header)
            style.font.setWeight(QFont::DemiBold);
        float x = out->content_x + 1;
        float row_h = 0;
        // The range starts inverted, so the first cell sets both ends. If the row has no cells it
        // normally stays inverted, and the block's own range is kept.
        ShownRange row_range{block.shown.end, block.shown.start};
        for (std::uint32_t col = 0; col < t.columns; ++col) {
            // Cells are stored row by row. A row may run out of cells before the last column; x
            // still advances, and the borders are still drawn for the missing ones.
            const std::size_t index = std::size_t(item.row) * t.columns + col;
            const float w =
                col < req.table->columns.size() ? req.table->columns[col] : m.text_px * 4;
            if (index < cells.size()) {
                const TableCell& cell = cells[index];
                BoxStyle cs = style;
                const Alignment a = col < aligns.size() ? aligns[col] : Alignment::Default;
                cs.alignment = a == Alignment::Center  ? Qt::AlignHCenter
                               : a == Alignment::Right ? Qt::AlignRight
                                                       : Qt::AlignLeft;
                TextBox box = build_runs_box(doc, cell.shown, doc.runs(cell), cs, req,
                                             out->has_inline_elements);
                box.origin = QPointF(x + m.table_cell_h, top + m.table_cell_v);
                box.scrolls = true;
                row_h = std::max(row_h, lay_lines(box, w, m.body_line(), true));
                // A marker beside the table aligns with the first column, whatever the heights of
                // the other cells.
                if (box.lines.size() && col == 0)
                    baseline = top + m.table_cell_v + box.lines.front().baseline;
                row_range.start = std::min<std::uint64_t>(row_range.start, cell.shown.start);
                row_range.end = std::max<std::uint64_t>(row_range.end, cell.shown.end);
                out->boxes.push_back(std::move(box));
            }
            x += w + 2 * m.table_cell_h + 1;
        }
        const float h = row_h + 2 * m.table_cell_v;
        out->height = top + h;
        if (row_range.start <= row_range.end)
            out->shown = row_range;
        // Cell borders and zebra stripes live in the scrolled table area.
        out->hscroll =
            HorizontalScroll{item.block, QRectF(out->content_x, top, out->content_width, h),
                             req.table->width, item.row + 1 >= t.rows};
        // Stripes are counted from the first row after the header. With one header row, row 1
        // gives 0 and stays plain, and row 2 gives 1 and is tinted.
        if (!header && (item.row - t.header_rows) % 2 == 1) {
            out->fills.push_back({QRectF(out->content_x, top, req.table->width, h),
                                  ui::ColorName::Muted, 0.6f, 0, false});
        }
        float cx = out->content_x;
        for (std::uint32_t col = 0; col < t.columns; ++col) {
            const float w =
                col < req.table->columns.size() ? req.table->columns[col] : m.text_px * 4;
            // The step already includes the border, and the rectangle below is 1 px larger both
            // ways. Neighbouring cells and rows therefore share a single line instead of drawing
            // two side by side.
            const float cw = w + 2 * m.table_cell_h + 1;
            out->fills.push_back(
                {QRectF(cx, top, cw + 1, h + 1), ui::ColorName::Border, 1.0f, 0, true});
            cx += cw;
        }
        break;
    }
    }
    add_decorations(*out, req, baseline);
    return out;
}

// Renders a plugin's element anew without laying the item out again. It returns true only if the
// height changed, which tells the caller that the items below must move. If the renderer gives
// nothing, the old element stays.
bool refresh_element(LaidBlock& block, const LayoutRequest& req) {
    block.element_epoch = req.epoch;
    if (!block.custom)
        return false;
    ui::ElementPtr element = render_custom(req, *block.custom, block.content_width);
    if (!element)
        return false;
    // The old height is read before measuring, because a renderer may hand back the very same
    // element. Without an old element it is -1, so the new height counts as a change.
    const float before = block.element ? float(block.element->size().height()) : -1;
    const QSizeF size = element->measure(block.content_width);
    block.element = std::move(element);
    if (std::abs(float(size.height()) - before) < 0.01f)
        return false;
    block.height = block.gap + float(size.height());
    return true;
}

namespace {

// Boxes of an item that can be hit: its text boxes and the code lines around `y`.
template <typename Visit>
void for_each_box(const LaidBlock& block, float y_min, float y_max, Visit visit) {
    for (const TextBox& box : block.boxes)
        visit(box);
    if (block.code) {
        const CodeBody& code = *block.code;
        if (code.line_count() == 0)
            return;
        const float first = std::floor((y_min - float(code.origin.y())) / code.line_height);
        const float last = std::floor((y_max - float(code.origin.y())) / code.line_height);
        const auto lo = std::uint32_t(std::clamp(first, 0.0f, float(code.line_count() - 1)));
        const auto hi = std::uint32_t(std::clamp(last, 0.0f, float(code.line_count() - 1)));
        for (std::uint32_t i = lo; i <= hi; ++i)
            visit(code.line(i));
    }
}

QPointF box_point(const TextBox& box, QPointF point, float scroll_x) {
    // Points arrive in view coordinates, so the scroll offset is added to reach the content
    // beneath them. Painting subtracts the same offset.
    return point - box.origin + QPointF(box.scrolls ? scroll_x : 0, 0);
}

} // namespace

// Finds the shown position nearest to a point, including points outside the text. An element has
// no positions inside, so it answers with the start of its block.
std::uint64_t shown_at(const LaidBlock& block, QPointF point, float scroll_x) {
    if (block.element)
        return block.shown.start;
    const TextBox* best = nullptr;
    float best_distance = 1e30f;
    // Passing the same y twice visits a single code line, so the pointer kept in best cannot be
    // lost to the line cache being emptied by another lookup.
    for_each_box(block, float(point.y()), float(point.y()), [&](const TextBox& box) {
        const QPointF p = box_point(box, point, scroll_x);
        const float w = float(box.layout->boundingRect().width());
        const float dx = p.x() < 0 ? float(-p.x()) : p.x() > w ? float(p.x()) - w : 0;
        const float dy = p.y() < 0            ? float(-p.y())
                         : p.y() > box.height ? float(p.y()) - box.height
                                              : 0;
        // Vertical distance weighs four times as much, so a point beside a row of cells stays in
        // that row. A box 10 px above costs 40 and loses to one 30 px to the side, which costs 30.
        const float d = dy * 4 + dx;
        if (d < best_distance) {
            best_distance = d;
            best = &box;
        }
    });
    if (!best || best->lines.empty())
        return block.shown.start;
    const QPointF p = box_point(*best, point, scroll_x);
    const int line_index = best->line_at(float(p.y()));
    const QTextLine line = best->layout->lineAt(line_index);
    // Picks the gap between characters nearest to the point, which is what a caret needs; link_at
    // asks for the character under the point instead.
    int unit = line.xToCursor(p.x(), QTextLine::CursorBetweenCharacters);
    unit = std::clamp(unit, 0, best->length());
    return best->shown_of(unit);
}

std::uint32_t link_at(const LaidBlock& block, QPointF point, float scroll_x) {
    for (const TextBox& box : block.boxes) {
        if (box.links.empty())
            continue;
        const QPointF p = box_point(box, point, scroll_x);
        if (p.y() < 0 || p.y() > box.height)
            continue;
        const int li = box.line_at(float(p.y()));
        const QTextLine line = box.layout->lineAt(li);
        // The blank space beside a short line must not act as part of a link that ends there.
        if (p.x() < line.x() || p.x() > line.x() + line.naturalTextWidth())
            continue;
        // Taking the character under the point keeps the right half of a link's last letter inside
        // the link; rounding to the nearest gap would put it past the span's end.
        const int unit = line.xToCursor(p.x(), QTextLine::CursorOnCharacter);
        for (const Span& span : box.links) {
            if (unit >= span.start && unit < span.end)
                return span.link;
        }
    }
    return kNone;
}

std::optional<QRectF> caret_rect(const LaidBlock& block, std::uint64_t shown, float scroll_x) {
    if (shown < block.shown.start || shown > block.shown.end)
        return std::nullopt;
    // Without text to stand in, the caret is drawn at the content's left edge, as high as the
    // element or the item without its gap.
    if (block.element || (block.boxes.empty() && !block.code)) {
        const float h =
            block.element ? float(block.element->size().height()) : block.height - block.gap;
        return QRectF(block.content_x, block.gap, 1, std::max(1.0f, h));
    }
    const TextBox* box = nullptr;
    if (block.code) {
        box = &block.code->line(block.code->line_of(shown));
    } else {
        for (const TextBox& b : block.boxes) {
            // Both ends count as inside, so the caret can stand after the last character. A
            // position shared by two boxes goes to the first of them.
            if (shown >= b.shown_start && shown <= b.shown_end()) {
                box = &b;
                break;
            }
        }
    }
    if (!box || box->lines.empty())
        return std::nullopt;
    const int unit = box->unit_of(shown);
    const QTextLine line =
        box->layout->lineAt(std::max(0, box->layout->lineForTextPosition(unit).lineNumber()));
    const LineBox& lb =
        box->lines[std::size_t(std::clamp(line.lineNumber(), 0, int(box->lines.size()) - 1))];
    const float x = float(box->origin.x() + line.cursorToX(unit)) - (box->scrolls ? scroll_x : 0);
    return QRectF(x, box->origin.y() + lb.top, 1, lb.height);
}

ShownRange word_at(const LaidBlock& block, std::uint64_t shown) {
    const TextBox* box = nullptr;
    if (block.code) {
        box = &block.code->line(block.code->line_of(shown));
    } else {
        for (const TextBox& b : block.boxes) {
            if (shown >= b.shown_start && shown <= b.shown_end()) {
                box = &b;
                break;
            }
        }
    }
    if (!box || box->length() == 0)
        return {shown, shown};
    const QString text = box->layout->text();
    // A position at the very end is moved onto the last character, so a double click behind the
    // last word still selects it.
    const int unit = std::min(box->unit_of(shown), box->length() - 1);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    finder.setPosition(unit);
    // If a word starts exactly at the unit it is kept as the start, because toPreviousBoundary
    // would step off it to an earlier one. In "foo bar", units 4 and 5 both give 4 to 7.
    int start =
        finder.isAtBoundary() && (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
            ? unit
            : std::max(0, int(finder.toPreviousBoundary()));
    // The search backwards moved the finder, so its position is set again before looking for the
    // end. No boundary ahead gives -1, which is taken as the end of the text.
    finder.setPosition(unit);
    int end = int(finder.toNextBoundary());
    if (end < 0)
        end = box->length();
    if (start < 0)
        start = 0;
    return {box->shown_of(start), box->shown_of(std::max(start, end))};
}

ElementAt element_at(const LaidBlock& block, QPointF point, float scroll_x) {
    ElementAt result;
    auto probe = [&](const ui::ElementPtr& element, QPointF origin) {
        // The probes run in order of priority: corner element, block element, then inline
        // elements. Once one has been hit the rest are skipped; an element that covers the point
        // but reports no hit lets the search go on.
        if (!element || result.element)
            return;
        const QPointF local = point - origin;
        const QSizeF size = element->size();
        if (local.x() < 0 || local.y() < 0 || local.x() > size.width() || local.y() > size.height())
            return;
        result.root = element.get();
        result.root_origin = origin;
        result.element = element->hit(local);
    };
    probe(block.corner, block.corner_pos);
    probe(block.element, block.element_pos);
    for (const TextBox& box : block.boxes) {
        for (const InlineObject& object : box.objects) {
            if (!object.element || result.element)
                continue;
            const QTextLine line = box.layout->lineForTextPosition(object.unit);
            if (!line.isValid())
                continue;
            const LineBox& lb = box.lines[std::size_t(line.lineNumber())];
            // The same placement as in paint_box, with the baseline minus the part of the object
            // above it. The two must agree, or clicks would miss the element as drawn.
            const QPointF origin(
                box.origin.x() + line.cursorToX(object.unit) - (box.scrolls ? scroll_x : 0),
                box.origin.y() + lb.baseline - (object.size.height() - object.depth));
            probe(object.element, origin);
        }
    }
    return result;
}

namespace {

// Rectangles covering units [a, b) of a box, one per line, in item coordinates.
template <typename Emit>
void range_rects(const TextBox& box, int a, int b, bool through_end, float scroll_x, Emit sink) {
    const float dx = float(box.origin.x()) - (box.scrolls ? scroll_x : 0);
    for (int i = 0; i < box.layout->lineCount(); ++i) {
        const QTextLine line = box.layout->lineAt(i);
        const int ls = line.textStart();
        const int le = ls + line.textLength();
        // Lines that end before the range are skipped, except where the range is empty and sits at
        // the line's end. That lets a selected blank code line through: a, b and both line ends
        // are 0, and with through_end it gets a strip 4 px wide.
        if (le <= a && !(le == a && a == b))
            continue;
        if (ls >= b && !(ls == b && through_end))
            break;
        const int s = std::max(a, ls);
        const int e = std::min(b, le);
        float x1 = float(line.cursorToX(s));
        float x2 = float(line.cursorToX(e));
        // In right-to-left text a later unit lies further left, so the edges are put in order
        // before the width is taken.
        if (x2 < x1)
            std::swap(x1, x2);
        // If the range goes on to the next line or past the box, the rectangle reaches the end of
        // the text plus 4 px, as a sign that the break is selected too. For a line of units 0 to
        // 10 and a range of 3 to 15, the first rectangle runs from unit 3 to that point.
        if (b > le || through_end)
            x2 = std::max(x2, float(line.x() + line.naturalTextWidth()) + 4.0f);
        const LineBox& lb = box.lines[std::size_t(i)];
        if (x2 - x1 < 0.5f)
            continue;
        sink(QRectF(dx + x1, box.origin.y() + lb.top, x2 - x1, lb.height));
    }
}

void paint_range(QPainter& painter, const TextBox& box, ShownRange range, const QColor& color,
                 float scroll_x) {
    if (range.end <= box.shown_start || range.start > box.shown_end())
        return;
    if (range.start == range.end)
        return;
    const int a = box.unit_of(std::max(range.start, box.shown_start));
    // A range that reaches the box's end is taken to its last unit directly, without a lookup.
    int b = range.end >= box.shown_end() ? box.length() : box.unit_of(range.end);
    if (b <= a && range.end > box.shown_end())
        b = a;
    // A range beyond the box's end includes the line feed or gap that follows, which range_rects
    // shows as the extra strip. This is also how an empty line inside a selection becomes visible.
    const bool through = range.end > box.shown_end();
    if (b <= a && !through)
        return;
    range_rects(box, a, b, through, scroll_x, [&](const QRectF& r) { painter.fillRect(r, color); });
}

// The rounded tint behind inline code, one piece per line it covers.
void paint_code_spans(QPainter& painter, const TextBox& box, QPointF origin) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(ui::with_opacity(color(ui::ColorName::MutedForeground), 0.14f));
    painter.setRenderHint(QPainter::Antialiasing, true);
    const float radius = std::max(2.0f, (box.code_ascent + box.code_descent) * 0.25f);
    for (const Span& span : box.code_spans) {
        for (int i = 0; i < box.layout->lineCount(); ++i) {
            const QTextLine line = box.layout->lineAt(i);
            const int s = std::max(span.start, line.textStart());
            const int e = std::min(span.end, line.textStart() + line.textLength());
            if (s >= e)
                continue;
            float x1 = float(line.cursorToX(s));
            float x2 = float(line.cursorToX(e));
            if (x2 < x1)
                std::swap(x1, x2);
            // The tint hangs on the baseline with the code font's own height, so it does not swell
            // on a line that a tall formula has stretched.
            const float baseline = float(origin.y()) + box.lines[std::size_t(i)].baseline;
            painter.drawRoundedRect(QRectF(origin.x() + x1, baseline - box.code_ascent, x2 - x1,
                                           box.code_ascent + box.code_descent),
                                    radius, radius);
        }
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
}

void paint_box(QPainter& painter, const TextBox& box, const PaintState& state) {
    const float scroll_x = state.scroll_x;
    // The order of painting matters: code tint, highlights and selection lie beneath the glyphs,
    // while frames, link lines, the focus ring and objects go on top. Later highlights cover
    // earlier ones where they overlap.
    if (!box.code_spans.empty())
        paint_code_spans(painter, box, box.origin - QPointF(box.scrolls ? scroll_x : 0, 0));
    if (state.highlights) {
        for (const auto& [range, color] : *state.highlights)
            paint_range(painter, box, range, color, scroll_x);
    }
    if (state.selection) {
        paint_range(painter, box, *state.selection, ui::theme().color(ui::ColorName::Selection),
                    scroll_x);
    }
    const QPointF origin = box.origin - QPointF(box.scrolls ? scroll_x : 0, 0);
    painter.setPen(ui::theme().color(box.color));
    box.layout->draw(&painter, origin);
    for (const Span& frame : box.frames) {
        painter.setPen(QPen(ui::theme().color(ui::ColorName::Border), 1));
        painter.setBrush(Qt::NoBrush);
        range_rects(box, frame.start, frame.end, false, scroll_x, [&](const QRectF& r) {
            painter.drawRoundedRect(r.adjusted(-2, 1.5, 2, -1.5), 3, 3);
        });
    }
    if (state.hovered_link != kNone) {
        for (const Span& span : box.links) {
            if (span.link != state.hovered_link)
                continue;
            painter.setPen(QPen(ui::theme().color(ui::ColorName::Link), 1));
            for (int i = 0; i < box.layout->lineCount(); ++i) {
                const QTextLine line = box.layout->lineAt(i);
                const int s = std::max(span.start, line.textStart());
                const int e = std::min(span.end, line.textStart() + line.textLength());
                if (s >= e)
                    continue;
                const float y = float(origin.y() + box.lines[std::size_t(i)].baseline) + 2.0f;
                painter.drawLine(QPointF(origin.x() + line.cursorToX(s), y),
                                 QPointF(origin.x() + line.cursorToX(e), y));
            }
        }
    }
    if (state.focused_link != kNone) {
        QPen ring(ui::theme().color(ui::ColorName::FocusRing), 2);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        painter.setRenderHint(QPainter::Antialiasing, true);
        for (const Span& span : box.links) {
            if (span.link != state.focused_link)
                continue;
            range_rects(box, span.start, span.end, false, scroll_x, [&](const QRectF& r) {
                painter.drawRoundedRect(r.adjusted(-2, 1, 2, -1), 3, 3);
            });
        }
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
    // The placeholder has drawn nothing, so the object is painted over the width reserved for it.
    // An object 20 px high with a depth of 5 starts 15 px above the baseline.
    for (const InlineObject& object : box.objects) {
        const QTextLine line = box.layout->lineForTextPosition(object.unit);
        if (!line.isValid())
            continue;
        const LineBox& lb = box.lines[std::size_t(line.lineNumber())];
        const QPointF at(origin.x() + line.cursorToX(object.unit),
                         origin.y() + lb.baseline - (object.size.height() - object.depth));
        if (object.element) {
            ui::PaintContext context;
            context.text_color = ui::theme().color(box.color);
            if (state.pointer)
                context.pointer = *state.pointer;
            object.element->paint(painter, at, context);
        } else if (!object.image.isNull()) {
            painter.drawImage(QRectF(at, object.size), object.image);
        }
    }
}

void paint_marker(QPainter& painter, const Marker& marker, float baseline, const ViewMetrics& m,
                  const QColor& color) {
    const float r = m.text_px * 0.18f;
    // The dot's centre is about a third of the text size above the baseline, 5.1 px at 16 px,
    // close to the middle of small letters.
    const float cy = baseline - m.text_px * 0.32f;
    painter.setRenderHint(QPainter::Antialiasing, true);
    switch (marker.kind) {
    case Marker::Disc:
    case Marker::Circle:
    case Marker::Square: {
        const QRectF dot(marker.right - 2 * r, cy - r, 2 * r, 2 * r);
        if (marker.kind == Marker::Square) {
            painter.fillRect(dot, color);
        } else if (marker.kind == Marker::Disc) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawEllipse(dot);
        } else {
            painter.setPen(QPen(color, 1.2));
            painter.setBrush(Qt::NoBrush);
            // The inset is half the 1.2 px pen, so the ring's outer edge matches the size of a
            // filled disc.
            painter.drawEllipse(dot.adjusted(0.6, 0.6, -0.6, -0.6));
        }
        break;
    }
    case Marker::Number: {
        painter.setPen(color);
        painter.setFont(m.body);
        const QFontMetricsF fm(m.body);
        const float w = float(fm.horizontalAdvance(marker.text));
        // Numbers are aligned at their right edge, so the delimiters of "9." and "10." stand in
        // one column.
        painter.drawText(QPointF(marker.right - w, baseline), marker.text);
        break;
    }
    case Marker::TaskOpen:
    case Marker::TaskDone: {
        const float s = m.text_px * 0.85f;
        const QRectF box(marker.right - s, baseline - s * 0.9f, s, s);
        const QColor border = ui::theme().color(ui::ColorName::Border);
        const QColor accent = ui::theme().color(ui::ColorName::Accent);
        if (marker.kind == Marker::TaskDone) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(accent);
            painter.drawRoundedRect(box, 3, 3);
            QPen tick(ui::theme().color(ui::ColorName::Background), std::max(1.5f, s * 0.12f));
            tick.setCapStyle(Qt::RoundCap);
            tick.setJoinStyle(Qt::RoundJoin);
            painter.setPen(tick);
            // The three points of the tick are fractions of the box's side, so it scales with the
            // text size.
            const QPointF a(box.left() + s * 0.22, box.top() + s * 0.52);
            const QPointF b(box.left() + s * 0.42, box.top() + s * 0.72);
            const QPointF c(box.left() + s * 0.78, box.top() + s * 0.3);
            painter.drawPolyline(QList<QPointF>{a, b, c});
        } else {
            painter.setPen(QPen(border, 1.2));
            painter.setBrush(ui::theme().color(ui::ColorName::Background));
            painter.drawRoundedRect(box.adjusted(0.6, 0.6, -0.6, -0.6), 3, 3);
        }
        break;
    }
    }
}

} // namespace

void paint_block(QPainter& painter, const LaidBlock& block, const PaintState& state) {
    const ViewMetrics& m = *state.metrics;
    const ui::Theme& theme = ui::theme();
    // Bars and markers are drawn before the clip is set, because they stand left of the content
    // and must stay put while it scrolls sideways.
    for (const QuoteBar& bar : block.bars) {
        painter.fillRect(QRectF(bar.x, bar.top, m.quote_bar, block.height - bar.top),
                         theme.color(ui::ColorName::Border));
    }
    const QColor marker_color = theme.color(ui::ColorName::Foreground);
    for (const Marker& marker : block.markers)
        paint_marker(painter, marker, block.first_baseline, m, marker_color);

    painter.save();
    float scroll_x = 0;
    if (block.hscroll) {
        scroll_x = state.scroll_x;
        // The extra pixel at the bottom leaves room for the cell borders, which are 1 px taller
        // than the row.
        painter.setClipRect(block.hscroll->viewport.adjusted(0, 0, 0, 1));
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const Fill& fill : block.fills) {
        QRectF r = fill.rect;
        // A table's stripes and borders move with its cells, while the background and header line
        // of a code block stay in place as its text scrolls.
        if (block.hscroll && block.kind == ItemKind::TableRow)
            r.translate(-scroll_x, 0);
        const QColor c = ui::with_opacity(theme.color(fill.color), fill.opacity);
        if (fill.border) {
            painter.setPen(QPen(c, 1));
            painter.setBrush(Qt::NoBrush);
            // Half a pixel of inset puts the 1 px pen on pixel centres, which keeps the line sharp
            // and inside the rectangle.
            const QRectF s = r.adjusted(0.5, 0.5, -0.5, -0.5);
            if (fill.radius > 0)
                painter.drawRoundedRect(s, fill.radius, fill.radius);
            else
                painter.drawRect(s);
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(c);
            if (fill.radius > 0)
                painter.drawRoundedRect(r, fill.radius, fill.radius);
            else
                painter.drawRect(r);
        }
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    PaintState box_state = state;
    // Items that do not scroll get an offset of zero here, whatever the caller's state holds.
    box_state.scroll_x = scroll_x;
    if (block.code) {
        // Replaces the earlier clip with one slightly narrower at the sides, so scrolled code
        // stops short of the background's rounded edges. The viewport is present because
        // layout_code sets it together with the code.
        painter.setClipRect(block.hscroll->viewport.adjusted(m.code_padding * 0.25f, 0,
                                                             -m.code_padding * 0.25f, 0));
        const QRectF clip = painter.clipBoundingRect();
        const float y0 = float(clip.top());
        const float y1 = float(clip.bottom());
        for_each_box(block, y0, y1,
                     [&](const TextBox& box) { paint_box(painter, box, box_state); });
    } else {
        for (const TextBox& box : block.boxes)
            paint_box(painter, box, box_state);
    }
    painter.restore();

    if (block.hscroll && block.hscroll->shows_bar &&
        block.hscroll->content_width > block.hscroll->viewport.width() + 1) {
        // A thin bar shows that the content scrolls sideways and where it stands.
        const QRectF& v = block.hscroll->viewport;
        const float ratio = float(v.width()) / block.hscroll->content_width;
        const float w = std::max(24.0f, float(v.width()) * ratio);
        const float x =
            float(v.left()) +
            (float(v.width()) - w) * (scroll_x / (block.hscroll->content_width - float(v.width())));
        painter.setPen(Qt::NoPen);
        painter.setBrush(ui::with_opacity(theme.color(ui::ColorName::MutedForeground), 0.45f));
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.drawRoundedRect(QRectF(x, v.bottom() - 5, w, 3), 1.5, 1.5);
    }
    if (!block.lang.isEmpty()) {
        QFont font = m.body;
        // The font must be the same as the one layout_code measured, or the label would sit off
        // the centre of its band. It is drawn after the clip is lifted and does not scroll.
        font.setPixelSize(std::max(1, int(std::lround(m.text_px * 0.75f))));
        painter.setFont(font);
        painter.setPen(theme.color(ui::ColorName::MutedForeground));
        painter.drawText(block.lang_pos, block.lang);
    }
    ui::PaintContext context;
    context.text_color = theme.color(ui::ColorName::Foreground);
    if (state.pointer)
        context.pointer = *state.pointer;
    if (block.element) {
        block.element->paint(painter, block.element_pos, context);
        // An element has no units to highlight, so it is tinted as a whole once the selection
        // covers the entire block. The tint goes on top, half transparent, because the element may
        // hide what lies beneath it.
        if (state.selection && state.selection->start <= block.shown.start &&
            state.selection->end >= block.shown.end &&
            state.selection->end > state.selection->start) {
            painter.fillRect(QRectF(block.element_pos, block.element->size()),
                             ui::with_opacity(theme.color(ui::ColorName::Selection), 0.5f));
        }
    }
    if (block.corner)
        block.corner->paint(painter, block.corner_pos, context);
}

} // namespace mdview
