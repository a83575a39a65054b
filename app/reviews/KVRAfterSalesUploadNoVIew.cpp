/*
 * Shows a card for entering a return parcel's carrier and waybill number, checks the entries and
 * sends them for the application stored last. The carrier field is filled from a picker, whose
 * current row also decides the code that is sent; the number field is typed. The owning centre
 * must be set first, because messages, the loading indicator and the upload itself depend on it. A
 * successful reply raises an alert, and dismissing that alert hides the sheet and reloads the
 * centre.
 */
#include "app/reviews/KVRAfterSalesUploadNoVIew.h"

#include <nlohmann/json.hpp>

#include "app/api/KVRAPIs.h"
#include "app/kit/IWTextView.h"
#include "app/kit/UIViewControllerLoading.h"
#include "app/reviews/KVRAfterMarketViewController.h"
#include "app/reviews/KVRInputPanel.h"
#include "app/reviews/KVRKeyboardBar.h"
#include "app/reviews/ReviewReplyValues.h"
#include "platform/base/Utf16Text.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace {

const ui::Color& waybillDark() {
    static const ui::Color dark = ui::Color::fromRGB255(56, 49, 49);
    return dark;
}

std::shared_ptr<IWTextView> waybillField(const ui::Rect& frame, const char* placeholder, const char* identifier) {
    auto field = IWTextView::create(frame);
    field->setFont(ui::Font::systemFont(14));
    field->setTextColor(waybillDark());
    field->setBackgroundColor(ui::Color::white());
    field->setBorderWidth(1);
    field->setBorderColor(ui::Color::fromRGB255(210, 210, 210));
    field->setPlaceholder(std::string(placeholder));
    field->setAccessibilityIdentifier(identifier);
    return field;
}

std::shared_ptr<ui::Label> waybillCaption(const ui::Rect& frame, const char* text) {
    auto label = ui::Label::create(frame);
    label->setText(text);
    label->setFont(ui::Font::systemFont(14));
    label->setTextColor(waybillDark());
    return label;
}

} // namespace

// The two lists are matched by position: the picker shows dataArr and the upload takes the code at
// the same row of IDArr, so they must keep the same length and order.
KVRAfterSalesUploadNoVIew::KVRAfterSalesUploadNoVIew() : ui::ScrollView(ui::Screen::main().bounds()) {
    dataArr = carrierNames();
    IDArr = carrierCodes();
}

std::shared_ptr<KVRAfterSalesUploadNoVIew> KVRAfterSalesUploadNoVIew::create() {
    auto sheet = std::make_shared<KVRAfterSalesUploadNoVIew>();
    // build() hands out weak references through shared_from_this(), so it can run only once
    // make_shared has finished.
    sheet->build();
    return sheet;
}

const std::vector<std::string>& KVRAfterSalesUploadNoVIew::carrierNames() {
    static const std::vector<std::string> names = {"申通", "圆通", "中通", "汇通", "韵达", "宅急送", "天天"};
    return names;
}

// Row 3, for example, shows "汇通" and sends "huitongkuaidi"; a carrier added here needs its name at
// the same place in carrierNames().
const std::vector<std::string>& KVRAfterSalesUploadNoVIew::carrierCodes() {
    static const std::vector<std::string> codes = {"shentong", "yuantong",  "zhongtong", "huitongkuaidi",
                                                   "yunda",    "zhaijisong", "tiantian"};
    return codes;
}

