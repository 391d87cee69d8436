// A stand-in for the desktop portal on a private session bus, for the portal tests.
// Usage: platform_fake_portal --record FILE [--color-scheme N] [--choose URI | --cancel |
// --vanish]. Serves Settings.Read and FileChooser.OpenFile, records what OpenFile was
// given, and has a test method org.velloq.FakePortal.SetColorScheme(u) that emits
// SettingChanged. Prints "ready" once it owns the portal's name.

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {

constexpr auto kService = "org.freedesktop.portal.Desktop";
constexpr auto kPath = "/org/freedesktop/portal/desktop";
constexpr auto kSettings = "org.freedesktop.portal.Settings";
constexpr auto kFileChooser = "org.freedesktop.portal.FileChooser";

// What follows the OpenFile reply: Choose sends response 0 with the URI, Cancel sends response 1
// without one, and Vanish sends no signal and ends the process.
enum class Answer { Choose, Cancel, Vanish };

// Reads one a(sa(us)) filter structure as "name|kind:pattern|kind:pattern".
QString read_filter(const QDBusArgument& argument) {
    // The begin and end calls must mirror the wire type exactly. Reading moves the position even
    // through a const reference, so the caller's next call gets the next filter. A result looks
    // like "Markdown|0:*.md|0:*.markdown".
    QString name;
    argument.beginStructure();
    argument >> name;
    QString text = name;
    argument.beginArray();
    while (!argument.atEnd()) {
        uint kind = 0;
        QString pattern;
        argument.beginStructure();
        argument >> kind >> pattern;
        argument.endStructure();
        text += QStringLiteral("|%1:%2").arg(kind).arg(pattern);
    }
    argument.endArray();
    argument.endStructure();
    return text;
}

// Registered as a virtual object, it receives the calls to its path in handleMessage, which sorts
// them by interface and member. `color_scheme_` is the state shared between calls: SetColorScheme
// changes it and Read returns it.
class FakePortal : public QDBusVirtualObject {
public:
    FakePortal(QString record_file, uint color_scheme, Answer answer, QString uri)
        : record_file_(std::move(record_file))
        , color_scheme_(color_scheme)
        , answer_(answer)
        , uri_(std::move(uri)) {}

    QString introspect(const QString&) const override { return QString(); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        QDBusConnection bus = connection;
        const QString interface = message.interface();
        const QString member = message.member();
        if (interface == QLatin1String(kSettings) && member == QLatin1String("Read")) {
            // value() gives an invalid QVariant for a missing argument, so a call with too few
            // arguments becomes empty strings and gets the NotFound error.
            const QStringList key{message.arguments().value(0).toString(),
                                  message.arguments().value(1).toString()};
            if (key != QStringList{"org.freedesktop.appearance", "color-scheme"}) {
                bus.send(message.createErrorReply("org.freedesktop.portal.Error.NotFound",
                                                  "no such setting"));
                return true;
            }
            // The older Read wraps the value in one variant more than ReadOne.
            QDBusVariant inner(QVariant::fromValue(color_scheme_));
            // For scheme 1 the wire carries a variant holding a variant holding the uint 1. The
            // outermost QVariant::fromValue is only Qt's own container and adds no layer.
            bus.send(
                message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(inner)))));
            return true;
        }
        if (interface == QLatin1String("org.velloq.FakePortal") &&
            member == QLatin1String("SetColorScheme")) {
            // Stored before the signal is sent, so a client that reacts with a Read gets the new
            // value.
            color_scheme_ = message.arguments().value(0).toUInt();
            QDBusMessage signal = QDBusMessage::createSignal(kPath, kSettings, "SettingChanged");
            // Here the value sits in a single variant, unlike the double wrapping of Read.
            signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
                   << QVariant::fromValue(QDBusVariant(QVariant::fromValue(color_scheme_)));
            bus.send(signal);
            // Sent after the signal on the same connection, so a caller that has this reply knows
            // the signal is already out.
            bus.send(message.createReply());
            return true;
        }
        if (interface == QLatin1String(kFileChooser) && member == QLatin1String("OpenFile")) {
            open_file(message, bus);
            return true;
        }
        // Returning false leaves the call unhandled, and Qt answers it with an error.
        return false;
    }

