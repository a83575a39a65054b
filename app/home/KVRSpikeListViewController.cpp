/*
 * Fetches the flash-sale items on load and feeds them to a table from one shared array, dataArr_.
 * viewDidLoad starts the request and then builds the table, so either may be ready first:
 * applyReply fills the array and initUI reloads the table if the array is already there. Taps on a
 * row and on a row's button both end in openProductAt, which looks the product up by row index.
 * Ids pass through spikeIdText wherever they enter or are compared, so the wanted id, the rows'
 * ids and the opened product's id share one text form.
 */
#include "app/home/KVRSpikeListViewController.h"

#include <nlohmann/json.hpp>

#include "app/api/KVRAPIs.h"
#include "app/home/HomePageNavBar.h"
#include "app/home/HomeReplyValues.h"
#include "app/home/SpikeListCell.h"
#include "app/kit/UIViewControllerLoading.h"
#include "app/product/KVRProductDetailViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"

namespace {

// An id as canonical decimal text ("0042" and 42 are the same product); nothing for anything but a number or a
// text of digits.
std::optional<std::string> spikeIdText(const base::Json* value) {
    if (!homereply::idText(value)) return std::nullopt;
    return std::to_string(homereply::idNumber(value));
}

} // namespace

// An unusable id clears one set earlier, since the result is stored even when it is empty.
void KVRSpikeListViewController::setMainSpikeProId(const base::Json& productId) { spikerId_ = spikeIdText(&productId); }

void KVRSpikeListViewController::setHomeRouteValue(const std::string& setter, const std::string& value) {
    // The route's text is wrapped as a JSON string so that it goes through the same digit check as
    // an id given directly; other setter names are ignored.
    if (setter == "setMainSpikeProId") setMainSpikeProId(base::Json(value));
}

void KVRSpikeListViewController::viewDidLoad() {
    KVRPageTrackingViewController::viewDidLoad();
    loadSpikeData();
    initUI();
}

void KVRSpikeListViewController::viewWillAppear(bool animated) {
    KVRPageTrackingViewController::viewWillAppear(animated);
    hiddenBar_.hide(*this);
}

void KVRSpikeListViewController::viewWillDisappear(bool animated) {
    KVRPageTrackingViewController::viewWillDisappear(animated);
    hiddenBar_.leave(*this);
}

void KVRSpikeListViewController::initUI() {
    const ui::Size screen = ui::Screen::main().size();
    navBar_ = addHomePageNavBar(*this, kTitle, &KVRSpikeListViewController::backBtnPress);

    // The top 64 points stay free, and the height is cut by the same amount so the table ends at
    // the screen's bottom edge: on a screen 568 high it is 504 high.
    spikeTableView_ = ui::TableView::create({0, 64, screen.width, screen.height - 64});
    spikeTableView_->setShowsVerticalScrollIndicator(false);
    spikeTableView_->setShowsHorizontalScrollIndicator(false);
    spikeTableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    spikeTableView_->setBackgroundColor(ui::Color::white());
    spikeTableView_->setAccessibilityIdentifier("spikeTableView");
    // The controller must already be owned by a shared_ptr here. The casts are dynamic because the
    // table interfaces are separate bases of this class, which a static cast from the view
    // controller base cannot reach.
    auto self = shared_from_this();
    spikeTableView_->setDataSource(std::dynamic_pointer_cast<ui::TableViewDataSource>(self));
    spikeTableView_->setDelegate(std::dynamic_pointer_cast<ui::TableViewDelegate>(self));
    view()->addSubview(spikeTableView_);
    // A reply that came before the table existed is shown now.
    if (dataArr_) spikeTableView_->reloadData();
}

void KVRSpikeListViewController::backBtnPress() {
    if (auto navigation = navigationController()) navigation->popViewController(true);
}

