#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/kit/TTDimmedPresentation.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

namespace ui {
class Button;
}

class TTPickerView;

// The picker's choices. Held weakly: it must outlive the picker.
class TTPickerViewDataSource {
public:
    virtual ~TTPickerViewDataSource() = default;
    virtual int numberOfSectionsInPickerView(TTPickerView& picker) = 0;
    virtual std::string titleForSection(TTPickerView& picker, int section) = 0;
    // Address text of the section's icon, or nothing.
    virtual std::optional<std::string> iconForSection(TTPickerView& picker, int section) = 0;
    virtual int numberOfRowsInSection(TTPickerView& picker, int section) = 0;
    virtual std::string titleForRow(TTPickerView& picker, int row, int section) = 0;
};

// Told the user's choice: section = first-list row, row = second-list row or −1. Held weakly.
class TTPickerViewDelegate {
public:
    virtual ~TTPickerViewDelegate() = default;
    virtual void didSelectAtIndexPath(TTPickerView& picker, const ui::IndexPath& indexPath) = 0;
};

// A one- or two-level list picker over a dimmed screen. The picker never dismisses itself after a choice; a
// touch on the dimmed background dismisses it without telling the delegate.
class TTPickerView : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr double kSecondListX = 122;
    static constexpr const char* kRowCellIdentifier = "CellIdentifier";

    // The lists are wired to the picker's answers from the start, however the picker is made.
    explicit TTPickerView(const ui::Rect& frame);
    ~TTPickerView() override;
    static std::shared_ptr<TTPickerView> create(const ui::Rect& frame);
    std::string typeName() const override { return "TTPickerView"; }

    int numberOfComponents() const { return numberOfComponents_; }
    // Set once, before the first presentation; above 1 adds the second list.
    void setNumberOfComponents(int count);

    std::optional<ui::IndexPath> selectedIndexPath;
    std::weak_ptr<TTPickerViewDataSource> dataSource;
    std::weak_ptr<TTPickerViewDelegate> delegate;

    // Shows the picker in the view over a dimmed background (the rectangle and the flag are not used).
    void presentPopoverFromRect(const ui::Rect& rect, const std::shared_ptr<ui::View>& view, bool animated);
    // Fades picker and background out and removes both, even when the fade is cut short.
    void dismissPopoverAnimated(bool animated);

    const std::shared_ptr<ui::Button>& backgroundButton() const { return dimming_.background(); }
    const std::shared_ptr<ui::TableView>& tableView1() const { return tableView1_; }
    const std::shared_ptr<ui::TableView>& tableView2() const { return tableView2_; }

    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    class ListSource;

    std::shared_ptr<ui::TableView> makeList(const ui::Rect& frame);
    void markRow(ui::TableView& table, int row);
    void tellDelegate(const ui::IndexPath& indexPath);

    int numberOfComponents_ = 1;
    std::shared_ptr<ListSource> lists_;
    TTDimmedPresentation dimming_;
    std::shared_ptr<ui::TableView> tableView1_;
    std::shared_ptr<ui::TableView> tableView2_;
};
