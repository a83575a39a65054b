/*
 * Shows one delivery address as a table cell, with buttons for making it the default, editing it
 * and deleting it. create() builds and wires the subviews, the setters store the data and the
 * measured widths, and layoutSubviews turns those widths into frames. The cell carries out no
 * command itself: a tap passes the button's tag through manageAddressAction to the delegate.
 */
#include "app/account/KVRAddressTableViewCell.h"

#include <algorithm>

#include "app/api/records/KVRAddress.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMetrics.h"

namespace {

// The tag is the command: it is the value the delegate receives when the button is tapped, so each
// button needs its own.
std::shared_ptr<ui::Button> addressCellButton(const std::string& title, int tag, const std::string& name) {
    auto button = ui::Button::create(ui::ButtonType::Custom);
    button->setTitle(title);
    button->setTitleColor(ui::Color::fromRGB255(102, 102, 102));
    button->titleLabel()->setFont(ui::Font::systemFont(13));
    button->setTag(tag);
    button->setAccessibilityIdentifier(name);
    return button;
}

} // namespace

KVRAddressTableViewCell::KVRAddressTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {}

// Use this rather than the constructor, which leaves the labels and buttons unset although the
// setters and layoutSubviews dereference them.
std::shared_ptr<KVRAddressTableViewCell> KVRAddressTableViewCell::create() {
    auto cell = std::make_shared<KVRAddressTableViewCell>();
    auto content = cell->contentView();
    content->setBackgroundColor(ui::Color::white());
    cell->userNameLabel = ui::Label::create();
    cell->userNameLabel->setFont(ui::Font::systemFont(15));
    cell->userNameLabel->setAccessibilityIdentifier("userNameLabel");
    cell->userMobileLabel = ui::Label::create();
    cell->userMobileLabel->setFont(ui::Font::systemFont(15));
    cell->userMobileLabel->setAccessibilityIdentifier("userMobileLabel");
    cell->defaultAddressLabel = ui::Label::create();
    cell->defaultAddressLabel->setText("[默认]");
    cell->defaultAddressLabel->setFont(ui::Font::systemFont(13));
    cell->defaultAddressLabel->setTextColor(ui::Color::fromRGB255(252, 98, 98));
    cell->defaultAddressLabel->setAccessibilityIdentifier("defaultAddressLabel");
    cell->userDetailAddressLabel = ui::Label::create();
    cell->userDetailAddressLabel->setFont(ui::Font::systemFont(13));
    cell->userDetailAddressLabel->setTextColor(ui::Color::fromRGB255(102, 102, 102));
    cell->userDetailAddressLabel->setNumberOfLines(2);
    cell->userDetailAddressLabel->setAccessibilityIdentifier("userDetailAddressLabel");
    cell->defaultFlagImageView = ui::ImageView::create();
    cell->defaultFlagImageView->setAccessibilityIdentifier("defaultFlagImageView");
    cell->defaultButton = addressCellButton("设为默认", kCommandDefault, "defaultButton");
    cell->editButton = addressCellButton("编辑", kCommandEdit, "editButton");
    cell->deleteButton = addressCellButton("删除", kCommandDelete, "deleteButton");
    // The cell owns its buttons and they own these actions, so a strong pointer here would keep
    // the cell alive forever. The cast is valid because the pointer was made from this very cell.
    std::weak_ptr<ui::View> weak = cell;
    for (const auto& button : {cell->defaultButton, cell->editButton, cell->deleteButton}) {
        button->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control& sender) {
            if (auto self = std::static_pointer_cast<KVRAddressTableViewCell>(weak.lock())) {
                self->manageAddressAction(sender.tag());
            }
        });
    }
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
             cell->userNameLabel, cell->userMobileLabel, cell->defaultAddressLabel, cell->userDetailAddressLabel,
             cell->defaultFlagImageView, cell->defaultButton, cell->editButton, cell->deleteButton}) {
        content->addSubview(view);
    }
    return cell;
}

// The delegate is held weakly, so a tap after it has gone does nothing.
void KVRAddressTableViewCell::manageAddressAction(int tag) {
    if (auto listener = delegate.lock()) listener->addressTableViewCell(*this, tag);
}

// Null replaces the stored address and stops there, leaving the labels as they were.
void KVRAddressTableViewCell::setAddress(std::shared_ptr<KVRAddress> newAddress) {
    address = std::move(newAddress);
    if (!address) return;
    const std::string name = address->realName.value_or("");
    userNameLabel->setText(name);
    // As wide as the name, never wider than six characters of the label's font.
    userNameLabelWidthConstraint = std::min(ui::TextMetrics::width(name, userNameLabel->font()),
                                            ui::TextMetrics::width("我不知道你了", userNameLabel->font()));
    const std::string mobile = address->mobile.value_or("");
    userMobileLabel->setText(mobile);
    userMobileLabelConstraint = ui::TextMetrics::width(mobile, userMobileLabel->font());
    userDetailAddressLabel->setText(address->provinceName.value_or("") + address->cityName.value_or("") +
                                    address->districtName.value_or("") + address->detailAddress.value_or(""));
    // The new widths take effect only when layoutSubviews runs, so a layout pass has to be
    // requested.
    setNeedsLayout();
}

void KVRAddressTableViewCell::setIsDefaultAddress(bool isDefault) {
    isDefaultAddress = isDefault;
    defaultAddressLabel->setHidden(!isDefault);
    defaultFlagImageName = isDefault ? "mall_try_selected" : "mall_try_unselected";
    defaultFlagImageView->setImage(ui::Image::named(defaultFlagImageName));
    defaultFlagImageView->setBackgroundColor(isDefault ? ui::Color::fromRGB255(252, 98, 98)
                                                       : ui::Color::fromRGB255(220, 220, 220));
}

// Only action 1 offers deletion. Otherwise the button's width becomes 0, and layoutSubviews moves
// the edit button into the freed space at the right.
void KVRAddressTableViewCell::setAction(int newAction) {
    action = newAction;
    deleteButtonConstraint = action == 1 ? kDeleteButtonWidth : 0;
    deleteButton->setHidden(deleteButtonConstraint == 0);
    setNeedsLayout();
}

// The top row is chained from left to right: with a 45-point name and a 90-point number, the
// number starts at 15 + 45 + 15 = 75 and the default mark at 165 + 8 = 173. Frames must therefore
// be set in this order, as the mark reads the number's new frame.
void KVRAddressTableViewCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const double width = bounds().width();
    userNameLabel->setFrame({15, 15, userNameLabelWidthConstraint, 20});
    userMobileLabel->setFrame({15 + userNameLabelWidthConstraint + 15, 15, userMobileLabelConstraint, 20});
    defaultAddressLabel->setFrame({userMobileLabel->frame().maxX() + 8, 15, 50, 20});
    userDetailAddressLabel->setFrame({15, 42, width - 30, 36});
    // The 40-point button bar ends at y 131, so it starts at 91; changing the row height means
    // changing this number.
    const double barY = 131 - 40;
    defaultFlagImageView->setFrame({15, barY + 12, 16, 16});
    // Half of the 16-point side, which makes the flag's background a circle.
    defaultFlagImageView->setCornerRadius(8);
    defaultButton->setFrame({35, barY, 80, 40});
    // Placed from the right edge. In a 375-point cell without deletion, the edit button starts at
    // 375 - 10 - 0 - 58 = 307; a visible delete button shifts it left by that button's width.
    deleteButton->setFrame({width - 10 - deleteButtonConstraint, barY, deleteButtonConstraint, 40});
    editButton->setFrame({width - 10 - deleteButtonConstraint - 58, barY, 58, 40});
}
