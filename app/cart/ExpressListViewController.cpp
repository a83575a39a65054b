/*
 * Shows the parcel timeline of one order under a header with the carrier and waybill number.
 * Loading the view builds the scene, hides the table and sends one request; a usable reply fills
 * info and dataArray, then reveals and reloads the table. The table callbacks read dataArray
 * alone, so it must be replaced before each reload.
 */
#include "app/cart/ExpressListViewController.h"

#include <nlohmann/json.hpp>

#include "app/api/KvrApi.h"
#include "app/api/records/KVRExpressInfo.h"
#include "app/cart/ExpressCell.h"
#include "app/kit/UIColorHelp.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

void ExpressListViewController::viewDidLoad() {
    KVRPageTrackingViewController::viewDidLoad();
    closeOnUserChange(*this);
    buildScene();
    // buildScene has to run first because it creates tableView. The table stays hidden until a
    // usable reply arrives, so a failed request leaves only the bare header labels.
    tableView->setHidden(true);
    loadList();
}

void ExpressListViewController::viewWillAppear(bool animated) {
    KVRPageTrackingViewController::viewWillAppear(animated);
    hiddenBar_.hide(*this);
}

void ExpressListViewController::viewWillDisappear(bool animated) {
    KVRPageTrackingViewController::viewWillDisappear(animated);
    // Pairs with the hide call in viewWillAppear, on the same hiddenBar_ object.
    hiddenBar_.leave(*this);
}

void ExpressListViewController::buildScene() {
    const auto screen = ui::Screen::main().size();
    const double W = screen.width;
    auto root = view();
    root->setBackgroundColor(ui::Color::fromRGB255(245, 245, 245));
    auto bar = ui::View::create({0, 0, W, kTopBarHeight});
    bar->setBackgroundColor(ui::Color::white());
    root->addSubview(bar);
    auto back = ui::Button::create(ui::ButtonType::Custom, {0, 20, 44, 44});
    back->setImage(ui::Image::named("navi_back"));
    back->setAccessibilityIdentifier("backButton");
    // The button is held by this controller's own view, so a strong capture in its action would
    // form a cycle and keep the controller alive.
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    back->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<ExpressListViewController>(weakSelf.lock())) self->backButtonClicked();
    });
    bar->addSubview(back);
    auto title = ui::Label::create({60, 20, W - 120, 44});
    title->setText(std::string(kTitle));
    title->setFont(ui::Font::systemFont(17));
    title->setTextAlignment(ui::TextAlignment::Center);
    bar->addSubview(title);

    auto header = ui::View::create({0, kTopBarHeight + 10, W, kHeaderHeight});
    header->setBackgroundColor(ui::Color::white());
    companyLabel = ui::Label::create({15, 8, W - 30, 26});
    companyLabel->setFont(ui::Font::systemFont(14));
    companyLabel->setText(std::string("快递公司:"));
    companyLabel->setAccessibilityIdentifier("companyLabel");
    header->addSubview(companyLabel);
    orderNoLabel = ui::Label::create({15, 36, W - 30, 26});
    orderNoLabel->setFont(ui::Font::systemFont(14));
    orderNoLabel->setText(std::string("物流单号:"));
    orderNoLabel->setAccessibilityIdentifier("orderNoLabel");
    header->addSubview(orderNoLabel);
    root->addSubview(header);

    // The two 10-point gaps are the one above the header and the one below it. The first repeats
    // the offset in the header's frame, so the two must change together.
    const double tableTop = kTopBarHeight + 10 + kHeaderHeight + 10;
    tableView = ui::TableView::create({0, tableTop, W, screen.height - tableTop});
    tableView->setAccessibilityIdentifier("tableView");
    tableView->setBackgroundColor(ui::Color::white());
    tableView->setAllowsSelection(false);
    tableView->registerCell(ExpressCell::kReuseIdentifier,
                            [](const std::string&) { return std::make_shared<ExpressCell>(); });
    tableView->setTableFooterView(ui::View::create());
    root->addSubview(tableView);
    // The table receives weak pointers and so does not own the controller. They can only be made
    // while a shared_ptr owns it, which is why the scene is built after construction and not in
    // the constructor.
    if (auto self = std::dynamic_pointer_cast<ExpressListViewController>(weakSelf.lock())) {
        tableView->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
        tableView->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    }
}

