// Start-up: the application, the component layer, the key bindings and the one main window.
// The application ends when its window has closed.

#include "reader/reader_window.h"

#include <ui/theme.h>

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr QRect kInitialBounds(80, 60, 1200, 800);
constexpr QSize kMinimumSize(720, 480);

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return arguments;
}

// Opens the main window with the Reader inside it.
void open_main_window(const std::vector<std::string>& arguments) {
    if (QCoreApplication::closingDown())
        return;
    auto* window = new orvane::reader::ReaderWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Velloq"));
    window->setMinimumSize(kMinimumSize);
    window->setGeometry(kInitialBounds);
    orvane::reader::register_key_bindings(*window);
    window->attach_reader(arguments);
    window->show();
    window->activateWindow();
}

void setup_application(const std::vector<std::string>& arguments) {
    ui::theme().install();
    QTimer::singleShot(0, [arguments] { open_main_window(arguments); });
}

} // namespace

int run_application(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velloq"));
    QApplication::setQuitOnLastWindowClosed(true);
    setup_application(command_line_arguments(argc, argv));
    return QApplication::exec();
}

int main(int argc, char** argv) {
    return run_application(argc, argv);
}
