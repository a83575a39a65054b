/*
 * Builds and fills the row of a four-product share: a picture covered by four buttons, a vote
 * button, and a panel of vote bars below. The constructor creates the views once and keeps weak
 * pointers to them; setShare fills them and can run again with another share. The fold state comes
 * from the share's height, which layoutSubviews reads into isFold, so the row unfolds when the
 * delegate changes that height after a tap on the vote button.
 */
#include "app/rewards/MineTryFourShareTableViewCell.h"

#include <algorithm>

#include "app/api/records/KVRShare.h"
#include "app/rewards/MineShareCellParts.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextView.h"

namespace {

// The text above ends at 54 + 40 = 94. The picture runs from 96 to 416 and the vote button from
// 424 to 454, which fits the folded row's 463 points.
constexpr double kPictureTop = 96;
constexpr double kPictureHeight = 320;
constexpr double kBarLeft = 60;
constexpr double kVoteRowHeight = 50;
constexpr const char* kProductLetters[] = {"A", "B", "C", "D"};

} // namespace

MineTryFourShareTableViewCell::MineTryFourShareTableViewCell() : MineTryShareTableViewCell(kReuseIdentifier) {
    // The 150 points are what a line needs besides its bar: 60 on the left, a gap of 10, 70 for
    // the count and 10 at the right edge. On a 375-point screen a full bar is 225 wide.
    totalWidth = ui::Screen::main().size().width - 150;
    auto& content = *contentView();
    shareImageView = MineShareCellParts::makePicture(content, "shareImageView");
    for (std::size_t index = 0; index < kProducts; ++index) {
        auto button = ui::Button::create(ui::ButtonType::Custom);
        // The tag is the product's index in the share's items, which is how productClicked finds
        // the item again.
        button->setTag(static_cast<int>(index));
        button->setAccessibilityIdentifier(std::string("productButton") + kProductLetters[index]);
        button->addAction(ui::ControlEvent::TouchUpInside,
                          [this](ui::Control& control) { productClicked(control.tag()); });
        content.addSubview(button);
        productButtons[index] = button;
    }

    auto vote = ui::Button::create(ui::ButtonType::Custom);
    vote->setAccessibilityIdentifier("voteButton");
    vote->setTitle(std::string("查看投票"));
    vote->setTitle(std::string("投票详情"), ui::ControlState::Selected);
    vote->setTitleColor(ui::Color::fromRGB255(249, 97, 92));
    vote->titleLabel()->setFont(ui::Font::systemFont(13));
    vote->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control&) { showVoteDetailAciton(); });
    content.addSubview(vote);
    voteButton = vote;

    auto panel = ui::View::create();
    panel->setAccessibilityIdentifier("voteView");
    panel->setClipsToBounds(true);
    content.addSubview(panel);
    voteView = panel;
    for (std::size_t index = 0; index < kProducts; ++index) {
        // Rows start at 10, 60, 110 and 160, so the last label ends at 180, inside the panel's 200
        // points.
        const double y = 10 + static_cast<double>(index) * kVoteRowHeight;
        auto letter = ui::Label::create({20, y, 30, 20});
        letter->setText(kProductLetters[index]);
        letter->setFont(ui::Font::systemFont(14));
        panel->addSubview(letter);
        auto bar = ui::View::create({kBarLeft, y + 4, 0, 12});
        bar->setAccessibilityIdentifier(std::string("voteView") + kProductLetters[index]);
        bar->setBackgroundColor(ui::Color::fromRGB255(249, 97, 92));
        bar->setCornerRadius(2);
        panel->addSubview(bar);
        voteViews[index] = bar;
        auto count = ui::Label::create({kBarLeft + totalWidth + 10, y, 70, 20});
        count->setAccessibilityIdentifier(std::string("voteNumberLabel") + kProductLetters[index]);
        count->setFont(ui::Font::systemFont(12));
        count->setTextColor(ui::Color::fromRGB255(102, 102, 102));
        panel->addSubview(count);
        voteNumberLabels[index] = count;
    }
}

