#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace base::sandbox {

// The app's home: $KELVORA_HOME, else ~/.local/share/kelvora, else (no HOME) the private fallback below in the
// system's temporary folder. The folders below are created on first use, private to the user (0700).
std::filesystem::path home();
std::filesystem::path documents();   // Documents
std::filesystem::path caches();      // Library/Caches
std::filesystem::path preferences(); // Library/Preferences
std::filesystem::path tmp();         // tmp

// The home as home() gives it, found without making anything: nothing only while the home would be the private
// fallback and none has been chosen yet. For checks that must not make a home of their own (is a path in the home?).
std::optional<std::filesystem::path> knownHome();

// Points the sandbox at another home (tests give every test its own); an empty path returns to the default.
void setHome(const std::filesystem::path& home);

// The home without HOME: "kelvora-<uid>" in `temporaryFolder`, made when missing and used only when it is a real
// folder (never a link) owned by this user with mode 0700. Anything else found there (a link, another user's
// folder, a folder others may use) is left alone and a new private folder "kelvora-<uid>-XXXXXX" beside it becomes
// the home instead, the same one for the rest of the process; `notice` then says why. Empty, with `notice` saying
// why, when no private folder can be had.
std::filesystem::path privateFallbackHome(const std::filesystem::path& temporaryFolder, std::string* notice = nullptr);

} // namespace base::sandbox
