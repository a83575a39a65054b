/*
 * These tests run AtomicFile against a real folder, a fresh TemporaryHome in each test, and judge
 * it by what is left on disk. Beyond the bytes read back they look at the names in the folder, the
 * permissions and the inode, which show a leftover temporary file, a wrong mode or a needless
 * rewrite. Failures are provoked for real, by a process-wide file size limit, a directory in the
 * way and a read-only folder. Each provoked failure has to be undone before the outcome is judged,
 * so arranging one also returns its undo step.
 */
#include "platform/base/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <vector>

#include "platform/testing/TemporaryHome.h"

namespace {

namespace fs = std::filesystem;
using base::AtomicFile;

// Directory iteration has no specified order, so the names are sorted to make them comparable with
// a fixed list. Folders are listed along with files.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Creates a file without going through AtomicFile, so that a test's starting state does not depend
// on the code under test. The stream is a temporary, closed at the end of the statement, so the
// bytes are in the file on return.
void writePlain(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Lets a write fail part-way, as on a full disk: files may not grow beyond `limit` bytes while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // By default SIGXFSZ ends the process. Ignored, it lets the write that crosses the limit
        // fail with an error instead, so this must come before the limit is lowered.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = old_;
        // Only the soft limit changes. An unprivileged process may not raise a lowered hard limit
        // again, and the destructor would then be unable to restore the old one.
        lowered.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // Undoes the constructor in reverse: the limit is raised while the signal is still ignored,
    // then the old handler returns.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST(AtomicFileTest, WritesAndReplacesWholeContentsLeavingNoTemporaryFile) {
    testing::TemporaryHome home;
    const fs::path path = home.path() / "record.bin";
    // The length is given explicitly because the first byte is NUL: built from the bare literal,
    // the string would be empty.
    const std::string binary("\x00\x01\xff payload \x00", 12);

    ASSERT_TRUE(AtomicFile::write(path, binary));
    EXPECT_EQ(AtomicFile::read(path), binary);
    ASSERT_TRUE(AtomicFile::write(path, "short"));
    EXPECT_EQ(AtomicFile::read(path), "short");
    ASSERT_TRUE(AtomicFile::write(path, ""));
    EXPECT_EQ(AtomicFile::read(path), "");
    // Kept in the file cache only, a write replaces the file just the same.
    ASSERT_TRUE(AtomicFile::write(path, binary, nullptr, AtomicFile::Durability::InFileCache));
    EXPECT_EQ(AtomicFile::read(path), binary);

    EXPECT_EQ(namesIn(home.path()), std::vector<std::string>{"record.bin"});
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
        << "only its owner may read it";
}

// Storing unchanged contents again leaves the very file in place (same inode), while contents of the same size
// that differ in one byte, or in the last byte of a long file, are written.
TEST(AtomicFileTest, UnchangedContentsAreNotRewrittenAndAnyChangeIs) {
    testing::TemporaryHome home;
    const fs::path path = home.path() / "settings.plist";
    // Reads the inode afresh at each call, which tells a file left alone from another one put in
    // its place under the same name.
    auto inode = [&] {
        struct stat status {};
        ::stat(path.c_str(), &status);
        return status.st_ino;
    };
    std::string longer(40000, 'a');
    for (const std::string& contents : {std::string("version 1"), longer}) {
        ASSERT_TRUE(AtomicFile::write(path, contents));
        const auto first = inode();
        // Starts with an error set, so the check below proves that a successful write clears it,
        // even one that finds nothing to change.
        std::error_code error = std::make_error_code(std::errc::io_error);
        ASSERT_TRUE(AtomicFile::write(path, contents, &error));
        EXPECT_FALSE(error);
        EXPECT_EQ(inode(), first) << "rewritten though unchanged";
        std::string changed = contents;
        // The size stays the same, so comparing sizes alone would miss this change. In the long
        // contents it is byte 40,000 that differs, which also catches a comparison that stops
        // early.
        changed.back() = 'Z';
        ASSERT_TRUE(AtomicFile::write(path, changed));
        EXPECT_NE(inode(), first);
        EXPECT_EQ(AtomicFile::read(path), changed);
    }
    // A folder in the file's place is not "the same contents".
    const fs::path folder = home.path() / "folder";
    fs::create_directories(folder);
    EXPECT_FALSE(AtomicFile::write(folder, ""));
    EXPECT_EQ(namesIn(home.path()), (std::vector<std::string>{"folder", "settings.plist"}));
}

TEST(AtomicFileTest, FailedWriteKeepsTheOldFileAndRemovesTheTemporaryFile) {
    struct Case {
        const char* name;
        // Prepares the failure inside `folder` for a write to `target`; returns what undoes it (or nothing).
        std::function<std::function<void()>(const fs::path& folder, const fs::path& target)> arrange;
        bool targetIsOldFile;
        bool superuserCanBypass; // the superuser writes into read-only folders, so such a case tests nothing
    };
    const std::vector<Case> cases = {
        {"write cut short by a file size limit",
         [](const fs::path&, const fs::path& target) -> std::function<void()> {
             writePlain(target, "old contents");
             // The old contents take 12 bytes and fit under 64, while the new ones take 4096, so
             // the write fails after it has begun. The limit is held by a shared pointer because
             // std::function needs a copyable callable; resetting it lifts the limit.
             auto limit = std::make_shared<FileSizeLimit>(64);
             return [limit]() mutable { limit.reset(); };
         },
         true, false},
        {"directory in the way",
         [](const fs::path&, const fs::path& target) -> std::function<void()> {
             // The entry inside keeps the target from being an empty directory, and gives the test
             // something to find unharmed afterwards.
             fs::create_directories(target / "inside");
             return {};
         },
         false, false},
        {"read-only folder",
         [](const fs::path& folder, const fs::path& target) -> std::function<void()> {
             writePlain(target, "old contents");
             // Without write permission no entry can be created or renamed in the folder, though
             // it can still be listed and entered. The undo gives the permission back so that the
             // folder can be emptied again.
             fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
             return [folder] { fs::permissions(folder, fs::perms::owner_all); };
         },
         true, true},
    };
    const std::string large(4096, 'n');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.superuserCanBypass && ::geteuid() == 0) continue;
        testing::TemporaryHome home;
        const fs::path folder = home.path() / "files";
        fs::create_directories(folder);
        const fs::path target = folder / "cache.plist";
        auto undo = c.arrange(folder, target);