void MineTryFourShareTableViewCell::setShare(std::shared_ptr<KVRShare> share) {
    // The parameter is empty after the move, and its name hides the method, so the share is read
    // through this->share() from here on.
    showShare(std::move(share));
    const auto& current = this->share();
    MineShareCellParts::showPicture(shareImageView.lock().get(), current ? current->image : std::nullopt);

    static const std::vector<std::shared_ptr<KVRShareItem>> kNoItems;
    const auto& items = current && current->items ? *current->items : kNoItems;
    totalVote = 0;
    for (const auto& item : items) {
        // A negative vote counts as zero, which keeps every bar between 0 and totalWidth. Products
        // past the fourth have no bar but still count in the total.
        if (item) totalVote += std::max<std::int64_t>(0, item->vote);
    }
    for (std::size_t index = 0; index < kProducts; ++index) {
        const auto item = index < items.size() ? items[index] : nullptr;
        const std::int64_t votes = item ? std::max<std::int64_t>(0, item->vote) : 0;
        double width = 0;
        // With votes 3, 1, 0 and 4 the total is 8, so at a totalWidth of 225 product A gets 225 *
        // 3 / 8 = 84.375 points.
        if (votes != 0 && totalVote > 0) width = totalWidth * static_cast<double>(votes) / static_cast<double>(totalVote);
        voteViewWidthConstraints[index] = width;
        if (auto bar = voteViews[index].lock()) {
            auto frame = bar->frame();
            frame.size.width = width;
            bar->setFrame(frame);
            bar->setHidden(!item);
        }
        if (auto count = voteNumberLabels[index].lock()) {
            count->setText(std::to_string(item ? item->vote : 0) + "票");
            count->setHidden(!item);
        }
        // A share with fewer products has no button where a product is missing.
        if (auto button = productButtons[index].lock()) button->setHidden(!item);
    }
    // isFold is worked out in layoutSubviews, so a reused cell has to lay out again to match its
    // new share.
    setNeedsLayout();
}

void MineTryFourShareTableViewCell::productClicked(int tag) {
    auto listener = delegate.lock();
    const auto& current = share();
    if (!listener || !current || !current->items || tag < 0) return;
    const auto index = static_cast<std::size_t>(tag);
    // A missing product ends here, so the delegate is handed an existing item.
    if (index >= current->items->size() || index >= kProducts || !(*current->items)[index]) return;
    listener->mineTryFourShareTableViewCell(*this, (*current->items)[index]);
}

void MineTryFourShareTableViewCell::showVoteDetailAciton() {
    auto listener = delegate.lock();
    auto button = voteButton.lock();
    if (!isFold || !listener || !button) return;
    // The title changes at once; the next layout sets it again from the share's height.
    button->setSelected(true);
    listener->showVoteDetailWithMineTryFourShareTableViewCell(*this);
}

void MineTryFourShareTableViewCell::layoutSubviews() {
    MineTryShareTableViewCell::layoutSubviews();
    // Exact comparison works because the controller assigns the height from the same constant. No
    // share counts as folded, and a height other than 463 as unfolded.
    isFold = !share() || share()->height == kFoldedHeight;
    voteViewHeightConstraint = isFold ? 0 : kVoteViewHeight;
    const double width = contentView()->bounds().width();
    const ui::Rect picture{10, kPictureTop, width - 20, kPictureHeight};
    if (auto image = shareImageView.lock()) image->setFrame(picture);
    // The picture is two by two products, A and B above C and D.
    for (std::size_t index = 0; index < kProducts; ++index) {
        if (auto button = productButtons[index].lock()) {
            // Index 2 (C) gives column 0 and row 1: its button starts at x 10 and y 96 + 160 =
            // 256.
            const double column = static_cast<double>(index % 2);
            const double row = static_cast<double>(index / 2);
            button->setFrame({picture.origin.x + column * picture.width() / 2,
                              picture.origin.y + row * picture.height() / 2, picture.width() / 2,
                              picture.height() / 2});
        }
    }
    const double buttonTop = kPictureTop + kPictureHeight + 8;
    if (auto button = voteButton.lock()) {
        button->setFrame({width - 100, buttonTop, 90, 30});
        button->setSelected(!isFold);
    }
    if (auto panel = voteView.lock()) {
        // The panel starts where the folded row ends, and 463 + 200 gives the unfolded 663.
        panel->setFrame({0, kFoldedHeight, width, voteViewHeightConstraint});
        panel->setHidden(isFold);
    }
}
