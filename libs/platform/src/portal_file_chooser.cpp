/*
 * Asks the desktop portal for a file over D-Bus and waits for the answer in a nested event loop.
 * portal_open_file subscribes to the Response signal on the predicted request path, sends
 * OpenFile, then runs the loop until PortalRequestWaiter emits finished, because a response came
 * or the portal left the bus. The stream operators and type registration must be in place before
 * the filters are marshalled. Failures up to the reply give Unavailable; after that, anything but
 * one usable file URI gives Cancelled.
 */
#include "portal_file_chooser.h"

#include "file_uri.h"
#include "portal.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QList>
#include <QStringList>

#include <atomic>
#include <mutex>

namespace platform {
namespace {

// The portal's filter type a(sa(us)): a name and (kind, pattern) pairs, kind 0 = glob.
struct FilterPattern {
    uint kind = 0;
    QString pattern;
};
struct FileFilter {
    QString name;
    QList<FilterPattern> patterns;
};
using FileFilterList = QList<FileFilter>;

constexpr uint kGlobPattern = 0;
constexpr uint kResponseSuccess = 0;

} // namespace
} // namespace platform

// These macros specialise a Qt template and must stand at global scope, which is why the namespace
// closes above and reopens below. They must also come before the first use of the types in a
// QVariant.
Q_DECLARE_METATYPE(platform::FilterPattern)
Q_DECLARE_METATYPE(platform::FileFilter)
Q_DECLARE_METATYPE(platform::FileFilterList)

namespace platform {
namespace {

// The structure calls make this one "(us)" value; without them the two fields would be written as
// separate values.
QDBusArgument& operator<<(QDBusArgument& argument, const FilterPattern& pattern) {
    argument.beginStructure();
    argument << pattern.kind << pattern.pattern;
    argument.endStructure();
    return argument;
}

// qDBusRegisterMetaType needs a reading operator as well as a writing one, even for a type that is
// only sent.
const QDBusArgument& operator>>(const QDBusArgument& argument, FilterPattern& pattern) {
    argument.beginStructure();
    argument >> pattern.kind >> pattern.pattern;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const FileFilter& filter) {
    argument.beginStructure();
    argument << filter.name << filter.patterns;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, FileFilter& filter) {
    argument.beginStructure();
    argument >> filter.name >> filter.patterns;
    argument.endStructure();
    return argument;
}

// Qt can marshal a custom type only once it is registered, and that includes the element types
// nested inside. call_once lets several threads open dialogs without registering at the same time.
void register_filter_types() {
    static std::once_flag once;
    std::call_once(once, [] {
        qDBusRegisterMetaType<FilterPattern>();
        qDBusRegisterMetaType<QList<FilterPattern>>();
        qDBusRegisterMetaType<FileFilter>();
        qDBusRegisterMetaType<FileFilterList>();
    });
}

// The request object path the portal will use for our token, known before the call so the
// Response signal cannot be missed.
QString request_path(const QDBusConnection& bus, const QString& token) {
    // With the unique name ":1.42" and token "velloq77_0" the path ends in "1_42/velloq77_0".
    // Colons and dots are not allowed in an object path.
    QString sender = bus.baseService();
    if (sender.startsWith(QLatin1Char(':'))) {
        sender.remove(0, 1);
    }
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

// The process id and a counter keep tokens distinct, so two requests on one connection never wait
// on the same path. Letters, digits and underscores are all that a path element may contain.
QString next_token() {
    static std::atomic<unsigned> counter{0};
    return QStringLiteral("velloq%1_%2")
        .arg(QCoreApplication::applicationPid())
        .arg(counter.fetch_add(1));
}

bool connect_response(QDBusConnection& bus, const QString& path, PortalRequestWaiter* waiter) {
    return bus.connect(portal::kService, path, portal::kRequestInterface, "Response", waiter,
                       SLOT(on_response(uint, QVariantMap)));
}

// Repeats the service, path, interface, signal and slot of connect_response; a disconnect takes
// effect only when they match the connection.
void disconnect_response(QDBusConnection& bus, const QString& path, PortalRequestWaiter* waiter) {
    bus.disconnect(portal::kService, path, portal::kRequestInterface, "Response", waiter,
                   SLOT(on_response(uint, QVariantMap)));
}

// The list may arrive still in wire form or already converted, so both are handled. A missing
// entry gives an empty list, which the caller treats as Cancelled.
QStringList uris_from(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        QStringList uris;
        value.value<QDBusArgument>() >> uris;
        return uris;
    }
    return value.toStringList();
}

} // namespace

void PortalRequestWaiter::on_response(uint response, const QVariantMap& results) {
    // response_ starts at 0, which is also the success code, so this flag alone tells a real
    // answer from none. All three fields are set before finished, which stops the loop whose
    // caller reads them.
    received_ = true;
    response_ = response;
    results_ = results;
    emit finished();
}

// Leaves received_ false, so portal_open_file ends its wait and reports Cancelled.
void PortalRequestWaiter::on_portal_gone() {
    emit finished();
}

PortalResult portal_open_file(const OpenFileDialogTexts& texts) {
    // The nested event loop needs an application object; without one the request could never be
    // completed.
    if (!QCoreApplication::instance()) {
        return {};
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return {};
    }
    register_filter_types();

    const FileFilter markdown{
        QString::fromUtf8(texts.markdown_filter_name),
        {{kGlobPattern, QStringLiteral("*.md")}, {kGlobPattern, QStringLiteral("*.markdown")}}};
    const FileFilter all_files{QString::fromUtf8(texts.all_files_filter_name),
                               {{kGlobPattern, QStringLiteral("*")}}};
    const QString token = next_token();

    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("multiple"), false);
    options.insert(QStringLiteral("directory"), false);
    options.insert(QStringLiteral("filters"),
                   QVariant::fromValue(FileFilterList{markdown, all_files}));
    // The preselected filter is the same value as the first list entry, so the two cannot drift
    // apart.
    options.insert(QStringLiteral("current_filter"), QVariant::fromValue(markdown));

