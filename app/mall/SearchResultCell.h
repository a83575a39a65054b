#pragma once

#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class KVRSearchResultInfo;
class KVRFilterResultInfo;

// A full-width row of the search results: the product picture, its name and its price.
class SearchResultCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "SearchResultCell";
    static constexpr const char* kPlaceholderImage = "home_placeholder";

    explicit SearchResultCell(const ui::Rect& frame = {});
    std::string typeName() const override { return "SearchResultCell"; }

    // The price is the row's own value (a decimal text or a number), read exactly to the fen.
    void setCellWithSearchInfo(const KVRSearchResultInfo& info, const base::Json& price);
    void setCellWithFilterInfo(const KVRFilterResultInfo& info, const base::Json& price);
    // "￥" and the amount with one decimal (two when it has a fen digit); empty for no amount.
    static std::string priceText(const base::Json& price);

    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& priceLabel() const { return priceLabel_; }

    void layoutSubviews() override;

private:
    void p_fill(const std::optional<std::string>& imageUrl, const std::optional<std::string>& title,
                const base::Json& price);

    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> priceLabel_;
};