void KVRSpikeListViewController::loadSpikeData() {
    UIViewControllerLoading::showLoadingHUDWithText(*this, "");
    // The callback holds a weak reference, so a pending request does not keep a closed screen
    // alive; a reply that arrives after the screen is gone is dropped.
    std::weak_ptr<ui::ViewController> weak = std::static_pointer_cast<ui::ViewController>(shared_from_this());
    KVRAPIs::sharedKVRAPIs().getSpikerListWithParameters(
        base::Json::object(), [weak](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = std::static_pointer_cast<KVRSpikeListViewController>(weak.lock());
            if (!self) return;
            self->applyReply(data ? std::optional<base::Json>(*data) : std::nullopt,
                             error && error->isTransport());
        });
}

// Marks the screen as answered for failures too. Without a JSON object it shows a message, the
// network text for a transport error and the general one otherwise, and leaves dataArr_ as it was.
void KVRSpikeListViewController::applyReply(const std::optional<base::Json>& data, bool transportFailure) {
    answered_ = true;
    UIViewControllerLoading::hideAllHUD(*this);
    if (!data || !data->is_object()) {
        UIViewControllerLoading::showHUDWithText(*this, transportFailure ? kNetworkFailureText : kLoadFailureText);
        return;
    }
    dataArr_ = homereply::objects(homereply::member(&*data, "spike"));
    if (!spikeTableView_) return;
    spikeTableView_->reloadData();
    // Scrolling comes after the reload because the target row has to exist in the table first.
    if (!spikerId_) return;
    for (std::size_t row = 0; row < dataArr_->size(); ++row) {
        // spikerId_ holds a value at this point, so an item without a usable id, which yields
        // nothing, cannot match it.
        if (spikeIdText(homereply::member(&(*dataArr_)[row], "product_id")) == spikerId_) {
            spikeTableView_->scrollToRow(ui::IndexPath::forRow(static_cast<int>(row), 0),
                                         ui::TableViewScrollPosition::Top, true);
            break;
        }
    }
}

int KVRSpikeListViewController::numberOfRows(ui::TableView&, int) {
    return dataArr_ ? static_cast<int>(dataArr_->size()) : 0;
}

std::optional<double> KVRSpikeListViewController::heightForRow(ui::TableView&, const ui::IndexPath&) {
    // The row height is 125 on a screen 320 wide and grows in proportion to the width: at 375 it
    // is 125 * 375 / 320, about 146.5.
    return 125 * ui::Screen::main().size().width / 320;
}

std::shared_ptr<ui::TableViewCell> KVRSpikeListViewController::cellForRow(ui::TableView& tableView,
                                                                          const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<SpikeListCell>(tableView.dequeueReusableCell(SpikeListCell::kReuseIdentifier));
    // The button's action is added just once, when the cell is made, so reuse does not stack up
    // handlers that would open the product several times. The handler reads the tag at the time of
    // the tap instead of capturing a row.
    if (!cell) {
        cell = std::make_shared<SpikeListCell>();
        cell->initUI();
        std::weak_ptr<ui::ViewController> weak = std::static_pointer_cast<ui::ViewController>(shared_from_this());
        cell->spikeBtn()->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control& button) {
            auto self = std::static_pointer_cast<KVRSpikeListViewController>(weak.lock());
            if (self && button.tag() >= 0) self->openProductAt(static_cast<std::size_t>(button.tag()));
        });
    }
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (dataArr_ && row < dataArr_->size()) cell->loadSpikeCellData((*dataArr_)[row]);
    // A reused cell still carries the tag of its former row, so the tag is set on every pass;
    // otherwise its button would open the wrong product.
    cell->spikeBtn()->setTag(indexPath.row);
    return cell;
}

void KVRSpikeListViewController::didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    tableView.deselectRow(indexPath, false);
    if (indexPath.row >= 0) openProductAt(static_cast<std::size_t>(indexPath.row));
}

// Does nothing when no data has come, the row is out of range, the item has no usable id or there
// is no navigation controller. The id is passed on in its normalised form, so "0042" opens product
// "42".
void KVRSpikeListViewController::openProductAt(std::size_t row) {
    if (!dataArr_ || row >= dataArr_->size()) return;
    const auto id = spikeIdText(homereply::member(&(*dataArr_)[row], "product_id"));
    auto navigation = navigationController();
    if (!id || !navigation) return;
    auto detail = std::make_shared<KVRProductDetailViewController>();
    detail->setProID(*id);
    navigation->pushViewController(detail, true);
}
