/*
 * Builds the review form for one order item and posts what the user enters. The form scrolls
 * between the top bar and a fixed bottom bar whose button calls submit. That method checks text
 * and stars, raises submitting_ and calls sendComment, directly without photos or from the
 * upload's reply with their addresses. The replies hold the form weakly; an upload reply stops if
 * the form has left its navigation controller, and a post reply then just clears up. The flag
 * falls again on a failed upload and on any post reply that finds the form alive, and a successful
 * post pops the form.
 */
#include "app/reviews/KVRCommentAddViewController.h"

#include <nlohmann/json.hpp>

#include "app/api/KVRAPIs.h"
#include "app/kit/IWTextView.h"
#include "app/kit/JsonHelper.h"
#include "app/kit/UIViewControllerLoading.h"
#include "app/reviews/KVRAddCommentImageView.h"
#include "app/reviews/KVRDTopView.h"
#include "app/reviews/KVRInputPanel.h"
#include "app/reviews/KVRKeyboardBar.h"
#include "app/reviews/KVRUploadImageMaster.h"
#include "app/reviews/ReviewReplyValues.h"
#include "app/reviews/StartLevelView.h"
#include "platform/base/Utf16Text.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

namespace {

// The colour is built on the first call and shared afterwards; the reference stays valid because
// the object is static.
const ui::Color& commentAddDark() {
    static const ui::Color dark = ui::Color::fromRGB255(56, 49, 49);
    return dark;
}

} // namespace

