#pragma once

#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"

// A photo of a review in its row's grid: a grey square of side (W − 50) / 3 filled by the picture.
class commentImageCell : public ui::CollectionViewCell {
public:
    commentImageCell();
    std::string typeName() const override { return "commentImageCell"; }

    // Builds the picture view once (the grid creates its cells without it).
    void initUI();
    void loadUrl(const std::string& url);
    // The picture at the dictionary's "url".
    void loadData(const base::Json& photo);
    void layoutSubviews() override;

    std::shared_ptr<ui::ImageView> imageView;
};
