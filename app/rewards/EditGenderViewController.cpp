/*
 * Shows the gender choices as table rows and sends the tapped one through KVRUserUpdate. The mark
 * is not stored by the screen: cellForRow compares each row with the current user's record, so the
 * reload after a successful update redraws it from that record. A tap goes through didSelectRow,
 * which drops a row already marked, to updateGener, where saving_ lets one request run at a time.
 */
#include "app/rewards/EditGenderViewController.h"

#include <nlohmann/json.hpp>

#include "app/api/records/KVRUser.h"
#include "app/rewards/KVRGenderTableViewCell.h"
#include "app/rewards/KVRUserUpdate.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"

void EditGenderViewController::viewDidLoad() {
    TTBaseViewController::viewDidLoad();
    closeOnUserChange(*this);
    setTitle(kTitle);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
    setBackButton();
    view()->setBackgroundColor(ui::Color::fromRGB255(240, 240, 240));
    auto table = ui::TableView::create(view()->bounds(), ui::TableViewStyle::Grouped);
    table->setAccessibilityIdentifier("tableView");
    table->setTableFooterView(ui::View::create());
    auto self = std::static_pointer_cast<EditGenderViewController>(shared_from_this());
    // The table is given weak pointers, so it does not keep alive the screen whose view holds it.
    table->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    table->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    view()->addSubview(table);
    tableView = table;
}

void EditGenderViewController::viewDidLayoutSubviews() {
    TTBaseViewController::viewDidLayoutSubviews();
    if (auto table = tableView.lock()) table->setFrame(view()->bounds());
}

int EditGenderViewController::numberOfRows(ui::TableView&, int) { return static_cast<int>(genderArray.size()); }

std::optional<double> EditGenderViewController::heightForRow(ui::TableView&, const ui::IndexPath&) {
    return kRowHeight;
}

std::shared_ptr<ui::TableViewCell> EditGenderViewController::cellForRow(ui::TableView& table,
                                                                      const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<KVRGenderTableViewCell>(
        table.dequeueReusableCell(KVRGenderTableViewCell::kReuseIdentifier));
    if (!cell) cell = std::make_shared<KVRGenderTableViewCell>();
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(genderArray.size())) return cell;
    cell->textLabel()->setText(genderArray[static_cast<std::size_t>(indexPath.row)]);
    auto user = KVRUserUpdate::currentUser();
    // Codes start at 1 and rows at 0: a user with gender 2 has row 1 marked. Without a user no row
    // is marked.
    cell->setGenderSelected(user && user->gender == indexPath.row + 1);
    return cell;
}

void EditGenderViewController::didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) {
    table.deselectRow(indexPath, false);
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(genderArray.size())) return;
    auto cell = std::dynamic_pointer_cast<KVRGenderTableViewCell>(table.cellForRow(indexPath));
    // The mark on the cell decides whether the tap changes anything; if the table returns no cell,
    // the choice is sent anyway.
    if (cell && cell->genderSelected()) return;
    updateGener(std::to_string(indexPath.row + 1));
}

void EditGenderViewController::updateGener(const std::string& code) {
    if (saving_) return;
    saving_ = true;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Both callbacks reach the screen through this weak lookup, so a reply that arrives after the
    // screen is gone does nothing.
    auto screen = [weak] { return std::dynamic_pointer_cast<EditGenderViewController>(weak.lock()); };
    KVRUserUpdate::send(
        *this, {{"gender", code}}, KVRUserUpdate::TellMine::No,
        [screen] {
            auto self = screen();
            if (!self) return;
            self->showToast(std::string(kSuccessText));
            if (auto table = self->tableView.lock()) table->reloadData();
        },
        [screen] {
            // The success callback leaves saving_ raised; this is the one place that lowers it, so
            // a further change depends on send running this callback.
            if (auto self = screen()) self->saving_ = false;
        });
}
