// System appearance on Linux: the desktop portal's color-scheme setting over D-Bus.

#include <platform/appearance.h>

#include "portal.h"
#include "portal_settings_listener.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

#include <cstdlib>

namespace platform {
namespace {

// Decides on Linux whether the desktop wants dark colours and reports later changes. One path asks
// the portal with a blocking D-Bus call, the other receives its change signal; both unwrap the
// value with the same helper and pass it with GTK_THEME to prefers_dark_from, so they follow one
// rule. The watch owns a listener that remembers the last reported flag and calls back only when
// the flag flips.
constexpr int kMaxVariantNesting = 4;

std::string_view gtk_theme() {
    const char* value = std::getenv("GTK_THEME");
    return value ? std::string_view(value) : std::string_view();
}

// Read returns the value wrapped in one variant more than ReadOne; unwrap either form.
std::optional<std::uint32_t> color_scheme_from(QVariant value) {
    // A uint32 1 inside two variants takes two passes to reach the plain number; the cap ends the
    // loop on deeper nesting, and the type test below then yields nothing.
    for (int depth = 0; depth < kMaxVariantNesting && value.canConvert<QDBusVariant>() &&
                        value.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth) {
        value = value.value<QDBusVariant>().variant();
    }
    const auto type = value.metaType().id();
    if (type == QMetaType::UInt || type == QMetaType::Int) {
        return value.toUInt();
    }
    return std::nullopt;
}

// Blocks the caller for at most kSettingsTimeoutMs. A missing application object, no session bus,
// an error reply and an empty reply all give nothing, which leaves the decision to GTK_THEME.
std::optional<std::uint32_t> read_portal_color_scheme() {
    if (!QCoreApplication::instance()) {
        return std::nullopt;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return std::nullopt;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(portal::kService, portal::kPath,
                                                       portal::kSettingsInterface, "Read");
    call << QString::fromLatin1(portal::kAppearanceNamespace)
         << QString::fromLatin1(portal::kColorSchemeKey);
    const QDBusMessage reply = bus.call(call, QDBus::Block, portal::kSettingsTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    return color_scheme_from(reply.arguments().constFirst());
}

} // namespace

class AppearanceWatch::Impl {
public:
    explicit Impl(std::unique_ptr<PortalSettingsListener> listener)
        : listener(std::move(listener)) {}
    std::unique_ptr<PortalSettingsListener> listener;
};

// These members are defaulted here, after Impl is defined, because unique_ptr needs the complete
// type to delete it.
AppearanceWatch::AppearanceWatch() = default;
AppearanceWatch::AppearanceWatch(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)) {}
AppearanceWatch::AppearanceWatch(AppearanceWatch&&) noexcept = default;
AppearanceWatch& AppearanceWatch::operator=(AppearanceWatch&&) noexcept = default;
AppearanceWatch::~AppearanceWatch() = default;

bool system_prefers_dark() {
    return prefers_dark_from(read_portal_color_scheme(), gtk_theme());
}

AppearanceWatch watch_system_appearance(std::function<void(bool dark)> on_change) {
    if (!QCoreApplication::instance() || !on_change) {
        return AppearanceWatch();
    }
    // Seeding the listener with the current flag keeps a first signal that repeats it from
    // reaching the callback.
    auto listener =
        std::make_unique<PortalSettingsListener>(std::move(on_change), system_prefers_dark());
    if (!listener->subscribe()) {
        return AppearanceWatch();
    }
    return AppearanceWatch(std::make_unique<AppearanceWatch::Impl>(std::move(listener)));
}

PortalSettingsListener::PortalSettingsListener(std::function<void(bool dark)> on_change,
                                               bool initial_dark)
    : on_change_(std::move(on_change))
    , last_dark_(initial_dark) {}

bool PortalSettingsListener::subscribe() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    // No service name: the portal front end may be restarted under a new unique name.
    return bus.connect(QString(), portal::kPath, portal::kSettingsInterface, "SettingChanged", this,
                       SLOT(on_setting_changed(QString, QString, QDBusVariant)));
}

void PortalSettingsListener::on_setting_changed(const QString& name_space, const QString& key,
                                                const QDBusVariant& value) {
    // SettingChanged is emitted for other settings too, so everything but the colour scheme is
    // dropped here.
    if (name_space != QLatin1String(portal::kAppearanceNamespace) ||
        key != QLatin1String(portal::kColorSchemeKey)) {
        return;
    }
    // With GTK_THEME=Adwaita:dark, a change from 1 to 0 (no preference) still evaluates to dark,
    // so the callback stays silent; a change to 2 reports light.
    const bool dark = prefers_dark_from(color_scheme_from(value.variant()), gtk_theme());
    if (dark == last_dark_) {
        return;
    }
    // Stored before the callback runs, so a signal handled during the callback is compared with
    // the new flag.
    last_dark_ = dark;
    on_change_(dark);
}

} // namespace platform
