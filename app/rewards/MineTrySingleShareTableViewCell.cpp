#include "app/rewards/MineTrySingleShareTableViewCell.h"

#include "app/api/records/KVRShare.h"
#include "app/rewards/MineShareCellParts.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

MineTrySingleShareTableViewCell::MineTrySingleShareTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    auto& content = *contentView();
    userAvatarImageView = MineShareCellParts::makeAvatar(content, "userAvatarImageView", 10, 10, 40);
    userNickNameLabel = MineShareCellParts::makeLabel(content, "userNickNameLabel", 14, 51);
    sharedTimeLabel = MineShareCellParts::makeLabel(content, "sharedTimeLabel", 11, 153);
    sharedTitleTextView = MineShareCellParts::makeText(content, "sharedTitleTextView");
    productImageView = MineShareCellParts::makePicture(content, "productImageView");
    auto button = ui::Button::create(ui::ButtonType::Custom);
    button->setAccessibilityIdentifier("productButton");
    button->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control&) { productButtonClicked(); });
    content.addSubview(button);
    productButton = button;
}

void MineTrySingleShareTableViewCell::setShare(std::shared_ptr<KVRShare> share) {
    share_ = std::move(share);
    MineShareCellParts::showOwner(userAvatarImageView.lock().get(), userNickNameLabel.lock().get());
    if (auto text = sharedTitleTextView.lock()) text->setText(share_ ? share_->contentDescription.value_or("") : "");
    MineShareCellParts::showPicture(productImageView.lock().get(), share_ ? share_->image : std::nullopt);
    if (auto time = sharedTimeLabel.lock()) time->setText(share_ ? share_->createTime.value_or("") : "");
}

void MineTrySingleShareTableViewCell::productButtonClicked() {
    auto listener = delegate.lock();
    if (!listener || !share_ || !share_->items || share_->items->empty()) return;
    listener->mineTrySingleShareTableViewCell(*this, share_->items->front());
}

void MineTrySingleShareTableViewCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const double width = contentView()->bounds().width();
    if (auto name = userNickNameLabel.lock()) name->setFrame({60, 12, width - 70, 18});
    if (auto time = sharedTimeLabel.lock()) time->setFrame({60, 32, width - 70, 14});
    if (auto text = sharedTitleTextView.lock()) text->setFrame({10, 54, width - 20, 40});
    const ui::Rect picture{10, 96, width - 20, 194};
    if (auto image = productImageView.lock()) image->setFrame(picture);
    if (auto button = productButton.lock()) button->setFrame(picture);
}
