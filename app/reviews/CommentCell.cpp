/*
 * Shows one review, or a placeholder cover when a product has none. initUI places the parts once,
 * mostly in 320-wide units scaled to the screen. loadDataWith fills them and restores the review
 * height, but leaves the cover alone: a row that went through loadDataLessStyle also needs
 * loadDataLessStyleHidden before its review can be seen. Those two methods share bgView, which is
 * made once and then shown or hidden.
 */
#include "app/reviews/CommentCell.h"

#include <nlohmann/json.hpp>

#include "app/kit/DateHelp.h"
#include "app/reviews/ReviewReplyValues.h"
#include "app/reviews/StartLevelView.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

namespace {
// Factor from a 320-wide layout to the real screen: 1 at 320 points, about 1.17 at 375.
double commentCellScale() { return ui::Screen::main().size().width / 320; }
} // namespace

CommentCell::CommentCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {}

// Returns a row with its views in place; the constructor alone leaves them null until a load
// method runs initUI.
std::shared_ptr<CommentCell> CommentCell::create() {
    auto cell = std::make_shared<CommentCell>();
    cell->initUI();
    return cell;
}

// Follows the screen's width alone, not the length of the review: 215 at 320 points, about 252 at
// 375.
double CommentCell::rowHeight() { return ui::Screen::main().size().width * 430 / 640; }

// The coloured range covers the four characters before the colon. The fixed prefix is longer than
// that, so the range stays valid for an empty review.
ui::AttributedString CommentCell::reviewText(const std::string& content) {
    ui::AttributedString text("用户评论: " + content);
    text.setForegroundColor(ui::Color::fromRGB255(253, 98, 98), {0, 4});
    return text;
}

// Keeps the origin the table gave the row and changes the size only.
void CommentCell::setRowHeight(double height) {
    auto frame = this->frame();
    frame.size = {ui::Screen::main().size().width, height};
    setFrame(frame);
}

void CommentCell::initUI() {
    // userHeadImage is the first view made, so its presence means the rest has been built too.
    if (userHeadImage) return;
    const double W = ui::Screen::main().size().width;
    const double s = commentCellScale();
    const double H = rowHeight();
    setRowHeight(H);
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    auto content = contentView();

    userHeadImage = ui::ImageView::create({W / 2, 30 * s, 50 * s, 50 * s});
    // Half the side turns the square into a circle; clipping is needed for the picture itself to
    // be cut to it.
    userHeadImage->setCornerRadius(25 * s);
    userHeadImage->setClipsToBounds(true);
    userHeadImage->setAccessibilityIdentifier("userHeadImage");
    content->addSubview(userHeadImage);
    userName = ui::Label::create({userHeadImage->frame().maxX(), userHeadImage->frame().midY() - 22 * s, 90 * s, 44 * s});
    userName->setTextColor(ui::Color::black());
    userName->setAccessibilityIdentifier("userName");
    content->addSubview(userName);

    rateView = StartLevelView::create();
    // The star view brings its own size, so only its origin is moved. The score label and the text
    // below are then placed from that size.
    auto starFrame = rateView->frame();
    starFrame.origin = {userHeadImage->frame().x(), userHeadImage->frame().maxY() + 5 * s};
    rateView->setFrame(starFrame);
    rateView->startLevelEnable(false);
    rateView->setStartLevelCount(5);
    rateView->setAccessibilityIdentifier("rateView");
    content->addSubview(rateView);
    starLable = ui::Label::create({starFrame.maxX(), starFrame.y(), W - starFrame.maxX() - 10 * s, 40 * s});
    starLable->setText("5分");
    starLable->setTextAlignment(ui::TextAlignment::Center);
    starLable->setAccessibilityIdentifier("starLable");
    content->addSubview(starLable);

    commentTime = ui::Label::create({10 * s, H - 20 * s, W - 20 * s, 20 * s});
    commentTime->setText("2015-03-21");
    commentTime->setAccessibilityIdentifier("commentTime");
    content->addSubview(commentTime);
    const double textTop = rateView->frame().maxY();
    // The text takes what is left between the stars' lower edge and the date, which holds the last
    // 20 units of the row.
    commentContent = ui::Label::create({10 * s, textTop, W - 20 * s, H - 20 * s - textTop});
    commentContent->setNumberOfLines(0);
    commentContent->setLineBreakMode(ui::LineBreakMode::WordWrap);
    commentContent->setFont(ui::Font::systemFont(15));
    commentContent->setAccessibilityIdentifier("commentContent");
    content->addSubview(commentContent);

    // The picture is a square reaching from the top margin down to the stars' lower edge. It is
    // centred in the left half of the area inside the margins: on a 320 screen at 10 + 300 / 4 =
    // 85.
    const double side = textTop - 10 * s;
    productImage = ui::ImageView::create({10 * s + (W - 20 * s) / 4 - side / 2, 10 * s, side, side});
    productImage->setAccessibilityIdentifier("productImage");
    content->addSubview(productImage);
}

