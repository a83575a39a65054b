#pragma once

#include "app/kit/TTSettingItem.h"

// A row showing a text kept in the user defaults under the row's title, so it outlives the app and rows with
// the same title share it.
class TTSettingLabelItem : public TTSettingItem {
public:
    // Sets the title, then reads the text stored under it.
    void setTitle(const std::string& title) override;
    const std::optional<std::string>& text() const { return text_; }
    // Stores the text under the current title (no text removes it). A row without a title stores nothing.
    void setText(std::optional<std::string> text);

private:
    std::optional<std::string> text_;
};
