#pragma once

#include <memory>
#include <string>

#include "platform/ui/Control.h"

namespace ui {

// The pull-to-refresh control of a scroll view (a table, usually): it sits above the content, and a drag that
// pulls the content down past `kTriggerDistance` starts refreshing and sends ValueChanged. The owner calls
// `endRefreshing` when its load is done.
class RefreshControl : public Control {
public:
    static constexpr double kHeight = 60;
    static constexpr double kTriggerDistance = 80;

    RefreshControl();
    static std::shared_ptr<RefreshControl> create();
    std::string typeName() const override { return "RefreshControl"; }

    bool isRefreshing() const { return refreshing_; }
    // Shows the refreshing state without sending ValueChanged, as the toolkit does.
    void beginRefreshing();
    void endRefreshing();
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }

    // The user pulled far enough: refreshing starts and ValueChanged goes out (nothing while already refreshing).
    void userDidPull();

private:
    bool refreshing_ = false;
    std::string title_;
};

} // namespace ui
