#pragma once

#include <filesystem>

namespace base::sandbox {

// The app's home: $KELVORA_HOME, else ~/.local/share/kelvora. The folders below are created on first use.
std::filesystem::path home();
std::filesystem::path documents();   // Documents
std::filesystem::path caches();      // Library/Caches
std::filesystem::path preferences(); // Library/Preferences
std::filesystem::path tmp();         // tmp

// Points the sandbox at another home (tests give every test its own); an empty path returns to the default.
void setHome(const std::filesystem::path& home);

} // namespace base::sandbox
