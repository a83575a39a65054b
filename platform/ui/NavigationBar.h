#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace ui {

class Button;
class Image;
class Label;
class NavigationItem;

enum class BarStyle { Default, Black };

// The bar at the top of a navigation stack: shows the top item's title (or title view) and bar button items and,
// from the second item on, a back button titled after the item below (its back item's title, else its title,
// else "Back") unless the top item hides it or replaces it with left items.
class NavigationBar : public View {
public:
    // Space between the bar's edges and the outermost items.
    static constexpr double kEdgeMargin = 16;
    static constexpr double kMinimumButtonWidth = 44;
    static constexpr double kBarHeight = 44;

    // Takes the app-wide navigation bar looks (BarAppearance).
    explicit NavigationBar(const Rect& frame = {});
    ~NavigationBar() override;
    static std::shared_ptr<NavigationBar> create(const Rect& frame = {});
    std::string typeName() const override { return "NavigationBar"; }

    const std::optional<Color>& barTintColor() const { return barTintColor_; }
    void setBarTintColor(std::optional<Color> color) { barTintColor_ = std::move(color); }
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent) { translucent_ = translucent; }
    BarStyle barStyle() const { return barStyle_; }
    void setBarStyle(BarStyle style) { barStyle_ = style; }
    std::shared_ptr<Image> shadowImage() const { return shadowImage_; }
    void setShadowImage(std::shared_ptr<Image> image) { shadowImage_ = std::move(image); }
    std::shared_ptr<Image> backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(std::shared_ptr<Image> image) { backgroundImage_ = std::move(image); }
    const Font& titleFont() const { return titleFont_; }
    void setTitleFont(const Font& font);
    const Color& titleColor() const { return titleColor_; }
    void setTitleColor(const Color& color);
    // The title's text shadow; none by default.
    const std::optional<Color>& titleShadowColor() const { return titleShadowColor_; }
    void setTitleShadowColor(std::optional<Color> color, Size offset = {0, -1});
    Size titleShadowOffset() const { return titleShadowOffset_; }
    // Moves the back button's title by this offset (the toolkit's back-button title position adjustment).
    Point backButtonTitleOffset() const { return backButtonTitleOffset_; }
    void setBackButtonTitleOffset(Point offset);

    // The stack's items, bottom first.
    void setItems(std::vector<std::shared_ptr<NavigationItem>> items);
    const std::vector<std::shared_ptr<NavigationItem>>& items() const { return items_; }
    std::shared_ptr<NavigationItem> topItem() const { return items_.empty() ? nullptr : items_.back(); }
    std::shared_ptr<NavigationItem> backItem() const {
        return items_.size() < 2 ? nullptr : items_[items_.size() - 2];
    }

    void setBackAction(std::function<void()> action) { backAction_ = std::move(action); }
    // Shown back button, or nullptr.
    std::shared_ptr<Button> backButton() const { return backButton_; }
    // The default title label (nullptr while a title view is shown).
    std::shared_ptr<Label> titleLabel() const { return titleLabel_; }

    // Rebuilds the bar's subviews from the top item.
    void rebuild();
    void layoutSubviews() override;
    void setFrame(const Rect& frame) override;

private:
    struct Slot {
        std::shared_ptr<View> view; // null for a space
        double width = 0;
        double height = 0; // the view's own height (0: the bar's)
    };
    Slot slotFor(const std::shared_ptr<class BarButtonItem>& item);
    void arrange();

    std::optional<Color> barTintColor_;
    bool translucent_ = true;
    BarStyle barStyle_ = BarStyle::Default;
    std::shared_ptr<Image> shadowImage_;
    std::shared_ptr<Image> backgroundImage_;
    Font titleFont_ = Font::boldSystemFont(17);
    Color titleColor_ = Color::black();
    std::optional<Color> titleShadowColor_;
    Size titleShadowOffset_{0, -1};
    Point backButtonTitleOffset_;
    std::vector<std::shared_ptr<NavigationItem>> items_;
    std::function<void()> backAction_;
    std::shared_ptr<Button> backButton_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<View> titleView_;
    Size titleSize_; // the title's own size, before it is narrowed to fit
    std::vector<Slot> left_;
    std::vector<Slot> right_;
    std::vector<std::shared_ptr<View>> shown_;
};

} // namespace ui
