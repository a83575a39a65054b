#pragma once

#include <memory>
#include <string>

#include "app/reviews/KVRCommentItemCell.h"

// A row of the review centre's first page: an item still to be reviewed, with "评价晒单" (write the review) and, while
// the item has not been shared, "分享战利品，得流量" (share it for a reward of mobile data).
class WaitCommentLeftCell : public KVRCommentItemCell {
public:
    static constexpr const char* kReuseIdentifier = "waitComment";
    static constexpr double kRowHeight = 196;
    static constexpr const char* kServiceTitle = "评价晒单";
    static constexpr const char* kShareTitle = "分享战利品，得流量";

    WaitCommentLeftCell();
    static std::shared_ptr<WaitCommentLeftCell> create();
    std::string typeName() const override { return "WaitCommentLeftCell"; }

    // Also hides the share button exactly when the item carries "is_shared" (whatever its value).
    void loadCellData(const base::Json& item) override;

    std::shared_ptr<ui::Button> shareBtn;

protected:
    double stripWidth() const override;
    const char* serviceTitle() const override { return kServiceTitle; }
    ui::Rect serviceFrame() const override;
    void addOwnViews() override;
};
