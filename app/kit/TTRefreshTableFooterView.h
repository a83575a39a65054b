#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace ui {
class ActivityIndicatorView;
class Button;
} // namespace ui

// What the footer's button asks for when tapped.
class TTMoreDataLoader {
public:
    virtual ~TTMoreDataLoader() = default;
    virtual void loadMore() = 0;
};

// The load-more footer of the table screens: a full-width "加载更多" button that turns into a spinner with
// "正在加载..." while a page loads.
class TTRefreshTableFooterView : public ui::View {
public:
    static constexpr int kButtonTag = 1;
    static constexpr const char* kIdleTitle = "加载更多";
    static constexpr const char* kLoadingTitle = "正在加载...";

    explicit TTRefreshTableFooterView(const ui::Rect& frame);
    // A 320 × 40 footer on light grey.
    static std::shared_ptr<TTRefreshTableFooterView> create();
    std::string typeName() const override { return "TTRefreshTableFooterView"; }

    // A tap on the idle button calls the loader's loadMore (held weakly).
    void setMoreDataLoader(const std::shared_ptr<TTMoreDataLoader>& loader);
    void displayIndicator();
    void hideIndicator();

    std::shared_ptr<ui::Button> button() const { return button_; }
    std::shared_ptr<ui::ActivityIndicatorView> indicator() const { return indicator_; }

private:
    std::shared_ptr<ui::Button> button_;
    std::shared_ptr<ui::ActivityIndicatorView> indicator_;
    std::uint64_t loaderAction_ = 0;
};
