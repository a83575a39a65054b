/*
 * Lays out the chat input bar and turns taps, typing, emoji keys and hold-to-talk touches into
 * calls to a weakly held delegate. The bar's height is the top row plus whatever lies below it, a
 * panel or the keyboard's space, and both parts change through setFrame with the bottom edge kept.
 * The constructor makes only the backgrounds and the row; the controls follow on the first move
 * into a superview, so the handlers that use them need that step first. Text changes go through
 * applyTextHeight, panel and keyboard changes through willShowBottomHeight.
 */
#include "app/chat/DXMessageToolBar.h"

#include <algorithm>
#include <cmath>

#include "app/chat/DXChatBarMoreView.h"
#include "app/chat/DXRecordView.h"
#include "app/chat/XHMessageTextView.h"
#include "app/kit/KVRLocalizedStrings.h"
#include "platform/base/Utf16Text.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

namespace {

constexpr double kButtonSide = 36;
constexpr double kButtonTop = 5;
// With the row at its default height, the open emoji panel makes the bar 46 + 200 = 246 high.
constexpr double kFacePanelHeight = 200;
const ui::Rect kRecordViewFrame{90, 130, 140, 140};

// The caps keep the left columns and top rows of the image unstretched; 0 means no cap in that
// direction. A missing image gives null instead of a call through a null pointer.
std::shared_ptr<ui::Image> stretched(const char* name, double left, double top) {
    auto image = ui::Image::named(name);
    return image ? image->stretchableImage(left, top) : nullptr;
}

// Only the height is raised, the origin stays: a frame at y 100 with height 30 becomes one at y
// 100 with height 46.
ui::Rect withHeightAtLeastDefault(const ui::Rect& frame) {
    return {frame.x(), frame.y(), frame.width(), std::max(frame.height(), DXMessageToolBar::kDefaultHeight)};
}

} // namespace

// Makes only what needs no shared pointer to the bar. The row starts 46 high even in a taller
// frame, while the outer background fills the whole bar.
DXMessageToolBar::DXMessageToolBar(const ui::Rect& frame) : ui::View(withHeightAtLeastDefault(frame)) {
    const ui::Rect bounds = this->bounds();
    backgroundImageView_ = ui::ImageView::create(bounds);
    backgroundImageView_->setBackgroundColor(ui::Color::clear());
    backgroundImageView_->setImage(stretched("messageToolbarBg", 0, 10));
    addSubview(backgroundImageView_);

    toolbarView_ = ui::View::create({0, 0, bounds.width(), kDefaultHeight});
    toolbarView_->setBackgroundColor(ui::Color::clear());
    toolbarBackgroundImageView_ = ui::ImageView::create(toolbarView_->bounds());
    toolbarBackgroundImageView_->setBackgroundColor(ui::Color::clear());
    toolbarView_->addSubview(toolbarBackgroundImageView_);
    addSubview(toolbarView_);
}

// The text view is handed out by inputTextView(), so another owner can keep it after the bar is
// gone; it must not go on reporting here. It is null if the bar was never placed in a superview.
DXMessageToolBar::~DXMessageToolBar() {
    if (inputTextView_) inputTextView_->setDelegate({});
}

// The keyboard is followed only by a bar made here. Its handler calls shared_from_this, so the bar
// has to be owned by a shared pointer.
std::shared_ptr<DXMessageToolBar> DXMessageToolBar::initWithFrame(const ui::Rect& frame) {
    auto toolbar = std::make_shared<DXMessageToolBar>(frame);
    // The token goes with the toolbar, so the observer never outlives it.
    DXMessageToolBar* raw = toolbar.get();
    toolbar->keyboardObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        ui::Keyboard::kWillChangeFrameNotification, nullptr,
        [raw](const base::Notification& notification) { raw->keyboardWillChangeFrame(notification); });
    return toolbar;
}

// The outer background follows every size of the bar. The row is not touched here; its height
// changes only in willShowInputTextViewToHeight.
void DXMessageToolBar::setFrame(const ui::Rect& frame) {
    ui::View::setFrame(withHeightAtLeastDefault(frame));
    if (backgroundImageView_) backgroundImageView_->setFrame(bounds());
}

void DXMessageToolBar::setBackgroundImage(std::shared_ptr<ui::Image> image) {
    backgroundImageView_->setImage(std::move(image));
}

