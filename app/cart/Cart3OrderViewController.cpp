/*
 * Runs the checkout screen: it shows the address, goods, discounts and amount due for a set of
 * cart lines and turns them into one order on the server. Lines, goods total and delivery fee come
 * in through setters; buildGoodsEntries and rebuildPriceLines derive productArray, priceArray and
 * orderPrice from them, and reloadAllViews draws the result, so a changed input needs its rebuild
 * before the reload. A chosen voucher and the share status feed the same price path. Tapping
 * commit leads through submitOrder and orderCreated to the pay screen, or to the success screen
 * when nothing is due and the server agrees. Serial counters drop outdated replies, and
 * submitting_ blocks a second order.
 */
#include "app/cart/Cart3OrderViewController.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "app/account/ShareView.h"
#include "app/account/TTAdressTool.h"
#include "app/account/TTPromotionCodeTool.h"
#include "app/api/KvrApi.h"
#include "app/api/records/KVRAddress.h"
#include "app/api/records/KVRCart3ItemInfo.h"
#include "app/api/records/KVRCreateOrderNew.h"
#include "app/api/records/KVRPromotionCode.h"
#include "app/cart/Cart3PayViewController.h"
#include "app/cart/Cart3SuccessViewController.h"
#include "app/cart/GoodsListViewController.h"
#include "app/cart/OrderDetailOpening.h"
#include "app/cart/Order3Cell.h"
#include "app/cart/Order3ProductCell.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/KVRBuildSettings.h"
#include "app/kit/KVRUserRecordsScreen.h"
#include "app/kit/NSStringEmoji.h"
#include "app/kit/UIColorHelp.h"
#include "app/kit/UIViewControllerLoading.h"
#include "platform/base/ValueReading.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"

namespace {

// The bars and the table are placed from these heights in viewDidLayoutSubviews, while the row,
// address and goods heights add up in buildHeader. Changing one there needs no other edit, because
// the header height is summed as the rows are added.
constexpr double kCheckoutTopBarHeight = 64;
constexpr double kCheckoutBottomBarHeight = 50;
constexpr double kCheckoutRowHeight = 44;
constexpr double kCheckoutAddressHeight = 90;
constexpr double kCheckoutGoodsHeight = 80;

// Text that is missing an amount or cannot be read counts as the default KVRMoney, which the price
// rules here use as zero. A bad total or fee therefore lowers the sum instead of stopping the
// screen.
KVRMoney checkoutMoney(const std::string& text) { return KVRMoney::fromText(text).value_or(KVRMoney()); }

// No text gives 0, so an absent count yields no goods entries and an absent lens id means no lens.
std::int64_t checkoutInteger(const std::optional<std::string>& text) {
    return text ? static_cast<std::int64_t>(base::integerValue(*text)) : 0;
}

// The name is the accessibility identifier; fixed captions pass nullptr and get none.
std::shared_ptr<ui::Label> checkoutLabel(double size, const ui::Color& colour, const char* name) {
    auto label = ui::Label::create();
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(colour);
    if (name) label->setAccessibilityIdentifier(name);
    return label;
}

ui::Color checkoutTextColour() { return ui::Color::fromRGB255(51, 51, 51); }
ui::Color checkoutGreyColour() { return ui::Color::fromRGB255(136, 136, 136); }

// A white row of the header with a title on the left and a button over the whole row.
std::shared_ptr<ui::View> checkoutRow(double top, double width, const std::string& title,
                                      std::shared_ptr<ui::Button>* button, const char* buttonName) {
    auto row = ui::View::create({0, top, width, kCheckoutRowHeight});
    row->setBackgroundColor(ui::Color::white());
    auto titleLabel = checkoutLabel(14, checkoutTextColour(), nullptr);
    titleLabel->setText(title);
    titleLabel->setFrame({15, 0, 120, kCheckoutRowHeight});
    row->addSubview(titleLabel);
    // Rows without an action pass a null button. When there is one it is added last and covers the
    // title, so labels added later must go beneath it (see the insertSubview calls in buildHeader)
    // to leave the whole row tappable.
    if (button) {
        *button = ui::Button::create(ui::ButtonType::Custom, {0, 0, width, kCheckoutRowHeight});
        (*button)->setAccessibilityIdentifier(buttonName);
        row->addSubview(*button);
    }
    return row;
}

// An id or state as decimal text: a whole number or a text of digits; anything else is no id ("").
std::string checkoutIdText(const base::Json& value) {
    // Whole numbers are checked before the float branch, so integer ids are written out as they
    // are and do not pass through a double.
    if (value.is_number_integer() || value.is_number_unsigned()) return base::describe(value);
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // The range test must come before the cast, because converting a double outside the int64
        // range is undefined. Below 9e15 a double still holds each whole number exactly. So 1234.0
        // becomes "1234", while 12.5, -1.0 and 1e16 become "".
        if (number >= 0 && number < 9e15 && number == static_cast<double>(static_cast<std::int64_t>(number))) {
            return std::to_string(static_cast<std::int64_t>(number));
        }
        return "";
    }
    if (!value.is_string()) return "";
    const std::string text = value.get<std::string>();
    // Text ids may hold letters, hyphens and underscores as well as digits, up to 40 bytes:
    // "A-12_3" passes, while "12 3" is refused for its space. An empty result is what orderCreated
    // takes as a missing id.
    if (text.empty() || text.size() > 40) return "";
    for (const char c : text) {
        // The cast to unsigned char is needed because isalnum is undefined for negative values,
        // which bytes of non-ASCII text can be where char is signed.
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return "";
    }
    return text;
}

} // namespace

// --- Rules.

base::Json Cart3OrderViewController::merchantEntryFor(const std::vector<std::shared_ptr<KVRCart3ItemInfo>>& lines,
                                                      const std::optional<std::string>& remark,
                                                      const std::string& deliveryFee) {
    // Builds the cart path's entry, in which goods are named by cart_item_id alone. A null line or
    // one without an id still adds an empty object, so items has as many elements as there are
    // lines.
    base::Json items = base::Json::array();
    for (const auto& line : lines) {
        base::Json item = base::Json::object();
        if (line && line->cart_item_id) item["cart_item_id"] = *line->cart_item_id;
        items.push_back(std::move(item));
    }
    // delivery_type_id follows from the fee: "8.00" is 800 fen and gives 1, while "0.00" or
    // unreadable text gives 0. createOrderFor applies the same rule but writes it as text, so the
    // two must change together.
    return {{"items", std::move(items)},
            {"merchant_id", kMerchantId},
            {"comment", remark.value_or("")},
            {"delivery_type_id", checkoutMoney(deliveryFee).fen() > 0 ? 1 : 0}};
}

