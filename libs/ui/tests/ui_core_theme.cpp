/*
 * Checks how the theme picks its colour set, when it signals a change, and that the installed
 * theme reaches the application palette and painted widgets. Further cases cover colour names,
 * opacity and the contrast of text on its background. The mode logic is tested on a local Theme,
 * while the install and repaint cases work on the shared one and leave it in light mode.
 */
#include <ui/theme.h>

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <limits>

using ui::ColorName;

class ThemeTest : public QObject {
    Q_OBJECT
private slots:
    void modes_pick_the_colour_set() {
        ui::Theme theme;
        // Counts signals from here on; the totals below run on through the whole case.
        QSignalSpy changed(&theme, &ui::Theme::changed);
        QCOMPARE(theme.mode(), ui::ThemeMode::FollowSystem);
        // A new theme takes the system to be light until it is told otherwise.
        QVERIFY(!theme.is_dark());

        theme.set_mode(ui::ThemeMode::Dark);
        QVERIFY(theme.is_dark());
        QCOMPARE(theme.color(ColorName::Background), ui::dark_colors()[ColorName::Background]);
        QCOMPARE(changed.count(), 1);

        // Following a light system from dark changes colours; a dark system then follows.
        theme.set_mode(ui::ThemeMode::FollowSystem);
        QVERIFY(!theme.is_dark());
        QCOMPARE(changed.count(), 2);
        // In following mode a change of the system alone is enough to switch the colours and send
        // the signal.
        theme.set_system_dark(true);
        QVERIFY(theme.is_dark());
        QCOMPARE(changed.count(), 3);

        // Light mode ignores the system; a system change then changes nothing visible.
        theme.set_mode(ui::ThemeMode::Light);
        QCOMPARE(changed.count(), 4);
        theme.set_system_dark(false);
        // Has no visible effect now, but the theme remembers it: the last step of this case relies
        // on the system being dark.
        theme.set_system_dark(true);
        QVERIFY(!theme.is_dark());
        QCOMPARE(changed.count(), 4);

        // Switching to dark while the system is dark and following: same colours, no signal.
        theme.set_mode(ui::ThemeMode::Dark);
        QCOMPARE(changed.count(), 5);
        theme.set_mode(ui::ThemeMode::FollowSystem);
        QCOMPARE(changed.count(), 5);
    }

    void install_applies_the_palette() {
        ui::Theme& theme = ui::theme();
        // Connects the theme to the application; the checks below read the application's own
        // palette and font.
        theme.install();
        theme.set_mode(ui::ThemeMode::Dark);
        QCOMPARE(QGuiApplication::palette().color(QPalette::Window),
                 ui::dark_colors()[ColorName::Background]);
        theme.set_mode(ui::ThemeMode::Light);
        QCOMPARE(QGuiApplication::palette().color(QPalette::Text),
                 ui::light_colors()[ColorName::Foreground]);
        QCOMPARE(QGuiApplication::font().pixelSize(), 16);
    }

