/*
 * Builds and fills one row of the earning tasks and reports taps on its button. create makes the
 * views and then runs awakeFromNib, which needs the button to exist for its action and
 * backgrounds; setFunctionDetail copies a task into the views, and layoutSubviews places them by
 * the row's current width. The held task and the weak delegate come together in buttonClicked,
 * which passes the task on.
 */
#include "app/rewards/KVRTrafficDetailTableViewCell.h"

#include "app/api/records/KVRflowFunction.h"
#include "app/kit/UIImageColor.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

// Used twice: create gives the button this size before its backgrounds are drawn, and
// layoutSubviews keeps it when placing the button, so the drawn images fit.
constexpr double kTrafficButtonWidth = 64;
constexpr double kTrafficButtonHeight = 26;
constexpr double kTrafficIconSize = 28;
// The grouped-table background a task that cannot be started shows on its button.
const ui::Color kTrafficGroupedBackground = ui::Color::fromRGB255(239, 239, 244);
const ui::Color kTrafficRed = ui::Color::fromRGB255(201, 0, 0);

} // namespace

KVRTrafficDetailTableViewCell::KVRTrafficDetailTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

std::shared_ptr<KVRTrafficDetailTableViewCell> KVRTrafficDetailTableViewCell::create(
    const std::string& reuseIdentifier) {
    // awakeFromNib calls weak_from_this, which is empty until a shared_ptr owns the cell, so this
    // setup cannot move into the constructor.
    auto cell = std::make_shared<KVRTrafficDetailTableViewCell>(reuseIdentifier);
    auto content = cell->contentView();
    // Centred in the row height: (44 - 28) / 2 leaves 8 points above the icon, and its right edge
    // lies at 15 + 28 = 43.
    cell->iconImageView =
        ui::ImageView::create({15, (kRowHeight - kTrafficIconSize) / 2, kTrafficIconSize, kTrafficIconSize});
    cell->iconImageView->setAccessibilityIdentifier("iconImageView");
    cell->titleLable = ui::Label::create();
    cell->titleLable->setFont(ui::Font::systemFont(14));
    cell->titleLable->setAccessibilityIdentifier("titleLable");
    cell->contentLable = ui::Label::create();
    cell->contentLable->setFont(ui::Font::systemFont(11));
    cell->contentLable->setAccessibilityIdentifier("contentLable");
    // The origin is provisional, but the size must be right already, because awakeFromNib reads it
    // for the background images.
    cell->functionBtn = ui::Button::create(ui::ButtonType::Custom, {0, 0, kTrafficButtonWidth, kTrafficButtonHeight});
    cell->functionBtn->titleLabel()->setFont(ui::Font::systemFont(13));
    cell->functionBtn->setAccessibilityIdentifier("functionBtn");
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{cell->iconImageView, cell->titleLable,
                                                                             cell->contentLable, cell->functionBtn}) {
        content->addSubview(view);
    }
    cell->awakeFromNib();
    return cell;
}

void KVRTrafficDetailTableViewCell::awakeFromNib() {
    // The cell owns the button and the button keeps this action, so a strong pointer in it would
    // form a cycle and the cell would never be freed.
    std::weak_ptr<ui::View> weak = weak_from_this();
    functionBtn->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<KVRTrafficDetailTableViewCell>(weak.lock())) self->buttonClicked();
    });
    const ui::Size size = functionBtn->frame().size;
    // Both looks of the button are installed once here; afterwards setFunctionDetail only has to
    // switch the enabled state to change between them.
    functionBtn->setBackgroundImage(
        UIImageColor::imageWithSize(size, 0, kTrafficGroupedBackground, ui::Color::clear(), 2),
        ui::ControlState::Disabled);
    functionBtn->setTitleColor(ui::Color::gray(), ui::ControlState::Disabled);
    functionBtn->setBackgroundImage(UIImageColor::imageWithSize(size, 1, ui::Color::white(), kTrafficRed, 2));
    functionBtn->setTitleColor(kTrafficRed);
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

void KVRTrafficDetailTableViewCell::setFunctionDetail(std::shared_ptr<KVRflowFunction> task) {
    functionDetail_ = std::move(task);
    // A null task is stored, which makes buttonClicked do nothing, but the views are left as they
    // were.
    if (!functionDetail_) return;
    iconImageView->setImageWithURL(functionDetail_->imageUrl.value_or(""), ui::Image::named(kPlaceholderImage));
    titleLable->setText(functionDetail_->title.value_or(""));
    contentLable->setText(functionDetail_->name.value_or(""));
    contentLable->setTextColor(ui::Color::fromRGB255(0, 0, 0, 0.6));
    functionBtn->setTitle(functionDetail_->actionText.value_or(""));
    // `isClick` decides both whether the button takes taps and which of the looks from
    // awakeFromNib it shows.
    functionBtn->setEnabled(functionDetail_->isClick);
}

void KVRTrafficDetailTableViewCell::buttonClicked() {
    // Locking gives null once the delegate is gone; a tap is then dropped, as it is when no task
    // is held.
    auto delegate = delegate_.lock();
    if (delegate && functionDetail_) delegate->productCell(*this, functionDetail_);
}

void KVRTrafficDetailTableViewCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const ui::Rect bounds = contentView()->bounds();
    // In a row 320 points wide the text starts at 43 + 10 = 53 and the button at 320 - 15 - 64 =
    // 241, which leaves 241 - 8 - 53 = 180 points for the text.
    const double textLeft = iconImageView->frame().maxX() + 10;
    const double buttonLeft = bounds.width() - 15 - kTrafficButtonWidth;
    functionBtn->setFrame(
        {buttonLeft, (bounds.height() - kTrafficButtonHeight) / 2, kTrafficButtonWidth, kTrafficButtonHeight});
    // In a row narrower than 140 points the difference turns negative, and the limit keeps the
    // labels at zero width instead.
    const double textWidth = std::max(0.0, buttonLeft - 8 - textLeft);
    titleLable->setFrame({textLeft, 4, textWidth, 20});
    contentLable->setFrame({textLeft, 23, textWidth, 16});
}
