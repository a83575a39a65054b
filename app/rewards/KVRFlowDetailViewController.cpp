/*
 * Loads the member's traffic history once and shows it as a table under a row of titles.
 * viewDidLoad sets up the table and starts the request, applyHistory turns the reply into models
 * in `flowDetailArray`, and the table then asks this controller for its rows and header. That
 * array owns the models, while the cells only refer to them weakly, so it must keep them as long
 * as they are on show.
 */
#include "app/rewards/KVRFlowDetailViewController.h"

#include <nlohmann/json.hpp>

#include "app/api/UIViewControllerHttp.h"
#include "app/api/records/KVRFlowDetailModel.h"
#include "app/rewards/KVRFlowDetailHeaderTableViewCell.h"
#include "app/rewards/KVRFlowDetailTableViewCell.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Nib.h"
#include "platform/ui/TableView.h"

void KVRFlowDetailViewController::viewDidLoad() {
    TTBaseViewController::viewDidLoad();
    closeOnUserChange(*this);
    setBackButton();
    view()->setBackgroundColor(ui::Color::white());
    flowDetailtableView = ui::TableView::create(view()->bounds());
    flowDetailtableView->setAccessibilityIdentifier("flowDetailtableView");
    flowDetailtableView->setRowHeight(KVRFlowDetailTableViewCell::kRowHeight);
    // Gives the table a way to make a row cell when it has none to reuse.
    flowDetailtableView->registerCell(KVRFlowDetailTableViewCell::kReuseIdentifier, [](const std::string& identifier) {
        return KVRFlowDetailTableViewCell::create(identifier);
    });
    // shared_from_this returns the base type, so it is cast back to reach the table interfaces.
    // The controller must already be owned by a shared_ptr at this point.
    auto me = std::dynamic_pointer_cast<KVRFlowDetailViewController>(shared_from_this());
    // Handed over weakly, as the controller owns the table and a strong pointer back would keep
    // both alive.
    flowDetailtableView->setDataSource(std::weak_ptr<ui::TableViewDataSource>(me));
    flowDetailtableView->setDelegate(std::weak_ptr<ui::TableViewDelegate>(me));
    view()->addSubview(flowDetailtableView);
    setTitle(kTitle);
    flowDetailtableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    // Comes last because applyHistory reloads the table, which must exist by then.
    loadHistory();
}

void KVRFlowDetailViewController::viewWillAppear(bool animated) {
    TTBaseViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
}

void KVRFlowDetailViewController::viewDidLayoutSubviews() {
    TTBaseViewController::viewDidLayoutSubviews();
    // The table may not exist yet if a layout pass comes before viewDidLoad.
    if (flowDetailtableView) flowDetailtableView->setFrame(view()->bounds());
}

void KVRFlowDetailViewController::loadHistory() {
    // The screen can be closed before the reply arrives; the callback then finds no controller and
    // drops the data.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    UIViewControllerHttp::requestPath(*this, kPath, base::Json::object(), [weak](const base::Json& data) {
        if (auto self = std::dynamic_pointer_cast<KVRFlowDetailViewController>(weak.lock())) self->applyHistory(data);
    });
}

void KVRFlowDetailViewController::applyHistory(const base::Json& data) {
    // A list is read from the data: anything but an array is no history.
    if (!data.is_array()) {
        showToast("加载失败，请稍后重试");
        return;
    }
    for (const auto& entry : data) {
        // Entries that are not objects are left out without a message. Models are appended and the
        // list is not cleared first, so this relies on being called once per screen.
        if (entry.is_object()) flowDetailArray.push_back(KVRFlowDetailModel::flowDetailWithDictionary(entry));
    }
    flowDetailtableView->reloadData();
}

int KVRFlowDetailViewController::numberOfRows(ui::TableView&, int) { return static_cast<int>(flowDetailArray.size()); }

std::shared_ptr<ui::TableViewCell> KVRFlowDetailViewController::cellForRow(ui::TableView& table,
                                                                           const ui::IndexPath& indexPath) {
    // Tries a reused or registered cell first and the nib second; the cast turns a cell of another
    // class into null, so it falls through to the next source.
    auto cell = std::dynamic_pointer_cast<KVRFlowDetailTableViewCell>(
        table.dequeueReusableCell(KVRFlowDetailTableViewCell::kReuseIdentifier));
    if (!cell) {
        cell = std::dynamic_pointer_cast<KVRFlowDetailTableViewCell>(
            ui::Nib::loadFirst(KVRFlowDetailTableViewCell::kNibName));
    }
    if (!cell) return nullptr;
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    const int row = indexPath.row;
    // A row outside the list gets the cell without being filled, rather than a read past the end.
    if (row >= 0 && static_cast<std::size_t>(row) < flowDetailArray.size()) {
        cell->setFlowDetailModel(flowDetailArray[static_cast<std::size_t>(row)]);
    }
    return cell;
}

std::optional<double> KVRFlowDetailViewController::heightForHeader(ui::TableView&, int) {
    return KVRFlowDetailHeaderTableViewCell::kHeight;
}

std::shared_ptr<ui::View> KVRFlowDetailViewController::viewForHeader(ui::TableView& table, int) {
    // Only the row cell is registered in viewDidLoad, so the header has two fallbacks: the nib,
    // then a header built in code. The last one means the table gets a header even without the
    // nib.
    auto header = table.dequeueReusableCell(KVRFlowDetailHeaderTableViewCell::kReuseIdentifier);
    if (!header)
        header = std::dynamic_pointer_cast<ui::TableViewCell>(
            ui::Nib::loadFirst(KVRFlowDetailHeaderTableViewCell::kNibName));
    if (!header) header = KVRFlowDetailHeaderTableViewCell::create();
    return header;
}
