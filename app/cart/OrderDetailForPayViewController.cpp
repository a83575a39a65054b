/*
 * Runs one order's page, waiting for payment or for receipt according to type, from which the user
 * can cancel, pay, contact service or follow the delivery. viewDidLoad builds the views, applies
 * the mode's measures and requests the detail; applyDetail then stores the reply and fills the
 * page from it. The record, the products, the price rows and the amount to pay are shared by the
 * table, the goods grid, the chat card and the pay screen. Cancelling, paying and tracking do
 * nothing until the record has arrived. Callbacks hold the page weakly, so a reply after it is
 * gone is dropped.
 */
#include "app/cart/OrderDetailForPayViewController.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "app/api/KVRAPIs.h"
#include "app/api/KvrApi.h"
#include "app/api/records/KVROrderDetailInfo.h"
#include "app/cart/Cart3PayViewController.h"
#include "app/cart/ExpressListViewController.h"
#include "app/cart/KVROrderAmount.h"
#include "app/cart/OrderDetailPriceCell.h"
#include "app/cart/OrderDetailProductCell.h"
#include "app/chat/TTInstantMessage.h"
#include "app/kit/DateHelp.h"
#include "app/kit/UIColorHelp.h"
#include "app/kit/UIViewControllerLoading.h"
#include "platform/base/Dispatch.h"
#include "platform/base/ValueReading.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"

namespace {

std::shared_ptr<ui::Label> orderDetailLabel(const char* identifier, double size, const ui::Color& colour) {
    auto label = ui::Label::create();
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(colour);
    label->setAccessibilityIdentifier(identifier);
    return label;
}

// A filled button has white text on red and no border, any other has red text on white with a
// one-point border. The font set here also decides the width of the action bar's buttons, because
// layoutActionBar measures their title labels.
std::shared_ptr<ui::Button> orderDetailButton(const char* identifier, const char* title, bool filled) {
    auto button = ui::Button::create(ui::ButtonType::Custom);
    button->setTitle(std::string(title));
    button->titleLabel()->setFont(ui::Font::systemFont(14));
    const auto red = ui::Color::fromRGB255(221, 39, 39);
    button->setTitleColor(filled ? ui::Color::white() : red);
    button->setBackgroundColor(filled ? red : ui::Color::white());
    button->setBorderWidth(filled ? 0 : 1);
    button->setBorderColor(red);
    button->setCornerRadius(2);
    button->setClipsToBounds(true);
    button->setAccessibilityIdentifier(identifier);
    return button;
}

// The colour is built on the first call and lives until the program ends, so the returned
// reference stays valid for callers that keep it.
const ui::Color& orderDetailDark() {
    static const ui::Color dark = ui::Color::fromRGB255(56, 49, 49);
    return dark;
}

// "yyyy-MM-dd HH:mm:ss" of a time stamp text; nothing gives the empty text.
std::string orderDetailTime(const std::optional<std::string>& milliseconds) {
    // Absent and empty texts are both caught here, so the formatter is not asked to turn an empty
    // text into a date.
    return milliseconds && !milliseconds->empty() ? DateHelp::getFormateDateToSecond(base::Json(*milliseconds))
                                                  : std::string();
}

} // namespace

void OrderDetailForPayViewController::viewDidLoad() {
    KVRPageTrackingViewController::viewDidLoad();
    closeOnUserChange(*this);
    // The order of these steps matters: buildScene creates the views that the later steps touch,
    // and applyMode sets the measures that layoutHeader reads.
    buildScene();
    // The table and the action bar stay hidden until applyDetail shows them. After a failed load
    // only the page's own top bar is left, without empty price rows or buttons that have no order
    // to act on.
    tableView->setHidden(true);
    footerView->setHidden(true);
    applyMode();
    layoutHeader();
    loadDetail();
}

void OrderDetailForPayViewController::viewWillAppear(bool animated) {
    KVRPageTrackingViewController::viewWillAppear(animated);
    // The page draws its own top bar, so hiddenBar_ is told on each appearance and again in
    // viewWillDisappear; the two calls belong together.
    hiddenBar_.hide(*this);
}

