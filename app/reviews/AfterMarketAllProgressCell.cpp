#include "app/reviews/AfterMarketAllProgressCell.h"

#include <nlohmann/json.hpp>

#include "app/reviews/KVRImageStripView.h"
#include "app/reviews/KVRNoneStyleView.h"
#include "app/reviews/OrderImageCell.h"
#include "app/reviews/ReviewReplyValues.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

namespace {

std::shared_ptr<ui::Label> progressLabel(const ui::Rect& frame, double size, const ui::Color& colour,
                                         const char* identifier) {
    auto label = ui::Label::create(frame);
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(colour);
    if (identifier) label->setAccessibilityIdentifier(identifier);
    return label;
}

std::shared_ptr<ui::Button> progressButton(const ui::Rect& frame, const char* title, const char* identifier) {
    const auto red = ui::Color::fromRGB255(221, 39, 39);
    auto button = ui::Button::create(ui::ButtonType::Custom, frame);
    button->setBorderWidth(1);
    button->setBorderColor(red);
    button->setCornerRadius(2);
    button->setTitle(std::string(title));
    button->setTitleColor(red);
    button->titleLabel()->setFont(ui::Font::systemFont(14));
    button->setAccessibilityIdentifier(identifier);
    return button;
}

} // namespace

AfterMarketAllProgressCell::AfterMarketAllProgressCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {}

std::shared_ptr<AfterMarketAllProgressCell> AfterMarketAllProgressCell::create() {
    auto cell = std::make_shared<AfterMarketAllProgressCell>();
    cell->initUI();
    return cell;
}

void AfterMarketAllProgressCell::initUI() {
    if (panel_) return;
    const double W = ui::Screen::main().size().width;
    const auto dark = ui::Color::fromRGB255(56, 49, 49);
    const auto lineGrey = ui::Color::fromRGB255(210, 210, 210);
    setFrame({0, 0, W, kRowHeight});
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(ui::Color::fromRGB255(249, 249, 250));
    contentView()->setBackgroundColor(ui::Color::fromRGB255(249, 249, 250));

    panel_ = ui::View::create({0, 0, W, 263});
    panel_->setBackgroundColor(ui::Color::white());
    contentView()->addSubview(panel_);
    orderNo = progressLabel({10, 10, 0.8 * W, 20}, 14, dark, "orderNo");
    orderNo->setText("服务单号：");
    panel_->addSubview(orderNo);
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

    productname = progressLabel({10, 45, W - 20, 50}, 13, dark, "productname");
    productname->setNumberOfLines(0);
    panel_->addSubview(productname);
    orderImages = KVRImageStripView::create({10, productname->frame().maxY(), 146, OrderImageCell::kSide});
    panel_->addSubview(orderImages);
    const double stateTop = orderImages->frame().maxY() + 5;
    auto stateTitle = progressLabel({10, stateTop, 40, 20}, 13, dark, nullptr);
    stateTitle->setText("状态：");
    panel_->addSubview(stateTitle);
    orderState = progressLabel({50, stateTop, W - 60, 20}, 13, ui::Color::fromRGB255(221, 39, 39), "orderState");
    panel_->addSubview(orderState);
    auto timeTitle = progressLabel({10, stateTop + 22, 70, 20}, 14, dark, nullptr);
    timeTitle->setText("下单时间：");
    panel_->addSubview(timeTitle);
    orderCreatTime = progressLabel({80, stateTop + 22, W - 90, 20}, 14, ui::Color::fromRGB255(134, 134, 134),
                                   "orderCreatTime");
    panel_->addSubview(orderCreatTime);
    const double lineTop = orderCreatTime->frame().maxY() + 5;
    auto bottomLine = ui::View::create({10, lineTop, W - 20, 1});
    bottomLine->setBackgroundColor(lineGrey);
    panel_->addSubview(bottomLine);

    const double buttonTop = lineTop + 1 + (263 - lineTop - 1 - 30) / 2;
    const double progressWidth = W / 320 * 80;
    progressBtn = progressButton({W - 15 - progressWidth, buttonTop, progressWidth, 30}, "查看进度", "progressBtn");
    panel_->addSubview(progressBtn);
    const double uploadWidth = W / 320 * 110;
    uploadTrackingNoBtn = progressButton({progressBtn->frame().x() - 10 - uploadWidth, buttonTop, uploadWidth, 30},
                                         "上传物流单号", "uploadTrackingNoBtn");
    panel_->addSubview(uploadTrackingNoBtn);

    noneStyleView = KVRNoneStyleView::create({0, 0, W, ui::Screen::main().size().height - 64});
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
    data = application;
    uploadTrackingNoBtnStyle(reviewreply::integer(application, "state"));
    orderImages->loadUrls(
        {reviewreply::text(application, "product_image"), reviewreply::text(application, "glass_lens_image")});
}

void AfterMarketAllProgressCell::uploadTrackingNoBtnStyle(long long state) {
    uploadTrackingNoBtn->setHidden(state != kAwaitingReturnState);
}

void AfterMarketAllProgressCell::loadNoneStyle() {
    initUI();
    noneStyleView->setHidden(false);
    data = base::Json::object();
    setNeedsLayout();
}

void AfterMarketAllProgressCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    if (noneStyleView) noneStyleView->setFrame(contentView()->bounds());
}
