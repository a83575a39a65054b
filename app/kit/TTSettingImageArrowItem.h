/*
 * Describes a settings row with a picture address and a destination class, both filled in by the
 * factory.
 */
#pragma once

#include "app/kit/TTSettingItem.h"

namespace ui {
// A forward declaration is enough, since a shared_ptr member can refer to an incomplete type.
class Image;
}

// A row with a round picture loaded from an address and an arrow.
class TTSettingImageArrowItem : public TTSettingItem {
public:
    static std::shared_ptr<TTSettingImageArrowItem> itemWithIcon(const std::optional<std::string>& icon,
                                                                 const std::string& title,
                                                                 std::optional<std::string> detailImageURL,
                                                                 std::optional<TTViewControllerClass> destVcClass) {
        auto item = TTSettingItem::itemWithIcon<TTSettingImageArrowItem>(icon, title);
        item->destVcClass = std::move(destVcClass);
        item->detailImageURL = std::move(detailImageURL);
        return item;
    }

    // The factory leaves this null and sets only the address.
    std::shared_ptr<ui::Image> detailImage;
    std::optional<std::string> detailImageURL;
    // destination() is not overridden here, so performTap runs just the option block for this
    // kind.
    std::optional<TTViewControllerClass> destVcClass;
};
