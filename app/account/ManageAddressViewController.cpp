/*
 * Lists the user's delivery addresses and lets them be added, edited, deleted, made the default
 * or, in pick mode, handed back to the caller. addressArray is the shared state: viewDidLoad fills
 * it from the cache, each appearance asks the server for a list that replaces it, and a successful
 * delete removes its entry. When a reply changes it, the empty view, the default, the cache and
 * the table are brought into line. A reply changes the list only if the user is still the one who
 * asked.
 */
#include "app/account/ManageAddressViewController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/account/EditAddressViewController.h"
#include "app/account/TTAdressTool.h"
#include "app/api/APIClient.h"
#include "app/api/Response.h"
#include "app/api/records/KVRAddress.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/TTCacheUtil.h"
#include "platform/base/Format.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableView.h"

namespace {

// Requests note this number when they start and compare it when the reply comes; a different one
// means the user changed in between. Without an app delegate it is 0, so two such readings agree.
std::uint64_t addressUserGeneration() {
    auto delegate = AppDelegate::appDelegate();
    return delegate ? delegate->userGeneration() : 0;
}

// A missing or non-text message gives nothing; the type is checked first because get would throw
// on another type.
std::optional<std::string> addressReplyMessage(const Response& response) {
    if (!response.message || !response.message->is_string()) return std::nullopt;
    return response.message->get<std::string>();
}

} // namespace

int ManageAddressViewController::rowCountForAddressCount(std::int64_t count) {
    if (count <= 0) return 0;
    // Addresses sit on even rows with a spacer between each two and none after the last: 3
    // addresses give 5 rows, with spacers at 1 and 3. Counted in 64 bits and capped before the
    // cast, so the result fits an int. The check above keeps an empty list from giving -1.
    const std::int64_t rows = 2 * count - 1;
    return rows > 1'000'000 ? 1'000'000 : static_cast<int>(rows);
}

void ManageAddressViewController::viewDidLoad() {
    TTBaseViewController::viewDidLoad();
    closeOnUserChange(*this);
    TTAdressTool::registerUserData();
    setTitle(kTitle);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
    setBackButton();
    // The controller owns the views that keep these closures, so they hold it weakly; a strong
    // pointer would keep the screen alive after it is closed.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    setRightButton(
        [weak] {
            if (auto self = std::static_pointer_cast<ManageAddressViewController>(weak.lock())) {
                self->addAddressAction();
            }
        },
        "新增");
    auto self = std::static_pointer_cast<ManageAddressViewController>(shared_from_this());
    view()->setBackgroundColor(ui::Color::fromRGB255(240, 240, 240));
    addressTableView = ui::TableView::create(view()->bounds());
    addressTableView->setBackgroundColor(ui::Color::clear());
    addressTableView->setAccessibilityIdentifier("addressTableView");
    addressTableView->setTableFooterView(ui::View::create());
    addressTableView->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    addressTableView->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    view()->addSubview(addressTableView);

    const double width = view()->bounds().width();
    addressNonView = ui::View::create(view()->bounds());
    addressNonView->setAccessibilityIdentifier("addressNonView");
    auto emptyLabel = ui::Label::create({0, 140, width, 20});
    emptyLabel->setText("还没有收货地址");
    emptyLabel->setTextAlignment(ui::TextAlignment::Center);
    emptyLabel->setTextColor(ui::Color::fromRGB255(150, 150, 150));
    emptyLabel->setFont(ui::Font::systemFont(15));
    addressNonView->addSubview(emptyLabel);
    addAddressButton = ui::Button::create(ui::ButtonType::Custom, {(width - 160) / 2, 180, 160, 40});
    addAddressButton->setTitle("添加新地址");
    addAddressButton->setTitleColor(ui::Color::white());
    addAddressButton->setBackgroundColor(ui::Color::fromRGB255(252, 98, 98));
    addAddressButton->setCornerRadius(2);
    addAddressButton->setTag(2);
    addAddressButton->setAccessibilityIdentifier("addAddressButton");
    addAddressButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto strong = std::static_pointer_cast<ManageAddressViewController>(weak.lock())) {
            strong->addAddressAction();
        }
    });
    addressNonView->addSubview(addAddressButton);
    // Added after the table, so it lies over it and has to be hidden as soon as there is an
    // address to show.
    view()->addSubview(addressNonView);

    // The cached rows show before any reply.
    addressArray.clear();
    if (auto cached = TTCacheUtil::objectsFromFile<KVRAddress>(TTAdressTool::kAddressListCacheFileName)) {
        for (auto& address : *cached) {
            // The same rule as for the server's entries: id 0 counts as no address, so it never
            // enters the list.
            if (address && address->addressID != 0) addressArray.push_back(address);
        }
    }
    showEmptyViewIfNeeded();
    auto stored = TTAdressTool::sharedAdressTool().defaultAddress();
    // 0 stands for no default and matches no row, since the list holds no id 0. It is set before
    // the reload because cellForRow compares each address with it.
    defaultAddressID = stored ? stored->addressID : 0;
    addressTableView->reloadData();
}