private:
    // Records the request, replies with the request handle and only then schedules the outcome on
    // a timer, so the client has its handle before anything else happens.
    void open_file(const QDBusMessage& message, QDBusConnection& bus) {
        const QVariantList arguments = message.arguments();
        // A nested map arrives as a QDBusArgument, which qdbus_cast unpacks; a plain QVariant
        // conversion would not.
        const QVariantMap options = qdbus_cast<QVariantMap>(arguments.value(2));
        QFile file(record_file_);
        // Truncating keeps only the latest request in the file. If it cannot be opened, the call
        // is still answered.
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            QTextStream out(&file);
            out << "parent=" << arguments.value(0).toString() << "\n";
            out << "title=" << arguments.value(1).toString() << "\n";
            // The real portal rejects options of another D-Bus type.
            const QDBusArgument filters = options.value("filters").value<QDBusArgument>();
            const QDBusArgument current = options.value("current_filter").value<QDBusArgument>();
            // Must come before beginArray, as currentSignature describes the element at the read
            // position. A request from portal_open_file gives "a(sa(us)) (sa(us)) b s".
            out << "signatures=" << filters.currentSignature() << " " << current.currentSignature()
                << " " << QDBusMetaType::typeToSignature(options.value("multiple").metaType())
                << " " << QDBusMetaType::typeToSignature(options.value("handle_token").metaType())
                << "\n";
            filters.beginArray();
            while (!filters.atEnd()) {
                out << "filter=" << read_filter(filters) << "\n";
            }
            filters.endArray();
            out << "current_filter=" << read_filter(current) << "\n";
            out << "multiple=" << options.value("multiple").toBool() << "\n";
            out << "directory=" << options.value("directory").toBool() << "\n";
        }
        // ":1.42" becomes "1_42", the same rule as request_path in the client, so a subscription
        // made before the call matches this handle.
        QString sender = message.service().mid(1).replace('.', '_');
        const QString handle = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                   .arg(sender, options.value("handle_token").toString());
        bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(handle))));
        if (answer_ == Answer::Vanish) {
            // Leave the bus with the dialog "open", after the reply has gone out.
            QTimer::singleShot(200, [] { QCoreApplication::exit(0); });
            // Without this return a Response would also be scheduled. The client is meant to see
            // only the service name disappear.
            return;
        }
        const uint response = answer_ == Answer::Choose ? 0 : 1;
        const QString uri = uri_;
        // Captured by value because these locals are gone when the timer fires.
        QTimer::singleShot(100, [bus, handle, response, uri]() mutable {
            // Sent from the request's own handle, not from the portal's path, since the client
            // listens on that handle.
            QDBusMessage signal =
                QDBusMessage::createSignal(handle, "org.freedesktop.portal.Request", "Response");
            QVariantMap results;
            if (response == 0) {
                results.insert("uris", QStringList{uri});
            }
            signal << response << results;
            bus.send(signal);
        });
    }

    QString record_file_;
    uint color_scheme_;
    Answer answer_;
    QString uri_;
};

} // namespace

// Reads the options, puts the portal on the session bus, announces it and serves calls until the
// event loop ends.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString record_file;
    uint color_scheme = 0;
    Answer answer = Answer::Cancel;
    QString uri;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        // An option that needs a value is ignored when it comes last. `++i` consumes the value so
        // it is not read as an option itself. Of several --choose, --cancel and --vanish options
        // the last one wins.
        if (args[i] == "--record" && i + 1 < args.size()) {
            record_file = args[++i];
        } else if (args[i] == "--color-scheme" && i + 1 < args.size()) {
            color_scheme = args[++i].toUInt();
        } else if (args[i] == "--choose" && i + 1 < args.size()) {
            answer = Answer::Choose;
            uri = args[++i];
        } else if (args[i] == "--cancel") {
            answer = Answer::Cancel;
        } else if (args[i] == "--vanish") {
            answer = Answer::Vanish;
        }
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    FakePortal portal(record_file, color_scheme, answer, uri);
    // The object is registered before the name, so a client that sees the name can already call
    // it.
    if (!bus.registerVirtualObject(kPath, &portal) || !bus.registerService(kService)) {
        std::fprintf(stderr, "fake portal: cannot register on the bus\n");
        return 1;
    }
    std::printf("ready\n");
    // Standard output into a pipe is buffered, and exec does not return while the portal serves.
    // Without the flush a test waiting for "ready" would hang.
    std::fflush(stdout);
    return app.exec();
}
