#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/chat/DXFaceView.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"

namespace ui {
class Button;
class Image;
class ImageView;
} // namespace ui

class DXChatBarMoreView;
class DXRecordView;
class XHMessageTextView;

// What the input toolbar tells its owner (the chat screen). Only the height change must be handled.
class DXMessageToolBarDelegate {
public:
    virtual ~DXMessageToolBarDelegate() = default;
    // The toolbar's new height after a panel or the keyboard came, changed or went, or the text input grew.
    virtual void didChangeFrameToHeight(double toHeight) = 0;
    virtual void didStyleChangeToRecord(bool changedToRecord) { (void)changedToRecord; }
    virtual void inputTextViewDidBeginEditing(XHMessageTextView& inputTextView) { (void)inputTextView; }
    virtual void inputTextViewWillBeginEditing(XHMessageTextView& inputTextView) { (void)inputTextView; }
    // The whole text, on the Send key or the emoji panel's send key; the toolbar empties the input afterwards.
    virtual void didSendText(const std::string& text) { (void)text; }
    virtual void didSendFace(const std::string& face) { (void)face; }
    // The hold-to-talk button's phases, with the recording overlay (the owner puts it on screen when recording starts;
    // the toolbar takes it off when the finger is lifted).
    virtual void didStartRecordingVoiceAction(ui::View& recordView) { (void)recordView; }
    virtual void didCancelRecordingVoiceAction(ui::View& recordView) { (void)recordView; }
    virtual void didFinishRecoingVoiceAction(ui::View& recordView) { (void)recordView; }
    virtual void didDragOutsideAction(ui::View& recordView) { (void)recordView; }
    virtual void didDragInsideAction(ui::View& recordView) { (void)recordView; }
};

// The chat screen's input bar. Its top row, 46 high, holds the voice/keyboard switch, the growing text input (or,
// in voice mode, the hold-to-talk button), the emoji button and the more button; below it the bar shows at most one
// of the emoji panel and the more panel, or makes room for the keyboard. The bar grows upwards: its bottom edge
// stays, and each change of height is told to the owner.
class DXMessageToolBar : public ui::View, public ui::TextViewDelegate, public DXFaceDelegate {
public:
    static constexpr double kDefaultHeight = 46;
    static constexpr double kMaxTextInputViewHeight = 200;
    static constexpr double kMinTextInputViewHeight = 36;
    static constexpr double kAnimationSeconds = 0.2;
    enum ButtonTag { kStyleChangeTag = 0, kFaceTag = 1, kMoreTag = 2 };

    // Use initWithFrame: a height below 46 is raised to 46.
    explicit DXMessageToolBar(const ui::Rect& frame);
    ~DXMessageToolBar() override;
    static std::shared_ptr<DXMessageToolBar> initWithFrame(const ui::Rect& frame);
    std::string typeName() const override { return "DXMessageToolBar"; }
    static double defaultHeight() { return kDefaultHeight; }

    void setDelegate(std::weak_ptr<DXMessageToolBarDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<DXMessageToolBarDelegate> delegate() const { return delegate_.lock(); }

    void setFrame(const ui::Rect& frame) override;

    // The panels and the overlay may be given before the toolbar is placed into its superview; the missing ones
    // are made then.
    const std::shared_ptr<ui::View>& moreView() const { return moreView_; }
    void setMoreView(std::shared_ptr<ui::View> view) { moreView_ = std::move(view); }
    const std::shared_ptr<ui::View>& faceView() const { return faceView_; }
    void setFaceView(std::shared_ptr<ui::View> view) { faceView_ = std::move(view); }
    const std::shared_ptr<ui::View>& recordView() const { return recordView_; }
    void setRecordView(std::shared_ptr<ui::View> view) { recordView_ = std::move(view); }

    const std::shared_ptr<XHMessageTextView>& inputTextView() const { return inputTextView_; }
    const std::shared_ptr<ui::Button>& styleChangeButton() const { return styleChangeButton_; }
    const std::shared_ptr<ui::Button>& faceButton() const { return faceButton_; }
    const std::shared_ptr<ui::Button>& moreButton() const { return moreButton_; }
    const std::shared_ptr<ui::Button>& recordButton() const { return recordButton_; }
    const std::shared_ptr<ui::View>& toolbarView() const { return toolbarView_; }
    const std::shared_ptr<ui::View>& activityButtomView() const { return activityButtomView_; }
    bool isShowButtomView() const { return isShowButtomView_; }

    void setBackgroundImage(std::shared_ptr<ui::Image> image);
    void setToolbarBackgroundImage(std::shared_ptr<ui::Image> image);

    double maxTextInputViewHeight() const { return maxTextInputViewHeight_; }
    // 200 at most.
    void setMaxTextInputViewHeight(double height);
    double previousTextViewContentHeight() const { return previousTextViewContentHeight_; }

    // Ends editing, unselects the emoji and more buttons and hides the bottom panel (the voice switch stays).
    bool endEditing(bool force);
    // Takes the recording overlay off the screen as if the finger were lifted inside, without telling the owner.
    void cancelTouchRecord();

    // Layout steps.
    void willShowBottomView(const std::shared_ptr<ui::View>& bottomView);
    void willShowBottomHeight(double bottomHeight);
    void willShowKeyboardFromFrame(const ui::Rect& beginFrame, const ui::Rect& toFrame);
    void willShowInputTextViewToHeight(double toHeight);
    double getTextViewContentH(const ui::TextView& textView) const;

    // The buttons' taps (by tag).
    void buttonAction(ui::Button& button);

    // ui::TextViewDelegate.
    bool textViewShouldBeginEditing(ui::TextView& textView) override;
    void textViewDidBeginEditing(ui::TextView& textView) override;
    void textViewDidEndEditing(ui::TextView& textView) override;
    bool shouldChangeText(ui::TextView& textView, base::Utf16Range range, const std::string& replacement) override;
    void textViewDidChange(ui::TextView& textView) override;

    // DXFaceDelegate.
    void selectedFacialView(const std::optional<std::string>& face, bool isDelete) override;
    void sendFace() override;

    void didMoveToSuperview() override;

private:
    void setupSubviews();
    void keyboardWillChangeFrame(const base::Notification& notification);
    void applyTextHeight();
    void sendTextAndClear();
    void showTextInput(bool textInput);
    // The hold-to-talk phases.
    void recordButtonTouchDown();
    void recordButtonTouchUpOutside();
    void recordButtonTouchUpInside();
    void recordButtonDragOutside();
    void recordButtonDragInside();
    DXRecordView* recordOverlay() const;

    std::weak_ptr<DXMessageToolBarDelegate> delegate_;
    std::shared_ptr<XHMessageTextView> inputTextView_;
    std::shared_ptr<ui::Button> styleChangeButton_;
    std::shared_ptr<ui::Button> faceButton_;
    std::shared_ptr<ui::Button> moreButton_;
    std::shared_ptr<ui::Button> recordButton_;
    std::shared_ptr<ui::View> moreView_;
    std::shared_ptr<ui::View> faceView_;
    std::shared_ptr<ui::View> recordView_;
    std::shared_ptr<ui::View> toolbarView_;
    std::shared_ptr<ui::ImageView> toolbarBackgroundImageView_;
    std::shared_ptr<ui::ImageView> backgroundImageView_;
    std::shared_ptr<ui::View> activityButtomView_;
    double maxTextInputViewHeight_ = kMaxTextInputViewHeight;
    double previousTextViewContentHeight_ = 0;
    bool isShowButtomView_ = false;
    bool built_ = false;
    base::ObserverToken keyboardObserver_;
};
