#include "platform/base/PrivateFiles.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "platform/base/AtomicFile.h"
#include "platform/base/OpenFolder.h"
#include "platform/base/Sandbox.h"
#include "platform/testing/OpenUmask.h"
#include "platform/testing/TemporaryHome.h"
#include "tests/PlantedFiles.h"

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

// The kind of what stands at `path`, itself (a link is not followed).
fs::file_type kindAt(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type();
}

fs::file_type kindOf(testing::Planted planted) {
    switch (planted) {
    case testing::Planted::Fifo: return fs::file_type::fifo;
    case testing::Planted::LinkToAFile:
    case testing::Planted::LinkToNothing: return fs::file_type::symlink;
    case testing::Planted::SecondName: return fs::file_type::regular;
    case testing::Planted::Folder: return fs::file_type::directory;
    case testing::Planted::Socket: return fs::file_type::socket;
    }
    return fs::file_type::none;
}

// Whatever stands where the app keeps a file in its home, every way of opening that file neither waits on it nor
// writes or reads through it: a FIFO, a socket, a link, or a second name of a file elsewhere is set aside as a damaged
// file is and the file counts as missing (a reader finds nothing, a writer makes it afresh, private); a folder stays
// where it is and the opening fails. Nothing outside the home changes.
TEST(PrivateFilesTest, WhatStandsInAFilesPlaceInTheHomeIsSetAsideNeverFollowedNorWaitedOn) {
    const auto writeThenClose = [](int fd, const std::string& bytes) {
        const bool written = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        return fd >= 0 && ::close(fd) == 0 && written;
    };
    const struct {
        const char* name;
        std::function<bool(const fs::path& file, const fs::path& source)> open;
        // What the opening gives and leaves once what stood there is set aside (nullptr: no file).
        bool succeeds;
        const char* contents;
    } openings[] = {
        {"atomic read", [](const fs::path& file, const fs::path&) { return base::AtomicFile::read(file).has_value(); },
         false, nullptr},
        {"descriptor for reading",
         [](const fs::path& file, const fs::path&) {
             const int fd = PrivateFiles::openForReading(file);
             return fd >= 0 && ::close(fd) == 0;
         },
         false, nullptr},
        {"atomic write", [](const fs::path& file, const fs::path&) { return base::AtomicFile::write(file, "new"); },
         true, "new"},
        {"descriptor for writing",
         [&](const fs::path& file, const fs::path&) { return writeThenClose(PrivateFiles::openForWriting(file), "new"); },
         true, "new"},
        {"appending stream",
         [](const fs::path& file, const fs::path&) {
             std::FILE* stream = PrivateFiles::openStream(file, true);
             return stream && std::fputs("+1", stream) >= 0 && std::fclose(stream) == 0;
         },
         true, "+1"},
        {"prepared for another library",
         [](const fs::path& file, const fs::path&) { return PrivateFiles::prepare(file); }, true, ""},
        {"prepared for SQLite",
         [](const fs::path& file, const fs::path&) { return PrivateFiles::prepareDatabase(file).has_value(); }, true,
         ""},
        {"copied over", [](const fs::path& file, const fs::path& source) { return PrivateFiles::copy(source, file); },
         true, "copied"},
    };
    for (const auto planted : testing::kEveryPlant) {
        for (const auto& opening : openings) {
            SCOPED_TRACE(std::string(testing::describe(planted)) + ", " + opening.name);
            testing::TemporaryHome home;
            testing::OutsideFolder outside;
            const fs::path documents = home.path() / "Documents";
            fs::create_directories(documents);
            const fs::path source = home.path() / "source";
            ASSERT_TRUE(base::AtomicFile::write(source, "copied"));
            const fs::path file = documents / "kept";
            ASSERT_TRUE(outside.plant(file, planted));

            bool opened = false;
            {
                const testing::FifoUnblocker unblocker({file});
                opened = opening.open(file, source);
                EXPECT_FALSE(unblocker.hadToUnblock()) << "waited on the FIFO";
            }
            EXPECT_TRUE(outside.untouched()) << "wrote through what was planted";
            const auto aside = testing::entriesStartingWith(documents, "kept.unreadable-");
            if (planted == testing::Planted::Folder) {
                EXPECT_FALSE(opened);
                EXPECT_TRUE(fs::is_directory(file / "inside")) << "a folder is left where it is";
                EXPECT_TRUE(aside.empty());
                continue;
            }
            EXPECT_EQ(opened, opening.succeeds);
            ASSERT_EQ(aside.size(), 1u) << "set aside as a damaged file is";
            EXPECT_EQ(kindAt(documents / aside.front()), kindOf(planted));
            if (opening.contents) {
                EXPECT_EQ(kindAt(file), fs::file_type::regular);
                EXPECT_EQ(modeOf(file), 0600u);
                EXPECT_EQ(privateContentsOf(file), opening.contents);
            } else {
                EXPECT_EQ(kindAt(file), fs::file_type::not_found);
            }
        }
    }
}