// Builds the record for the path that orders a product directly instead of by cart item. The
// record has room for one product, so each non-null line overwrites the one before and the last
// one is what gets ordered.
std::shared_ptr<KVRCreateOrderNew> Cart3OrderViewController::createOrderFor(
    const std::vector<std::shared_ptr<KVRCart3ItemInfo>>& lines, std::int64_t addressId,
    const std::optional<std::string>& promotionCode, const std::optional<std::string>& remark,
    const std::string& deliveryFee) {
    auto order = KVRCreateOrderNew::init();
    for (const auto& line : lines) {
        if (!line) continue;
        order->productId = line->product_id;
        order->size = line->size;
        order->colorId = line->color_id;
        order->colorName = line->color_name;
        order->count = line->count;
        order->glassLensId = line->lens_product_id;
        order->optometryId = line->optometry_id;
    }
    // Same rule as in merchantEntryFor, but this record takes the type as text, "1" or "0".
    order->deliveryTypeId = checkoutMoney(deliveryFee).fen() > 0 ? "1" : "0";
    order->comment = remark;
    order->addressId = std::to_string(addressId);
    order->promotionCode = promotionCode;
    return order;
}

// Works out the amount due from goods plus delivery, less voucher and share reduction. 100 + 10 -
// 20 - 10 gives 80.
KVRMoney Cart3OrderViewController::orderPriceFor(KVRMoney total, KVRMoney delivery, KVRMoney coupon, KVRMoney share,
                                                  bool isShare) {
    const KVRMoney value = total + delivery - coupon - share;
    if (value > KVRMoney()) return value;
    // A sum of zero or less is replaced, so the result is not negative as long as the delivery fee
    // is not. Goods 50, delivery 10 and a voucher of 80 make -20: the shopper pays the delivery
    // fee of 10, or 0 when the order has been shared.
    return isShare ? KVRMoney() : delivery;
}

// Expands cart lines into one entry per physical piece for the goods strip and list. A line with
// count 2 and a lens becomes four entries in the order frame, lens, frame, lens; with no lens it
// becomes two. Null lines add nothing.
std::vector<std::shared_ptr<KVRCart3ItemInfo>> Cart3OrderViewController::goodsEntriesFor(
    const std::vector<std::shared_ptr<KVRCart3ItemInfo>>& lines) {
    std::vector<std::shared_ptr<KVRCart3ItemInfo>> entries;
    for (const auto& line : lines) {
        if (!line) continue;
        // The clamp keeps a negative or unreadable count at no entries and stops a huge count from
        // filling memory with records.
        const std::int64_t units = std::clamp<std::int64_t>(checkoutInteger(line->count), 0, kMostUnitsPerLine);
        // A lens id of "0" means the same as no id: the line is a frame alone.
        const bool lens = checkoutInteger(line->lens_product_id) > 0;
        for (std::int64_t unit = 0; unit < units; ++unit) {
            // Frame and lens get fresh records that hold just their own fields, so the cart's own
            // lines stay unchanged. The frame entry is not given lens_product_id, which keeps the
            // two kinds apart.
            auto frame = KVRCart3ItemInfo::init();
            frame->product_thumb_url = line->product_thumb_url;
            frame->product_name = line->product_name;
            frame->color_name = line->color_name;
            frame->size = line->size;
            frame->frame_width = line->frame_width;
            frame->product_price = line->product_price;
            frame->special_price = line->special_price;
            frame->use_special_price = line->use_special_price;
            frame->is_ambitus = line->is_ambitus;
            entries.push_back(frame);
            if (!lens) continue;
            auto lensEntry = KVRCart3ItemInfo::init();
            lensEntry->lens_thumb_url = line->lens_thumb_url;
            lensEntry->lens_product_id = line->lens_product_id;
            lensEntry->lens_product_name = line->lens_product_name;
            lensEntry->p_lens_price = line->p_lens_price;
            entries.push_back(lensEntry);
        }
    }
    return entries;
}

// Builds the product list for the share status request. Null lines are skipped, and a key is left
// out when the line lacks that id, so the server sees no empty ids.
base::Json Cart3OrderViewController::shareProductsFor(const std::vector<std::shared_ptr<KVRCart3ItemInfo>>& lines) {
    base::Json products = base::Json::array();
    for (const auto& line : lines) {
        if (!line) continue;
        base::Json product = base::Json::object();
        if (line->product_id) product["product_id"] = *line->product_id;
        if (line->lens_product_id) product["len_product_id"] = *line->lens_product_id;
        products.push_back(std::move(product));
    }
    return products;
}

// --- Life cycle.

void Cart3OrderViewController::viewDidLoad() {
    KVRPageTrackingViewController::viewDidLoad();
    setTitle(kTitle);
    // Has to be set before rebuildPriceLines, because orderPriceFor reads it to choose between the
    // delivery fee and zero as the lowest amount.
    isShare = false;
    // The views must exist before the steps that follow: applyAddress and reloadAllViews return
    // early without them, which would leave the first data undrawn.
    buildViews();
    buildGoodsEntries();
    rebuildPriceLines();
    applyAddress(TTAdressTool::sharedAdressTool().defaultAddress());
    // A sign-in just before this screen opened may still be fetching the default address: it fills an empty one.
    base::NotificationCenter::defaultCenter().addObserver(
        std::static_pointer_cast<Cart3OrderViewController>(shared_from_this()),
        &Cart3OrderViewController::defaultAddressLoaded, TTAdressTool::kDefaultAddressLoadedNotification);
    // A change of shopper while this screen is open goes to userChanged, which closes the screen
    // or clears what belonged to the previous shopper.
    base::NotificationCenter::defaultCenter().addObserver(
        std::static_pointer_cast<Cart3OrderViewController>(shared_from_this()), &Cart3OrderViewController::userChanged,
        AppDelegate::kUserChangedNotification);
    reloadAllViews();
    // Comes after rebuildPriceLines because the request sends orderPrice, which that step
    // computes.
    requestCouponNumber();
    requestShareStatus();
}

void Cart3OrderViewController::viewWillAppear(bool animated) {
    KVRPageTrackingViewController::viewWillAppear(animated);
    hiddenBar_.hide(*this);
    // Asked at each appearance, since the shopper may come back from sharing with a new status. On
    // first showing this overlaps the request from viewDidLoad; shareSerial_ lets the later one
    // win.
    requestShareStatus();
}

void Cart3OrderViewController::viewWillDisappear(bool animated) {
    KVRPageTrackingViewController::viewWillDisappear(animated);
    // Counterpart of the hide call in viewWillAppear; both must stay paired so the navigation bar
    // is handled on the way out as well.
    hiddenBar_.leave(*this);
}

void Cart3OrderViewController::viewDidLayoutSubviews() {
    KVRPageTrackingViewController::viewDidLayoutSubviews();
    // Layout can run before buildViews has made anything. The bars and the table are made together
    // there, so testing the top bar stands for all three.
    if (!topBar_) return;
    isAppear = true;
    const auto bounds = view()->bounds();
    const double width = bounds.width();
    topBar_->setFrame({0, 0, width, kCheckoutTopBarHeight});
    // The table fills what the two bars leave. At a height of 667 the bottom bar starts at 617 and
    // the table runs from 64 for 553 points.
    const double bottomTop = bounds.height() - kCheckoutBottomBarHeight;
    bottomBar_->setFrame({0, bottomTop, width, kCheckoutBottomBarHeight});
    tableView->setFrame({0, kCheckoutTopBarHeight, width, bottomTop - kCheckoutTopBarHeight});
}

