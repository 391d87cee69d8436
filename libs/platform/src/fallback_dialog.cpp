#include "fallback_dialog.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

extern char** environ;

namespace platform {
namespace {

// A path is at most a few KiB; more output than this is not a path.
constexpr std::size_t kMaxHelperOutput = 1 << 20;

constexpr int kHelperExitChosen = 0;
constexpr int kHelperExitCancelled = 1;

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd)
        : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

class SpawnFileActions {
public:
    SpawnFileActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;
    ~SpawnFileActions() {
        if (ok_) {
            posix_spawn_file_actions_destroy(&actions_);
        }
    }
    bool ok() const { return ok_; }
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
};

int wait_for_exit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool contains(std::string_view haystack, std::string_view needle) {
    return haystack.find(needle) != std::string_view::npos;
}

} // namespace

std::vector<std::string> zenity_arguments(const OpenFileDialogTexts& texts) {
    return {"zenity", "--file-selection", "--title=" + texts.title,
            "--file-filter=" + texts.markdown_filter_name + " | *.md *.markdown",
            "--file-filter=" + texts.all_files_filter_name + " | *"};
}

std::vector<std::string> kdialog_arguments(const OpenFileDialogTexts& texts,
                                           const std::filesystem::path& start_folder) {
    return {"kdialog",
            "--title",
            texts.title,
            "--getopenfilename",
            start_folder.string(),
            "*.md *.markdown|" + texts.markdown_filter_name + "\n*|" + texts.all_files_filter_name};
}

std::vector<std::string> helper_order(std::string_view current_desktop) {
    if (contains(current_desktop, "KDE")) {
        return {"kdialog", "zenity"};
    }
    return {"zenity", "kdialog"};
}

HelperResult run_dialog_helper(const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        return {};
    }
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        return {};
    }
    Fd read_end(pipe_fds[0]);
    Fd write_end(pipe_fds[1]);

    SpawnFileActions actions;
    if (!actions.ok() ||
        posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0) !=
            0 ||
        posix_spawn_file_actions_adddup2(actions.get(), write_end.get(), STDOUT_FILENO) != 0 ||
        posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0) !=
            0) {
        return {};
    }

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], actions.get(), nullptr, argv.data(), environ) != 0) {
        return {};
    }
    write_end.reset();

    std::string output;
    bool overflow = false;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(read_end.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        if (output.size() + static_cast<std::size_t>(got) > kMaxHelperOutput) {
            overflow = true;
            continue; // keep draining so the helper can exit
        }
        output.append(buffer, static_cast<std::size_t>(got));
    }
    read_end.reset();

    const int exit_code = wait_for_exit(pid);
    if (exit_code == kHelperExitCancelled) {
        return {HelperOutcome::Cancelled, std::nullopt};
    }
    if (exit_code != kHelperExitChosen || overflow) {
        return {};
    }
    if (!output.empty() && output.back() == '\n') {
        output.pop_back();
    }
    if (output.empty() || output.find('\n') != std::string::npos) {
        return {HelperOutcome::Cancelled, std::nullopt};
    }
    return {HelperOutcome::Chosen, std::filesystem::path(std::move(output))};
}

std::optional<std::filesystem::path> show_fallback_dialog(const OpenFileDialogTexts& texts) {
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    std::error_code error;
    std::filesystem::path start_folder = std::filesystem::current_path(error);
    if (error) {
        start_folder = ".";
    }
    for (const std::string& helper : helper_order(desktop ? desktop : "")) {
        const auto arguments =
            helper == "kdialog" ? kdialog_arguments(texts, start_folder) : zenity_arguments(texts);
        HelperResult result = run_dialog_helper(arguments);
        if (result.outcome != HelperOutcome::Unavailable) {
            return result.path;
        }
    }
    return std::nullopt;
}

} // namespace platform
