#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ui {

class Button;
class ImageView;
class Label;
class TableView;

enum class TableViewCellStyle { Default, Value1, Value2, Subtitle };
enum class TableViewCellAccessoryType { None, DisclosureIndicator, DetailDisclosureButton, Checkmark, DetailButton };
enum class TableViewCellSelectionStyle { None, Blue, Gray, Default };

// A table row's view. Content goes into `contentView`; the standard styles lay out an image and one or two labels:
//   Default   the text label fills the row after the image
//   Value1    text on the left, detail right-aligned on the right
//   Value2    a narrow right-aligned text column, then the detail
//   Subtitle  text above the detail
// The accessory (a standard type or a custom view) takes the right edge.
class TableViewCell : public View {
public:
    static constexpr double kHorizontalMargin = 15;
    static constexpr double kStandardAccessoryWidth = 33;

    explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default, std::string reuseIdentifier = {});
    ~TableViewCell() override;
    static std::shared_ptr<TableViewCell> create(TableViewCellStyle style = TableViewCellStyle::Default,
                                                 std::string reuseIdentifier = {});
    std::string typeName() const override { return "TableViewCell"; }

    TableViewCellStyle style() const { return style_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    void setReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }

    std::shared_ptr<View> contentView();
    std::shared_ptr<Label> textLabel();
    // nullptr for the default style, which has no detail.
    std::shared_ptr<Label> detailTextLabel();
    std::shared_ptr<ImageView> imageView();

    TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
    void setAccessoryType(TableViewCellAccessoryType type);
    std::shared_ptr<View> accessoryView() const { return accessoryView_; }
    void setAccessoryView(std::shared_ptr<View> view);
    TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(TableViewCellSelectionStyle style) { selectionStyle_ = style; }
    std::shared_ptr<View> backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> view);
    std::shared_ptr<View> selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(std::shared_ptr<View> view);
    int indentationLevel() const { return indentationLevel_; }
    void setIndentationLevel(int level);
    double indentationWidth() const { return indentationWidth_; }
    void setIndentationWidth(double width);

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated);
    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated);

    // Called when the table hands the cell out again; the default clears selection, highlight, editing and an
    // uncovered delete button.
    virtual void prepareForReuse();

    // Swipe-to-delete (the table's TableRowDeleteSwipe drives it): the row's content slid `shift` points to the
    // left, uncovering that much of a red delete button titled `title` at the right edge; 0 closes the row. A
    // press on the button asks the table to commit the delete.
    void showDeleteConfirmation(const std::string& title, double shift);
    double deleteConfirmationShift() const { return deleteShift_; }
    bool isDeleteConfirmationButton(const View& view) const;

    // A touch that no control or gesture recogniser inside the row took and that did not become a drag: the row
    // is highlighted while the finger rests on it and selected (through the table, whose delegate hears it) when it
    // lifts inside without having moved further than a tap allows. A table that allows no selection, or a cell
    // outside a table, passes the touch on.
    void touchesBegan(const std::vector<Touch>& touches, const Event& event) override;
    void touchesMoved(const std::vector<Touch>& touches, const Event& event) override;
    void touchesEnded(const std::vector<Touch>& touches, const Event& event) override;
    void touchesCancelled(const std::vector<Touch>& touches, const Event& event) override;

    void layoutSubviews() override;
    void setFrame(const Rect& frame) override;

private:
    void refreshSelectionLook();
    // The table the cell is a row of, when it allows selection.
    std::shared_ptr<TableView> selectingTable() const;

    TableViewCellStyle style_;
    std::string reuseIdentifier_;
    std::shared_ptr<View> contentView_;
    std::shared_ptr<Label> textLabel_;
    std::shared_ptr<Label> detailTextLabel_;
    std::shared_ptr<ImageView> imageView_;
    TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::None;
    std::shared_ptr<View> accessoryView_;
    TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Default;
    std::shared_ptr<View> backgroundView_;
    std::shared_ptr<View> selectedBackgroundView_;
    int indentationLevel_ = 0;
    double indentationWidth_ = 10;
    bool selected_ = false;
    bool highlighted_ = false;
    bool editing_ = false;
    std::shared_ptr<Button> deleteButton_;
    double deleteShift_ = 0;
};

} // namespace ui
