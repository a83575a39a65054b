#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/View.h"

namespace ui {

class Button;

// A bar of items laid out left to right (an input accessory above a picker, for example): titled items become
// buttons that trigger their item, flexible spaces share the room left, fixed spaces keep their width.
class Toolbar : public View {
public:
    static constexpr double kHeight = 44;
    static constexpr double kMargin = 8;

    explicit Toolbar(const Rect& frame = {});
    static std::shared_ptr<Toolbar> create(const Rect& frame = {});
    std::string typeName() const override { return "Toolbar"; }

    BarStyle barStyle() const { return barStyle_; }
    void setBarStyle(BarStyle style);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent);

    const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<BarButtonItem>> items);
    // The button showing an item, nullptr for spaces and unknown items.
    std::shared_ptr<Button> buttonForItem(const BarButtonItem& item) const;

    // The screen's width (or the current width) by kHeight.
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;

private:
    void applyStyle();

    BarStyle barStyle_ = BarStyle::Default;
    bool translucent_ = false;
    std::vector<std::shared_ptr<BarButtonItem>> items_;
    std::vector<std::shared_ptr<Button>> buttons_; // one per item, nullptr for spaces
};

} // namespace ui