void Cart3OrderViewController::setOrderArray(std::vector<std::shared_ptr<KVRCart3ItemInfo>> orderArray) {
    orderArray_ = std::move(orderArray);
    // Before the view loads, storing the lines is enough, because viewDidLoad derives everything
    // from them. Afterwards the goods entries and the price lines must be rebuilt here before the
    // reload. The other two setters work the same way.
    if (!isViewLoaded()) return;
    buildGoodsEntries();
    rebuildPriceLines();
    reloadAllViews();
}

void Cart3OrderViewController::setTotalPrice(const std::string& totalPrice) {
    totalPrice_ = totalPrice;
    if (!isViewLoaded()) return;
    // The goods entries do not depend on the total, so they are left as they are; the same holds
    // for the delivery fee.
    rebuildPriceLines();
    reloadAllViews();
}

void Cart3OrderViewController::setDeliveryFee(const std::string& deliveryFee) {
    // The text is kept as given. It is shown unformatted in the delivery row, parsed for the
    // price, and decides the delivery type sent with the order.
    deliveryFee_ = deliveryFee;
    if (!isViewLoaded()) return;
    rebuildPriceLines();
    reloadAllViews();
}

// --- Views.

void Cart3OrderViewController::buildViews() {
    // Inner labels and buttons are sized once from this width. Later layout passes resize just the
    // two bars and the table, not their contents.
    const double width = view()->bounds().width();
    view()->setBackgroundColor(ui::Color::fromRGB255(245, 245, 245));
    // The button actions capture the screen weakly: the screen owns its views and these own the
    // actions, so a strong capture would form a cycle and keep the screen alive. The helper gives
    // null once the screen is gone.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    const auto self = [weak] { return std::dynamic_pointer_cast<Cart3OrderViewController>(weak.lock()); };

    topBar_ = ui::View::create({0, 0, width, kCheckoutTopBarHeight});
    topBar_->setBackgroundColor(ui::Color::white());
    auto back = ui::Button::create(ui::ButtonType::Custom, {0, 20, 60, 44});
    back->setImage(ui::Image::named("navi_back"));
    // Without the image the button would be invisible, so it falls back to a text title.
    if (!back->image()) back->setTitle(std::string("返回"));
    back->setTitleColor(checkoutTextColour());
    back->setAccessibilityIdentifier("backButton");
    back->addAction(ui::ControlEvent::TouchUpInside, [self](ui::Control&) {
        if (auto screen = self()) screen->backButtonClicked();
    });
    auto title = checkoutLabel(17, checkoutTextColour(), nullptr);
    title->setFont(ui::Font::boldSystemFont(17));
    title->setText(kTitle);
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setFrame({60, 20, width - 120, 44});
    topBar_->addSubview(back);
    topBar_->addSubview(title);

    tableView = ui::TableView::create({0, kCheckoutTopBarHeight, width, 400});
    tableView->setAccessibilityIdentifier("tableView");
    tableView->setBackgroundColor(ui::Color::fromRGB255(245, 245, 245));
    // The identifier registered here must match the one cellForRow dequeues with.
    tableView->registerCell(Order3Cell::kReuseIdentifier, [](const std::string&) { return Order3Cell::create(); });
    auto me = std::dynamic_pointer_cast<Cart3OrderViewController>(shared_from_this());
    tableView->setDataSource(std::weak_ptr<ui::TableViewDataSource>(me));
    tableView->setDelegate(std::weak_ptr<ui::TableViewDelegate>(me));
    // Everything except the price rows lives in the header view, so address, goods and remark
    // scroll together with the prices.
    tableView->setTableHeaderView(buildHeader(width));
    // The remark stays above the keyboard while it is typed, and a drag down puts the keyboard away.
    tableView->setAvoidsKeyboard(true);
    tableView->setKeyboardDismissMode(ui::ScrollViewKeyboardDismissMode::Interactive);
    view()->addSubview(tableView);
    // Added after the table so that it lies above it.
    view()->addSubview(topBar_);

    bottomBar_ = ui::View::create({0, 0, width, kCheckoutBottomBarHeight});
    bottomBar_->setBackgroundColor(ui::Color::white());
    auto payTitle = checkoutLabel(15, checkoutTextColour(), nullptr);
    payTitle->setText("实付款：");
    payTitle->setFrame({15, 0, 70, kCheckoutBottomBarHeight});
    totalPriceLabel = checkoutLabel(17, UIColorHelp::colorFromHexString("#FC6262"), "totalPriceLabel");
    // The label fills the gap between caption and button. At a width of 375 it spans 85 to 245,
    // and the button starts at 255, leaving 10 points free.
    totalPriceLabel->setFrame({85, 0, width - 85 - 130, kCheckoutBottomBarHeight});
    commitButton = ui::Button::create(ui::ButtonType::Custom, {width - 120, 0, 120, kCheckoutBottomBarHeight});
    commitButton->setTitle(std::string("提交订单"));
    commitButton->setTitleColor(ui::Color::white());
    commitButton->titleLabel()->setFont(ui::Font::systemFont(16));
    commitButton->setAccessibilityIdentifier("commitButton");
    // The button's enabled state follows the address, see updateAddressViews.
    commitButton->addAction(ui::ControlEvent::TouchUpInside, [self](ui::Control&) {
        if (auto screen = self()) screen->commitOrderButtonClicked();
    });
    bottomBar_->addSubview(payTitle);
    bottomBar_->addSubview(totalPriceLabel);
    bottomBar_->addSubview(commitButton);
    view()->addSubview(bottomBar_);
    // Called directly because the bottom bar was just created at the top of the screen and the
    // table with a placeholder height; this puts both in place without waiting for the next layout
    // pass.
    viewDidLayoutSubviews();
}