void OrderDetailForPayViewController::viewWillDisappear(bool animated) {
    KVRPageTrackingViewController::viewWillDisappear(animated);
    hiddenBar_.leave(*this);
}

void OrderDetailForPayViewController::buildScene() {
    const auto screen = ui::Screen::main().size();
    const double W = screen.width;
    auto root = view();
    root->setBackgroundColor(ui::Color::fromRGB255(245, 245, 245));
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    // Connects a button to a member function. The button belongs to the page's own views, so a
    // strong capture would form a cycle that keeps the page alive; the weak pointer is locked on
    // each tap, and the cast is needed because it points to the base class.
    auto wire = [weakSelf](const std::shared_ptr<ui::Button>& button, void (OrderDetailForPayViewController::*action)()) {
        button->addAction(ui::ControlEvent::TouchUpInside, [weakSelf, action](ui::Control&) {
            if (auto self = std::dynamic_pointer_cast<OrderDetailForPayViewController>(weakSelf.lock())) {
                ((*self).*action)();
            }
        });
    };

    // Top bar.
    auto bar = ui::View::create({0, 0, W, kTopBarHeight});
    bar->setBackgroundColor(ui::Color::white());
    root->addSubview(bar);
    auto back = ui::Button::create(ui::ButtonType::Custom, {0, 20, 44, 44});
    back->setImage(ui::Image::named("navi_back"));
    back->setAccessibilityIdentifier("backButton");
    wire(back, &OrderDetailForPayViewController::backButtonClicked);
    bar->addSubview(back);
    titleLabel = orderDetailLabel("titleLabel", 17, orderDetailDark());
    titleLabel->setFrame({60, 20, W - 120, 44});
    titleLabel->setTextAlignment(ui::TextAlignment::Center);
    bar->addSubview(titleLabel);

    // Header: number, latest scan, recipient, merchant, goods, payment method, order time.
    headerView = ui::View::create({0, 0, W, 367});
    headerView->setBackgroundColor(ui::Color::white());
    orderIdLabel = orderDetailLabel("orderIdLabel", 14, orderDetailDark());
    headerView->addSubview(orderIdLabel);
    deliveryInfoView = ui::View::create();
    deliveryInfoView->setAccessibilityIdentifier("deliveryInfoView");
    deliveryInfoView->setBackgroundColor(ui::Color::fromRGB255(250, 250, 250));
    deliveryInfoLabel = orderDetailLabel("deliveryInfoLabel", 14, ui::Color::fromRGB255(0, 160, 80));
    deliveryInfoLabel->setFrame({15, 6, W - 45, 30});
    deliveryInfoView->addSubview(deliveryInfoLabel);
    deliveryTimeLabel = orderDetailLabel("deliveryTimeLabel", 12, ui::Color::fromRGB255(134, 134, 134));
    deliveryTimeLabel->setFrame({15, 34, W - 45, 22});
    deliveryInfoView->addSubview(deliveryTimeLabel);
    // Added after the two labels and as large as the 62-point strip, so that a tap anywhere on the
    // strip opens the tracking page.
    auto deliveryButton = ui::Button::create(ui::ButtonType::Custom, {0, 0, W, 62});
    deliveryButton->setAccessibilityIdentifier("deliveryInfoButton");
    wire(deliveryButton, &OrderDetailForPayViewController::deliveryInfoButtonClicked);
    deliveryInfoView->addSubview(deliveryButton);
    headerView->addSubview(deliveryInfoView);
    nameLabel = orderDetailLabel("nameLabel", 14, orderDetailDark());
    headerView->addSubview(nameLabel);
    phoneNumberLabel = orderDetailLabel("phoneNumberLabel", 14, orderDetailDark());
    phoneNumberLabel->setTextAlignment(ui::TextAlignment::Right);
    headerView->addSubview(phoneNumberLabel);
    addressLabel = orderDetailLabel("addressLabel", 13, ui::Color::fromRGB255(134, 134, 134));
    addressLabel->setNumberOfLines(2);
    headerView->addSubview(addressLabel);
    merchantLabel = orderDetailLabel("merchantLabel", 14, orderDetailDark());
    merchantLabel->setText(std::string("Kelvora"));
    headerView->addSubview(merchantLabel);
    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    // Items as wide as the screen, with no spacing between them, make the grid exactly one row per
    // product. layoutHeader relies on this when it takes the product count times kGoodsRowHeight
    // as the grid's height.
    layout->setItemSize({W, kGoodsRowHeight});
    layout->setMinimumLineSpacing(0);
    layout->setMinimumInteritemSpacing(0);
    collectionView = ui::CollectionView::create({0, 0, W, 0}, layout);
    collectionView->setAccessibilityIdentifier("collectionView");
    collectionView->setBackgroundColor(ui::Color::white());
    // The grid gets its full height inside the table's header, so it moves with the table and
    // needs no scrolling of its own.
    collectionView->setScrollEnabled(false);
    collectionView->registerCell(OrderDetailProductCell::kReuseIdentifier,
                                 [](const std::string&) { return std::make_shared<OrderDetailProductCell>(); });
    headerView->addSubview(collectionView);
    auto payCaption = orderDetailLabel("payCaption", 14, orderDetailDark());
    payCaption->setText(std::string("支付方式"));
    // The caption has no member of its own; layoutHeader finds it by this tag to move it below the
    // goods, so the two numbers must stay equal.
    payCaption->setTag(501);
    headerView->addSubview(payCaption);
    payMethodLabel = orderDetailLabel("payMethodLabel", 14, orderDetailDark());
    payMethodLabel->setTextAlignment(ui::TextAlignment::Right);
    headerView->addSubview(payMethodLabel);
    orderTimeLabel = orderDetailLabel("orderTimeLabel", 13, ui::Color::fromRGB255(134, 134, 134));
    headerView->addSubview(orderTimeLabel);

    // Price lines, with the header on top.
    tableView = ui::TableView::create({0, kTopBarHeight, W, screen.height - kTopBarHeight - kFooterHeight});
    tableView->setAccessibilityIdentifier("tableView");
    tableView->setBackgroundColor(ui::Color::fromRGB255(245, 245, 245));
    tableView->registerCell(OrderDetailPriceCell::kReuseIdentifier,
                            [](const std::string&) { return std::make_shared<OrderDetailPriceCell>(); });
    tableView->setTableFooterView(ui::View::create());
    root->addSubview(tableView);

    // Action bar.
    footerView = ui::View::create({0, screen.height - kFooterHeight, W, kFooterHeight});
    footerView->setBackgroundColor(ui::Color::white());
    footerView->setAccessibilityIdentifier("footerView");
    totalCaptionLabel = orderDetailLabel("totalCaption", 14, orderDetailDark());
    totalCaptionLabel->setText(std::string("实付款："));
    footerView->addSubview(totalCaptionLabel);
    totalPriceLabel = orderDetailLabel("totalPriceLabel", 15, ui::Color::fromRGB255(221, 39, 39));
    footerView->addSubview(totalPriceLabel);
    serviceButton = orderDetailButton("contactCustomerService", "联系客服", false);
    wire(serviceButton, &OrderDetailForPayViewController::contactCustomerService);
    footerView->addSubview(serviceButton);
    canclePayButton = orderDetailButton("canclePayButton", "取消订单", false);
    wire(canclePayButton, &OrderDetailForPayViewController::cancelPayButtonClicked);
    footerView->addSubview(canclePayButton);
    payButton = orderDetailButton("payButton", "去付款", true);
    wire(payButton, &OrderDetailForPayViewController::payButtonClicked);
    footerView->addSubview(payButton);
    root->addSubview(footerView);

    // Cancel confirmation.
    maskView = ui::View::create({0, 0, W, screen.height});
    maskView->setBackgroundColor(ui::Color::black().withAlpha(0.4));
    maskView->setAccessibilityIdentifier("maskView");
    // The backdrop goes in before the question box, so it lies behind it: a tap outside the box
    // closes the mask, while the box's buttons get their own taps.
    auto backdrop = ui::Button::create(ui::ButtonType::Custom, {0, 0, W, screen.height});
    backdrop->setAccessibilityIdentifier("maskButton");
    wire(backdrop, &OrderDetailForPayViewController::maskButtonClicked);
    maskView->addSubview(backdrop);
    contentView = ui::View::create({30, screen.height / 2 - 70, W - 60, 140});
    contentView->setBackgroundColor(ui::Color::white());
    contentView->setCornerRadius(4);
    auto question = orderDetailLabel("maskQuestion", 15, orderDetailDark());
    question->setText(std::string("确定要取消该订单吗？"));
    question->setTextAlignment(ui::TextAlignment::Center);
    question->setFrame({0, 20, W - 60, 40});
    contentView->addSubview(question);
    cancelButton = orderDetailButton("cancelButton", "取消订单", false);
    // On a screen 375 wide the box is 315 wide and each button is 127.5: this one spans 20 to
    // 147.5 and the next 167.5 to 295, which leaves 20 points at the sides and between them.
    cancelButton->setFrame({20, 80, (W - 60 - 60) / 2, 36});
    wire(cancelButton, &OrderDetailForPayViewController::cancelButtonClicked);
    contentView->addSubview(cancelButton);
    // This button keeps the order and only closes the mask; the request to cancel is sent by
    // cancelButton beside it.
    sureButton = orderDetailButton("sureButton", "再想想", true);
    sureButton->setFrame({40 + (W - 60 - 60) / 2, 80, (W - 60 - 60) / 2, 36});
    wire(sureButton, &OrderDetailForPayViewController::sureButtonClicked);
    contentView->addSubview(sureButton);
    maskView->addSubview(contentView);
    maskView->setAlpha(0);
    maskView->setHidden(true);
    // The mask is added last so that it covers the top bar, the table and the action bar while the
    // question is open.
    root->addSubview(maskView);

    // The table and the grid get weak references to the page that owns them, so no ownership cycle
    // arises. The lock needs the page to be held by a shared pointer already, which is why this
    // happens while the view loads and not in a constructor.
    if (auto self = std::dynamic_pointer_cast<OrderDetailForPayViewController>(weakSelf.lock())) {
        tableView->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
        tableView->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
        collectionView->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(self));
        collectionView->setDelegate(std::weak_ptr<ui::CollectionViewDelegate>(self));
    }
}

