/*
 * Lists the products of one new-user activity and opens a product's page on a tap. The activity id
 * has to arrive through `setHomeRouteValue` before the view loads, because `viewDidLoad` sends the
 * only request. The reply fills `products_`, which the table's row count, cells and taps all read,
 * so a change to it must be followed by a reload.
 */
#include "app/home/KVRnewUserExclusiveViewController.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "app/api/APIClient.h"
#include "app/api/Response.h"
#include "app/home/KVRNewUserExclusiveTableViewCell.h"
#include "app/product/KVRProductDetailViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"

// Only a value that is a whole number from end to end is taken: "42" sets 42, while "42a", " 42",
// an empty text or a number too large for 64 bits leaves the id as it was. `from_chars` reports
// these cases without throwing.
void KVRnewUserExclusiveViewController::setHomeRouteValue(const std::string& setter, const std::string& value) {
    if (setter != "setActivityId") return;
    std::int64_t id = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), id);
    if (error == std::errc() && end == value.data() + value.size()) activityId_ = id;
}

void KVRnewUserExclusiveViewController::viewDidLoad() {
    TTBaseViewController::viewDidLoad();
    setTitle(kTitle);
    const double W = ui::Screen::main().size().width;
    const double H = ui::Screen::main().size().height;
    view()->setBackgroundColor(ui::Color::white());
    tableView_ = ui::TableView::create({0, 0, W, H});
    tableView_->setRowHeight(KVRNewUserExclusiveTableViewCell::kRowHeight);
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tableView_->setAccessibilityIdentifier("tableView");
    // The table gets weak pointers to its source and delegate, since this controller already owns
    // the table.
    if (auto self = std::dynamic_pointer_cast<KVRnewUserExclusiveViewController>(shared_from_this())) {
        tableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
        tableView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    }
    view()->addSubview(tableView_);
    // Sent after the table is made, because the reply reloads it.
    setUpKVRNewUserData();
    setBackBarButtonItem();
}

void KVRnewUserExclusiveViewController::viewWillAppear(bool animated) {
    TTBaseViewController::viewWillAppear(animated);
    // The Home stack keeps its bar hidden; this screen needs it for its title and back button.
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
    setBackBarButtonItem();
}

void KVRnewUserExclusiveViewController::setBackBarButtonItem() { setBackButton(); }

std::vector<std::shared_ptr<KVRNewUserEnjoyProduct>>
KVRnewUserExclusiveViewController::productsOfData(const base::Json& data) {
    // Reads {"products": [{…}, …]} and keeps the order of the list. Entries that are no object or
    // give no product are skipped, so [{…}, 7, {…}] yields at most two. No null enters the list,
    // and `didSelectRow` relies on that when it reads a product's id.
    std::vector<std::shared_ptr<KVRNewUserEnjoyProduct>> products;
    if (!data.is_object()) return products;
    auto list = data.find("products");
    if (list == data.end() || !list->is_array()) return products;
    for (const auto& offer : *list) {
        if (!offer.is_object()) continue;
        if (auto product = KVRNewUserEnjoyProduct::productWithDict(offer)) products.push_back(product);
    }
    return products;
}

void KVRnewUserExclusiveViewController::setUpKVRNewUserData() {
    showLoadingView();
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    const base::Json parameters = {{"activity_id", std::to_string(activityId_)}};
    APIClient::sharedClient().request(
        kPath, parameters,
        [weakSelf](const net::HttpTask*, const base::Json& reply) {
            auto self = std::dynamic_pointer_cast<KVRnewUserExclusiveViewController>(weakSelf.lock());
            if (!self) return;
            // Done before the reply is judged, so a refusal ends the loading view too.
            self->hideLoadingView();
            // No message on a refusal: the list simply stays empty (Response's toast is not wanted here).
            const auto envelope = Response::responseWithDict(reply);
            if (envelope->code != 1) return;
            // An accepted reply without data empties the list; a refused one has already returned
            // and leaves it untouched.
            self->products_ = envelope->data ? productsOfData(*envelope->data) : decltype(self->products_){};
            self->tableView_->reloadData();
        },
        [weakSelf](const net::HttpTask*, const net::HttpError&) {
            if (auto self = std::dynamic_pointer_cast<KVRnewUserExclusiveViewController>(weakSelf.lock())) {
                // A failed request only ends the loading view; the rows stay as they are.
                self->hideLoadingView();
            }
        });
}

int KVRnewUserExclusiveViewController::numberOfRows(ui::TableView&, int) { return static_cast<int>(products_.size()); }

std::optional<double> KVRnewUserExclusiveViewController::heightForRow(ui::TableView&, const ui::IndexPath&) {
    return KVRNewUserExclusiveTableViewCell::kRowHeight;
}

std::shared_ptr<ui::TableViewCell> KVRnewUserExclusiveViewController::cellForRow(ui::TableView& tableView,
                                                                                const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<KVRNewUserExclusiveTableViewCell>(
        tableView.dequeueReusableCell(KVRNewUserExclusiveTableViewCell::kReuseIdentifier));
    // Reached when there is no cell to reuse or it is of another type.
    if (!cell) cell = KVRNewUserExclusiveTableViewCell::create();
    const auto row = static_cast<std::size_t>(indexPath.row);
    // Set on every call, with null for a row outside the list, so a reused cell does not go on
    // showing its former product.
    cell->setUserProduct(row < products_.size() ? products_[row] : nullptr);
    return cell;
}

void KVRnewUserExclusiveViewController::didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    // The cast turns a negative row into a huge number, so the one comparison below rejects rows
    // on both sides of the range.
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (row >= products_.size()) return;
    auto page = std::make_shared<KVRProductDetailViewController>();
    page->setProID(std::to_string(products_[row]->productID));
    page->setHidesBottomBarWhenPushed(true);
    if (auto navigation = navigationController()) navigation->pushViewController(page, true);
    tableView.reloadData();
}
