/*
 * Describes a settings row that leads to a screen, given by a class and optionally a storyboard.
 * The factory fills in both, and the two overrides expose them to TTSettingItem::performTap, which
 * pushes the screen.
 */
#pragma once

#include "app/kit/TTSettingItem.h"

// A row with a disclosure arrow that opens a screen.
class TTSettingArrowItem : public TTSettingItem {
public:
    // Hides the base template of the same name, so the base has to be called with its qualified
    // name.
    static std::shared_ptr<TTSettingArrowItem> itemWithIcon(const std::optional<std::string>& icon,
                                                            const std::string& title,
                                                            std::optional<TTViewControllerClass> destVcClass,
                                                            std::optional<std::string> storyboard = std::nullopt) {
        auto item = TTSettingItem::itemWithIcon<TTSettingArrowItem>(icon, title);
        item->destVcClass = std::move(destVcClass);
        item->storyboardName = std::move(storyboard);
        return item;
    }

    std::optional<std::string> storyboardName;
    std::optional<TTViewControllerClass> destVcClass;

    // The pointer is never null here, but the optional behind it may be empty. It points into this
    // item and is valid only while the item lives.
    const std::optional<TTViewControllerClass>* destination() const override { return &destVcClass; }
    const std::optional<std::string>* destinationStoryboard() const override { return &storyboardName; }
};
