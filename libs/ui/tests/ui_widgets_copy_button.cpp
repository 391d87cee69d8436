/*
 * Covers two ways out of the application: copying a value to the system clipboard and handing an
 * address to the URL opener. The copy test clicks a real button and reads the clipboard back. The
 * address test swaps in an opener that records what it receives, so no browser or mail program is
 * started, and swaps it out again at the end.
 */
#include <ui/copy_button.h>
#include <ui/open_url.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <string>
#include <vector>

Q_DECLARE_METATYPE(std::string)

class CopyButtonTest : public QObject {
    Q_OBJECT
private slots:
    // The rows hold what a careless copy would alter: mixed CRLF and LF line ends, outer spaces,
    // and characters outside ASCII.
    void copies_exactly_its_value_data() {
        QTest::addColumn<std::string>("value");
        QTest::newRow("code with line ends") << std::string("int main() {\r\n  return 0;\n}\n");
        QTest::newRow("surrounding spaces") << std::string("  x  ");
        QTest::newRow("non-ascii") << std::string("中文 — ü");
    }

    void copies_exactly_its_value() {
        QFETCH(std::string, value);
        // Seeds the clipboard with other text, so a value left by an earlier row cannot make the
        // comparison pass.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        ui::CopyButton button(value);
        QCOMPARE(button.objectName(), QStringLiteral("copy-code"));
        QCOMPARE(button.icon_name(), std::optional(ui::IconName::Copy));
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QSignalSpy copied(&button, &ui::CopyButton::copied);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(copied.count(), 1);
        QCOMPARE(QGuiApplication::clipboard()->text().toStdString(), value);
        // The icon changes as part of the click itself, so it is checked at once, before any
        // feedback period could run out.
        QCOMPARE(button.icon_name(), std::optional(ui::IconName::Check));
        QVERIFY(button.showing_feedback());
    }

    void open_url_hands_over_only_web_and_mail_addresses_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << QStringLiteral("https://example.org/a?b#c") << true;
        QTest::newRow("http upper case") << QStringLiteral("HTTP://example.org") << true;
        QTest::newRow("mailto") << QStringLiteral("mailto:someone@example.org") << true;
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("relative") << QStringLiteral("notes/other.md") << false;
        QTest::newRow("anchor") << QStringLiteral("#section") << false;
        QTest::newRow("script") << QStringLiteral("javascript:alert(1)") << false;
        QTest::newRow("custom handler") << QStringLiteral("ms-settings:privacy") << false;
        QTest::newRow("no host") << QStringLiteral("https:///path") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void open_url_hands_over_only_web_and_mail_addresses() {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        std::vector<QUrl> handed;
        ui::set_url_opener_for_testing([&handed](const QUrl& url) {
            handed.push_back(url);
            // Reports success every time, so a false result from open_url must come from its own
            // check of the address.
            return true;
        });
        QCOMPARE(ui::open_url(address), opened);
        QCOMPARE(handed.size(), opened ? std::size_t{1} : std::size_t{0});
        // The opener captures the local `handed` by reference, so it must be replaced before this
        // function returns.
        ui::set_url_opener_for_testing({});
    }
};

QTEST_MAIN(CopyButtonTest)
#include "ui_widgets_copy_button.moc"
