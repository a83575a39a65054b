/*
 * Shows one picture across the screen's width and reports taps on it to a delegate. loadData
 * stores the row's object and starts the image; a later tap reads the link from that stored copy.
 * Cells are to be made through create, because the views are built in a second step after
 * construction.
 */
#include "app/home/HomeItemBrandStoryCell.h"

#include "app/home/HomeReplyValues.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"

HomeItemBrandStoryCell::HomeItemBrandStoryCell() : ui::TableViewCell(ui::TableViewCellStyle::Default) {}

std::shared_ptr<HomeItemBrandStoryCell> HomeItemBrandStoryCell::create() {
    auto cell = std::make_shared<HomeItemBrandStoryCell>();
    // Building can't move into the constructor: it calls shared_from_this, which needs a
    // shared_ptr already owning the cell.
    cell->initUI();
    return cell;
}

// The picture scales with the screen and the gap doesn't: a width of 320 gives 61 + 5 = 66, a
// width of 640 gives 122 + 5 = 127.
double HomeItemBrandStoryCell::rowHeight() { return ui::Screen::main().size().width / 320.0 * 61 + 5; }

void HomeItemBrandStoryCell::initUI() {
    const double W = ui::Screen::main().size().width;
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setFrame({0, 0, W, rowHeight()});
    setBackgroundColor(ui::Color::fromRGB255(250, 249, 249));
    contentView()->setBackgroundColor(ui::Color::fromRGB255(250, 249, 249));
    bsImageView_ = ui::ImageView::create({0, 0, W, W / 320.0 * 61});
    bsImageView_->setUserInteractionEnabled(true);
    bsImageView_->setAccessibilityIdentifier("bsImageView");
    // The cell owns the picture and the picture its recognizer, so a strong pointer in the handler
    // would form a cycle and keep the cell alive.
    std::weak_ptr<HomeItemBrandStoryCell> weak = std::static_pointer_cast<HomeItemBrandStoryCell>(shared_from_this());
    bsImageView_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = weak.lock()) self->clickCategory();
    }));
    contentView()->addSubview(bsImageView_);
}

void HomeItemBrandStoryCell::loadData(const base::Json& dict) {
    dataDict_ = dict.is_object() ? dict : base::Json::object();
    const auto url = homereply::text(homereply::member(&dataDict_, "image_url"));
    bsImageView_->setImageWithURL(url.value_or(""), ui::Image::named("placeholder"));
}

void HomeItemBrandStoryCell::clickCategory() {
    auto delegate = brandStoryDelegate_.lock();
    // The delegate is held weakly; once it is gone, or if none was set, a tap does nothing. A row
    // without a link is still reported, with an empty optional.
    if (!delegate) return;
    delegate->homeItemBrandStoryDelegateWithItemTheme(*this, homereply::text(homereply::member(&dataDict_, "detail_url")));
}
