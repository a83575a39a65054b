#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The keywords the user searched for, kept in the user defaults under "kHistoryList": texts only, oldest first,
// without repeats (exact comparison, as typed). Shared by the search screens, each with its own length limit.
class KVRSearchHistory {
public:
    static constexpr const char* kHistoryListKey = "kHistoryList";
    static constexpr std::size_t kSearchScreenLimit = 20;

    // The stored keywords, oldest first; entries that are not texts are skipped.
    static std::vector<std::string> keywords();
    // Reads the list again, moves the keyword to the end and drops the oldest entry when the list grew past
    // `limit` (one entry at most, so a longer list left by another screen keeps its length); writes at once.
    static void addKeyword(const std::string& keyword, std::size_t limit);
};
