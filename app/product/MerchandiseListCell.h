#pragma once

#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// A row of the accessory goods list: a white card with the goods' picture, name, price and monthly sales, over a
// 5-point band that separates the rows.
class MerchandiseListCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "MerchandiseCell";
    static constexpr double kRowHeight = 110;
    static constexpr double kCardHeight = 105;

    MerchandiseListCell(ui::TableViewCellStyle style, std::string reuseIdentifier);
    static std::shared_ptr<MerchandiseListCell> create(ui::TableViewCellStyle style, std::string reuseIdentifier);
    std::string typeName() const override { return "MerchandiseListCell"; }

    // Builds the card and its parts once.
    void initUI();
    // "merchandise_url" (placeholder until it arrives), "merchandise_name", "¥" and "merchandise_price" (one decimal, two when it has single fen) and
    // "月销量：%@" of "sales_month". Missing values show as empty, ¥0.0 and the placeholder.
    void loadDataWithDict(const base::Json& goods);

    // The texts a goods dictionary shows.
    static std::string priceText(const base::Json& goods);
    static std::string salesMonthText(const base::Json& goods);

    const std::shared_ptr<ui::View>& cardView() const { return cardView_; }
    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<ui::Label>& nameLable() const { return nameLable_; }
    const std::shared_ptr<ui::Label>& priceLable() const { return priceLable_; }
    const std::shared_ptr<ui::Label>& salesMonthLable() const { return salesMonthLable_; }

private:
    std::shared_ptr<ui::View> cardView_;
    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::Label> nameLable_;
    std::shared_ptr<ui::Label> priceLable_;
    std::shared_ptr<ui::Label> salesMonthLable_;
};
