#include "app/api/records/KVRRegionTree.h"

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/AtomicFile.h"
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
    // The whole file in one read, parsed once; the tree is built straight from the parsed value, without a copy.
    const std::optional<std::string> text = base::AtomicFile::read(path);
    const std::optional<base::Json> parsed = text ? base::parseJson(*text) : std::nullopt;
    if (!parsed) {
        // An unreadable resource gives a tree without provinces, so addresses keep the server's names.
        return KVRArea::areaWithDict(base::Json::object());
    }
    return KVRArea::areaWithDict(*parsed);
}
