/*
 * Builds a scrolling form of stacked panels in viewDidLoad and turns what the user enters into one
 * after-sales request. submit checks the description, raises submitting_, and goes either straight
 * to uploadCommentWithUrls or first through uploadCommentImage, whose reply leads to the same
 * post. The replies hold the screen weakly and do nothing more once it has gone or left its
 * navigation controller. A failed upload or post lowers submitting_ again, while a successful post
 * leaves it raised and lets the alert's button pop the screen. dataDict is read when the request
 * is built, so it must hold the order by then.
 */
#include "app/reviews/KVRApplyAfterSaleServiceViewController.h"

#include <nlohmann/json.hpp>

#include "app/api/KVRAPIs.h"
#include "app/kit/IWTextView.h"
#include "app/kit/UIViewControllerLoading.h"
#include "app/reviews/KVRAfterMarketingSaleServiceAddImageView.h"
#include "app/reviews/KVRDTopView.h"
#include "app/reviews/KVRInputPanel.h"
#include "app/reviews/KVRKeyboardBar.h"
#include "app/reviews/KVRUploadImageMaster.h"
#include "app/reviews/ReviewReplyValues.h"
#include "platform/base/Utf16Text.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

namespace {

// Returns the label without a parent; the caller adds it to a panel, and the frame is relative to
// that panel.
std::shared_ptr<ui::Label> applyCaption(const ui::Rect& frame, const char* text) {
    auto label = ui::Label::create(frame);
    label->setText(text);
    label->setFont(ui::Font::systemFont(14));
    label->setTextColor(ui::Color::fromRGB255(56, 49, 49));
    return label;
}

} // namespace

// Lays the form out from top to bottom, so the order of the blocks matters: a block takes its y
// from the finished frame of the one above it. addTopView has to run before bgView is made because
// the scroll view starts at topView's lower edge.
void KVRApplyAfterSaleServiceViewController::viewDidLoad() {
    KVRTopBarViewController::viewDidLoad();
    closeOnUserChange(*this);
    const ui::Size screen = ui::Screen::main().size();
    const double W = screen.width;
    const auto red = ui::Color::fromRGB255(221, 39, 39);
    view()->setBackgroundColor(ui::Color::white());
    addTopView(kTitle);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The closures below are kept by views that the screen itself owns, so they capture a weak
    // pointer; a strong one would form a cycle and the screen would never be freed. Each call
    // locks it again and gets null once the screen is gone.
    auto self = [weak] { return std::dynamic_pointer_cast<KVRApplyAfterSaleServiceViewController>(weak.lock()); };

    bgView = ui::ScrollView::create({0, topView->frame().maxY(), W, screen.height - 64});
    // The content is taller than the view so that the form can scroll far enough to bring the
    // description to the top. On a 568-point screen the view is 504 high and the content 681.6,
    // which allows an offset of up to 177.6; textViewDidBeginEditing needs 93.
    bgView->setContentSize({W, 1.2 * screen.height});
    bgView->setBackgroundColor(ui::Color::fromRGB255(249, 249, 250));
    bgView->setAccessibilityIdentifier("bgView");
    view()->addSubview(bgView);

    auto typePanel = ui::View::create({0, 0, W, 83});
    typePanel->setBackgroundColor(ui::Color::white());
    typePanel->addSubview(applyCaption({15, 10, W / 2, 30}, "服务类型"));
    // The button keeps its share of the width: 80 points on a 320-point screen, 93.75 on a
    // 375-point one, centred in both cases. It shows the fixed type and gets no action, since
    // applicationParameters sends kServiceType regardless.
    const double typeWidth = W / 320 * 80;
    auto typeBtn = ui::Button::create(ui::ButtonType::Custom, {W / 2 - typeWidth / 2, 37, typeWidth, 30});
    typeBtn->setBorderWidth(1);
    typeBtn->setBorderColor(red);
    typeBtn->setCornerRadius(2);
    typeBtn->setTitle(std::string("退换"));
    typeBtn->setTitleColor(red);
    typeBtn->titleLabel()->setFont(ui::Font::systemFont(14));
    typePanel->addSubview(typeBtn);
    bgView->addSubview(typePanel);

    descriptionPanel_ = ui::View::create({0, typePanel->frame().maxY() + 10, W, 139});
    descriptionPanel_->setBackgroundColor(ui::Color::white());
    descriptionPanel_->addSubview(applyCaption({15, 10, W / 2, 30}, "问题描述"));
    reachData = IWTextView::create({15, 43, W - 30, 70});
    reachData->setFont(ui::Font::systemFont(13));
    reachData->setPlaceholder(std::string(kPlaceholder));
    reachData->setBorderWidth(0.5);
    reachData->setBorderColor(ui::Color::fromRGB255(210, 210, 210));
    reachData->setCornerRadius(2);
    reachData->setAccessibilityIdentifier("reachData");
    reachData->setDelegate(std::weak_ptr<ui::TextViewDelegate>(self()));
    auto close = [self] {
        if (auto screen = self()) screen->closeKeyboard();
    };
    // The same closure serves as both of the bar's callbacks, so either one ends editing and
    // scrolls back.
    KVRKeyboardBar::attach(*reachData, close, close);
    descriptionPanel_->addSubview(reachData);
    bgView->addSubview(descriptionPanel_);

    addImageView = KVRAfterMarketingSaleServiceAddImageView::create();
    auto photoFrame = addImageView->frame();
    // Just the origin is replaced, so the size the photo view gave itself is kept. commentBtn is
    // placed 50 points below this frame, which must therefore be set first.
    photoFrame.origin = {0, descriptionPanel_->frame().maxY() + 10};
    addImageView->setFrame(photoFrame);
    // shared_from_this requires that a shared_ptr already owns the screen when its view loads.
    addImageView->setCurrentVC(shared_from_this());
    bgView->addSubview(addImageView);

    commentBtn = ui::Button::create(ui::ButtonType::Custom, {W / 4, addImageView->frame().maxY() + 50, W / 2, 40});
    commentBtn->setBackgroundColor(red);
    commentBtn->setTitle(std::string("提交"));
    commentBtn->setTitleColor(ui::Color::white());
    commentBtn->titleLabel()->setFont(ui::Font::systemFont(14));
    commentBtn->setCornerRadius(2);
    commentBtn->setAccessibilityIdentifier("commentBtn");
    commentBtn->addAction(ui::ControlEvent::TouchUpInside, [self](ui::Control&) {
        if (auto screen = self()) screen->submit();
    });
    bgView->addSubview(commentBtn);
}

