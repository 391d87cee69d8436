/*
 * Runs the document reader and the atomic writer against real files in a temporary folder that
 * each test gets for itself. Reading returns one of three things: the bytes, a system error, or a
 * FileTooLarge with the size. Writing returns an error code, which is false on success, so
 * EXPECT_FALSE around a write means that it worked.
 */
#include "reader/file_io.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::reader {
namespace {

namespace fs = std::filesystem;

class FileIoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp() writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/velloq-file-io-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_folder = pattern;
    }
    // Gives the owner full access again first, because a test may have made the folder read-only
    // and its files could not be deleted then. Errors go to a variable so that cleaning up never
    // throws.
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(m_folder, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(m_folder, ignored);
    }

    fs::path file(const std::string& name, const std::string& content) {
        fs::path path = m_folder / name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    static std::string content_of(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path m_folder;
};

TEST_F(FileIoTest, OsErrorTextHasTheSystemMessageAndCode) {
    EXPECT_EQ(os_error_text({ENOENT, std::system_category()}),
              "No such file or directory (os error 2)");
}

// The bytes come back as stored: neither the byte order mark nor the carriage return is removed or
// converted.
TEST_F(FileIoTest, ReadsTheWholeFile) {
    auto path = file("a.md", std::string("\xef\xbb\xbf# Title\r\n", 11));
    auto result = read_document_file(path);
    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    EXPECT_EQ(std::get<std::string>(result), std::string("\xef\xbb\xbf# Title\r\n", 11));
}

TEST_F(FileIoTest, ReadFailuresCarryTheSystemError) {
    struct Case {
        fs::path path;
        int expected_errno;
    };
    fs::create_directory(m_folder / "folder.md");
    auto plain = file("plain.md", "x");
    const Case cases[] = {
        {m_folder / "missing.md", ENOENT},
        {m_folder / "folder.md", EISDIR},
        // A path that runs through a regular file cannot be read, even by root.
        {plain / "inner.md", ENOTDIR},
    };
    for (const auto& c : cases) {
        auto result = read_document_file(c.path);
        ASSERT_TRUE(std::holds_alternative<std::error_code>(result)) << c.path;
        EXPECT_EQ(std::get<std::error_code>(result).value(), c.expected_errno) << c.path;
    }
}

TEST_F(FileIoTest, SizeLimitIsInclusive) {
    auto at_limit = m_folder / "limit.md";
    auto over_limit = m_folder / "over.md";
    // resize_file() extends the empty file with zero bytes, so no content of that size has to be
    // built in memory first.
    fs::resize_file(file("limit.md", ""), kMaxDocumentBytes);
    fs::resize_file(file("over.md", ""), kMaxDocumentBytes + 1);

    auto opened = read_document_file(at_limit);
    ASSERT_TRUE(std::holds_alternative<std::string>(opened));
    EXPECT_EQ(std::get<std::string>(opened).size(), kMaxDocumentBytes);

    auto refused = read_document_file(over_limit);
    ASSERT_TRUE(std::holds_alternative<FileTooLarge>(refused));
    EXPECT_EQ(std::get<FileTooLarge>(refused).size, kMaxDocumentBytes + 1);
}

// The new text is shorter than the old, so an overwrite without truncation would leave a visible
// tail. Mode 0640 differs from the 0600 of mkstemp() and the usual 0644, so a replacement file
// shows whether the mode was carried over.
TEST_F(FileIoTest, AtomicWriteReplacesContentAndKeepsPermissions) {
    auto path = file("doc.md", "old content that is longer");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_FALSE(write_file_atomically(path, "new"));
    EXPECT_EQ(content_of(path), "new");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Nothing is left beside the file.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 1);
}

TEST_F(FileIoTest, AtomicWriteGoesThroughSymbolicLinks) {
    auto target = file("target.md", "old");
    fs::create_directory(m_folder / "links");
    auto link = m_folder / "links" / "link.md";
    // The relative target counts from the link's own folder, links/, and not from the working
    // directory.
    fs::create_symlink("../target.md", link);
    EXPECT_FALSE(write_file_atomically(link, "through the link"));
    // symlink_status() looks at the link itself, so this fails if the write put a plain file in
    // its place.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(content_of(target), "through the link");
}

TEST_F(FileIoTest, FailedWriteLeavesTheOriginalWhole) {
    // A directory cannot be replaced by a file; a path through a file has no folder to write in.
    fs::create_directory(m_folder / "folder.md");
    auto plain = file("plain.md", "kept");
    EXPECT_EQ(write_file_atomically(m_folder / "folder.md", "x").value(), EISDIR);
    EXPECT_EQ(write_file_atomically(plain / "inner.md", "x").value(), ENOTDIR);
    EXPECT_EQ(content_of(plain), "kept");
    EXPECT_TRUE(fs::is_directory(m_folder / "folder.md"));
}

TEST_F(FileIoTest, ReadOnlyFolderOrFileRefusesTheWrite) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes regardless of permissions";
    auto read_only = file("read-only.md", "kept");
    fs::permissions(read_only, fs::perms::owner_read);
    // Renaming over a file needs write permission on the folder alone, which is granted here, so
    // the refusal has to come from the file's own mode.
    EXPECT_EQ(write_file_atomically(read_only, "x").value(), EACCES);
    EXPECT_EQ(content_of(read_only), "kept");

    auto in_folder = file("in-folder.md", "kept");
    // Without write permission the folder accepts no new entry, although in-folder.md itself is
    // writable. The execute bit stays so that the file can still be reached and read below.
    fs::permissions(m_folder, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(write_file_atomically(in_folder, "x").value(), EACCES);
    EXPECT_EQ(content_of(in_folder), "kept");
}

} // namespace
} // namespace orvane::reader
