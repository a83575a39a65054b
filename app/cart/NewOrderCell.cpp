/*
 * Builds one order card, fills it from an order and passes its button taps to a delegate. All
 * views are created once in setInit with frames derived from the screen width; setOrder then only
 * changes texts, colours and visibility, so a reused cell must have each of those states reset.
 * Order and delegate are both held weakly, and every tap handler locks what it needs and does
 * nothing if it is gone. Cells should come from create(), as the constructor alone leaves the
 * buttons unconnected.
 */
#include "app/cart/NewOrderCell.h"

#include <nlohmann/json.hpp>

#include "app/api/records/KVROrder.h"
#include "app/api/records/KVROrderItem.h"
#include "app/kit/DateHelp.h"
#include "app/kit/KVRMoney.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

#include <nlohmann/json.hpp>

namespace {

const ui::Color& newOrderGrey() {
    static const ui::Color grey = ui::Color::fromRGB255(134, 134, 134);
    return grey;
}

std::shared_ptr<ui::Label> newOrderLabel(const char* identifier, double size, const ui::Color& colour) {
    auto label = ui::Label::create();
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(colour);
    label->setAccessibilityIdentifier(identifier);
    return label;
}

std::shared_ptr<ui::Button> newOrderButton(const char* identifier) {
    auto button = ui::Button::create(ui::ButtonType::Custom);
    button->titleLabel()->setFont(ui::Font::systemFont(12));
    button->setTitleColor(ui::Color::white());
    button->setBackgroundColor(ui::Color::fromRGB255(253, 98, 98));
    button->setCornerRadius(2.5);
    button->setClipsToBounds(true);
    button->setAccessibilityIdentifier(identifier);
    return button;
}

} // namespace

NewOrderCell::NewOrderCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
    setInit();
}

// Buttons are wired here and not in the constructor, because a weak pointer to the cell can be
// taken only once a shared_ptr owns it. The actions hold the cell weakly, since the cell owns the
// buttons and a strong pointer would form a cycle.
std::shared_ptr<NewOrderCell> NewOrderCell::create() {
    auto cell = std::make_shared<NewOrderCell>();
    std::weak_ptr<ui::View> weakCell = cell;
    auto wire = [weakCell](const std::shared_ptr<ui::Button>& button, void (NewOrderCell::*action)()) {
        button->addAction(ui::ControlEvent::TouchUpInside, [weakCell, action](ui::Control&) {
            if (auto self = std::dynamic_pointer_cast<NewOrderCell>(weakCell.lock())) ((*self).*action)();
        });
    };
    wire(cell->button1, &NewOrderCell::correctAction);
    wire(cell->button2, &NewOrderCell::callService);
    wire(cell->pictureButton, &NewOrderCell::merchandiseButtonClicked);
    return cell;
}

// Has to equal the sum of the parts laid out in setInit. At width 320 that is 150 for the picture,
// 10 for the two gaps around it, 44 for the bottom strip and 40 for the header: 244.
double NewOrderCell::rowHeight() {
    const double W = ui::Screen::main().size().width;
    return (W - 20) * 0.5 + W / 320 * 10 + 44 + 40;
}

void NewOrderCell::setInit() {
    const double W = ui::Screen::main().size().width;
    // Scale against a width of 320; fonts and the gaps around the picture grow with it, while the
    // header, bottom strip and buttons keep fixed heights.
    const double s = W / 320;
    setFrame({0, 0, W, rowHeight()});
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    auto content = contentView();

    statusLabel = newOrderLabel("statusLabel", 13 * s, newOrderGrey());
    statusLabel->setFrame({W - 10 - 70, 0, 70, 40});
    statusLabel->setTextAlignment(ui::TextAlignment::Right);
    content->addSubview(statusLabel);

    orderIDLable = newOrderLabel("orderIDLable", 13 * s, newOrderGrey());
    orderIDLable->setFrame({10, 0, W - 90, 40});
    content->addSubview(orderIDLable);

    lineView0 = ui::View::create({10, 40, W - 20, 1});
    lineView0->setBackgroundColor(ui::Color::fromRGB255(233, 233, 233));
    content->addSubview(lineView0);

    // The square picture takes half the width less the left margin: 150 at width 320. It is the
    // same value as (W - 20) * 0.5 in rowHeight, so change both together.
    const double side = W * 0.5 - 10;
    imageScrollView = ui::ScrollView::create({10, 40 + 5 * s, side, side});
    imageScrollView->setAccessibilityIdentifier("imageScrollView");
    content->addSubview(imageScrollView);
    pictureView = ui::ImageView::create({0, 0, side, side});
    imageScrollView->addSubview(pictureView);
    // Lies over the picture with the same size and is added after it, so a tap on the picture
    // reaches the button.
    pictureButton = ui::Button::create(ui::ButtonType::Custom, {0, 0, side, side});
    pictureButton->setTag(0);
    pictureButton->setAccessibilityIdentifier("merchandiseButton");
    imageScrollView->addSubview(pictureButton);

    const double pictureBottom = 40 + 5 * s + side;
    glassDetailLabel = newOrderLabel("glassDetailLabel", 13 * s, ui::Color::black());
    // At width 320 the text runs from 60 to 140 and the price from 140 to 180, which stays above
    // the picture's lower edge at 195.
    glassDetailLabel->setFrame({W * 0.5 + 10, 40 + 15 + 5 * s, W * 0.5 - 20, side - 70});
    glassDetailLabel->setNumberOfLines(0);
    glassDetailLabel->setLineBreakMode(ui::LineBreakMode::WordWrap);
    content->addSubview(glassDetailLabel);

    priceLabel = newOrderLabel("priceLabel", 12 * s, ui::Color::fromRGB255(253, 98, 98));
    priceLabel->setFrame({W * 0.5 + 10, glassDetailLabel->frame().maxY(), W * 0.5 - 20, 40});
    content->addSubview(priceLabel);

    createTimeLabel = newOrderLabel("createTimeLabel", 12 * s, newOrderGrey());
    createTimeLabel->setFrame({10, pictureBottom + 5 * s, W * 0.5 - 20, 44});
    content->addSubview(createTimeLabel);

    lineView = ui::View::create({10, pictureBottom + 5 * s, W - 20, 1});
    lineView->setBackgroundColor(ui::Color::fromRGB255(233, 233, 233));
    content->addSubview(lineView);

    // Centres the 35-high buttons on the time label. At width 320 the label spans 200 to 244, so
    // the buttons start at 204.5.
    const double buttonTop = createTimeLabel->frame().midY() - 35.0 / 2;
    button1 = newOrderButton("button1");
    button1->setFrame({W - 10 - 80, buttonTop, 80, 35});
    content->addSubview(button1);
    button2 = newOrderButton("button2");
    button2->setFrame({W - 10 - 80 - 10 - 80, buttonTop, 80, 35});
    content->addSubview(button2);

    // Added last so that, when shown, it dims everything else on the card. setOrder shows it for
    // an order without a first item.
    bgView = ui::View::create({0, 0, W, rowHeight()});
    bgView->setBackgroundColor(ui::Color::black().withAlpha(0.5));
    bgView->setAccessibilityIdentifier("bgView");
    bgView->setHidden(true);
    content->addSubview(bgView);
}

