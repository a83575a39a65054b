#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace ui {
class Button;
}

class DXChatBarMoreView;

// What the more panel's buttons ask the chat screen to do.
class DXChatBarMoreViewDelegate {
public:
    virtual ~DXChatBarMoreViewDelegate() = default;
    virtual void moreViewTakePicAction(DXChatBarMoreView& moreView) = 0;
    virtual void moreViewPhotoAction(DXChatBarMoreView& moreView) = 0;
    virtual void moreViewLocationAction(DXChatBarMoreView& moreView) = 0;
    virtual void moreViewAudioCallAction(DXChatBarMoreView& moreView) = 0;
    virtual void moreViewVideoCallAction(DXChatBarMoreView& moreView) = 0;
};

// The panel below the input toolbar's top row with the photo, location and camera buttons, 50 × 50 each in the
// first three of four equal columns.
class DXChatBarMoreView : public ui::View {
public:
    static constexpr double kButtonSide = 50;
    static constexpr double kButtonTop = 10;
    // The height of a panel of type 1.
    static constexpr double kHeight = 80;

    // Type 1 makes the panel 80 high; any other keeps the frame's height.
    DXChatBarMoreView(const ui::Rect& frame, int type);
    static std::shared_ptr<DXChatBarMoreView> initWithFrame(const ui::Rect& frame, int type);
    std::string typeName() const override { return "DXChatBarMoreView"; }

    void setDelegate(std::weak_ptr<DXChatBarMoreViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<DXChatBarMoreViewDelegate> delegate() const { return delegate_.lock(); }

    const std::shared_ptr<ui::Button>& photoButton() const { return photoButton_; }
    const std::shared_ptr<ui::Button>& locationButton() const { return locationButton_; }
    const std::shared_ptr<ui::Button>& takePicButton() const { return takePicButton_; }
    // Slots kept for video and calls, which this app does not offer: never filled.
    const std::shared_ptr<ui::Button>& videoButton() const { return videoButton_; }
    const std::shared_ptr<ui::Button>& audioCallButton() const { return audioCallButton_; }
    const std::shared_ptr<ui::Button>& videoCallButton() const { return videoCallButton_; }

    void photoAction();
    void locationAction();
    void takePicAction();
    void takeAudioCallAction();
    void takeVideoCallAction();

private:
    std::shared_ptr<ui::Button> makeButton(double x, const char* image, const char* highlighted, const char* name,
                                           void (DXChatBarMoreView::*action)());

    std::weak_ptr<DXChatBarMoreViewDelegate> delegate_;
    std::shared_ptr<ui::Button> photoButton_;
    std::shared_ptr<ui::Button> locationButton_;
    std::shared_ptr<ui::Button> takePicButton_;
    std::shared_ptr<ui::Button> videoButton_;
    std::shared_ptr<ui::Button> audioCallButton_;
    std::shared_ptr<ui::Button> videoCallButton_;
};
