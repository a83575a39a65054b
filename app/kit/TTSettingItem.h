#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/kit/TTViewControllerClass.h"

namespace ui {
class NavigationController;
class TableView;
struct IndexPath;
} // namespace ui

// How a settings table follows rows.
struct TTSettingTapRules {
    // The user-centre home, settings and profile screens also follow label-arrow rows.
    bool followLabelArrowRows = false;
    bool hidesBottomBarWhenPushed = false;
};

// A row of a settings-style table: icon, title and an optional block run on a tap. The kinds add what the row
// shows on its right and where a tap leads.
class TTSettingItem {
public:
    virtual ~TTSettingItem() = default;

    // An instance of T with the icon, then the title set.
    template <class T = TTSettingItem>
    static std::shared_ptr<T> itemWithIcon(const std::optional<std::string>& icon, const std::string& title) {
        auto item = std::make_shared<T>();
        item->setIcon(icon);
        item->setTitle(title);
        return item;
    }

    const std::string& title() const { return title_; }
    virtual void setTitle(const std::string& title) { title_ = title; }
    const std::optional<std::string>& icon() const { return icon_; }
    void setIcon(std::optional<std::string> icon) { icon_ = std::move(icon); }
    // Run on a tap; it takes precedence over any destination.
    std::function<void()> option;

    // Where a tap leads, for the kinds that lead somewhere.
    virtual const std::optional<TTViewControllerClass>* destination() const { return nullptr; }
    virtual const std::optional<std::string>* destinationStoryboard() const { return nullptr; }

    // What a tap on the row does in a settings table: deselect, then the option block, else push the destination
    // (from its storyboard when the row names one) titled like the row. Returns whether anything ran.
    static bool performTap(const std::shared_ptr<TTSettingItem>& item, ui::TableView& table,
                           const ui::IndexPath& indexPath, ui::NavigationController* navigation,
                           TTSettingTapRules rules = TTSettingTapRules());

private:
    std::string title_;
    std::optional<std::string> icon_;
};