void DXMessageToolBar::setToolbarBackgroundImage(std::shared_ptr<ui::Image> image) {
    toolbarBackgroundImageView_->setImage(std::move(image));
}

// Sets the limit only; the row takes it up the next time the text height is applied.
void DXMessageToolBar::setMaxTextInputViewHeight(double height) {
    maxTextInputViewHeight_ = std::min(height, kMaxTextInputViewHeight);
}

// The controls are made here because they need shared_from_this, which does not work in the
// constructor, and because the owner can set its own panels before this point. Leaving a
// superview, or entering another one later, builds nothing.
void DXMessageToolBar::didMoveToSuperview() {
    if (superviewPointer() && !built_) setupSubviews();
}

void DXMessageToolBar::setupSubviews() {
    built_ = true;
    const double width = bounds().width();
    auto self = std::static_pointer_cast<DXMessageToolBar>(shared_from_this());
    // The button handlers are stored in buttons that the bar owns, so a strong pointer in them
    // would form a cycle and keep both alive.
    std::weak_ptr<DXMessageToolBar> weak = self;

    // The three buttons share one handler, which tells them apart by tag. While selected, each
    // shows the keyboard icon, because the next tap leads back to typing.
    auto makeButton = [&](ui::Rect frame, int tag, const char* name, const char* image, const char* highlighted) {
        auto button = ui::Button::create(ui::ButtonType::Custom, frame);
        button->setTag(tag);
        button->setAccessibilityIdentifier(name);
        button->setImage(ui::Image::named(image));
        if (highlighted) button->setImage(ui::Image::named(highlighted), ui::ControlState::Highlighted);
        button->setImage(ui::Image::named("chatBar_keyboard"), ui::ControlState::Selected);
        button->addTarget(self, ui::ControlEvent::TouchUpInside, [weak](ui::Control& control) {
            if (auto toolbar = weak.lock()) toolbar->buttonAction(static_cast<ui::Button&>(control));
        });
        return button;
    };
    styleChangeButton_ = makeButton({8, kButtonTop, kButtonSide, kButtonSide}, kStyleChangeTag, "styleChangeButton",
                                    "chatBar_record", nullptr);
    moreButton_ = makeButton({width - 44, kButtonTop, kButtonSide, kButtonSide}, kMoreTag, "moreButton", "chatBar_more",
                             "chatBar_moreSelected");
    faceButton_ = makeButton({moreButton_->frame().x() - 44, kButtonTop, kButtonSide, kButtonSide}, kFaceTag,
                             "faceButton", "chatBar_face", "chatBar_faceSelected");

    // Right of the switch by 6; as wide as what the three buttons and their gaps leave.
    const double inputX = styleChangeButton_->frame().maxX() + 6;
    // For a width of 375: the switch ends at 44, the input starts at 50 and is 375 - (44 + 36 + 20
    // + 36 + 12) = 227 wide. It ends at 277, which leaves 10 before the emoji button at 287; the
    // more button is at 331.
    const double inputWidth = width - (styleChangeButton_->frame().maxX() + kButtonSide + 20 + kButtonSide + 12);
    inputTextView_ = XHMessageTextView::create({inputX, kButtonTop, inputWidth, kButtonSide});
    inputTextView_->setAccessibilityIdentifier("inputTextView");
    inputTextView_->setReturnKeyType(ui::ReturnKeyType::Send);
    // Keeps the Send key disabled while the input is empty; shouldChangeText does not test for
    // empty text itself.
    inputTextView_->setEnablesReturnKeyAutomatically(true);
    inputTextView_->setDelegate(std::static_pointer_cast<ui::TextViewDelegate>(self));
    inputTextView_->setBackgroundColor(ui::Color::clear());
    inputTextView_->setBorderColor(ui::Color::fromWhite(0.8));
    inputTextView_->setBorderWidth(0.65);
    inputTextView_->setCornerRadius(6);
    // Later heights are compared with this one and only the difference moves the layout. Left at
    // 0, the first text change would add the whole height of the input to the row.
    previousTextViewContentHeight_ =
        std::clamp(getTextViewContentH(*inputTextView_), kMinTextInputViewHeight, maxTextInputViewHeight_);

    // Lies exactly over the input and starts hidden; showTextInput swaps the two.
    recordButton_ = ui::Button::create(ui::ButtonType::Custom, {inputX, kButtonTop, inputWidth, kButtonSide});
    recordButton_->setAccessibilityIdentifier("recordButton");
    recordButton_->titleLabel()->setFont(ui::Font::systemFont(15));
    recordButton_->setTitleColor(ui::Color::darkGray());
    recordButton_->setBackgroundImage(stretched("chatBar_recordBg", 10, 10));
    recordButton_->setBackgroundImage(stretched("chatBar_recordSelectedBg", 10, 10), ui::ControlState::Highlighted);
    recordButton_->setTitle(KVRLocalizedStrings::text("message.toolBar.record.touch"));
    recordButton_->setTitle(KVRLocalizedStrings::text("message.toolBar.record.send"), ui::ControlState::Highlighted);
    recordButton_->setHidden(true);
    // This lambda borrows the locals and runs only during setup. The inner one outlives the call,
    // so it copies the weak pointer and the phase.
    auto onRecord = [&](ui::ControlEvent event, void (DXMessageToolBar::*phase)()) {
        recordButton_->addTarget(self, event, [weak, phase](ui::Control&) {
            if (auto toolbar = weak.lock()) ((*toolbar).*phase)();
        });
    };
    onRecord(ui::ControlEvent::TouchDown, &DXMessageToolBar::recordButtonTouchDown);
    onRecord(ui::ControlEvent::TouchUpOutside, &DXMessageToolBar::recordButtonTouchUpOutside);
    onRecord(ui::ControlEvent::TouchUpInside, &DXMessageToolBar::recordButtonTouchUpInside);
    onRecord(ui::ControlEvent::TouchDragExit, &DXMessageToolBar::recordButtonDragOutside);
    onRecord(ui::ControlEvent::TouchDragEnter, &DXMessageToolBar::recordButtonDragInside);

    // A panel or overlay set by the owner is kept as it is. The bar makes itself the delegate only
    // of the emoji panel it creates.
    if (!moreView_) {
        auto more = DXChatBarMoreView::initWithFrame({0, kDefaultHeight, width, DXChatBarMoreView::kHeight}, 1);
        more->setBackgroundColor(ui::Color::lightGray());
        moreView_ = more;
    }
    if (!faceView_) {
        auto face = DXFaceView::initWithFrame({0, kDefaultHeight, width, kFacePanelHeight});
        face->setDelegate(std::static_pointer_cast<DXFaceDelegate>(self));
        face->setBackgroundColor(ui::Color::lightGray());
        faceView_ = face;
    }
    if (!recordView_) recordView_ = std::make_shared<DXRecordView>(kRecordViewFrame);

    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
             styleChangeButton_, moreButton_, faceButton_, inputTextView_, recordButton_}) {
        toolbarView_->addSubview(view);
    }
}

