#pragma once

// The main window: the root view around the Reader. It holds the one lasting strong handle of
// the Reader, refuses a close request while there are unsaved changes (the Reader's guard then
// asks), and hands dropped files and the keystrokes' actions to the Reader.

#include "reader/actions.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace orvane::reader {

class Reader;

class ReaderWindow : public QWidget {
    Q_OBJECT
public:
    explicit ReaderWindow(QWidget* parent = nullptr);
    ~ReaderWindow() override;

    // Makes the Reader, which fills the window; `arguments` excludes the program name.
    void attach_reader(const std::vector<std::string>& arguments);
    Reader* reader() const { return m_reader.get(); }

    // Closes without consulting the Reader again: the guard has settled unsaved changes.
    void close_without_asking();

    // Runs the handler of one action, as its keystroke or the toolbar would.
    void dispatch(ActionId action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::shared_ptr<Reader> m_reader;
    bool m_closing_settled = false;
};

// Binds the ten keystrokes window-wide, each dispatching its action. A keystroke that does
// not parse ends the program with a message on standard error.
void register_key_bindings(ReaderWindow& window);

} // namespace orvane::reader
