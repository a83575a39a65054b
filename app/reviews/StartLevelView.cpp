/*
 * Lays five star buttons side by side and keeps the rating only in their selected flags, which
 * selectFirst writes and getStartLevelCount counts. A tap goes through startClick, which fills the
 * row up to that star and tells the delegate. setStartLevelCount writes the same flags but tells
 * nobody, so showing a rating does not come back as input.
 */
#include "app/reviews/StartLevelView.h"

#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

StartLevelView::StartLevelView() { initUI(); }

std::shared_ptr<StartLevelView> StartLevelView::create() { return std::make_shared<StartLevelView>(); }

void StartLevelView::initUI() {
    enable_ = true;
    double scale = ui::Screen::main().size().width / 320;
    // The row gets narrower but taller as the screen widens: a width of 320 gives 130 × 40 with
    // stars 26 wide, and 400 gives 127.5 × 50 with stars 25.5 wide.
    double width = 140 - 10 * scale;
    double height = 40 * scale;
    setFrame({0, 0, width, height});
    setBackgroundColor(ui::Color::clear());

    auto normal = ui::Image::named("star.png");
    auto selected = ui::Image::named("startSelect.png");
    double starWidth = width / kStarCount;
    for (int k = 0; k < kStarCount; ++k) {
        auto star = ui::Button::create(ui::ButtonType::Custom, {starWidth * k, 0, starWidth, height});
        star->setImage(normal, ui::ControlState::Normal);
        star->setImage(selected, ui::ControlState::Selected);
        star->setShowsTouchWhenHighlighted(true);
        // The tags 1000 to 1004 are how startClick finds the position of the tapped star.
        star->setTag(kFirstStarTag + k);
        star->setAccessibilityIdentifier("start" + std::to_string(k));
        // The stars belong to this row and die with it; a star that has left the row no longer reaches it.
        star->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control& sender) {
            if (sender.superviewPointer() != this) return;
            startClick(static_cast<ui::Button&>(sender));
        });
        addSubview(star);
        stars_[static_cast<std::size_t>(k)] = star;
    }
}

void StartLevelView::startLevelEnable(bool enable) { enable_ = enable; }

void StartLevelView::selectFirst(int count) {
    for (int k = 0; k < kStarCount; ++k) stars_[static_cast<std::size_t>(k)]->setSelected(k < count);
}

// The range is tested on the 64-bit value before it is narrowed to int, so a huge number cannot
// wrap into 0 to 5.
void StartLevelView::setStartLevelCount(std::int64_t count) {
    // Out-of-range ratings show the full row.
    selectFirst(count >= 0 && count <= kStarCount ? static_cast<int>(count) : kStarCount);
}

std::int64_t StartLevelView::getStartLevelCount() const {
    std::int64_t count = 0;
    for (const auto& star : stars_) {
        if (star->isSelected()) ++count;
    }
    return count;
}

void StartLevelView::startClick(ui::Button& star) {
    if (!enable_) return;
    int index = star.tag() - kFirstStarTag;
    if (index < 0 || index >= kStarCount) return;
    // The third star has tag 1002 and index 2, so three stars are selected and 3 is reported.
    // Tapping it again reports 3 again; no tap brings the count back to 0.
    selectFirst(index + 1);
    if (auto listener = delegate_.lock()) listener->startLevelViewDidSelectDelegate(getStartLevelCount());
}
