#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace base {

// Where a program of a build folder finds what it reads in place: the resources and fixtures of the source tree,
// the modules the build made. The build writes them into a file beside each of its programs (kKeysFile, one
// "<name>=<path>" a line, "#" starting a note); an installed program has no such file and finds everything under its
// own prefix, so no path of the machine it was built on is ever compiled into it. Any thread.
class BuildPaths {
public:
    static constexpr const char* kKeysFile = "kelvora-build-paths.txt";

    // The path the file beside the running program gives `name` ("resources", "fixtures", a module's file name);
    // nothing for an installed program, or when the file names no such path.
    static std::optional<std::filesystem::path> find(std::string_view name);

    // The folder of the running program (/proc/self/exe); empty when the system does not tell.
    static std::filesystem::path programFolder();
};

} // namespace base
