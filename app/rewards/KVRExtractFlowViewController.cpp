/*
 * Builds the extraction screen in code and drives it from the lookup of a number to the posted
 * extraction. confirmClick asks for the operator, applyOperator fills the grid from the answer,
 * typeChangeAction records the chosen size, and confirmChangeClick opens the captcha popup whose
 * button leads to sureButtonClicked. The grid lives in parallel vectors, so one index names the
 * same option in each of them. Both extraction calls meet in postExtraction and share the
 * `extracting_` flag, and applyExtraction then shows the new balance and tells the wallet.
 * Callbacks hold the controller weakly and do nothing once it is gone.
 */
#include "app/rewards/KVRExtractFlowViewController.h"

#include <nlohmann/json.hpp>

#include "app/api/Response.h"
#include "app/api/UIViewControllerHttp.h"
#include "app/api/records/KVRPhoneOperator.h"
#include "app/api/records/KVRUser.h"
#include "app/kit/AppDelegate.h"
#include "app/rewards/KVRMineFlowViewController.h"
#include "app/rewards/KVRVerifyCodeMaskView.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Utf16Text.h"
#include "platform/base/ValueReading.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/NavigationController.h"

namespace {

const ui::Color kExtractRed = ui::Color::fromRGB255(201, 0, 0);
const ui::Color kExtractText = ui::Color::fromRGB255(51, 51, 51);
constexpr double kExtractOptionHeight = 40;
constexpr double kExtractRowHeight = 52;
constexpr double kExtractOperatorWidth = 76;
// One name per grid row, in the order in which optionValues joins the lists; applyOperator counts
// the same rows as operator types 1 to 3.
constexpr const char* kExtractOperatorNames[] = {"中国移动", "中国联通", "中国电信"};

// A size as the option shows it: a number in its text form, a text as it is; nothing for any other kind.
std::optional<std::string> extractSizeText(const base::Json& value) {
    // Null, a boolean, an array or an object yields nothing, which makes applyOperator switch that
    // option off.
    if (value.is_string() || (value.is_number() && !value.is_boolean())) return base::describe(value);
    return std::nullopt;
}

// The new balance of an extraction reply as decimal text: a number, or a text of digits; nothing otherwise.
std::optional<std::string> extractBalanceText(const base::Json* value) {
    if (!value) return std::nullopt;
    if (value->is_number() && !value->is_boolean()) return base::describe(*value);
    if (!value->is_string()) return std::nullopt;
    const auto& text = value->get_ref<const std::string&>();
    // A text must consist of digits alone: "1024" passes, while an empty text, "-5" or "10.5"
    // counts as no balance. A JSON number is not held to this and is taken in its text form above.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return text;
}

} // namespace

std::vector<base::Json> KVRExtractFlowViewController::optionValues(const KVRPhoneOperator& phoneOperator) {
    std::vector<base::Json> values;
    // The order has to match the rows of the grid, because applyOperator works out a size's
    // operator from its index alone.
    for (const auto& list : {phoneOperator.chinaMobile, phoneOperator.chinaUnicom, phoneOperator.chinaTelecom}) {
        if (!list || !list->is_array()) continue;
        for (const auto& value : *list) values.push_back(value);
    }
    return values;
}

std::string KVRExtractFlowViewController::extractAmount(const std::string& caption) {
    // "500M" has its first "M" at 3, so "500" is returned. Without an "M", find gives npos and
    // substr takes the whole text; an empty caption stays empty.
    return caption.substr(0, caption.find('M'));
}

