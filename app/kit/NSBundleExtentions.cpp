#include "app/kit/NSBundleExtentions.h"

#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/base/Bundle.h"
#include "platform/base/Coder.h"
#include "platform/base/LogLine.h"

std::optional<std::string> NSBundleExtentions::bundleIdentifier() {
    return base::Bundle::main().infoValue("CFBundleIdentifier");
}
std::optional<std::string> NSBundleExtentions::bundleName() { return base::Bundle::main().infoValue("CFBundleName"); }
std::optional<std::string> NSBundleExtentions::bundleDisplayName() {
    return base::Bundle::main().infoValue("CFBundleDisplayName");
}
std::optional<std::string> NSBundleExtentions::bundleVersion() {
    return base::Bundle::main().infoValue("CFBundleShortVersionString");
}

std::optional<base::Json> NSBundleExtentions::objectFromFile(std::string_view fileName) {
    auto endsWith = [fileName](std::string_view suffix) {
        return fileName.size() >= suffix.size() && fileName.substr(fileName.size() - suffix.size()) == suffix;
    };
    bool json = endsWith(".json");
    bool plist = endsWith(".plist");
    if (!json && !plist) return std::nullopt;
    auto path = base::Bundle::main().pathForResource(fileName, "");
    if (!path) return std::nullopt;
    std::ifstream file(*path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    if (json) {
        auto value = base::parseJson(bytes.str());
        if (!value || !(value->is_array() || value->is_object())) {
            // The name is one of the app's own resources.
            std::clog << base::LogLine("read json file error: ")
                             .ownWords(fileName)
                             .words(" is not a JSON array or object")
                             .str()
                      << '\n';
            return std::nullopt;
        }
        return value;
    }
    auto value = base::Coder::unarchiveValue(bytes.str());
    if (!value) {
        std::clog << base::LogLine("read plist file error: ").ownWords(fileName).words(" is not a property list").str()
                  << '\n';
    }
    return value;
}
