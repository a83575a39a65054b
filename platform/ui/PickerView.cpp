#include "platform/ui/PickerView.h"

#include <algorithm>

namespace ui {

namespace {
// Counts beyond this are treated as broken data rather than allocated.
constexpr int kMaxComponents = 64;
}

PickerView::PickerView(const Rect& frame) : View(frame.size.isEmpty() ? Rect{frame.origin, kSize} : frame) {}

std::shared_ptr<PickerView> PickerView::create(const Rect& frame) { return std::make_shared<PickerView>(frame); }

void PickerView::setDataSource(std::weak_ptr<PickerViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    loaded_ = false;
}

void PickerView::setDelegate(std::weak_ptr<PickerViewDelegate> delegate) { delegate_ = std::move(delegate); }

void PickerView::ensureLoaded() {
    if (!loaded_) reloadAllComponents();
}

void PickerView::reloadAllComponents() {
    loaded_ = true;
    auto source = dataSource();
    int components = source ? std::clamp(source->numberOfComponents(*this), 0, kMaxComponents) : 0;
    rowCounts_.assign(static_cast<std::size_t>(components), 0);
    selected_.resize(static_cast<std::size_t>(components), 0);
    for (int c = 0; c < components; ++c) reloadComponent(c);
    setNeedsDisplay();
}

void PickerView::reloadComponent(int component) {
    ensureLoaded();
    if (component < 0 || component >= static_cast<int>(rowCounts_.size())) return;
    auto source = dataSource();
    int rows = source ? std::max(0, source->numberOfRows(*this, component)) : 0;
    auto index = static_cast<std::size_t>(component);
    rowCounts_[index] = rows;
    selected_[index] = std::clamp(selected_[index], 0, std::max(0, rows - 1));
    setNeedsDisplay();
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
    if (row < 0 || row >= numberOfRowsInComponent(component)) return;
    selected_[static_cast<std::size_t>(component)] = row;
    setNeedsDisplay();
}

int PickerView::selectedRowInComponent(int component) {
    if (numberOfRowsInComponent(component) == 0) return -1;
    return selected_[static_cast<std::size_t>(component)];
}

std::optional<std::string> PickerView::titleForRow(int row, int component) {
    if (row < 0 || row >= numberOfRowsInComponent(component)) return std::nullopt;
    auto d = delegate();
    return d ? d->titleForRow(*this, row, component) : std::nullopt;
}

void PickerView::selectRowAsUser(int row, int component) {
    if (row < 0 || row >= numberOfRowsInComponent(component)) return;
    selectRow(row, component);
    auto self = weak_from_this().lock();
    if (auto d = delegate()) d->didSelectRow(*this, row, component);
}

Size PickerView::sizeThatFits(Size) const { return kSize; }

std::string PickerView::debugDescription() const {
    std::string out = View::debugDescription();
    for (std::size_t c = 0; c < selected_.size() && c < rowCounts_.size(); ++c) {
        out += " [" + std::to_string(rowCounts_[c] ? selected_[c] : -1) + "/" + std::to_string(rowCounts_[c]) + "]";
    }
    return out;
}

} // namespace ui
