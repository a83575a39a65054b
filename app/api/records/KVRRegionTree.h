#pragma once

#include <filesystem>
#include <memory>

#include "app/api/records/KVRArea.h"

// The region tree that ships with the app (resource "address.json"). Every address read from a reply looks its
// names up in it, so it is parsed once per process and then shared; callers treat the shared tree as read-only.
class KVRRegionTree {
public:
    // The shared tree, parsed on first use; safe to call from any thread. An empty tree (no provinces) when the
    // resource is missing or is not valid JSON.
    static std::shared_ptr<const KVRArea> shared();
    // A freshly parsed tree of the bundled resource, for a caller that wants its own changeable copy.
    static std::shared_ptr<KVRArea> load();
    // A tree parsed from `path`; an empty tree when the file is missing or is not valid JSON.
    static std::shared_ptr<KVRArea> loadFromFile(const std::filesystem::path& path);
};
