/*
 * Keeps a row count and a selected row for each component and draws the rows around each selection
 * as buttons. Counts are read from the data source lazily, on the first query or layout after it
 * is set. Taps, wheel turns and finished drags go through selectRowAsUser, which tells the
 * delegate, while selectRow changes the selection silently. Either way the row views are marked
 * stale and the next layout rebuilds them.
 */
#include "platform/ui/PickerView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/PanGestureRecognizer.h"

namespace ui {

namespace {
// Counts beyond this are treated as broken data rather than allocated.
constexpr int kMaxComponents = 64;
}

// An empty size is replaced by the standard one, keeping the given origin.
PickerView::PickerView(const Rect& frame) : View(frame.size.isEmpty() ? Rect{frame.origin, kSize} : frame) {}

std::shared_ptr<PickerView> PickerView::create(const Rect& frame) { return std::make_shared<PickerView>(frame); }

void PickerView::setDataSource(std::weak_ptr<PickerViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    // The old counts stay in place until the next call that needs them triggers a reload.
    loaded_ = false;
}

void PickerView::setDelegate(std::weak_ptr<PickerViewDelegate> delegate) { delegate_ = std::move(delegate); }

void PickerView::ensureLoaded() {
    if (!loaded_) reloadAllComponents();
}

void PickerView::reloadAllComponents() {
    // Must be set before anything else: reloadComponent calls ensureLoaded, which would otherwise
    // start this reload again without end.
    loaded_ = true;
    auto source = dataSource();
    int components = source ? std::clamp(source->numberOfComponents(*this), 0, kMaxComponents) : 0;
    rowCounts_.assign(static_cast<std::size_t>(components), 0);
    // Resizing keeps the selections of components that remain and starts new ones at row 0.
    // reloadComponent then clamps each to its new count.
    selected_.resize(static_cast<std::size_t>(components), 0);
    for (int c = 0; c < components; ++c) reloadComponent(c);
    setNeedsDisplay();
    rowViewsStale_ = true;
    setNeedsLayout();
}

void PickerView::reloadComponent(int component) {
    ensureLoaded();
    if (component < 0 || component >= static_cast<int>(rowCounts_.size())) return;
    auto source = dataSource();
    int rows = source ? std::max(0, source->numberOfRows(*this, component)) : 0;
    auto index = static_cast<std::size_t>(component);
    rowCounts_[index] = rows;
    // With row 7 selected and 5 rows left, row 4 is selected. An empty component stores 0, which
    // selectedRowInComponent reports as -1.
    selected_[index] = std::clamp(selected_[index], 0, std::max(0, rows - 1));
    setNeedsDisplay();
    rowViewsStale_ = true;
    setNeedsLayout();
}

int PickerView::numberOfComponents() {
    ensureLoaded();
    return static_cast<int>(rowCounts_.size());
}

int PickerView::numberOfRowsInComponent(int component) {
    ensureLoaded();
    if (component < 0 || component >= static_cast<int>(rowCounts_.size())) return 0;
    return rowCounts_[static_cast<std::size_t>(component)];
}

void PickerView::selectRow(int row, int component, bool) {
    // A component out of range has 0 rows, so this one test rejects it too and the index below is
    // valid. The third argument has no effect.
    if (row < 0 || row >= numberOfRowsInComponent(component)) return;
    selected_[static_cast<std::size_t>(component)] = row;
    setNeedsDisplay();
    rowViewsStale_ = true;
    setNeedsLayout();
}

// Returns -1 for an empty or unknown component; the wheel and drag code rely on that to ignore
// points outside any column.
int PickerView::selectedRowInComponent(int component) {
    if (numberOfRowsInComponent(component) == 0) return -1;
    return selected_[static_cast<std::size_t>(component)];
}

std::optional<std::string> PickerView::titleForRow(int row, int component) {
    if (row < 0 || row >= numberOfRowsInComponent(component)) return std::nullopt;
    auto d = delegate();
    return d ? d->titleForRow(*this, row, component) : std::nullopt;
}

// The selection changes before the delegate is told, so the delegate reads the new row. Choosing
// the row already selected is reported too; callers that don't want that compare first.
void PickerView::selectRowAsUser(int row, int component) {
    if (row < 0 || row >= numberOfRowsInComponent(component)) return;
    selectRow(row, component);
    // Keeps the picker alive through the callback, in which the delegate may release its last
    // other owner.
    auto self = weak_from_this().lock();
    if (auto d = delegate()) d->didSelectRow(*this, row, component);
}

Size PickerView::sizeThatFits(Size) const { return kSize; }

std::vector<std::pair<double, double>> PickerView::columns() {
    const int components = numberOfComponents();
    auto d = delegate();
    const double width = bounds().width();
    // Column widths as the delegate gives them (equal shares when it gives none), centred as a group.
    std::vector<std::pair<double, double>> out;
    double total = 0;
    for (int c = 0; c < components; ++c) {
        double columnWidth = d ? d->widthForComponent(*this, c) : 0;
        // The negated test also catches NaN. There is no division by zero, as the loop does not
        // run without components.
        if (!(columnWidth > 0)) columnWidth = width / components;
        out.push_back({0, columnWidth});
        total += columnWidth;
    }
    // With a width of 300 and columns of 100 and 50, the group starts at 75 and the second column
    // at 175. A group wider than the view starts at 0.
    double x = std::max(0.0, (width - total) / 2);
    for (auto& column : out) {
        column.first = x;
        x += column.second;
    }
    return out;
}

double PickerView::rowHeight(int component) {
    auto d = delegate();
    // At least 1, because panned divides by it.
    return d ? std::max(1.0, d->rowHeightForComponent(*this, component)) : 32;
}

int PickerView::componentAtPoint(Point point) {
    if (!bounds().contains(point)) return -1;
    const auto all = columns();
    for (std::size_t c = 0; c < all.size(); ++c) {
        // The right edge is excluded, so a border shared by two columns belongs to the right one.
        // Points in the margins give -1.
        if (point.x >= all[c].first && point.x < all[c].first + all[c].second) return static_cast<int>(c);
    }
    return -1;
}

// Positive counts move to later rows, stopping at the ends: row 3 of 5 turned by 4 gives row 4.
// Returns true only if the selection changed.
bool PickerView::turnWheel(Point point, int rows) {
    const int component = componentAtPoint(point);
    const int selected = selectedRowInComponent(component);
    if (selected < 0 || rows == 0) return false;
    const int row = std::clamp(selected + rows, 0, numberOfRowsInComponent(component) - 1);
    if (row == selected) return false;
    selectRowAsUser(row, component);
    return true;
}

void PickerView::panned(GestureRecognizer& recognizer) {
    auto& pan = static_cast<PanGestureRecognizer&>(recognizer);
    switch (pan.state()) {
    case GestureRecognizerState::Began: {
        // The wheel under the point where the finger went down.
        const Point now = pan.locationInView(this);
        const Point moved = pan.translationInView(this);
        // The finger has already moved when the pan begins, so the movement is subtracted to find
        // the column it started in. The case then falls through to apply that movement.
        panComponent_ = componentAtPoint({now.x - moved.x, now.y - moved.y});
        panStartRow_ = selectedRowInComponent(panComponent_);
        if (panStartRow_ < 0) panComponent_ = -1;
        [[fallthrough]];
    }
    case GestureRecognizerState::Changed: {
        if (panComponent_ < 0) return;
        // The finger moving up brings later rows to the middle, a row per row height.
        const int rows = static_cast<int>(std::lround(-pan.translationInView(this).y / rowHeight(panComponent_)));
        const int row = std::clamp(panStartRow_ + rows, 0, numberOfRowsInComponent(panComponent_) - 1);
        // The delegate hears nothing during the drag, just the final row.
        if (row != selectedRowInComponent(panComponent_)) selectRow(row, panComponent_);
        return;
    }
    case GestureRecognizerState::Ended: {
        // The drag is closed before the delegate is called. A drag that returns to its starting
        // row is not reported.
        const int component = std::exchange(panComponent_, -1);
        if (component < 0) return;
        const int row = selectedRowInComponent(component);
        if (row != panStartRow_) selectRowAsUser(row, component);
        return;
    }
    case GestureRecognizerState::Cancelled: {
        const int component = std::exchange(panComponent_, -1);
        // A cancelled drag restores the starting row without telling the delegate.
        if (component >= 0) selectRow(panStartRow_, component);
        return;
    }
    default: return;
    }
}

void PickerView::layoutSubviews() {
    View::layoutSubviews();
    // Made at first layout because weak_from_this yields nothing inside the constructor.
    if (!pan_) {
        std::weak_ptr<View> weak = weak_from_this();
        pan_ = std::make_shared<PanGestureRecognizer>([weak](GestureRecognizer& recognizer) {
            if (auto self = std::static_pointer_cast<PickerView>(weak.lock())) self->panned(recognizer);
        });
        addGestureRecognizer(pan_);
    }
    // Must come before the stale test: it may load the counts, which marks the row views stale.
    const int components = numberOfComponents();
    const Rect b = bounds();
    if (!rowViewsStale_ && rowViewsSize_ == b.size) return;
    rowViewsStale_ = false;
    rowViewsSize_ = b.size;
    for (const auto& row : rowViews_) row->removeFromSuperview();
    rowViews_.clear();
    if (components == 0) return;
    const auto all = columns();
    std::weak_ptr<View> weak = weak_from_this();
    for (int c = 0; c < components; ++c) {
        const double x = all[static_cast<std::size_t>(c)].first;
        const double width = all[static_cast<std::size_t>(c)].second;
        const double height = rowHeight(c);
        const int selected = selectedRowInComponent(c);
        const int rows = numberOfRowsInComponent(c);
        for (int row = std::max(0, selected - kVisibleNeighbours);
             selected >= 0 && row < rows && row <= selected + kVisibleNeighbours; ++row) {
            auto button = Button::create(ButtonType::Custom);
            // The selected row is centred and the others stack around it. In a view 160 high with
            // rows of 32, it sits at 64, the previous row at 32 and the next at 96.
            button->setFrame({x, b.height() / 2 - height / 2 + (row - selected) * height, width, height});
            button->setTitle(titleForRow(row, c).value_or(""));
            const bool chosen = row == selected;
            button->setTitleColor(chosen ? Color::black() : Color::fromRGB255(160, 160, 160));
            button->titleLabel()->setFont(chosen ? Font::boldSystemFont(17) : Font::systemFont(15));
            // The picker holds its buttons, so a strong capture here would keep it alive for good.
            button->addAction(ControlEvent::TouchUpInside, [weak, row, c](Control&) {
                if (auto self = std::static_pointer_cast<PickerView>(weak.lock())) self->selectRowAsUser(row, c);
            });
            addSubview(button);
            rowViews_.push_back(button);
        }
    }
}

// Adds selection and count per component, such as [2/5], or [-1/0] when empty. It does not trigger
// a load, so before the first one nothing is added.
std::string PickerView::debugDescription() const {
    std::string out = View::debugDescription();
    for (std::size_t c = 0; c < selected_.size() && c < rowCounts_.size(); ++c) {
        out += " [" + std::to_string(rowCounts_[c] ? selected_[c] : -1) + "/" + std::to_string(rowCounts_[c]) + "]";
    }
    return out;
}

} // namespace ui
