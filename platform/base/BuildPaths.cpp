#include "platform/base/BuildPaths.h"

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <system_error>

namespace base {

namespace {

using PathsByName = std::map<std::string, std::filesystem::path, std::less<>>;

// The build's own file is a few lines; anything larger beside a program is not one.
constexpr std::uintmax_t kMaxFileBytes = 64 * 1024;

PathsByName readKeysFile(const std::filesystem::path& file) {
    PathsByName paths;
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return paths;
    const auto size = std::filesystem::file_size(file, error);
    if (error || size > kMaxFileBytes) return paths;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.front() == '#') continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos || equals == 0 || equals + 1 == line.size()) continue;
        paths.emplace(line.substr(0, equals), line.substr(equals + 1));
    }
    return paths;
}

} // namespace

std::filesystem::path BuildPaths::programFolder() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

std::optional<std::filesystem::path> BuildPaths::find(std::string_view name) {
    // Read once: the file belongs to the program, which does not move while it runs.
    static const auto paths = [] {
        const auto folder = programFolder();
        return folder.empty() ? PathsByName() : readKeysFile(folder / kKeysFile);
    }();
    if (const auto found = paths.find(name); found != paths.end()) return found->second;
    return std::nullopt;
}

} // namespace base
