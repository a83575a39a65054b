#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

namespace uitest {

// Lists as the app's screens build them, for tests that touch them: a table of 30 rows of kRowHeight points, where
// row kGridRow holds a horizontal grid of 80-point items and row kButtonRow a "Buy" button on its right, and a
// plain grid of 12 such items. Every row and item reports its selection ("row 3", "item 1 in row 1", "grid item 4"),
// the button its presses ("Buy"). Rows from kFirstDeletableRow on can be swiped to delete ("delete row 5").
class TouchableList : public ui::TableViewDataSource,
                      public ui::TableViewDelegate,
                      public ui::CollectionViewDataSource,
                      public ui::CollectionViewDelegate,
                      public std::enable_shared_from_this<TouchableList> {
public:
    static constexpr double kRowHeight = 100;
    static constexpr int kGridRow = 1;
    static constexpr int kButtonRow = 2;
    static constexpr int kFirstDeletableRow = 5;
    static ui::Rect buttonFrame() { return {250, 30, 100, 40}; }

    // The table, filling `frame`.
    std::shared_ptr<ui::TableView> makeTable(const ui::Rect& frame) {
        table = ui::TableView::create(frame);
        table->setRowHeight(kRowHeight);
        table->registerCell("Row", [](const std::string& id) { return ui::TableViewCell::create({}, id); });
        table->setDataSource(weak_from_this());
        table->setDelegate(weak_from_this());
        return table;
    }

    int numberOfRows(ui::TableView&, int) override { return 30; }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& p) override {
        // Rows with a grid or a button are made fresh, so a reused cell never carries them into another row.
        if (p.row == kGridRow) return gridRow();
        if (p.row == kButtonRow) return buttonRow();
        auto cell = tableView.dequeueReusableCell("Row");
        cell->textLabel()->setText("row " + std::to_string(p.row));
        return cell;
    }
    // The plain grid, filling `frame`.
    std::shared_ptr<ui::CollectionView> makeGrid(const ui::Rect& frame) {
        grid = makeItemGrid(frame, ui::ScrollDirection::Vertical);
        return grid;
    }

    int numberOfItems(ui::CollectionView& view, int) override { return &view == grid.get() ? 12 : 6; }
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& view, const ui::IndexPath& p) override {
        auto cell = view.dequeueReusableCell("Item", p);
        cell->setBackgroundColor(ui::Color::fromRGB255(0xdd, 0xdd, 0xdd));
        return cell;
    }
    void didSelectItem(ui::CollectionView& view, const ui::IndexPath& p) override {
        selections.push_back(&view == grid.get() ? "grid item " + std::to_string(p.row)
                                                 : "item " + std::to_string(p.row) + " in row " +
                                                       std::to_string(kGridRow));
    }
    void didSelectRow(ui::TableView&, const ui::IndexPath& p) override {
        selections.push_back("row " + std::to_string(p.row));
    }
    bool canEditRow(ui::TableView&, const ui::IndexPath& p) override { return p.row >= kFirstDeletableRow; }
    std::optional<std::string> titleForDeleteConfirmationButton(ui::TableView&, const ui::IndexPath&) override {
        return "删除";
    }
    void commitEditingStyle(ui::TableView&, ui::TableViewCellEditingStyle, const ui::IndexPath& p) override {
        selections.push_back("delete row " + std::to_string(p.row));
    }

    std::shared_ptr<ui::TableView> table;
    std::shared_ptr<ui::CollectionView> grid;
    std::vector<std::string> selections;

private:
    std::shared_ptr<ui::TableViewCell> gridRow() {
        auto cell = ui::TableViewCell::create();
        cell->contentView()->addSubview(makeItemGrid({0, 10, 375, 80}, ui::ScrollDirection::Horizontal));
        return cell;
    }
    std::shared_ptr<ui::CollectionView> makeItemGrid(const ui::Rect& frame, ui::ScrollDirection direction) {
        auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
        layout->setScrollDirection(direction);
        layout->setItemSize({80, 80});
        layout->setMinimumInteritemSpacing(10);
        layout->setMinimumLineSpacing(10);
        auto view = ui::CollectionView::create(frame, layout);
        view->registerCell("Item", [](const std::string&) { return ui::CollectionViewCell::create(); });
        view->setDataSource(weak_from_this());
        view->setDelegate(weak_from_this());
        return view;
    }
    std::shared_ptr<ui::TableViewCell> buttonRow() {
        auto cell = ui::TableViewCell::create();
        cell->textLabel()->setText("row with a button");
        auto button = ui::Button::create(ui::ButtonType::System, buttonFrame());
        button->setTitle("Buy");
        std::weak_ptr<TouchableList> weak = weak_from_this();
        button->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
            if (auto self = weak.lock()) self->selections.push_back("Buy");
        });
        cell->contentView()->addSubview(button);
        return cell;
    }
};

} // namespace uitest