// Stacks the rows from top to bottom with a running offset; each block adds its height plus the
// gap below it, so a new row can be put in without touching the others.
std::shared_ptr<ui::View> Cart3OrderViewController::buildHeader(double width) {
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    const auto self = [weak] { return std::dynamic_pointer_cast<Cart3OrderViewController>(weak.lock()); };
    auto header = ui::View::create();
    double top = 0;

    // Address, or the empty view asking for one; both open the address picker.
    auto addressArea = ui::View::create({0, top, width, kCheckoutAddressHeight});
    addressArea->setBackgroundColor(ui::Color::white());
    addressView = ui::View::create({0, 0, width, kCheckoutAddressHeight});
    addressView->setAccessibilityIdentifier("addressView");
    nameAndTelLabel = checkoutLabel(15, checkoutTextColour(), "nameAndTelLabel");
    nameAndTelLabel->setFrame({15, 12, width - 100, 22});
    defaultAddressLabel = checkoutLabel(11, ui::Color::white(), "defaultAddressLabel");
    defaultAddressLabel->setText("默认");
    defaultAddressLabel->setTextAlignment(ui::TextAlignment::Center);
    defaultAddressLabel->setBackgroundColor(UIColorHelp::colorFromHexString("#FC6262"));
    defaultAddressLabel->setCornerRadius(8);
    defaultAddressLabel->setClipsToBounds(true);
    defaultAddressLabel->setFrame({width - 75, 15, 40, 16});
    addressLabel = checkoutLabel(13, checkoutGreyColour(), "addressLabel");
    addressLabel->setNumberOfLines(2);
    addressLabel->setFrame({15, 38, width - 45, 40});
    addressView->addSubview(nameAndTelLabel);
    addressView->addSubview(defaultAddressLabel);
    addressView->addSubview(addressLabel);
    // Occupies the same frame as addressView; updateAddressViews shows exactly one of the two.
    emptyView = ui::View::create({0, 0, width, kCheckoutAddressHeight});
    emptyView->setAccessibilityIdentifier("emptyView");
    auto emptyText = checkoutLabel(15, checkoutGreyColour(), nullptr);
    emptyText->setText("请添加收货地址");
    emptyText->setTextAlignment(ui::TextAlignment::Center);
    emptyText->setFrame({0, 0, width, kCheckoutAddressHeight});
    emptyView->addSubview(emptyText);
    auto otherAddress = ui::Button::create(ui::ButtonType::Custom, {0, 0, width, kCheckoutAddressHeight});
    otherAddress->setAccessibilityIdentifier("otherAddressButton");
    otherAddress->addAction(ui::ControlEvent::TouchUpInside, [self](ui::Control&) {
        if (auto screen = self()) screen->otherAddressButtonClicked();
    });
    addressArea->addSubview(addressView);
    addressArea->addSubview(emptyView);
    // Added last so it covers both address views and takes the tap whichever of them is showing.
    addressArea->addSubview(otherAddress);
    header->addSubview(addressArea);
    top += kCheckoutAddressHeight + 10;

    // Goods strip with the count; the count button opens the full list.
    auto goods = ui::View::create({0, top, width, kCheckoutGoodsHeight});
    goods->setBackgroundColor(ui::Color::white());
    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setScrollDirection(ui::ScrollDirection::Horizontal);
    layout->setMinimumLineSpacing(10);
    // The strip is exactly one item high, which keeps the horizontal layout to a single row. At a
    // width of 375 it spans 15 to 280, where the count button begins.
    collectionView = ui::CollectionView::create({15, 10, width - 110, kGoodsItemSize}, layout);
    collectionView->setBackgroundColor(ui::Color::white());
    collectionView->setAccessibilityIdentifier("collectionView");
    collectionView->registerCell(Order3ProductCell::kReuseIdentifier, [](const std::string&) { return Order3ProductCell::create(); });
    auto me = std::dynamic_pointer_cast<Cart3OrderViewController>(shared_from_this());
    collectionView->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(me));
    // The cast names the flow layout delegate as the way up to CollectionViewDelegate, which
    // settles which base subobject the weak pointer refers to.
    collectionView->setDelegate(
        std::weak_ptr<ui::CollectionViewDelegate>(std::static_pointer_cast<ui::CollectionViewDelegateFlowLayout>(me)));
    totalCountButton = ui::Button::create(ui::ButtonType::Custom, {width - 95, 0, 95, kCheckoutGoodsHeight});
    totalCountButton->setTitleColor(checkoutGreyColour());
    totalCountButton->titleLabel()->setFont(ui::Font::systemFont(14));
    totalCountButton->setAccessibilityIdentifier("totalCountButton");
    totalCountButton->addAction(ui::ControlEvent::TouchUpInside, [self](ui::Control&) {
        if (auto screen = self()) screen->goodsListButtonClicked();
    });
    goods->addSubview(collectionView);
    goods->addSubview(totalCountButton);
    header->addSubview(goods);
    top += kCheckoutGoodsHeight + 10;

    std::shared_ptr<ui::Button> couponButton;
    auto couponRow = checkoutRow(top, width, "代金券", &couponButton, "couponButton");
    couponNumberLabel = checkoutLabel(13, UIColorHelp::colorFromHexString("#FC6262"), "couponNumberLabel");
    couponNumberLabel->setFrame({80, 0, 100, kCheckoutRowHeight});
    couponStatusLabel = checkoutLabel(14, checkoutGreyColour(), "couponStatusLabel");
    couponStatusLabel->setTextAlignment(ui::TextAlignment::Right);
    couponStatusLabel->setFrame({width - 135, 0, 120, kCheckoutRowHeight});
    // checkoutRow has already put the button on top, so the labels go in at index 0, beneath it.
    // Added normally they would lie over the button, which is meant to take taps on the whole row.
    couponRow->insertSubview(couponNumberLabel, 0);
    couponRow->insertSubview(couponStatusLabel, 0);
    couponButton->addAction(ui::ControlEvent::TouchUpInside, [self](ui::Control&) {
        if (auto screen = self()) screen->couponButtonClicked();
    });
    header->addSubview(couponRow);
    top += kCheckoutRowHeight + 1;

    std::shared_ptr<ui::Button> shareButton;
    auto shareRow = checkoutRow(top, width, "分享减运费", &shareButton, "shareButton");
    shareStatusLabel = checkoutLabel(14, checkoutGreyColour(), "shareStatusLabel");
    shareStatusLabel->setText("未分享");
    shareStatusLabel->setTextAlignment(ui::TextAlignment::Right);
    shareStatusLabel->setFrame({width - 135, 0, 120, kCheckoutRowHeight});
    shareRow->insertSubview(shareStatusLabel, 0);
    shareButton->addAction(ui::ControlEvent::TouchUpInside, [self](ui::Control&) {
        if (auto screen = self()) screen->shareButtonClicked();
    });
    header->addSubview(shareRow);
    top += kCheckoutRowHeight + 1;

    auto deliveryRow = checkoutRow(top, width, "配送方式", nullptr, nullptr);
    deliveryFeeLabel = checkoutLabel(14, checkoutGreyColour(), "deliveryFeeLabel");
    deliveryFeeLabel->setTextAlignment(ui::TextAlignment::Right);
    deliveryFeeLabel->setFrame({width - 215, 0, 200, kCheckoutRowHeight});
    // This row has no button, so a plain addSubview is enough here.
    deliveryRow->addSubview(deliveryFeeLabel);
    header->addSubview(deliveryRow);
    top += kCheckoutRowHeight + 1;

    auto remarkRow = checkoutRow(top, width, "买家留言", nullptr, nullptr);
    messageTextField = ui::TextField::create({90, 0, width - 105, kCheckoutRowHeight});
    messageTextField->setPlaceholder("选填：对本次交易的说明");
    messageTextField->setAccessibilityIdentifier("messageTextField");
    // The delegate is what moves typed text into message; without it textFieldDidEndEditing would
    // not run for this field.
    messageTextField->setDelegate(std::weak_ptr<ui::TextFieldDelegate>(me));
    remarkRow->addSubview(messageTextField);
    header->addSubview(remarkRow);
    top += kCheckoutRowHeight + 10;

    // The height is the final offset: 90 + 10, 80 + 10, three rows of 44 + 1, then 44 + 10, which
    // is 379 in all.
    header->setFrame({0, 0, width, top});
    return header;
}

