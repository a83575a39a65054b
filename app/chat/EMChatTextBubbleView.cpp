/*
 * Shows a text message and turns taps on its links into events. setModel detects the links, keeps
 * those a chat may open and draws the text through highlightLinksWithIndex. A tap is converted to
 * a character index and compared with the stored link ranges, so text and ranges must come from
 * the same model. The label's font and line breaking are also those used for measuring, which
 * keeps the bubble's size in step with the wrapped text.
 */
#include "app/chat/EMChatTextBubbleView.h"

#include <algorithm>

#include "app/chat/MessageModel.h"
#include "app/chat/UIResponderRouter.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace {

// Links a chat may open: web pages, telephone numbers and mail addresses, never other schemes a message could carry
// (scripts, data, other apps).
bool opensFromChat(const base::DetectedLink& link) {
    // A link without a scheme is refused too, because the optional is then empty.
    const auto scheme = base::urlScheme(link.url);
    return scheme && (*scheme == "http" || *scheme == "https" || *scheme == "tel" || *scheme == "mailto");
}

} // namespace

EMChatTextBubbleView::EMChatTextBubbleView() {
    textLabel_ = ui::Label::create();
    textLabel_->setNumberOfLines(0);
    // Line breaking and font must stay the ones textSize measures with, or the text wraps
    // differently from the size computed for it.
    textLabel_->setLineBreakMode(textLabelLineBreakModel());
    textLabel_->setFont(textLabelFont());
    textLabel_->setBackgroundColor(ui::Color::clear());
    // Leaves touches to the bubble, whose tap handler works out which link was hit.
    textLabel_->setUserInteractionEnabled(false);
    textLabel_->setAccessibilityIdentifier("textLabel");
    addSubview(textLabel_);
}

ui::Font EMChatTextBubbleView::textLabelFont() { return ui::Font::systemFont(14); }

void EMChatTextBubbleView::setModel(std::shared_ptr<MessageModel> model) {
    EMChatBaseBubbleView::setModel(std::move(model));
    const std::string content = this->model() ? this->model()->content : std::string();
    // A reused bubble still holds the last message's links, whose ranges do not belong to the new
    // text.
    urlMatches_.clear();
    for (auto& link : base::detectLinks(content)) {
        if (opensFromChat(link)) urlMatches_.push_back(std::move(link));
    }
    // Also puts the text itself into the label; there is no separate setText, so leaving this out
    // would keep the old message on screen.
    highlightLinksWithIndex(std::nullopt);
}

void EMChatTextBubbleView::highlightLinksWithIndex(std::optional<std::size_t> index) {
    ui::AttributedString text(model() ? model()->content : std::string());
    for (const auto& link : urlMatches_) {
        ui::AttributedString::Attributes look;
        look.foregroundColor = index && isIndexInRange(*index, link.range) ? ui::Color::gray() : ui::Color::blue();
        look.underline = true;
        text.addAttributes(look, link.range);
    }
    textLabel_->setAttributedText(std::move(text));
}

ui::Size EMChatTextBubbleView::textSize(const std::string& content) {
    return ui::TextMetrics::boundingSize(content, textLabelFont(), {kMaxTextWidth, 0}, textLabelLineBreakModel());
}

ui::Size EMChatTextBubbleView::sizeThatFits(ui::Size) const {
    const ui::Size text = textSize(model() ? model()->content : std::string());
    // A text 50 wide gives a bubble 74 wide; the height is raised to 40 when text and margins come
    // to less.
    return {text.width + kHorizontalPadding,
            std::max(text.height + 2 * kContentMargin, kMinimumHeight)};
}

double EMChatTextBubbleView::heightForBubbleWithObject(const MessageModel& model) {
    // Leaves out the 40-point minimum of sizeThatFits. EMChatViewCell::tableView makes up for it:
    // its rows are at least 50 + 8 = 58 high, enough for a 40-point bubble starting at y 8.
    return textSize(model.content).height + 2 * kContentMargin;
}

void EMChatTextBubbleView::layoutSubviews() {
    EMChatBaseBubbleView::layoutSubviews();
    textLabel_->setFrame(contentFrame());
}

std::optional<std::size_t> EMChatTextBubbleView::characterIndexAtPoint(ui::Point point) const {
    // `point` is relative to the label, so adding the label's origin gives the bubble's
    // coordinates: with the label at (5, 10), (3, 4) becomes (8, 14).
    const ui::Rect frame = textLabel_->frame();
    // The point in the bubble's coordinates must lie in the bubble and on the label.
    const ui::Point inBubble{point.x + frame.x(), point.y + frame.y()};
    if (!bounds().contains(inBubble) || !frame.contains(inBubble)) return std::nullopt;
    return textLabel_->characterIndexAtPoint(point);
}

bool EMChatTextBubbleView::isIndexInRange(std::size_t index, base::Utf16Range range) {
    // The end is exclusive: location 5 and length 3 hold 5, 6 and 7 but not 8, and a range of
    // length 0 holds nothing.
    return range.location <= index && index < range.location + range.length;
}

void EMChatTextBubbleView::bubbleViewPressed(ui::TapGestureRecognizer& recognizer) {
    const auto index = characterIndexAtPoint(recognizer.locationInView(textLabel_.get()));
    // Done before the miss check, so a link greyed earlier turns blue again even when the tap hits
    // no character.
    highlightLinksWithIndex(std::nullopt);
    if (!index) return;
    for (const auto& link : urlMatches_) {
        if (isIndexInRange(*index, link.range)) {
            routerEventWithName(*this, kRouterEventTextURLTapEventName,
                                {{kRouterUserInfoMessageKey, model()}, {kRouterUserInfoURLKey, link.url}});
            // Stops at the first match, so one tap raises at most one link event.
            return;
        }
    }
}
