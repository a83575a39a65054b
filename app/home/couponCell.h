#pragma once

#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// A coupon card of the coupon centre: title above the card, the amount with "¥", the description, the validity
// dates and the vertical state text ("立即领取" or "已领取" with the taken mark); or, for an empty list, the
// empty-state view over the whole row.
class couponCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "couponCell";
    static constexpr const char* kNotTakenText = "立\n即\n领\n取";
    static constexpr const char* kTakenText = "已\n领\n取";
    static constexpr const char* kEmptyText = "暂无代金券可领，敬请期待";

    couponCell(ui::TableViewCellStyle style, std::string reuseIdentifier);
    static std::shared_ptr<couponCell> create(ui::TableViewCellStyle style, std::string reuseIdentifier);
    std::string typeName() const override { return "couponCell"; }

    // Builds the card once.
    void initUI();
    void loadSpikeCellData(const base::Json& coupon);
    void loadUnSelectStyle();
    void loadSelectStyle();
    void loadNoneStyle();

    // The row height for coupons on a screen W wide: the card picture's height + 16·W/320 + 33.
    static double rowHeight(double W);
    // "price" (a number or a decimal text) with one decimal, two when it has single fen; "" for no amount.
    static std::string priceText(const base::Json& coupon);
    // "start_time" and "end_time" (milliseconds) as "yyyy.MM.dd-yyyy.MM.dd" in the device's time zone.
    static std::string workingLifeText(const base::Json& coupon);
    // The day of a millisecond time stamp (remainder dropped) as "yyyy.MM.dd"; "" when it is no whole number.
    static std::string getFormateDate(const base::Json& milliseconds);

    const std::shared_ptr<ui::Label>& titleLable() const { return titleLable_; }
    const std::shared_ptr<ui::Label>& priceLable() const { return priceLable_; }
    const std::shared_ptr<ui::Label>& descLable() const { return descLable_; }
    const std::shared_ptr<ui::Label>& stateLable() const { return stateLable_; }
    const std::shared_ptr<ui::Label>& workingLifeLable() const { return workingLifeLable_; }
    const std::shared_ptr<ui::ImageView>& couponCellSelectV() const { return couponCellSelectV_; }
    const std::shared_ptr<ui::View>& noneStyleView() const { return noneStyleView_; }

private:
    std::shared_ptr<ui::ImageView> cardView_;
    std::shared_ptr<ui::Label> titleLable_;
    std::shared_ptr<ui::Label> priceLable_;
    std::shared_ptr<ui::Label> descLable_;
    std::shared_ptr<ui::Label> stateLable_;
    std::shared_ptr<ui::Label> workingLifeLable_;
    std::shared_ptr<ui::ImageView> couponCellSelectV_;
    std::shared_ptr<ui::View> noneStyleView_;
};