// A temporary file is made by the call that asks for it: whatever stands at the first name it tries (a second name of
// a file outside, a FIFO, a link, a folder, a socket) is passed over and left where it is, and the stream writes into
// a new private file of its own. Nothing outside the home changes.
TEST(PrivateFilesTest, ATemporaryFileIsMadeAfreshWhateverStandsAtTheFirstNameItTries) {
    constexpr std::uint64_t kSeed = 20251216;
    for (const auto planted : testing::kEveryPlant) {
        SCOPED_TRACE(testing::describe(planted));
        testing::TemporaryHome home;
        testing::OutsideFolder outside;
        const fs::path documents = home.path() / "Documents";
        fs::create_directories(documents);
        const fs::path target = documents / "kept";
        // The name a temporary file made with this seed is first given.
        fs::path first;
        base::OpenFolder::seedUniqueNamesForTesting(kSeed);
        std::FILE* probe = PrivateFiles::createTemporaryStream(target, first);
        ASSERT_NE(probe, nullptr) << std::strerror(errno);
        std::fclose(probe);
        ASSERT_TRUE(fs::remove(first));
        ASSERT_TRUE(outside.plant(first, planted));

        base::OpenFolder::seedUniqueNamesForTesting(kSeed);
        fs::path made;
        {
            const testing::FifoUnblocker unblocker({first});
            std::FILE* stream = PrivateFiles::createTemporaryStream(target, made);
            ASSERT_NE(stream, nullptr) << std::strerror(errno);
            const bool written = std::fputs("new", stream) >= 0;
            EXPECT_EQ(std::fclose(stream), 0);
            EXPECT_TRUE(written);
            EXPECT_FALSE(unblocker.hadToUnblock()) << "waited on the FIFO";
        }
        EXPECT_NE(made, first);
        EXPECT_EQ(made.parent_path(), documents);
        EXPECT_EQ(kindAt(made), fs::file_type::regular);
        EXPECT_EQ(modeOf(made), 0600u);
        EXPECT_EQ(privateContentsOf(made), "new");
        EXPECT_EQ(kindAt(first), kindOf(planted)) << "what stood there is left where it was";
        EXPECT_TRUE(outside.untouched()) << "wrote through what was planted";
    }
}

// No folder of the home is reached through a link, nor is a FIFO taken for one: reading and writing below it find
// nothing there and change nothing outside; the next time the folder is made, what stood there is set aside and a
// real, private folder takes its place.
TEST(PrivateFilesTest, WhatStandsInAFoldersPlaceInTheHomeIsSetAsideNeverFollowed) {
    const char* const plants[] = {"link to a folder outside", "link to nothing yet outside", "FIFO"};
    for (const std::string plant : plants) {
        SCOPED_TRACE(plant);
        testing::TemporaryHome home;
        testing::OutsideFolder outside;
        const fs::path documents = home.path() / "Documents";
        if (plant == "FIFO") {
            ASSERT_EQ(::mkfifo(documents.c_str(), 0600), 0);
        } else {
            fs::create_directory_symlink(plant == "link to nothing yet outside" ? outside.nothing() : outside.path(),
                                         documents);
        }
        {
            const testing::FifoUnblocker unblocker({documents});
            EXPECT_FALSE(base::AtomicFile::read(documents / "target")) << "read through the link";
            EXPECT_FALSE(base::AtomicFile::write(documents / "target", "new"));
            EXPECT_EQ(PrivateFiles::openForWriting(documents / "kept"), -1);
            EXPECT_FALSE(unblocker.hadToUnblock());
        }
        EXPECT_TRUE(outside.untouched());
        EXPECT_EQ(base::sandbox::documents(), documents);
        EXPECT_EQ(kindAt(documents), fs::file_type::directory);
        EXPECT_EQ(modeOf(documents), 0700u);
        EXPECT_EQ(testing::entriesStartingWith(home.path(), "Documents.unreadable-").size(), 1u);
        EXPECT_TRUE(base::AtomicFile::write(documents / "kept", "new"));
        EXPECT_EQ(privateContentsOf(documents / "kept"), "new");
        EXPECT_TRUE(outside.untouched());
    }
}

// SQLite reads a rollback journal back by name before it reads a database with pages in it: a FIFO in the
// journal's place would hold it for good, a link would be followed. Prepared for SQLite, the store opens and reads
// at once, and what stood in a journal's place is set aside.
TEST(PrivateFilesTest, ADatabasesJournalsAreNeverAFifoOrALink) {
    for (const auto planted : {testing::Planted::Fifo, testing::Planted::LinkToAFile}) {
        SCOPED_TRACE(testing::describe(planted));
        testing::TemporaryHome home;
        testing::OutsideFolder outside;
        const fs::path file = home.path() / "store.sqlite";
        {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (x); INSERT INTO t VALUES (1);", nullptr, nullptr, nullptr),
                      SQLITE_OK);
            sqlite3_close(db);
        }
        fs::path journal = file;
        journal += "-journal";
        ASSERT_TRUE(outside.plant(journal, planted));

        int rows = -1;
        {
            const testing::FifoUnblocker unblocker({journal});
            const auto prepared = PrivateFiles::prepareDatabase(file);
            ASSERT_TRUE(prepared);
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open_v2(prepared->c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr),
                      SQLITE_OK);
            sqlite3_exec(
                db, "SELECT count(*) FROM t",
                [](void* count, int, char** values, char**) {
                    *static_cast<int*>(count) = std::atoi(values[0]);
                    return 0;
                },
                &rows, nullptr);
            sqlite3_close(db);
            EXPECT_FALSE(unblocker.hadToUnblock()) << "SQLite waited on the FIFO";
        }
        EXPECT_EQ(rows, 1);
        EXPECT_TRUE(outside.untouched());
        EXPECT_EQ(testing::entriesStartingWith(home.path(), "store.sqlite-journal.unreadable-").size(), 1u);
    }
}

} // namespace
