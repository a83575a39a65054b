#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/CollectionReusableView.h"

namespace ui {
class Button;
}

// A one-row bar of sort buttons above a product grid: 销量, 大小 and 重量, each toggling an arrow between down
// and up; every tap reports a code (2k + 2 for button k turned down, 2k + 1 for it turned back up). The filter
// variant adds a fourth button that reports 7. The button's tag is its direction flag (1: arrow down).
class SortBarView : public ui::CollectionReusableView {
public:
    static constexpr double kHeight = 39;
    static constexpr double kArrowSeconds = 0.2;
    // Not quite π, so the arrow always turns the same way.
    static constexpr double kArrowTurn = 3.141582653589793;
    static constexpr unsigned kFilterCode = 7;

    std::string typeName() const override { return "SortBarView"; }

    std::function<void(unsigned code)> sortBlock;
    // Setting them later does not rebuild the buttons.
    std::vector<std::string> titles{"销量", "大小", "重量"};
    std::vector<std::shared_ptr<ui::Button>> buttons;
    std::shared_ptr<ui::Button> currentButton;

    // One option button: title before its arrow, red when selected; taps go to buttonClicked.
    std::shared_ptr<ui::Button> optionButtonWithFrame(const ui::Rect& frame, const std::string& title,
                                                      const std::string& normalImage,
                                                      const std::string& selectedImage);
    void buttonClicked(ui::Button& button);

protected:
    // `withFilter` adds the 筛选 button and shares the width among four buttons.
    SortBarView(const ui::Rect& frame, bool withFilter);

private:
    void initUI();
    bool withFilter_;
};
