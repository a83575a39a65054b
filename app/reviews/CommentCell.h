#pragma once

#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class StartLevelView;

// A row of a product's review list (W × W·430/640): the product picture on the left, the reviewer's round avatar and
// name on the right, the stars with "%ld分", the text after a red "用户评论: " and the date; or, for a product
// without reviews, the "商品暂无评论" placeholder over the whole row.
class CommentCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "commentList";
    static constexpr const char* kNoReviewsText = "商品暂无评论";

    CommentCell();
    static std::shared_ptr<CommentCell> create();
    std::string typeName() const override { return "CommentCell"; }

    // The row's height with a review: W·430/640.
    static double rowHeight();
    // "用户评论: <text>" with its first four characters in red.
    static ui::AttributedString reviewText(const std::string& content);

    void initUI();
    void loadDataWith(const base::Json& review);
    void loadDataLessStyle();
    void loadDataLessStyleHidden();

    std::shared_ptr<ui::ImageView> productImage;
    std::shared_ptr<ui::Label> commentContent;
    std::shared_ptr<StartLevelView> rateView;
    std::shared_ptr<ui::ImageView> userHeadImage;
    std::shared_ptr<ui::Label> userName;
    std::shared_ptr<ui::Label> commentTime;
    std::shared_ptr<ui::Label> starLable;
    // The placeholder cover, made when first needed.
    std::shared_ptr<ui::View> bgView;

private:
    void setRowHeight(double height);
};