void ManageAddressViewController::viewWillAppear(bool animated) {
    TTBaseViewController::viewWillAppear(animated);
    if (addressTableView) addressTableView->setFrame(view()->bounds());
    if (addressNonView) addressNonView->setFrame(view()->bounds());
    // Asked again on every appearance, so the list is also refreshed on coming back from the
    // editor.
    loadAddress();
}

void ManageAddressViewController::showEmptyViewIfNeeded() { addressNonView->setHidden(!addressArray.empty()); }

// Call this once addressArray has its final content: viewDidLoad shows what is written here before
// the server has answered.
void ManageAddressViewController::writeCache() {
    TTCacheUtil::writeObjects(addressArray, TTAdressTool::kAddressListCacheFileName);
}

// Keeps the default pointing at a listed address. With default 7 and a list of 3 and 9, address 3
// becomes the default; with an empty list the default is cleared. A default that is still listed
// is left alone.
void ManageAddressViewController::reconcileDefault() {
    const bool listed = std::any_of(addressArray.begin(), addressArray.end(),
                                    [this](const auto& address) { return address->addressID == defaultAddressID; });
    if (defaultAddressID != 0 && listed) return;
    if (!addressArray.empty()) {
        setDefault(addressArray.front());
    } else {
        TTAdressTool::sharedAdressTool().setDefaultAddress(nullptr);
        defaultAddressID = 0;
    }
}

void ManageAddressViewController::loadAddress() {
    showLoadingView();
    // Each call takes the next number, and only the reply carrying the latest one is used. If call
    // 1 answers after call 2 has started, listTag_ is 2 and reply 1 is dropped, so an old list
    // can't replace a newer one.
    const std::uint64_t tag = ++listTag_;
    // The callbacks hold the controller strongly, so it stays alive until the request has
    // finished.
    auto self = std::static_pointer_cast<ManageAddressViewController>(shared_from_this());
    const std::uint64_t generation = addressUserGeneration();
    APIClient::sharedClient().request(
        TTAdressTool::kListPath, base::Json{{"last_id", "0"}, {"page_size", "1000"}},
        [self, tag, generation](const net::HttpTask*, const base::Json& reply) {
            self->hideLoadingView();
            // A list asked for one user never lands in another user's cache.
            if (tag != self->listTag_ || generation != addressUserGeneration()) return;
            auto response = Response::responseWithDict(reply);
            if (response->code != 1) {
                self->showToast(addressReplyMessage(*response));
                return;
            }
            if (!response->data || !response->data->is_array()) {
                self->showToast(std::string("加载失败，请稍后重试"));
                return;
            }
            // Cleared only after the reply has passed every check; a refused or malformed reply
            // leaves the shown rows as they were.
            self->addressArray.clear();
            for (const auto& entry : *response->data) {
                // Entries that are not addresses (not objects, or without an id) are skipped.
                if (!entry.is_object()) continue;
                auto address = KVRAddress::addressWithDict(entry);
                if (address && address->addressID != 0) self->addressArray.push_back(address);
            }
            self->showEmptyViewIfNeeded();
            // Needs the new list in place, and comes before the reload so that the default mark is
            // drawn on the right row.
            self->reconcileDefault();
            self->writeCache();
            self->addressTableView->reloadData();
        },
        [self](const net::HttpTask*, const net::HttpError&) {
            self->hideLoadingView();
            self->showNetworkNotAvailable();
        });
}