void CommentCell::loadDataWith(const base::Json& review) {
    initUI();
    // Needed for a reused row, which loadDataLessStyle may have stretched to nearly the whole
    // screen.
    setRowHeight(rowHeight());
    auto placeholder = ui::Image::named("share_product_default_image.png");
    const std::string picture = reviewreply::text(review, "product_image");
    // An empty address gets the placeholder directly. Either branch sets an image, so the last
    // review's picture is not left in a reused row.
    if (picture.empty()) productImage->setImage(placeholder);
    else productImage->setImageWithURL(picture, placeholder);
    const std::string avatar = reviewreply::text(review, "user_headImage");
    if (avatar.empty()) userHeadImage->setImage(placeholder);
    else userHeadImage->setImageWithURL(avatar, placeholder);
    userName->setText(reviewreply::text(review, "user_name"));
    const long long rate = reviewreply::rating(review, "rate");
    starLable->setText(std::to_string(rate) + "分");
    rateView->setStartLevelCount(rate);
    commentContent->setAttributedText(reviewText(reviewreply::text(review, "comment_content")));
    // Without a creation time the label is emptied, which also removes the sample date set in
    // initUI.
    const base::Json* created = reviewreply::member(review, "comment_createtime");
    commentTime->setText(created ? DateHelp::getFormateDate(*created) : std::string());
}

void CommentCell::loadDataLessStyle() {
    initUI();
    const ui::Size screen = ui::Screen::main().size();
    const double s = commentCellScale();
    // The screen's height less 113: a 568-high screen gives 455.
    const double height = screen.height - 49 - 44 - 20;
    setRowHeight(height);
    if (!bgView) {
        bgView = ui::View::create({0, 0, screen.width, height});
        bgView->setBackgroundColor(ui::Color::fromRGB255(254, 255, 255));
        bgView->setAccessibilityIdentifier("bgView");
        auto image = ui::Image::named("commentless");
        // A picture that can't be loaded counts as 0 × 0, so the text below it still gets a valid
        // place.
        const ui::Size size = image ? image->size() : ui::Size{0, 0};
        // The picture's centre lies its own scaled height above the cover's middle. With a cover
        // of 455, scale 1 and a picture 100 high, the top is 227.5 - 100 - 50 = 77.5 and the
        // centre 127.5.
        auto picture = ui::ImageView::create(
            {screen.width / 2 - size.width / 2, height / 2 - size.height * s - size.height / 2, size.width, size.height});
        picture->setImage(image);
        bgView->addSubview(picture);
        auto label = ui::Label::create({0, picture->frame().maxY() + 10 * s, screen.width, 44});
        label->setText(kNoReviewsText);
        label->setTextColor(ui::Color::fromRGB255(171, 172, 173));
        label->setFont(ui::Font::systemFont(14));
        label->setTextAlignment(ui::TextAlignment::Center);
        bgView->addSubview(label);
    }
    // A cover made earlier may have been hidden by loadDataLessStyleHidden.
    bgView->setHidden(false);
    contentView()->addSubview(bgView); // on top of the row's other views
}

// Does no harm on a row that never had a cover; it then just sets the review height.
void CommentCell::loadDataLessStyleHidden() {
    initUI();
    if (bgView) bgView->setHidden(true);
    setRowHeight(rowHeight());
}
