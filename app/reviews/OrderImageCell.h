#pragma once

#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"

// A 68 × 68 grid cell with one picture filling it: a product of an order, shown from its "url".
class OrderImageCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "OrderImageCell";
    static constexpr double kSide = 68;
    OrderImageCell();
    std::string typeName() const override { return "OrderImageCell"; }

    // A product dictionary; a "url" that is not a text shows no picture.
    void loadData(const base::Json& product);

    std::shared_ptr<ui::ImageView> imageView;
};