// Must run whenever orderArray_ changes: the strip, the 共N件 title, the goods list and the count
// given to the pay screen all read productArray.
void Cart3OrderViewController::buildGoodsEntries() { productArray = goodsEntriesFor(orderArray_); }

// Recomputes the price rows and orderPrice from the stored texts and discounts. It draws nothing,
// so callers follow it with reloadAllViews. Goods 100, delivery 10, voucher 20 and share 10 give
// four rows and an orderPrice of "80.00".
void Cart3OrderViewController::rebuildPriceLines() {
    priceArray = base::Json::array();
    const KVRMoney total = checkoutMoney(totalPrice_);
    const KVRMoney delivery = checkoutMoney(deliveryFee_);
    const KVRMoney coupon = couponPrice.value_or(KVRMoney());
    const KVRMoney share = sharePrice.value_or(KVRMoney());
    priceArray.push_back({{"title", "商品金额"}, {"price", "￥" + total.twoDecimalText()}});
    // Discount rows appear just for amounts above zero, so an order without a voucher has no line
    // reading minus nothing.
    if (coupon > KVRMoney()) priceArray.push_back({{"title", "代金券"}, {"price", "-  ￥" + coupon.twoDecimalText()}});
    priceArray.push_back({{"title", "运费"}, {"price", "+  ￥" + delivery.twoDecimalText()}});
    // Carries the same title as the delivery row but with a minus sign, so the reduction reads as
    // delivery money given back.
    if (share > KVRMoney()) priceArray.push_back({{"title", "运费"}, {"price", "-  ￥" + share.twoDecimalText()}});
    // This text is more than a label: it goes with the voucher requests, decides in orderCreated
    // whether payment is needed, and is handed to the pay screen.
    orderPrice = orderPriceFor(total, delivery, coupon, share, isShare).twoDecimalText();
}

// Draws the current state and computes nothing, so productArray, priceArray and orderPrice must be
// up to date first. It leaves the address views and the share label alone; code that changes those
// updates them itself.
void Cart3OrderViewController::reloadAllViews() {
    if (!tableView) return;
    updateCouponLabels();
    deliveryFeeLabel->setText("普通快递￥" + deliveryFee_);
    // Frames and lenses count separately: one line of count 2 with lenses reads 共4件.
    totalCountButton->setTitle("共" + std::to_string(productArray.size()) + "件");
    totalPriceLabel->setText("￥" + orderPrice);
    tableView->reloadData();
    collectionView->reloadData();
}

// The left label tells how many vouchers can be used, and no count yet reads the same as zero. The
// right one depends on the amount taken off, so a chosen voucher worth nothing still reads as not
// used.
void Cart3OrderViewController::updateCouponLabels() {
    const std::int64_t usable = checkoutInteger(couponNumber);
    couponNumberLabel->setText(usable < 1 ? std::string("无可用") : std::to_string(usable) + "张可用");
    couponStatusLabel->setText(couponPrice.value_or(KVRMoney()) > KVRMoney() ? "已使用" : "未使用");
}

void Cart3OrderViewController::defaultAddressLoaded(const base::Notification&) {
    // An address the shopper has already picked is kept; the late default fills just an empty
    // place.
    if (!address) applyAddress(TTAdressTool::sharedAdressTool().defaultAddress());
}

// A null address is allowed: it brings up the empty view and disables the commit button.
void Cart3OrderViewController::applyAddress(std::shared_ptr<KVRAddress> chosen) {
    address = std::move(chosen);
    updateAddressViews();
}

void Cart3OrderViewController::updateAddressViews() {
    // Reached before buildViews, there is nothing to update; viewDidLoad calls applyAddress again
    // after the views exist.
    if (!addressView) return;
    addressView->setHidden(!address);
    emptyView->setHidden(static_cast<bool>(address));
    if (address) {
        auto stored = TTAdressTool::sharedAdressTool().defaultAddress();
        // The badge shows when the chosen address is the stored default, compared by id, so a
        // separate copy of the same address still counts. With no stored default it stays hidden.
        defaultAddressLabel->setHidden(!stored || stored->addressID != address->addressID);
        nameAndTelLabel->setText(address->realName.value_or("") + "  " + address->mobile.value_or(""));
        addressLabel->setText(address->provinceName.value_or("") + address->cityName.value_or("") +
                              address->districtName.value_or("") + address->detailAddress.value_or(""));
    }
    // The colour and the enabled state change together, so the button looks grey exactly when it
    // cannot be tapped. This is what keeps an order from being sent without an address.
    commitButton->setBackgroundColor(UIColorHelp::colorFromHexString(address ? "#FC6262" : "#cccccc"));
    commitButton->setEnabled(static_cast<bool>(address));
}

// --- Requests.

void Cart3OrderViewController::requestCouponNumber() {
    // Each request takes a new number and its reply must match the latest one, so a new request
    // silently cancels those still running.
    const std::uint64_t serial = ++couponSerial_;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    KvrApi::sharedKvrApi().promotionCodeListWithMerchantId(
        kMerchantId, orderPrice, [weak, serial](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = std::dynamic_pointer_cast<Cart3OrderViewController>(weak.lock());
            // A count asked for the previous shopper is not this shopper's.
            if (!self || serial != self->couponSerial_) return;
            // A JSON null without an error leaves the count as it was; this is different from the
            // else branch below, where an error or an unexpected shape sets it to zero.
            if (!error && data && data->is_null()) return;
            if (!error && data && data->is_array()) {
                // The reply is the list of usable vouchers itself, so its length is the count: an
                // array of three shows 3张可用.
                self->couponNumber = std::to_string(data->size());
            } else {
                self->couponNumber = "0";
            }
            self->updateCouponLabels();
        });
}

void Cart3OrderViewController::requestShareStatus() {
    // Several places ask for this status, among them loading, appearing and the share button, so
    // requests can overlap. The number lets the newest one decide, whatever order the replies come
    // in.
    const std::uint64_t serial = ++shareSerial_;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    KvrApi::sharedKvrApi().versionThree_ShareOrderDeliverWithProducts(
        shareProductsFor(orderArray_),
        [weak, serial](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = std::dynamic_pointer_cast<Cart3OrderViewController>(weak.lock());
            // Only the newest question's answer counts; a failure changes nothing.
            if (!self || serial != self->shareSerial_ || error || !data) return;
            self->applyShareStatus(*data);
        });
}

