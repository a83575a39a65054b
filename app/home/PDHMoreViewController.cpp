/*
 * Shows the function list as a two-column grid and opens the detail screen on a tap. viewDidLoad
 * builds the grid, makes this controller its data source and delegate, and then starts the one
 * request. The reply goes through applyReply into dataArray_, which the item count, the cells and
 * the tap handler all read, so an index means the same function in each of them. The list is
 * replaced only there, directly before the grid reloads.
 */
#include "app/home/PDHMoreViewController.h"

#include <nlohmann/json.hpp>

#include "app/api/APIClient.h"
#include "app/api/records/KVRPDHMoreInfo.h"
#include "app/home/KVRPDHDetaileViewController.h"
#include "app/home/PdhMoreCell.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"

void PDHMoreViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    setTitle(kTitle);
    view()->setBackgroundColor(ui::Color::fromRGB255(250, 249, 249));
    setBackBarButtonItem();

    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    // The side insets and the column gap add up to 5 + 5 + 6 = 16, the number sizeForItem
    // subtracts from the screen width; change them together.
    layout->setSectionInset({5, 5, 5, 5});
    layout->setMinimumInteritemSpacing(6);
    layout->setMinimumLineSpacing(6);
    pdhCollectionView_ = ui::CollectionView::create(view()->bounds(), layout);
    pdhCollectionView_->setBackgroundColor(ui::Color::fromRGB255(250, 249, 249));
    pdhCollectionView_->setAlwaysBounceVertical(true);
    pdhCollectionView_->setAccessibilityIdentifier("pdhCollectionView");
    // shared_from_this needs the controller to be owned by a shared_ptr already, so this setup
    // cannot move into a constructor.
    auto self = shared_from_this();
    pdhCollectionView_->setDataSource(std::dynamic_pointer_cast<ui::CollectionViewDataSource>(self));
    pdhCollectionView_->setDelegate(std::dynamic_pointer_cast<ui::CollectionViewDelegate>(self));
    pdhCollectionView_->registerCell(PdhMoreCell::kReuseIdentifier,
                                     [](const std::string&) { return std::make_shared<PdhMoreCell>(); });
    view()->addSubview(pdhCollectionView_);
    // Comes last because applyReply uses the grid without a null check, so the grid must exist
    // before a reply can arrive.
    loadData();
}

void PDHMoreViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    // The function detail hides the bar; this screen shows it again whenever it comes back into view.
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
}

void PDHMoreViewController::viewDidLayoutSubviews() {
    ui::ViewController::viewDidLayoutSubviews();
    // The grid fills the view under the navigation bar, whatever size the view gets.
    if (pdhCollectionView_) pdhCollectionView_->setFrame(view()->bounds());
}

void PDHMoreViewController::setBackBarButtonItem() {
    auto button = ui::Button::create(ui::ButtonType::Custom, {0, 0, 44, 44});
    button->setImage(ui::Image::named("navi_back"), ui::ControlState::Normal);
    button->setImageEdgeInsets({0, 0, 0, 10});
    button->setAccessibilityIdentifier("backButton");
    // The button ends up in this controller's own navigation item, so a strong capture would form
    // a cycle that keeps the controller alive after it is popped.
    std::weak_ptr<ui::ViewController> weak = std::static_pointer_cast<ui::ViewController>(shared_from_this());
    button->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = std::static_pointer_cast<PDHMoreViewController>(weak.lock())) self->backAction();
    });
    // The negative space of 12 points pulls the button towards the screen edge; the image insets
    // then shift the picture inside its 44 x 44 touch area.
    navigationItem()->setLeftBarButtonItems({ui::BarButtonItem::fixedSpace(-12), ui::BarButtonItem::withCustomView(button)});
}

void PDHMoreViewController::backAction() {
    if (auto navigation = navigationController()) navigation->popViewController(true);
}

// Sends an empty object as parameters. The handler holds the controller weakly, so a reply that
// comes after the screen is gone is dropped. The failure handler does nothing and leaves the list
// as it was.
void PDHMoreViewController::loadData() {
    std::weak_ptr<ui::ViewController> weak = std::static_pointer_cast<ui::ViewController>(shared_from_this());
    APIClient::sharedClient().request(
        KVRPDHDetaileViewController::kFunctionListPath, base::Json::object(),
        [weak](const net::HttpTask*, const base::Json& reply) {
            if (auto self = std::static_pointer_cast<PDHMoreViewController>(weak.lock())) self->applyReply(reply);
        },
        [](const net::HttpTask*, const net::HttpError&) {});
}

// Walks reply, "data" and "function", checking the kind at each step. A missing or wrong-typed
// level leaves infos empty, and the grid then reloads with no tiles; entries that are not objects
// are skipped, so an item's index can differ from its place in the reply.
void PDHMoreViewController::applyReply(const base::Json& reply) {
    // The list is read whatever the reply's code; only values of the right kind count.
    std::vector<std::shared_ptr<KVRPDHMoreInfo>> infos;
    const base::Json* data = reply.is_object() ? base::objectForKeyNotNull(reply, "data") : nullptr;
    const base::Json* functions = data && data->is_object() ? base::objectForKeyNotNull(*data, "function") : nullptr;
    if (functions && functions->is_array()) {
        for (const auto& entry : *functions) {
            if (entry.is_object()) infos.push_back(KVRPDHMoreInfo::pdhMoreInfoWithDictionary(entry));
        }
    }
    // The new list must be in place before reloadData, because the grid asks this controller for
    // its count and cells again.
    dataArray_ = std::move(infos);
    pdhCollectionView_->reloadData();
}

int PDHMoreViewController::numberOfItems(ui::CollectionView&, int) { return static_cast<int>(dataArray_.size()); }

std::shared_ptr<ui::CollectionViewCell> PDHMoreViewController::cellForItem(ui::CollectionView& collectionView,
                                                                           const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<PdhMoreCell>(
        collectionView.dequeueReusableCell(PdhMoreCell::kReuseIdentifier, indexPath));
    const auto item = static_cast<std::size_t>(indexPath.item());
    // An index outside the list leaves the cell unfilled instead of reading past the end; a
    // negative one turns into a huge unsigned number and fails the same test.
    if (cell && item < dataArray_.size()) cell->setPdhMoreInfo(dataArray_[item]);
    return cell;
}

// Square tiles, two to a row. On a 320-point screen a side is (320 - 16) * 0.5 = 152, and 5 + 152
// + 6 + 152 + 5 fills the 320 exactly.
std::optional<ui::Size> PDHMoreViewController::sizeForItem(ui::CollectionView&, const ui::IndexPath&) {
    const double w = (ui::Screen::main().size().width - 16) * 0.5;
    return ui::Size{w, w};
}

void PDHMoreViewController::didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) {
    collectionView.deselectItem(indexPath, false);
    const auto item = indexPath.item();
    auto navigation = navigationController();
    // The sign is tested before the cast to unsigned; without a navigation controller there is
    // nothing to push onto.
    if (item < 0 || static_cast<std::size_t>(item) >= dataArray_.size() || !navigation) return;
    // The detail gets the same filtered list the grid shows, so the tapped index needs no
    // translation.
    auto detail = KVRPDHDetaileViewController::initWithIndex(item, dataArray_);
    // Set before the push, since the bar is hidden as part of the push.
    detail->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(detail, true);
}