void KVRExtractFlowViewController::viewDidLoad() {
    TTBaseViewController::viewDidLoad();
    closeOnUserChange(*this);
    setBackButton();
    // Creates the views that the rest of this method styles and fills, so it has to run before any
    // of them is touched.
    buildViews();
    textView->setCornerRadius(3);
    textView->setBorderWidth(1);
    textView->setBorderColor(ui::Color::fromRGB255(202, 0, 0));
    selectedView->setCornerRadius(3);
    selectedView->setBorderWidth(1);
    selectedView->setBorderColor(ui::Color::fromRGB255(163, 164, 164));
    confirmChangeButton->setCornerRadius(3);
    setTitle(kTitle);
    // `mineFlowCount` is copied into the label here, so a later change to it must set the label
    // again, as applyExtraction does.
    flowCountLabel->setText(mineFlowCount);
    if (auto delegate = AppDelegate::appDelegate()) {
        // The member's own number is only a starting value that can be typed over. Without a user
        // or a mobile number the field stays empty and shows its placeholder.
        if (auto user = delegate->user<KVRUser>(); user && user->mobile) phoneNumTextField->setText(*user->mobile);
    }
    // No size can be chosen before a lookup has been answered; applyOperator switches on the
    // buttons that qualify.
    for (const auto& button : buttons) button->setUserInteractionEnabled(false);
    // The popup is part of the view tree from the start but invisible until confirmChangeClick
    // opens it.
    maskView->setAlpha(0);
}

void KVRExtractFlowViewController::viewWillAppear(bool animated) {
    TTBaseViewController::viewWillAppear(animated);
    // Shown on each appearance, whatever state the screen before left the bar in.
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
}

