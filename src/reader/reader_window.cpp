/*
 * Passes the main window's events on to the Reader and lets it refuse a close. Until attach_reader
 * has run, m_reader is null: actions, drops and resizes reach nobody, and a close is accepted.
 * register_key_bindings gives the window a QAction for each entry of kActions that has a
 * keystroke, and installs the window as an event filter on the whole application. A bound key then
 * passes eventFilter, which keeps the focused widget from claiming it, triggers its QAction and
 * ends in dispatch.
 */
#include "reader/reader_window.h"

#include "reader/keystroke.h"
#include "reader/reader.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

#include <cstdio>
#include <cstdlib>

namespace orvane::reader {

ReaderWindow::ReaderWindow(QWidget* parent)
    : QWidget(parent) {
    // Without this Qt sends the window no drag events, and neither dragEnterEvent nor dropEvent
    // would run.
    setAcceptDrops(true);
}

ReaderWindow::~ReaderWindow() {
    // The Reader goes first, while the widgets it points at still exist.
    m_reader.reset();
}

void ReaderWindow::attach_reader(const std::vector<std::string>& arguments) {
    m_reader = Reader::create(*this, arguments);
}

void ReaderWindow::close_without_asking() {
    // Set before close(), which runs closeEvent before it returns; otherwise can_close_window
    // would be asked once more.
    m_closing_settled = true;
    close();
}

void ReaderWindow::dispatch(ActionId action) {
    Reader* reader = m_reader.get();
    if (!reader)
        return;
    switch (action) {
    case ActionId::OpenFile:
        reader->open_file();
        break;
    case ActionId::Find:
        reader->show_search();
        break;
    case ActionId::FindNext:
        reader->find_next();
        break;
    case ActionId::FindPrevious:
        reader->find_previous();
        break;
    case ActionId::ZoomIn:
        reader->zoom_in();
        break;
    case ActionId::ZoomOut:
        reader->zoom_out();
        break;
    case ActionId::ZoomReset:
        reader->zoom_reset();
        break;
    case ActionId::ToggleSidebar:
        reader->toggle_sidebar();
        break;
    case ActionId::ToggleTheme:
        reader->cycle_theme();
        break;
    case ActionId::ToggleEdit:
        reader->toggle_edit();
        break;
    case ActionId::Save:
        reader->save();
        break;
    }
}

// Qt sends ShortcutOverride to the focused widget before it looks for a matching shortcut; a
// widget that accepts it gets the key as ordinary input. Returning true here swallows the event
// unaccepted, so the widget never sees it and the shortcut fires.
bool ReaderWindow::eventFilter(QObject* watched, QEvent* event) {
    // The inputs bind some of our keystrokes themselves (Ctrl+E moves to the end of a line);
    // inside this window the Reader's bindings come first, so Ctrl+S saves from the editor.
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // The filter sees events of the whole application, so widgets in other windows, such as
    // dialogs, must be let through.
    if (!widget || widget->window() != this)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    QKeySequence pressed(key->keyCombination());
    for (QAction* action : actions())
        if (action->shortcut() == pressed)
            return true;
    return false;
}

void ReaderWindow::closeEvent(QCloseEvent* event) {
    if (m_closing_settled || !m_reader || m_reader->can_close_window())
        event->accept();
    else
        event->ignore();
}

void ReaderWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers a drop only after the drag was accepted, so dragged plain text never gets to
    // dropEvent. Remote URLs do pass here and are sorted out there.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

namespace {

// Keeps non-ASCII names intact: wide characters on Windows, elsewhere the bytes Qt itself uses for
// file names.
std::filesystem::path native_path(const QString& local_file) {
#ifdef _WIN32
    return std::filesystem::path(local_file.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(local_file).toStdString());
#endif
}

} // namespace

void ReaderWindow::dropEvent(QDropEvent* event) {
    std::vector<std::filesystem::path> paths;
    // URLs that are not local files are skipped, so the list handed to the Reader can be empty.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.push_back(native_path(url.toLocalFile()));
    event->acceptProposedAction();
    if (m_reader)
        m_reader->open_dropped_paths(paths);
}

void ReaderWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_reader)
        m_reader->request_redraw();
}

void register_key_bindings(ReaderWindow& window) {
    for (const auto& info : kActions) {
        if (info.keystroke.empty())
            continue;
        auto sequence = parse_keystroke(info.keystroke);
        if (!sequence) {
            std::fprintf(stderr, "cannot parse the keystroke \"%.*s\"\n",
                         int(info.keystroke.size()), info.keystroke.data());
            std::abort();
        }
        // The window owns the action, so the window reference captured below lives at least as
        // long as the connection.
        auto* action = new QAction(&window);
        action->setObjectName(QString::fromUtf8(info.name.data(), qsizetype(info.name.size())));
        action->setShortcut(*sequence);
        action->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(action, &QAction::triggered, &window,
                         [&window, id = info.id] { window.dispatch(id); });
        window.addAction(action);
    }
    // Key events go to the focused widget first, so a filter on the window alone would miss them.
    qApp->installEventFilter(&window);
}

} // namespace orvane::reader
