/*
 * Builds a product page row that can show a chosen colour, a lens, a prescription or service tags,
 * using the same labels and separator line. Each setUIStyle method first calls initUI, which
 * creates the shared views once, then sets texts, visibility and accessory for its look.
 * resetLeftLabel and showQuotedName hold the steps the looks have in common. For tags,
 * tagsFromGuarantee turns JSON into names, and setTagArray lays them out in a container.
 */
#include "app/product/detailCell.h"
#include "app/product/ProductPageStyle.h"

#include <nlohmann/json.hpp>

#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"

namespace {

constexpr double kLeftLabelX = 20;
constexpr double kLeftLabelWidth = 40;
// Replaces the usual 40 for the lens notice, which is far longer than "已选择".
constexpr double kNoLensNoticeWidth = 200;
constexpr double kRightLabelWidth = 65;
constexpr double kChoiceLineCenterY = 43;
constexpr double kTagLineCenterY = 53;
constexpr double kTagViewHeight = 25;
constexpr double kHintLineHeight = 20;

using product_page::screenWidth;

std::shared_ptr<ui::Label> smallLabel(const ui::Rect& frame) {
    auto label = ui::Label::create(frame);
    label->setFont(ui::Font::systemFont(12));
    return label;
}

std::string quoted(const std::string& name) { return "\u201c" + name + "\u201d"; }

} // namespace

// The cell has no labels until initUI runs; create() does that, and so does each style method.
detailCell::detailCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, {}) {}

std::shared_ptr<detailCell> detailCell::create() {
    auto cell = std::make_shared<detailCell>();
    cell->initUI();
    return cell;
}

void detailCell::initUI() {
    // The left label marks the whole set as built, so repeated style calls don't add duplicates.
    if (leftLable_) return; // built once
    double width = screenWidth();
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);

    leftLable_ = smallLabel({kLeftLabelX, 0, kLeftLabelWidth, kRowHeight});
    leftLable_->setText("已选择");
    leftLable_->setHidden(true);
    addSubview(leftLable_);

    // The right margin scales with the screen, 25 points per 320. At 320 the right label spans 230
    // to 295, and the name fills the gap from 60 to 230.
    double rightEdge = width - 25 * width / 320;
    rightLable_ = smallLabel({rightEdge - kRightLabelWidth, 0, kRightLabelWidth, kRowHeight});
    rightLable_->setText("可选择其他");
    rightLable_->setTextAlignment(ui::TextAlignment::Right);
    rightLable_->setHidden(true);
    addSubview(rightLable_);

    double nameLeft = kLeftLabelX + kLeftLabelWidth;
    nameLable_ = smallLabel({nameLeft, 0, rightLable_->frame().x() - nameLeft, kRowHeight});
    nameLable_->setTextColor(ui::Color::fromRGB255(253, 98, 98));
    nameLable_->setHidden(true);
    addSubview(nameLable_);

    // Subtracting half the 0.5 thickness puts the line's centre exactly on 43.
    lineView_ = ui::View::create({10, kChoiceLineCenterY - 0.25, width - 20, 0.5});
    lineView_->setBackgroundColor(ui::Color::fromRGB255(134, 134, 134, 0.5));
    lineView_->setHidden(true);
    addSubview(lineView_);
}

// Brings the left label back to its normal width, which the lens notice may have widened, and
// hides the no-prescription hints that occupy the same area.
void detailCell::resetLeftLabel(const std::string& text) {
    auto frame = leftLable_->frame();
    frame.size.width = kLeftLabelWidth;
    leftLable_->setFrame(frame);
    leftLable_->setText(text);
    leftLable_->setHidden(false);
    // The hints are null until a row without a prescription has been shown.
    if (noOptometryLable_) noOptometryLable_->setHidden(true);
    if (noOptometryNoteLable_) noOptometryNoteLable_->setHidden(true);
}

// Leaves the right label's text to the caller, because the wording differs between looks.
void detailCell::showQuotedName(const std::string& name) {
    resetLeftLabel("已选择");
    leftLable_->setHidden(false);
    nameLable_->setText(quoted(name));
    nameLable_->setHidden(false);
    rightLable_->setHidden(false);
}

void detailCell::setUIStyleSelectColor(const std::string& colorName) {
    initUI();
    showQuotedName(colorName);
    rightLable_->setText("可选择其他");
    // The line is shared with the tag look, which moves it down to 53, so its position is set
    // again here.
    lineView_->setCenter({lineView_->center().x, kChoiceLineCenterY});
    lineView_->setHidden(false);
    setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
}

// When the frame can't take lenses, lensName is ignored and a notice takes the whole row.
void detailCell::setUIStyleSelectGlass(bool fittable, const std::string& lensName) {
    initUI();
    if (fittable) {
        showQuotedName(lensName);
        rightLable_->setText("去升级");
    } else {
        resetLeftLabel("此款眼镜不可配近视镜片");
        // Must follow resetLeftLabel, which has just set the width to 40.
        auto frame = leftLable_->frame();
        frame.size.width = kNoLensNoticeWidth;
        leftLable_->setFrame(frame);
        nameLable_->setHidden(true);
        rightLable_->setHidden(true);
    }
    lineView_->setCenter({lineView_->center().x, kChoiceLineCenterY});
    lineView_->setHidden(false);
    setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
}