    // The waiter lives on this thread; its queued slots run in the loop below.
    QEventLoop loop;
    PortalRequestWaiter waiter;
    QObject::connect(&waiter, &PortalRequestWaiter::finished, &loop, &QEventLoop::quit);
    QDBusServiceWatcher watcher(portal::kService, bus, QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, &waiter,
                     &PortalRequestWaiter::on_portal_gone);

    QString handle = request_path(bus, token);
    connect_response(bus, handle, &waiter);

    QDBusMessage call = QDBusMessage::createMethodCall(portal::kService, portal::kPath,
                                                       portal::kFileChooserInterface, "OpenFile");
    call << QString() << QString::fromUtf8(texts.title) << options;
    const QDBusMessage reply = bus.call(call, QDBus::Block, portal::kOpenFileCallTimeoutMs);
    // An error, a timeout or an empty reply gives Unavailable, which lets show_open_file_dialog go
    // on to the helper programs.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        disconnect_response(bus, handle, &waiter);
        return {};
    }
    const QString returned = reply.arguments().constFirst().value<QDBusObjectPath>().path();
    if (!returned.isEmpty() && returned != handle) {
        // Older portals ignore the token; follow the handle they gave.
        disconnect_response(bus, handle, &waiter);
        handle = returned;
        connect_response(bus, handle, &waiter);
    }

    // A quit issued before exec has no effect, so entering the loop after the response was handled
    // would wait forever.
    if (!waiter.received()) {
        loop.exec();
    }
    disconnect_response(bus, handle, &waiter);

    if (!waiter.received() || waiter.response() != kResponseSuccess) {
        return {PortalOutcome::Cancelled, std::nullopt};
    }
    const QStringList uris = uris_from(waiter.results().value(QStringLiteral("uris")));
    if (uris.size() != 1) {
        return {PortalOutcome::Cancelled, std::nullopt};
    }
    // A URI that is not a local file gives Cancelled, as the user has already answered one dialog
    // and should not get a second.
    auto path = path_from_file_uri(uris.constFirst().toStdString());
    if (!path) {
        return {PortalOutcome::Cancelled, std::nullopt};
    }
    return {PortalOutcome::Chosen, std::move(path)};
}

} // namespace platform
