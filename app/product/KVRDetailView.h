#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/product/KVRDetailDidSelectDelegate.h"
#include "app/product/KVRDetailViewScrollDelegate.h"
#include "app/product/KVRGlassDetailObj.h"
#include "platform/base/Json.h"
#include "platform/ui/ImageCarouselView.h"
#include "platform/ui/ImageViewer.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

class KVRCustomBtn;
class detailCommentView;

// First panel of the glasses product page: a table whose header holds the square carousel of the chosen colour's
// pictures, the name with the share button, the prices and the delivery fee; its rows are the colour, lens and
// prescription choices and the service tags; its footer is the comment summary. It loads nothing itself: the page
// hands it the product-detail dictionary, the comment list and the names of the current choices.
class KVRDetailView : public ui::TableView,
                      public ui::TableViewDataSource,
                      public ui::TableViewDelegate,
                      public ui::ImageViewerDataSource {
public:
    static constexpr int kImageViewerTag = 1001;
    static constexpr double kChoiceRowHeight = 44;
    static constexpr double kTagRowHeight = 55;
    static constexpr double kChoiceSectionFooterHeight = 4;
    // The value of the "property" entry "是否可配其他镜片" that allows lenses.
    static constexpr const char* kFittingPropertyName = "是否可配其他镜片";
    static constexpr const char* kFittingPropertyValue = "可配光学镜片";
    static constexpr const char* kPlaceholderImageName = "share_product_default_image.png";

    KVRDetailView();
    ~KVRDetailView() override;
    // W × (H − 113), with its header and footer built and the start values set.
    static std::shared_ptr<KVRDetailView> create();
    std::string typeName() const override { return "KVRDetailView"; }

    // Takes a product-detail dictionary and refreshes pictures, texts, prices, the footer (when comments are
    // here) and the rows. The prescription name is kept.
    void detailViewReloadData(const base::Json& dict);
    // The same from a product record: its copy of the detail dictionary (an empty one when it has none).
    void detailViewReloadData(const KVRGlassDetailObj& detail);
    // Takes the comment list; the footer shows it once a product dictionary is here too.
    void detailViewReloadCommentData(const base::Json& commentArr);

    // Chooses the colour whose pictures the carousel shows.
    void setDefaultColorId(const std::optional<std::string>& colorId);
    // Row texts; shown at the next reload of the rows.
    void setDefaultColorName(const std::optional<std::string>& name) { defaultColorName_ = name; }
    void setDefaultLensName(const std::optional<std::string>& name) { defaultLensName_ = name; }
    void setDefaultOptometryName(const std::optional<std::string>& name) { defaultOptometryName_ = name; }
    const std::optional<std::string>& defaultColorId() const { return defaultColorId_; }
    const std::optional<std::string>& defaultColorName() const { return defaultColorName_; }
    const std::optional<std::string>& defaultLensName() const { return defaultLensName_; }
    const std::optional<std::string>& defaultOptometryName() const { return defaultOptometryName_; }

    // The picture URLs of the current colour, in "images" order; nothing before a product arrives.
    std::optional<std::vector<std::string>> getImageUrlArray() const;
    // The first "property" entry named "是否可配其他镜片" decides; none means not fittable.
    bool whetherCanMatchTheOpticalLenses() const;
    static bool whetherCanMatchTheOpticalLenses(const base::Json& dict);

    void setDelegates(std::weak_ptr<KVRDetailViewScrollDelegate> delegate) { delegates_ = std::move(delegate); }
    std::shared_ptr<KVRDetailViewScrollDelegate> delegates() const { return delegates_.lock(); }
    void setDidSelectDelegate(std::weak_ptr<KVRDetailDidSelectDelegate> delegate) {
        didSelectDelegate_ = std::move(delegate);
    }
    std::shared_ptr<KVRDetailDidSelectDelegate> didSelectDelegate() const { return didSelectDelegate_.lock(); }

    const std::shared_ptr<KVRCustomBtn>& productShareBtn() const { return productShareBtn_; }
    void setProductShareBtn(std::shared_ptr<KVRCustomBtn> button) { productShareBtn_ = std::move(button); }
    const std::shared_ptr<detailCommentView>& footerView() const { return footerView_; }
    void setFooterView(std::shared_ptr<detailCommentView> footer);

    // The product dictionary and comment list last given (nothing before the first).
    const std::shared_ptr<const base::Json>& dict() const { return dict_; }
    const std::shared_ptr<const base::Json>& commentArr() const { return commentArr_; }

    const std::shared_ptr<ui::ImageCarouselView>& headTop() const { return headTop_; }
    const std::shared_ptr<ui::Label>& tittleLable() const { return tittleLable_; }
    const std::shared_ptr<ui::Label>& price() const { return price_; }
    const std::shared_ptr<ui::Label>& discountPrice() const { return discountPrice_; }
    const std::shared_ptr<ui::Label>& discountDesc() const { return discountDesc_; }
    const std::shared_ptr<ui::Label>& deliveryFee() const { return deliveryFee_; }
    const std::shared_ptr<ui::View>& discountLine() const { return discountLine_; }

    // The viewer opened by the last picture tap (nullptr before one).
    std::shared_ptr<ui::ImageViewer> imageViewer() const { return imageViewer_.lock(); }
    // A tap on carousel picture `index`: opens the full-screen viewer there.
    void openImageViewer(int index);

    // --- Table data source and delegate (the table's own queries stay reachable by their names).
    using ui::TableView::cellForRow;
    using ui::TableView::numberOfRows;
    using ui::TableView::numberOfSections;
    int numberOfSections(ui::TableView& tableView) override;
    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeader(ui::TableView& tableView, int section) override;
    std::optional<double> heightForFooter(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::View> viewForFooter(ui::TableView& tableView, int section) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;

    // --- Image viewer data source.
    std::shared_ptr<ui::Image> placeholderImageForIndex(ui::ImageViewer& viewer, int index) override;
    std::optional<std::string> highQualityImageURLForIndex(ui::ImageViewer& viewer, int index) override;

protected:
    // Builds the header and footer and makes the table its own data source; `create` runs it once shared.
    void initUI();
    // The start values: no product, no comments, empty names, no prescription.
    void loadData();
    // Where the strike line's centre goes on the struck price.
    virtual double discountLineCenterY(const ui::Label& discountPrice) const;
    // The texts of the product's "guarantee" list for the service-tag row.
    std::optional<std::vector<std::string>> guaranteeTags() const;
    void reportSelection(std::int64_t index);

private:
    void fillPrices();
    void fillFooter();

    std::shared_ptr<const base::Json> dict_;
    std::shared_ptr<const base::Json> commentArr_;
    std::optional<std::string> defaultColorId_;
    std::optional<std::string> defaultColorName_;
    std::optional<std::string> defaultLensName_;
    std::optional<std::string> defaultOptometryName_;
    std::weak_ptr<KVRDetailViewScrollDelegate> delegates_;
    std::weak_ptr<KVRDetailDidSelectDelegate> didSelectDelegate_;

    std::shared_ptr<ui::ImageCarouselView> headTop_;
    std::shared_ptr<KVRCustomBtn> productShareBtn_;
    std::shared_ptr<ui::Label> tittleLable_;
    std::shared_ptr<ui::Label> price_;
    std::shared_ptr<ui::Label> discountPrice_;
    std::shared_ptr<ui::Label> discountDesc_;
    std::shared_ptr<ui::Label> deliveryFee_;
    std::shared_ptr<ui::View> discountLine_;
    std::shared_ptr<detailCommentView> footerView_;
    std::weak_ptr<ui::ImageViewer> imageViewer_;
    std::vector<std::string> currentImageUrls_;
};
