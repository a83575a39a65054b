/*
 * Builds the parts of the product footer once and then switches them between two looks. Comment is
 * the entry point: without a usable list it hides the comment parts and shrinks the view,
 * otherwise showComment fills and shows them. The parts form a chain in which each takes its top
 * from the bottom of the one above, so they have to be laid out from top to bottom. The band comes
 * last, because the height of the whole view is read from it.
 */
#include "app/product/detailCommentView.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"
#include "app/reviews/StartLevelView.h"
#include "app/kit/KVRCustomBtn.h"
#include "app/kit/NSStringSize.h"
#include "app/kit/UIViewDDAddition.h"
#include "platform/base/Format.h"
#include "platform/base/Utf16Text.h"
#include "platform/base/ValueReading.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

namespace {

using Geometry = UIViewDDAddition;

// Texts of the summary's "tag" list; numbers in their text form, anything else skipped.
std::vector<std::string> tagTexts(const base::Json& summary) {
    // Stays empty when "tag" is missing, null or not a list, so the caller can hand the result on
    // without a check. A list such as ["a", 5, null] gives "a" and "5".
    std::vector<std::string> tags;
    const base::Json* list = base::objectForKeyNotNull(summary, "tag");
    if (!list || !list->is_array()) return tags;
    for (const auto& tag : *list) {
        if (tag.is_string()) tags.push_back(tag.get<std::string>());
        else if (tag.is_number()) tags.push_back(base::describe(tag));
    }
    return tags;
}

} // namespace

// Creates every part up front, so later fills only move, show and set them. The frames given here
// are starting positions; showComment works out the tops and the variable heights again from the
// real content.
detailCommentView::detailCommentView() : ui::View({0, 0, ui::Screen::main().size().width, kNoCommentHeight}) {
    const double W = ui::Screen::main().size().width;

    tittleLable_ = ui::Label::create({20, 0, W - 40, 40});
    tittleLable_->setFont(ui::Font::systemFont(14));
    tittleLable_->setText("暂无评价");
    addSubview(tittleLable_);

    // With a height of 80 and a band of 33 this starts at 47 and ends flush with the bottom of the
    // view.
    bgView_ = ui::View::create({0, kNoCommentHeight - kBandHeight, W, kBandHeight});
    bgView_->setBackgroundColor(ui::Color::fromRGB255(134, 134, 134, 0.2));
    auto pullHint = std::make_shared<KVRCustomBtn>(ui::Rect{0, kBandHeight - 30, W, 30});
    pullHint->setHorizontalImage(ui::Image::named("pullUp.png"), "继续拖动，查看更多商品详情", ui::ControlState::Normal,
                                 12);
    pullHint->setTitleColor(ui::Color::fromRGB255(189, 189, 189), ui::ControlState::Normal);
    bgView_->addSubview(pullHint);
    addSubview(bgView_);

    tagList_ = ui::TagCloudView::create({20, Geometry::bottom(*tittleLable_), W - 40, 55});
    // The 55 above is only a provisional height; this measures the list, and the picture below
    // hangs from its bottom.
    Geometry::setHeight(*tagList_, tagList_->sizeThatFits({W - 40, 0}).height);
    tagList_->setHidden(true);
    addSubview(tagList_);

    headImage_ = ui::ImageView::create({10, Geometry::bottom(*tagList_) + 5, 35, 35});
    headImage_->setBackgroundColor(ui::Color::black());
    // Half of the 35-point side, which together with the clipping turns the square picture into a
    // circle.
    headImage_->setCornerRadius(17.5);
    headImage_->setClipsToBounds(true);
    headImage_->setHidden(true);
    addSubview(headImage_);

    userName_ = ui::Label::create({Geometry::right(*headImage_) + 5, 0, 90, 44});
    userName_->setFont(ui::Font::systemFont(14));
    Geometry::setCenterY(*userName_, Geometry::centerY(*headImage_));
    userName_->setHidden(true);
    addSubview(userName_);

    rateView_ = StartLevelView::create();
    rateView_->setStartLevelCount(4);
    rateView_->startLevelEnable(false);
    Geometry::setOrigin(*rateView_, {Geometry::left(*headImage_), Geometry::bottom(*headImage_)});
    rateView_->setHidden(true);
    addSubview(rateView_);

    commentLable_ = ui::Label::create({10, Geometry::bottom(*rateView_) - 10, W - 20, 90});
    commentLable_->setNumberOfLines(0);
    commentLable_->setTextColor(ui::Color::gray());
    commentLable_->setFont(ui::Font::systemFont(kCommentFontSize));
    commentLable_->setHidden(true);
    addSubview(commentLable_);

    moreCommentBtn_ = std::make_shared<KVRCustomBtn>(ui::Rect{0, 0, W / 2, 30});
    moreCommentBtn_->setCharactersWithTitle("查看所有商品评价", ui::ControlState::Normal, 14,
                                            Geometry::size(*moreCommentBtn_));
    Geometry::setCenterX(*moreCommentBtn_, W / 2);
    Geometry::setTop(*moreCommentBtn_, Geometry::bottom(*commentLable_) + 5);
    moreCommentBtn_->setHidden(true);
    addSubview(moreCommentBtn_);

    // Runs after all parts exist, since it moves the band and brings it in front of the views
    // added after it. The comment parts were already hidden one by one above.
    setNoneCommentUIStyle();
}

std::shared_ptr<detailCommentView> detailCommentView::create() { return std::make_shared<detailCommentView>(); }

// Swaps the list in the view tree as well as in the field. The next fill sets only top and height,
// so the new list must bring its own left edge and width. Null leaves the footer without a list,
// which Comment allows for in the no-comment look, while showComment needs one.
void detailCommentView::setTagList(std::shared_ptr<ui::TagCloudView> tagList) {
    if (tagList_) tagList_->removeFromSuperview();
    tagList_ = std::move(tagList);
    if (tagList_) addSubview(tagList_);
}

