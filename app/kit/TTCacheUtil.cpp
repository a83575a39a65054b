#include "app/kit/TTCacheUtil.h"

#include <cstdint>
#include <iostream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/base/AtomicFile.h"
#include "platform/base/LogLine.h"
#include "platform/base/PrivateFiles.h"
#include "platform/base/Sandbox.h"

TTCacheUtil::Format TTCacheUtil::formatOf(std::string_view fileName) {
    if (fileName.ends_with(".plist")) return Format::Plist;
    if (fileName.ends_with(".json")) return Format::Json;
    return Format::Unsupported;
}

std::filesystem::path TTCacheUtil::documentDirectory() {
    // Not kept: tests give every case its own home, and the sandbox already keeps the folder.
    return base::sandbox::documents();
}

std::optional<std::filesystem::path> TTCacheUtil::pathFor(std::string_view fileName) {
    if (fileName.empty() || fileName == "." || fileName == ".." || fileName.find('/') != std::string_view::npos ||
        fileName.find('\\') != std::string_view::npos || fileName.find('\0') != std::string_view::npos)
        return std::nullopt;
    return documentDirectory() / std::string(fileName);
}

std::optional<std::string> TTCacheUtil::readFile(std::string_view fileName, Holds holds) {
    auto path = pathFor(fileName);
    if (!path) return std::nullopt;
    return KeptFile::read(*path, holds);
}

bool TTCacheUtil::writeEncoded(const std::optional<std::string>& bytes, std::string_view fileName, Holds holds) {
    // Nothing encoded: the old file stays, rather than being lost to a value that could not be written.
    if (!bytes || bytes->empty()) return false;
    // Nor is a file written that would not be read back.
    if (!KeptFile::fits(bytes->size(), holds)) {
        std::clog << base::LogLine("write cache error: ").ownWords(fileName).words(" would be larger than ")
                         .count(static_cast<std::int64_t>(KeptFile::maxBytes(holds))).words(" bytes").str()
                  << std::endl;
        return false;
    }
    auto path = pathFor(fileName);
    if (!path) return false;
    return base::AtomicFile::write(*path, *bytes);
}

bool TTCacheUtil::writeObject(const base::Codable* object, std::string_view fileName) {
    if (formatOf(fileName) != Format::Plist) return writeEncoded(std::nullopt, fileName);
    return writeEncoded(object ? base::Coder::archivedData(*object) : base::Coder::archivedNothingData(), fileName);
}

bool TTCacheUtil::writeJson(const base::Json& value, std::string_view fileName, Holds holds) {
    switch (formatOf(fileName)) {
    case Format::Plist:
        return writeEncoded(base::Coder::archivedValueData(value), fileName, holds);
    case Format::Json:
        if (!value.is_object() && !value.is_array()) {
            std::clog << base::LogLine("write cache json error: only an array or object can be written as JSON").str()
                      << std::endl;
            return false;
        }
        return writeEncoded(base::writeJson(value), fileName, holds);
    case Format::Unsupported:
        break;
    }
    return false;
}

std::optional<base::Json> TTCacheUtil::jsonFromFile(std::string_view fileName, Holds holds) {
    const Format format = formatOf(fileName);
    if (format == Format::Unsupported) return std::nullopt;
    auto bytes = readFile(fileName, holds);
    if (!bytes) return std::nullopt;
    if (format == Format::Plist) return base::Coder::unarchiveValue(*bytes);
    auto value = base::parseJson(*bytes);
    // The name is one of the app's own cache files.
    if (!value) {
        std::clog << base::LogLine("read cache json error: ").ownWords(fileName).words(" is not valid JSON").str()
                  << std::endl;
    }
    return value;
}

void TTCacheUtil::removeObjectForName(std::string_view fileName) {
    auto path = pathFor(fileName);
    if (!path) return;
    base::PrivateFiles::remove(*path);
}
