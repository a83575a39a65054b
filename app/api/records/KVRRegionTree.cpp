#include "app/api/records/KVRRegionTree.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/Bundle.h"

std::shared_ptr<const KVRArea> KVRRegionTree::shared() {
    // A function-local static is initialised exactly once, even when several threads ask at the same time.
    static const std::shared_ptr<const KVRArea> tree = load();
    return tree;
}

std::shared_ptr<KVRArea> KVRRegionTree::load() {
    const auto path = base::Bundle::main().pathForResource("address", "json");
    if (!path) {
        return KVRArea::areaWithDict(base::Json::object());
    }
    return loadFromFile(*path);
}

std::shared_ptr<KVRArea> KVRRegionTree::loadFromFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text;
    if (in) {
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::optional<base::Json> parsed = in ? base::parseJson(text) : std::nullopt;
    // An unreadable resource gives a tree without provinces, so addresses keep the server's names.
    return KVRArea::areaWithDict(parsed ? *parsed : base::Json::object());
}