// Ending the edit leads to textViewDidEndEditing, which hides the input panel but leaves the
// scroll offset alone, so the offset is reset here.
void KVRApplyAfterSaleServiceViewController::closeKeyboard() {
    view()->endEditing(true);
    bgView->setContentOffset({0, 0});
}

// Scrolls until the description panel sits at the top of the form: 83 points of type panel plus
// the 10-point gap give an offset of 93.
void KVRApplyAfterSaleServiceViewController::textViewDidBeginEditing(ui::TextView& view) {
    bgView->setContentOffset({0, descriptionPanel_->frame().y()});
    KVRInputPanel::show(view);
}

void KVRApplyAfterSaleServiceViewController::textViewDidEndEditing(ui::TextView& view) {
    // Only the keyboard bar's buttons bring the form back to its top; a photo tile's sheet leaves it where it is.
    KVRInputPanel::hide(view);
}

// A text of 299 units returns early. One of 300 keeps its full length but still brings up the
// notice, and one of 301 is cut to 300 first. The length is in UTF-16 units, so a character
// outside the basic plane, such as many emoji, counts as two.
void KVRApplyAfterSaleServiceViewController::textViewDidChange(ui::TextView& view) {
    // Reaching the limit already says so.
    if (base::utf16Length(view.text()) < kMaxDescriptionLength) return;
    view.setText(base::cutToUtf16Length(view.text(), kMaxDescriptionLength));
    UIViewControllerLoading::showHUDWithText(*this, kTooLongText);
}

