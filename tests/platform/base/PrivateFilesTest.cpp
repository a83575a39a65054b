#include "platform/base/PrivateFiles.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

#include "platform/base/AtomicFile.h"
#include "platform/testing/OpenUmask.h"
#include "platform/testing/TemporaryHome.h"

namespace {

namespace fs = std::filesystem;
using base::PrivateFiles;

mode_t modeOf(const fs::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return 07777;
    return status.st_mode & 07777;
}

std::string privateContentsOf(const fs::path& path) {
    return base::AtomicFile::read(path).value_or("<unreadable>");
}

void writeReadableByAll(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    ::chmod(path.c_str(), 0644);
}

// Every way of writing a file gives a file only its owner may use, new or replacing an older one that everybody
// could read, with the contents the writer meant.
TEST(PrivateFilesTest, EveryWriterLeavesAPrivateFile) {
    testing::TemporaryHome home;
    testing::OpenUmask openUmask;
    const fs::path source = home.path() / "source.bin";
    writeReadableByAll(source, "copied bytes");

    auto writeWith = [](const fs::path& path, const std::string& bytes, bool append) {
        std::FILE* stream = PrivateFiles::openStream(path, append);
        if (!stream) return false;
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
        return std::fclose(stream) == 0 && written;
    };
    const struct {
        const char* writer;
        std::function<bool(const fs::path&)> write;
        std::string expected; // over an older file holding "old"
    } cases[] = {
        {"atomic write", [](const fs::path& path) { return base::AtomicFile::write(path, "new"); }, "new"},
        {"atomic write of unchanged contents", [](const fs::path& path) { return base::AtomicFile::write(path, "old"); },
         "old"},
        {"descriptor",
         [](const fs::path& path) {
             const int fd = PrivateFiles::openForWriting(path);
             const bool written = fd >= 0 && ::write(fd, "new", 3) == 3;
             return ::close(fd) == 0 && written;
         },
         "new"},
        {"stream", [&](const fs::path& path) { return writeWith(path, "new", false); }, "new"},
        {"appending stream", [&](const fs::path& path) { return writeWith(path, "+1", true); }, "old+1"},
        {"prepared for another library", [](const fs::path& path) { return PrivateFiles::prepare(path); }, "old"},
        {"copy of a file others may read",
         [&](const fs::path& path) { return PrivateFiles::copy(source, path); }, "copied bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.writer);
        const fs::path fresh = home.path() / (std::string("fresh ") + c.writer);
        ASSERT_TRUE(c.write(fresh));
        EXPECT_EQ(modeOf(fresh), 0600u);

        const fs::path older = home.path() / (std::string("older ") + c.writer);
        writeReadableByAll(older, "old");
        ASSERT_TRUE(c.write(older));
        EXPECT_EQ(modeOf(older), 0600u);
        EXPECT_EQ(privateContentsOf(older), c.expected);
    }
    EXPECT_EQ(privateContentsOf(home.path() / "fresh prepared for another library"), "") << "made empty";
    EXPECT_EQ(privateContentsOf(home.path() / "fresh appending stream"), "+1");
}

TEST(PrivateFilesTest, FoldersAreMadePrivateWithTheirParentsAndWhatIsInTheWayIsReported) {
    testing::TemporaryHome home;
    testing::OpenUmask openUmask;
    const fs::path deep = home.path() / "Library" / "appdata" / "chatbuffer";
    std::error_code error;
    ASSERT_TRUE(PrivateFiles::makeFolders(deep, &error)) << error.message();
    for (const fs::path& folder : {home.path() / "Library", home.path() / "Library" / "appdata", deep}) {
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
        EXPECT_EQ(modeOf(folder), 0700u) << folder;
    }
    EXPECT_TRUE(PrivateFiles::makeFolders(deep / "", &error)) << "a trailing separator names the same folder";
    EXPECT_TRUE(PrivateFiles::makeFolders(deep, &error)) << "an existing folder is fine";

    const fs::path file = home.path() / "file";
    ASSERT_TRUE(base::AtomicFile::write(file, "x"));
    EXPECT_FALSE(PrivateFiles::makeFolders(file / "below", &error));
    EXPECT_TRUE(error) << "a file stands where a folder should be";
    EXPECT_FALSE(PrivateFiles::makeFolders(file, &error));
    EXPECT_TRUE(error);
    EXPECT_FALSE(PrivateFiles::makeFolders({}, &error));
    EXPECT_FALSE(PrivateFiles::prepare(home.path(), &error)) << "a folder is no file to prepare";
    EXPECT_FALSE(PrivateFiles::copy(home.path(), home.path() / "copy", &error)) << "nor a file to copy";
    EXPECT_FALSE(fs::exists(home.path() / "copy"));
    EXPECT_EQ(PrivateFiles::openStream(home.path() / "missing" / "file"), nullptr);
}

// SQLite gives a database's journals the database's own mode: a database file prepared private keeps its rollback
// journal, its write-ahead log and its shared-memory index private as well.
TEST(PrivateFilesTest, ADatabasePreparedPrivateKeepsItsJournalsPrivate) {
    testing::TemporaryHome home;
    testing::OpenUmask openUmask;
    for (const char* journalMode : {"WAL", "PERSIST"}) {
        SCOPED_TRACE(journalMode);
        const fs::path file = home.path() / (std::string(journalMode) + ".sqlite");
        ASSERT_TRUE(PrivateFiles::prepare(file));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
        const std::string sql = std::string("PRAGMA journal_mode = ") + journalMode +
                                "; CREATE TABLE t (x); INSERT INTO t VALUES ('secret');";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        std::vector<fs::path> journals;
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            fs::path journal = file;
            journal += suffix;
            if (fs::exists(journal)) journals.push_back(journal);
        }
        EXPECT_EQ(journals.size(), std::string(journalMode) == "WAL" ? 2u : 1u);
        EXPECT_EQ(modeOf(file), 0600u);
        for (const auto& journal : journals) EXPECT_EQ(modeOf(journal), 0600u) << journal;
        sqlite3_close(db);
    }
}

} // namespace
