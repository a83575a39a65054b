/*
 * Builds a table row's subviews on first request and places them with plain frame arithmetic.
 * Setters that affect geometry store their value and call layoutSubviews at once, so frames are
 * current when they return; selection and highlight changes go through refreshSelectionLook
 * instead. Background views, an accessory view and the delete button are direct children of the
 * cell, while labels and the image sit inside the content view. Touches drive the highlight, and a
 * completed tap or a delete press is handed to the enclosing TableView, found by walking up the
 * superviews, so the cell stores no pointer to it.
 */
#include "platform/ui/TableViewCell.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

namespace ui {

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect{0, 0, 320, 44}), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
    setBackgroundColor(Color::white());
}

TableViewCell::~TableViewCell() = default;

std::shared_ptr<TableViewCell> TableViewCell::create(TableViewCellStyle style, std::string reuseIdentifier) {
    return std::make_shared<TableViewCell>(style, std::move(reuseIdentifier));
}

// Created on first use, so a cell that never asks for content has no content view and
// layoutSubviews stops early for it.
std::shared_ptr<View> TableViewCell::contentView() {
    if (!contentView_) {
        contentView_ = View::create(bounds());
        addSubview(contentView_);
        setNeedsLayout();
    }
    return contentView_;
}

std::shared_ptr<Label> TableViewCell::textLabel() {
    if (!textLabel_) {
        textLabel_ = Label::create();
        textLabel_->setFont(Font::systemFont(style_ == TableViewCellStyle::Value2 ? 12 : 17));
        if (style_ == TableViewCellStyle::Value2) textLabel_->setTextAlignment(TextAlignment::Right);
        contentView()->addSubview(textLabel_);
        setNeedsLayout();
        // Laying out immediately gives the caller a label with a real frame instead of an empty
        // one until the next pass.
        layoutSubviews();
    }
    return textLabel_;
}

std::shared_ptr<Label> TableViewCell::detailTextLabel() {
    if (style_ == TableViewCellStyle::Default) return nullptr;
    if (!detailTextLabel_) {
        detailTextLabel_ = Label::create();
        switch (style_) {
        case TableViewCellStyle::Value1:
            detailTextLabel_->setFont(Font::systemFont(17));
            detailTextLabel_->setTextColor(Color::fromRGB255(142, 142, 147));
            detailTextLabel_->setTextAlignment(TextAlignment::Right);
            break;
        case TableViewCellStyle::Value2: detailTextLabel_->setFont(Font::systemFont(15)); break;
        // Only Subtitle gets here, since Default returned above and the two value styles have
        // their own cases.
        default:
            detailTextLabel_->setFont(Font::systemFont(12));
            detailTextLabel_->setTextColor(Color::darkGray());
            break;
        }
        contentView()->addSubview(detailTextLabel_);
        layoutSubviews();
    }
    return detailTextLabel_;
}

std::shared_ptr<ImageView> TableViewCell::imageView() {
    if (!imageView_) {
        imageView_ = ImageView::create();
        contentView()->addSubview(imageView_);
        layoutSubviews();
    }
    return imageView_;
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type) {
    accessoryType_ = type;
    layoutSubviews();
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> view) {
    // The old view leaves before the new one is stored; otherwise it would stay on screen with
    // nothing here pointing to it. Null just removes it.
    if (accessoryView_) accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(view);
    if (accessoryView_) addSubview(accessoryView_);
    layoutSubviews();
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> view) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    if (backgroundView_) {
        // Index 0 keeps it behind everything else in the cell, including a selected background
        // already showing, which moves up to index 1.
        insertSubview(backgroundView_, 0);
        backgroundView_->setFrame(bounds());
    }
}

// The view is only stored here; refreshSelectionLook puts it in the hierarchy while the row is
// marked and takes it out afterwards.
void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> view) {
    if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = std::move(view);
    refreshSelectionLook();
}

void TableViewCell::setIndentationLevel(int level) {
    indentationLevel_ = std::max(0, level);
    layoutSubviews();
}

void TableViewCell::setIndentationWidth(double width) {
    indentationWidth_ = std::max(0.0, width);
    layoutSubviews();
}

void TableViewCell::setSelected(bool selected, bool) {
    selected_ = selected;
    refreshSelectionLook();
}

void TableViewCell::setHighlighted(bool highlighted, bool) {
    highlighted_ = highlighted;
    refreshSelectionLook();
}

void TableViewCell::setEditing(bool editing, bool) { editing_ = editing; }

// Selection and highlight are cleared through the virtual setters, so subclass overrides run too,
// whereas the editing flag is written directly and setEditing is not called. With a shift of 0 the
// empty title is never used.
void TableViewCell::prepareForReuse() {
    setSelected(false, false);
    setHighlighted(false, false);
    editing_ = false;
    showDeleteConfirmation({}, 0);
}