// Taps ---------------------------------------------------------------------------------------------------------

void DXMessageToolBar::showTextInput(bool textInput) {
    // The input and the record button share one place in the row, so exactly one of them is left
    // visible.
    ui::View::animate(kAnimationSeconds, 0, ui::AnimationOption::None, [this, textInput] {
        recordButton_->setHidden(textInput);
        inputTextView_->setHidden(!textInput);
    });
}

// The tap flips the button first, so selected below is the new state: true opens voice mode or a
// panel, false goes back. The bar is kept alive because the delegate, called on the way, may drop
// its last owner.
void DXMessageToolBar::buttonAction(ui::Button& button) {
    if (!built_) return;
    auto keepAlive = shared_from_this();
    button.setSelected(!button.isSelected());
    const bool selected = button.isSelected();
    switch (button.tag()) {
    case kStyleChangeTag:
        if (selected) {
            faceButton_->setSelected(false);
            moreButton_->setSelected(false);
            // Closes an open panel. With only the keyboard up this does nothing, and the space
            // goes when the falling keyboard is reported after the input resigns below.
            willShowBottomView(nullptr);
            // Emptying the input lets the row shrink to the height of empty text; the record
            // button that takes its place does not grow or shrink with the row.
            inputTextView_->setText("");
            applyTextHeight();
            inputTextView_->resignFirstResponder();
        } else {
            inputTextView_->becomeFirstResponder();
        }
        showTextInput(!selected);
        if (auto delegate = delegate_.lock()) delegate->didStyleChangeToRecord(selected);
        break;
    case kFaceTag:
    case kMoreTag: {
        const bool face = button.tag() == kFaceTag;
        if (selected) {
            (face ? moreButton_ : faceButton_)->setSelected(false);
            // In voice mode the input has already resigned, so leaving that mode is enough;
            // otherwise the keyboard has to be sent away before the panel takes its space.
            if (styleChangeButton_->isSelected()) styleChangeButton_->setSelected(false);
            else inputTextView_->resignFirstResponder();
            willShowBottomView(face ? faceView_ : moreView_);
            showTextInput(true);
        } else if (face) {
            if (styleChangeButton_->isSelected()) willShowBottomView(nullptr);
            else inputTextView_->becomeFirstResponder();
        } else {
            // The open panel is not removed here: the keyboard, when it rises, takes its place in
            // willShowKeyboardFromFrame.
            styleChangeButton_->setSelected(false);
            inputTextView_->becomeFirstResponder();
        }
        break;
    }
    default: break;
    }
}

