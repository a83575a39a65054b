/*
 * Keeps the search keywords as one JSON array in the user defaults, read and written whole on each
 * call, with no copy held in memory.
 */
#include "app/mall/KVRSearchHistory.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/base/UserDefaults.h"

std::vector<std::string> KVRSearchHistory::keywords() {
    std::vector<std::string> list;
    auto stored = base::UserDefaults::standard().arrayForKey(kHistoryListKey);
    if (!stored || !stored->is_array()) return list;
    for (const auto& entry : *stored) {
        if (entry.is_string()) list.push_back(entry.get<std::string>());
    }
    return list;
}

void KVRSearchHistory::addKeyword(const std::string& keyword, std::size_t limit) {
    auto list = keywords();
    // Removing first makes a repeat a move: at a limit of 20 with 20 stored, a repeat goes to 19
    // and back to 20, while a new word reaches 21 and drops the oldest.
    list.erase(std::remove(list.begin(), list.end(), keyword), list.end());
    list.push_back(keyword);
    if (list.size() > limit) list.erase(list.begin());
    base::Json stored = base::Json::array();
    for (const auto& entry : list) stored.push_back(entry);
    auto& defaults = base::UserDefaults::standard();
    defaults.setObject(stored, kHistoryListKey);
    defaults.synchronize();
}