// Gives the state text and the main button's title. The action behind that title is chosen
// separately in MyOrderController::NewOrderCellCorrectAction, so a new status needs an entry in
// both. Only status 30 looks at the comment status.
std::optional<NewOrderCell::StateLook> NewOrderCell::stateLook(std::int64_t status, std::int64_t firstCommentStatus) {
    switch (status) {
    case 0: return StateLook{"待支付", "付款"};
    case 10: return StateLook{"待发货", "取消订单"};
    case 20: return StateLook{"待收货", "查看物流"};
    case 30: return StateLook{"已完成", firstCommentStatus == 0 ? "评价" : "申请售后"};
    case 40: return StateLook{"订单超时", "订单超时"};
    default: return std::nullopt;
    }
}

void NewOrderCell::setOrder(const std::shared_ptr<KVROrder>& order) {
    order_ = order;
    std::shared_ptr<KVROrderItem> first;
    if (order && order->orderItems && !order->orderItems->empty()) first = order->orderItems->front();
    // Everything below reads the first item, so an order without one stops here under the dimming
    // view.
    if (!first) {
        bgView->setHidden(false);
        return;
    }
    // Undoes what an earlier order may have left on a reused cell, such as a disabled main button
    // from status 40 or a hidden service button from a reviewed order.
    bgView->setHidden(true);
    button2->setTitle(std::string(kServiceTitle));
    statusLabel->setTextColor(newOrderGrey());
    button1->setEnabled(true);
    button1->setHidden(false);
    button2->setHidden(false);

    if (auto look = stateLook(order->status, first->comment_status)) {
        statusLabel->setText(look->stateText);
        button1->setTitle(look->actionTitle);
        if (order->status == 0 || order->status == 10 || order->status == 20) {
            statusLabel->setTextColor(ui::Color::fromRGB255(242, 99, 105));
        } else if (order->status == 30 && first->comment_status != 0) {
            // For a completed, reviewed order the main button already opens the customer service
            // chat, so the separate service button would only repeat it.
            button2->setHidden(true);
        } else if (order->status == 40) {
            button1->setEnabled(false);
        }
    } else {
        // A state this card does not know: nothing of a previous order stays, and there is nothing to do.
        statusLabel->setText(std::string());
        button1->setTitle(std::string());
        button1->setHidden(true);
    }

    // A missing total and one that cannot be read as money both fall back to a default KVRMoney,
    // so the price line always has an amount.
    const auto price = order->totalPrice ? KVRMoney::fromText(*order->totalPrice) : std::nullopt;
    priceLabel->setText("￥" + price.value_or(KVRMoney()).twoDecimalText());
    createTimeLabel->setText(DateHelp::getFormateDateToSecond(base::Json(order->createTime.value_or("0"))));

    std::string detail = first->name.value_or("");
    // The lens name is joined with a plus sign, as in "frame+lens"; without one the product name
    // stands alone, with no trailing sign.
    if (first->glassLensName && !first->glassLensName->empty()) detail += "+" + *first->glassLensName;
    // The line breaks are part of the text, so the label lays out blank lines beneath the name.
    glassDetailLabel->setText(detail + "\n\n\n\n\n\n");

    pictureView->setImageWithURL(first->thumbnail.value_or(""), ui::Image::named("home_placeholder"));
    orderIDLable->setText("订单号：" + order->orderNo.value_or(""));
}

void NewOrderCell::correctAction() {
    if (auto delegate = delegate_.lock()) delegate->NewOrderCellCorrectAction(*this);
}

void NewOrderCell::callService() {
    if (auto delegate = delegate_.lock()) delegate->NewOrderCellCallService(*this);
}

// The order is locked again at tap time because the card does not own it: once a reload has
// replaced the list, it may no longer exist. The product opened is that of the first item, the one
// pictured.
void NewOrderCell::merchandiseButtonClicked() {
    auto order = order_.lock();
    auto delegate = delegate_.lock();
    if (!order || !delegate || !order->orderItems || order->orderItems->empty()) return;
    const auto& first = order->orderItems->front();
    if (first) delegate->NewOrderCellMerchandiseDetailAction(*this, *first);
}
