#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/cart/KVRBaseAlertView.h"

namespace ui {
class Button;
class Label;
} // namespace ui

// A two-button alert with a title and a content text on the dimmed overlay. It makes no views of its own: its
// labels, lines and buttons are whatever is assigned, and wiring the buttons to the blocks is the caller's.
class KVRPayQuitAlertView : public KVRBaseAlertView {
public:
    using Block = std::function<void()>;

    KVRPayQuitAlertView(const std::string& title, const std::string& content, const std::string& cancelTitle,
                        const std::string& confirmTitle, Block confirmBlock, Block cancelBlock,
                        std::shared_ptr<ui::Label> tipLabel, std::shared_ptr<ui::Label> contentLabel,
                        std::shared_ptr<ui::Button> confirmBtn, std::shared_ptr<ui::Button> cancelBtn);
    std::string typeName() const override { return "KVRPayQuitAlertView"; }

    // Changes the size and keeps the origin.
    void setSize(const ui::Size& size);

    std::shared_ptr<ui::Label> tipLabel;
    std::shared_ptr<ui::Label> contentLabel;
    std::shared_ptr<ui::View> topLineView;
    std::shared_ptr<ui::View> btnLineView;
    std::shared_ptr<ui::View> lineView;
    std::shared_ptr<ui::Button> confirmBtn;
    std::shared_ptr<ui::Button> cancelBtn;
    Block confirmBlock;
    Block cancelBlock;
};