void KVRExtractFlowViewController::buildViews() {
    auto root = view();
    root->setBackgroundColor(ui::Color::fromRGB255(240, 240, 240));
    const double width = root->bounds().width();
    // The buttons and the popup keep their handlers and this controller keeps the buttons and the
    // popup, so a strong pointer in a handler would form a cycle and neither side would be freed.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Turns a method without parameters into a button handler. The weak pointer has the base type,
    // hence the cast back; if the controller is gone the tap does nothing.
    const auto action = [weak](void (KVRExtractFlowViewController::*method)()) {
        return [weak, method](ui::Control&) {
            if (auto self = std::dynamic_pointer_cast<KVRExtractFlowViewController>(weak.lock())) ((*self).*method)();
        };
    };

    auto balanceRow = ui::View::create({0, 0, width, 50});
    balanceRow->setBackgroundColor(ui::Color::white());
    auto balanceCaption = ui::Label::create({15, 0, 120, 50});
    balanceCaption->setText("可提取流量");
    balanceCaption->setFont(ui::Font::systemFont(15));
    balanceCaption->setTextColor(kExtractText);
    balanceRow->addSubview(balanceCaption);
    flowCountLabel = ui::Label::create({width - 15 - 160, 0, 160, 50});
    flowCountLabel->setFont(ui::Font::boldSystemFont(20));
    flowCountLabel->setTextColor(kExtractRed);
    flowCountLabel->setTextAlignment(ui::TextAlignment::Right);
    flowCountLabel->setAccessibilityIdentifier("flowCountLabel");
    balanceRow->addSubview(flowCountLabel);
    root->addSubview(balanceRow);

    // The field leaves 80 points for the button beside it. At a width of 375 it spans 15 to 280
    // and the button starts at 290, which leaves a gap of 10.
    textView = ui::View::create({15, 62, width - 30 - 80, 40});
    textView->setBackgroundColor(ui::Color::white());
    textView->setAccessibilityIdentifier("textView");
    phoneNumTextField = ui::TextField::create({10, 0, textView->frame().width() - 20, 40});
    phoneNumTextField->setPlaceholder("请输入手机号");
    phoneNumTextField->setKeyboardType(ui::KeyboardType::NumberPad);
    phoneNumTextField->setFont(ui::Font::systemFont(16));
    phoneNumTextField->setAccessibilityIdentifier("phoneNumTextField");
    textView->addSubview(phoneNumTextField);
    root->addSubview(textView);
    lookUpButton_ = ui::Button::create(ui::ButtonType::Custom, {width - 15 - 70, 62, 70, 40});
    lookUpButton_->setTitle("确定");
    lookUpButton_->setTitleColor(ui::Color::white());
    lookUpButton_->setBackgroundColor(kExtractRed);
    lookUpButton_->setCornerRadius(3);
    lookUpButton_->setAccessibilityIdentifier("confirmButton");
    lookUpButton_->addAction(ui::ControlEvent::TouchUpInside, action(&KVRExtractFlowViewController::confirmClick));
    root->addSubview(lookUpButton_);

    auto sizesCaption = ui::Label::create({15, 112, width - 30, 20});
    sizesCaption->setText("选择流量包");
    sizesCaption->setFont(ui::Font::systemFont(14));
    sizesCaption->setTextColor(ui::Color::fromRGB255(134, 134, 134));
    root->addSubview(sizesCaption);

    // Three rows of 52 plus 4 points above and below make a height of 164.
    selectedView = ui::View::create({15, 138, width - 30, 3 * kExtractRowHeight + 8});
    selectedView->setBackgroundColor(ui::Color::white());
    selectedView->setAccessibilityIdentifier("selectedView");
    // Three equal columns with gaps of 8 fill what the operator name leaves. At a width of 375 the
    // box is 345 wide, so an option is (345 - 76 - 8) / 3 - 8 = 79 and the columns start at 76,
    // 163 and 250.
    const double optionWidth = (selectedView->frame().width() - kExtractOperatorWidth - 8) / 3 - 8;
    for (int row = 0; row < 3; ++row) {
        // Centres an option of height 40 in its row of 52, so the tops are 10, 62 and 114.
        const double top = 4 + row * kExtractRowHeight + (kExtractRowHeight - kExtractOptionHeight) / 2;
        auto name = ui::Label::create({8, top, kExtractOperatorWidth - 8, kExtractOptionHeight});
        name->setText(kExtractOperatorNames[row]);
        name->setFont(ui::Font::systemFont(14));
        name->setTextColor(kExtractText);
        selectedView->addSubview(name);
        for (int column = 0; column < 3; ++column) {
            // Options are numbered row by row: row 1, column 2 is option 5. The loops must run in
            // this order, because the pushes below have to land at the same index.
            const int index = row * 3 + column;
            auto option = ui::View::create(
                {kExtractOperatorWidth + column * (optionWidth + 8), top, optionWidth, kExtractOptionHeight});
            option->setBorderWidth(1);
            option->setBorderColor(ui::Color::fromRGB255(220, 220, 220));
            option->setCornerRadius(3);
            option->setAccessibilityIdentifier("uiViews");
            auto caption = ui::Label::create({0, 0, optionWidth, kExtractOptionHeight});
            // Placeholder until applyOperator writes a size.
            caption->setText("--");
            caption->setFont(ui::Font::systemFont(15));
            caption->setTextColor(ui::Color::black());
            caption->setTextAlignment(ui::TextAlignment::Center);
            caption->setAccessibilityIdentifier("labels");
            auto tick = ui::ImageView::create({optionWidth - 16, 2, 14, 14});
            tick->setAccessibilityIdentifier("imageViews");
            auto button = ui::Button::create(ui::ButtonType::Custom, {0, 0, optionWidth, kExtractOptionHeight});
            // The tag is how typeChangeAction finds the caption and the tick that belong to a
            // pressed button.
            button->setTag(index);
            button->setAccessibilityIdentifier("buttons");
            // typeChangeAction needs to know which button was pressed, so it cannot go through
            // `action`, which drops the control.
            button->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control& control) {
                auto self = std::dynamic_pointer_cast<KVRExtractFlowViewController>(weak.lock());
                if (auto* pressed = dynamic_cast<ui::Button*>(&control); self && pressed)
                    self->typeChangeAction(*pressed);
            });
            // The caption and the tick lie on the button, so a tap on either is the button's.
            caption->setUserInteractionEnabled(false);
            tick->setUserInteractionEnabled(false);
            button->addSubview(caption);
            button->addSubview(tick);
            option->addSubview(button);
            selectedView->addSubview(option);
            // One push to each vector per option keeps them the same length and in step; an option
            // added to only some of them would shift every later index.
            uiViews.push_back(option);
            labels.push_back(caption);
            imageViews.push_back(tick);
            buttons.push_back(button);
        }
    }
    root->addSubview(selectedView);

    confirmChangeButton =
        ui::Button::create(ui::ButtonType::Custom, {15, selectedView->frame().maxY() + 24, width - 30, 44});
    confirmChangeButton->setTitle("立即提取");
    confirmChangeButton->setTitleColor(ui::Color::white());
    confirmChangeButton->setBackgroundColor(kExtractRed);
    confirmChangeButton->setAccessibilityIdentifier("confirmChangeButton");
    confirmChangeButton->addAction(ui::ControlEvent::TouchUpInside,
                                   action(&KVRExtractFlowViewController::confirmChangeClick));
    root->addSubview(confirmChangeButton);

    // Added last so that the popup lies above the rest of the screen.
    maskView = KVRVerifyCodeMaskView::create(root->bounds());
    maskView->setRefreshAction([weak] {
        if (auto self = std::dynamic_pointer_cast<KVRExtractFlowViewController>(weak.lock())) {
            self->refreshVerifyCodeImage();
        }
    });
    maskView->setSureAction([weak] {
        if (auto self = std::dynamic_pointer_cast<KVRExtractFlowViewController>(weak.lock())) self->sureButtonClicked();
    });
    root->addSubview(maskView);
}

