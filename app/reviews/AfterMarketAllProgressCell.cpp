/*
 * Shows one after-sales application in a white panel, with buttons for customer service, progress
 * and the tracking number. initUI builds the views once, stacking them from the top so that lower
 * parts take their place from the frames above. loadCellData fills them, keeps a copy of the
 * application in data and lets its numeric state decide whether the tracking button shows.
 * loadNoneStyle covers the panel with the empty face and empties data.
 */
#include "app/reviews/AfterMarketAllProgressCell.h"

#include <nlohmann/json.hpp>

#include "app/reviews/KVRImageStripView.h"
#include "app/reviews/KVRNoneStyleView.h"
#include "app/reviews/OrderImageCell.h"
#include "app/reviews/ReviewReplyValues.h"
#include "app/reviews/ReviewViewParts.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

AfterMarketAllProgressCell::AfterMarketAllProgressCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {}

// Building happens here and not in the constructor; a cell made directly gets its views from the
// first load call.
std::shared_ptr<AfterMarketAllProgressCell> AfterMarketAllProgressCell::create() {
    auto cell = std::make_shared<AfterMarketAllProgressCell>();
    cell->initUI();
    return cell;
}

void AfterMarketAllProgressCell::initUI() {
    // panel_ doubles as the "already built" mark, so the calls from both load methods add nothing
    // after the first.
    if (panel_) return;
    const double W = ui::Screen::main().size().width;
    const auto dark = reviewparts::dark();
    const auto lineGrey = reviewparts::lineGrey();
    setFrame({0, 0, W, kRowHeight});
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(reviewparts::pageGrey());
    contentView()->setBackgroundColor(reviewparts::pageGrey());

    // The panel is 15 shorter than the 278 row, which leaves a grey band before the next one.
    panel_ = ui::View::create({0, 0, W, 263});
    panel_->setBackgroundColor(ui::Color::white());
    contentView()->addSubview(panel_);
    orderNo = reviewparts::label({10, 10, 0.8 * W, 20}, 14, dark, "orderNo");
    orderNo->setText("服务单号：");
    panel_->addSubview(orderNo);
    // Centred on the number label, whose middle is at 20, the button spans 5 to 35 and so stays
    // clear of the line at 40. It sits flush with the right edge.
    serviceBtn = ui::Button::create(ui::ButtonType::Custom, {W - 93, orderNo->frame().midY() - 15, 93, 30});
    serviceBtn->setImage(ui::Image::named("AfterService"));
    serviceBtn->setTitle(std::string("联系客服"));
    serviceBtn->setTitleColor(ui::Color::fromRGB255(254, 120, 75));
    serviceBtn->titleLabel()->setFont(ui::Font::systemFont(14));
    serviceBtn->setTitleEdgeInsets({0, 3, 0, 0});
    serviceBtn->setAccessibilityIdentifier("serviceBtn");
    panel_->addSubview(serviceBtn);
    auto topLine = ui::View::create({10, 40, W - 20, 1});
    topLine->setBackgroundColor(lineGrey);
    panel_->addSubview(topLine);

    productname = reviewparts::label({10, 45, W - 20, 50}, 13, dark, "productname");
    productname->setNumberOfLines(0);
    panel_->addSubview(productname);
    orderImages = KVRImageStripView::create({10, productname->frame().maxY(), 146, OrderImageCell::kSide});
    panel_->addSubview(orderImages);
    // From here down each position hangs on the strip's lower edge, 95 + OrderImageCell::kSide. A
    // larger kSide pushes the state, time and line down while the panel stays 263 high, so the
    // space for the buttons shrinks.
    const double stateTop = orderImages->frame().maxY() + 5;
    auto stateTitle = reviewparts::label({10, stateTop, 40, 20}, 13, dark, nullptr);
    stateTitle->setText("状态：");
    panel_->addSubview(stateTitle);
    orderState = reviewparts::label({50, stateTop, W - 60, 20}, 13, reviewparts::red(), "orderState");
    panel_->addSubview(orderState);
    auto timeTitle = reviewparts::label({10, stateTop + 22, 70, 20}, 14, dark, nullptr);
    timeTitle->setText("下单时间：");
    panel_->addSubview(timeTitle);
    orderCreatTime = reviewparts::label({80, stateTop + 22, W - 90, 20}, 14, ui::Color::fromRGB255(134, 134, 134),
                                   "orderCreatTime");
    panel_->addSubview(orderCreatTime);
    const double lineTop = orderCreatTime->frame().maxY() + 5;
    auto bottomLine = ui::View::create({10, lineTop, W - 20, 1});
    bottomLine->setBackgroundColor(lineGrey);
    panel_->addSubview(bottomLine);

    // Centres the 30-high buttons between the line and the panel's end. With the line at 213, the
    // space runs from 214 to 263, 49 high, and the buttons start at 214 + 9.5 = 223.5.
    const double buttonTop = lineTop + 1 + (263 - lineTop - 1 - 30) / 2;
    const double progressWidth = W / 320 * 80;
    progressBtn = reviewparts::outlinedButton({W - 15 - progressWidth, buttonTop, progressWidth, 30}, "查看进度",
                                              reviewparts::red(), "progressBtn");
    panel_->addSubview(progressBtn);
    // The tracking button is placed from the progress button's left edge: on a 320 screen that one
    // starts at 225, so this one starts at 225 - 10 - 110 = 105. Hiding it leaves the progress
    // button where it is.
    const double uploadWidth = W / 320 * 110;
    uploadTrackingNoBtn = reviewparts::outlinedButton(
        {progressBtn->frame().x() - 10 - uploadWidth, buttonTop, uploadWidth, 30}, "上传物流单号", reviewparts::red(),
        "uploadTrackingNoBtn");
    panel_->addSubview(uploadTrackingNoBtn);

    // Must stay the last view added to the content view, or the panel would cover it.
    noneStyleView = KVRNoneStyleView::create({0, 0, W, KVRNoneStyleView::pageFaceHeight()});
    noneStyleView->setHidden(true);
    contentView()->addSubview(noneStyleView);
}

