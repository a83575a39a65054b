/*
 * Turns a list of strings into pill-shaped labels and flows them into lines. setTags rebuilds the
 * labels in the order of the strings, and tagFrames computes a frame for each string. Measuring
 * and layout share that computation, so sizeThatFits and layoutSubviews agree for the same width.
 * The stored font drives both the measured widths and the labels, so the two have to change
 * together.
 */
#include "platform/ui/TagCloudView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Label.h"
#include "platform/ui/TextMetrics.h"

namespace ui {

TagCloudView::TagCloudView(const Rect& frame) : View(frame) {}

std::shared_ptr<TagCloudView> TagCloudView::create(const Rect& frame) { return std::make_shared<TagCloudView>(frame); }

void TagCloudView::setTags(std::vector<std::string> tags) {
    tags_ = std::move(tags);
    for (auto& label : labels_) label->removeFromSuperview();
    labels_.clear();
    labels_.reserve(tags_.size());
    for (const auto& tag : tags_) {
        auto label = Label::create();
        label->setText(tag);
        styleLabel(*label);
        addSubview(label);
        labels_.push_back(label);
    }
    setNeedsLayout();
    layoutIfNeeded();
}

void TagCloudView::styleLabel(Label& label) const {
    label.setFont(font_);
    label.setTextColor(textColor_);
    label.setTextAlignment(TextAlignment::Center);
    label.setBackgroundColor(tagBackgroundColor_);
    label.setBorderColor(borderColor_);
    label.setBorderWidth(1);
    // Half the height, 11 of 22, turns the short sides into half circles.
    label.setCornerRadius(kTagHeight / 2);
    label.setClipsToBounds(true);
}

void TagCloudView::setTagFont(const Font& font) {
    font_ = font;
    for (auto& label : labels_) label->setFont(font_);
    // Text widths depend on the font, so the lines must flow again; the colour setters need no
    // layout.
    setNeedsLayout();
}

void TagCloudView::setTagTextColor(const Color& color) {
    textColor_ = color;
    for (auto& label : labels_) label->setTextColor(color);
}

void TagCloudView::setTagBorderColor(const Color& color) {
    borderColor_ = color;
    for (auto& label : labels_) label->setBorderColor(color);
}

void TagCloudView::setTagBackgroundColor(const Color& color) {
    tagBackgroundColor_ = color;
    for (auto& label : labels_) label->setBackgroundColor(color);
}

std::vector<Rect> TagCloudView::tagFrames(double width, double& usedHeight) const {
    std::vector<Rect> frames;
    frames.reserve(tags_.size());
    usedHeight = 0;
    if (tags_.empty()) return frames;
    width = std::max(0.0, width);
    double x = 0;
    double y = 0;
    for (const auto& tag : tags_) {
        double tagWidth = std::ceil(TextMetrics::width(tag, font_)) + 2 * kTagPadding;
        tagWidth = std::min(tagWidth, width);
        // With a width of 100, texts 30 and 40 wide give tags of 46 and 56. The first leaves x at
        // 54, and 54 + 56 passes 100, so the second starts a line at y 30 and the used height is
        // 52.
        if (x > 0 && x + tagWidth > width) {
            x = 0;
            y += kTagHeight + kLineSpacing;
        }
        frames.push_back({x, y, tagWidth, kTagHeight});
        x += tagWidth + kTagSpacing;
    }
    usedHeight = y + kTagHeight;
    return frames;
}

Size TagCloudView::sizeThatFits(Size size) const {
    // An infinite width would put all tags on one line, so it falls back to the view's own width
    // too.
    const double width = size.width > 0 && std::isfinite(size.width) ? size.width : bounds().width();
    double height = 0;
    tagFrames(width, height);
    return {width, height};
}

void TagCloudView::layoutSubviews() {
    double height = 0;
    const auto frames = tagFrames(bounds().width(), height);
    for (std::size_t i = 0; i < labels_.size() && i < frames.size(); ++i) labels_[i]->setFrame(frames[i]);
}

} // namespace ui
