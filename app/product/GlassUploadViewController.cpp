/*
 * Builds a screen with its own title bar that gets one photo from the camera or the album, uploads
 * it and reports the resulting address. The camera button opens an action sheet, whose choices
 * present one shared, lazily made picker. The picker's answer comes back through
 * didFinishPickingMedia, which passes the image to p_upLoadImage. That method lets one upload run
 * at a time, and its reply handler stores the address, calls the opener's block and schedules
 * back().
 */
#include "app/product/GlassUploadViewController.h"

#include <nlohmann/json.hpp>

#include "app/api/KvrApi.h"
#include "app/kit/UIColorHelp.h"
#include "app/kit/UIViewControllerLoading.h"
#include "app/product/OptometryPhotoEncoder.h"
#include "platform/base/Dispatch.h"
#include "platform/base/ValueReading.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

void GlassUploadViewController::viewDidLoad() {
    closeOnUserChange(*this);
    const double W = ui::Screen::main().size().width;
    view()->setBackgroundColor(ui::Color::white());
    auto titleView = ui::View::create({0, 0, W, 64});
    titleView->setBackgroundColor(ui::Color::white());
    // Equal insets of 60 on both sides keep the text centred on the screen although the two
    // buttons differ in width. On a width of 375 the label runs from 60 to 315, with its middle at
    // 187.5.
    auto title = ui::Label::create({60, 20, W - 120, 44});
    title->setText("上传验光单");
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setFont(ui::Font::systemFont(17));
    titleView->addSubview(title);
    // The handlers hold the screen weakly because the screen owns its view, the view owns the
    // buttons and the buttons own the handlers. A strong pointer here would close that ring and
    // the screen would never be freed.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto back = ui::Button::create(ui::ButtonType::Custom, {0, 20, 44, 44});
    back->setImage(ui::Image::named("navi_back"));
    back->setAccessibilityIdentifier("backButtonClicked");
    back->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<GlassUploadViewController>(weak.lock())) self->backButtonClicked();
    });
    titleView->addSubview(back);
    auto camera = ui::Button::create(ui::ButtonType::Custom, {W - 64, 20, 54, 44});
    camera->setTitle(std::string("拍照"));
    camera->setTitleColor(UIColorHelp::colorFromHexString("#fc6262"));
    camera->setAccessibilityIdentifier("cameraButtonClicked");
    camera->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<GlassUploadViewController>(weak.lock())) self->cameraButtonClicked();
    });
    titleView->addSubview(camera);
    view()->addSubview(titleView);
    auto hint = ui::Label::create({20, 100, W - 40, 80});
    hint->setNumberOfLines(0);
    hint->setTextAlignment(ui::TextAlignment::Center);
    hint->setTextColor(UIColorHelp::colorFromHexString("#868686"));
    hint->setText("请拍摄或从相册选取清晰完整的验光单照片，客服会为您核对度数");
    view()->addSubview(hint);
}

void GlassUploadViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    // Hiding is tied to appearing, not to loading, because a screen loads its view once but can
    // appear again. Each hide is matched by the leave in viewWillDisappear, so keep the two calls
    // paired.
    hiddenBar_.hide(*this);
}

void GlassUploadViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    hiddenBar_.leave(*this);
}

// Makes the picker on first use and returns the same one afterwards, so the delegate is set just
// once. The screen must already be owned by a shared_ptr at that first call: otherwise the lock
// yields null and the picker is kept without a delegate.
const std::shared_ptr<media::ImagePicker>& GlassUploadViewController::picker() {
    if (!picker_) {
        picker_ = media::ImagePicker::create();
        picker_->setAllowsEditing(false);
        if (auto self = std::dynamic_pointer_cast<GlassUploadViewController>(weak_from_this().lock())) {
            picker_->setDelegate(std::weak_ptr<media::ImagePickerDelegate>(self));
        }
    }
    return picker_;
}

void GlassUploadViewController::backButtonClicked() { back(); }

// Serves both the back button and the delayed close after an upload. Inside a navigation stack the
// screen is popped; without one it is taken to have been presented and is dismissed.
void GlassUploadViewController::back() {
    auto navigation = navigationController();
    if (navigation) {
        navigation->popViewController(true);
    } else {
        dismissViewController(true);
    }
}

