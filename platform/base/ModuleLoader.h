#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace base {

// Opens one of the program's own modules: a shared object built beside it that holds the code calling libraries
// only some runs need, so that a start loads none of them. A module exports one C entry point that takes the
// version of its table of functions the program speaks and returns that table (whose first field is its version),
// or null when it speaks another. The module is the one the build made for a program of the build folder
// (BuildPaths), else `<program folder>/../lib/kelvora/<file>` where the program is installed. An opened module stays
// open; one that could not be opened is tried again on the next call, and each failure is logged with its reason.
// Any thread.
class ModuleLoader {
public:
    ModuleLoader(std::string fileName, std::string entryPoint, std::uint32_t version);

    // The module's table, `Table` being its type (a struct of function pointers whose first field is its version, as
    // `uint32_t`) and `const Table* entry(uint32_t version)` its entry point's; null when no module could be opened
    // or none speaks this version (lastError() says why).
    template <class Table>
    const Table* table() {
        return static_cast<const Table*>(find([](void* entry, std::uint32_t version) -> const void* {
            return reinterpret_cast<const Table* (*)(std::uint32_t)>(entry)(version);
        }));
    }
    // Why the last call of table() found no module ("" after one that did).
    std::string lastError() const;
    // Where the module is looked for, in order.
    std::vector<std::filesystem::path> candidates() const;
    // Looks for the module at `path` only (a missing or broken one, in tests); an empty path restores the lookup.
    void setModulePathForTesting(std::filesystem::path path);

private:
    // Calls the entry point at `entry` with its own type.
    using EntryCall = const void* (*)(void* entry, std::uint32_t version);
    const void* find(EntryCall call);
    const void* open(const std::filesystem::path& path, EntryCall call, std::string& error) const;

    const std::string fileName_;
    const std::string entryPoint_;
    const std::uint32_t version_;
    mutable std::mutex mutex_;
    std::string lastError_;
    std::filesystem::path chosenPath_;
};

} // namespace base