// Replaces the whole share state with the reply: a missing share_url or amount clears the old
// value instead of keeping it. A reply that is not an object changes nothing.
void Cart3OrderViewController::applyShareStatus(const base::Json& data) {
    if (!data.is_object()) return;
    const auto url = data.find("share_url");
    shareURL = url != data.end() && url->is_string() ? std::optional<std::string>(url->get<std::string>())
                                                     : std::nullopt;
    const auto amount = data.find("amount");
    // The amount is taken off the price whenever it is present. isShare does not gate it; that
    // flag sets the label and the lowest amount in orderPriceFor.
    sharePrice = amount != data.end() ? KVRMoney::fromJson(*amount) : std::nullopt;
    const auto status = data.find("status");
    // A status of 0 means shared, as a number or as the text "0". Another value, or none, means
    // not shared. The type is tested before the value is read because get can throw on a mismatch.
    isShare = status != data.end() && ((status->is_number_integer() && status->get<std::int64_t>() == 0) ||
                                       (status->is_string() && status->get<std::string>() == "0"));
    shareStatusLabel->setText(isShare ? "已分享" : "未分享");
    // Both the amount and the flag feed the price, so the rows and the total are rebuilt before
    // drawing.
    rebuildPriceLines();
    reloadAllViews();
}

void Cart3OrderViewController::userChanged(const base::Notification&) {
    // Lines opened any other way than by buying directly are tied to the previous shopper's
    // records, so the screen closes. A direct purchase can go on for the new shopper once the
    // personal data below is cleared.
    if (from_ != kFromBuyNow) {
        KVRUserRecordsScreen::close(*this);
        return;
    }
    // An order the previous shopper was creating is theirs: its reply is dropped, and the new shopper may submit.
    ++submitSerial_;
    if (submitting_) {
        // orderCreated will not run for the dropped reply, so the guard and the loading display
        // have to be cleared here; otherwise the new shopper could not submit.
        submitting_ = false;
        UIViewControllerLoading::hideLoadingHUDs(*this);
    }
    // Address, voucher and share state belong to the previous shopper. The voucher amount and its
    // code must go together, or the total and the order sent would disagree.
    address.reset();
    couponPrice.reset();
    promotionCode.reset();
    couponNumber = "0";
    sharePrice.reset();
    shareURL.reset();
    isShare = false;
    // Copies: the opener may still hold the lines it handed over.
    for (auto& line : orderArray_) {
        if (!line) continue;
        auto own = std::make_shared<KVRCart3ItemInfo>(*line);
        // createOrderFor sends optometry_id with the order, so it is reset to keep the previous
        // shopper's record out of the new one.
        own->optometry_id = "0";
        own->eye_examine_name = "";
        line = std::move(own);
    }
    // Set directly because reloadAllViews does not touch this label.
    shareStatusLabel->setText("未分享");
    // The goods are rebuilt from the new copies, and the price from the cleared discounts, before
    // anything is drawn.
    buildGoodsEntries();
    rebuildPriceLines();
    updateAddressViews();
    reloadAllViews();
    // Sent after the rebuild so that it carries the new orderPrice. Both requests also raise their
    // serials, which drops replies still under way for the previous shopper.
    requestCouponNumber();
    requestShareStatus();
}

// --- Actions.

void Cart3OrderViewController::backButtonClicked() {
    if (auto navigation = navigationController()) navigation->popViewController(true);
}

void Cart3OrderViewController::otherAddressButtonClicked() {
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    TTAdressTool::sharedAdressTool().goSelectAddressActionWithViewController(
        shared_from_this(), [weak](std::shared_ptr<KVRAddress> picked) {
            auto self = std::dynamic_pointer_cast<Cart3OrderViewController>(weak.lock());
            // Coming back without a pick leaves the current address in place.
            if (self && picked) self->applyAddress(std::move(picked));
        });
}

void Cart3OrderViewController::goodsListButtonClicked() {
    auto storyboard = ui::Storyboard::named(kStoryboardName);
    auto list = std::dynamic_pointer_cast<GoodsListViewController>(
        storyboard ? storyboard->instantiate(GoodsListViewController::kIdentifier) : nullptr);
    auto navigation = navigationController();
    // Both are needed: without a navigation controller there is nothing to push the list on.
    if (!list || !navigation) return;
    // Given the same entries as the strip, so the list and the 共N件 count agree. It is filled
    // before the push so the data is there when the list shows.
    list->dataArray = productArray;
    navigation->pushViewController(list, true);
}

void Cart3OrderViewController::couponButtonClicked() {
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    TTPromotionCodeTool::sharedtool().goSelectPromotionCodeActionWithViewController(
        shared_from_this(), {kMerchantId}, orderPrice, [weak](std::shared_ptr<KVRPromotionCode> code) {
            if (auto self = std::dynamic_pointer_cast<Cart3OrderViewController>(weak.lock())) {
                self->applyPromotionCode(code);
            }
        });
}

void Cart3OrderViewController::applyPromotionCode(const std::shared_ptr<KVRPromotionCode>& code) {
    // No voucher chosen keeps the one already applied, if there is one.
    if (!code) return;
    // Amount and code are set together: the amount lowers the displayed total, while the code is
    // what the order request carries.
    couponPrice = TTPromotionCodeTool::amountOf(*code);
    promotionCode = code->promotionCodeString;
    // The total takes the voucher at once: a later failed share-status reply must not leave a total without it.
    rebuildPriceLines();
    reloadAllViews();
}

void Cart3OrderViewController::shareButtonClicked() {
    // Asked before the share panel opens, so a fresh share_url may have arrived by the time the
    // shopper picks a target.
    requestShareStatus();
    // Kept as a member so that it outlives this call: the target is chosen and the result reported
    // later.
    shareMaster = KVRShareMaster::shareDetialWithCurrentVC(shared_from_this());
    if (!shareMaster) return;
    auto me = std::dynamic_pointer_cast<Cart3OrderViewController>(shared_from_this());
    shareMaster->setShareDelegate(std::weak_ptr<KVRShareMasterDelegate>(me));
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The share object belongs to the screen and holds this callback, so the callback refers back
    // weakly to avoid a cycle.
    const auto share = [weak](bool timeline) {
        auto self = std::dynamic_pointer_cast<Cart3OrderViewController>(weak.lock());
        if (!self || !self->shareMaster) return;
        // Read when the target is chosen, not when the button was tapped, so a status reply in
        // between is used. Without a link from the server a static page is shared.
        const std::string url =
            self->shareURL ? *self->shareURL : KVRBuildSettings::staticWebPage("/index.html");
        // A local reference keeps the share object alive through both calls, even if the member is
        // replaced meanwhile.
        auto master = self->shareMaster;
        master->shareDetialWithTittle(kShareTitle, kShareDescription, ui::Image::named("share_order.jpg"), url);
        if (timeline) {
            master->circleBtnPressWith(kShareType);
        } else {
            master->friendsBtnPressWith(kShareType);
        }
    };
    shareMaster->onTargetChosen(share);
}

void Cart3OrderViewController::shareResult(bool succeeded) {
    // A cancelled or failed share is not reported, so the server does not count it.
    if (!succeeded) return;
    reportOrderShared();
}