// The buttons do not exist before setup, hence the test; hiding the panel needs only the row,
// which the constructor made.
bool DXMessageToolBar::endEditing(bool force) {
    const bool result = ui::View::endEditing(force);
    if (built_) {
        faceButton_->setSelected(false);
        moreButton_->setSelected(false);
    }
    willShowBottomView(nullptr);
    return result;
}

// Layout -------------------------------------------------------------------------------------------------------

void DXMessageToolBar::keyboardWillChangeFrame(const base::Notification& notification) {
    const auto* begin = notification.get<ui::Rect>(ui::Keyboard::kFrameBeginKey);
    const auto* end = notification.get<ui::Rect>(ui::Keyboard::kFrameEndKey);
    // Without both frames there is no telling whether the keyboard rises, falls or changes size,
    // so the bar stays as it is.
    if (!begin || !end) return;
    const auto* duration = notification.get<double>(ui::Keyboard::kAnimationDurationKey);
    const ui::Rect from = *begin, to = *end;
    auto keepAlive = shared_from_this();
    ui::View::animate(duration ? *duration : ui::Keyboard::kAnimationDuration, 0,
                      ui::AnimationOption::BeginFromCurrentState,
                      [this, from, to] { willShowKeyboardFromFrame(from, to); });
}

// The direction is read from which frame starts at the screen's bottom edge. On a screen 667 high,
// a keyboard 216 high going from y 667 to 451 is rising, and a 46 high row gives a bar of 262.
// From 451 to 667 it is falling. With neither at 667 it changes size, say to 258, and the bar
// becomes 304.
void DXMessageToolBar::willShowKeyboardFromFrame(const ui::Rect& beginFrame, const ui::Rect& toFrame) {
    const double screenHeight = ui::Screen::main().bounds().height();
    if (beginFrame.y() == screenHeight) {
        // The keyboard comes up from the bottom edge and takes the panel's place.
        willShowBottomHeight(toFrame.height());
        if (activityButtomView_) activityButtomView_->removeFromSuperview();
        activityButtomView_.reset();
    } else if (toFrame.y() == screenHeight) {
        // The keyboard goes down. When it goes because a panel was chosen, the panel is already there (this
        // platform tells of a falling keyboard on the next turn of the loop, after the panel came): its space stays.
        willShowBottomHeight(activityButtomView_ ? activityButtomView_->frame().height() : 0);
    } else {
        willShowBottomHeight(toFrame.height());
    }
}

// Gives the space below the row a new height; 0 closes it. A bar at y 621 and 46 high, asked for
// 200, becomes 246 high at y 667 - 246 = 421, so its bottom edge stays at 667.
void DXMessageToolBar::willShowBottomHeight(double bottomHeight) {
    const ui::Rect frame = this->frame();
    const double toHeight = toolbarView_->frame().height() + bottomHeight;
    if (bottomHeight == 0 && frame.height() == toolbarView_->frame().height()) return;
    isShowButtomView_ = bottomHeight != 0;
    // The flag is already updated, but an equal height is not reported: a panel of 200 taking over
    // from a keyboard of 200 moves nothing.
    if (toHeight == frame.height()) return;
    setFrame({frame.x(), frame.maxY() - toHeight, frame.width(), toHeight});
    if (auto delegate = delegate_.lock()) delegate->didChangeFrameToHeight(toHeight);
}

