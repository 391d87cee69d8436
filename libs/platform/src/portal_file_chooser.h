#pragma once
// The desktop portal's FileChooser OpenFile, blocking the calling thread (Linux only).

#include <platform/open_file_dialog.h>

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <filesystem>
#include <optional>

namespace platform {

enum class PortalOutcome { Chosen, Cancelled, Unavailable };

struct PortalResult {
    PortalOutcome outcome = PortalOutcome::Unavailable;
    std::optional<std::filesystem::path> path;
};

// Asks the portal for one existing file. Unavailable when there is no QCoreApplication, no
// session bus, or the portal does not take the call; Cancelled also covers a portal that
// goes away while its dialog is open.
PortalResult portal_open_file(const OpenFileDialogTexts& texts);

// Waits on the calling thread's event loop for one Response signal of a portal request.
class PortalRequestWaiter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool received() const { return received_; }
    uint response() const { return response_; }
    const QVariantMap& results() const { return results_; }

signals:
    void finished();

public slots:
    void on_response(uint response, const QVariantMap& results);
    void on_portal_gone();

private:
    bool received_ = false;
    uint response_ = 0;
    QVariantMap results_;
};

} // namespace platform
