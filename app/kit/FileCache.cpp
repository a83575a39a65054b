#include "app/kit/FileCache.h"

#include <iostream>
#include <mutex>

#include <nlohmann/json.hpp>

#include "app/kit/FileManager.h"
#include "app/kit/KeptFile.h"
#include "platform/base/LogLine.h"
#include "platform/base/PrivateFiles.h"
#include "platform/base/Sandbox.h"
#include "platform/base/ValueReading.h"

namespace {

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    std::size_t position = 0;
    while ((position = text.find(from, position)) != std::string::npos) {
        text.replace(position, from.size(), to);
        position += to.size();
    }
    return text;
}

} // namespace

FileCache& FileCache::sharedFileCache() {
    static FileCache* cache = nullptr;
    static std::once_flag once;
    std::call_once(once, [] { cache = new FileCache(); });
    return *cache;
}

void FileCache::resetForTesting() { sharedFileCache().createFolder(); }

void FileCache::createFolder() {
    filePath_ = base::sandbox::caches() / kFolderName;
    std::error_code ignored;
    if (!std::filesystem::exists(filePath_, ignored)) base::PrivateFiles::makeFolders(filePath_, &ignored);
}

std::optional<std::string> FileCache::p_createCacheFileName(std::string_view url, const base::Json* parameters) {
    if (url.empty()) return std::nullopt;
    std::string name = replaceAll(std::string(url), "http://", "");
    for (char& character : name) {
        if (character == '.' || character == '/') character = '_';
    }
    if (parameters && parameters->is_object()) {
        for (const auto& item : parameters->items()) name += "_" + base::describe(item.value());
    }
    return name;
}

bool FileCache::p_saveCache(const base::Json& object, std::string_view cacheFileName) {
    if (!object.is_number() && !object.is_boolean() && !object.is_string() && !object.is_array() &&
        !object.is_object()) {
        return false;
    }
    if (!object.is_array() && !object.is_object()) {
        std::cerr << base::LogLine("NSJSONSerialization Got an error: Invalid top-level type in JSON write").str()
                  << "\n";
        return false;
    }
    const std::string text = base::writeJson(object, true);
    // A text past a reply's bound would never be read back.
    if (!KeptFile::fits(text.size(), KeptFile::Holds::Reply)) return false;
    if (!FileManager::writeStringToFile(text, cacheFileName, filePath_)) return false;
    // The name is made of a request's address and parameters, the folder of the sandbox's home: outside texts.
    std::cerr << base::LogLine().text(cacheFileName).words(" saved at").text(filePath_.string()).str() << "\n";
    return true;
}

std::optional<base::Json> FileCache::p_readCacheWithCacheFileName(std::string_view cacheFileName) const {
    const auto text = FileManager::readStringFromFile(cacheFileName, filePath_);
    if (!text || text->empty()) return std::nullopt;
    return base::parseJson(*text);
}
