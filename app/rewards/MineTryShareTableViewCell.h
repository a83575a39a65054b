#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

class KVRShare;

namespace ui {
class ImageView;
class Label;
class TextView;
} // namespace ui

// What the two try-on share rows share: the owner's round avatar and name at the top, the share's time under the
// name, and the share's text below them.
class MineTryShareTableViewCell : public ui::TableViewCell {
public:
    explicit MineTryShareTableViewCell(std::string reuseIdentifier);

    const std::shared_ptr<KVRShare>& share() const { return share_; }

    std::weak_ptr<ui::ImageView> userAvatarImageView;
    std::weak_ptr<ui::Label> userNickNameLabel;
    std::weak_ptr<ui::TextView> sharedTitleTextView;
    std::weak_ptr<ui::Label> sharedTimeLabel;

    void layoutSubviews() override;

protected:
    // Keeps the share and shows its owner, text and time.
    void showShare(std::shared_ptr<KVRShare> share);

private:
    std::shared_ptr<KVRShare> share_;
};