// Works like setTagList. A fill changes only the button's top and visibility, so its size and
// horizontal position come from the caller.
void detailCommentView::setMoreCommentBtn(std::shared_ptr<KVRCustomBtn> button) {
    if (moreCommentBtn_) moreCommentBtn_->removeFromSuperview();
    moreCommentBtn_ = std::move(button);
    if (moreCommentBtn_) addSubview(moreCommentBtn_);
}

// Examples: "ab" becomes "a*", "abc" becomes "a***c", and the eleven units "abcdefghijk" become
// "abc****hijk". The eleven-unit rule goes by length alone, whether or not the name consists of
// digits. Here "no name" and "empty name" give different results, but showComment displays both as
// blank text.
std::optional<std::string> detailCommentView::setUserNameWithString(const std::optional<std::string>& name) {
    if (!name) return std::string();
    const std::size_t length = base::utf16Length(*name);
    if (length == 0) return std::nullopt;
    if (length == 1) return *name;
    auto units = [&](std::size_t location, std::size_t count) {
        return base::utf16Substring(*name, {location, count});
    };
    if (length == 2) return base::format("%@*", units(0, 1));
    if (length == 11) return base::format("%@****%@", units(0, 3), units(length - 4, 4));
    return base::format("%@***%@", units(0, 1), units(length - 1, 1));
}

// Sets the size first, because the band's bottom is aligned to the new height. Only the size and
// the band change here; hiding the comment parts is left to Comment.
void detailCommentView::setNoneCommentUIStyle() {
    Geometry::setSize(*this, {ui::Screen::main().size().width, kNoCommentHeight});
    Geometry::setBottom(*bgView_, Geometry::height(*this));
    bringSubviewToFront(bgView_);
}

// Needs the button in its final place. With the button ending at 300, the band runs from 305 to
// 338 and the view becomes 338 high; reading the band's bottom before moving it would give the
// height of the previous fill.
void detailCommentView::setMoreCommentUIStyle() {
    Geometry::setTop(*bgView_, Geometry::bottom(*moreCommentBtn_) + 5);
    Geometry::setHeight(*this, Geometry::bottom(*bgView_));
    bringSubviewToFront(bgView_);
}

void detailCommentView::Comment(const base::Json& summary, const base::Json& commentArr) {
    // The type is tested first, so a non-list value never reaches the emptiness test, and front()
    // below always has an entry to return.
    if (!commentArr.is_array() || commentArr.empty()) {
        setNoneCommentUIStyle();
        tittleLable_->setText("暂无评价");
        // Hides what an earlier fill may have shown. The null check is needed because the two
        // setters can leave the tag list or the button empty.
        for (const auto& part : std::initializer_list<std::shared_ptr<ui::View>>{
                 tagList_, headImage_, userName_, rateView_, commentLable_, moreCommentBtn_}) {
            if (part) part->setHidden(true);
        }
        return;
    }
    showComment(summary, commentArr.front());
}

void detailCommentView::showComment(const base::Json& summary, const base::Json& first) {
    const double W = ui::Screen::main().size().width;
    tittleLable_->setText(base::format("商品评价(%ld)", api::readInteger(summary, "total_count")));

    tagList_->setHidden(false);
    // The tags go in before the measuring, since the height depends on them, and the height is
    // settled before the picture takes its top from the list's bottom.
    tagList_->setTags(tagTexts(summary));
    Geometry::setHeight(*tagList_, tagList_->sizeThatFits({Geometry::width(*tagList_), 0}).height);
    Geometry::setTop(*tagList_, Geometry::bottom(*tittleLable_));

    headImage_->setHidden(false);
    Geometry::setTop(*headImage_, Geometry::bottom(*tagList_) + 5);
    headImage_->setImageWithURL(api::readScalarText(first, "product_image").value_or(""),
                                ui::Image::named("share_product_default_image.png"));

    userName_->setHidden(false);
    Geometry::setLeft(*userName_, Geometry::right(*headImage_) + 5);
    // Must follow the move of the picture, or the name would stay level with the picture's
    // previous position.
    Geometry::setCenterY(*userName_, Geometry::centerY(*headImage_));
    userName_->setText(setUserNameWithString(api::readScalarText(first, "user_name")).value_or(""));

    rateView_->setHidden(false);
    Geometry::setLeft(*rateView_, Geometry::left(*headImage_));
    Geometry::setTop(*rateView_, Geometry::bottom(*headImage_));
    rateView_->setStartLevelCount(api::readInteger(first, "rate"));

    // Each comment is measured in full within the label's width: bounding it by the previous comment's height
    // would cut a longer comment that follows a shorter one.
    commentLable_->setHidden(false);
    const std::string text =
        base::format("用户评论: %@", api::readScalarText(first, "comment_content").value_or(""));
    commentLable_->setText(text);
    Geometry::setLeft(*commentLable_, 10);
    Geometry::setTop(*commentLable_, Geometry::bottom(*rateView_) - 10);
    // Font size and width match the label's own, so the measured height fits the lines it will
    // draw. The unlimited height lets the text wrap as far as it needs.
    const ui::Size measured = NSStringSize::sizeWithfont(text, ui::Font::systemFont(kCommentFontSize),
                                                         {W - 20, std::numeric_limits<double>::max()});
    Geometry::setHeight(*commentLable_, measured.height);

    moreCommentBtn_->setHidden(false);
    Geometry::setTop(*moreCommentBtn_, Geometry::bottom(*commentLable_) + 5);

    // Comes last because it derives the band and the total height from the button's new bottom.
    setMoreCommentUIStyle();
}
