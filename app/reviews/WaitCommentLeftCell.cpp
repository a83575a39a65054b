/*
 * Adds to the common item row a grey line, a place for the service button and a share button whose
 * visibility is decided anew for each item loaded. The two buttons share one line, with the share
 * button placed from the frame of the service button.
 */
#include "app/reviews/WaitCommentLeftCell.h"

#include "app/reviews/ReviewReplyValues.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

namespace {
double waitCommentWidth() { return ui::Screen::main().size().width; }
// The card: title 50, thumbnails 68, a line 15 under them, the buttons 10 under the line.
constexpr double kLineTop = 50 + 68 + 15;
} // namespace

WaitCommentLeftCell::WaitCommentLeftCell() : KVRCommentItemCell(kReuseIdentifier, kRowHeight) {}

std::shared_ptr<WaitCommentLeftCell> WaitCommentLeftCell::create() {
    auto cell = std::make_shared<WaitCommentLeftCell>();
    // Runs after construction, because virtual calls made inside a base constructor would not
    // reach the overrides of this class.
    cell->initUI();
    return cell;
}

double WaitCommentLeftCell::stripWidth() const { return waitCommentWidth() - 20; }

// At a screen width of 320 the button is 80 wide and starts at 225, with its top at 133 + 1 + 10 =
// 144. The width scales with the screen while the right margin stays 15.
ui::Rect WaitCommentLeftCell::serviceFrame() const {
    const double W = waitCommentWidth();
    const double width = W / 320 * 80;
    return {W - 15 - width, kLineTop + 1 + 10, width, 30};
}

void WaitCommentLeftCell::addOwnViews() {
    const double W = waitCommentWidth();
    auto line = ui::View::create({10, kLineTop, W - 20, 1});
    line->setBackgroundColor(ui::Color::fromRGB255(210, 210, 210));
    bgView->addSubview(line);
    // Reads the frame of serviceBtn, which must therefore exist and be placed before this runs.
    shareBtn = ui::Button::create(ui::ButtonType::Custom, {10, serviceBtn->frame().midY() - 15, 155, 30});
    shareBtn->setImage(ui::Image::named("waitRecevied"));
    shareBtn->setTitle(std::string(kShareTitle));
    shareBtn->setTitleColor(ui::Color::fromRGB255(254, 120, 75));
    shareBtn->titleLabel()->setFont(ui::Font::systemFont(14));
    shareBtn->setTitleEdgeInsets({0, 3, 0, 0});
    shareBtn->setAccessibilityIdentifier("shareBtn");
    bgView->addSubview(shareBtn);
}

void WaitCommentLeftCell::loadCellData(const base::Json& item) {
    KVRCommentItemCell::loadCellData(item);
    // Whether the item was shared is told by the key's presence, not its value.
    shareBtn->setHidden(reviewreply::member(item, "is_shared") != nullptr);
}
