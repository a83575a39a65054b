/*
 * Builds and fills the card of one order, or covers it with an empty-list view. create()
 * constructs the cell and then lays out its views once, since the constructor itself makes none;
 * loadCellData() needs those views. Filling copies the order's texts into the labels and its
 * products into dataArr, which the cell then serves to its own thumbnail grid as data source and
 * delegate. Handlers added for a row through addRowAction() are remembered in rowActions_ and
 * taken off again in prepareForReuse().
 */
#include "app/cart/WaitReceivingCell.h"

#include <nlohmann/json.hpp>

#include "app/cart/KVROrderAmount.h"
#include "app/kit/DateHelp.h"
#include "app/reviews/OrderImageCell.h"
#include "platform/base/ValueReading.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"

namespace {

// The colour is built on the first call and kept for the program's life, so the returned reference
// stays valid.
const ui::Color& waitReceivingDark() {
    static const ui::Color dark = ui::Color::fromRGB255(56, 49, 49);
    return dark;
}

std::shared_ptr<ui::Label> waitReceivingLabel(const char* identifier, double size, const ui::Color& colour) {
    auto label = ui::Label::create();
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(colour);
    label->setAccessibilityIdentifier(identifier);
    return label;
}

} // namespace

WaitReceivingCell::WaitReceivingCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

// The layout runs here, after make_shared, and not in the constructor. Later filling calls
// shared_from_this(), which needs a cell owned by a shared_ptr, as this one is.
std::shared_ptr<WaitReceivingCell> WaitReceivingCell::create() {
    auto cell = std::make_shared<WaitReceivingCell>();
    cell->initUI();
    return cell;
}

std::optional<std::string> WaitReceivingCell::stateText(std::int64_t state) {
    if (state == 20) return std::string("等待收货");
    if (state == 10) return std::string("商品出库");
    return std::nullopt;
}

// Tries the two keys in order and takes the first that holds a text. An empty text counts as
// found: with "order_logistics" set to "" the result is "" even if "scanner_address" has a value,
// while a number under the first key is passed over.
std::string WaitReceivingCell::logisticsLine(const base::Json& order) {
    for (const char* key : {"order_logistics", "scanner_address"}) {
        const base::Json* value = order.is_object() ? base::objectForKeyNotNull(order, key) : nullptr;
        if (value && value->is_string()) return value->get<std::string>();
    }
    return std::string();
}

