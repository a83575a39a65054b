#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"

namespace ui {
class Button;
}

// Told about the header buttons of a theme page; the button's tag is 1000 + the page's index. Held weakly.
class ThemeDetailPageDelegate {
public:
    virtual ~ThemeDetailPageDelegate() = default;
    virtual void shareButtonClicked(ui::Button& sender) = 0;
    virtual void detailButtonClicked(ui::Button& sender) = 0;
    virtual void loveButtonClicked(ui::Button& sender) { (void)sender; }
};

// One page of the theme detail: a vertical grid whose page-tall header shows the product and whose items are the
// product's pictures, each a square of the screen's width.
class ThemeDetailHorizontalCell : public ui::CollectionViewCell,
                                  public ui::CollectionViewDataSource,
                                  public ui::CollectionViewDelegateFlowLayout {
public:
    static constexpr const char* kReuseIdentifier = "ThemeDetailHorizontalCell";
    static constexpr int kButtonTagBase = 1000;

    explicit ThemeDetailHorizontalCell(const ui::Rect& frame = {});
    static std::shared_ptr<ThemeDetailHorizontalCell> create();
    std::string typeName() const override { return "ThemeDetailHorizontalCell"; }
    void layoutSubviews() override;

    // Shows the product at `tag` (its index in the theme): its "product_images" (texts only) under its header.
    void setCellWithDict(const base::Json& product, std::int64_t tag);
    void setPageDelegate(std::weak_ptr<ThemeDetailPageDelegate> delegate) { pageDelegate_ = std::move(delegate); }

    const std::shared_ptr<ui::CollectionView>& collectionView() const { return collectionView_; }
    std::int64_t buttonTag() const { return buttonTag_; }
    const std::vector<std::string>& productImages() const { return productImages_; }
    const base::Json& headerDict() const { return headerDict_; }

    int numberOfItems(ui::CollectionView& collectionView, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collectionView,
                                                        const ui::IndexPath& indexPath) override;
    std::shared_ptr<ui::CollectionReusableView> viewForSupplementaryElement(ui::CollectionView& collectionView,
                                                                           const std::string& kind,
                                                                           const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> referenceSizeForHeader(ui::CollectionView& collectionView, int section) override;
    std::optional<ui::Size> referenceSizeForFooter(ui::CollectionView& collectionView, int section) override;

private:
    void connectSources();

    std::shared_ptr<ui::CollectionView> collectionView_;
    std::int64_t buttonTag_ = 0;
    std::vector<std::string> productImages_;
    base::Json headerDict_ = base::Json::object();
    std::weak_ptr<ThemeDetailPageDelegate> pageDelegate_;
    bool connected_ = false;
};