// Sets the title, the visible parts and the measures for the two modes. The receipt header is 96
// points higher (463 against 367): 62 for the delivery strip, which addressTop moves the address
// below, and 34 from payTypeBottom growing from 10 to 44. These numbers must change together.
// Another type leaves everything as it was.
void OrderDetailForPayViewController::applyMode() {
    if (type == 0) {
        titleLabel->setText(std::string("待付款"));
        payButton->setHidden(false);
        deliveryInfoView->setHidden(true);
        headerViewHeight = 367;
        cancelOrderTrailing = 120;
        addressTop = 0;
        payTypeBottom = 10;
    } else if (type == 1) {
        titleLabel->setText(std::string("待收货"));
        payButton->setHidden(true);
        deliveryInfoView->setHidden(false);
        headerViewHeight = 463;
        cancelOrderTrailing = 15;
        addressTop = 62;
        payTypeBottom = 44;
    }
}

// Stacks the header from top to bottom, each block starting from the one above. With type 1 the
// address starts at 44 + 62 + 10 = 116 and the goods at 226; with type 0 they start at 54 and 164.
// It runs once before the reply, with no products, and again from applyDetail when their number is
// known.
void OrderDetailForPayViewController::layoutHeader() {
    const double W = ui::Screen::main().size().width;
    const auto n = static_cast<std::int64_t>(dataArray.size());
    orderIdLabel->setFrame({15, 0, W - 30, 44});
    deliveryInfoView->setFrame({0, 44, W, 62});
    const double addressY = 44 + addressTop + 10;
    nameLabel->setFrame({15, addressY, W / 2 - 15, 24});
    phoneNumberLabel->setFrame({W / 2, addressY, W / 2 - 15, 24});
    addressLabel->setFrame({15, addressY + 26, W - 30, 40});
    merchantLabel->setFrame({15, addressY + 70, W - 30, 40});
    const double goodsY = addressY + 110;
    collectionView->setFrame({0, goodsY, W, static_cast<double>(n) * kGoodsRowHeight});
    const double payY = goodsY + static_cast<double>(n) * kGoodsRowHeight;
    if (auto caption = headerView->viewWithTag(501)) caption->setFrame({15, payY, 100, 44});
    payMethodLabel->setFrame({W / 2, payY, W / 2 - 15, 44});
    orderTimeLabel->setFrame({15, payY + 44 + payTypeBottom - 10, W - 30, 30});
    // Signed arithmetic: an order without products gives a header one row shorter, never a huge one.
    const double height = headerViewHeight + static_cast<double>(n - 1) * kGoodsRowHeight;
    headerView->setFrame({0, 0, W, std::max(0.0, height)});
    // The header is handed to the table again after its frame has changed, so that the table is
    // given the new height along with it.
    tableView->setTableHeaderView(headerView);

    layoutActionBar();
}

