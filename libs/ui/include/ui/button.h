#pragma once

// A push button of the component layer: an icon, a short label or both, drawn from the current
// theme in one of a few named sizes and variants.

#include <ui/icons.h>

#include <QAbstractButton>

#include <cstdint>
#include <functional>
#include <optional>

namespace ui {

// Heights follow rem: Default 2 rem, Small 1.5 rem, ExtraSmall 1.25 rem. An icon-only button is
// a square of its height; a button with a label gets 0.5 rem (small sizes) or 0.75 rem of
// padding on each side.
enum class ButtonSize : std::uint8_t { Default, Small, ExtraSmall };

// Default: a bordered button on the muted background. Primary: filled with the foreground colour,
// for the first answer of a prompt. Ghost: transparent border and background, icon and label in
// secondary.foreground, with the layer's hover and pressed looks.
enum class ButtonVariant : std::uint8_t { Default, Primary, Ghost };

class Button : public QAbstractButton {
    Q_OBJECT
public:
    // `id` becomes the objectName, so that callers and tests can find the button by name
    // ("toggle-sidebar").
    explicit Button(const QString& id = {}, QWidget* parent = nullptr);

    void set_icon(std::optional<IconName> icon);
    std::optional<IconName> icon_name() const { return icon_; }
    void set_label(const QString& label);
    QString label() const { return text(); }
    // Also the accessible name of a button without a label, so that screen readers can name
    // icon-only buttons.
    void set_tooltip(const QString& tooltip);
    void set_size(ButtonSize size);
    ButtonSize size_kind() const { return size_; }
    void set_variant(ButtonVariant variant);
    ButtonVariant variant() const { return variant_; }

    // Runs on every click of an enabled button, after the clicked() signal. A disabled button
    // emits nothing and runs nothing.
    void set_on_click(std::function<void()> on_click);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    float height_px() const;
    float icon_px() const;
    float padding_px() const;
    void refresh_font();

    std::optional<IconName> icon_;
    ButtonSize size_ = ButtonSize::Default;
    ButtonVariant variant_ = ButtonVariant::Default;
    std::function<void()> on_click_;
};

} // namespace ui
