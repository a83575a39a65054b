#pragma once

#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "platform/ui/TableViewCell.h"

namespace ui {
class Button;
class ImageView;
class Label;
} // namespace ui
class spikeProgressBar;

// A row of the flash-sale list: picture, title, sale price, struck-through regular price, remaining-stock bar and
// an action button whose look tells whether the sale has not started, runs or is sold out.
class SpikeListCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "SpikeListCell";
    static constexpr const char* kRunningTitle = "去抢购";
    static constexpr const char* kSoldOutTitle = "已抢完";

    explicit SpikeListCell(const std::string& reuseIdentifier = kReuseIdentifier);
    std::string typeName() const override { return "SpikeListCell"; }

    void initUI();
    void loadSpikeCellData(const base::Json& item);
    // "MM月dd日 HH:mm" of a time stamp in milliseconds (text or number), in the device's time zone.
    static std::string getFormateDate(const base::Json& milliseconds);

    const std::shared_ptr<ui::ImageView>& productImageV() const { return productImageV_; }
    const std::shared_ptr<ui::Label>& productTittle() const { return productTittle_; }
    const std::shared_ptr<ui::Label>& priceLable() const { return priceLable_; }
    const std::shared_ptr<ui::Label>& discountPrice() const { return discountPrice_; }
    const std::shared_ptr<spikeProgressBar>& progressBar() const { return progressBar_; }
    const std::shared_ptr<ui::Button>& spikeBtn() const { return spikeBtn_; }

private:
    std::shared_ptr<ui::ImageView> productImageV_;
    std::shared_ptr<ui::Label> productTittle_;
    std::shared_ptr<ui::Label> priceLable_;
    std::shared_ptr<ui::Label> discountPrice_;
    std::shared_ptr<spikeProgressBar> progressBar_;
    std::shared_ptr<ui::Button> spikeBtn_;
};
