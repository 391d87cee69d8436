// Opening, the unsaved-changes guard, the open-file dialog, edit mode and saving.

#include "reader_fixture.h"

#include <ui/code_editor.h>
#include <ui/prompt.h>

#include <QSignalSpy>

#include <atomic>
#include <sys/stat.h>

using namespace orvane;
using namespace orvane::reader;
using namespace orvane::reader::testing;

namespace {

std::string text_of(TextKey key) {
    return std::string(ui_text(key, UiLanguage::English));
}

// Answers the prompt that is showing, as a click on one of its buttons would.
void answer_prompt(ReaderHarness& harness, int answer) {
    // A failing QVERIFY returns only from this helper. The calling test goes on, already marked as
    // failed.
    ui::Prompt* prompt = ui::Prompt::current();
    QVERIFY(prompt);
    // The number is the button's position: 0 saves, 1 goes on without saving, 2 cancels.
    prompt->answer(answer);
    harness.frames();
}

void type_in_editor(ReaderHarness& harness, const QString& text) {
    ui::CodeEditor* editor = harness.reader().editor;
    QVERIFY(editor);
    // The keys go to the editor's input widget, so the text takes the same path as real typing,
    // and the frames that follow let the reader react.
    QTest::keyClicks(editor->input_widget(), text);
    harness.frames();
}

} // namespace

class ReaderDocumentsTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this before the other slots. The tests compare English texts, so the language
    // must be fixed before a harness creates a reader.
    void initTestCase() { qputenv("LANGUAGE", "en_US"); }

    void opensAFileFromTheCommandLine() {
        QTemporaryDir dir;
        auto path = write_file(dir, "Plan.md", "# Plan\n\nSome words here.\n\n## Step\n");
        ReaderHarness harness({path.string()});
        Reader& reader = harness.reader();
        QCOMPARE(reader.path, std::optional(path));
        QCOMPARE(*reader.title, std::string("Plan.md"));
        QCOMPARE(harness.window->windowTitle(), QString::fromUtf8("Plan.md \u2014 Velloq"));
        // Both headings count, the one of level 1 and the one of level 2.
        QCOMPARE(reader.outline.size(), std::size_t(2));
        QVERIFY(!reader.notice);
    }

    void ignoresCommandLineArgumentsThatDoNotQualify() {
        QTemporaryDir dir;
        auto text = write_file(dir, "notes.txt", "x");
        // Each argument fails for a different reason: a wrong extension, a folder, a missing file.
        // At start-up they are passed over without a notice, whereas open_path reports such paths.
        for (std::string argument :
             {text.string(), dir.path().toStdString(), std::string("/no/such/file.md")}) {
            ReaderHarness harness({argument});
            QVERIFY(!harness.reader().path);
            QVERIFY(!harness.reader().notice);
        }
    }

    void failedOpensKeepTheDocumentAndSayWhy() {
        QTemporaryDir dir;
        auto good = write_file(dir, "good.md", "# Good\n");
        ReaderHarness harness({good.string()});
        Reader& reader = harness.reader();
        // The folder's name ends in .md so that it gets past the extension check and fails only
        // when it is read.
        auto folder = std::filesystem::path(dir.path().toStdString()) / "folder.md";
        std::filesystem::create_directory(folder);
        auto big = write_file(dir, "big.md", "");
        // The limit is 32 * 1024 * 1024 = 33554432 bytes, and this file is one byte over it.
        std::filesystem::resize_file(big, 33'554'433);

        struct Case {
            std::filesystem::path path;
            std::string notice;
        };
        const Case cases[] = {
            {std::filesystem::path(dir.path().toStdString()) / "missing.md",
             "Cannot open " +
                 (std::filesystem::path(dir.path().toStdString()) / "missing.md").string() +
                 ": No such file or directory (os error 2)"},
            {folder, "Cannot open " + folder.string() + ": Is a directory (os error 21)"},
            {big, "Cannot open " + big.string() + ": File is larger than 32 MB"},
            {write_file(dir, "a.txt", "x"), text_of(TextKey::NotMarkdown)},
        };
        for (const auto& c : cases) {
            reader.open_path(c.path);
            QVERIFY(reader.notice);
            // The notice is an optional around a pointer to the text, hence the two dereferences.
            QCOMPARE(**reader.notice, c.notice);
            // The good document has to survive each failure, so the cases can run one after
            // another on the same reader.
            QCOMPARE(reader.path, std::optional(good));
            QCOMPARE(*reader.source, std::string("# Good\n"));
        }
    }

    void editAndSaveRoundTripsTheEncoding() {
        struct Case {
            const char* name;
            std::string bytes;
            std::string saved;
        };
        // The third field is what must be on disk after an X is typed at the end. In the mixed
        // file the lone LF after "c" is saved as CR LF too: one style is chosen for the whole
        // file. No line end is added after the X.
        const Case cases[] = {
            {"lf.md", "# A\nline\n", "# A\nline\nX"},
            {"crlf.md", "# A\r\nline\r\n", "# A\r\nline\r\nX"},
            {"bom.md", "\xEF\xBB\xBF# A\r\nline\r\n", "\xEF\xBB\xBF# A\r\nline\r\nX"},
            {"mixed.md", "a\r\nb\r\nc\n", "a\r\nb\r\nc\r\nX"},
        };
        for (const auto& c : cases) {
            QTemporaryDir dir;
            auto path = write_file(dir, c.name, c.bytes);
            ReaderHarness harness({path.string()});
            Reader& reader = harness.reader();
            reader.toggle_edit();
            harness.frames();
            QVERIFY(reader.editing);
            // The editor works on LF alone. The CRs are taken out on the way in and put back by
            // save.
            QCOMPARE(reader.editor->text().find('\r'), std::string::npos);
            // The caret starts at the beginning; type at the end of the text.
            QTest::keyClick(reader.editor->input_widget(), Qt::Key_End, Qt::ControlModifier);
            // Moving the caret is not an edit and must not mark the document as changed.
            QVERIFY(!reader.dirty);
            type_in_editor(harness, "X");
            QVERIFY(reader.dirty);
            QVERIFY(harness.window->windowTitle().startsWith("*"));
            QVERIFY(harness.widgets().save->isVisible());
            QVERIFY(reader.save());
            harness.frames();
            QCOMPARE(read_file(path), c.saved);
            QVERIFY(!reader.dirty);
            QVERIFY(!harness.window->windowTitle().startsWith("*"));
        }
    }

    void invalidUtf8IsNeverWritten() {
        QTemporaryDir dir;
        // The bytes FF and FE cannot occur in UTF-8. Decoding replaces them, so writing the
        // decoded text back would lose the original bytes.
        std::string bytes = "# T\n\xFF\xFE broken\n";
        auto path = write_file(dir, "bad.md", bytes);
        ReaderHarness harness({path.string()});
        Reader& reader = harness.reader();
        QVERIFY(reader.invalid_utf8);
        reader.toggle_edit();
        QVERIFY(!reader.editing);
        QCOMPARE(**reader.notice, text_of(TextKey::InvalidUtf8ReadOnly));
        // save refuses on its own account, not only because edit mode could not be entered.
        QVERIFY(!reader.save());
        QCOMPARE(read_file(path), bytes);
    }

    void saveFailureKeepsTheFileAndTheDirtyMark() {
        QTemporaryDir dir;
        auto path = write_file(dir, "doc.md", "original\n");
        ReaderHarness harness({path.string()});
        Reader& reader = harness.reader();
        reader.toggle_edit();
        reader.editor->set_text("changed\n");
        // Called directly, so the reader takes in the new text whether or not set_text reports the
        // change itself.
        reader.on_editor_changed();
        // Replace the file by a folder: it can no longer be replaced by a file.
        std::filesystem::remove(path);
        std::filesystem::create_directory(path);
        QVERIFY(!reader.save());
        // The edit is still only in memory, so the mark has to stay for the guard to ask before it
        // is lost.
        QVERIFY(reader.dirty);
        QVERIFY(reader.notice);
        // Only the start is compared, because the reason after the colon depends on the error met.
        QVERIFY((*reader.notice)->rfind("Cannot save " + path.string() + ": ", 0) == 0);
        QVERIFY(std::filesystem::is_directory(path));
    }

    void guardAnswersForTheDialogTheDropAndTheClose() {
        QTemporaryDir dir;
        auto first = write_file(dir, "first.md", "# First\n");
        auto second = write_file(dir, "second.md", "# Second\n");
        ReaderHarness harness({first.string()});
        Reader& reader = harness.reader();
        auto make_dirty = [&] {
            // After a cancelled prompt the reader is still in edit mode, and toggling again would
            // leave it.
            if (!reader.editing)
                reader.toggle_edit();
            reader.editor->set_text("# First edited\n");
            reader.on_editor_changed();
            harness.frames();
        };

        // Cancel keeps everything; a second request while the prompt shows is discarded.
        make_dirty();
        reader.open_dropped_paths({second});
        QVERIFY(reader.prompt_open);
        // This request comes while the prompt for the drop is still open. It must not replace the
        // waiting drop or open a second prompt.
        reader.open_file();
        answer_prompt(harness, 2);
        QVERIFY(!reader.prompt_open);
        QVERIFY(reader.dirty);
        QCOMPARE(reader.path, std::optional(first));

        // Don't save opens the dropped file without writing.
        reader.open_dropped_paths({std::filesystem::path("/no/such.md"), second});
        // The edit made before the cancelled prompt is still unsaved, so this drop brings the
        // prompt up again.
        answer_prompt(harness, 1);
        // The missing path listed first does not stop the existing file from being opened.
        QCOMPARE(reader.path, std::optional(second));
        QCOMPARE(read_file(first), std::string("# First\n"));

        // Save writes, then the window closes.
        reader.open_path(first);
        make_dirty();
        // close returns false because the reader refuses the event while it asks. Once Save has
        // been answered, the reader closes the window itself.
        QVERIFY(!harness.window->close());
        QVERIFY(reader.prompt_open);
        answer_prompt(harness, 0);
        QCOMPARE(read_file(first), std::string("# First edited\n"));
        QVERIFY(!harness.window->isVisible());
    }

    void dialogSlotOpensTheChosenFile() {
        QTemporaryDir dir;
        auto chosen = write_file(dir, "chosen.md", "# Chosen\n");
        ReaderHarness harness;
        // Atomic, so the count stays correct if the dialog function is called on another thread.
        std::atomic<int> shown = 0;
        // The function refers to locals of this test, so it must not be called once the test has
        // ended.
        set_show_open_file_dialog([&](const platform::OpenFileDialogTexts& texts) {
            ++shown;
            EXPECT_TITLE(texts);
            return std::optional(chosen);
        });
        harness.reader().open_file();
        // The path is set some time after open_file returns, so this keeps the event loop running
        // until it appears or the time runs out.
        QTRY_COMPARE(harness.reader().path, std::optional(chosen));
        QCOMPARE(shown.load(), 1);

        // A cancelled dialog changes nothing.
        set_show_open_file_dialog([](const platform::OpenFileDialogTexts&) {
            return std::optional<std::filesystem::path>();
        });
        harness.reader().open_file();
        // A cancelled dialog leaves no change to poll for, so the test waits a fixed time in which
        // a wrong change could show.
        QTest::qWait(150);
        QCOMPARE(harness.reader().path, std::optional(chosen));
        QVERIFY(!harness.reader().notice);
    }

private:
    // Runs inside the dialog function, where a failed QVERIFY would only return from this helper;
    // qFatal ends the whole run instead.
    static void EXPECT_TITLE(const platform::OpenFileDialogTexts& texts) {
        if (texts.title != "Open a Markdown file" ||
            texts.markdown_filter_name != "Markdown files (*.md;*.markdown)" ||
            texts.all_files_filter_name != "All files (*.*)")
            qFatal("unexpected dialog texts");
    }
};

QTEST_MAIN(ReaderDocumentsTest)
#include "reader_documents_test.moc"
