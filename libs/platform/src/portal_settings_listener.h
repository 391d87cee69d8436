#pragma once
// Receives the portal's SettingChanged signal for the appearance namespace (Linux only).

#include <QDBusVariant>
#include <QObject>
#include <QString>

#include <functional>

namespace platform {

class PortalSettingsListener : public QObject {
    Q_OBJECT
public:
    explicit PortalSettingsListener(std::function<void(bool dark)> on_change, bool initial_dark);

    // Subscribes on the session bus; false when there is no bus to listen on.
    bool subscribe();

public slots:
    void on_setting_changed(const QString& name_space, const QString& key,
                            const QDBusVariant& value);

private:
    std::function<void(bool dark)> on_change_;
    bool last_dark_;
};

} // namespace platform