void Cart3OrderViewController::reportOrderShared() {
    // Results arriving while a report is under way are ignored; the flag drops again with the
    // reply, whether it succeeded or not.
    if (shareReportRunning_) return;
    shareReportRunning_ = true;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    KvrApi::sharedKvrApi().versionThree_OrderShareWithCallback(
        [weak](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = std::dynamic_pointer_cast<Cart3OrderViewController>(weak.lock());
            if (!self) return;
            self->shareReportRunning_ = false;
            UIViewControllerLoading::showHUDWithText(*self, data && !error ? "分享订单成功" : "分享订单失败");
            // The new price is not worked out here: the status is asked again and applyShareStatus
            // brings in the reduction. This also happens after a failed report, so the screen
            // shows what the server holds.
            self->requestShareStatus();
        });
}

void Cart3OrderViewController::commitOrderButtonClicked() {
    // Checks the address itself as well as the button, since the method can be called without a
    // tap.
    if (!address || !commitButton->isEnabled()) return;
    // The remark counts as typed, also while it is still being edited (a tap on the button does not end editing): it
    // is what ending the editing would make it. A remark never edited stays none.
    if (messageTextField && (messageTextField->isFirstResponder() || !messageTextField->text().empty())) {
        // Uses the same filter as textFieldDidEndEditing, so the remark sent does not depend on
        // whether editing had ended.
        message = NSStringEmoji::removedEmojiString(messageTextField->text());
    }
    submitOrder();
}

void Cart3OrderViewController::submitOrder() {
    // One request at a time: taps while the order is being created are ignored.
    if (submitting_ || !address) return;
    // Checked before the guard is raised, so a refused remark leaves the shopper free to correct
    // it and tap again.
    if (message && !message->empty() && !NSStringEmoji::isValidChar(*message)) {
        UIViewControllerLoading::showHUDWithText(*this, kRemarkRefused);
        return;
    }
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The serial is captured at the time of sending. If userChanged raises submitSerial_ before
    // the reply comes, the numbers differ and the reply is ignored. The path is captured too,
    // because orderCreated words its errors by it.
    auto completion = [weak, cartPath = from_ == 0, serial = submitSerial_](std::shared_ptr<const base::Json> data,
                                                                           std::optional<KvrError> error) {
        auto self = std::dynamic_pointer_cast<Cart3OrderViewController>(weak.lock());
        if (self && serial == self->submitSerial_) self->orderCreated(std::move(data), std::move(error), cartPath);
    };
    // The two paths describe the goods differently: 0 sends cart item ids, 1 sends the product's
    // own fields. Another value sends nothing and leaves the guard down.
    if (from_ == 0) {
        orderList = base::Json::array();
        addressId = std::to_string(address->addressID);
        orderList.push_back(merchantEntryFor(orderArray_, message, deliveryFee_));
        // Raised before the request goes out. Set afterwards, it could overwrite the lowering done
        // by a reply that came at once and block further tries.
        submitting_ = true;
        UIViewControllerLoading::showLoadingHUDWithText(*this, kSubmitting);
        // The address id goes as text, and having no voucher is sent as a JSON null instead of an
        // empty code.
        KvrApi::sharedKvrApi().createOrderWithAddressId(
            base::Json(addressId), promotionCode ? base::Json(*promotionCode) : base::Json(), orderList,
            std::move(completion));
    } else if (from_ == 1) {
        createOrder = createOrderFor(orderArray_, address->addressID, promotionCode, message, deliveryFee_);
        submitting_ = true;
        UIViewControllerLoading::showLoadingHUDWithText(*this, kSubmitting);
        KvrApi::sharedKvrApi().createOrderNewWithCreateOrderNew(*createOrder, std::move(completion));
    }
}

// Sorts the reply in steps: failed request, timed-out status, unusable ids, and finally a created
// order. The first three lower submitting_ and show a message so the shopper can try again; the
// last goes on to payment or success.
void Cart3OrderViewController::orderCreated(std::shared_ptr<const base::Json> data, std::optional<KvrError> error,
                                            bool cartPath) {
    // Only a failure lowers the guard again.
    if (!data || error || !data->is_object()) {
        submitting_ = false;
        // The server's own wording is shown just on the cart path and when it is not empty; in
        // other cases the general failure text is used.
        const bool serverSaid = cartPath && error && error->isServerMessage() && !error->text().empty();
        UIViewControllerLoading::showHUDWithSuccess(*this, serverSaid ? error->text() : kSubmitFailed);
        return;
    }
    // The key is tested first because indexing a const JSON object with a missing key is
    // undefined.
    const base::Json* status = (data->contains("status") ? &(*data)["status"] : nullptr);
    if (status && base::integerValue(*status) == kStatusTimedOut) {
        submitting_ = false;
        UIViewControllerLoading::showHUDWithSuccess(*this, kOrderTimedOut);
        return;
    }
    // Without both ids there is no order to pay: a pay screen with empty ids could only fail later.
    const base::Json* id = (data->contains("order_id") ? &(*data)["order_id"] : nullptr);
    const base::Json* number = (data->contains("order_no") ? &(*data)["order_no"] : nullptr);
    // Ids may come as numbers or text: 1234 and "1234" both give "1234". An unusable shape gives
    // "" and is handled as missing below.
    const std::string idText = id ? checkoutIdText(*id) : "";
    const std::string numberText = number ? checkoutIdText(*number) : "";
    // An order_id of 0 counts as no order; the order number has no such rule and just has to be
    // readable.
    if (idText.empty() || numberText.empty() || idText == "0") {
        submitting_ = false;
        UIViewControllerLoading::showHUDWithSuccess(*this, kSubmitFailed);
        return;
    }
    // The order exists: the guard stays up, so no later tap (the overlay below blocks touches for a second only)
    // can create a second order while the path to payment or success is decided, nor after.
    UIViewControllerLoading::showHUDWithSuccess(*this, kSubmitted);
    // Stored before the branch below, since both the pay screen and the order detail request read
    // them.
    orderId = idText;
    orderNo = numberText;
    // orderPrice reads "0.00" when the discounts cover everything. The app does not take its own
    // sum as proof, so the server is asked before success is shown.
    if (checkoutMoney(orderPrice).fen() <= 0) {
        confirmNothingToPay();
    } else {
        showPayScreen();
    }
}

void Cart3OrderViewController::confirmNothingToPay() {
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    KvrApi::sharedKvrApi().getMineOrderDetailWithOrderNo(
        base::Json(orderNo), [weak](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = std::dynamic_pointer_cast<Cart3OrderViewController>(weak.lock());
            if (!self) return;
            // Only a server state past "waiting for payment" (and not closed) means nothing is due; anything
            // else, unreadable replies included, leaves the payment to the pay screen.
            std::int64_t state = -1;
            if (data && !error && data->is_object()) {
                if (const base::Json* value = (data->contains("order_statu") ? &(*data)["order_statu"] : nullptr)) {
                    // Used as a filter for readable shapes: 20 and "20" both pass and give 20,
                    // while 20.5 gives "" and leaves the state at -1.
                    const std::string text = checkoutIdText(*value);
                    if (!text.empty()) state = static_cast<std::int64_t>(base::integerValue(*value));
                }
            }
            // Listed one by one instead of as a range, so a state in between, such as 15, is
            // treated as unpaid.
            const bool paid = state == 10 || state == 20 || state == 30 || state == 100;
            if (paid) {
                self->showSuccessScreen();
            } else {
                self->showPayScreen();
            }
        });
}

