/*
 * Holds the upper part of the try-on share rows and the share they show. Derived cells call
 * showShare from their setShare before they read share(), and call this layoutSubviews before
 * placing their own views. The views are kept by weak pointers, so each use locks them first.
 */
#include "app/rewards/MineTryShareTableViewCell.h"

#include "app/api/records/KVRShare.h"
#include "app/rewards/MineShareCellParts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

MineTryShareTableViewCell::MineTryShareTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    auto& content = *contentView();
    userAvatarImageView = MineShareCellParts::makeAvatar(content, "userAvatarImageView", 10, 10, 40);
    userNickNameLabel = MineShareCellParts::makeLabel(content, "userNickNameLabel", 14, 51);
    sharedTimeLabel = MineShareCellParts::makeLabel(content, "sharedTimeLabel", 11, 153);
    sharedTitleTextView = MineShareCellParts::makeText(content, "sharedTitleTextView");
}

void MineTryShareTableViewCell::showShare(std::shared_ptr<KVRShare> share) {
    share_ = std::move(share);
    // The owner does not depend on the share, so a null share empties only the text and the time.
    MineShareCellParts::showOwner(userAvatarImageView.lock().get(), userNickNameLabel.lock().get());
    if (auto text = sharedTitleTextView.lock()) text->setText(share_ ? share_->contentDescription.value_or("") : "");
    if (auto time = sharedTimeLabel.lock()) time->setText(share_ ? share_->createTime.value_or("") : "");
}

void MineTryShareTableViewCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const double width = contentView()->bounds().width();
    // The avatar spans 10 to 50, so the name starts at 60, and width - 70 leaves 10 points on the
    // right.
    if (auto name = userNickNameLabel.lock()) name->setFrame({60, 12, width - 70, 18});
    if (auto time = sharedTimeLabel.lock()) time->setFrame({60, 32, width - 70, 14});
    if (auto text = sharedTitleTextView.lock()) text->setFrame({10, 54, width - 20, 40});
    // Round at any size.
    if (auto avatar = userAvatarImageView.lock()) avatar->setCornerRadius(avatar->frame().height() / 2);
}
