#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ui {
class ImageView;
class Label;
} // namespace ui

// The try-on control a sort bar can carry: a glasses picture over a title, with a divider on its left. Its state
// (0 "试戴", 1 "取消", 2 and 4 kept title, 3 "完成") sets the picture and colours; a tap reports the state.
class KVRPDHDetailTryView : public ui::View {
public:
    static constexpr const char* kTryTitle = "试戴";
    static constexpr const char* kCancelTitle = "取消";
    static constexpr const char* kDoneTitle = "完成";

    explicit KVRPDHDetailTryView(const ui::Rect& frame = {});
    static std::shared_ptr<KVRPDHDetailTryView> create(const ui::Rect& frame);
    std::string typeName() const override { return "KVRPDHDetailTryView"; }

    std::int64_t option() const { return option_; }
    // Other values are kept and change nothing on screen.
    void setOption(std::int64_t option);
    std::int64_t previousOption() const { return previousOption_; }
    std::function<void(std::int64_t)> optionBlock;
    // The tap: state 2 first returns to the previous state; then the block hears the state.
    void tryButtonClicked();

    std::shared_ptr<ui::ImageView> glassImageView() const { return glassImageView_.lock(); }
    std::shared_ptr<ui::Label> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<ui::View> line() const { return line_.lock(); }

private:
    void initUI();

    std::int64_t option_ = 0;
    std::int64_t previousOption_ = 0;
    std::weak_ptr<ui::ImageView> glassImageView_;
    std::weak_ptr<ui::Label> titleLabel_;
    std::weak_ptr<ui::View> line_;
};
