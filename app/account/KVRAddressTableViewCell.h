#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

class KVRAddress;
class KVRAddressTableViewCell;

namespace ui {
class Button;
class ImageView;
class Label;
} // namespace ui

class KVRAddressTableViewCellDelegate {
public:
    virtual ~KVRAddressTableViewCellDelegate() = default;
    // `command`: 1 make default, 3 edit, 4 delete.
    virtual void addressTableViewCell(KVRAddressTableViewCell& cell, int command) = 0;
};

// One address of the address book: name, mobile, the default mark and the full address, with the default, edit
// and delete buttons (the delete button takes no room while picking).
class KVRAddressTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "KVRAddressTableViewCell";
    static constexpr int kCommandDefault = 1;
    static constexpr int kCommandEdit = 3;
    static constexpr int kCommandDelete = 4;
    static constexpr double kDeleteButtonWidth = 58;
    static constexpr double kHeight = 131;

    KVRAddressTableViewCell();
    static std::shared_ptr<KVRAddressTableViewCell> create();
    std::string typeName() const override { return "KVRAddressTableViewCell"; }

    void setAddress(std::shared_ptr<KVRAddress> address);
    void setIsDefaultAddress(bool isDefault);
    void setAction(int action);
    // The buttons' target: forwards the sender's tag to the delegate.
    void manageAddressAction(int tag);
    void layoutSubviews() override;

    std::shared_ptr<KVRAddress> address;
    bool isDefaultAddress = false;
    int action = 0;
    std::weak_ptr<KVRAddressTableViewCellDelegate> delegate;

    std::shared_ptr<ui::Label> userNameLabel;
    std::shared_ptr<ui::Label> userMobileLabel;
    std::shared_ptr<ui::Label> defaultAddressLabel;
    std::shared_ptr<ui::Label> userDetailAddressLabel;
    std::shared_ptr<ui::ImageView> defaultFlagImageView;
    std::shared_ptr<ui::Button> defaultButton;
    std::shared_ptr<ui::Button> editButton;
    std::shared_ptr<ui::Button> deleteButton;
    double deleteButtonConstraint = kDeleteButtonWidth;
    double userNameLabelWidthConstraint = 0;
    double userMobileLabelConstraint = 0;
    // The name of the default mark's picture last set.
    std::string defaultFlagImageName;
};
