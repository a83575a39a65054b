#include "app/kit/FileManager.h"
#include "app/kit/KeptFile.h"
#include "platform/base/PrivateFiles.h"
#include "platform/base/Utf16Text.h"

#include <cstdint>
#include <cstdio>

std::optional<std::filesystem::path> FileManager::filePath(std::string_view name, const std::filesystem::path& folder) {
    // Cache names are built from request URLs and parameters; none of them may point outside the folder.
    if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
        return std::nullopt;
    }
    return folder / (std::string(name) + ".txt");
}

bool FileManager::isValidUtf8(std::string_view text) { return base::isValidUtf8(text); }

std::optional<std::string> FileManager::readStringFromFile(std::string_view name, const std::filesystem::path& folder) {
    const auto path = filePath(name, folder);
    if (!path) return std::nullopt;
    auto bytes = KeptFile::read(*path, KeptFile::Holds::Reply);
    if (!bytes || !isValidUtf8(*bytes)) return std::nullopt;
    return bytes;
}

bool FileManager::writeStringToFile(std::string_view text, std::string_view name, const std::filesystem::path& folder) {
    const auto path = filePath(name, folder);
    if (!path) return false;
    // The whole content is replaced, so a shorter text never leaves the tail of an older one behind.
    std::FILE* out = base::PrivateFiles::openStream(*path);
    if (!out) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && written;
}
