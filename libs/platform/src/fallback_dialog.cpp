/*
 * Shows an open-file dialog by running a separate program and reading the chosen path from its
 * standard output. show_fallback_dialog walks the names from helper_order, builds the arguments
 * for each and passes them to run_dialog_helper, which forks, collects the output through a pipe
 * and turns exit status and text into an outcome. Only Unavailable moves on to the next helper; a
 * choice or a cancel ends the search. The calling thread blocks until the helper has closed its
 * output and exited.
 */
#include "fallback_dialog.h"

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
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
constexpr int kExecFailed = 127;

// Owns one descriptor, with -1 for none. Copying is deleted because a second owner would close the
// same number again, perhaps after another open had been given it. After an early reset the
// destructor has nothing left to close.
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

// The program's file as execvp would find it, looked up before fork so that the child only
// makes async-signal-safe calls.
std::optional<std::string> find_program(const std::string& name) {
    if (name.empty()) {
        return std::nullopt;
    }
    // A name with a slash is taken as a path and skips the search. Its existence is not tested
    // here; a bad one makes execve fail, and the child then exits with 127.
    if (name.find('/') != std::string::npos) {
        return name;
    }
    const char* path_variable = std::getenv("PATH");
    std::string_view search = path_variable ? path_variable : "/usr/bin:/bin";
    // For "/usr/bin::/bin" this tries /usr/bin, passes over the empty entry and then tries /bin.
    while (!search.empty()) {
        const auto colon = search.find(':');
        const std::string_view folder = search.substr(0, colon);
        if (!folder.empty()) {
            std::string candidate = std::string(folder) + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        if (colon == std::string_view::npos) {
            break;
        }
        search.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

// Reaps the child, retrying when a signal interrupts the wait. A child killed by a signal gives
// -1, which equals no exit status, so the caller reports it as Unavailable.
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
    // Joining each text to its option with "=" keeps a title that begins with a dash from being
    // read as an option.
    return {"zenity", "--file-selection", "--title=" + texts.title,
            "--file-filter=" + texts.markdown_filter_name + " | *.md *.markdown",
            "--file-filter=" + texts.all_files_filter_name + " | *"};
}

std::vector<std::string> kdialog_arguments(const OpenFileDialogTexts& texts,
                                           const std::filesystem::path& start_folder) {
    // All filters share one argument, one per line, with the patterns before the name; zenity
    // takes a separate option per filter, name first.
    return {"kdialog",
            "--title",
            texts.title,
            "--getopenfilename",
            start_folder.string(),
            "*.md *.markdown|" + texts.markdown_filter_name + "\n*|" + texts.all_files_filter_name};
}

std::vector<std::string> helper_order(std::string_view current_desktop) {
    // The variable may hold a colon-separated list, so "KDE" is searched for anywhere in it,
    // case-sensitively.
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
    // Close-on-exec keeps both ends out of other programs started meanwhile; a stray copy of the
    // write end would delay end of file below. The helper's standard output comes from dup2, whose
    // copy does not carry the flag.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        return {};
    }
    Fd read_end(pipe_fds[0]);
    Fd write_end(pipe_fds[1]);

    const auto program = find_program(arguments.front());
    Fd null_device(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (!program || null_device.get() < 0) {
        return {};
    }
    // Built before fork because allocating in the child of a multithreaded program can deadlock.
    // The pointers refer to the strings in `arguments`, which must stay unchanged until execve.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    // Taken before fork so the child can tell whether its parent died before prctl took effect. In
    // that case no death signal would come, and getppid already differs.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        return {};
    }
    if (pid == 0) {
        // The dialog must not outlive the program: end it when the waiting thread goes.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) {
            ::_exit(kExecFailed);
        }
        ::dup2(null_device.get(), STDIN_FILENO);
        ::dup2(write_end.get(), STDOUT_FILENO);
        ::dup2(null_device.get(), STDERR_FILENO);
        ::execve(program->c_str(), argv.data(), environ);
        ::_exit(kExecFailed);
    }
    // The parent's copy must go before reading starts. While it is open, read never reports end of
    // file and the loop would hang.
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
        // With 1,048,000 bytes held, a 4,096-byte chunk would pass the limit of 1,048,576 and is
        // dropped whole. A later, smaller chunk may still fit, but `overflow` stays set and the
        // result is discarded.
        if (output.size() + static_cast<std::size_t>(got) > kMaxHelperOutput) {
            overflow = true;
            continue; // keep draining so the helper can exit
        }
        output.append(buffer, static_cast<std::size_t>(got));
    }
    // Closed before the wait so that, if reading stopped on an error, a helper still writing gets
    // SIGPIPE instead of blocking on a full pipe.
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
    // One trailing newline has been removed; another one means several lines or a name containing
    // a newline. Both count as Cancelled, not Unavailable, so that no second dialog appears.
    if (output.empty() || output.find('\n') != std::string::npos) {
        return {HelperOutcome::Cancelled, std::nullopt};
    }
    return {HelperOutcome::Chosen, std::filesystem::path(std::move(output))};
}

std::optional<std::filesystem::path> show_fallback_dialog(const OpenFileDialogTexts& texts) {
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    // The error_code overload does not throw when the working directory cannot be determined, for
    // example because it was deleted.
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
