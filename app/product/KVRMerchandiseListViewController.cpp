/*
 * Lists the accessory goods under a top bar of its own and opens a product page for the tapped
 * row. The bar and table are built before the request goes out, because the reply reloads the
 * table. A good reply replaces the stored array, from which row count, cell contents and taps are
 * all served. The product page comes from a factory registered from outside and shared by every
 * instance of this screen.
 */
#include "app/product/KVRMerchandiseListViewController.h"

#include <nlohmann/json.hpp>

#include "app/account/KVREasyNavBar.h"
#include "app/api/KVRAPIs.h"
#include "app/api/records/RecordReading.h"
#include "app/product/MerchandiseListCell.h"
#include "app/kit/UIViewControllerLoading.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

namespace {

// A static inside a function is built on first use, so the factory can be registered at any time,
// even while other files' globals are being initialised. It starts empty, which `didSelectRow`
// tests before calling it.
KVRMerchandiseListViewController::ProductPageFactory& productPageFactory() {
    static KVRMerchandiseListViewController::ProductPageFactory factory;
    return factory;
}

} // namespace

void KVRMerchandiseListViewController::setProductPageFactory(ProductPageFactory factory) {
    productPageFactory() = std::move(factory);
}

// The array exists from the start, so the table methods and `dataArr` can dereference it without a
// null test.
KVRMerchandiseListViewController::KVRMerchandiseListViewController()
    : dataArr_(std::make_unique<base::Json>(base::Json::array())) {}

// Defined here, where the full JSON type is included, because a unique_ptr needs the complete type
// to delete its object.
KVRMerchandiseListViewController::~KVRMerchandiseListViewController() = default;

void KVRMerchandiseListViewController::viewDidLoad() {
    KVRPageTrackingViewController::viewDidLoad();
    initUI();
    loadMerchandiseListData();
}

void KVRMerchandiseListViewController::viewWillAppear(bool animated) {
    KVRPageTrackingViewController::viewWillAppear(animated);
    // Paired with `leave` in `viewWillDisappear` on the same `hiddenBar_`; keep the two calls
    // together.
    hiddenBar_.hide(*this);
}

void KVRMerchandiseListViewController::viewWillDisappear(bool animated) {
    KVRPageTrackingViewController::viewWillDisappear(animated);
    hiddenBar_.leave(*this);
}

void KVRMerchandiseListViewController::initUI() {
    const double W = ui::Screen::main().size().width;
    const double H = ui::Screen::main().size().height;
    view()->setBackgroundColor(ui::Color::white());

    navBar_ = std::make_shared<KVREasyNavBar>();
    navBar_->tittleLable()->setText(kTitle);
    // The screen owns the bar and the bar its button, so a strong capture in the button's action
    // would form a cycle and the screen would never be freed.
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    navBar_->backBtn()->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control&) {
        if (auto self = std::static_pointer_cast<KVRMerchandiseListViewController>(weakSelf.lock())) {
            self->backBtnPress();
        }
    });
    view()->addSubview(navBar_);

    // The height sets aside 64 points for the bar, so the table ends at the screen's bottom as
    // long as the bar ends at 64: with H 667, 64 + 603 = 667.
    merchandiseTableView_ = ui::TableView::create({0, navBar_->frame().maxY(), W, H - 44 - 20});
    merchandiseTableView_->setBackgroundColor(ui::Color::white());
    merchandiseTableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    merchandiseTableView_->setAccessibilityIdentifier("merchandiseTableView");
    // The table holds its data source weakly: only a screen owned by a shared pointer can be it.
    if (auto self = std::static_pointer_cast<KVRMerchandiseListViewController>(weak_from_this().lock())) {
        merchandiseTableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
        merchandiseTableView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    }
    view()->addSubview(merchandiseTableView_);
}

const std::shared_ptr<ui::Button>& KVRMerchandiseListViewController::backBtn() const { return navBar_->backBtn(); }

void KVRMerchandiseListViewController::backBtnPress() {
    if (auto navigation = navigationController()) navigation->popViewController(true);
}

// Each call sends a new request, and a good reply replaces the whole array instead of adding to
// it.
void KVRMerchandiseListViewController::loadMerchandiseListData() {
    UIViewControllerLoading::showLoadingHUDWithText(*this, "");
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    KVRAPIs::sharedKVRAPIs().getMerchandiseListWithParameters(
        base::Json::object(), [weakSelf](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            // The reply can arrive after the screen has been popped and freed; the lock then fails
            // and the reply is dropped. While it succeeds, the pointer keeps the screen alive to
            // the end of the callback.
            auto self = std::static_pointer_cast<KVRMerchandiseListViewController>(weakSelf.lock());
            if (!self) return;
            // Runs ahead of the branches, so every outcome takes the loading overlay down and a
            // failure text is put up only after that.
            UIViewControllerLoading::hideAllHUD(*self);
            // A reply whose data is not an object (null included) brings no list: the failure path.
            if (data && data->is_object()) {
                // An object without a "merchandises" array counts as a success with no goods: the
                // table is emptied and no message appears.
                const base::Json* list = api::arrayForKey(*data, "merchandises");
                *self->dataArr_ = list ? *list : base::Json::array();
                self->merchandiseTableView_->reloadData();
            } else if (error) {
                UIViewControllerLoading::showHUDWithText(*self, "网络异常，请检查网络后重试");
            } else {
                // Reached when there is neither an object nor an error. Both failure branches
                // leave the stored goods as they were.
                UIViewControllerLoading::showHUDWithText(*self, "加载失败，请稍后重试");
            }
        });
}

std::optional<std::string> KVRMerchandiseListViewController::productIdText(const base::Json& goods) {
    return api::readScalarText(goods, "merchandise_id");
}

int KVRMerchandiseListViewController::numberOfRows(ui::TableView&, int) { return static_cast<int>(dataArr_->size()); }

std::optional<double> KVRMerchandiseListViewController::heightForRow(ui::TableView&, const ui::IndexPath&) {
    return MerchandiseListCell::kRowHeight;
}

std::shared_ptr<ui::TableViewCell> KVRMerchandiseListViewController::cellForRow(ui::TableView& tableView,
                                                                               const ui::IndexPath& indexPath) {
    auto cell =
        std::dynamic_pointer_cast<MerchandiseListCell>(tableView.dequeueReusableCell(MerchandiseListCell::kReuseIdentifier));
    // The queue has nothing to give back at first, so a cell is made under the same identifier,
    // which lets it be reused later.
    if (!cell) cell = MerchandiseListCell::create(ui::TableViewCellStyle::Default, MerchandiseListCell::kReuseIdentifier);
    auto row = static_cast<std::size_t>(indexPath.row);
    // A row past the end of the array still returns a cell, only without loading data into it.
    if (row < dataArr_->size()) cell->loadDataWithDict((*dataArr_)[row]);
    return cell;
}

void KVRMerchandiseListViewController::didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    // Done before the checks below, so the row does not stay highlighted when the tap opens
    // nothing.
    tableView.deselectRow(indexPath, false);
    auto row = static_cast<std::size_t>(indexPath.row);
    if (row >= dataArr_->size()) return;
    auto proID = productIdText((*dataArr_)[row]);
    // A goods entry without an id names no product to open.
    if (!proID || !productPageFactory()) return;
    // An entry with "merchandise_id" 42 passes the text "42" to the factory. If the factory
    // returns null or the screen has no navigation controller, the tap ends here.
    auto page = productPageFactory()(*proID);
    auto navigation = navigationController();
    if (page && navigation) navigation->pushViewController(page, true);
}
