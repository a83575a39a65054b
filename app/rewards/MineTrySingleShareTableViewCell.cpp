/*
 * Shows a try-on share of one product, with a button over the picture that passes the first item
 * to the delegate. Text, time and owner are filled and placed by the base cell.
 */
#include "app/rewards/MineTrySingleShareTableViewCell.h"

#include "app/api/records/KVRShare.h"
#include "app/rewards/MineShareCellParts.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

MineTrySingleShareTableViewCell::MineTrySingleShareTableViewCell() : MineTryShareTableViewCell(kReuseIdentifier) {
    auto& content = *contentView();
    productImageView = MineShareCellParts::makePicture(content, "productImageView");
    auto button = ui::Button::create(ui::ButtonType::Custom);
    button->setAccessibilityIdentifier("productButton");
    button->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control&) { productButtonClicked(); });
    content.addSubview(button);
    productButton = button;
}

void MineTrySingleShareTableViewCell::setShare(std::shared_ptr<KVRShare> share) {
    showShare(std::move(share));
    MineShareCellParts::showPicture(productImageView.lock().get(), this->share() ? this->share()->image : std::nullopt);
}

void MineTrySingleShareTableViewCell::productButtonClicked() {
    auto listener = delegate.lock();
    const auto& current = share();
    // front() on an empty list is undefined, hence the last test. The item itself may still be
    // null and is passed on as it is; the controller checks it.
    if (!listener || !current || !current->items || current->items->empty()) return;
    listener->mineTrySingleShareTableViewCell(*this, current->items->front());
}

void MineTrySingleShareTableViewCell::layoutSubviews() {
    MineTryShareTableViewCell::layoutSubviews();
    // 96 + 194 = 290 leaves 10 points under the picture in the 300-point row.
    const ui::Rect picture{10, 96, contentView()->bounds().width() - 20, 194};
    if (auto image = productImageView.lock()) image->setFrame(picture);
    if (auto button = productButton.lock()) button->setFrame(picture);
}
