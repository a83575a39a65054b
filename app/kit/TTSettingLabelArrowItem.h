/*
 * Builds a settings row that can lead to another screen. The factory has the base create the row
 * from icon and title, then fills in the detail text, destination class and storyboard name, and
 * the two overridden accessors hand the last two to code that knows the row as a TTSettingItem.
 */
#pragma once

#include "app/kit/TTSettingItem.h"

// A row with a detail text and an arrow, optionally marked by a small hint image after its title.
class TTSettingLabelArrowItem : public TTSettingItem {
public:
    static std::shared_ptr<TTSettingLabelArrowItem> itemWithIcon(const std::optional<std::string>& icon,
                                                                 const std::string& title,
                                                                 std::optional<std::string> detailTitle,
                                                                 std::optional<TTViewControllerClass> destVcClass,
                                                                 std::optional<std::string> storyboard = std::nullopt) {
        auto item = TTSettingItem::itemWithIcon<TTSettingLabelArrowItem>(icon, title);
        item->destVcClass = std::move(destVcClass);
        item->detailTitle = std::move(detailTitle);
        item->storyboardName = std::move(storyboard);
        return item;
    }

    std::optional<std::string> detailTitle;
    std::optional<std::string> storyboardName;
    std::optional<TTViewControllerClass> destVcClass;
    std::optional<std::string> textLabelHintImageName;
    bool showTextLabelHintImage = false;

    // Points at the row's own member, so the pointer is not null and must not outlive the row; a
    // row without a destination shows as an empty optional behind it.
    const std::optional<TTViewControllerClass>* destination() const override { return &destVcClass; }
    const std::optional<std::string>* destinationStoryboard() const override { return &storyboardName; }
};
