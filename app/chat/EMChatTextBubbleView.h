#pragma once

#include <optional>
#include <vector>

#include "app/chat/EMChatBaseBubbleView.h"
#include "platform/base/LinkDetector.h"
#include "platform/ui/Font.h"
#include "platform/ui/TextMetrics.h"

namespace ui {
class Label;
}

// A text message: the text wrapped at characters within 200 points, its web and telephone links blue and
// underlined. A tap on a link raises "kRouterEventTextURLTapEventName" with the link's URL; other taps do nothing.
class EMChatTextBubbleView : public EMChatBaseBubbleView {
public:
    // The widest the text runs before it wraps.
    static constexpr double kMaxTextWidth = 200;
    // The height of a bubble whose text is shorter than this allows.
    static constexpr double kMinimumHeight = 40;
    // Added to the text's width: the content's margins and tail (21) and 3 points to spare.
    static constexpr double kHorizontalPadding = 24;

    EMChatTextBubbleView();
    std::string typeName() const override { return "EMChatTextBubbleView"; }

    static ui::Font textLabelFont();
    static double lineSpacing() { return 0; }
    static ui::LineBreakMode textLabelLineBreakModel() { return ui::LineBreakMode::CharWrap; }

    const std::shared_ptr<ui::Label>& textLabel() const { return textLabel_; }
    // The links of the text: only http, https and tel open from a chat.
    const std::vector<base::DetectedLink>& urlMatches() const { return urlMatches_; }

    void setModel(std::shared_ptr<MessageModel> model) override;
    ui::Size sizeThatFits(ui::Size size) const override;
    static double heightForBubbleWithObject(const MessageModel& model);
    void bubbleViewPressed(ui::TapGestureRecognizer& recognizer) override;
    void layoutSubviews() override;

    // Colours the links: blue and underlined, grey for the link that holds `index`.
    void highlightLinksWithIndex(std::optional<std::size_t> index);
    // The character (UTF-16 offset in the text) at `point` of the label's own coordinates; nothing outside the
    // bubble, the label or the text's lines.
    std::optional<std::size_t> characterIndexAtPoint(ui::Point point) const;
    static bool isIndexInRange(std::size_t index, base::Utf16Range range);

    // The size the text takes in the bubble.
    static ui::Size textSize(const std::string& content);

private:
    std::shared_ptr<ui::Label> textLabel_;
    std::vector<base::DetectedLink> urlMatches_;
};
