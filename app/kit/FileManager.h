#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// UTF-8 text files named "<name>.txt" inside a folder. They hold request results (FileCache), so a file is read
// within a reply's bound (KeptFile).
class FileManager {
public:
    // The file's text; nothing when it is missing, unreadable, larger than a reply (then set aside unread) or not
    // valid UTF-8, or when the name would leave the folder.
    static std::optional<std::string> readStringFromFile(std::string_view name, const std::filesystem::path& folder);
    // Creates the file when needed and replaces its content with the text. Names that would leave the folder
    // (a path separator, "." or "..", a NUL) are refused. Returns whether the text was written.
    static bool writeStringToFile(std::string_view text, std::string_view name, const std::filesystem::path& folder);

    // "<folder>/<name>.txt", or nothing for a name that would leave the folder.
    static std::optional<std::filesystem::path> filePath(std::string_view name, const std::filesystem::path& folder);
    static bool isValidUtf8(std::string_view text);
};