// Changes the stored default and defaultAddressID together; changing only one would leave the mark
// on a row other than the stored default.
void ManageAddressViewController::setDefault(const std::shared_ptr<KVRAddress>& address) {
    if (!address) return;
    TTAdressTool::sharedAdressTool().setDefaultAddress(address);
    defaultAddressID = address->addressID;
    if (addressTableView) addressTableView->reloadData();
}

void ManageAddressViewController::pushEditor(int editorAction, const std::shared_ptr<KVRAddress>& address) {
    auto navigation = navigationController();
    auto storyboard = ui::Storyboard::named(kStoryboardName);
    // A missing storyboard or a screen of another class gives null here, and then nothing is
    // pushed.
    auto editor = std::dynamic_pointer_cast<EditAddressViewController>(
        storyboard ? storyboard->instantiate(kEditorIdentifier) : nullptr);
    if (!navigation || !editor) return;
    // Action and address are set before the push, so the editor has them by the time it is shown.
    editor->action = editorAction;
    editor->address = address;
    navigation->pushViewController(editor, true);
}

void ManageAddressViewController::addAddressAction() { pushEditor(EditAddressViewController::kActionAdd, nullptr); }

void ManageAddressViewController::confirmDeleteAddress(std::int64_t addressID) {
    deleteAddressID = addressID;
    auto alert = ui::AlertView::create("提示", "亲，确定删除该地址吗？", {}, std::string("取消"), {"确定"});
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The closure carries the id itself, not a row, so a list reloaded while the alert is up can't
    // change which address is deleted. If the screen has gone by then, the answer is ignored.
    alert->setClickHandler([weak, addressID](ui::AlertView& shown, int index) {
        auto self = std::static_pointer_cast<ManageAddressViewController>(weak.lock());
        if (self && index != shown.cancelButtonIndex()) self->deleteAddressWithAddressID(addressID);
    });
    alert->show();
}

void ManageAddressViewController::deleteAddressWithAddressID(std::int64_t addressID) {
    showLoadingViewWithMessage(std::string("删除中"));
    auto self = std::static_pointer_cast<ManageAddressViewController>(shared_from_this());
    APIClient::sharedClient().request(
        kDeletePath, base::Json{{"address_id", std::to_string(addressID)}},
        [self, addressID, generation = addressUserGeneration()](const net::HttpTask*, const base::Json& reply) {
            self->hideLoadingView();
            auto response = Response::responseWithDict(reply);
            // Shown for success and refusal alike, ahead of the check that decides whether the
            // list changes.
            self->showToast(addressReplyMessage(*response));
            if (response->code != 1 || generation != addressUserGeneration()) return;
            // The address goes by its id, wherever its row is now.
            auto& list = self->addressArray;
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [addressID](const auto& address) { return address->addressID == addressID; }),
                       list.end());
            self->showEmptyViewIfNeeded();
            // Has to follow the erase, so that the deleted address no longer counts as listed.
            // Deleting default 7 from 3, 7 and 9 makes 3 the default; deleting 9 leaves 7 as it
            // is.
            if (addressID == self->defaultAddressID) self->reconcileDefault();
            self->writeCache();
            self->addressTableView->reloadData();
        },
        [self](const net::HttpTask*, const net::HttpError&) {
            self->hideLoadingView();
            self->showNetworkNotAvailable();
        });
}

