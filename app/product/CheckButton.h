#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

// A titled check box: a bordered title button with a small red check mark at its right edge. A tap only runs
// the block; the owner decides the selected state with p_setSelected.
class CheckButton : public ui::View {
public:
    using Block = std::function<void(ui::Button& button)>;

    CheckButton();
    static std::shared_ptr<CheckButton> create();
    std::string typeName() const override { return "CheckButton"; }

    void p_initWithFrame(const ui::Rect& frame, const std::string& title, Block block);
    void p_initWithFrame(const ui::Rect& frame);
    void p_setTitle(const std::string& title);
    void buttonClicked(ui::Button& button);
    void p_setSelected(bool selected);
    bool p_isSelected() const;

    const std::shared_ptr<ui::View>& view();
    const std::shared_ptr<ui::Button>& button();
    const std::shared_ptr<ui::ImageView>& imageView();
    const Block& checkButtonBlock() const { return checkButtonBlock_; }

private:
    std::shared_ptr<ui::View> view_;
    std::shared_ptr<ui::Button> button_;
    std::shared_ptr<ui::ImageView> imageView_;
    Block checkButtonBlock_;
};