void OrderDetailForPayViewController::layoutActionBar() {
    const double W = ui::Screen::main().size().width;
    constexpr double kButtonHeight = 32;
    const double buttonTop = (kFooterHeight - kButtonHeight) / 2;
    // Each button is as wide as its title with room around it (联系客服 and 取消订单 keep their 80 points).
    auto place = [&](ui::Button& button, double right) {
        // The width is rounded up so that a fraction of a point does not cut the title. The bar is
        // filled from right to left: the returned value is where the next button to the left has
        // to end.
        const double width = std::ceil(button.titleLabel()->sizeThatFits({0, 0}).width) + 2 * kButtonPadding;
        button.setFrame({right - width, buttonTop, width, kButtonHeight});
        return right - width - kBarGap;
    };
    // Waiting for receipt, the cancel button keeps the design's place at the right margin; pending payment, it sits
    // the design's gap before the pay button, which is only as wide as its title so that the amount keeps its room.
    double right = place(*payButton, W - kBarMargin);
    // A hidden pay button is still given a frame, but its room is handed back here: for type 1 at
    // a width of 375 the cancel button ends at 375 - 15 = 360.
    if (payButton->isHidden()) right = W - cancelOrderTrailing;
    // The inner call runs first and places the cancel button; its result is the right edge of the
    // service button. What remains left of both, less the gap, is the limit for the amount.
    const double amountRight = place(*serviceButton, place(*canclePayButton, right));

    // The amount follows its caption on the line when it fits before the buttons; otherwise the caption sits above it.
    const double captionWidth = 60;
    // Measured from the label's current text, so the amount has to be set before this method runs;
    // applyDetail therefore calls it again after writing the total.
    const double amountWidth = std::ceil(totalPriceLabel->sizeThatFits({0, 0}).width);
    const double besideLeft = kBarMargin + captionWidth;
    if (besideLeft + amountWidth <= amountRight) {
        totalCaptionLabel->setFrame({kBarMargin, 0, captionWidth, kFooterHeight});
        totalPriceLabel->setFrame({besideLeft, 0, amountRight - besideLeft, kFooterHeight});
    } else {
        const double captionHeight = std::ceil(totalCaptionLabel->font().lineHeight());
        const double amountHeight = std::ceil(totalPriceLabel->font().lineHeight());
        // The caption and the amount are centred as one block: the height left over by both lines
        // is split evenly above and below them.
        const double top = (kFooterHeight - captionHeight - amountHeight) / 2;
        totalCaptionLabel->setFrame({kBarMargin, top, captionWidth, captionHeight});
        totalPriceLabel->setFrame({kBarMargin, top + captionHeight, amountRight - kBarMargin, amountHeight});
    }
}