void WaitReceivingCell::initUI() {
    const auto screen = ui::Screen::main().size();
    const double W = screen.width;
    setFrame({0, 0, W, kHeight});
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(ui::Color::fromRGB255(249, 249, 250));
    auto content = contentView();
    // The card is 10 points shorter than the cell's 265, which leaves a strip of the grey cell
    // background between one order and the next.
    card = ui::View::create({0, 0, W, 255});
    card->setBackgroundColor(ui::Color::white());
    content->addSubview(card);

    merchantName = waitReceivingLabel("merchantName", 14, waitReceivingDark());
    merchantName->setFrame({15, 0, (W - 30) / 2, 33});
    merchantName->setText(std::string("Kelvora"));
    card->addSubview(merchantName);
    orderState = waitReceivingLabel("orderState", 13, waitReceivingDark());
    // Merchant and state each get half of the width inside the margins. On a 320-point screen that
    // is 145: the merchant spans 15 to 160 and the state 162 to 307.
    orderState->setFrame({W - 13 - (W - 30) / 2, 0, (W - 30) / 2, 33});
    orderState->setTextAlignment(ui::TextAlignment::Right);
    orderState->setText(std::string("商品出库"));
    card->addSubview(orderState);
    auto line = ui::View::create({10, 33, W - 20, 1});
    line->setBackgroundColor(ui::Color::fromRGB255(210, 210, 210));
    card->addSubview(line);
    orderPlace = waitReceivingLabel("orderPlace", 14, waitReceivingDark());
    orderPlace->setFrame({16, 34, W - 32, 50});
    orderPlace->setNumberOfLines(0);
    orderPlace->setText(std::string("【上海市】快件已到达上海转运中心\n扫描信息：已打包"));
    card->addSubview(orderPlace);
    // The button has the label's frame and is added after it, so it lies on top and receives the
    // taps meant for the logistics line.
    placeButton = ui::Button::create(ui::ButtonType::Custom, orderPlace->frame());
    placeButton->setAccessibilityIdentifier("orderPlaceButton");
    card->addSubview(placeButton);
    orderTime = waitReceivingLabel("orderTime", 13, ui::Color::fromRGB255(134, 134, 134));
    // Starts 5 points inside the logistics label, which ends at 84, so the time runs from 79 to
    // 109 and the thumbnails begin at 109.
    orderTime->setFrame({15, orderPlace->frame().maxY() - 5, W - 30, 30});
    orderTime->setText(std::string("yyyy-MM-dd HH:mm:ss"));
    card->addSubview(orderTime);

    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    // The item side comes from OrderImageCell, while the grid's height below is a plain 68; a
    // change to one has to be matched in the other to keep a single row of thumbnails fitting.
    layout->setItemSize({OrderImageCell::kSide, OrderImageCell::kSide});
    layout->setMinimumLineSpacing(10);
    layout->setMinimumInteritemSpacing(10);
    layout->setScrollDirection(ui::ScrollDirection::Horizontal);
    orderImages = ui::CollectionView::create({10, orderTime->frame().maxY(), W - 20, 68}, layout);
    orderImages->setBackgroundColor(ui::Color::white());
    orderImages->setShowsHorizontalScrollIndicator(false);
    orderImages->setShowsVerticalScrollIndicator(false);
    orderImages->setAccessibilityIdentifier("orderImages");
    // Registration has to come before the first reload, because cellForItem() dequeues by this
    // identifier.
    orderImages->registerCell(OrderImageCell::kReuseIdentifier,
                              [](const std::string&) { return std::make_shared<OrderImageCell>(); });
    card->addSubview(orderImages);
    // Laid over the whole grid, so a tap on a thumbnail reaches this button and not the grid
    // beneath it.
    imagesButton = ui::Button::create(ui::ButtonType::Custom, orderImages->frame());
    imagesButton->setAccessibilityIdentifier("orderImagesButton");
    card->addSubview(imagesButton);

    auto line2 = ui::View::create({10, orderImages->frame().maxY() + 15, W - 20, 1});
    line2->setBackgroundColor(ui::Color::fromRGB255(210, 210, 210));
    card->addSubview(line2);
    auto caption = waitReceivingLabel("priceCaption", 14, waitReceivingDark());
    caption->setText(std::string("实付款："));
    // The thumbnails end at 177, the line lies at 192 to 193, and the caption therefore starts at
    // 207. Price, service button and share button all take their position from this frame.
    caption->setFrame({15, line2->frame().maxY() + 14, 56, 20});
    card->addSubview(caption);
    orderPrice = waitReceivingLabel("orderPrice", 14, ui::Color::fromRGB255(221, 39, 39));
    orderPrice->setFrame({caption->frame().maxX(), caption->frame().y(), 70, 20});
    card->addSubview(orderPrice);
    const auto red = ui::Color::fromRGB255(221, 39, 39);
    serviceBtn = ui::Button::create(ui::ButtonType::Custom);
    // The width grows with the screen: 80 points at 320 and 93.75 at 375. The right edge stays 15
    // points from the screen's edge, as the x position subtracts the same width.
    const double serviceWidth = W / 320 * 80;
    serviceBtn->setFrame({W - 15 - serviceWidth, caption->frame().midY() - 15, serviceWidth, 30});
    serviceBtn->setBorderWidth(1);
    serviceBtn->setBorderColor(red);
    serviceBtn->setCornerRadius(2);
    serviceBtn->setTitle(std::string("联系客服"));
    serviceBtn->setTitleColor(red);
    serviceBtn->titleLabel()->setFont(ui::Font::systemFont(14));
    serviceBtn->setAccessibilityIdentifier("serviceBtn");
    card->addSubview(serviceBtn);
    shareBtn = ui::Button::create(ui::ButtonType::Custom, {10, caption->frame().maxY(), 155, 30});
    shareBtn->setImage(ui::Image::named("waitRecevied"));
    shareBtn->setTitle(std::string("分享战利品，得流量"));
    shareBtn->setTitleColor(ui::Color::fromRGB255(254, 120, 75));
    shareBtn->titleLabel()->setFont(ui::Font::systemFont(14));
    shareBtn->setTitleEdgeInsets({0, 3, 0, 0});
    shareBtn->setAccessibilityIdentifier("shareBtn");
    card->addSubview(shareBtn);

    // Sized for the screen less 64 points, not for the cell, so a row that shows it needs a height
    // to match.
    noneStyleView = ui::View::create({0, 0, W, screen.height - 44 - 20});
    noneStyleView->setBackgroundColor(ui::Color::white());
    noneStyleView->setAccessibilityIdentifier("noneStyleView");
    auto noneLabel = waitReceivingLabel("noneLabel", 14, ui::Color::fromRGB255(209, 210, 211));
    noneLabel->setText(std::string("暂无数据"));
    noneLabel->setTextAlignment(ui::TextAlignment::Center);
    noneLabel->setFrame({0, noneStyleView->frame().height() / 2, W, 44});
    noneStyleView->addSubview(noneLabel);
    auto noneImage = ui::ImageView::create();
    noneImage->setImage(ui::Image::named("couponNone"));
    // Without the picture an 80 by 80 size stands in, so the frame computed next still has
    // sensible numbers.
    const auto imageSize = noneImage->image() ? noneImage->image()->size() : ui::Size{80, 80};
    // Placed upwards from the label: the picture's bottom edge stays 25 points above it on a
    // 320-point screen, and proportionally more on wider ones.
    noneImage->setFrame({(W - imageSize.width) / 2, noneLabel->frame().y() - W / 320 * 25 - imageSize.height,
                         imageSize.width, imageSize.height});
    noneStyleView->addSubview(noneImage);
    noneStyleView->setHidden(true);
    // Added after the card and painted opaque white, so unhiding this one view is enough to cover
    // the order content.
    content->addSubview(noneStyleView);

    dataArr = base::Json::array();
}

