/*
 * Lets the user rate and describe the first item of an order and posts the result. viewDidLoad
 * builds the form from top to bottom, and viewWillAppear fills in the picture from the order. The
 * text view's callbacks swap the grey placeholder in and out and hold the length limit. The done
 * button runs the checks and then the upload, whose reply either reports a failure and keeps the
 * form open or closes the screen and tells the delegate.
 */
#include "app/reviews/KVRAddCommentController.h"

#include <nlohmann/json.hpp>

#include "app/api/KVRAPIs.h"
#include "app/api/records/KVROrder.h"
#include "app/api/records/KVROrderItem.h"
#include "app/kit/UIViewControllerLoading.h"
#include "app/reviews/KVRDTopView.h"
#include "app/reviews/StartLevelView.h"
#include "platform/base/Utf16Text.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace {

// Gives null for a missing order, a missing item list or an empty one, so callers need a single
// check before using the item.
std::shared_ptr<KVROrderItem> firstItemOf(const std::shared_ptr<KVROrder>& order) {
    if (!order || !order->orderItems || order->orderItems->empty()) return nullptr;
    return order->orderItems->front();
}

ui::Color placeholderGrey() { return ui::Color::fromRGB255(170, 170, 170); }

} // namespace

void KVRAddCommentController::viewDidLoad() {
    KVRTopBarViewController::viewDidLoad();
    closeOnUserChange(*this);
    const double W = ui::Screen::main().size().width;
    const double s = W / 320;
    view()->setBackgroundColor(ui::Color::white());
    addTopView(kTitle);
    // The button and the tap recognizer belong to the view this screen owns, so their handlers
    // hold it weakly; a strong pointer there would make a cycle and keep the screen alive.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto self = [weak] { return std::dynamic_pointer_cast<KVRAddCommentController>(weak.lock()); };

    productImage = ui::ImageView::create({10 * s, 20 + 44 + 40 * s, 150 * s, 150 * s});
    productImage->setAccessibilityIdentifier("productImage");
    view()->addSubview(productImage);
    const double pictureRight = productImage->frame().maxX();
    auto satisfaction = ui::Label::create({pictureRight, productImage->frame().y(), W - pictureRight - 20 * s, 40});
    satisfaction->setText("商品满意程度");
    satisfaction->setTextColor(ui::Color::black());
    view()->addSubview(satisfaction);
    rateView = StartLevelView::create();
    // The star row takes its height position from the label's bottom, and the label then takes its
    // x from the star row, hence the two passes. At 320 points wide the picture ends at 160 and
    // the stars start at 180; a star image 20 wide would put the label at 190.
    auto starFrame = rateView->frame();
    starFrame.origin = {pictureRight + 20 * s, satisfaction->frame().maxY()};
    rateView->setFrame(starFrame);
    rateView->startLevelEnable(true);
    rateView->setAccessibilityIdentifier("rateView");
    view()->addSubview(rateView);
    // The label starts at the middle of the first star.
    auto star = ui::Image::named("star.png");
    auto labelFrame = satisfaction->frame();
    labelFrame.origin.x = starFrame.x() + (star ? star->size().width / 2 : 0);
    satisfaction->setFrame(labelFrame);

    // From here each block hangs from the bottom of the one above. At 320 points wide the picture
    // ends at 254, the divider covers 264 to 272, the text view 277 to 442 and the button 447 to
    // 487.
    auto divider = ui::View::create({0, productImage->frame().maxY() + 10 * s, W, 8 * s});
    divider->setBackgroundColor(ui::Color::fromRGB255(250, 249, 249));
    view()->addSubview(divider);

    textView = ui::TextView::create({20 * s, divider->frame().maxY() + 5 * s, W - 40 * s, 165 * s});
    textView->setFont(ui::Font::systemFont(15));
    textView->setBackgroundColor(ui::Color::white());
    // The placeholder is real text in the view, told apart only by comparing it with placeHolder,
    // so each reader of the text has to make that comparison.
    textView->setText(placeHolder);
    textView->setTextColor(placeholderGrey());
    textView->setAccessibilityIdentifier("textView");
    textView->setDelegate(std::weak_ptr<ui::TextViewDelegate>(self()));
    view()->addSubview(textView);

    doneBtn = ui::Button::create(ui::ButtonType::Custom, {40 * s, textView->frame().maxY() + 5 * s, W - 80 * s, 40 * s});
    doneBtn->setBackgroundColor(ui::Color::fromRGB255(253, 98, 98));
    doneBtn->setCornerRadius(5);
    doneBtn->setClipsToBounds(true);
    doneBtn->setTitle(std::string(kDoneTitle));
    doneBtn->setTitleColor(ui::Color::white());
    doneBtn->setAccessibilityIdentifier("donePress");
    doneBtn->addAction(ui::ControlEvent::TouchUpInside, [self](ui::Control&) {
        if (auto screen = self()) screen->donePress();
    });
    view()->addSubview(doneBtn);

    view()->setUserInteractionEnabled(true);
    auto tap = std::make_shared<ui::TapGestureRecognizer>([self](ui::GestureRecognizer& recognizer) {
        auto screen = self();
        // A tap on the text view starts editing rather than ending it.
        if (!screen || screen->textView->pointInside(recognizer.locationInView(screen->textView.get()))) return;
        screen->fingerTapped();
    });
    // Touches still go on to the views under the finger, so one tap on the done button or a star
    // both ends editing and does its own work.
    tap->setCancelsTouchesInView(false);
    view()->addGestureRecognizer(tap);
}

