/*
 * Keeps a row's text in step with the user defaults, with the title as the key: setting the title
 * loads, setting the text writes.
 */
#include "app/kit/TTSettingLabelItem.h"

#include "platform/base/UserDefaults.h"

void TTSettingLabelItem::setTitle(const std::string& title) {
    TTSettingItem::setTitle(title);
    // Overwrites a text set earlier, so the title has to be set first.
    text_ = base::UserDefaults::standard().stringForKey(title);
}

void TTSettingLabelItem::setText(std::optional<std::string> text) {
    text_ = std::move(text);
    if (title().empty()) return; // an empty key would mix up rows without titles
    auto& defaults = base::UserDefaults::standard();
    if (text_) {
        defaults.setString(*text_, title());
    } else {
        defaults.removeObjectForKey(title());
    }
    defaults.synchronize();
}