    void theme_change_repaints_custom_painted_widgets() {
        // The probe does not connect to Theme::changed or call update(), so a repaint has to come
        // from what install() sets up. It records the colour found while painting, which shows
        // that the theme had already switched by then.
        struct Probe : QWidget {
            int paints = 0;
            QColor seen;
            void paintEvent(QPaintEvent*) override {
                ++paints;
                seen = ui::theme().color(ColorName::Background);
            }
        };
        ui::theme().install();
        ui::theme().set_mode(ui::ThemeMode::Light);
        QWidget window;
        auto* probe = new Probe;
        auto* layout = new QVBoxLayout(&window);
        // The layout hands the probe to the window, which deletes it.
        layout->addWidget(probe);
        window.resize(100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Waiting for a first paint in light mode makes sure that the dark colour seen later comes
        // from a new one.
        QTRY_VERIFY(probe->paints > 0);
        ui::theme().set_mode(ui::ThemeMode::Dark);
        // Repaints arrive through the event loop, so the value is polled.
        QTRY_COMPARE(probe->seen, ui::dark_colors()[ColorName::Background]);
        // The theme is shared, so the next case gets it back in light mode.
        ui::theme().set_mode(ui::ThemeMode::Light);
    }

    void dotted_names_round_trip() {
        // Relies on the enumerators running from 0 to the count without gaps.
        for (int i = 0; i < ui::kColorNameCount; ++i) {
            const auto name = static_cast<ColorName>(i);
            QCOMPARE(ui::color_name_from_text(ui::color_name_text(name)), name);
        }
        // The text form is not always the enumerator's own spelling: Muted is written with a
        // background part, and status_bar keeps its underscore.
        QCOMPARE(ui::color_name_from_text("muted.background"), ColorName::Muted);
        QCOMPARE(ui::color_name_from_text("sidebar.background"), ColorName::SidebarBackground);
        QCOMPARE(ui::color_name_from_text("status_bar.border"), ColorName::StatusBarBorder);
        // The first part of a dotted name is no colour by itself.
        QVERIFY(!ui::color_name_from_text("sidebar"));
        QVERIFY(!ui::theme().color("no.such.colour"));
    }

    void opacity_multiplies_and_clamps_data() {
        QTest::addColumn<int>("alpha");
        QTest::addColumn<float>("factor");
        QTest::addColumn<int>("expected");
        // 255 * 0.4 = 102.
        QTest::newRow("opaque at 0.4") << 255 << 0.4f << 102;
        QTest::newRow("half at 0.5") << 128 << 0.5f << 64;
        // A factor above one counts as one, so opacity can be lowered but not raised.
        QTest::newRow("above one") << 200 << 3.0f << 200;
        QTest::newRow("negative") << 255 << -1.0f << 0;
        // Not-a-number fails every comparison and could slip past a simple clamp; it has to end as
        // fully transparent.
        QTest::newRow("nan") << 255 << std::numeric_limits<float>::quiet_NaN() << 0;
    }
    void opacity_multiplies_and_clamps() {
        QFETCH(int, alpha);
        QFETCH(float, factor);
        QFETCH(int, expected);
        const QColor result = ui::with_opacity(QColor(10, 20, 30, alpha), factor);
        // One step of tolerance allows for rounding in the alpha channel.
        QVERIFY(std::abs(result.alpha() - expected) <= 1);
        // rgb() leaves the alpha out, so this compares the colour channels alone.
        QCOMPARE(result.rgb(), QColor(10, 20, 30).rgb());
    }

    void text_meets_contrast_on_its_background() {
        struct Pair {
            ColorName text;
            ColorName background;
        };
        // Each text colour is paired with the surfaces it has to be readable on, including hover,
        // pressed and selected states. A new combination is only checked once it is listed here.
        const Pair pairs[] = {
            {ColorName::Foreground, ColorName::Background},
            {ColorName::Foreground, ColorName::Muted},
            {ColorName::MutedForeground, ColorName::Background},
            {ColorName::MutedForeground, ColorName::Muted},
            {ColorName::MutedForeground, ColorName::SidebarBackground},
            {ColorName::SecondaryForeground, ColorName::Background},
            {ColorName::SecondaryForeground, ColorName::ButtonHover},
            {ColorName::SecondaryForeground, ColorName::ButtonPressed},
            {ColorName::Link, ColorName::Background},
            {ColorName::SidebarForeground, ColorName::SidebarBackground},
            {ColorName::SidebarForeground, ColorName::ListHover},
            {ColorName::SidebarForeground, ColorName::ListSelected},
            // The danger colour is also used as text: error headings and notices.
            {ColorName::DangerBackground, ColorName::Background},
            {ColorName::DangerBackground, ColorName::Muted},
            {ColorName::DangerForeground, ColorName::DangerBackground},
            {ColorName::WarningForeground, ColorName::WarningBackground},
            {ColorName::Foreground, ColorName::WarningBackground},
            {ColorName::SelectionForeground, ColorName::Selection},
        };
        for (const ui::ColorSet* set : {&ui::light_colors(), &ui::dark_colors()}) {
            for (const Pair& pair : pairs) {
                const double ratio = ui::contrast_ratio((*set)[pair.text], (*set)[pair.background]);
                // 4.5 to 1 is the WCAG AA minimum for normal text. QFAIL leaves the function, so
                // only the first pair that falls short is reported, with its names, colour set and
                // ratio.
                if (ratio < 4.5)
                    QFAIL(qPrintable(QStringLiteral("%1 on %2 (%3): %4")
                                         .arg(ui::color_name_text(pair.text).data(),
                                              ui::color_name_text(pair.background).data(),
                                              set->dark ? "dark" : "light")
                                         .arg(ratio)));
            }
        }
        // The largest ratio the formula can give: (1 + 0.05) / (0 + 0.05) = 21.
        QCOMPARE(ui::contrast_ratio(Qt::black, Qt::white), 21.0);
    }
};

QTEST_MAIN(ThemeTest)
#include "ui_core_theme.moc"