// The reply handler holds the controller weakly, so leaving the screen before the answer arrives
// does not prolong its life. Without an orderNo, a null JSON value is sent in its place.
void ExpressListViewController::loadList() {
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    KvrApi::sharedKvrApi().getLogisticListWithOrderNo(
        orderNo ? base::Json(*orderNo) : base::Json(),
        [weakSelf](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = std::dynamic_pointer_cast<ExpressListViewController>(weakSelf.lock());
            // A vanished controller, an error, or data that is not an object ends here before
            // anything is changed.
            if (!self || error || !data || !data->is_object()) return;
            self->info = KVRExpressInfo::expressInfoWithDictionary(*data);
            // Entries that are not objects are left out; "infos" of another kind gives an empty timeline.
            base::Json entries = base::Json::array();
            // Keeping only objects means cellForRow can pass any element straight to
            // setCellWithDict. For example, [{"info": "a"}, null, 3] yields one row.
            if (const base::Json* infos = base::objectForKeyNotNull(*data, "infos"); infos && infos->is_array()) {
                for (const auto& entry : *infos) {
                    if (entry.is_object()) entries.push_back(entry);
                }
            }
            self->dataArray = std::move(entries);
            self->tableView->setHidden(false);
            // These references point into self->info, so info must not be replaced until both
            // labels are set.
            const auto& company = self->info->company;
            const auto& waybill = self->info->logistic_no;
            // A missing company and an empty one both show kNoInformation; the waybill number
            // follows the same rule.
            self->companyLabel->setText(std::string("快递公司:") +
                                        (company && !company->empty() ? *company : std::string(kNoInformation)));
            self->orderNoLabel->setText(std::string("物流单号:") +
                                        (waybill && !waybill->empty() ? *waybill : std::string(kNoInformation)));
            self->tableView->reloadData();
        });
}

void ExpressListViewController::backButtonClicked() {
    // Does nothing when the controller is not inside a navigation controller.
    if (auto navigation = navigationController()) navigation->popViewController(true);
}

// Chooses a row's look from its place, so that the line starts at the first dot and stops at the
// last. With three rows, row 0 is red with no line above, row 1 is grey with both lines, and row 2
// is grey with no line below.
ExpressListViewController::RowLook ExpressListViewController::rowLook(int row, int count) {
    if (row == 0) return {"#383131", "express_circle_red", true, false};
    if (row == count - 1) return {"#868686", "express_circle_grey", false, true};
    return {"#868686", "express_circle_grey", false, false};
}

int ExpressListViewController::numberOfRows(ui::TableView&, int) { return static_cast<int>(dataArray.size()); }

// The connectors in ExpressCell are drawn for exactly this height; another value would break the
// line between rows or make it overlap.
std::optional<double> ExpressListViewController::heightForRow(ui::TableView&, const ui::IndexPath&) {
    return ExpressCell::kHeight;
}

std::shared_ptr<ui::TableViewCell> ExpressListViewController::cellForRow(ui::TableView& table,
                                                                         const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<ExpressCell>(table.dequeueReusableCell(ExpressCell::kReuseIdentifier));
    // Covers a dequeue that gives no cell or one of another type.
    if (!cell) cell = std::make_shared<ExpressCell>();
    const int count = static_cast<int>(dataArray.size());
    // A row outside the current data gets a cell without content instead of an index past the end
    // of the array.
    if (indexPath.row < 0 || indexPath.row >= count) return cell;
    cell->setCellWithDict(dataArray[static_cast<std::size_t>(indexPath.row)], indexPath.row);
    // All four properties are set for every row, because a reused cell may still carry the look of
    // a first or last row.
    const auto look = rowLook(indexPath.row, count);
    cell->contentLabel->setTextColor(UIColorHelp::colorFromHexString(look.textColour));
    cell->redCircle->setImage(ui::Image::named(look.dotImage));
    cell->shortLine->setHidden(look.shortLineHidden);
    cell->longLine->setHidden(look.longLineHidden);
    return cell;
}
