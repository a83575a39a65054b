#pragma once

#include <cstddef>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace base {

// Whole-file reads and crash-safe whole-file writes. A write goes to a temporary file in the target's folder,
// is flushed to disk and then renamed over the target, so readers see either the old or the new contents and a
// failed write never destroys the previous file. Written files are private to their owner (mode 0600). Files are
// opened the one way of PrivateFiles: in the home never through a link, never blocking, regular files only.
class AtomicFile {
public:
    static constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

    // How far a write is carried before it returns: onto the disk (it survives a crash of the machine), or only into
    // the system's file cache, for files nobody needs after such a crash (readers still see the old file or the
    // whole new one, never a part).
    enum class Durability { OnDisk, InFileCache };

    // Replaces `path` with `bytes`; a file that already holds exactly `bytes` is left as it is. On failure the old
    // file is untouched, no temporary file is left behind, and
    // `error` (when given) says why.
    static bool write(const std::filesystem::path& path, std::string_view bytes, std::error_code* error = nullptr,
                      Durability durability = Durability::OnDisk);

    // The whole contents of a regular file; nothing when it is missing, unreadable, not a regular file (what stands
    // in a file's place in the home is set aside, see OpenFolder) or larger than `maxBytes` (then `tooLarge`, when
    // given, is set: nothing past the bound is read).
    static std::optional<std::string> read(const std::filesystem::path& path, std::size_t maxBytes = kNoLimit,
                                           bool* tooLarge = nullptr);
};

} // namespace base