// An empty optional means no prescription and shows the two hint lines. An empty string still
// counts as a name and appears as a pair of quotes.
void detailCell::setUIStyleSelectOptometry(const std::optional<std::string>& optometryName) {
    initUI();
    lineView_->setHidden(true);
    if (optometryName) {
        showQuotedName(*optometryName);
        rightLable_->setText("可选择其他");
    } else {
        leftLable_->setHidden(true);
        nameLable_->setHidden(true);
        rightLable_->setHidden(true);
        // The hints are created together on first need and reused later, so testing one pointer
        // covers both.
        if (noOptometryLable_) {
            noOptometryLable_->setHidden(false);
            noOptometryNoteLable_->setHidden(false);
        } else {
            double labelWidth = screenWidth() - 40;
            double left = leftLable_->frame().x();
            noOptometryLable_ = smallLabel({left, 0, labelWidth, kHintLineHeight});
            noOptometryLable_->setText("无验光单，请添加");
            noOptometryLable_->setTextColor(ui::Color::black());
            addSubview(noOptometryLable_);
            noOptometryNoteLable_ = smallLabel({left, kHintLineHeight, labelWidth, kHintLineHeight});
            noOptometryNoteLable_->setText("*注如无验光单，下单后客服人员会与您核实");
            noOptometryNoteLable_->setTextColor(ui::Color::gray());
            addSubview(noOptometryNoteLable_);
        }
    }
    setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
}

// The left label is reset before the tags are laid out, because setTagArray starts the container
// at that label's right edge.
void detailCell::setUIStyleTag(const std::optional<std::vector<std::string>>& tags) {
    initUI();
    resetLeftLabel("服务");
    nameLable_->setHidden(true);
    rightLable_->setHidden(true);
    lineView_->setCenter({lineView_->center().x, kTagLineCenterY});
    lineView_->setHidden(false);
    setAccessoryType(ui::TableViewCellAccessoryType::None);
    setTagArray(tags);
}

// A missing list returns early and leaves an existing container as it is; an empty list replaces
// it with an empty one.
void detailCell::setTagArray(const std::optional<std::vector<std::string>>& tags) {
    if (!tags) return;
    // A tag search can return the view it starts from, so the cell itself is excluded.
    if (auto old = viewWithTag(kTagContainerTag); old && old.get() != this) old->removeFromSuperview();

    double left = leftLable_ ? leftLable_->frame().maxX() : kLeftLabelX + kLeftLabelWidth;
    // Stored before the loop because getTagViewByTagName takes half of it as the tag width. At
    // screen width 320 with the left edge at 60, the container is 260 wide and a tag 130.
    tagContainerWidth_ = screenWidth() - left;
    auto container = ui::View::create({left, 0, tagContainerWidth_, kTagContainerHeight});
    container->setTag(kTagContainerTag);
    std::size_t shown = std::min(tags->size(), kMaxVisibleTags);
    for (std::size_t i = 0; i < shown; ++i) {
        auto tagView = getTagViewByTagName((*tags)[i]);
        auto frame = tagView->frame();
        // The first two tags share the upper line, at x 0 and at half the width. Later ones get
        // the same spot at the left of the lower line, so a limit above three would stack them.
        if (i < 2) {
            frame.origin = {static_cast<double>(i) * tagContainerWidth_ / 2,
                            kTagContainerHeight / 2 + 5 - frame.height()};
        } else {
            frame.origin = {0, kTagContainerHeight / 2 - 4};
        }
        tagView->setFrame(frame);
        container->addSubview(tagView);
    }
    addSubview(container);
}

std::shared_ptr<ui::View> detailCell::getTagViewByTagName(const std::string& tagName) const {
    double width = tagContainerWidth_ / 2;
    auto tagView = ui::View::create({0, 0, width, kTagViewHeight});
    auto image = ui::Image::named("serviceRightSign.png");
    // Without the image its size counts as zero, and the label simply starts at 2.
    ui::Size imageSize = image ? image->size() : ui::Size{0, 0};
    auto imageView = ui::ImageView::create(image);
    imageView->setFrame({0, (kTagViewHeight - imageSize.height) / 2, imageSize.width, imageSize.height});
    tagView->addSubview(imageView);
    double labelLeft = imageSize.width + 2;
    // The width is held at zero or more in case the icon is wider than the tag.
    auto label = smallLabel({labelLeft, 0, std::max(0.0, width - labelLeft), kTagViewHeight});
    label->setTextAlignment(ui::TextAlignment::Left);
    label->setText(tagName);
    tagView->addSubview(label);
    return tagView;
}

// An absent or non-array "guarantee" gives nothing, while an empty array gives an empty list;
// setTagArray treats the two differently. Entries that aren't strings are skipped and the order is
// kept.
std::optional<std::vector<std::string>> detailCell::tagsFromGuarantee(const base::Json& detail) {
    const base::Json* list = base::objectForKeyNotNull(detail, "guarantee");
    if (!list || !list->is_array()) return std::nullopt;
    std::vector<std::string> tags;
    for (const auto& entry : *list) {
        if (entry.is_string()) tags.push_back(entry.get<std::string>());
    }
    return tags;
}
