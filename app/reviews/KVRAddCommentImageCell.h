#pragma once

#include <memory>
#include <string>

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"

namespace ui {
class Image;
}

// A square slot of a form's photo grid: a chosen photo, the add face ("AlbumAddBtn") or an inactive blank.
class KVRAddCommentImageCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "CommentImageCell";

    KVRAddCommentImageCell() = default;
    std::string typeName() const override { return "KVRAddCommentImageCell"; }

    void loadImage(const std::shared_ptr<ui::Image>& image);
    void loadAddStyle();
    void loadUnSelectStyle();
    void layoutSubviews() override;

    std::shared_ptr<ui::ImageView> imageView;

private:
    // The image view fills the slot; made on first use (a registered grid cell is created without it).
    void ensureImageView();
};