int ManageAddressViewController::numberOfRows(ui::TableView&, int) {
    return rowCountForAddressCount(static_cast<std::int64_t>(addressArray.size()));
}

std::shared_ptr<ui::TableViewCell> ManageAddressViewController::cellForRow(ui::TableView& table,
                                                                          const ui::IndexPath& indexPath) {
    // Row 4 is address 2, while row 3 is a spacer. A row past the end of the list also gets a
    // spacer, so the array is never read out of range.
    const auto index = static_cast<std::size_t>(indexPath.row / 2);
    if (indexPath.row % 2 == 1 || indexPath.row < 0 || index >= addressArray.size()) {
        auto spacer = table.dequeueReusableCell("KVRAddressSpacer");
        if (!spacer) spacer = ui::TableViewCell::create(ui::TableViewCellStyle::Default, "KVRAddressSpacer");
        spacer->setBackgroundColor(ui::Color::clear());
        spacer->contentView()->setBackgroundColor(ui::Color::clear());
        return spacer;
    }
    auto cell = std::dynamic_pointer_cast<KVRAddressTableViewCell>(
        table.dequeueReusableCell(KVRAddressTableViewCell::kReuseIdentifier));
    if (!cell) cell = KVRAddressTableViewCell::create();
    const auto& address = addressArray[index];
    // A reused cell still holds what its last row gave it, so the address, default mark and action
    // are set again each time.
    cell->setAddress(address);
    cell->delegate = std::static_pointer_cast<ManageAddressViewController>(shared_from_this());
    cell->setIsDefaultAddress(address->addressID == defaultAddressID);
    cell->setAction(action);
    return cell;
}

std::optional<double> ManageAddressViewController::heightForRow(ui::TableView&, const ui::IndexPath& indexPath) {
    // Uses the same even and odd split as cellForRow and rowCountForAddressCount; the three have
    // to change together.
    return indexPath.row % 2 == 0 ? KVRAddressTableViewCell::kHeight : kSpacerHeight;
}

void ManageAddressViewController::didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) {
    table.deselectRow(indexPath, false);
    if (action != kActionPick || indexPath.row < 0) return;
    const auto index = static_cast<std::size_t>(indexPath.row / 2);
    if (index >= addressArray.size()) return;
    // A copy of the pointer, so the address stays alive even if the listener or the block changes
    // the list.
    auto address = addressArray[index];
    if (auto listener = delegate.lock()) listener->manageAddressViewControllerDidSelectAddress(address);
    if (addressBlock) {
        // Runs a copy, so the block may replace or clear addressBlock while it is running. The
        // delegate and the block are both told when both are set, and the screen closes only
        // afterwards.
        auto block = addressBlock;
        block(address);
    }
    backAction();
}

void ManageAddressViewController::addressTableViewCell(KVRAddressTableViewCell& cell, int command) {
    // Taken from the cell, not worked out from a row, and kept in a local pointer because
    // setDefault reloads the table, which may give the cell another address.
    auto address = cell.address;
    if (!address) return;
    switch (command) {
    case KVRAddressTableViewCell::kCommandDefault:
        setDefault(address);
        break;
    case KVRAddressTableViewCell::kCommandEdit:
        pushEditor(EditAddressViewController::kActionEdit, address);
        break;
    case KVRAddressTableViewCell::kCommandDelete:
        confirmDeleteAddress(address->addressID);
        break;
    default:
        break;
    }
}

// Keeps the table and the empty view over it at the same size when the bounds change; both are
// null until viewDidLoad has made them.
void ManageAddressViewController::viewDidLayoutSubviews() {
    TTBaseViewController::viewDidLayoutSubviews();
    if (addressTableView) addressTableView->setFrame(view()->bounds());
    if (addressNonView) addressNonView->setFrame(view()->bounds());
}