// Swaps the panel below the row; null means none. Asking for the current one returns at once, so
// null with no panel open leaves the keyboard's space alone.
void DXMessageToolBar::willShowBottomView(const std::shared_ptr<ui::View>& bottomView) {
    if (bottomView == activityButtomView_) return;
    if (bottomView) {
        willShowBottomHeight(bottomView->frame().height());
        const ui::Rect frame = bottomView->frame();
        // The row may have grown since the panel was made at y 46; with a row of 66 the panel has
        // to start at 66.
        bottomView->setFrame({frame.x(), toolbarView_->frame().maxY(), frame.width(), frame.height()});
        addSubview(bottomView);
    } else {
        willShowBottomHeight(0);
    }
    // The old panel goes only after the new one is in place, and the member still names the old
    // one while the delegate hears of the new height.
    if (activityButtomView_) activityButtomView_->removeFromSuperview();
    activityButtomView_ = bottomView;
}

// Measures the text at the input's present width, rounded up to whole points so that the last line
// is not cut by a fraction.
double DXMessageToolBar::getTextViewContentH(const ui::TextView& textView) const {
    return std::ceil(textView.sizeThatFits({textView.frame().width(), 0}).height);
}

// Moves everything by the difference to the last height. From 36 to 56 the change is 20: the bar's
// top rises by 20, the row goes from 46 to 66, the buttons from y 5 to 25, still 5 above the row's
// bottom, and an open panel from y 46 to 66. Shrinking works the same way with a negative change.
void DXMessageToolBar::willShowInputTextViewToHeight(double toHeight) {
    // The inner max keeps the clamp's upper bound from falling below its lower one when a maximum
    // under 36 was set.
    toHeight = std::clamp(toHeight, kMinTextInputViewHeight, std::max(kMinTextInputViewHeight, maxTextInputViewHeight_));
    if (toHeight == previousTextViewContentHeight_) return;
    const double change = toHeight - previousTextViewContentHeight_;
    const ui::Rect frame = this->frame();
    setFrame({frame.x(), frame.y() - change, frame.width(), frame.height() + change});
    // The top row grows; the text input grows with it and the buttons keep their distance to its bottom.
    const ui::Rect row = toolbarView_->frame();
    toolbarView_->setFrame({row.x(), row.y(), row.width(), row.height() + change});
    toolbarBackgroundImageView_->setFrame(toolbarView_->bounds());
    const ui::Rect input = inputTextView_->frame();
    inputTextView_->setFrame({input.x(), input.y(), input.width(), input.height() + change});
    for (const auto& button : {styleChangeButton_, faceButton_, moreButton_}) {
        const ui::Rect at = button->frame();
        button->setFrame({at.x(), at.y() + change, at.width(), at.height()});
    }
    if (activityButtomView_) {
        const ui::Rect panel = activityButtomView_->frame();
        activityButtomView_->setFrame({panel.x(), panel.y() + change, panel.width(), panel.height()});
    }
    // Stored before the delegate is told, so a call back into the bar from there already compares
    // with the new height.
    previousTextViewContentHeight_ = toHeight;
    if (auto delegate = delegate_.lock()) delegate->didChangeFrameToHeight(this->frame().height());
}

void DXMessageToolBar::applyTextHeight() {
    // Each setText in these methods is followed by this step, so the row does not depend on the
    // text view reporting changes made by code.
    willShowInputTextViewToHeight(getTextViewContentH(*inputTextView_));
}

// Text input ---------------------------------------------------------------------------------------------------

bool DXMessageToolBar::textViewShouldBeginEditing(ui::TextView&) {
    if (auto delegate = delegate_.lock()) delegate->inputTextViewWillBeginEditing(*inputTextView_);
    // However the input gets the focus, by a tap on it or through buttonAction, the icons return
    // to their unselected state here.
    faceButton_->setSelected(false);
    styleChangeButton_->setSelected(false);
    moreButton_->setSelected(false);
    return true;
}

void DXMessageToolBar::textViewDidBeginEditing(ui::TextView&) {
    // It is first responder already when this is heard.
    if (auto delegate = delegate_.lock()) delegate->inputTextViewDidBeginEditing(*inputTextView_);
}

void DXMessageToolBar::textViewDidEndEditing(ui::TextView& textView) {
    textView.resignFirstResponder();
}

bool DXMessageToolBar::shouldChangeText(ui::TextView&, base::Utf16Range, const std::string& replacement) {
    // Only a replacement that is exactly one line feed counts as the Send key. Without a delegate
    // nothing is sent and the text stays, but the line feed is still refused.
    if (replacement != "\n") return true;
    // The Send key: never a line break.
    if (delegate_.lock()) sendTextAndClear();
    return false;
}

void DXMessageToolBar::textViewDidChange(ui::TextView&) {
    applyTextHeight();
}

