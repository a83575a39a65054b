#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ui {
class Button;
class Label;
} // namespace ui

// The section title bar of the feed's rows: a red title after a small icon, and a "更多" button on the right whose
// action the home screen adds.
class HomeItemTittleView : public ui::View {
public:
    static constexpr double kHeight = 40;
    static constexpr const char* kMoreTitle = "更多";

    HomeItemTittleView();
    static std::shared_ptr<HomeItemTittleView> create();
    std::string typeName() const override { return "HomeItemTittleView"; }

    void setTittle(const std::string& title);
    const std::shared_ptr<ui::Label>& tittleLable() const { return tittleLable_; }
    const std::shared_ptr<ui::Button>& moreBtn() const { return moreBtn_; }
    void setMoreBtn(std::shared_ptr<ui::Button> button) { moreBtn_ = std::move(button); }

private:
    void initUI();

    std::shared_ptr<ui::Label> tittleLable_;
    std::shared_ptr<ui::Button> moreBtn_;
};
