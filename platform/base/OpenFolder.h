#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace base {

// A folder held open, and the one way files in it are opened, made, renamed and removed: through the folder's
// descriptor, by a name without a separator, never by walking a path again.
//
// In the app's home (base::sandbox) nothing is reached through a link: the folder is reached from the home one name
// at a time, each opened without following a link, and so is a file in it. An open never blocks (a FIFO or a device
// opens at once) and what was opened must be a regular file with no other name. A link, FIFO, device or socket, or a
// file that also has a name elsewhere, where the app keeps a file or a folder is none of the app's: it is set aside as
// a damaged file is ("<name>.unreadable-<seconds>", see setAside), logged, and the file or folder counts as missing.
// A folder where a file belongs, or a file where a folder belongs, may hold what someone wants: it is left where it
// is and the operation fails.
//
// Elsewhere (resources, a test's inputs, a screenshot's chosen path) the path is taken as given, links included;
// only a regular file is opened there too, without blocking.
class OpenFolder {
public:
    enum class Missing { Fail, Make };

    // The folder `folder`, or nothing with `error` (when given) saying why. With Missing::Make, missing folders are
    // made (mode 0700, see PrivateFiles) with their parents.
    static std::optional<OpenFolder> reach(const std::filesystem::path& folder, Missing missing,
                                           std::error_code* error = nullptr);

    // The folder holding `file` and the file's own name; nothing when `file` names no file (empty, ".", "..", a
    // trailing separator) or its folder cannot be reached.
    static std::optional<std::pair<OpenFolder, std::string>> holding(const std::filesystem::path& file,
                                                                     Missing missing,
                                                                     std::error_code* error = nullptr);

    OpenFolder(OpenFolder&& other) noexcept;
    OpenFolder& operator=(OpenFolder&& other) noexcept;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    ~OpenFolder();

    const std::filesystem::path& path() const { return path_; }
    // The folder's path with no link in it: the one this folder was reached by, as the system names it.
    std::filesystem::path resolvedPath() const;

    // Opens the regular file `name` here with `flags` (an access mode, and O_CREAT, O_TRUNC or O_APPEND): a
    // close-on-exec descriptor, or -1 with errno set. A file it makes has mode 0600; O_TRUNC empties the file only
    // once it is known to be a file of the app's.
    int open(const std::string& name, int flags) const;

    // A new empty file here, open for reading and writing, that nobody else made: named `prefix`, six random letters
    // and digits, and `suffix`, mode 0600. A descriptor (its name in `name`), or -1 with errno set.
    int createUnique(std::string_view prefix, std::string_view suffix, std::string& name) const;
    // For tests: the letters createUnique draws on the calling thread from now on are those of `seed`, so that a test
    // can learn the first name a call will try and plant something there.
    static void seedUniqueNamesForTesting(std::uint64_t seed);

    // Renames `from` here to `to` in `into` in one step, replacing a file of that name (never a folder).
    bool rename(const std::string& from, const OpenFolder& into, const std::string& to,
                std::error_code* error = nullptr) const;
    // Removes the file (or whatever else that is no folder) named `name`; a missing one is no error.
    bool remove(const std::string& name, std::error_code* error = nullptr) const;

    // Moves `name` out of the way to a free name beside it, "<name>.<reason>-<seconds since 1970>" ("-2", "-3" …
    // when taken), with its companions (files named `name` and a suffix, as SQLite's journals are), or moves nothing.
    // The new name, or nothing when nothing was moved.
    std::optional<std::string> setAside(const std::string& name, std::string_view reason,
                                        std::initializer_list<const char*> companions = {}) const;

    // Makes the folder's own changes (names made, renamed, removed) durable.
    void sync() const;

private:
    OpenFolder(int descriptor, std::filesystem::path path, bool inHome);

    // Sets aside what stands at `name` when it is none of the app's (see above); true when it did.
    bool setAsideWhatIsNotTheApps(const std::string& name, const char* what) const;

    int descriptor_ = -1;
    std::filesystem::path path_;
    bool inHome_ = false;
};

} // namespace base
