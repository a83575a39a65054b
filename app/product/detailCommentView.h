#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TagCloudView.h"
#include "platform/ui/View.h"

class KVRCustomBtn;
class StartLevelView;

// Footer of the product tables: the comment count with the comment tags and the first comment (picture, masked
// user name, stars, text), the button to all comments, and the grey band with the pull-up hint at the bottom.
// Without comments it shows "暂无评价" and the band. It computes its own height; the table sets it again as its
// footer after every fill.
class detailCommentView : public ui::View {
public:
    static constexpr double kNoCommentHeight = 80;
    static constexpr double kBandHeight = 33;
    static constexpr double kCommentFontSize = 12;

    detailCommentView();
    static std::shared_ptr<detailCommentView> create();
    std::string typeName() const override { return "detailCommentView"; }

    // Lays the footer out for the product's comment summary ("total_count", "tag") and its comment list; only
    // the list's first entry is shown. A list that is missing, empty or not a list gives the no-comment look.
    void Comment(const base::Json& summary, const base::Json& commentArr);

    // The masked form of a user name, by its length in UTF-16 units: no name gives "", an empty one nothing, one
    // unit stays, two give the first and "*", eleven (a phone number) the first 3, "****" and the last 4, any
    // other length the first, "***" and the last.
    static std::optional<std::string> setUserNameWithString(const std::optional<std::string>& name);

    // The two height rules: 80 high with the band at the bottom, or ending 5 below the more button.
    void setNoneCommentUIStyle();
    void setMoreCommentUIStyle();

    const std::shared_ptr<ui::TagCloudView>& tagList() const { return tagList_; }
    void setTagList(std::shared_ptr<ui::TagCloudView> tagList);
    const std::shared_ptr<KVRCustomBtn>& moreCommentBtn() const { return moreCommentBtn_; }
    void setMoreCommentBtn(std::shared_ptr<KVRCustomBtn> button);

    const std::shared_ptr<ui::Label>& tittleLable() const { return tittleLable_; }
    const std::shared_ptr<ui::ImageView>& headImage() const { return headImage_; }
    const std::shared_ptr<ui::Label>& userName() const { return userName_; }
    const std::shared_ptr<StartLevelView>& rateView() const { return rateView_; }
    const std::shared_ptr<ui::Label>& commentLable() const { return commentLable_; }
    const std::shared_ptr<ui::View>& bgView() const { return bgView_; }

private:
    void showComment(const base::Json& summary, const base::Json& first);

    std::shared_ptr<ui::Label> tittleLable_;
    std::shared_ptr<ui::TagCloudView> tagList_;
    std::shared_ptr<ui::ImageView> headImage_;
    std::shared_ptr<ui::Label> userName_;
    std::shared_ptr<StartLevelView> rateView_;
    std::shared_ptr<ui::Label> commentLable_;
    std::shared_ptr<KVRCustomBtn> moreCommentBtn_;
    std::shared_ptr<ui::View> bgView_;
};
