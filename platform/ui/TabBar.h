#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

namespace ui {

class Button;
class Image;
class TabBarItem;

// The bar of a tab bar controller: one button per tab item, equally wide, the selected one in its selected state
// (selected image and selected title colour).
class TabBar : public View {
public:
    static constexpr double kHeight = 49;

    // Takes the app-wide tab bar looks (BarAppearance).
    explicit TabBar(const Rect& frame = {});
    ~TabBar() override;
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
    // Title colours for items that set none: the tint colour (unless set) when selected, grey otherwise.
    Color selectedTitleColor() const;
    void setSelectedTitleColor(std::optional<Color> color);
    Color normalTitleColor() const { return normalTitleColor_; }
    void setNormalTitleColor(const Color& color);
    // The picture drawn behind the selected item; an empty picture draws nothing there.
    std::shared_ptr<Image> selectionIndicatorImage() const { return selectionIndicatorImage_; }
    void setSelectionIndicatorImage(std::shared_ptr<Image> image) { selectionIndicatorImage_ = std::move(image); }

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
    std::optional<Color> selectedTitleColor_;
    std::shared_ptr<Image> selectionIndicatorImage_;
};

} // namespace ui
