#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

namespace ui {

class Button;
class TabBarItem;

// The bar of a tab bar controller: one button per tab item, equally wide, the selected one in its selected state
// (selected image and selected title colour).
class TabBar : public View {
public:
    static constexpr double kHeight = 49;

    explicit TabBar(const Rect& frame = {});
    static std::shared_ptr<TabBar> create(const Rect& frame = {});
    std::string typeName() const override { return "TabBar"; }

    void setItems(std::vector<std::shared_ptr<TabBarItem>> items, std::size_t selectedIndex);
    const std::vector<std::shared_ptr<TabBarItem>>& items() const { return items_; }
    std::size_t selectedIndex() const { return selected_; }
    // The buttons, in tab order.
    const std::vector<std::shared_ptr<Button>>& itemButtons() const { return buttons_; }
    // Called with the tab index when the user taps an item's button.
    void setSelectAction(std::function<void(std::size_t)> action) { selectAction_ = std::move(action); }

    const std::optional<Color>& barTintColor() const { return barTintColor_; }
    void setBarTintColor(std::optional<Color> color) { barTintColor_ = std::move(color); }
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent) { translucent_ = translucent; }
    // Title colours for items that set none: the tint colour when selected, grey otherwise.
    Color selectedTitleColor() const;
    Color normalTitleColor() const { return normalTitleColor_; }
    void setNormalTitleColor(const Color& color) { normalTitleColor_ = color; }

    void rebuild();
    void layoutSubviews() override;
    void setFrame(const Rect& frame) override;

private:
    void arrange();

    std::vector<std::shared_ptr<TabBarItem>> items_;
    std::vector<std::shared_ptr<Button>> buttons_;
    std::vector<std::shared_ptr<View>> badges_;
    std::size_t selected_ = 0;
    std::function<void(std::size_t)> selectAction_;
    std::optional<Color> barTintColor_;
    bool translucent_ = true;
    Color normalTitleColor_ = Color::gray();
};

} // namespace ui
