/*
 * Reads whole documents and replaces them on disk, reporting failures as system error codes.
 * Reading checks the metadata first and then collects the bytes in blocks. Saving has one
 * implementation for Windows and one for POSIX systems, with the same course: resolve links, write
 * a temporary file beside the target, flush it, and rename it over the target. The order is
 * essential, because until the rename the target is untouched and any error only costs the
 * temporary file.
 */
#include "reader/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <random>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orvane::reader {

namespace fs = std::filesystem;

std::string os_error_text(std::error_code error) {
    std::string message = error.message();
    // The emptiness test must come first, since back() on an empty string is undefined.
    while (!message.empty() &&
           std::string_view(" \t\n\v\f\r").find(message.back()) != std::string_view::npos)
        message.pop_back();
    return message + " (os error " + std::to_string(error.value()) + ")";
}

namespace {

// Call this directly after the failing call, before cleanup or another system call can overwrite
// the stored code.
std::error_code last_error() {
#ifdef _WIN32
    return {int(GetLastError()), std::system_category()};
#else
    return {errno, std::system_category()};
#endif
}

struct FileCloser {
    // unique_ptr skips its deleter for a null pointer, so a failed open never reaches fclose.
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Binary mode keeps Windows from translating line endings, so the bytes arrive as stored.
FileHandle open_for_reading(const fs::path& path) {
#ifdef _WIN32
    return FileHandle(_wfopen(path.c_str(), L"rb"));
#else
    return FileHandle(std::fopen(path.c_str(), "rb"));
#endif
}

} // namespace

ReadResult read_document_file(const fs::path& path) {
    std::error_code error;
    auto status = fs::status(path, error);
    if (error)
        return error;
    // A directory passes this check and fails at the read, with the system's own message.
    if (fs::is_regular_file(status)) {
        // A file of exactly kMaxDocumentBytes is still accepted; one byte more is refused before
        // anything is read.
        auto size = fs::file_size(path, error);
        if (error)
            return error;
        if (size > kMaxDocumentBytes)
            return FileTooLarge{size};
    }

    // Cleared so that a stream error that leaves errno unset can be reported as EIO instead of as
    // code 0, which would mean success.
    errno = 0;
    FileHandle file = open_for_reading(path);
    if (!file)
        return std::error_code(errno, std::system_category());
    std::string bytes;
    char buffer[1 << 16];
    while (true) {
        std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        bytes.append(buffer, got);
        // A short block means either end of file or an error, and only ferror tells them apart. A
        // file of exactly 65536 bytes takes a second read, which returns 0 and ends the loop.
        if (got < sizeof buffer) {
            if (std::ferror(file.get()))
                return std::error_code(errno ? errno : EIO, std::system_category());
            break;
        }
    }
    return bytes;
}

#ifdef _WIN32

std::error_code write_file_atomically(const fs::path& path, std::string_view bytes) {
    std::error_code error;
    fs::path target = fs::is_symlink(path, error) ? fs::canonical(path, error) : path;
    if (error)
        return error;
    fs::path temporary = target;
    temporary += L".velloq-save";
    // A leftover of an interrupted save is overwritten, so it cannot block every later save.
    HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return last_error();
    std::size_t written = 0;
    while (written < bytes.size()) {
        // WriteFile takes a 32-bit count, so larger contents go out in pieces of at most 1 GiB.
        DWORD chunk = DWORD(std::min<std::size_t>(bytes.size() - written, 1u << 30));
        DWORD done = 0;
        if (!WriteFile(handle, bytes.data() + written, chunk, &done, nullptr)) {
            error = last_error();
            break;
        }
        written += done;
    }
    if (!error && !FlushFileBuffers(handle))
        error = last_error();
    // The handle was opened without sharing, so it must be closed before the file can be renamed
    // or deleted.
    CloseHandle(handle);
    if (!error && !MoveFileExW(temporary.c_str(), target.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = last_error();
    if (error)
        DeleteFileW(temporary.c_str());
    return error;
}

#else

namespace {

// Follows a chain of symbolic links to the file that holds the content, bounded like the
// kernel's own resolution.
std::error_code resolve_link_target(const fs::path& path, fs::path& target) {
    target = path;
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code error;
        // A path that does not exist counts as resolved, which lets a save create a new file, also
        // through a dangling link.
        if (!fs::is_symlink(fs::symlink_status(target, error)))
            return error.value() == ENOENT ? std::error_code() : error;
        fs::path link = fs::read_symlink(target, error);
        if (error)
            return error;
        // A relative link is read from the folder of the link itself: /docs/a.md pointing to
        // ../b.md becomes /docs/../b.md.
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
    return {ELOOP, std::system_category()};
}

// Creates a new file beside `name` in `folder` that no one else can have open. Its mode is
// 0666 less the umask, as for a file the program creates anew.
int create_sibling(const fs::path& folder, const fs::path& name, fs::path& created) {
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[20];
        std::snprintf(suffix, sizeof suffix, ".velloq-%08x", unsigned(random()));
        std::string hidden = ".";
        hidden += name.string();
        hidden += suffix;
        created = folder / hidden;
        // O_EXCL makes the open fail if the name is taken, and only that failure leads to another
        // random name. For notes.md a name looks like .notes.md.velloq-0012ab3f.
        int fd = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

std::error_code write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // write may take fewer bytes than offered, so the loop drops what was taken and goes on; a
        // call interrupted by a signal is simply repeated.
        ssize_t done = ::write(fd, bytes.data(), bytes.size());
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return last_error();
        }
        bytes.remove_prefix(std::size_t(done));
    }
    return {};
}

} // namespace

std::error_code write_file_atomically(const fs::path& path, std::string_view bytes) {
    fs::path target;
    if (auto error = resolve_link_target(path, target))
        return error;

    struct stat original {};
    bool had_original = ::stat(target.c_str(), &original) == 0;
    if (had_original && !S_ISREG(original.st_mode))
        return {EISDIR, std::system_category()};
    // Refuse what the old in-place write would have refused, so a read-only file stays read-only.
    if (had_original && ::access(target.c_str(), W_OK) != 0)
        return last_error();

    // A bare file name has an empty parent, which stands for the current folder. Staying in the
    // target's folder matters because rename cannot cross file systems.
    fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    fs::path temporary;
    int fd = create_sibling(folder, target.filename(), temporary);
    if (fd < 0)
        return last_error();

    std::error_code error = write_all(fd, bytes);
    if (!error && had_original) {
        // The umask may have removed bits when the file was created, so the mode is set
        // explicitly; the mask drops the file type and keeps the permission bits.
        if (::fchmod(fd, original.st_mode & 07777) != 0)
            error = last_error();
        // Best effort: only the owner or root may give the file away.
        (void)!::fchown(fd, original.st_uid, original.st_gid);
    }
    // Flushing before the rename keeps a crash from leaving the target's name on a file whose
    // content never reached the disk.
    if (!error && ::fsync(fd) != 0)
        error = last_error();
    // The descriptor is closed in any case, but a failure here does not hide an earlier error.
    if (::close(fd) != 0 && !error)
        error = last_error();
    if (!error && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = last_error();
    if (error) {
        ::unlink(temporary.c_str());
        return error;
    }
    // The rename itself is durable once the folder is flushed.
    int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new content is already in place, so failing to open or flush the folder is not reported.
    if (folder_fd >= 0) {
        ::fsync(folder_fd);
        ::close(folder_fd);
    }
    return {};
}

#endif

} // namespace orvane::reader