void KVRAddCommentController::viewWillAppear(bool animated) {
    KVRTopBarViewController::viewWillAppear(animated);
    auto placeholder = ui::Image::named("share_product_default_image.png");
    // The order is read at each appearance rather than at load, so one set after the view was
    // built still shows its picture. Without an item or a thumbnail address the default image
    // stands alone.
    auto item = firstItemOf(order_);
    if (item && item->thumbnail && !item->thumbnail->empty()) {
        productImage->setImageWithURL(*item->thumbnail, placeholder);
    } else {
        productImage->setImage(placeholder);
    }
}

void KVRAddCommentController::fingerTapped() { view()->endEditing(true); }

void KVRAddCommentController::textViewDidBeginEditing(ui::TextView& view) {
    // Only the placeholder is cleared; a review typed earlier stays when the user comes back to
    // edit it.
    if (view.text() != placeHolder) return;
    view.setText("");
    view.setTextColor(ui::Color::black());
}

void KVRAddCommentController::textViewDidChange(ui::TextView& view) {
    // Length is counted in UTF-16 units, so a character outside the basic plane, such as most
    // emoji, counts as two. Exactly 100 units pass; at 103 the text is cut to 100 and the message
    // appears.
    if (base::utf16Length(view.text()) <= kMaxTextLength) return;
    view.setText(base::cutToUtf16Length(view.text(), kMaxTextLength));
    UIViewControllerLoading::showHUDWithText(*this, kTooLongText);
}

// Puts the grey placeholder back when nothing was typed, the reverse of textViewDidBeginEditing.
void KVRAddCommentController::textViewDidEndEditing(ui::TextView& view) {
    if (!view.text().empty()) return;
    view.setText(placeHolder);
    view.setTextColor(placeholderGrey());
}

void KVRAddCommentController::donePress() {
    if (determineUploadComment()) uploadComment();
}

// Shows at most one message per press, with the text checked before the stars. Both empty text and
// the placeholder count as no review, because the press can come while editing is still on or
// after it has ended.
bool KVRAddCommentController::determineUploadComment() {
    const std::string& text = textView->text();
    if (text.empty() || text == placeHolder) {
        UIViewControllerLoading::showHUDWithText(*this, placeHolder);
        return false;
    }
    if (rateView->getStartLevelCount() == 0) {
        UIViewControllerLoading::showHUDWithText(*this, kNoStarText);
        return false;
    }
    return true;
}

void KVRAddCommentController::uploadComment() {
    // One post per review: taps while it runs do nothing.
    if (uploading_) return;
    auto item = firstItemOf(order_);
    if (!item) {
        // This exit comes before uploading_ is set, so a later press can try again.
        showLoadFailure(false);
        return;
    }
    uploading_ = true;
    UIViewControllerLoading::showLoadingHUDWithText(*this, "");
    const base::Json parameters = {{"product_id", item->productId},
                                   {"order_item_id", item->orderItemId},
                                   {"comment_content", textView->text()},
                                   {"comment_star", rateView->getStartLevelCount()}};
    // Copied before the request starts, so the delegate hears of the product that was posted even
    // if setOrder changes the order meanwhile.
    const std::string productId = std::to_string(item->productId);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    KVRAPIs::sharedKVRAPIs().uploadProCommentWithParameters(
        parameters, [weak, productId](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = std::dynamic_pointer_cast<KVRAddCommentController>(weak.lock());
            if (!self) return;
            // Cleared ahead of the exits below, so after a refusal the form accepts another press
            // with the text and stars still in place.
            self->uploading_ = false;
            UIViewControllerLoading::hideLoadingHUDs(*self);
            auto navigation = self->navigationController();
            if (!navigation) return; // the screen was left meanwhile
            // A code-1 reply always brings data (null included): only a refusal or a failure brings none.
            if (!data) {
                self->showLoadFailure(error && error->isTransport());
                return;
            }
            // Locked before the pop, so the delegate stays alive until it is called after the
            // screen has closed.
            auto delegate = self->delegate_.lock();
            navigation->popViewController(true);
            if (delegate) delegate->addCommentFinishedWithProId(productId);
        });
}
