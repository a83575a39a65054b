/*
 * Builds and fills the header above a theme's pictures: banner, title, date, description and three
 * buttons. The constructor creates all the subviews without frames, layoutSubviews places them
 * from the current bounds, and setHeaderViewWithDict fills them from a product. The helpers above
 * the class code turn missing or wrong-typed fields into defaults, so any JSON value can be passed
 * in. The buttons get no actions here; whoever uses the header has to attach them.
 */
#include "app/home/ThemeDetailHeaderView.h"

#include <nlohmann/json.hpp>

#include "app/kit/DateHelp.h"
#include "platform/base/ValueReading.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

namespace {

// Gives an empty text when the product is not an object, the key is missing or the value is not a
// string; a number is not converted.
std::string themeHeaderText(const base::Json& product, const char* key) {
    if (!product.is_object()) return "";
    auto it = product.find(key);
    return it != product.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A number, or a text of digits, under `key`; nothing for anything else.
const base::Json* themeHeaderNumber(const base::Json& product, const char* key) {
    if (!product.is_object()) return nullptr;
    auto it = product.find(key);
    if (it == product.end() || it->is_boolean()) return nullptr;
    if (it->is_number()) return &*it;
    if (!it->is_string()) return nullptr;
    const auto& text = it->get_ref<const std::string&>();
    // The emptiness test is needed because find_first_not_of also returns npos for an empty text.
    // "120" passes, while "-5", "1.5" and " 12" do not.
    const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    // The pointer leads into product itself, so it is valid only while that JSON lives unchanged.
    return digits ? &*it : nullptr;
}

std::shared_ptr<ui::Button> themeHeaderButton(const std::string& title, const char* name) {
    auto button = ui::Button::create(ui::ButtonType::Custom);
    button->setTitle(title);
    button->setTitleColor(ui::Color::fromRGB255(56, 49, 49));
    button->titleLabel()->setFont(ui::Font::systemFont(14));
    button->setBorderWidth(0.5);
    button->setBorderColor(ui::Color::fromRGB255(209, 210, 211));
    button->setCornerRadius(4);
    button->setAccessibilityIdentifier(name);
    return button;
}

} // namespace

ThemeDetailHeaderView::ThemeDetailHeaderView(const ui::Rect& frame) : ui::CollectionReusableView(frame) {
    setBackgroundColor(ui::Color::white());
    imageView_ = ui::ImageView::create();
    imageView_->setClipsToBounds(true);
    imageView_->setAccessibilityIdentifier("imageView");
    addSubview(imageView_);
    // Added after the picture and given the same frame in layoutSubviews, so it lies on top and
    // receives the taps on the banner.
    imageMaskButton_ = ui::Button::create(ui::ButtonType::Custom);
    imageMaskButton_->setAccessibilityIdentifier("imageMaskButton");
    addSubview(imageMaskButton_);
    titleLabel_ = ui::Label::create();
    titleLabel_->setFont(ui::Font::boldSystemFont(18));
    titleLabel_->setTextColor(ui::Color::fromRGB255(56, 49, 49));
    titleLabel_->setAccessibilityIdentifier("titleLabel");
    addSubview(titleLabel_);
    timeLabel_ = ui::Label::create();
    timeLabel_->setFont(ui::Font::systemFont(12));
    timeLabel_->setTextColor(ui::Color::fromRGB255(134, 134, 134));
    timeLabel_->setAccessibilityIdentifier("timeLabel");
    addSubview(timeLabel_);
    descLabel_ = ui::Label::create();
    descLabel_->setFont(ui::Font::systemFont(14));
    descLabel_->setNumberOfLines(0);
    descLabel_->setTextColor(ui::Color::fromRGB255(86, 80, 80));
    descLabel_->setAccessibilityIdentifier("descLabel");
    addSubview(descLabel_);
    loveButton_ = themeHeaderButton("0", "loveButton");
    addSubview(loveButton_);
    shareButton_ = themeHeaderButton("分享", "shareButton");
    addSubview(shareButton_);
    detailButton_ = themeHeaderButton("查看详情", "detailButton");
    addSubview(detailButton_);
}

void ThemeDetailHeaderView::layoutSubviews() {
    ui::CollectionReusableView::layoutSubviews();
    const double W = bounds().width();
    const double H = bounds().height();
    // The picture takes at most 55% of the height and is never taller than it is wide. With W =
    // 375 and H = 400 it is min(375, 220) = 220 high.
    const double pictureHeight = std::min(W, H * 0.55);
    imageView_->setFrame({0, 0, W, pictureHeight});
    imageMaskButton_->setFrame(imageView_->frame());
    titleLabel_->setFrame({15, pictureHeight + 12, W - 30, 24});
    timeLabel_->setFrame({15, titleLabel_->frame().maxY() + 4, W - 30, 16});
    // The button row hangs from the bottom edge: 36 points of button and 18 of margin.
    const double buttonsTop = H - 54;
    // The description gets what is left between date and buttons, with 8 points of space on both
    // sides. For 375 x 400 the date ends at 276 and the buttons start at 346, so it is 346 - 276 -
    // 16 = 54 high. In a low header the difference turns negative and is held at 0.
    descLabel_->setFrame({15, timeLabel_->frame().maxY() + 8, W - 30, std::max(0.0, buttonsTop - timeLabel_->frame().maxY() - 16)});
    // The 60 points are four gaps of 15. At W = 375 each button is 105 wide, at x = 15, 135 and
    // 255, and the last ends at 360.
    const double buttonWidth = (W - 60) / 3;
    loveButton_->setFrame({15, buttonsTop, buttonWidth, 36});
    shareButton_->setFrame({30 + buttonWidth, buttonsTop, buttonWidth, 36});
    detailButton_->setFrame({45 + 2 * buttonWidth, buttonsTop, buttonWidth, 36});
}

// Writes every field on each call, also with defaults, so nothing of an earlier product stays in a
// reused header.
void ThemeDetailHeaderView::setHeaderViewWithDict(const base::Json& product) {
    const auto banner = themeHeaderText(product, "product_banner_image");
    imageView_->setImageWithURL(banner, ui::Image::named("placeholder"));
    titleLabel_->setText(themeHeaderText(product, "product_tittle"));
    descLabel_->setText(themeHeaderText(product, "product_desc"));
    // A product without a time stamp shows no date (not the first day of 1970), and one without a count no likes.
    std::string day;
    // Stays "0" unless love_num is a number or a text of digits.
    std::string love = "0";
    if (const auto* time = themeHeaderNumber(product, "theme_createtime")) day = DateHelp::getFormateDate(*time);
    if (const auto* count = themeHeaderNumber(product, "love_num")) love = base::describe(*count);
    // Both texts are set outside the conditions above, which lets a missing value clear the old
    // one.
    timeLabel_->setText(day);
    loveButton_->setTitle(love);
}