        std::error_code error;
        const bool written = AtomicFile::write(target, large, &error);
        // Runs before any expectation, because the size limit applies to every file the process
        // writes, a test report included.
        if (undo) undo();

        EXPECT_FALSE(written);
        EXPECT_TRUE(error) << "a failure says why";
        if (c.targetIsOldFile) {
            EXPECT_EQ(AtomicFile::read(target), "old contents");
        } else {
            EXPECT_TRUE(fs::is_directory(target / "inside"));
        }
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{"cache.plist"}) << "no temporary file is left";
    }
}

TEST(AtomicFileTest, WriteIntoAMissingFolderFails) {
    testing::TemporaryHome home;
    std::error_code error;
    EXPECT_FALSE(AtomicFile::write(home.path() / "missing" / "file", "x", &error));
    // The caller gets the system's own reason, compared here as a portable condition and not as a
    // platform error number.
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    EXPECT_FALSE(AtomicFile::write("", "x"));
}

TEST(AtomicFileTest, ReadGivesNothingForWhatIsNotAReadableRegularFileWithinTheLimit) {
    testing::TemporaryHome home;
    const fs::path file = home.path() / "ten";
    writePlain(file, "0123456789");

    EXPECT_FALSE(AtomicFile::read(home.path() / "missing").has_value());
    EXPECT_FALSE(AtomicFile::read(home.path()).has_value()) << "a folder";
    // Opening a pipe for reading normally waits for a writer. None ever comes here, so a reader
    // that opened it that way would hang the test.
    ASSERT_EQ(::mkfifo((home.path() / "pipe").c_str(), 0600), 0);
    EXPECT_FALSE(AtomicFile::read(home.path() / "pipe").has_value()) << "a pipe must not block the reader";
    EXPECT_FALSE(AtomicFile::read(file, 9).has_value());
    // The limit is inclusive: ten bytes pass a limit of 10 and are refused at 9, where nothing is
    // returned and not the first nine bytes.
    EXPECT_EQ(AtomicFile::read(file, 10), "0123456789");
}

} // namespace
