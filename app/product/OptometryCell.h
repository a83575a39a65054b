/*
 * Declares a table cell that holds one shared prescription record, the views that display it and a
 * weak link to the screen it reports to. The list screen dequeues a cell or calls create(), then
 * hands over the record, the delete-button flag and the delegate through the setters. When a
 * control is used, the screen gets the cell back through the delegate and reads optometry() to
 * find which record is meant. The views are reachable only through read-only accessors, so their
 * pointers can be replaced from inside the class alone.
 */
#pragma once

#include <memory>
#include <string>

#include "app/product/OptometryCellDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// A forward declaration is enough here because the header only handles shared pointers to the
// record; code that reads its fields must include the record's header.
class KVROptometry;

// One prescription card of the list: the default marker and badge, the name, both eyes' sphere, cylinder and
// axis, the pupillary distance, the photo when there is one, and the set-default, edit and delete controls.
class OptometryCell : public ui::TableViewCell {
public:
    // The list screen dequeues by this string and the constructor defaults to it. Both sides must
    // use the same value, or cells are not reused.
    static constexpr const char* kReuseIdentifier = "OptometryCell";
    // The list screen returns this as the height of each record row, so the card's layout has to
    // fit into it.
    static constexpr double kHeight = 290;
    static constexpr const char* kDeleteAlertTitle = "提示";
    static constexpr const char* kDeleteAlertMessage = "亲，确定删除该验光单吗？";

    explicit OptometryCell(std::string reuseIdentifier = kReuseIdentifier);
    // Used by the list screen when the table has no card to reuse.
    static std::shared_ptr<OptometryCell> create();
    std::string typeName() const override { return "OptometryCell"; }

    // Can be null, so callers check it first. The list screen compares this pointer, not the id,
    // with its own records.
    const std::shared_ptr<KVROptometry>& optometry() const { return optometry_; }
    // Fills the card from the record (its isDefault decides the marker).
    void setOptometry(std::shared_ptr<KVROptometry> optometry);
    bool hideDeleteButton() const { return hideDeleteButton_; }
    // The list screen sets this again each time it prepares a card, since a reused cell may carry
    // the flag of an earlier use.
    void setHideDeleteButton(bool hide);
    void setDelegate(std::weak_ptr<OptometryCellDelegate> delegate) { delegate_ = std::move(delegate); }

    void defaultChangeAction();
    void editAction();
    // Asks "亲，确定删除该验光单吗？"; "确定" reports deleteCell.
    void deleteAction();

    void layoutSubviews() override;

    const std::shared_ptr<ui::Button>& defauleButton() const { return defauleButton_; }
    const std::shared_ptr<ui::Label>& setDefaultLabel() const { return setDefaultLabel_; }
    const std::shared_ptr<ui::Label>& defaultLabel() const { return defaultLabel_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Label>& leftDegreeLabel() const { return leftDegreeLabel_; }
    const std::shared_ptr<ui::Label>& rightDegreeLabel() const { return rightDegreeLabel_; }
    const std::shared_ptr<ui::Label>& leftDegreeDetailLabel() const { return leftDegreeDetailLabel_; }
    const std::shared_ptr<ui::Label>& rightDegreeDetailLabel() const { return rightDegreeDetailLabel_; }
    const std::shared_ptr<ui::Label>& leftAstigmatismLabel() const { return leftAstigmatismLabel_; }
    const std::shared_ptr<ui::Label>& rightAstigmatismLabel() const { return rightAstigmatismLabel_; }
    const std::shared_ptr<ui::Label>& leftAstigmatismDetailLabel() const { return leftAstigmatismDetailLabel_; }
    const std::shared_ptr<ui::Label>& rightAstigmatismDetailLabel() const { return rightAstigmatismDetailLabel_; }
    const std::shared_ptr<ui::Label>& leftAxialLabel() const { return leftAxialLabel_; }
    const std::shared_ptr<ui::Label>& rightAxialLabel() const { return rightAxialLabel_; }
    const std::shared_ptr<ui::Label>& pdLabel() const { return pdLabel_; }
    const std::shared_ptr<ui::View>& optometryList() const { return optometryList_; }
    const std::shared_ptr<ui::ImageView>& optometryListImage() const { return optometryListImage_; }
    const std::shared_ptr<ui::Button>& editButton() const { return editButton_; }
    const std::shared_ptr<ui::Button>& deleteButton() const { return deleteButton_; }

private:
    void buildCard();

    // Shared ownership keeps the record alive after the list has been replaced, so a late tap
    // still has a valid pointer to compare.
    std::shared_ptr<KVROptometry> optometry_;
    bool hideDeleteButton_ = false;
    // Weak, so a card does not keep its screen alive; it has to be locked before use and is empty
    // once the screen is gone.
    std::weak_ptr<OptometryCellDelegate> delegate_;

    std::shared_ptr<ui::View> card_;
    std::shared_ptr<ui::Button> defauleButton_;
    std::shared_ptr<ui::Label> setDefaultLabel_;
    std::shared_ptr<ui::Label> defaultLabel_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> leftDegreeLabel_;
    std::shared_ptr<ui::Label> rightDegreeLabel_;
    std::shared_ptr<ui::Label> leftDegreeDetailLabel_;
    std::shared_ptr<ui::Label> rightDegreeDetailLabel_;
    std::shared_ptr<ui::Label> leftAstigmatismLabel_;
    std::shared_ptr<ui::Label> rightAstigmatismLabel_;
    std::shared_ptr<ui::Label> leftAstigmatismDetailLabel_;
    std::shared_ptr<ui::Label> rightAstigmatismDetailLabel_;
    std::shared_ptr<ui::Label> leftAxialLabel_;
    std::shared_ptr<ui::Label> rightAxialLabel_;
    std::shared_ptr<ui::Label> pdLabel_;
    std::shared_ptr<ui::View> optometryList_;
    std::shared_ptr<ui::ImageView> optometryListImage_;
    std::shared_ptr<ui::Button> editButton_;
    std::shared_ptr<ui::Button> deleteButton_;
    std::vector<std::shared_ptr<ui::Label>> titles_;
};
