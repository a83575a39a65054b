#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/ViewController.h"

namespace ui {
class ScrollView;
class TableView;
} // namespace ui

// What the two base screens (plain and table) do alike, so both behave the same.
struct TTBaseScreenSupport {
    // A block that calls the screen's method while the screen lives: bar buttons may briefly outlive it.
    template <class Screen>
    static std::function<void()> weakly(Screen& screen, void (Screen::*method)()) {
        std::weak_ptr<ui::ViewController> weak = screen.weak_from_this();
        return [weak, method] {
            if (auto self = std::dynamic_pointer_cast<Screen>(weak.lock())) ((*self).*method)();
        };
    }
    // White tint, translucent, default style.
    static void styleNavigationBar(ui::ViewController& screen);
    // Clears the image loader's memory cache; the disk cache stays.
    static void trimImageMemory();
    // Back button on the left unless the screen is the first of its stack or has no stack.
    static void installBackButton(ui::ViewController& screen, std::function<void()> action);
    static void installLeftTitleButton(ui::ViewController& screen, const std::string& title,
                                       std::function<void()> action);
    static void resignTextInputs(ui::ViewController& screen);
    // The table's content height, or its frame height when the content is shorter.
    static double tableViewHeight(const ui::TableView& table);
    // From the bottom of the visible area to the end of that height (negative when dragged beyond it).
    static float endOfTableView(const ui::TableView& table, const ui::ScrollView& scrollView);
};
