/*
 * Shows one product share as a table row. The constructor lets MineShareCellParts make the views
 * inside the content view, which owns them while the cell keeps weak pointers; setShare fills them
 * and layoutSubviews places them, passing over a view that is gone. The owner shown is the app's
 * current user, not one read from the share.
 */
#include "app/rewards/MineProductShareTableViewCell.h"

#include "app/api/records/KVRShare.h"
#include "app/rewards/MineShareCellParts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

MineProductShareTableViewCell::MineProductShareTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {
    auto& content = *contentView();
    userImageView = MineShareCellParts::makeAvatar(content, "userImageView", 10, 10, 30);
    userNickNameLabel = MineShareCellParts::makeLabel(content, "userNickNameLabel", 14, 51);
    productImageView = MineShareCellParts::makePicture(content, "productImageView");
    shareTitleTextView = MineShareCellParts::makeText(content, "shareTitleTextView");
}

void MineProductShareTableViewCell::setShare(std::shared_ptr<KVRShare> share) {
    share_ = std::move(share);
    MineShareCellParts::showOwner(userImageView.lock().get(), userNickNameLabel.lock().get());
    // A null share is allowed: it gives the placeholder picture and an empty text, so a reused row
    // keeps nothing of the share before.
    MineShareCellParts::showPicture(productImageView.lock().get(), share_ ? share_->image : std::nullopt);
    if (auto text = shareTitleTextView.lock()) text->setText(share_ ? share_->contentDescription.value_or("") : "");
}

void MineProductShareTableViewCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const double width = contentView()->bounds().width();
    // The avatar is missing here because its frame is fixed in the constructor. At a width of 320
    // the name is 260 wide and the text 218, both ending at 310, 10 points from the edge.
    if (auto name = userNickNameLabel.lock()) name->setFrame({50, 16, width - 60, 18});
    if (auto picture = productImageView.lock()) picture->setFrame({10, 48, 72, 72});
    if (auto text = shareTitleTextView.lock()) text->setFrame({92, 44, width - 102, 80});
}