// Requests the order by its number, or with a null value when the page has none, and passes a good
// reply to applyDetail. An error or a reply that is no object ends quietly, with the table and
// action bar still hidden.
void OrderDetailForPayViewController::loadDetail() {
    UIViewControllerLoading::showLoadingHUDWithText(*this, "");
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    KvrApi::sharedKvrApi().getMineOrderDetailWithOrderNo(
        orderNo ? base::Json(*orderNo) : base::Json(), [weakSelf](std::shared_ptr<const base::Json> data,
                                                                  std::optional<KvrError> error) {
            auto self = std::dynamic_pointer_cast<OrderDetailForPayViewController>(weakSelf.lock());
            if (!self) return;
            // The loading sign is removed before the reply is checked, so that it also goes away
            // when the request failed.
            UIViewControllerLoading::hideAllHUD(*self);
            if (error || !data || !data->is_object()) return;
            // Only product entries that are objects are listed.
            base::Json products = base::Json::array();
            if (const base::Json* list = base::objectForKeyNotNull(*data, "products"); list && list->is_array()) {
                for (const auto& entry : *list) {
                    if (entry.is_object()) products.push_back(entry);
                }
            }
            self->applyDetail(KVROrderDetailInfo::orderDetailInfoWithDictionary(*data), std::move(products));
        });
}

