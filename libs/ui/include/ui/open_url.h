#pragma once

// Opening an address in the system browser.

#include <QString>

#include <functional>

class QUrl;

namespace ui {

// Whether `url` is an address we hand to the system: http, https and mailto only. Other
// schemes (file:, custom protocol handlers) and relative references are refused, so that a
// document's link can never run or open a local program or file.
bool is_openable_url(const QUrl& url);

// Opens `address` in the system browser when is_openable_url() allows it; returns whether it
// was handed to the system. The outcome of the browser itself is not awaited.
bool open_url(const QString& address);

// Replaces the system hand-off (QDesktopServices) while a test runs; an empty function
// restores it.
void set_url_opener_for_testing(std::function<bool(const QUrl&)> opener);

} // namespace ui
