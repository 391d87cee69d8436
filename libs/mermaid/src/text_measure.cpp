/*
 * Measures text for label layout and names the font family the SVG is written with. Width, ascent,
 * descent and family requests go through one process-wide FontCache, whose mutex each public
 * function holds for the whole call. The family is resolved on the first request made while a
 * QGuiApplication exists. Until then widths come from a per-byte estimate, and ascent and descent
 * from fixed fractions of the font size.
 */
#include "text_measure.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace mermaid {

namespace {

constexpr const char* kMermaidStack = "trebuchet ms, verdana, arial, sans-serif";

bool have_fonts() {
    // With no application object, or only a QCoreApplication, the cast gives null and so false.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}

// The first family of Mermaid's stack that is installed, taking the metric-compatible
// substitutes fontconfig offers for the proprietary ones.
QString resolve_family() {
    const QStringList installed = QFontDatabase::families();
    auto has = [&](const QString& name) { return installed.contains(name, Qt::CaseInsensitive); };
    const std::pair<const char*, const char*> candidates[] = {
        {"Trebuchet MS", nullptr}, {"Verdana", nullptr}, {"Arial", "Liberation Sans"}};
    for (const auto& [name, substitute] : candidates) {
        if (has(name))
            return name;
        if (substitute && has(substitute))
            return substitute;
    }
    QFont generic;
    generic.setStyleHint(QFont::SansSerif);
    generic.setFamilies({"sans-serif"});
    return QFontInfo(generic).family();
}

// Shared state behind the public functions. Its methods take no lock themselves, so callers must
// hold `mutex` while calling them and while using the pointer get() returns.
struct FontCache {
    std::mutex mutex;
    bool resolved = false;
    QString family;
    // Holds the whole stack until resolve() replaces it with one family.
    std::string svg_family = kMermaidStack;
    std::map<std::tuple<double, bool, bool>, std::unique_ptr<QFontMetricsF>> metrics;

    // Sets `resolved` only once fonts are available, so a call made before the application exists
    // does not fix the estimate for good.
    void resolve() {
        if (resolved || !have_fonts())
            return;
        resolved = true;
        family = resolve_family();
        svg_family = family.toStdString();
    }

    const QFontMetricsF* get(const FontStyle& style) {
        resolve();
        if (!resolved)
            return nullptr;
        auto key = std::make_tuple(style.size_px, style.bold, style.italic);
        auto it = metrics.find(key);
        if (it == metrics.end()) {
            QFont font(family);
            // Qt wants a whole pixel size above zero: 13.6 becomes 14, and 0.3 becomes 1.
            font.setPixelSize(std::max(1, int(style.size_px + 0.5)));
            font.setBold(style.bold);
            font.setItalic(style.italic);
            it = metrics.emplace(key, std::make_unique<QFontMetricsF>(font)).first;
        }
        return it->second.get();
    }
};

FontCache& cache() {
    static FontCache instance;
    return instance;
}

// Without fonts: about half an em per Latin character, a full em per wide character.
double estimate_width(std::string_view utf8, const FontStyle& style) {
    // Only lead bytes add width. UTF-8 continuation bytes match no branch, so a three-byte
    // character counts once, as 1.0 em. "ab" at 16 px gives 1.1 * 16 = 17.6, or about 19 in bold.
    double em = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80)
            em += 0.55;
        else if ((c & 0xF0) == 0xE0 || (c & 0xF8) == 0xF0)
            em += 1.0;
        else if ((c & 0xE0) == 0xC0)
            em += 0.6;
    }
    return em * style.size_px * (style.bold ? 1.08 : 1.0);
}

} // namespace

double text_width(std::string_view utf8, const FontStyle& style) {
    FontCache& fonts = cache();
    std::lock_guard lock(fonts.mutex);
    if (const QFontMetricsF* metrics = fonts.get(style))
        return metrics->horizontalAdvance(
            QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    return estimate_width(utf8, style);
}

double font_ascent(const FontStyle& style) {
    FontCache& fonts = cache();
    std::lock_guard lock(fonts.mutex);
    if (const QFontMetricsF* metrics = fonts.get(style))
        return metrics->ascent();
    return style.size_px * 0.905;
}

double font_descent(const FontStyle& style) {
    FontCache& fonts = cache();
    std::lock_guard lock(fonts.mutex);
    if (const QFontMetricsF* metrics = fonts.get(style))
        return metrics->descent();
    return style.size_px * 0.212;
}

const std::string& svg_font_family() {
    FontCache& fonts = cache();
    std::lock_guard lock(fonts.mutex);
    fonts.resolve();
    return fonts.svg_family;
}

} // namespace mermaid
