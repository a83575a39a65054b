#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

class MessageModel;

namespace ui {
class ImageView;
class TapGestureRecognizer;
}

// The view inside a chat cell that draws one message on a speech-bubble background. Subclasses draw the kinds;
// each answers the bubble's size for its model (sizeThatFits) and the height the row is planned for (the static
// heightForBubbleWithObject). A tap is passed up to the chat screen as a named event.
class EMChatBaseBubbleView : public ui::View {
public:
    // The bubble's edge to its content; the tail takes 5 more points on the sender's side.
    static constexpr double kContentMargin = 8;
    static constexpr double kTailWidth = 5;

    // Cells make bubbles without a frame and size them to their content.
    explicit EMChatBaseBubbleView(const ui::Rect& frame = {});
    std::string typeName() const override { return "EMChatBaseBubbleView"; }

    const std::shared_ptr<MessageModel>& model() const { return model_; }
    // Keeps the model and sets the background by its side; subclasses then fill their content.
    virtual void setModel(std::shared_ptr<MessageModel> model);

    const std::shared_ptr<ui::ImageView>& backImageView() const { return backImageView_; }

    // The bubble's size for its model (the size offered is ignored).
    ui::Size sizeThatFits(ui::Size size) const override;
    static double heightForBubbleWithObject(const MessageModel& model);

    // The tap on the bubble: raises "kRouterEventChatCellBubbleTapEventName"; the kinds raise their own.
    virtual void bubbleViewPressed(ui::TapGestureRecognizer& recognizer);

    // Where the content goes in the bubble's bounds: 8 points in from every edge and 5 more at the tail's side
    // (right for own messages, left for received ones).
    ui::Rect contentFrame() const;

    void layoutSubviews() override;
    void didMoveToSuperview() override;

protected:
    // Raises `eventName` from this bubble with {"message": model}.
    void routeEventWithModel(const char* eventName);
    bool isSenderBubble() const;
    const std::shared_ptr<ui::TapGestureRecognizer>& tapRecognizer() const { return tapRecognizer_; }

private:
    std::shared_ptr<MessageModel> model_;
    std::shared_ptr<ui::ImageView> backImageView_;
    std::shared_ptr<ui::TapGestureRecognizer> tapRecognizer_;
};