void KVRExtractFlowViewController::viewDidLayoutSubviews() {
    TTBaseViewController::viewDidLayoutSubviews();
    // Keeps the popup covering the whole view when its size changes. The check covers a layout
    // pass that comes before buildViews has created it.
    if (maskView) maskView->setFrame(view()->bounds());
}

void KVRExtractFlowViewController::confirmClick() {
    // Only the length is checked, not the characters: ten digits are turned away with a message
    // and no request is sent.
    if (base::utf16Length(phoneNumTextField->text()) != 11) {
        showToast(kWrongNumberText);
        return;
    }
    view()->endEditing(true);
    // Counted only once the length has passed, so a rejected entry does not discard the answer to
    // a lookup still under way. If lookup 1 answers after lookup 2 was sent, its number no longer
    // equals `lookUpRequest_` and the answer is dropped.
    const std::uint64_t request = ++lookUpRequest_;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    UIViewControllerHttp::requestPath(*this, "version_three/phone_operator", {{"phone", phoneNumTextField->text()}},
                                      [weak, request](const base::Json& data) {
                                          auto self =
                                              std::dynamic_pointer_cast<KVRExtractFlowViewController>(weak.lock());
                                          // The answer for the number looked up last wins.
                                          if (self && request == self->lookUpRequest_) self->applyOperator(data);
                                      });
}

void KVRExtractFlowViewController::applyOperator(const base::Json& data) {
    // Returns before anything is changed, so the operator and options of the last good lookup stay
    // in place.
    if (!data.is_object()) {
        showToast(kLoadFailedText);
        return;
    }
    const auto phoneOperator = KVRPhoneOperator::phoneOperatorWithDictionary(data);
    // Set before the loop, which compares each row with it; confirmChangeClick and both extraction
    // calls read it later.
    phoneOperatorType = phoneOperator->type;
    const auto values = optionValues(*phoneOperator);
    for (std::size_t i = 0; i < buttons.size() && i < labels.size(); ++i) {
        // The reply may bring fewer sizes than there are options; an option past the end of the
        // list is handled like one with an unreadable size.
        const auto size = i < values.size() ? extractSizeText(values[i]) : std::nullopt;
        if (!size) {
            buttons[i]->setUserInteractionEnabled(false);
            continue;
        }
        labels[i]->setText(*size + "M");
        // Three options per operator: option 4 gives 4 / 3 + 1 = 2, so it can be chosen only when
        // the number's operator type is 2.
        const bool own = static_cast<std::int64_t>(i / 3 + 1) == phoneOperatorType;
        // Sizes of the other operators are still shown, but cannot be tapped. The same goes for a
        // size of 0, which reads "0M".
        buttons[i]->setUserInteractionEnabled(own && base::integerValue(values[i]) > 0);
    }
}