void KVRAfterSalesUploadNoVIew::build() {
    const ui::Size screen = ui::Screen::main().size();
    setAccessibilityIdentifier("uploadNoView");
    setBackgroundColor(ui::Color::fromRGB255(33, 32, 31, 0.8));
    setShowsVerticalScrollIndicator(false);
    // The extra half screen gives the content room to move up while a field is edited. Scrolling
    // by hand is off, so the position changes through setContentOffset in this class.
    setContentSize({screen.width, screen.height + ui::Screen::main().size().height / 2});
    setScrollEnabled(false);
    auto self = std::dynamic_pointer_cast<KVRAfterSalesUploadNoVIew>(shared_from_this());
    std::weak_ptr<KVRAfterSalesUploadNoVIew> weak = self;

    const double C = screen.width - 80;
    bgView = ui::View::create({40, (screen.height - kCardHeight) / 2, C, kCardHeight});
    bgView->setBackgroundColor(ui::Color::white());
    bgView->setCornerRadius(5);
    bgView->setAccessibilityIdentifier("bgView");
    addSubview(bgView);
    bgView->addSubview(waybillCaption({19, 10, 100, 30}, "物流公司名称"));
    trackingName = waybillField({20, 36, C - 40, 35}, "选择快公司", "trackingName");
    // The tag tells the shared helpers which field they serve: 0 is the carrier, 1 the number.
    trackingName->setTag(0);
    bgView->addSubview(trackingName);
    bgView->addSubview(waybillCaption({19, trackingName->frame().maxY() + 10, 100, 30}, "快递单号"));
    trackingNo = waybillField({20, 107, C - 40, 35}, "输入物流单号", "trackingNo");
    trackingNo->setKeyboardType(ui::KeyboardType::NumberPad);
    trackingNo->setTag(1);
    bgView->addSubview(trackingNo);
    auto line = ui::View::create({10, 151, C - 20, 1});
    line->setBackgroundColor(ui::Color::fromRGB255(210, 210, 210));
    bgView->addSubview(line);

    // On a screen 375 wide C is 295 and a button 130: the left one spans 10 to 140 and the right
    // one 155 to 285, which leaves 15 between them.
    const double buttonWidth = (C - 35) / 2;
    cancelBtn = ui::Button::create(ui::ButtonType::Custom, {10, kCardHeight - 10 - 40, buttonWidth, 40});
    cancelBtn->setBorderWidth(1);
    cancelBtn->setBorderColor(ui::Color::fromRGB255(172, 172, 172));
    cancelBtn->setCornerRadius(2);
    cancelBtn->setTitle(std::string("取消"));
    cancelBtn->setTitleColor(waybillDark());
    cancelBtn->titleLabel()->setFont(ui::Font::systemFont(14));
    cancelBtn->setAccessibilityIdentifier("cancelBtn");
    // The sheet owns its buttons and they own their actions, so the actions hold the sheet weakly
    // to avoid a cycle.
    cancelBtn->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        auto sheet = weak.lock();
        if (!sheet) return;
        sheet->UploadViewHidden();
        sheet->endEditing(true);
    });
    bgView->addSubview(cancelBtn);
    sureBtn = ui::Button::create(ui::ButtonType::Custom, {C - 10 - buttonWidth, kCardHeight - 10 - 40, buttonWidth, 40});
    sureBtn->setBackgroundColor(ui::Color::fromRGB255(221, 39, 39));
    sureBtn->setBorderWidth(1);
    sureBtn->setBorderColor(ui::Color::fromRGB255(221, 39, 39));
    sureBtn->setCornerRadius(2);
    sureBtn->setTitle(std::string("确定"));
    sureBtn->setTitleColor(ui::Color::white());
    sureBtn->titleLabel()->setFont(ui::Font::systemFont(14));
    sureBtn->setAccessibilityIdentifier("sureBtn");
    sureBtn->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        auto sheet = weak.lock();
        // The check comes first and shows its own message, so a refused entry never reaches the
        // upload.
        if (sheet && sheet->judgeisEnableUploadTrackingNo()) sheet->uploadTrackingNo();
    });
    bgView->addSubview(sureBtn);

    // Runs after both fields have their tags, because the tag decides which one gets the picker
    // and what its bar buttons do.
    for (const auto& field : {trackingName, trackingNo}) {
        field->setDelegate(std::weak_ptr<ui::TextViewDelegate>(self));
        creatKeyBoardWith(*field, field->tag());
        setdateView(*field, field->tag());
    }

    // Taps above and below the card close the sheet.
    auto closeOnTap = [weak](const ui::Rect& frame, const char* identifier) {
        auto area = ui::View::create(frame);
        area->setBackgroundColor(ui::Color::clear());
        area->setAccessibilityIdentifier(identifier);
        area->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
            if (auto sheet = weak.lock()) sheet->UploadViewHidden();
        }));
        return area;
    };
    // These areas cover the bands above and below the card; the 40-point strips beside it stay
    // without a tap action.
    addSubview(closeOnTap({0, 0, screen.width, bgView->frame().y()}, "uploadTopArea"));
    addSubview(closeOnTap({0, bgView->frame().maxY(), screen.width, screen.height - bgView->frame().maxY()},
                          "uploadBottomArea"));
}

void KVRAfterSalesUploadNoVIew::setCurrentVC(const std::shared_ptr<KVRAfterMarketViewController>& controller) {
    // Kept as a weak reference, so each use has to lock it and cope with a centre that is gone.
    currentVC_ = controller;
}

// The service number is read from this copy when the upload starts, so the application must be set
// before the user confirms.
void KVRAfterSalesUploadNoVIew::reloadData(const base::Json& application) { dict = application; }

