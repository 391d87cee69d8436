#pragma once

// A plain container drawn from the theme: an optional background, 1 px borders on chosen
// edges and a text colour that child widgets inherit (through the palette's window text).
// Rows such as the toolbar and the search bar, and columns such as the sidebar, are boxes with
// a layout.

#include <ui/theme.h>

#include <QWidget>

#include <optional>

namespace ui {

class Box : public QWidget {
    Q_OBJECT
public:
    explicit Box(const QString& id = {}, QWidget* parent = nullptr);

    void set_background(std::optional<ColorName> background);
    void set_border(Qt::Edges edges, ColorName color = ColorName::Border);
    void set_text_color(std::optional<ColorName> color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh_palette();

    std::optional<ColorName> background_;
    std::optional<ColorName> text_color_;
    Qt::Edges border_edges_;
    ColorName border_color_ = ColorName::Border;
};

} // namespace ui
