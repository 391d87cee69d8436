// The desktop portal paths, against a fake portal on a private session bus.

#include <platform/appearance.h>
#include <platform/open_file_dialog.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Handed to posix_spawnp so that children see the variables set here, among them the private bus
// address.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Texts outside ASCII show that UTF-8 survives the trip over D-Bus. The record expected in the
// OpenFile test repeats them.
const platform::OpenFileDialogTexts kTexts{"打开 Markdown 文件", "Markdown 文件", "所有文件"};

// A child process whose first output line is read; stopped when the object goes.
class Child {
public:
    // Never reports failure by throwing: if the pipe or the spawn fails, pid_ stays or becomes -1
    // and started() is false.
    explicit Child(const std::vector<std::string>& arguments) {
        int fds[2];
        // Close-on-exec keeps both pipe ends out of later children. The copy that dup2 puts on the
        // child's stdout does not carry the flag, so that one survives exec.
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        std::vector<char*> argv;
        // argv only borrows the strings' buffers, so arguments must stay unchanged until the spawn
        // returns. The cast is needed because posix_spawnp takes non-const pointers.
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        // The parent keeps only the read end. With its write end closed, a child that dies without
        // printing gives end of file, so first_line returns instead of blocking.
        out_ = fds[0];
    }
    // A copy would signal the same pid and close the same descriptor a second time.
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        stop();
        if (out_ >= 0) {
            ::close(out_);
        }
    }

    bool started() const { return pid_ > 0; }

    // Blocks until a newline or end of file, which lets callers use it to wait for the child.
    // Reading one byte at a time leaves later output in the pipe. Without a running child the
    // result is empty.
    std::string first_line() {
        std::string line;
        char c = 0;
        while (out_ >= 0 && ::read(out_, &c, 1) == 1 && c != '\n') {
            line.push_back(c);
        }
        return line;
    }

    // Waits for the child to exit, so what it held is released on return. Clearing pid_ makes a
    // second call harmless; the number could by then belong to another process.
    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

// A session bus of our own, with no service activation, so no real portal can answer.
class PrivateBus {
public:
    PrivateBus() {
        char pattern[] = "/tmp/platform_portal_XXXXXX";
        if (!::mkdtemp(pattern)) {
            return;
        }
        dir_ = pattern;
        const fs::path config = dir_ / "bus.conf";
        // The temporary stream is closed at the end of this statement, so the configuration is
        // complete before the daemon reads it.
        std::ofstream(config) << "<busconfig><type>session</type>"
                              << "<listen>unix:dir=" << dir_.string() << "</listen>"
                              << "<auth>EXTERNAL</auth><policy context=\"default\">"
                              << "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                              << "<allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                              << "</policy></busconfig>\n";
        // Child can be neither copied nor moved, so emplace builds it in place.
        daemon_.emplace(std::vector<std::string>{"dbus-daemon", "--nofork", "--print-address",
                                                 "--config-file=" + config.string()});
        if (daemon_->started()) {
            address_ = daemon_->first_line();
        }
        if (!address_.empty()) {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
        }
    }
    ~PrivateBus() {
        // The daemon must stop before the folder with its socket is deleted; member destruction
        // alone would come after the removal.
        daemon_.reset();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    bool available() const { return !address_.empty(); }
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
    std::optional<Child> daemon_;
    std::string address_;
};

// Borrowed from main, which owns the bus. Null while tests are only being listed.
PrivateBus* g_bus = nullptr;

class PortalTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!g_bus || !g_bus->available()) {
            GTEST_SKIP() << "dbus-daemon is not installed";
        }
        record_ = g_bus->dir() / "open_file.txt";
        // The bus folder is shared by all tests, so a record left by an earlier one must go.
        fs::remove(record_);
        ::unsetenv("GTK_THEME");
        // A fallback helper that would be noticed if it ran instead of the portal.
        helpers_ = g_bus->dir() / "helpers";
        fs::create_directories(helpers_);
        const fs::path zenity = helpers_ / "zenity";
        // Always prints the same path, so a result of /from/zenity.md means the fallback ran.
        std::ofstream(zenity) << "#!/bin/sh\nprintf '%s\\n' /from/zenity.md\n";
        ::chmod(zenity.c_str(), 0755);
        saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", helpers_.c_str(), 1);
    }
    void TearDown() override {
        // Stops the fake portal first, so the next test starts on a bus without one.
        portal_.reset();
        ::setenv("PATH", saved_path_.c_str(), 1);
        ::unsetenv("GTK_THEME");
    }

    void start_portal(std::vector<std::string> options) {
        std::vector<std::string> arguments{FAKE_PORTAL_PATH, "--record", record_.string()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        portal_.emplace(arguments);
        // Waiting for this line keeps the test from calling a portal that is not up yet. A failed
        // ASSERT here leaves only this helper, not the test that called it.
        ASSERT_EQ(portal_->first_line(), "ready");
    }

    std::string recorded() const {
        std::ifstream in(record_);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }

    // The main thread is blocked in join meanwhile, so the dialog call cannot rely on that
    // thread's event loop. The join also makes it valid to read result, which the thread fills by
    // reference.
    static std::optional<fs::path> open_on_own_thread() {
        std::optional<fs::path> result;
        std::thread dialog([&] { result = platform::show_open_file_dialog(kTexts); });
        dialog.join();
        return result;
    }

    fs::path record_;
    fs::path helpers_;
    std::string saved_path_;
    std::optional<Child> portal_;
};

