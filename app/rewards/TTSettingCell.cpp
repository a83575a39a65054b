/*
 * Draws a settings row from its model, choosing by the item's run-time type what stands at the
 * right end. Setting a row first strips the accessories shown before, then fills in icon and
 * title, then adds the new accessory, so a reused cell carries no mark or picture over. The label
 * and switch are built once and kept, whereas the hint mark and the round picture are made anew
 * for a row and dropped at the next one.
 */
#include "app/rewards/TTSettingCell.h"

#include "app/kit/TTSettingArrowItem.h"
#include "app/kit/TTSettingImageArrowItem.h"
#include "app/kit/TTSettingLabelArrowItem.h"
#include "app/kit/TTSettingLabelItem.h"
#include "app/kit/TTSettingSwitchItem.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextMetrics.h"

std::shared_ptr<TTSettingCell> TTSettingCell::create(ui::TableViewCellStyle style, std::string reuseIdentifier) {
    return std::make_shared<TTSettingCell>(style, std::move(reuseIdentifier));
}

std::shared_ptr<TTSettingCell> TTSettingCell::cellWithTableView(ui::TableView& tableView) {
    // An empty queue and a queued cell of another class both fail the cast and lead to a new cell.
    if (auto cell = std::dynamic_pointer_cast<TTSettingCell>(tableView.dequeueReusableCell(kReuseIdentifier))) {
        return cell;
    }
    return create(ui::TableViewCellStyle::Default, kReuseIdentifier);
}

const std::shared_ptr<ui::Label>& TTSettingCell::labelView() {
    // Kept when the row changes: clearAccessories only detaches it, and the next label row sets
    // its text again.
    if (!labelView_) {
        labelView_ = ui::Label::create({0, 0, 100, 44});
        labelView_->setTextColor(ui::Color::fromRGB255(134, 134, 134));
        labelView_->setFont(ui::Font::systemFont(13));
        labelView_->setTextAlignment(ui::TextAlignment::Right);
        labelView_->setAccessibilityIdentifier("labelView");
    }
    return labelView_;
}

const std::shared_ptr<ui::Switch>& TTSettingCell::switchView() {
    if (!switchView_) {
        switchView_ = ui::Switch::create();
        switchView_->setAccessibilityIdentifier("switchView");
    }
    return switchView_;
}

void TTSettingCell::setItem(std::shared_ptr<TTSettingItem> item) {
    item_ = std::move(item);
    clearAccessories();
    if (!item_) return;
    setUpData();
    setUpAccessoryView();
}

void TTSettingCell::clearAccessories() {
    setAccessoryType(ui::TableViewCellAccessoryType::None);
    setAccessoryView(nullptr);
    setSelectionStyle(ui::TableViewCellSelectionStyle::Default);
    if (hintImageView_) hintImageView_->removeFromSuperview();
    hintImageView_.reset();
    if (rightImageView_) {
        // Cancelled before the view is let go, so that the previous row's load does not go on for
        // a picture no longer shown.
        rightImageView_->cancelImageLoad();
        rightImageView_->removeFromSuperview();
    }
    rightImageView_.reset();
    // Default-style cells have no detail label, hence the check.
    if (auto detail = detailTextLabel()) detail->setText("");
    imageView()->setImage(nullptr);
}

void TTSettingCell::setUpData() {
    const auto& icon = item_->icon();
    // A missing or empty icon name leaves the image as clearAccessories left it, empty.
    if (icon && !icon->empty()) imageView()->setImage(ui::Image::named(*icon));
    textLabel()->setText(item_->title());
}

void TTSettingCell::setUpAccessoryView() {
    if (std::dynamic_pointer_cast<TTSettingArrowItem>(item_)) {
        setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    } else if (std::dynamic_pointer_cast<TTSettingSwitchItem>(item_)) {
        setAccessoryView(switchView());
        // A switch row is worked by its switch, so a tap gives the row no highlight.
        setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    } else if (auto labelItem = std::dynamic_pointer_cast<TTSettingLabelItem>(item_)) {
        labelView()->setText(labelItem->text().value_or(""));
        setAccessoryView(labelView());
    } else if (auto labelArrow = std::dynamic_pointer_cast<TTSettingLabelArrowItem>(item_)) {
        // In a cell without a detail label the text is left out while the arrow still shows, so
        // these rows need a right-detail cell.
        if (auto detail = detailTextLabel()) {
            detail->setText(labelArrow->detailTitle.value_or(""));
            detail->setFont(ui::Font::systemFont(13));
        }
        setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
        if (labelArrow->showTextLabelHintImage) {
            const auto title = textLabel();
            // The mark starts 4 points inside the title's end: a title 60 points wide puts it at x
            // 56, and its 7 points reach to 63.
            const double x = ui::TextMetrics::size(title->text(), title->font()).width - 4;
            hintImageView_ = ui::ImageView::create({x, 0, kHintImageSize, kHintImageSize});
            if (labelArrow->textLabelHintImageName) {
                hintImageView_->setImage(ui::Image::named(*labelArrow->textLabelHintImageName));
            }
            title->addSubview(hintImageView_);
        }
    } else if (auto imageArrow = std::dynamic_pointer_cast<TTSettingImageArrowItem>(item_)) {
        // In a row 320 points wide the picture runs from x 240 to 270, leaving 50 points for the
        // arrow. The cell may not have its final width yet, which is why layoutSubviews sets x
        // again.
        rightImageView_ = ui::ImageView::create({frame().width() - 80, 0, kRightImageSize, kRightImageSize});
        rightImageView_->setAccessibilityIdentifier("rightImageView");
        rightImageView_->setCornerRadius(kRightImageSize / 2);
        rightImageView_->setClipsToBounds(true);
        auto placeholder = ui::Image::named("default_user");
        if (imageArrow->detailImageURL && !imageArrow->detailImageURL->empty()) {
            rightImageView_->setImageWithURL(*imageArrow->detailImageURL, placeholder);
        } else {
            rightImageView_->setImage(placeholder);
        }
        textLabel()->addSubview(rightImageView_);
        setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    }
}

void TTSettingCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    if (rightImageView_) {
        auto frame = rightImageView_->frame();
        frame.origin.x = this->frame().width() - 80;
        rightImageView_->setFrame(frame);
    }
}