// Turns the record into the dictionaries with "title" and "price" that the price cells show. The
// signs are part of the text, and the goods and delivery rows are present in every case.
base::Json OrderDetailForPayViewController::priceRows(const KVROrderDetailInfo& info) {
    base::Json rows = base::Json::array();
    rows.push_back({{"title", "商品金额"}, {"price", "￥" + KVROrderAmount::moneyOf(info.total_price).twoDecimalText()}});
    const KVRMoney coupon = KVROrderAmount::moneyOf(info.coupon_price);
    // The coupon row appears only for an amount above zero, so an order without a coupon has two
    // rows and one with a coupon of 30 has three.
    if (coupon > KVRMoney()) rows.push_back({{"title", "代金券"}, {"price", "-  ￥" + coupon.twoDecimalText()}});
    rows.push_back({{"title", "运费"}, {"price", "+  ￥" + KVROrderAmount::moneyOf(info.delivery_fee).twoDecimalText()}});
    return rows;
}

// An order can be cancelled while its state is below 20: 19 allows it, 20 does not. A record
// without a state counts as 0 and so allows it, while a page without a record does not.
bool OrderDetailForPayViewController::canCancel() const {
    return detailInfo && base::integerValue(detailInfo->order_statu.value_or("0")) < 20;
}

// Fills the page from one reply. The products are stored before layoutHeader because their number
// decides the header's height, and orderPrice before the total label that shows it. The views are
// revealed and reloaded at the end, when the data behind them is complete.
void OrderDetailForPayViewController::applyDetail(std::shared_ptr<KVROrderDetailInfo> info, base::Json products) {
    detailInfo = std::move(info);
    dataArray = std::move(products);
    layoutHeader();
    priceArray = priceRows(*detailInfo);
    orderPrice = KVROrderAmount::amountToPayText(detailInfo->total_price, detailInfo->delivery_fee,
                                                 detailInfo->coupon_price);

    orderIdLabel->setText("订单号:" + detailInfo->order_no.value_or(""));
    deliveryInfoLabel->setText(detailInfo->scanner_address.value_or(""));
    // Without a scan time, absent or empty, the strip shows the time the order was created.
    const bool scanned = detailInfo->scanner_time && !detailInfo->scanner_time->empty();
    deliveryTimeLabel->setText(orderDetailTime(scanned ? detailInfo->scanner_time : detailInfo->create_order_time));
    nameLabel->setText(detailInfo->user_name.value_or(""));
    phoneNumberLabel->setText(detailInfo->user_phone.value_or(""));
    addressLabel->setText(detailInfo->pcd.value_or(""));
    payMethodLabel->setText(KVRAPIs::p_getPayStyleStringWithPayStyle(base::integerValue(detailInfo->pay_type.value_or(""))));
    totalPriceLabel->setText("￥" + orderPrice);
    // The amount's text has just changed its width, so the bar decides anew whether caption and
    // amount fit on one line before the buttons.
    layoutActionBar();
    orderTimeLabel->setText("下单时间：" + orderDetailTime(detailInfo->create_order_time));

    // From state 20 on the button stays visible but is disabled and turns grey in title and
    // border, since its colours were set by hand when it was made.
    if (canCancel()) {
        canclePayButton->setEnabled(true);
    } else {
        const auto grey = UIColorHelp::colorFromHexString("#d2d2d2");
        canclePayButton->setEnabled(false);
        canclePayButton->setTitleColor(grey);
        canclePayButton->setBorderColor(grey);
    }
    tableView->setHidden(false);
    footerView->setHidden(false);
    collectionView->reloadData();
    tableView->reloadData();
}

