#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/reviews/KVRNoneStyleView.h"
#include "platform/base/Json.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class StartLevelView;

// A review with its photos, on the order item's reviews and the product pages' review panels: in a white card the
// round avatar, the name and the time, a line, the stars, the text (cut at 50 points) and a grid of photos of side
// P = (W − 50) / 3, one row for up to three photos and two rows (filled column by column) for more; a 10-point gap
// below the card. For an empty list, the empty face over the whole row.
class CommentDetailCell : public ui::TableViewCell,
                          public ui::CollectionViewDataSource,
                          public ui::CollectionViewDelegate {
public:
    static constexpr double kBaseHeight = 147;
    static constexpr const char* kPhotoReuseIdentifier = "OrderImageCell";

    CommentDetailCell(ui::TableViewCellStyle style, std::string reuseIdentifier);
    static std::shared_ptr<CommentDetailCell> create(ui::TableViewCellStyle style, std::string reuseIdentifier);
    std::string typeName() const override { return "CommentDetailCell"; }

    // The side of a photo: (W − 50) / 3.
    static double photoSide();
    // The row height of a review: 147 without photos (no "image_urls" or an empty list), 147 + 30 + P for one to
    // three, 147 + 40 + 2·P for four or more.
    static double CommentDetailCellHeightWithDict(const base::Json& review);
    // The photo addresses of a review: the texts of "image_urls"; entries of another kind are skipped.
    static std::vector<std::string> photoUrls(const base::Json& review);

    void initUI();
    // Fills the row from a review ("user_headImage", "user_name", "comment_createtime", "rate", "comment_content",
    // "image_urls") and sizes it.
    void loadDataWith(const base::Json& review);
    void loadDataLessStyle();
    void loadDataLessStyleHidden();
    void layoutSubviews() override;

    int numberOfItems(ui::CollectionView& collectionView, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collectionView,
                                                        const ui::IndexPath& indexPath) override;

    std::shared_ptr<ui::View> bgView;
    std::shared_ptr<ui::ImageView> userHeadImage;
    std::shared_ptr<ui::Label> userName;
    std::shared_ptr<ui::Label> commentTime;
    std::shared_ptr<StartLevelView> rateView;
    std::shared_ptr<ui::Label> productname;
    std::shared_ptr<ui::CollectionView> orderImages;
    std::vector<std::string> dataArr;
    std::shared_ptr<KVRNoneStyleView> noneStyleView;
};
