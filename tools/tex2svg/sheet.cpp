// tex-sheet [--dark] [--inline] [--size PX] LIST.txt OUT.png
// Developer aid: typesets every line of LIST.txt and draws the SVGs with Qt SVG, one per row,
// with the TeX text beside it, so the output can be looked at as a user sees it.
#include <mathtex/mathtex.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <string>
#include <vector>

// Works in two passes over the list. The first typesets each line that isn't blank and keeps
// either an SVG with its measures or an error text; the second draws what was kept, since the
// image can't be sized until all rows are known. A line that fails to typeset still gets a row,
// with its message in red, and doesn't change the exit code. That code is 2 for wrong arguments, 1
// when the list, the font or the saving of the image fails, and 0 otherwise.
int main(int argc, char** argv) {
    // The platform plugin is chosen while QGuiApplication is constructed, so this must come first.
    // It lets the tool run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    bool dark = false;
    mathtex::Style style = mathtex::Style::Display;
    float size = 20;
    std::vector<QString> files;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == "--dark")
            dark = true;
        else if (arg == "--inline")
            style = mathtex::Style::Text;
        else if (arg == "--size" && i + 1 < argc)
            size = QString::fromLocal8Bit(argv[++i]).toFloat();
        else
            files.push_back(arg);
    }
    // An unknown option, or --size with nothing after it, is kept as a file name, so adding one to
    // a complete call gives three entries and ends here.
    if (files.size() != 2) {
        std::fprintf(stderr, "usage: tex-sheet [--dark] [--inline] [--size PX] LIST.txt OUT.png\n");
        return 2;
    }
    QFile list(files[0]);
    if (!list.open(QIODevice::ReadOnly))
        return 1;
    auto font = mathtex::load_math_font();
    if (!font) {
        std::fprintf(stderr, "%s\n", font.error().message.c_str());
        return 1;
    }
    const QColor background = dark ? QColor(0x1e, 0x1e, 0x1e) : QColor(Qt::white);
    const QColor foreground = dark ? QColor(0xe6, 0xe6, 0xe6) : QColor(0x1a, 0x1a, 0x1a);
    struct Row {
        QString tex;
        QByteArray svg;
        float width = 0, height = 0, depth = 0;
        QString error;
    };
    std::vector<Row> rows;
    mathtex::LayoutOptions options;
    options.base_size = size;
    while (!list.atEnd()) {
        const QString line = QString::fromUtf8(list.readLine()).trimmed();
        if (line.isEmpty())
            continue;
        Row row;
        row.tex = line;
        auto svg = mathtex::render(line.toStdString(), style, **font, options);
        if (svg) {
            QByteArray bytes = QByteArray::fromStdString(svg->svg);
            // No page surrounds the SVG to give it a text colour, so the theme's is written in as
            // #rrggbb, for example #e6e6e6 with --dark.
            bytes.replace("currentColor", foreground.name().toLatin1());
            row.svg = bytes;
            row.width = svg->width;
            row.height = svg->height;
            row.depth = svg->depth;
        } else {
            row.error = QString::fromStdString(svg.error().message) +
                        QString(" @%1").arg(svg.error().position);
        }
        rows.push_back(row);
    }
    const int label_width = 520, pad = 10;
    int total = pad;
    // Error texts aren't measured, so this minimum leaves them some width even when the formulas
    // are narrow.
    int widest = 200;
    for (const Row& r : rows) {
        // Must stay the same as h in the drawing loop, or the rows won't fit the image. A height
        // of 30.6 gives 30 + 20 = 50; a failed row has height 0, and its 20 is raised to 24.
        total += std::max(24, static_cast<int>(r.height) + 2 * pad);
        widest = std::max(widest, static_cast<int>(r.width));
    }
    QImage image(label_width + widest + 3 * pad, total, QImage::Format_ARGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    int y = pad;
    for (const Row& r : rows) {
        const int h = std::max(24, static_cast<int>(r.height) + 2 * pad);
        painter.setPen(dark ? QColor(0x90, 0x90, 0x90) : QColor(0x60, 0x60, 0x60));
        QFont label("DejaVu Sans Mono");
        label.setPixelSize(11);
        painter.setFont(label);
        painter.drawText(QRect(pad, y, label_width - pad, h), Qt::AlignVCenter | Qt::TextWordWrap,
                         r.tex);
        if (!r.error.isEmpty()) {
            painter.setPen(QColor(0xd0, 0x30, 0x30));
            painter.drawText(QRect(label_width, y, widest + 2 * pad, h), Qt::AlignVCenter, r.error);
        } else {
            QSvgRenderer renderer(r.svg);
            const QRectF target(label_width, y + pad, r.width, r.height);
            // The baseline, to check depths.
            painter.setPen(QColor(80, 160, 255, 90));
            // The height includes the depth: with the bottom at 50 and a depth of 8, the baseline
            // is at 42.
            const qreal baseline = target.bottom() - r.depth;
            painter.drawLine(QPointF(target.left() - 4, baseline),
                             QPointF(target.right() + 4, baseline));
            renderer.render(&painter, target);
        }
        y += h;
    }
    painter.end();
    return image.save(files[1]) ? 0 : 1;
}
