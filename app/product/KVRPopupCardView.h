#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

// What the prescription popups share: a dimmed overlay over the whole screen holding a white card with up to two
// buttons (outlined left with a cross, red right with a tick) that pops in, and closes only through its buttons.
class KVRPopupCardView : public ui::View {
public:
    using Block = std::function<void()>;

    void dismiss();
    void buttonClicked(ui::Button& button);
    void setLeftBlock(Block block) { leftBlock_ = std::move(block); }
    void setRightBlock(Block block) { rightBlock_ = std::move(block); }
    void setDismissBlock(Block block) { dismissBlock_ = std::move(block); }

    const std::shared_ptr<ui::View>& contentView() const { return contentView_; }
    const std::shared_ptr<ui::Button>& leftButton() const { return leftButton_; }
    const std::shared_ptr<ui::Button>& rightButton() const { return rightButton_; }
    const std::shared_ptr<ui::ImageView>& leftButtonImg() const { return leftButtonImg_; }
    const std::shared_ptr<ui::ImageView>& rightButtonImg() const { return rightButtonImg_; }

protected:
    static ui::Color ink(double alpha = 1.0);
    // The overlay over the screen and the empty card.
    void beginCard();
    // The buttons of a row at y, each `width` wide, the right one at rightX, their icons at iconX.
    void addButtons(const std::optional<std::string>& leftTitle, const std::optional<std::string>& rightTitle,
                    double y, double width, double rightX, double iconX);
    // Places the card (its height reaches 18 below the buttons), puts it on the overlay and pops it in.
    void finishCard(double x, double y, double width);

    std::shared_ptr<ui::View> contentView_;
    std::shared_ptr<ui::Button> leftButton_, rightButton_;
    std::shared_ptr<ui::ImageView> leftButtonImg_, rightButtonImg_;

private:
    std::shared_ptr<ui::Button> makeButton(const std::string& text, const ui::Rect& frame, const char* icon,
                                           double iconX, std::shared_ptr<ui::ImageView>& img);

    Block leftBlock_, rightBlock_, dismissBlock_;
    bool dismissing_ = false;
};
