/*
 * Builds and fills a card with a name, a row per eye and a check mark. The constructor creates the
 * views, then runs awakeFromNib for the check image and p_setSelected for the idle colours. After
 * that a caller fills the card with setCellWithInfo and marks it with p_setSelected; the two are
 * independent, so a reused cell needs both. Value texts come from OptometryValueTexts, and
 * layoutSubviews places the views from the current width.
 */
#include "app/product/OptometryTextCell.h"

#include "app/api/records/KVROptometry.h"
#include "app/kit/UIColorHelp.h"
#include "app/product/OptometryValueTexts.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

namespace {

// The identifier doubles as the accessibility name. Size 12 is the default here; the name label is
// raised to 14 afterwards.
std::shared_ptr<ui::Label> textCellLabel(const char* identifier, const std::string& text = {}) {
    auto label = ui::Label::create();
    label->setFont(ui::Font::systemFont(12));
    label->setAccessibilityIdentifier(identifier);
    label->setText(text);
    return label;
}

} // namespace

OptometryTextCell::OptometryTextCell(const ui::Rect& frame) : ui::CollectionViewCell(frame) {
    checkImageView_ = ui::ImageView::create();
    checkImageView_->setAccessibilityIdentifier("checkImageView");
    nameLabel_ = textCellLabel("nameLabel");
    nameLabel_->setFont(ui::Font::systemFont(14));
    leftTitleLabel_ = textCellLabel("leftTitleLabel", "左眼(OS)");
    leftLabel_ = textCellLabel("leftLabel");
    leftDetailLabel_ = textCellLabel("leftDetailLabel");
    rightTitleLabel_ = textCellLabel("rightTitleLabel", "右眼(OD)");
    rightLabel_ = textCellLabel("rightLabel");
    rightDetailLabel_ = textCellLabel("rightDetailLabel");
    // The element type is spelled out because labels and an image view have no common type the
    // compiler could deduce from the braces.
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
             nameLabel_, leftTitleLabel_, leftLabel_, leftDetailLabel_, rightTitleLabel_, rightLabel_,
             rightDetailLabel_, checkImageView_}) {
        contentView()->addSubview(view);
    }
    // Both calls use views made above, so they must stay after the creation block.
    awakeFromNib();
    p_setSelected(false);
}

std::shared_ptr<OptometryTextCell> OptometryTextCell::create(const ui::Rect& frame) {
    return std::make_shared<OptometryTextCell>(frame);
}

void OptometryTextCell::awakeFromNib() {
    checkImageView_->setImage(ui::Image::named("glass_red_check"));
    checkImageView_->setHidden(true);
}

// The right eye's row sits above the left eye's. At width 320 the name spans 15 to 275 and the
// check mark 290 to 300, so they don't meet; the detail labels get 150 and end at 305, keeping a
// 15 point margin.
void OptometryTextCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    const double w = bounds().width();
    nameLabel_->setFrame({15, 5, w - 60, 22});
    checkImageView_->setFrame({w - 30, 10, 10, 10});
    rightTitleLabel_->setFrame({15, 30, 70, 22});
    rightLabel_->setFrame({90, 30, 60, 22});
    rightDetailLabel_->setFrame({155, 30, w - 170, 22});
    leftTitleLabel_->setFrame({15, 55, 70, 22});
    leftLabel_->setFrame({90, 55, 60, 22});
    leftDetailLabel_->setFrame({155, 55, w - 170, 22});
}

std::string OptometryTextCell::symbolsDouble(double value) { return OptometryValueTexts::symbolsDouble(value); }

std::string OptometryTextCell::formatTheDegree(double value) { return OptometryValueTexts::formatTheDegree(value); }

// A degree of -1.25 shows as "-1.25" and "(近视125度)". A missing name becomes an empty text, which
// also clears the name a reused cell showed before.
void OptometryTextCell::setCellWithInfo(const KVROptometry& optometry) {
    nameLabel_->setText(optometry.name.value_or(""));
    leftLabel_->setText(symbolsDouble(optometry.leftDegree));
    rightLabel_->setText(symbolsDouble(optometry.rightDegree));
    leftDetailLabel_->setText(formatTheDegree(optometry.leftDegree));
    rightDetailLabel_->setText(formatTheDegree(optometry.rightDegree));
}

// Sets the colours in both directions, so deselecting undoes the red completely.
void OptometryTextCell::p_setSelected(bool selected) {
    const auto red = UIColorHelp::colorFromHexString("#fc6262");
    checkImageView_->setHidden(!selected);
    const auto titles = selected ? red : UIColorHelp::colorFromHexString("#383831");
    const auto values = selected ? red : UIColorHelp::colorFromHexString("#868686");
    nameLabel_->setTextColor(titles);
    leftTitleLabel_->setTextColor(titles);
    rightTitleLabel_->setTextColor(titles);
    for (const auto& label : {leftLabel_, rightLabel_, leftDetailLabel_, rightDetailLabel_}) label->setTextColor(values);
}
