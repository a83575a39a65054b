#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

// Told after every tap on an enabled star row, with the new star count (1..5).
class StartLevelViewDelegate {
public:
    virtual ~StartLevelViewDelegate() = default;
    virtual void startLevelViewDidSelectDelegate(std::int64_t count) { (void)count; }
};

// A row of five stars showing a rating (display mode) or asking for one (input mode, the default). The count is
// the number of selected stars, always a prefix of the row.
class StartLevelView : public ui::View {
public:
    static constexpr int kFirstStarTag = 1000;
    static constexpr int kStarCount = 5;

    StartLevelView();
    static std::shared_ptr<StartLevelView> create();
    std::string typeName() const override { return "StartLevelView"; }

    // true: taps change the stars (input); false: display only. `setStartLevelCount` works in both modes.
    void startLevelEnable(bool enable);
    bool isEnabledForInput() const { return enable_; }
    // Shows a rating without telling the delegate: 0..5 select that many stars; any other value selects all five.
    void setStartLevelCount(std::int64_t count);
    // The number of selected stars, 0..5.
    std::int64_t getStartLevelCount() const;

    void setDelegate(std::weak_ptr<StartLevelViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<StartLevelViewDelegate> delegate() const { return delegate_.lock(); }

    // The touch-up-inside action of every star.
    void startClick(ui::Button& star);

    // Star k (0-based), left to right.
    const std::shared_ptr<ui::Button>& star(int index) const { return stars_.at(static_cast<std::size_t>(index)); }

private:
    void initUI();
    void selectFirst(int count);

    bool enable_ = true;
    std::array<std::shared_ptr<ui::Button>, kStarCount> stars_;
    std::weak_ptr<StartLevelViewDelegate> delegate_;
};