void WaitReceivingCell::prepareForReuse() {
    ui::TableViewCell::prepareForReuse();
    // The buttons' handlers belong to the row the cell was last filled for.
    for (const auto& [button, id] : rowActions_) button->removeAction(id);
    // The ids are dropped together with the handlers, so a later reuse does not try to remove them
    // a second time.
    rowActions_.clear();
}

// Each call adds a handler beside those already there, so a row should wire a button once per
// filling. The id returned by the button is kept because it is the only way prepareForReuse() can
// name the handler to remove. An empty action is accepted and makes the tap do nothing.
void WaitReceivingCell::addRowAction(const std::shared_ptr<ui::Button>& button, std::function<void()> action) {
    const auto id = button->addAction(ui::ControlEvent::TouchUpInside, [action = std::move(action)](ui::Control&) {
        if (action) action();
    });
    rowActions_.emplace_back(button, id);
}

// Sets each field on every call, also when the key is missing, so nothing of an earlier order
// stays on a reused cell. An order that is no dictionary gives empty texts, a zero price and no
// thumbnails.
void WaitReceivingCell::loadCellData(const base::Json& order) {
    noneStyleView->setHidden(true);
    auto text = [&order](const char* key) -> std::string {
        const base::Json* value = order.is_object() ? base::objectForKeyNotNull(order, key) : nullptr;
        return value && value->is_string() ? value->get<std::string>() : std::string();
    };
    merchantName->setText(text("merchant_name"));
    const base::Json* price = order.is_object() ? base::objectForKeyNotNull(order, "order_price") : nullptr;
    orderPrice->setText("¥ " + KVRMoney::fromJsonOrZero(price).oneDecimalText());
    orderPlace->setText(logisticsLine(order));
    const base::Json* created = order.is_object() ? base::objectForKeyNotNull(order, "create_time") : nullptr;
    // A missing time is handed to the formatter as the number 0.
    orderTime->setText(DateHelp::getFormateDateToSecond(created ? *created : base::Json(0)));
    const base::Json* products = order.is_object() ? base::objectForKeyNotNull(order, "products") : nullptr;
    dataArr = base::Json::array();
    if (products && products->is_array()) {
        for (const auto& product : *products) {
            // Entries that are no dictionaries are left out, so grid positions count dataArr and
            // not the order's own list: of ["x", {…}, {…}] two items remain, and item 0 is the
            // second entry.
            if (product.is_object()) dataArr.push_back(product);
        }
    }
    const base::Json* state = order.is_object() ? base::objectForKeyNotNull(order, "order_state") : nullptr;
    // A state the card does not name shows nothing rather than an earlier order's state.
    orderState->setText(stateText(state ? base::integerValue(*state) : -1).value_or(""));
    // The presence of "is_shared" decides; its value is not looked at.
    shareBtn->setHidden(order.is_object() && base::objectForKeyNotNull(order, "is_shared") != nullptr);
    // The grid gets weak references because the cell owns the grid, and a strong one back would
    // keep both alive for good. They can be set only here or later, not in the constructor, where
    // no shared_ptr owns the cell yet.
    if (auto self = std::dynamic_pointer_cast<WaitReceivingCell>(shared_from_this())) {
        orderImages->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(self));
        orderImages->setDelegate(std::weak_ptr<ui::CollectionViewDelegate>(self));
    }
    // Comes last, after dataArr and the data source are in place, since the grid asks
    // numberOfItems() and cellForItem() for the new content.
    orderImages->reloadData();
}

// Only uncovers the placeholder; the labels beneath keep their contents until loadCellData() hides
// it again and refills them.
void WaitReceivingCell::loadNoneStyle() { noneStyleView->setHidden(false); }

int WaitReceivingCell::numberOfItems(ui::CollectionView&, int) { return static_cast<int>(dataArr.size()); }

std::shared_ptr<ui::CollectionViewCell> WaitReceivingCell::cellForItem(ui::CollectionView& grid,
                                                                       const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<OrderImageCell>(grid.dequeueReusableCell(OrderImageCell::kReuseIdentifier, indexPath));
    // A dequeued cell of another type is replaced with a new one, so the caller does not get a
    // null cell.
    if (!cell) cell = std::make_shared<OrderImageCell>();
    const int item = indexPath.item();
    // An index outside dataArr returns the cell without loading it; the sign is tested first
    // because the cast would turn -1 into a huge number.
    if (item >= 0 && static_cast<std::size_t>(item) < dataArr.size()) cell->loadData(dataArr[static_cast<std::size_t>(item)]);
    return cell;
}
