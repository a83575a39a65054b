#pragma once

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <system_error>

namespace base {

// Files and folders only their owner may use. The app's home holds access tokens, passwords, messages, pictures
// and logs, so every folder it makes there is 0700 and every file 0600 from the moment it exists: the modes are
// given when the file or folder is created, whatever the process's umask, never narrowed afterwards. A file of an
// earlier version that others may read is narrowed when it is opened for writing here.
//
// Every file is opened one way, through OpenFolder: in the home never through a link, never blocking, and only a
// regular file of the app's (what else stands in its place is set aside, see OpenFolder). Temporary files get
// names nobody can guess and are made by the call that uses them.
class PrivateFiles {
public:
    static constexpr mode_t kFolderMode = 0700;
    static constexpr mode_t kFileMode = 0600;

    // Makes `folder` and its missing parents, each with kFolderMode; folders that already exist are left as they
    // are. True when `folder` is a folder afterwards; otherwise `error` (when given) says why.
    static bool makeFolders(const std::filesystem::path& folder, std::error_code* error = nullptr);

    // Opens the regular file `path` for reading: a descriptor (close-on-exec) or -1 with errno set.
    static int openForReading(const std::filesystem::path& path);
    // Opens `path` for writing, creating it with kFileMode when missing; the file is emptied first, or written at
    // its end when `append`. A descriptor (close-on-exec) or -1 with errno set.
    static int openForWriting(const std::filesystem::path& path, bool append = false);
    // The same as a stdio stream ("wb" or "ab"); nullptr with errno set on failure.
    static std::FILE* openStream(const std::filesystem::path& path, bool append = false);

    // A new temporary file beside `target`, for a write that becomes `target` by a rename once it is whole: hidden,
    // named after the target, unique, and made by this call ("." + the name + ".tmp-" + six random letters). A
    // stream ("wb", its path in `made`), or nullptr with errno set.
    static std::FILE* createTemporaryStream(const std::filesystem::path& target, std::filesystem::path& made);

    // Makes sure `path` is a regular file with kFileMode without touching its contents: created empty when missing,
    // narrowed when others may use it. For files that another library opens by name (SQLite, which gives its
    // journals the database's mode), so that they never exist with a wider mode.
    static bool prepare(const std::filesystem::path& path, std::error_code* error = nullptr);
    // prepare() for an SQLite database, whose journals (-journal, -wal, -shm) SQLite opens beside it by name: what
    // stands in a journal's place and is none of the app's is set aside. The path to give SQLite, which it opens
    // with SQLITE_OPEN_NOFOLLOW: the same file, named without a link (the home's own path resolved), or nothing
    // with `error` set.
    static std::optional<std::filesystem::path> prepareDatabase(const std::filesystem::path& path,
                                                                std::error_code* error = nullptr);

    // Replaces `to` with a private copy of the regular file `from` (whose own mode is not carried over).
    static bool copy(const std::filesystem::path& from, const std::filesystem::path& to,
                     std::error_code* error = nullptr);

    // Renames the file `from` to `to` in one step, replacing a file of that name.
    static bool rename(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::error_code* error = nullptr);
    // Removes the file `path` (never a folder); a missing file is no error.
    static bool remove(const std::filesystem::path& path, std::error_code* error = nullptr);

    // Moves a file its reader cannot use (damaged, of a newer version, larger than anything its writer writes) out
    // of the way, to a free name beside it, "<name>.<reason>-<seconds since 1970>" (with "-2", "-3" … when taken),
    // kept for whoever wants to look at it. Its companions (files named the file's name and a suffix, as SQLite's
    // journals are) go with it, or none moves: one left behind would be read as the new file's. The name the file
    // was given, or nothing when nothing was moved.
    static std::optional<std::filesystem::path> setAside(const std::filesystem::path& file, std::string_view reason,
                                                         std::initializer_list<const char*> companions = {});
};

} // namespace base
