#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

class TTSettingItem;

// One section of a settings-style table.
struct TTSettingGroup {
    std::optional<std::string> header;
    std::vector<std::shared_ptr<TTSettingItem>> items;
    std::optional<std::string> footer;
};
