#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class KVRImageStripView;
class KVRNoneStyleView;

// What the two rows of the review centre share: on the page grey a white card (its height the row's less a 10-point
// gap above it) with the item's name, its thumbnails and the red "serviceBtn"; or, for an empty list, the empty
// face over the whole row.
class KVRCommentItemCell : public ui::TableViewCell {
public:
    KVRCommentItemCell(std::string reuseIdentifier, double rowHeight);
    std::string typeName() const override { return "KVRCommentItemCell"; }

    // Builds the row's views once.
    void initUI();
    // Fills the row from an order item: "product_name" and the "products" pictures.
    virtual void loadCellData(const base::Json& item);
    // The empty list's row.
    void loadNoneStyle();
    void layoutSubviews() override;

    std::shared_ptr<ui::View> bgView;
    std::shared_ptr<ui::Label> productname;
    std::shared_ptr<KVRImageStripView> orderImages;
    base::Json dataArr = base::Json::array();
    std::shared_ptr<ui::Button> serviceBtn;
    std::shared_ptr<KVRNoneStyleView> noneStyleView;

protected:
    // The parts of one row kind: the strip's width and the service button's title and frame within the card.
    virtual double stripWidth() const = 0;
    virtual const char* serviceTitle() const = 0;
    virtual ui::Rect serviceFrame() const = 0;
    // Adds what the row kind has beyond the shared parts.
    virtual void addOwnViews() {}

    double rowHeight_;
};
