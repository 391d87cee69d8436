// The helper-program dialog, driven through fake zenity and kdialog scripts on PATH.

#include "fallback_dialog.h"

#include <platform/open_file_dialog.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Title, Markdown filter name and catch-all filter name, in that order. The expected argument
// strings below spell these words out again, so a change here must be repeated there.
const platform::OpenFileDialogTexts kTexts{"Open a Markdown file", "Markdown files", "All files"};

class FallbackDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/platform_fallback_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // Both values are saved before either variable is changed, because TearDown restores from
        // these copies.
        save_env("PATH", saved_path_);
        save_env("XDG_CURRENT_DESKTOP", saved_desktop_);
        // Only the fakes are found; a real zenity on the machine must not interfere.
        ::setenv("PATH", dir_.c_str(), 1);
        ::unsetenv("XDG_CURRENT_DESKTOP");
    }

    void TearDown() override {
        restore_env("PATH", saved_path_);
        restore_env("XDG_CURRENT_DESKTOP", saved_desktop_);
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // A fake helper that records its arguments (NUL-separated), prints `output` and exits
    // with `exit_code`. It uses shell builtins only, since PATH holds nothing else.
    void install_fake(const std::string& name, const std::string& output, int exit_code) {
        const fs::path script = dir_ / name;
        std::ofstream out(script);
        // The redirection covers the whole loop, so the args file is created, or emptied, even
        // when the helper gets no arguments. Its existence therefore proves that the helper ran.
        // NUL ends each argument because an argument may itself contain a newline.
        out << "#!/bin/sh\n"
            << "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" << args_file(name).string()
            << "'\n";
        // Empty output prints nothing at all, not even a newline. Other output is pasted between
        // single quotes, so it must not contain one.
        if (!output.empty()) {
            out << "printf '%s\\n' '" << output << "'\n";
        }
        out << "exit " << exit_code << "\n";
        // Closing flushes the script and drops the write handle before anything runs it; Linux can
        // refuse to execute a file that is still open for writing.
        out.close();
        ::chmod(script.c_str(), 0755);
    }

    fs::path args_file(const std::string& name) const { return dir_ / (name + ".args"); }

    // Gives nullopt when the helper never ran, and an empty vector when it ran without arguments.
    // Tests use the difference to show that a helper was left alone.
    std::optional<std::vector<std::string>> recorded_arguments(const std::string& name) const {
        std::ifstream in(args_file(name), std::ios::binary);
        if (!in) {
            return std::nullopt;
        }
        // The extra parentheses stop this from being parsed as a function declaration; the empty
        // braces are the end-of-stream iterator.
        const std::string all((std::istreambuf_iterator<char>(in)), {});
        std::vector<std::string> arguments;
        std::string current;
        // Only a NUL completes an argument: the bytes a, NUL, NUL give "a" and an empty argument.
        // Bytes after the last NUL would be dropped.
        for (char c : all) {
            if (c == '\0') {
                arguments.push_back(current);
                current.clear();
            } else {
                current.push_back(c);
            }
        }
        return arguments;
    }

    fs::path dir_;

private:
    // The slot stays empty for an unset variable, so restore_env can tell "unset" from "set to
    // nothing". The value is copied because later setenv calls may invalidate the pointer from
    // getenv.
    static void save_env(const char* name, std::optional<std::string>& slot) {
        if (const char* value = std::getenv(name)) {
            slot = value;
        }
    }
    static void restore_env(const char* name, const std::optional<std::string>& slot) {
        if (slot) {
            ::setenv(name, slot->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    std::optional<std::string> saved_path_;
    std::optional<std::string> saved_desktop_;
};

TEST_F(FallbackDialogTest, ZenityGetsTitleAndBothFiltersAndItsPathIsReturned) {
    install_fake("zenity", "/home/u/read me.md", 0);
    const auto path = platform::show_open_file_dialog(kTexts);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(path->native(), "/home/u/read me.md");
    // Comparing the whole vector pins the order and number of arguments as well as their text. The
    // script records "$@", so the program name is not among them.
    const std::vector<std::string> expected = {"--file-selection", "--title=Open a Markdown file",
                                               "--file-filter=Markdown files | *.md *.markdown",
                                               "--file-filter=All files | *"};
    EXPECT_EQ(recorded_arguments("zenity"), expected);
}

TEST_F(FallbackDialogTest, CancelInZenityGivesNothingAndDoesNotTryKdialog) {
    // Exit status 1 counts as the user's answer, so the search for a helper must stop there. The
    // missing kdialog record proves it, which the nullopt result alone would not.
    install_fake("zenity", "", 1);
    install_fake("kdialog", "/should/not/be/used.md", 0);
    EXPECT_EQ(platform::show_open_file_dialog(kTexts), std::nullopt);
    EXPECT_FALSE(recorded_arguments("kdialog").has_value());
}

TEST_F(FallbackDialogTest, KdialogIsUsedWhenZenityIsMissingOrBroken) {
    struct Case {
        const char* what;
        bool install_zenity;
        int zenity_exit;
    };
    // Status 5 stands for a helper that failed rather than one the user cancelled, so it must lead
    // to kdialog just as a missing zenity does.
    for (const Case& c : {Case{"missing", false, 0}, Case{"exits 5", true, 5}}) {
        SCOPED_TRACE(c.what);
        // Removes what an earlier round installed. On the first round there is nothing to remove,
        // and fs::remove merely returns false.
        fs::remove(dir_ / "zenity");
        if (c.install_zenity) {
            install_fake("zenity", "", c.zenity_exit);
        }
        install_fake("kdialog", "/home/u/k.markdown", 0);
        const auto path = platform::show_open_file_dialog(kTexts);
        ASSERT_TRUE(path.has_value());
        EXPECT_EQ(path->native(), "/home/u/k.markdown");
        const auto arguments = recorded_arguments("kdialog");
        ASSERT_TRUE(arguments.has_value());
        // Index 3, the start folder in kdialog's syntax, is left unchecked on purpose of the
        // count: five arguments are required, but its value may vary.
        ASSERT_EQ(arguments->size(), 5u);
        EXPECT_EQ((*arguments)[0], "--title");
        EXPECT_EQ((*arguments)[1], "Open a Markdown file");
        EXPECT_EQ((*arguments)[2], "--getopenfilename");
        // kdialog takes the patterns before the name and separates filters with a newline, the
        // reverse of zenity's "name | patterns" form.
        EXPECT_EQ((*arguments)[4], "*.md *.markdown|Markdown files\n*|All files");
    }
}

TEST_F(FallbackDialogTest, KdePrefersKdialog) {
    // Both helpers are installed and both succeed, so the returned path shows which was tried
    // first. Unsetting the variable afterwards must turn the order round.
    install_fake("zenity", "/from/zenity.md", 0);
    install_fake("kdialog", "/from/kdialog.md", 0);
    ::setenv("XDG_CURRENT_DESKTOP", "KDE", 1);
    EXPECT_EQ(platform::show_open_file_dialog(kTexts), fs::path("/from/kdialog.md"));
    ::unsetenv("XDG_CURRENT_DESKTOP");
    EXPECT_EQ(platform::show_open_file_dialog(kTexts), fs::path("/from/zenity.md"));
}

TEST_F(FallbackDialogTest, NoHelperInstalledGivesNothing) {
    EXPECT_EQ(platform::show_open_file_dialog(kTexts), std::nullopt);
}

TEST_F(FallbackDialogTest, TextsReachTheHelperVerbatimAndRunNothing) {
    install_fake("zenity", "", 1);
    const fs::path marker = dir_ / "ran";
    // Holds both forms of command substitution, quotes, a backslash, zenity's own filter separator
    // and a newline followed by an option. If a shell ever expanded it, the redirection would
    // create the marker file.
    const std::string hostile =
        "$(: > " + marker.string() + ") `: > " + marker.string() + "`; ' \" \\ | * \n--help";
    platform::show_open_file_dialog({hostile, "--title=x", "All"});
    const auto arguments = recorded_arguments("zenity");
    ASSERT_TRUE(arguments.has_value());
    // Four arguments mean that neither the spaces nor the newline split the title, so "--help"
    // stays inside it.
    ASSERT_EQ(arguments->size(), 4u);
    EXPECT_EQ((*arguments)[1], "--title=" + hostile);
    EXPECT_EQ((*arguments)[2], "--file-filter=--title=x | *.md *.markdown");
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(FallbackDialogTest, OutputThatIsNotOnePathIsNotAChoice) {
    struct Case {
        const char* what;
        const char* output;
    };
    for (const Case& c : {Case{"empty", ""}, Case{"two lines", "/a.md\n/b.md"}}) {
        SCOPED_TRACE(c.what);
        install_fake("zenity", c.output, 0);
        // Calls the helper runner directly, since show_open_file_dialog returns only an optional
        // path and would hide the outcome checked here.
        const auto result = platform::run_dialog_helper(platform::zenity_arguments(kTexts));
        EXPECT_EQ(result.outcome, platform::HelperOutcome::Cancelled);
        EXPECT_FALSE(result.path.has_value());
    }
}

TEST_F(FallbackDialogTest, NonUtf8PathBytesAreKept) {
    // The bytes FF and FE never occur in valid UTF-8, so any conversion through a text type would
    // alter them.
    install_fake("zenity", "/tmp/\xFF\xFE.md", 0);
    const auto path = platform::show_open_file_dialog(kTexts);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(path->native(), "/tmp/\xFF\xFE.md");
}

// A dialog still open when the program ends must end with it, not linger on the desktop.
TEST_F(FallbackDialogTest, HelperEndsWhenTheProgramEnds) {
    // The pid is written first, then the marker, so a seen marker means a complete pid.
    const fs::path pid_file = dir_ / "helper.pid";
    const fs::path started = dir_ / "helper.started";
    {
        std::ofstream script(dir_ / "zenity");
        // $$ is the shell's pid, and exec keeps that pid, so the file names the sleep process too.
        // sleep needs its full path because PATH holds only the fakes.
        script << "#!/bin/sh\nprintf '%s' $$ > '" << pid_file.string() << "'\n"
               << ": > '" << started.string() << "'\nexec /bin/sleep 30\n";
    }
    ::chmod((dir_ / "zenity").c_str(), 0755);

    // The child plays the program. It is killed with SIGKILL, which leaves it no chance to clean
    // up, so the helper's end cannot depend on code run at exit.
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        platform::run_dialog_helper(platform::zenity_arguments(kTexts));
        ::_exit(0);
    }
    pid_t helper = 0;
    // Waits at most 500 times 10 ms, about 5 seconds. helper stays 0 until a pid has been read.
    for (int i = 0; i < 500 && helper == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (fs::exists(started)) {
            std::ifstream(pid_file) >> helper;
        }
    }
    ASSERT_GT(helper, 0) << "the fake helper did not start";
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);

    // The stat file starts like "123 (sleep) S". A vanished process makes the reads fail and gives
    // false; a zombie (Z) also counts as ended, since it only waits to be reaped.
    const auto running = [&] {
        std::ifstream stat("/proc/" + std::to_string(helper) + "/stat");
        std::string pid, name, state;
        return stat >> pid >> name >> state && state != "Z";
    };
    bool still_running = true;
    for (int i = 0; i < 500 && still_running; ++i) {
        still_running = running();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(still_running);
    // Keeps a failed run from leaving the sleeper behind.
    if (still_running) {
        ::kill(helper, SIGKILL);
    }
}

} // namespace
