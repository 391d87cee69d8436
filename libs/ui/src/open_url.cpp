/*
 * Hands an address to the desktop only if it is http or https with a host, or mailto with a path;
 * a replacement opener, when set, receives addresses after the same check.
 */
#include <ui/open_url.h>

#include <QDesktopServices>
#include <QUrl>

namespace ui {

namespace {

std::function<bool(const QUrl&)>& url_opener() {
    static std::function<bool(const QUrl&)> opener;
    return opener;
}

} // namespace

bool is_openable_url(const QUrl& url) {
    if (!url.isValid() || url.isRelative()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto")) {
        return !url.path().isEmpty();
    }
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool open_url(const QString& address) {
    const QUrl url(address);
    if (!is_openable_url(url)) {
        return false;
    }
    // An empty std::function tests false, so passing one to the setter brings the desktop back.
    if (const auto& opener = url_opener()) {
        return opener(url);
    }
    return QDesktopServices::openUrl(url);
}

void set_url_opener_for_testing(std::function<bool(const QUrl&)> opener) {
    url_opener() = std::move(opener);
}

} // namespace ui
