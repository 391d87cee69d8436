#pragma once

// A real main window with its Reader on the offscreen platform, frames run on demand.

#include "reader/open_dialog.h"
#include "reader/reader.h"
#include "reader/reader_widgets.h"
#include "reader/reader_window.h"

#include <ui/button.h>
#include <ui/code_editor.h>
#include <ui/elided_label.h>
#include <ui/link_label.h>
#include <ui/list_item.h>
#include <ui/scheduler.h>
#include <ui/search_input.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <memory>

namespace orvane::reader::testing {

class ReaderHarness {
public:
    explicit ReaderHarness(std::vector<std::string> arguments = {}) {
        // No system dialog in tests: it answers like a cancel unless a test says otherwise.
        set_show_open_file_dialog([](const platform::OpenFileDialogTexts&) {
            return std::optional<std::filesystem::path>();
        });
        window = std::make_unique<ReaderWindow>();
        window->resize(1200, 800);
        register_key_bindings(*window);
        window->attach_reader(arguments);
        window->show();
        QApplication::setActiveWindow(window.get());
        frames(3);
    }

    Reader& reader() const { return *window->reader(); }
    ReaderWidgets& widgets() const { return reader().widgets(); }

    // Lets queued work run and renders until nothing more is asked for.
    void frames(int count = 2) const {
        for (int i = 0; i < count; ++i) {
            QCoreApplication::processEvents();
            ui::scheduler().run_frame();
        }
        QCoreApplication::processEvents();
    }

    std::unique_ptr<ReaderWindow> window;
};

inline std::filesystem::path write_file(const QTemporaryDir& dir, const char* name,
                                        std::string_view bytes) {
    std::filesystem::path path = dir.filePath(QString::fromUtf8(name)).toStdString();
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return path;
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace orvane::reader::testing