// The text is copied and handed over before the input is emptied; if the delegate is gone, the
// input keeps it.
void DXMessageToolBar::sendTextAndClear() {
    auto delegate = delegate_.lock();
    if (!delegate) return;
    const std::string text = inputTextView_->text();
    delegate->didSendText(text);
    inputTextView_->setText("");
    applyTextHeight();
}

// Emoji panel --------------------------------------------------------------------------------------------------

void DXMessageToolBar::selectedFacialView(const std::optional<std::string>& face, bool isDelete) {
    if (!inputTextView_) return;
    const std::string text = inputTextView_->text();
    if (!isDelete && face && !face->empty()) {
        // The emoji goes to the end of the text, wherever the cursor is.
        inputTextView_->setText(text + *face);
    } else {
        // Lengths count UTF-16 units, and an emoji of the grid is looked for in the last two. For
        // Hi plus such an emoji the length is 4, the units from 2 on match, and Hi remains. For Hi
        // alone nothing matches, and the last character goes, leaving H. Empty text stays empty.
        const std::size_t length = base::utf16Length(text);
        const std::string lastTwo = length >= 2 ? base::utf16Substring(text, {length - 2, 2}) : std::string();
        // The owner may have set another kind of view as emoji panel; the cast is then null and
        // deletion goes by whole characters.
        auto* panel = dynamic_cast<DXFaceView*>(faceView_.get());
        if (length >= 2 && panel && panel->stringIsFace(lastTwo)) {
            inputTextView_->setText(base::utf16Substring(text, {0, length - 2}));
        } else if (length > 0) {
            // The last whole character: a surrogate pair or a composed character is never split.
            const base::Utf16Range last = base::rangeOfComposedCharacters(text, {length - 1, 0});
            inputTextView_->setText(base::utf16Substring(text, {0, last.location}));
        }
    }
    applyTextHeight();
}

void DXMessageToolBar::sendFace() {
    // The panel's send key can be pressed with an empty input, so the test for empty text is made
    // here.
    if (!inputTextView_ || inputTextView_->text().empty()) return;
    sendTextAndClear();
}

// Hold to talk -------------------------------------------------------------------------------------------------

DXRecordView* DXMessageToolBar::recordOverlay() const {
    // Null when the owner set a view of another type; the phases below then reach only the
    // delegate.
    return dynamic_cast<DXRecordView*>(recordView_.get());
}

void DXMessageToolBar::recordButtonTouchDown() {
    // The overlay gets the touch first, so it has handled it by the time the owner is told and
    // puts it on screen.
    if (auto* overlay = recordOverlay()) overlay->recordButtonTouchDown();
    if (auto delegate = delegate_.lock()) delegate->didStartRecordingVoiceAction(*recordView_);
}

// Lifting the finger outside cancels, lifting it inside finishes. In both cases the overlay is
// removed last, so the owner still finds it on screen when told.
void DXMessageToolBar::recordButtonTouchUpOutside() {
    if (auto delegate = delegate_.lock()) delegate->didCancelRecordingVoiceAction(*recordView_);
    if (auto* overlay = recordOverlay()) overlay->recordButtonTouchUpOutside();
    recordView_->removeFromSuperview();
}

void DXMessageToolBar::recordButtonTouchUpInside() {
    if (auto* overlay = recordOverlay()) overlay->recordButtonTouchUpInside();
    if (auto delegate = delegate_.lock()) delegate->didFinishRecoingVoiceAction(*recordView_);
    recordView_->removeFromSuperview();
}

// Dragging out or back in does not end the recording: the overlay stays, and the place where the
// finger is lifted decides.
void DXMessageToolBar::recordButtonDragOutside() {
    if (auto* overlay = recordOverlay()) overlay->recordButtonDragOutside();
    if (auto delegate = delegate_.lock()) delegate->didDragOutsideAction(*recordView_);
}

void DXMessageToolBar::recordButtonDragInside() {
    if (auto* overlay = recordOverlay()) overlay->recordButtonDragInside();
    if (auto delegate = delegate_.lock()) delegate->didDragInsideAction(*recordView_);
}

// Does nothing if no DXRecordView is set, as before setup when the owner gave none.
void DXMessageToolBar::cancelTouchRecord() {
    if (auto* overlay = recordOverlay()) {
        overlay->recordButtonTouchUpInside();
        recordView_->removeFromSuperview();
    }
}
