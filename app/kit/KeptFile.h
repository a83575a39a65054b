#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

// Files the app keeps of what came from outside (a reply or part of one, the launch picture) are read back within
// the bound of what they hold, and written only within it, so that a file nobody but the app should have written
// costs no more than the largest one the app writes. A larger file is no file of the app's: it is set aside unread,
// as a damaged store is ("<name>.unreadable-<seconds>", beside it), logged, and reads as missing.
class KeptFile {
public:
    enum class Holds {
        // A reply or a part of one (records, lists, titles): a reply's own bound.
        Reply,
        // A downloaded picture in a keyed archive: a picture's bound and the archive's few bytes around it.
        Picture,
    };

    // The most bytes a file that holds `holds` may have.
    static std::size_t maxBytes(Holds holds);
    // The file's bytes; nothing when it is missing, unreadable or larger than its bound (then set aside).
    static std::optional<std::string> read(const std::filesystem::path& file, Holds holds);
    // Whether `bytes` may be kept as a file that holds `holds` (the caller writes nothing else).
    static bool fits(std::size_t bytes, Holds holds) { return bytes <= maxBytes(holds); }
};