int OrderDetailForPayViewController::numberOfRows(ui::TableView&, int) { return static_cast<int>(priceArray.size()); }

std::optional<double> OrderDetailForPayViewController::heightForRow(ui::TableView&, const ui::IndexPath&) {
    return OrderDetailPriceCell::kHeight;
}

std::shared_ptr<ui::TableViewCell> OrderDetailForPayViewController::cellForRow(ui::TableView& table,
                                                                               const ui::IndexPath& indexPath) {
    // A reused cell is taken when the table has one of the right class; otherwise a new one is
    // made, so the table always receives a cell. The index is checked before priceArray is read,
    // and a row outside it returns the cell without filling it.
    auto cell = std::dynamic_pointer_cast<OrderDetailPriceCell>(table.dequeueReusableCell(OrderDetailPriceCell::kReuseIdentifier));
    if (!cell) cell = std::make_shared<OrderDetailPriceCell>();
    if (indexPath.row >= 0 && static_cast<std::size_t>(indexPath.row) < priceArray.size()) {
        cell->setCellWithDict(priceArray[static_cast<std::size_t>(indexPath.row)]);
    }
    return cell;
}

int OrderDetailForPayViewController::numberOfItems(ui::CollectionView&, int) {
    // The same array sets the grid's height in layoutHeader. Whoever changes dataArray must
    // therefore run layoutHeader and reload the grid, or the items and the room for them no longer
    // agree.
    return static_cast<int>(dataArray.size());
}

std::shared_ptr<ui::CollectionViewCell> OrderDetailForPayViewController::cellForItem(ui::CollectionView& grid,
                                                                                     const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<OrderDetailProductCell>(
        grid.dequeueReusableCell(OrderDetailProductCell::kReuseIdentifier, indexPath));
    if (!cell) cell = std::make_shared<OrderDetailProductCell>();
    if (indexPath.item() >= 0 && static_cast<std::size_t>(indexPath.item()) < dataArray.size()) {
        cell->setCellWithDict(dataArray[static_cast<std::size_t>(indexPath.item())]);
    }
    return cell;
}

void OrderDetailForPayViewController::backButtonClicked() {
    if (auto navigation = navigationController()) navigation->popViewController(true);
}

void OrderDetailForPayViewController::deliveryInfoButtonClicked() {
    if (!detailInfo) return;
    auto storyboard = ui::Storyboard::named(ExpressListViewController::kStoryboardName);
    auto tracking = std::dynamic_pointer_cast<ExpressListViewController>(
        storyboard ? storyboard->instantiate(ExpressListViewController::kIdentifier) : nullptr);
    // If the storyboard or a controller of this class is not found, a directly made one takes its
    // place, so the tracking page opens either way.
    if (!tracking) tracking = std::make_shared<ExpressListViewController>();
    tracking->setOrderNo(detailInfo->order_no);
    if (auto navigation = navigationController()) navigation->pushViewController(tracking, true);
}

// Gathers the texts for the order card that is sent along to the service chat. It also works
// without a record: time and state are then empty and the number comes from the page's own
// orderNo. Every value is a text, the product count too, so three products give "3".
base::Json OrderDetailForPayViewController::orderCard() const {
    const auto state = detailInfo ? base::integerValue(detailInfo->order_statu.value_or("")) : -1;
    return {{"order_no", orderNo.value_or("")},
            {"order_price", KVROrderAmount::moneyOf(orderPrice).oneDecimalText()},
            {"create_time", orderDetailTime(detailInfo ? detailInfo->create_order_time : std::nullopt)},
            {"order_state", detailInfo ? KVRAPIs::p_getOrderStateStringWithOrderState(state) : std::string()},
            {"order_count", std::to_string(dataArray.size())}};
}

void OrderDetailForPayViewController::contactCustomerService() {
    TTInstantMessage::sharedInstantMessage().chatWithChatterOrderDict(kServiceChatter, std::string(kServiceTitle),
                                                                      orderCard(), shared_from_this());
}