void Cart3OrderViewController::showPayScreen() {
    auto storyboard = ui::Storyboard::named(Cart3PayViewController::kStoryboardName);
    auto pay = std::dynamic_pointer_cast<Cart3PayViewController>(
        storyboard ? storyboard->instantiate(Cart3PayViewController::kIdentifier) : nullptr);
    if (!pay) return;
    // The fields are filled before the screen is presented, so it opens with its order in place.
    pay->orderId = orderId;
    pay->orderNo = orderNo;
    pay->orderPrice = checkoutMoney(orderPrice).twoDecimalText();
    pay->currentViewController = weak_from_this();
    // The pay screen counts the goods as this screen's 共N件 does: one order, one count.
    pay->count = std::to_string(productArray.size());
    // Wrapped in its own navigation controller, so screens pushed from the pay screen do not land
    // on the checkout's stack.
    auto navigation = ui::NavigationController::create(pay);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Runs once the pay screen covers this one, so removing the checkout without animation is not
    // seen.
    presentViewController(navigation, true, [weak] {
        auto self = weak.lock();
        if (!self) return;
        // The screen under the checkout shows when the pay screen goes away.
        if (auto own = self->navigationController()) {
            auto stack = own->viewControllers();
            // Pops just when the checkout is still on top; otherwise a different screen would be
            // removed.
            if (!stack.empty() && stack.back() == self) own->popViewController(false);
        }
    });
}

void Cart3OrderViewController::showSuccessScreen() {
    auto storyboard = ui::Storyboard::named(Cart3SuccessViewController::kStoryboardName);
    auto success = storyboard ? storyboard->instantiate(Cart3SuccessViewController::kIdentifier) : nullptr;
    if (!success) return;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The completion gets its own copy of the number, fixed at the time of presenting.
    const std::string number = orderNo;
    presentViewController(success, true, [weak, number] {
        auto self = weak.lock();
        if (!self) return;
        // Both controllers are fetched before the pop below, because a screen taken off its stack
        // can no longer reach them.
        auto own = self->navigationController();
        auto tabs = self->tabBarController();
        if (tabs) tabs->setSelectedIndex(kMineTabIndex);
        // Done without animation, as the success screen covers the change. When that screen
        // closes, the shopper finds the stack built below instead of the checkout.
        if (own) own->popToRootViewController(false);
        if (!tabs) return;
        auto selected = std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController());
        if (!selected) return;
        // The waiting-for-receipt list and over it the new order's detail.
        auto orders = ui::Storyboard::named(kStoryboardName);
        if (!orders) return;
        std::shared_ptr<ui::ViewController> waiting = orders->instantiate(kWaitReceivingIdentifier);
        if (waiting) {
            // Has to be set before the push, which is when the bar setting takes effect.
            waiting->setHidesBottomBarWhenPushed(true);
            selected->pushViewController(waiting, false);
        }
        if (auto detail = OrderDetailOpening::make(1, number)) {
            // The detail goes on the same stack as the list, so going back leads there. If the
            // list could not be made, it goes straight onto the selected tab's stack.
            auto on = waiting && waiting->navigationController() ? waiting->navigationController() : selected;
            on->pushViewController(detail, true);
        }
    });
}

// --- Price table.

int Cart3OrderViewController::numberOfRows(ui::TableView&, int) { return static_cast<int>(priceArray.size()); }

std::shared_ptr<ui::TableViewCell> Cart3OrderViewController::cellForRow(ui::TableView& table,
                                                                        const ui::IndexPath& indexPath) {
    const int row = indexPath.row;
    // A row outside the current data gives no cell instead of reading past the array, which
    // rebuildPriceLines replaces as a whole.
    if (row < 0 || static_cast<std::size_t>(row) >= priceArray.size()) return nullptr;
    auto cell = std::dynamic_pointer_cast<Order3Cell>(table.dequeueReusableCell(Order3Cell::kReuseIdentifier));
    // The entry is an object with "title" and "price", both ready-made texts from
    // rebuildPriceLines.
    if (cell) cell->setCellWithDict(priceArray[static_cast<std::size_t>(row)]);
    return cell;
}

std::optional<double> Cart3OrderViewController::heightForRow(ui::TableView&, const ui::IndexPath&) {
    return kPriceRowHeight;
}

// Header and footer heights are zero, so no section spacing comes between the header view and the
// price rows.
std::optional<double> Cart3OrderViewController::heightForHeader(ui::TableView&, int) { return 0.0; }

std::optional<double> Cart3OrderViewController::heightForFooter(ui::TableView&, int) { return 0.0; }

// --- Goods strip.

int Cart3OrderViewController::numberOfItems(ui::CollectionView&, int) { return static_cast<int>(productArray.size()); }

std::shared_ptr<ui::CollectionViewCell> Cart3OrderViewController::cellForItem(ui::CollectionView& collection,
                                                                              const ui::IndexPath& indexPath) {
    const int item = indexPath.item();
    if (item < 0 || static_cast<std::size_t>(item) >= productArray.size()) return nullptr;
    auto cell = std::dynamic_pointer_cast<Order3ProductCell>(
        collection.dequeueReusableCell(Order3ProductCell::kReuseIdentifier, indexPath));
    // goodsEntriesFor adds no null entries, which is why the element is dereferenced without a
    // test.
    if (cell) cell->setCellWithCart3ItemInfo(*productArray[static_cast<std::size_t>(item)]);
    return cell;
}

std::optional<ui::Size> Cart3OrderViewController::sizeForItem(ui::CollectionView&, const ui::IndexPath&) {
    // Square and as high as the strip itself; a taller item would not fit the collection view's
    // height.
    return ui::Size{kGoodsItemSize, kGoodsItemSize};
}

// --- Remark.

bool Cart3OrderViewController::textFieldShouldBeginEditing(ui::TextField&) { return true; }

bool Cart3OrderViewController::textFieldShouldReturn(ui::TextField& field) {
    // Ending the editing triggers textFieldDidEndEditing, which stores the remark.
    field.resignFirstResponder();
    return true;
}

bool Cart3OrderViewController::shouldChangeCharacters(ui::TextField& field, base::Utf16Range,
                                                      const std::string& replacement) {
    if (field.isFirstResponder()) {
        // While the field is being edited, changes are refused from the emoji keyboard or from one
        // that reports no language. This also stops deletions made on such a keyboard. Emoji that
        // get in another way are handled when editing ends.
        const auto& language = ui::Keyboard::shared().primaryLanguage();
        if (!language || *language == "emoji") return false;
    }
    // A line break puts the keyboard away, the same as the return key.
    if (replacement == "\n") {
        field.resignFirstResponder();
        return true;
    }
    return true;
}

void Cart3OrderViewController::textFieldDidEndEditing(ui::TextField& field) {
    // The filtered text is written back to the field first and message is read from there, so the
    // shopper sees the same remark that is sent.
    field.setText(NSStringEmoji::removedEmojiString(field.text()));
    message = field.text();
}
