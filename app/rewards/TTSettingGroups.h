#pragma once

#include <memory>
#include <vector>

#include "app/kit/TTSettingGroup.h"
#include "platform/ui/IndexPath.h"

class TTSettingItem;

// Reading a settings table's sections from its groups, with every index checked against them.
struct TTSettingGroups {
    static int rowCount(const std::vector<TTSettingGroup>& groups, int section) {
        if (section < 0 || section >= static_cast<int>(groups.size())) return 0;
        return static_cast<int>(groups[static_cast<std::size_t>(section)].items.size());
    }
    // The row at the index, or nullptr outside the groups.
    static std::shared_ptr<TTSettingItem> itemAt(const std::vector<TTSettingGroup>& groups,
                                                 const ui::IndexPath& indexPath) {
        if (indexPath.row < 0 || indexPath.row >= rowCount(groups, indexPath.section)) return nullptr;
        return groups[static_cast<std::size_t>(indexPath.section)].items[static_cast<std::size_t>(indexPath.row)];
    }
};