void KVRApplyAfterSaleServiceViewController::submit() {
    if (submitting_) return;
    if (reachData->text().empty()) {
        UIViewControllerLoading::showHUDWithText(*this, kNoDescriptionText);
        return;
    }
    // Raised before either route starts, so a second tap during the photo upload already stops at
    // the first check. The description check comes earlier and leaves the flag down, so the user
    // can correct the form and tap again.
    submitting_ = true;
    if (addImageView->getImageArr().empty()) {
        uploadCommentWithUrls(std::nullopt);
    } else {
        uploadCommentImage();
    }
}

void KVRApplyAfterSaleServiceViewController::uploadCommentImage() {
    // Set here as well as in submit because this method is public: a direct call blocks a later
    // submit too.
    submitting_ = true;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    KVRUploadImageMaster::uploadImages(
        addImageView->getImageArr(), [weak](std::optional<std::vector<std::string>> urls, std::optional<std::string>) {
            auto self = std::dynamic_pointer_cast<KVRApplyAfterSaleServiceViewController>(weak.lock());
            // A screen already closed sends nothing.
            if (!self || !self->navigationController()) return;
            // No list means the upload failed. The flag is lowered and the form keeps its text and
            // photos, so the user can tap again.
            if (!urls) {
                self->submitting_ = false;
                UIViewControllerLoading::showHUDWithText(*self, kUploadFailedText);
                return;
            }
            self->uploadCommentWithUrls(urls);
        });
}

// Reads the order and the form at the moment of the call. An id that scalar does not find is left
// out rather than sent empty, whereas type and desc are set in every case.
base::Json KVRApplyAfterSaleServiceViewController::applicationParameters(
    const std::optional<std::vector<std::string>>& urls) const {
    base::Json parameters = base::Json::object();
    if (auto orderNo = reviewreply::scalar(dataDict, "order_no")) parameters["order_no"] = *orderNo;
    const base::Json* items = reviewreply::member(dataDict, "items");
    // Indexing needs a non-empty array, so first stays null when items is missing, is something
    // else or is empty. An order with several items is represented by its first one.
    const base::Json* first = items && items->is_array() && !items->empty() ? &(*items)[0] : nullptr;
    if (first) {
        if (auto productId = reviewreply::scalar(*first, "product_id")) parameters["product_id"] = *productId;
        if (auto itemId = reviewreply::scalar(*first, "order_item_id")) parameters["order_item_id"] = *itemId;
    }
    parameters["type"] = kServiceType;
    parameters["desc"] = reachData->text();
    if (urls) {
        // Photos become numbered keys in list order: two addresses give img0 and img1. Without a
        // list no such key is added.
        for (std::size_t i = 0; i < urls->size(); ++i) parameters["img" + std::to_string(i)] = (*urls)[i];
    }
    return parameters;
}

void KVRApplyAfterSaleServiceViewController::uploadCommentWithUrls(const std::optional<std::vector<std::string>>& urls) {
    submitting_ = true;
    UIViewControllerLoading::showLoadingHUDWithText(*this, "");
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    KVRAPIs::sharedKVRAPIs().customerServiceSpalyWithParameters(
        applicationParameters(urls), [weak](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = std::dynamic_pointer_cast<KVRApplyAfterSaleServiceViewController>(weak.lock());
            if (!self) return;
            // The loading display is removed before the navigation check, so it also goes away
            // when the screen has left its stack in the meantime.
            UIViewControllerLoading::hideLoadingHUDs(*self);
            if (!self->navigationController()) return;
            // A code-1 reply always brings data (null included): only a refusal or a failure brings none.
            if (!data) {
                self->submitting_ = false;
                // A refusal that comes without an error object counts as not being a transport
                // failure.
                self->showLoadFailure(error && error->isTransport());
                return;
            }
            // Stays submitted: the screen closes with the alert.
            auto alert = ui::AlertView::create("提示", kSucceededText, {}, std::string("确定"));
            // The alert can outlast the screen, so its handler takes a weak pointer and looks the
            // navigation controller up again when the button is tapped.
            std::weak_ptr<ui::ViewController> screen = self;
            alert->setClickHandler([screen](ui::AlertView&, int) {
                auto shown = screen.lock();
                auto navigation = shown ? shown->navigationController() : nullptr;
                if (navigation) navigation->popViewController(true);
            });
            alert->show();
        });
}
