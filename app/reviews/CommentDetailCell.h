#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class StartLevelView;

// One review row: the reviewer's picture and name, the stars, the text, the date and up to six photos three to a
// row; or, for a product without reviews, a placeholder that fills the row.
class CommentDetailCell : public ui::TableViewCell {
public:
    static constexpr double kBaseHeight = 147;
    static constexpr std::size_t kMaxPhotos = 6;

    CommentDetailCell(ui::TableViewCellStyle style, std::string reuseIdentifier);
    static std::shared_ptr<CommentDetailCell> create(ui::TableViewCellStyle style, std::string reuseIdentifier);
    std::string typeName() const override { return "CommentDetailCell"; }

    // Builds the row's parts once.
    void initUI();
    // Fills the row from a review: "user_name", "user_headImage", "rate", "comment_content", "comment_createtime"
    // (milliseconds) and "image_urls". Missing or null texts show as empty.
    void loadDataWith(const base::Json& review);
    // Shows or hides the no-review placeholder.
    void loadDataLessStyle();
    void loadDataLessStyleHidden();

    // Keeps the placeholder as large as the row it fills.
    void layoutSubviews() override;

    // The row height for a review, W the screen width: 147 without photos; one row of photos adds (W − 50)/3 + 30,
    // two rows add 2·(W − 50)/3 + 40.
    static double CommentDetailCellHeightWithDict(const base::Json& review);
    // The photo addresses of a review: texts, or entries with a "url" text; anything else is skipped.
    static std::vector<std::string> photoUrls(const base::Json& review);

    const std::shared_ptr<ui::ImageView>& headImageView() const { return headImageView_; }
    const std::shared_ptr<ui::Label>& userNameLable() const { return userNameLable_; }
    const std::shared_ptr<StartLevelView>& starView() const { return starView_; }
    const std::shared_ptr<ui::Label>& contentLable() const { return contentLable_; }
    const std::shared_ptr<ui::Label>& timeLable() const { return timeLable_; }
    const std::vector<std::shared_ptr<ui::ImageView>>& photoViews() const { return photoViews_; }
    const std::shared_ptr<ui::View>& lessView() const { return lessView_; }

private:
    std::shared_ptr<ui::ImageView> headImageView_;
    std::shared_ptr<ui::Label> userNameLable_;
    std::shared_ptr<StartLevelView> starView_;
    std::shared_ptr<ui::Label> contentLable_;
    std::shared_ptr<ui::Label> timeLable_;
    std::vector<std::shared_ptr<ui::ImageView>> photoViews_;
    std::shared_ptr<ui::View> lessView_;
};