void GlassUploadViewController::cameraButtonClicked() {
    auto sheet = ui::AlertController::create("", "", ui::AlertControllerStyle::ActionSheet);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Turns a member function into a sheet handler. The method pointer is copied into the inner
    // lambda, and the screen is looked up only when the choice is tapped, so a choice made after
    // the screen is gone does nothing.
    auto call = [weak](void (GlassUploadViewController::*method)()) {
        return [weak, method](ui::AlertAction&) {
            if (auto self = std::dynamic_pointer_cast<GlassUploadViewController>(weak.lock())) ((*self).*method)();
        };
    };
    sheet->addAction(ui::AlertAction::create("相机", ui::AlertActionStyle::Default, call(&GlassUploadViewController::p_openCamera)));
    sheet->addAction(ui::AlertAction::create("相册选取", ui::AlertActionStyle::Default, call(&GlassUploadViewController::p_openAlbum)));
    sheet->addAction(ui::AlertAction::create("取消", ui::AlertActionStyle::Cancel));
    presentViewController(sheet, true);
}

void GlassUploadViewController::p_openCamera() {
    // Both checks come before picker() is called, so without a rear camera or a camera source the
    // method returns with no picker made or presented.
    if (!media::ImagePicker::isCameraDeviceAvailable(media::CameraDevice::Rear) ||
        !media::ImagePicker::isSourceTypeAvailable(media::ImagePickerSourceType::Camera)) {
        return;
    }
    picker()->setSourceType(media::ImagePickerSourceType::Camera);
    presentViewController(picker(), true);
}

void GlassUploadViewController::p_openAlbum() {
    // The source is set at each opening because the picker is reused: after a camera shot it would
    // otherwise still be set to the camera.
    picker()->setSourceType(media::ImagePickerSourceType::PhotoLibrary);
    presentViewController(picker(), true);
}

void GlassUploadViewController::didFinishPickingMedia(media::ImagePicker& picker, const media::ImagePickerInfo& info) {
    // The parameter hides the picker() method here, so this closes the picker that reported the
    // photo. A missing original image is not checked in this method; p_upLoadImage drops it.
    picker.dismissViewController(true);
    std::shared_ptr<const ui::Image> image = info.originalImage;
    // A camera photo is drawn upright before it goes.
    if (image && info.sourceType == media::ImagePickerSourceType::Camera) image = image->withOrientationFixed();
    p_upLoadImage(image);
}

void GlassUploadViewController::p_upLoadImage(const std::shared_ptr<const ui::Image>& image) {
    // uploading_ is the guard against parallel uploads: it is set just before the request and
    // cleared first thing in the reply. A photo picked in between is ignored, not queued.
    if (!image || uploading_) return;
    // Encoding comes before the flag and the HUD, so a photo that can't be encoded leaves no state
    // to undo and another can be picked at once.
    auto encoded = OptometryPhotoEncoder::jpegForUpload(*image);
    if (!encoded) return;
    uploading_ = true;
    UIViewControllerLoading::showLoadingHUDWithText(*this, "上传中...");
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The request does not keep the screen alive. If the screen is freed before the reply, the
    // handler stops at the lock and the opener's block is not called, even if the upload
    // succeeded.
    KvrApi::sharedKvrApi().uploadOptometryImage(
        encoded->data, [weak](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = std::dynamic_pointer_cast<GlassUploadViewController>(weak.lock());
            if (!self) return;
            self->uploading_ = false;
            // Success needs the picture's address: a reply without one is a failure and the opener hears nothing.
            const base::Json* url = data && data->is_object() ? base::objectForKeyNotNull(*data, "image_url") : nullptr;
            // The order of the tests matters: url may be null, and get<std::string> throws on a
            // value that is not a string, so it runs only after is_string. An address of 42 or ""
            // therefore ends as a failure, and the screen stays open for another try.
            if (error || !url || !url->is_string() || url->get<std::string>().empty()) {
                UIViewControllerLoading::showHUDWithSuccess(*self, "上传失败");
                return;
            }
            // Stored before the block runs, so an opener that reads imageUrlString() from inside
            // its block already sees the new address.
            self->imageUrlString_ = url->get<std::string>();
            UIViewControllerLoading::showHUDWithSuccess(*self, "上传成功");
            if (self->glassUploadBlock_) self->glassUploadBlock_(self->imageUrlString_);
            // The pause leaves the success text readable before the screen closes. The timer also
            // holds the screen weakly, so nothing happens if it is already gone.
            base::dispatch::after(kCloseDelay, [weak] {
                if (auto screen = std::dynamic_pointer_cast<GlassUploadViewController>(weak.lock())) screen->back();
            });
        });
}