// Reads commentDict once for the name and pictures, so the item must be set before the view loads.
// Setting another one later would change what commentParameters sends but not what the form shows.
void KVRCommentAddViewController::viewDidLoad() {
    KVRTopBarViewController::viewDidLoad();
    closeOnUserChange(*this);
    const ui::Size screen = ui::Screen::main().size();
    const double W = screen.width;
    const double H = screen.height;
    view()->setBackgroundColor(ui::Color::white());
    addTopView(kTitle);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Views owned by the form keep closures made from this, so it holds a weak pointer to avoid a
    // cycle that would keep the form alive.
    auto self = [weak] { return std::dynamic_pointer_cast<KVRCommentAddViewController>(weak.lock()); };

    // The bottom bar with "提交".
    auto bottomBar = ui::View::create({0, H - 44, W, 44});
    bottomBar->setBackgroundColor(ui::Color::white());
    auto barLine = ui::View::create({0, 0, W, 1});
    barLine->setBackgroundColor(ui::Color::fromRGB255(134, 134, 134));
    bottomBar->addSubview(barLine);
    submitBtn = ui::Button::create(ui::ButtonType::Custom, {20, 4, W - 40, 36});
    submitBtn->setBackgroundColor(ui::Color::fromRGB255(221, 39, 39));
    submitBtn->setTitle(std::string(kSubmitTitle));
    submitBtn->setTitleColor(ui::Color::white());
    submitBtn->setCornerRadius(2);
    submitBtn->setAccessibilityIdentifier("submitBtn");
    submitBtn->addAction(ui::ControlEvent::TouchUpInside, [self](ui::Control&) {
        if (auto screen = self()) screen->submit();
    });
    // The button belongs to the bar and not to the scroll view, so it stays in place while the
    // form scrolls.
    bottomBar->addSubview(submitBtn);
    view()->addSubview(bottomBar);

    // The form.
    bgView = ui::ScrollView::create({0, topView->frame().maxY(), W, H - 44 - 20 - 49});
    // On a 568-point screen the view is 455 points high and the content 681.6, which leaves
    // offsets up to 226.6. That is enough to bring the text view to the top, at 164, when editing
    // begins.
    bgView->setContentSize({W, 1.2 * H});
    bgView->setBackgroundColor(ui::Color::white());
    bgView->setAccessibilityIdentifier("bgView");
    view()->addSubview(bgView);

    productname = ui::Label::create({10, 10, W - 20, 50});
    productname->setFont(ui::Font::systemFont(13));
    productname->setTextColor(commentAddDark());
    productname->setNumberOfLines(0);
    productname->setText(reviewreply::text(commentDict, "product_name"));
    productname->setAccessibilityIdentifier("productname");
    bgView->addSubview(productname);

    // At most the first two pictures are shown. With one, the second view stays white; with none,
    // neither view loads an address. The size checks guard the indexing.
    const auto pictures = reviewreply::texts(reviewreply::member(commentDict, "products"));
    const double thumbTop = productname->frame().maxY();
    firstImage = ui::ImageView::create({10, thumbTop, 68, 68});
    firstImage->setAccessibilityIdentifier("firstImage");
    if (!pictures.empty()) firstImage->setImageWithURL(pictures[0]);
    bgView->addSubview(firstImage);
    secondImage = ui::ImageView::create({88, thumbTop, 68, 68});
    secondImage->setBackgroundColor(ui::Color::white());
    secondImage->setAccessibilityIdentifier("secondImage");
    if (pictures.size() >= 2) secondImage->setImageWithURL(pictures[1]);
    bgView->addSubview(secondImage);

    // The title ends and the stars begin at the thumbnails' middle line. With thumbnails from 60
    // to 128 the middle is 94, so the title covers 74 to 94 and the stars start at 94.
    auto rateTitle = ui::Label::create({W / 2 - 10, firstImage->frame().midY() - 20, (W - 30) / 2, 20});
    rateTitle->setText("评分：");
    rateTitle->setFont(ui::Font::systemFont(13));
    rateTitle->setTextColor(commentAddDark());
    bgView->addSubview(rateTitle);
    rateView = StartLevelView::create();
    auto starFrame = rateView->frame();
    starFrame.origin = {rateTitle->frame().x(), rateTitle->frame().maxY()};
    rateView->setFrame(starFrame);
    rateView->startLevelEnable(true);
    // Starts at five, so the zero-star check in submit matters once the user has lowered the
    // count.
    rateView->setStartLevelCount(5);
    rateView->setAccessibilityIdentifier("rateView");
    bgView->addSubview(rateView);

    auto line = ui::View::create({10, firstImage->frame().maxY() + 15, W - 20, 1});
    line->setBackgroundColor(ui::Color::fromRGB255(210, 210, 210));
    bgView->addSubview(line);

    // The height follows the screen width: 60 points at 320 and about 70 at 375. The photo grid
    // takes its y from this frame and moves along with it.
    textView = IWTextView::create({20, line->frame().maxY() + 20, W - 40, W / 320 * 60});
    textView->setFont(ui::Font::systemFont(14));
    textView->setBackgroundColor(ui::Color::white());
    textView->setTextColor(commentAddDark());
    textView->setPlaceholder(std::string(kPlaceholder));
    textView->setAccessibilityIdentifier("textView");
    textView->setDelegate(std::weak_ptr<ui::TextViewDelegate>(self()));
    // Ends editing first, then scrolls back, because textViewDidEndEditing leaves the offset as it
    // is.
    auto closeKeyboard = [self] {
        if (auto screen = self()) {
            screen->view()->endEditing(true);
            screen->scrollFormToTop();
        }
    };
    KVRKeyboardBar::attach(*textView, closeKeyboard, closeKeyboard);
    bgView->addSubview(textView);

    addCommentImageView = KVRAddCommentImageView::create();
    auto gridFrame = addCommentImageView->frame();
    // Moves the grid under the text view and keeps the size it was created with.
    gridFrame.origin = {0, textView->frame().maxY() + 20};
    addCommentImageView->setFrame(gridFrame);
    addCommentImageView->setCurrentVC(shared_from_this());
    bgView->addSubview(addCommentImageView);
}

void KVRCommentAddViewController::scrollFormToTop() { bgView->setContentOffset({0, 0}); }

// Puts the text view itself at the top of the form, which scrolls the product, the stars and the
// dividing line out of sight while the user types.
void KVRCommentAddViewController::textViewDidBeginEditing(ui::TextView& view) {
    bgView->setContentOffset({0, textView->frame().y()});
    KVRInputPanel::show(view);
}