void KVRExtractFlowViewController::typeChangeAction(const ui::Button& button) {
    const int tag = button.tag();
    // A tag that does not index both vectors is ignored and the earlier choice stands.
    if (tag < 0 || static_cast<std::size_t>(tag) >= labels.size() ||
        static_cast<std::size_t>(tag) >= imageViews.size()) {
        return;
    }
    // Everything is reset before the new choice is marked, so one option at most carries the tick
    // and the red caption.
    for (const auto& optionButton : buttons) optionButton->setSelected(false);
    for (const auto& caption : labels) caption->setTextColor(ui::Color::black());
    for (const auto& tick : imageViews) tick->setImage(nullptr);
    const auto index = static_cast<std::size_t>(tag);
    imageViews[index]->setImage(ui::Image::named(kChosenImage));
    labels[index]->setTextColor(ui::Color::red());
    // The caption is kept with its "M", as shown; extractAmount takes the unit off when the
    // request is built.
    flowCount = labels[index]->text();
}

void KVRExtractFlowViewController::confirmChangeClick() {
    // The type stays 0 until a lookup sets it, and `flowCount` is empty until an option is tapped,
    // so the popup opens only after both steps.
    if (phoneOperatorType > 0 && flowCount) {
        maskView->open();
    } else {
        showToast(kChooseSizeText);
    }
}

void KVRExtractFlowViewController::refreshVerifyCodeImage() { maskView->fetchVerifyCodeImage(); }

void KVRExtractFlowViewController::sureButtonClicked() {
    // One extraction per tap: a tap while one is on its way, or on a popup already closing after a success (its code
    // cleared), sends nothing.
    if (extracting_ || !maskView->isOpen()) return;
    // Set before the request goes out, so a second tap finds it already true. Both callbacks in
    // postExtraction clear it; a new way out of the request must clear it too, or the button would
    // stay dead.
    extracting_ = true;
    // The amount is the chosen caption without its unit: a choice of "500M" is sent as the text
    // "500".
    const base::Json parameters = {{"phone_nu", phoneNumTextField->text()},
                                   {"phone_nu_type", phoneOperatorType},
                                   {"extract_amount", extractAmount(flowCount.value_or(""))},
                                   {"code_verificate", maskView->verifyCodeTextField->text()}};
    postExtraction("flow/extract", parameters, true);
}

void KVRExtractFlowViewController::netWork() {
    // Shares the flag with sureButtonClicked, so the two calls cannot overlap. Unlike that method
    // it does not ask whether the popup is open.
    if (extracting_) return;
    extracting_ = true;
    const base::Json parameters = {{"phone", phoneNumTextField->text()},
                                   {"phone_operator_type", phoneOperatorType},
                                   {"flow_count", extractAmount(flowCount.value_or(""))}};
    postExtraction("version_three/flow_extract", parameters, false);
}

void KVRExtractFlowViewController::postExtraction(const char* path, const base::Json& parameters, bool closePopup) {
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    UIViewControllerHttp::requestPath(
        *this, path, parameters,
        [weak, closePopup](const std::shared_ptr<Response>& response, const base::Json&) {
            auto self = std::dynamic_pointer_cast<KVRExtractFlowViewController>(weak.lock());
            if (!self) return;
            // Cleared before the result is looked at, so a refused extraction can be tried again
            // from the open popup.
            self->extracting_ = false;
            // A refusal (a wrong captcha, say) shows the server's word and keeps the popup as typed.
            if (response->isSuccess()) self->applyExtraction(response->data ? *response->data : base::Json(), closePopup);
        },
        [weak](const net::HttpTask*, const net::HttpError&) {
            if (auto self = std::dynamic_pointer_cast<KVRExtractFlowViewController>(weak.lock()))
                self->extracting_ = false;
        });
}

void KVRExtractFlowViewController::applyExtraction(const base::Json& data, bool closePopup) {
    // Code 1 is an extraction done, whatever the data: a balance the reply does not bring readably shows empty.
    const auto balance = extractBalanceText(data.is_object() ? base::objectForKeyNotNull(data, "flow") : nullptr);
    // A "flow" of 1024, as a number or as text, becomes "1024M". Without a readable balance the
    // unit is left out as well, so no lone "M" appears.
    mineFlowCount = balance ? *balance + "M" : std::string();
    flowCountLabel->setText(mineFlowCount);
    base::NotificationCenter::defaultCenter().post(KVRMineFlowViewController::kFlowRefreshNotification);
    showToast(kExtractedText);
    // netWork passes false, as it does not start from the popup.
    if (closePopup) maskView->close();
}
