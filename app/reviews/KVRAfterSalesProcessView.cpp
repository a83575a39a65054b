/*
 * Builds a full-screen veil with a centred card whose table lists progress steps, and acts as that
 * table's data source and delegate. New steps replace the stored list and reload the table, which
 * then asks back for the row count, the heights and the cells. An absent or empty list still
 * yields one blank row. Closing just hides the popup, so its views and steps stay for the next
 * showing.
 */
#include "app/reviews/KVRAfterSalesProcessView.h"

#include <nlohmann/json.hpp>

#include "app/reviews/KVRAfterSalesProcessCell.h"
#include "app/reviews/ReviewReplyValues.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"

KVRAfterSalesProcessView::KVRAfterSalesProcessView() : ui::View(ui::Screen::main().bounds()) {}

std::shared_ptr<KVRAfterSalesProcessView> KVRAfterSalesProcessView::create() {
    // The view is built in a second step because build() calls shared_from_this(), which needs a
    // shared_ptr that already owns the object; that is not yet so inside the constructor.
    auto popup = std::make_shared<KVRAfterSalesProcessView>();
    popup->build();
    return popup;
}

void KVRAfterSalesProcessView::build() {
    const ui::Size screen = ui::Screen::main().size();
    setAccessibilityIdentifier("processView");
    setBackgroundColor(ui::Color::fromRGB255(33, 32, 31, 0.8));
    const double cardWidth = screen.width - 80;
    const double cardHeight = screen.height / 2;
    // On a screen 667 high the card is 333.5 high and starts at 166.75, leaving equal bands above
    // and below for the tap areas.
    bgView = ui::View::create({40, (screen.height - cardHeight) / 2, cardWidth, cardHeight});
    bgView->setBackgroundColor(ui::Color::white());
    bgView->setCornerRadius(5);
    bgView->setClipsToBounds(true);
    bgView->setAccessibilityIdentifier("bgView");
    addSubview(bgView);
    auto title = ui::Label::create({24, 0, cardWidth / 2, 40});
    title->setText(kTitle);
    title->setFont(ui::Font::systemFont(14));
    title->setTextColor(ui::Color::black());
    bgView->addSubview(title);
    tableView = ui::TableView::create({0, 40, cardWidth, cardHeight - 40});
    tableView->setBackgroundColor(ui::Color::white());
    tableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tableView->setShowsVerticalScrollIndicator(false);
    tableView->setShowsHorizontalScrollIndicator(false);
    tableView->setAccessibilityIdentifier("tableView");
    auto self = std::dynamic_pointer_cast<KVRAfterSalesProcessView>(shared_from_this());
    // The popup owns the table, so the table gets weak references back; strong ones would keep
    // both alive for good.
    tableView->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    tableView->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    bgView->addSubview(tableView);

    // Taps above and below the card close the popup; taps beside it do nothing.
    std::weak_ptr<ui::View> weak = self;
    auto closeOnTap = [weak](const ui::Rect& frame, const char* identifier) {
        auto area = ui::View::create(frame);
        area->setBackgroundColor(ui::Color::clear());
        area->setAccessibilityIdentifier(identifier);
        area->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
            if (auto popup = weak.lock()) popup->setHidden(true);
        }));
        return area;
    };
    topArea = closeOnTap({0, 0, screen.width, bgView->frame().y()}, "processTopArea");
    addSubview(topArea);
    bottomArea = closeOnTap({0, bgView->frame().maxY(), screen.width, screen.height - bgView->frame().maxY()},
                            "processBottomArea");
    addSubview(bottomArea);
}

void KVRAfterSalesProcessView::reloadDataArr(const base::Json& steps) {
    // The table exists only after build(), so this needs a popup made by create().
    dataArr = reviewreply::objects(&steps);
    tableView->reloadData();
}

int KVRAfterSalesProcessView::numberOfRows(ui::TableView&, int) {
    // One row stands in for a missing or empty list; it finds no step, so it gets the table's full
    // height and an empty cell.
    if (!dataArr || dataArr->empty()) return 1;
    // Steps beyond the table's row limit are not shown.
    return static_cast<int>(std::min<std::size_t>(dataArr->size(), ui::TableView::kMaxRows));
}

std::optional<double> KVRAfterSalesProcessView::heightForRow(ui::TableView& table, const ui::IndexPath& indexPath) {
    const base::Json* step = dataArr ? reviewreply::entryAt(*dataArr, indexPath.row) : nullptr;
    return step ? KVRAfterSalesProcessCell::getCellHWith(*step) : table.frame().height();
}

std::shared_ptr<ui::TableViewCell> KVRAfterSalesProcessView::cellForRow(ui::TableView& table,
                                                                        const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<KVRAfterSalesProcessCell>(
        table.dequeueReusableCell(KVRAfterSalesProcessCell::kReuseIdentifier));
    if (!cell) cell = std::make_shared<KVRAfterSalesProcessCell>();
    if (const base::Json* step = dataArr ? reviewreply::entryAt(*dataArr, indexPath.row) : nullptr) {
        cell->loadData(*step);
    } else {
        cell->loadEmpty();
    }
    return cell;
}

void KVRAfterSalesProcessView::didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) {
    // Rows have no action, so a tap leaves no selection behind.
    table.deselectRow(indexPath, false);
}