void KVRCommentAddViewController::textViewDidEndEditing(ui::TextView& view) {
    // Only the keyboard bar's buttons bring the form back to its top; a photo slot's sheet leaves it where it is.
    KVRInputPanel::hide(view);
}

// A text of exactly 100 units passes silently; one of 101 is cut to 100 and brings up the notice.
// The count is in UTF-16 units, so an emoji outside the basic plane uses two of them.
void KVRCommentAddViewController::textViewDidChange(ui::TextView& view) {
    if (base::utf16Length(view.text()) <= kMaxTextLength) return;
    view.setText(base::cutToUtf16Length(view.text(), kMaxTextLength));
    UIViewControllerLoading::showHUDWithText(*this, kTooLongText);
}

// The text is checked before the stars, so a form lacking both shows just the text notice. Both
// refusals return before the flag is raised, which leaves the button usable.
void KVRCommentAddViewController::submit() {
    if (submitting_) return;
    if (textView->text().empty()) {
        UIViewControllerLoading::showHUDWithText(*this, kNoTextText);
        return;
    }
    if (rateView->getStartLevelCount() == 0) {
        UIViewControllerLoading::showHUDWithText(*this, kNoStarText);
        return;
    }
    // Raised before the upload begins, so further taps are ignored from here through the upload
    // and the post.
    submitting_ = true;
    const auto& photos = addCommentImageView->getImageArr();
    if (photos.empty()) {
        sendComment(std::nullopt);
        return;
    }
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    KVRUploadImageMaster::uploadImages(
        photos, [weak](std::optional<std::vector<std::string>> urls, std::optional<std::string>) {
            auto self = std::dynamic_pointer_cast<KVRCommentAddViewController>(weak.lock());
            // A form already closed posts nothing.
            if (!self || !self->navigationController()) return;
            // A missing list stands for a failed upload: nothing is posted, and the lowered flag
            // lets the user try again with the same entries.
            if (!urls) {
                self->submitting_ = false;
                UIViewControllerLoading::showHUDWithText(*self, kUploadFailedText);
                return;
            }
            self->sendComment(urls);
        });
}

// Unlike the two ids, which are left out when not found, image_urls is present in every request.
// It holds the address list passed through arrayToJson, or an empty string when there is no list.
base::Json KVRCommentAddViewController::commentParameters(const std::optional<std::vector<std::string>>& urls) const {
    base::Json parameters = base::Json::object();
    if (auto productId = reviewreply::scalar(commentDict, "product_id")) parameters["product_id"] = *productId;
    if (auto orderItemId = reviewreply::scalar(commentDict, "order_item_id")) parameters["order_item_id"] = *orderItemId;
    parameters["comment_content"] = textView->text();
    parameters["comment_star"] = rateView->getStartLevelCount();
    parameters["image_urls"] = urls ? JsonHelper::arrayToJson(base::Json(*urls)) : std::string();
    return parameters;
}

void KVRCommentAddViewController::sendComment(const std::optional<std::vector<std::string>>& urls) {
    // This method is public, so it raises the flag itself; a direct call then blocks submit just
    // as a tap does.
    submitting_ = true;
    UIViewControllerLoading::showLoadingHUDWithText(*this, "");
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    KVRAPIs::sharedKVRAPIs().sendCommentAddWithParameters(
        commentParameters(urls), [weak](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = std::dynamic_pointer_cast<KVRCommentAddViewController>(weak.lock());
            if (!self) return;
            // Lowered before the outcome is looked at, so a refused or failed post can be sent
            // again from the same form.
            self->submitting_ = false;
            // Comes ahead of the navigation check so that the loading display does not remain on a
            // form that has left its stack.
            UIViewControllerLoading::hideLoadingHUDs(*self);
            auto navigation = self->navigationController();
            if (!navigation) return;
            // A code-1 reply always brings data (null included): only a refusal or a failure brings none.
            if (!data) {
                // A transport failure is told apart from other failures here; a reply with neither
                // data nor error counts as the latter.
                self->showLoadFailure(error && error->isTransport());
                return;
            }
            UIViewControllerLoading::showHUDWithText(*self, kPostedText);
            navigation->popViewController(true);
        });
}