void TableViewCell::showDeleteConfirmation(const std::string& title, double shift) {
    // Negative and non-finite shifts count as 0, which closes the row, so layout never sees a NaN
    // or a negative button width.
    deleteShift_ = std::isfinite(shift) ? std::max(0.0, shift) : 0;
    if (deleteShift_ == 0) {
        if (deleteButton_) deleteButton_->removeFromSuperview();
        deleteButton_.reset();
    } else {
        if (!deleteButton_) {
            deleteButton_ = Button::create(ButtonType::Custom);
            deleteButton_->setBackgroundColor(Color::fromRGB255(255, 59, 48));
            deleteButton_->setTitleColor(Color::white());
            deleteButton_->titleLabel()->setFont(Font::systemFont(15));
            // The button is exactly as wide as the shift, so clipping cuts off its title while the
            // row is only partly open.
            deleteButton_->setClipsToBounds(true);
            // The cell owns the button and the button owns this action, so capturing a shared
            // pointer would form a cycle and keep the cell alive forever. Locking inside the
            // action holds the cell while the table handles the press.
            std::weak_ptr<View> weak = weak_from_this();
            deleteButton_->addAction(ControlEvent::TouchUpInside, [weak](Control&) {
                auto self = weak.lock();
                for (auto view = self ? self->superview() : nullptr; view; view = view->superview()) {
                    if (auto table = std::dynamic_pointer_cast<TableView>(view)) return table->deleteConfirmationPressed();
                }
            });
            addSubview(deleteButton_);
        }
        deleteButton_->setTitle(title);
    }
    layoutSubviews();
}

// A hit can land on a view inside the button, such as its title label, so descendants count as
// well.
bool TableViewCell::isDeleteConfirmationButton(const View& view) const {
    return deleteButton_ && (&view == deleteButton_.get() || view.isDescendantOf(deleteButton_.get()));
}

std::shared_ptr<TableView> TableViewCell::selectingTable() const {
    for (auto view = superview(); view; view = view->superview()) {
        if (auto table = std::dynamic_pointer_cast<TableView>(view)) {
            // The nearest table decides: if it disallows selection the answer is null, and tables
            // further out are not consulted.
            return table->allowsSelection() ? table : nullptr;
        }
    }
    return nullptr;
}

void TableViewCell::touchesBegan(const std::vector<Touch>& touches, const Event& event) {
    if (!selectingTable()) return View::touchesBegan(touches, event);
    setHighlighted(true, false);
}

void TableViewCell::touchesMoved(const std::vector<Touch>& touches, const Event& event) {
    if (!selectingTable()) return View::touchesMoved(touches, event);
    // A finger that slides off the row, or further than a tap allows, takes the highlight with it.
    if (!touches.empty() && (touches.front().hasMovedTooFarForATap() ||
                             !pointInside(touches.front().locationInView(this), &event))) {
        // Nothing here turns the highlight back on, so sliding back onto the row leaves it
        // unmarked until a new touch begins.
        setHighlighted(false, false);
    }
}

void TableViewCell::touchesEnded(const std::vector<Touch>& touches, const Event& event) {
    auto table = selectingTable();
    if (!table) return View::touchesEnded(touches, event);
    // The tap reaches the delegate through the table, and a reload there could drop the last other
    // reference to this cell while the method is still running.
    auto keepAlive = shared_from_this();
    setHighlighted(false, false);
    if (touches.empty() || touches.front().hasMovedTooFarForATap() ||
        !pointInside(touches.front().locationInView(this), &event)) {
        return;
    }
    // The row is looked up at the moment of the tap rather than remembered by the cell, because
    // rows can be inserted or deleted above it. A cell the table no longer shows has no index path
    // and the tap is ignored.
    if (auto indexPath = table->indexPathForCell(*this)) table->userTapRow(*indexPath);
}

void TableViewCell::touchesCancelled(const std::vector<Touch>& touches, const Event& event) {
    if (!selectingTable()) return View::touchesCancelled(touches, event);
    setHighlighted(false, false);
}

