#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class GestureRecognizer;
class PanGestureRecognizer;
class PickerView;

// What the wheels show. Both questions are required.
class PickerViewDataSource {
public:
    virtual ~PickerViewDataSource() = default;
    virtual int numberOfComponents(PickerView& picker) = 0;
    virtual int numberOfRows(PickerView& picker, int component) = 0;
};

// Titles, sizes and the user's choice; all optional.
class PickerViewDelegate {
public:
    virtual ~PickerViewDelegate() = default;
    virtual std::optional<std::string> titleForRow(PickerView& picker, int row, int component) {
        (void)picker;
        (void)row;
        (void)component;
        return std::nullopt;
    }
    virtual void didSelectRow(PickerView& picker, int row, int component) {
        (void)picker;
        (void)row;
        (void)component;
    }
    // 0 means an equal share of the width.
    virtual double widthForComponent(PickerView& picker, int component) {
        (void)picker;
        (void)component;
        return 0;
    }
    virtual double rowHeightForComponent(PickerView& picker, int component) {
        (void)picker;
        (void)component;
        return 32;
    }
};

// Wheels of rows, one per component, each with a selected row. Counts are asked of the data source when the
// picker is reloaded (or first used) and kept until the next reload.
class PickerView : public View {
public:
    static constexpr Size kSize{320, 216};

    explicit PickerView(const Rect& frame = {});
    static std::shared_ptr<PickerView> create(const Rect& frame = {});
    std::string typeName() const override { return "PickerView"; }

    void setDataSource(std::weak_ptr<PickerViewDataSource> dataSource);
    void setDelegate(std::weak_ptr<PickerViewDelegate> delegate);
    std::shared_ptr<PickerViewDataSource> dataSource() const { return dataSource_.lock(); }
    std::shared_ptr<PickerViewDelegate> delegate() const { return delegate_.lock(); }
    bool showsSelectionIndicator() const { return showsSelectionIndicator_; }
    void setShowsSelectionIndicator(bool shows) { showsSelectionIndicator_ = shows; }

    int numberOfComponents();
    int numberOfRowsInComponent(int component);
    // Asks the counts again; selections are kept where their rows still exist, else moved to the last row.
    void reloadAllComponents();
    void reloadComponent(int component);

    // Selects in code; the delegate is not told. Rows out of range are ignored.
    void selectRow(int row, int component, bool animated = false);
    // The selected row, or -1 for a component without rows (or no such component).
    int selectedRowInComponent(int component);
    // The delegate's title of a row, if it gives one.
    std::optional<std::string> titleForRow(int row, int component);

    // The user's choice (a wheel settles on a row): selects it and tells the delegate.
    void selectRowAsUser(int row, int component);
    // The component whose wheel is under `point` (the picker's coordinates), or -1.
    int componentAtPoint(Point point);
    // The user turns the wheel under `point` by `rows` (positive brings later rows to the middle), as the mouse
    // wheel does; the delegate hears the row it settles on. False when nothing turned.
    bool turnWheel(Point point, int rows);

    Size sizeThatFits(Size size) const override;
    std::string debugDescription() const override;
    // Shows each wheel as its selected row in the middle with up to kVisibleNeighbours rows above and below;
    // tapping a shown row chooses it as the user would, and a finger dragging a wheel up or down turns it a row
    // per row height, the delegate hearing the row it settles on when the finger lifts.
    void layoutSubviews() override;
    static constexpr int kVisibleNeighbours = 2;

private:
    void ensureLoaded();
    // Each component's column: left edge and width.
    std::vector<std::pair<double, double>> columns();
    double rowHeight(int component);
    void panned(GestureRecognizer& recognizer);

    std::weak_ptr<PickerViewDataSource> dataSource_;
    std::weak_ptr<PickerViewDelegate> delegate_;
    bool showsSelectionIndicator_ = false;
    bool loaded_ = false;
    std::vector<int> rowCounts_;
    std::vector<int> selected_;
    std::vector<std::shared_ptr<View>> rowViews_;
    // The shown rows are rebuilt only when counts, selections or the size changed since they were made.
    bool rowViewsStale_ = true;
    Size rowViewsSize_;
    std::shared_ptr<PanGestureRecognizer> pan_;
    // The wheel a finger turns, and the row it showed when the finger took it.
    int panComponent_ = -1;
    int panStartRow_ = 0;
};

} // namespace ui
