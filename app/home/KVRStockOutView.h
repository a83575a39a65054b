#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ui {
class ImageView;
class Label;
} // namespace ui

// The sold-out overlay laid over a product picture: a dark veil with "[已售罄]", a cup picture above it and
// "更多精彩 敬请期待" below. Its labels keep the width they were made with; every new frame centres them again.
class KVRStockOutView : public ui::View {
public:
    static constexpr const char* kHintText = "[已售罄]";
    static constexpr const char* kWaitingText = "更多精彩 敬请期待";

    explicit KVRStockOutView(const ui::Rect& frame = {});
    static std::shared_ptr<KVRStockOutView> create(const ui::Rect& frame);
    std::string typeName() const override { return "KVRStockOutView"; }

    void setFrame(const ui::Rect& frame) override;

    std::shared_ptr<ui::Label> stockOutHintLabel() const { return stockOutHintLabel_.lock(); }
    std::shared_ptr<ui::ImageView> coffeeImageView() const { return coffeeImageView_.lock(); }
    std::shared_ptr<ui::Label> waitingWonderfulLabel() const { return waitingWonderfulLabel_.lock(); }

private:
    void initUI();
    void placeContent();

    std::weak_ptr<ui::Label> stockOutHintLabel_;
    std::weak_ptr<ui::ImageView> coffeeImageView_;
    std::weak_ptr<ui::Label> waitingWonderfulLabel_;
};