void TableViewCell::refreshSelectionLook() {
    const bool marked = (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None;
    if (textLabel_) textLabel_->setHighlighted(marked);
    if (detailTextLabel_) detailTextLabel_->setHighlighted(marked);
    if (selectedBackgroundView_) {
        // The parent check avoids inserting the view again when the row goes from highlighted to
        // selected. It goes just above the background view if there is one, otherwise to the very
        // back, so content stays in front.
        if (marked && selectedBackgroundView_->superview().get() != this) {
            insertSubview(selectedBackgroundView_, backgroundView_ ? 1 : 0);
            selectedBackgroundView_->setFrame(bounds());
        } else if (!marked) {
            selectedBackgroundView_->removeFromSuperview();
        }
    }
}

void TableViewCell::setFrame(const Rect& frame) {
    const Size old = bounds().size;
    View::setFrame(frame);
    // Scrolling and row moves change only the origin, and child frames are relative to the cell,
    // so layout runs only when the size changes.
    if (bounds().size != old) layoutSubviews();
}

void TableViewCell::layoutSubviews() {
    const Rect b = bounds();
    if (backgroundView_) backgroundView_->setFrame(b);
    if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);

    double accessoryWidth = 0;
    // A row swiped open slides its content and accessory left over the delete button.
    const double shift = deleteShift_;
    if (deleteButton_) deleteButton_->setFrame({b.width() - shift, 0, shift, b.height()});
    // A custom accessory view takes precedence over the standard type. In a 320-point cell, a
    // 20-point view reserves 20 + 15 = 35 points and starts at x = 285, less any shift.
    if (accessoryView_) {
        const Size size = accessoryView_->frame().size;
        accessoryWidth = size.width + kHorizontalMargin;
        accessoryView_->setFrame({b.width() - kHorizontalMargin - size.width - shift, (b.height() - size.height) / 2,
                                  size.width, size.height});
    } else if (accessoryType_ != TableViewCellAccessoryType::None) {
        accessoryWidth = kStandardAccessoryWidth;
    }
    if (!contentView_) return;
    // The content moves by the shift but keeps its width, so labels do not reflow during a swipe.
    // With a standard accessory at width 320 it is 287 points wide.
    contentView_->setFrame({-shift, 0, std::max(0.0, b.width() - accessoryWidth), b.height()});

    const Rect content = contentView_->bounds();
    // The running left edge: indentation level 2 at the default width of 10 starts content at 15 +
    // 20 = 35.
    double x = kHorizontalMargin + indentationLevel_ * indentationWidth_;
    if (imageView_ && imageView_->image()) {
        const Size size = imageView_->image()->size();
        const double h = std::min(size.height, content.height());
        imageView_->setFrame({x, (content.height() - h) / 2, size.width, h});
        x += size.width + kHorizontalMargin;
    } else if (imageView_) {
        // Without an image the view collapses to zero width and x stays put, so the text starts
        // where the image would have.
        imageView_->setFrame({x, 0, 0, 0});
    }
    const double right = content.width() - kHorizontalMargin;
    const double width = std::max(0.0, right - x);
    auto lineHeight = [](const std::shared_ptr<Label>& label) { return label->font().lineHeight(); };

    switch (style_) {
    case TableViewCellStyle::Default:
        if (textLabel_) textLabel_->setFrame({x, 0, width, content.height()});
        break;
    case TableViewCellStyle::Value1: {
        double textWidth = width;
        if (textLabel_) {
            // The text takes its natural width first and the detail gets what is left. With 290
            // points available from x = 15 and text measuring 100, the detail starts at 123 and is
            // 182 wide.
            textWidth = std::min(width, textLabel_->sizeThatFits({width, content.height()}).width);
            textLabel_->setFrame({x, 0, textWidth, content.height()});
        }
        if (detailTextLabel_) {
            const double detailX = x + (textLabel_ ? textWidth + 8 : 0);
            detailTextLabel_->setFrame({detailX, 0, std::max(0.0, right - detailX), content.height()});
        }
        break;
    }
    case TableViewCellStyle::Value2: {
        // The text column is 67 points, or less in a very narrow row. With 290 points from x = 15,
        // the detail starts at 88 and is 217 wide.
        const double column = std::min(width, 67.0);
        if (textLabel_) textLabel_->setFrame({x, 0, column, content.height()});
        if (detailTextLabel_) {
            detailTextLabel_->setFrame({x + column + 6, 0, std::max(0.0, width - column - 6), content.height()});
        }
        break;
    }
    case TableViewCellStyle::Subtitle: {
        const double textH = textLabel_ ? lineHeight(textLabel_) : 0;
        const double detailH = detailTextLabel_ ? lineHeight(detailTextLabel_) : 0;
        // Both lines are centred as one block, and a missing label counts as zero height, so a
        // lone label is centred by itself. Lines of 20 and 15 in a 44-point row start at 4.5.
        const double top = (content.height() - textH - detailH) / 2;
        if (textLabel_) textLabel_->setFrame({x, top, width, textH});
        if (detailTextLabel_) detailTextLabel_->setFrame({x, top + textH, width, detailH});
        break;
    }
    }
}

} // namespace ui
