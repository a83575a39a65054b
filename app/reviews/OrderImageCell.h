#pragma once

#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"

// A 68 × 68 grid cell with one picture filling it: a product thumbnail of the review, after-sales and order strips.
class OrderImageCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "OrderImageCell";
    static constexpr double kSide = 68;
    OrderImageCell();
    std::string typeName() const override { return "OrderImageCell"; }

    // Builds the picture view once (grids that register the class make their cells without it).
    void initUI();
    // Shows the picture at the address (through the image cache, no placeholder); an empty address shows none.
    void loadUrl(const std::string& url);
    // Shows the picture at the dictionary's "url"; a "url" that is not a text shows none.
    void loadData(const base::Json& product);

    std::shared_ptr<ui::ImageView> imageView;
};