void KVRAfterSalesUploadNoVIew::UploadViewShow() {
    setHidden(false);
    bgView->setHidden(false);
    // Editing may have left the content moved up; this puts the card back in the middle.
    setContentOffset({0, 0});
}

void KVRAfterSalesUploadNoVIew::UploadViewHidden() {
    setHidden(true);
    bgView->setHidden(true);
}

// Gives the carrier field the picker as its input view; other tags return at once and keep their
// keyboard. The picker is created on the first call and reused after that.
void KVRAfterSalesUploadNoVIew::setdateView(IWTextView& textView, int tag) {
    if (tag != 0) return;
    if (!pickerView) {
        pickerView = ui::PickerView::create({0, 0, ui::Screen::main().size().width, 216});
        pickerView->setBackgroundColor(ui::Color::white());
        pickerView->setShowsSelectionIndicator(true);
        pickerView->setAccessibilityIdentifier("pickerView");
        auto self = std::dynamic_pointer_cast<KVRAfterSalesUploadNoVIew>(shared_from_this());
        pickerView->setDataSource(std::weak_ptr<ui::PickerViewDataSource>(self));
        pickerView->setDelegate(std::weak_ptr<ui::PickerViewDelegate>(self));
    }
    textView.setInputView(pickerView);
}

void KVRAfterSalesUploadNoVIew::creatKeyBoardWith(IWTextView& textView, int tag) {
    std::weak_ptr<KVRAfterSalesUploadNoVIew> weak =
        std::dynamic_pointer_cast<KVRAfterSalesUploadNoVIew>(shared_from_this());
    // The tag is captured by value, so the bar's callbacks still know their field after this call
    // has returned; the weak reference keeps the field from holding its own sheet alive.
    KVRKeyboardBar::attach(
        textView,
        [weak, tag] {
            if (auto sheet = weak.lock()) sheet->cancelBtnClick(tag);
        },
        [weak, tag] {
            if (auto sheet = weak.lock()) sheet->completeBtnClick(tag);
        },
        tag);
}

void KVRAfterSalesUploadNoVIew::takePickerRow() {
    // The value -1 stands for a picker not yet made, and the range check below then leaves the
    // field as it was.
    const int row = pickerView ? pickerView->selectedRowInComponent(0) : -1;
    if (row < 0 || static_cast<std::size_t>(row) >= dataArr.size()) return;
    trackingName->setText(dataArr[static_cast<std::size_t>(row)]);
}

// Undoes what textViewDidBeginEditing did to the position, once the input has been dismissed.
void KVRAfterSalesUploadNoVIew::finishEditing() {
    endEditing(true);
    setContentOffset({0, 0});
}

// Both bar buttons of the carrier field take the picker's row: opening the picker and closing it at once chooses
// its first carrier.
void KVRAfterSalesUploadNoVIew::cancelBtnClick(int tag) {
    if (tag == 0) takePickerRow();
    finishEditing();
}

void KVRAfterSalesUploadNoVIew::completeBtnClick(int tag) {
    if (tag == 0) takePickerRow();
    finishEditing();
}

void KVRAfterSalesUploadNoVIew::textViewDidBeginEditing(ui::TextView& view) {
    // The offset is the field's position inside the card, so either field rises to where the
    // card's top edge was. On a screen 667 high the card starts at 228: the number field sits at
    // 228 + 107 = 335 and moves up by 107 to 228, the carrier field goes from 264 up by 36 to the
    // same place.
    setContentOffset({0, view.frame().y()});
    KVRInputPanel::show(view);
}

void KVRAfterSalesUploadNoVIew::textViewDidEndEditing(ui::TextView& view) { KVRInputPanel::hide(view); }

bool KVRAfterSalesUploadNoVIew::shouldChangeText(ui::TextView& view, base::Utf16Range, const std::string&) {
    // The carrier comes from the picker only.
    return &view != trackingName.get();
}

void KVRAfterSalesUploadNoVIew::textViewDidChange(ui::TextView& view) {
    // Length is counted in UTF-16 units. Exactly 20 pass untouched; a paste that makes 25 is cut
    // back to 20 and the user is told. The cut text passes this test, so a further change notice
    // for it would end here.
    if (&view != trackingNo.get() || base::utf16Length(view.text()) <= kMaxNumberLength) return;
    view.setText(base::cutToUtf16Length(view.text(), kMaxNumberLength));
    if (auto controller = currentVC_.lock()) UIViewControllerLoading::showHUDWithText(*controller, kTooLongText);
}