TEST_F(PortalTest, ColorSchemeDecidesAndGtkThemeFillsIn) {
    struct Case {
        const char* scheme;
        const char* gtk_theme;
        bool dark;
    };
    // Scheme 1 is dark and 2 is light, even against a dark GTK_THEME. 0 states no preference, so
    // there GTK_THEME decides, and without it the answer is light.
    for (const Case& c : {Case{"1", nullptr, true}, Case{"2", "Adwaita:dark", false},
                          Case{"0", "Adwaita:dark", true}, Case{"0", nullptr, false}}) {
        SCOPED_TRACE(std::string("color-scheme ") + c.scheme);
        if (c.gtk_theme) {
            ::setenv("GTK_THEME", c.gtk_theme, 1);
        } else {
            ::unsetenv("GTK_THEME");
        }
        start_portal({"--color-scheme", c.scheme});
        EXPECT_EQ(platform::system_prefers_dark(), c.dark);
        portal_.reset();
    }
}

TEST_F(PortalTest, WithoutPortalGtkThemeDecides) {
    ::setenv("GTK_THEME", "Adwaita:dark", 1);
    EXPECT_TRUE(platform::system_prefers_dark());
    ::unsetenv("GTK_THEME");
    EXPECT_FALSE(platform::system_prefers_dark());
}

TEST_F(PortalTest, WatchReportsEachChangeOnce) {
    // Starts from light, so that setting 1 below is a real change.
    start_portal({"--color-scheme", "2"});
    std::vector<bool> reported;
    auto watch = platform::watch_system_appearance([&](bool dark) { reported.push_back(dark); });
    ASSERT_TRUE(watch.active());

    QDBusConnection bus = QDBusConnection::sessionBus();
    // The blocking call returns once the fake has replied, and checking the reply type exposes a
    // failed call. The lambda must return void for ASSERT to compile in it.
    const auto set_scheme = [&](uint value) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
            "org.velloq.FakePortal", "SetColorScheme");
        call << value;
        ASSERT_EQ(bus.call(call).type(), QDBusMessage::ReplyMessage);
    };
    // Runs the event loop until enough reports have come or 5 seconds pass. A timeout is no
    // failure in itself; the final comparison shows what is missing.
    const auto wait_for = [&](std::size_t count) {
        QElapsedTimer timer;
        timer.start();
        while (reported.size() < count && timer.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    };
    set_scheme(1);
    wait_for(1);
    set_scheme(1); // no change: not reported
    set_scheme(0); // no preference, no GTK_THEME: light
    wait_for(2);
    // Had the repeated 1 been reported, the second entry would be true.
    EXPECT_EQ(reported, (std::vector<bool>{true, false}));
}

TEST_F(PortalTest, OpenFileSendsTextsAndFiltersAndReturnsTheChosenPath) {
    start_portal({"--choose", "file:///home/u/%E7%AC%94%E8%AE%B0%20one.md"});
    const auto path = open_on_own_thread();
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(path->native(), "/home/u/\xE7\xAC\x94\xE8\xAE\xB0 one.md");
    // Each filter lists its name, then type:pattern pairs, where type 0 is a glob. current_filter
    // repeats the Markdown filter, so that one is preselected.
    EXPECT_EQ(recorded(), "parent=\n"
                          "title=打开 Markdown 文件\n"
                          "signatures=a(sa(us)) (sa(us)) b s\n"
                          "filter=Markdown 文件|0:*.md|0:*.markdown\n"
                          "filter=所有文件|0:*\n"
                          "current_filter=Markdown 文件|0:*.md|0:*.markdown\n"
                          "multiple=0\n"
                          "directory=0\n");
}

TEST_F(PortalTest, CancelInThePortalGivesNothingWithoutTheFallback) {
    start_portal({"--cancel"});
    // If the fallback had run, the result would be its path and not nullopt.
    EXPECT_EQ(open_on_own_thread(), std::nullopt);
}

TEST_F(PortalTest, PortalThatGoesAwayWhileOpenGivesNothing) {
    // The request never gets an answer, so the call has to notice the loss rather than wait, and
    // must not open a second dialog.
    start_portal({"--vanish"});
    EXPECT_EQ(open_on_own_thread(), std::nullopt);
}

TEST_F(PortalTest, WithoutPortalTheHelperProgramIsUsed) {
    EXPECT_EQ(open_on_own_thread(), fs::path("/from/zenity.md"));
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Declared before the application object so that the bus address is in the environment before
    // Qt connects, and the daemon outlives the application.
    std::optional<PrivateBus> bus;
    // Listing the tests needs no bus, so no daemon is started for it.
    if (!GTEST_FLAG_GET(list_tests)) {
        bus.emplace();
        g_bus = &*bus;
    }
    QCoreApplication app(argc, argv);
    const int status = RUN_ALL_TESTS();
    g_bus = nullptr;
    return status;
}