// Only opens the question; the order is untouched until cancelButtonClicked. buildScene left the
// mask both transparent and hidden, so both settings have to be changed for it to appear.
void OrderDetailForPayViewController::cancelPayButtonClicked() {
    maskView->setAlpha(1);
    maskView->setHidden(false);
}

void OrderDetailForPayViewController::closeMask() {
    maskView->setAlpha(0);
    maskView->setHidden(true);
}

void OrderDetailForPayViewController::sureButtonClicked() { closeMask(); }
void OrderDetailForPayViewController::maskButtonClicked() { closeMask(); }

void OrderDetailForPayViewController::showText(const std::string& text) {
    UIViewControllerLoading::showHUDWithText(*this, text);
}

// Sends the cancel request after the user has confirmed it. The state is checked again here, so
// the confirmation does not depend on the action bar's button having been disabled; an order in
// state 20 or above gets a message and no request.
void OrderDetailForPayViewController::cancelButtonClicked() {
    if (!detailInfo || cancelling_) return;
    if (!canCancel()) {
        showText(kShippedText);
        return;
    }
    // Set before the request and cleared by its reply, so that a second tap while the question is
    // still open sends nothing.
    cancelling_ = true;
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    KvrApi::sharedKvrApi().getMineOrderCancelWithOrderNo(
        detailInfo->order_no ? base::Json(*detailInfo->order_no) : base::Json(),
        [weakSelf](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = std::dynamic_pointer_cast<OrderDetailForPayViewController>(weakSelf.lock());
            if (!self) return;
            // The flag and the mask are reset before the outcome is looked at, so the user can try
            // again after any kind of failure.
            self->cancelling_ = false;
            self->closeMask();
            std::string text;
            // Only a code-1 reply cancelled the order (whatever its data); a refusal that says nothing did not.
            if (data && !error) {
                text = kCancelledText;
            } else if (error->isServerMessage() && !error->text().empty()) {
                // A refusal with the server's own words is shown and then closes the page just
                // like a success does; only a failure without such words keeps the page open.
                text = error->text();
            } else {
                // No word from the server: the order may still stand, so the page stays.
                self->showText(kCancelFailedText);
                return;
            }
            self->showText(text);
            // The delay leaves time to read the message before the page goes. The timer holds the
            // page weakly, so a page closed by hand in the meantime is not kept alive for it.
            base::dispatch::after(kPopDelaySeconds, [weakSelf] {
                auto page = weakSelf.lock();
                if (!page) return;
                if (auto navigation = page->navigationController()) navigation->popViewController(true);
            });
        });
}

void OrderDetailForPayViewController::payButtonClicked() {
    if (!detailInfo) return;
    auto storyboard = ui::Storyboard::named(Cart3PayViewController::kStoryboardName);
    auto pay = std::dynamic_pointer_cast<Cart3PayViewController>(
        storyboard ? storyboard->instantiate(Cart3PayViewController::kIdentifier) : nullptr);
    // The pay screen has no directly made substitute: if the storyboard does not supply it, the
    // tap ends here and the page stays as it is.
    if (!pay) return;
    // All values are handed over before the screen is presented, so they are in place when its
    // view loads. The amount is the same text that the action bar shows, and the count is the
    // number of listed products.
    pay->orderId = detailInfo->order_no.value_or("");
    pay->orderNo = detailInfo->order_no.value_or("");
    pay->orderPrice = orderPrice;
    pay->count = std::to_string(dataArray.size());
    // A weak reference, so the pay screen does not keep this page alive once it has been taken off
    // the stack below.
    pay->currentViewController = weak_from_this();
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    presentViewController(ui::NavigationController::create(pay), true, [weakSelf] {
        // The screen below this page is what remains when the pay screen goes away.
        auto self = weakSelf.lock();
        if (!self) return;
        if (auto navigation = self->navigationController()) {
            // Popped without animation because the pay screen already covers it. The check for the
            // top place keeps another page from being removed if the stack has changed by the time
            // the presentation ends.
            if (navigation->topViewController() == self) navigation->popViewController(false);
        }
    });
}