int KVRAfterSalesUploadNoVIew::numberOfComponents(ui::PickerView&) { return 1; }

int KVRAfterSalesUploadNoVIew::numberOfRows(ui::PickerView&, int) { return static_cast<int>(dataArr.size()); }

std::optional<std::string> KVRAfterSalesUploadNoVIew::titleForRow(ui::PickerView&, int row, int) {
    // A row outside the list has no title, which also keeps the index below within bounds.
    if (row < 0 || static_cast<std::size_t>(row) >= dataArr.size()) return std::nullopt;
    return dataArr[static_cast<std::size_t>(row)];
}

// Updates the field as soon as the picker reports a row, before a bar button is pressed.
void KVRAfterSalesUploadNoVIew::didSelectRow(ui::PickerView&, int row, int) {
    if (row < 0 || static_cast<std::size_t>(row) >= dataArr.size()) return;
    trackingName->setText(dataArr[static_cast<std::size_t>(row)]);
}

// The carrier is checked before the number, so one message appears at a time. A number of 4 units
// is refused and one of 5 accepted; the upper limit is kept while typing. With the centre gone the
// answer is the same, but nothing is shown.
bool KVRAfterSalesUploadNoVIew::judgeisEnableUploadTrackingNo() {
    auto controller = currentVC_.lock();
    auto say = [&controller](const char* text) {
        if (controller) UIViewControllerLoading::showHUDWithText(*controller, text);
    };
    if (trackingName->text().empty()) {
        say(kNoCarrierText);
        return false;
    }
    if (base::utf16Length(trackingNo->text()) < kMinNumberLength) {
        say(kBadNumberText);
        return false;
    }
    return true;
}

void KVRAfterSalesUploadNoVIew::uploadTrackingNo() {
    // One upload at a time: taps while it runs do nothing.
    if (uploading_) return;
    // The code follows the picker's row and not the text of the field: row 2 shows "中通" and sends
    // "zhongtong". Without a valid row nothing is sent.
    const int row = pickerView ? pickerView->selectedRowInComponent(0) : -1;
    if (row < 0 || static_cast<std::size_t>(row) >= IDArr.size()) return;
    base::Json parameters = {{"logistics_no", trackingNo->text()},
                             {"logistics_com", IDArr[static_cast<std::size_t>(row)]}};
    // An application without a service number is sent without that key.
    if (auto serviceNo = reviewreply::scalar(dict, "service_no")) parameters["service_no"] = *serviceNo;
    auto controller = currentVC_.lock();
    // This return stands before uploading_ is set; after it, the flag would stay true with no
    // reply to clear it, and later uploads would be ignored.
    if (!controller) return;
    uploading_ = true;
    UIViewControllerLoading::showLoadingHUDWithText(*controller, "");
    // The reply may arrive after the sheet is gone, so the request does not keep it alive.
    std::weak_ptr<KVRAfterSalesUploadNoVIew> weak =
        std::dynamic_pointer_cast<KVRAfterSalesUploadNoVIew>(shared_from_this());
    KVRAPIs::sharedKVRAPIs().afterSalesUploadServiceNoWithParameters(
        parameters, [weak](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto sheet = weak.lock();
            if (!sheet) return;
            // Cleared before anything else is looked at, so both a failure and a missing centre
            // leave the sheet ready for another try.
            sheet->uploading_ = false;
            auto centre = sheet->currentVC_.lock();
            if (!centre) return;
            // Hidden for success and failure alike, before either message appears.
            UIViewControllerLoading::hideLoadingHUDs(*centre);
            // A code-1 reply always brings data (null included): only a refusal or a failure brings none.
            if (!data) {
                UIViewControllerLoading::showHUDWithText(
                    *centre, error && error->isTransport() ? KVRTopBarViewController::kNetworkErrorText
                                                           : KVRTopBarViewController::kLoadFailedText);
                return;
            }
            auto alert = ui::AlertView::create("提示", kSucceededText, {}, std::string("确定"));
            // The sheet stays up behind the alert until it is answered. The handler then hides it
            // first, so this happens even if the centre no longer exists, and the reload
            // afterwards fetches the lists with the new waybill on record.
            alert->setClickHandler([weak](ui::AlertView&, int) {
                auto shown = weak.lock();
                if (!shown) return;
                shown->UploadViewHidden();
                auto owner = shown->currentVC_.lock();
                if (!owner) return;
                owner->view()->endEditing(true);
                owner->dataRefresh();
            });
            alert->show();
        });
}