void AfterMarketAllProgressCell::loadCellData(const base::Json& application) {
    initUI();
    noneStyleView->setHidden(true);
    orderNo->setText("服务单号:" + reviewreply::text(application, "service_no"));
    productname->setText(reviewreply::text(application, "product_name"));
    // The state is the shop's own text; anything else shows nothing rather than a wrong state.
    const base::Json* state = reviewreply::member(application, "status_desc");
    orderState->setText(state && state->is_string() ? state->get<std::string>() : std::string());
    orderCreatTime->setText(reviewreply::timeText(application, "request_time"));
    // A copy is kept, so data does not depend on how long the caller's JSON lives.
    data = application;
    // The button goes by the number in "state", whereas the text shown above comes from
    // "status_desc"; neither is derived from the other.
    uploadTrackingNoBtnStyle(reviewreply::integer(application, "state"));
    orderImages->loadUrls(
        {reviewreply::text(application, "product_image"), reviewreply::text(application, "glass_lens_image")});
}

// Runs on every load and sets the flag both ways, so a reused row that hid the button for state 20
// shows it again for state 10.
void AfterMarketAllProgressCell::uploadTrackingNoBtnStyle(long long state) {
    uploadTrackingNoBtn->setHidden(state != kAwaitingReturnState);
}

// Emptying data keeps the previous application from being read through a row that now shows the
// empty face. loadCellData undoes both steps.
void AfterMarketAllProgressCell::loadNoneStyle() {
    initUI();
    noneStyleView->setHidden(false);
    data = base::Json::object();
    setNeedsLayout();
}

void AfterMarketAllProgressCell::layoutSubviews() {
    // Base layout comes first because the face takes its width from the content view. A cell that
    // was never built has no face yet, hence the null test.
    ui::TableViewCell::layoutSubviews();
    // The empty face keeps its own size, screen width by screen height less the bars, whatever the row's height:
    // its text sits at the middle of that face.
    if (noneStyleView) noneStyleView->setFrame({0, 0, contentView()->bounds().width(), KVRNoneStyleView::pageFaceHeight()});
}
