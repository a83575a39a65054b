/*
 * Builds a row of equally wide buttons once, at construction, and turns taps into sort codes. A
 * tap goes from the button's action to its superview, the bar, and on to buttonClicked, which
 * updates the selection, the arrow's rotation and the button's tag before sortBlock gets the code.
 * Tag and rotation describe the same state, so they have to change together.
 */
#include "app/kit/SortBarView.h"

#include <algorithm>

#include "app/kit/NSStringSize.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"

namespace {

constexpr const char* kNormalArrow = "mall_ arrowhead_unselected";
constexpr const char* kSelectedArrow = "mall_-arrowhead_selected_up";
constexpr const char* kFilterImage = "mall_filter";
// Position of the filter in `buttons`. It is appended after the titles, so this holds only while
// there are three of them.
constexpr std::size_t kFilterIndex = 3;

} // namespace

SortBarView::SortBarView(const ui::Rect& frame, bool withFilter)
    : ui::CollectionReusableView(frame), withFilter_(withFilter) {
    initUI();
}

void SortBarView::initUI() {
    setBounds({0, 0, ui::Screen::main().size().width, kHeight});
    setBackgroundColor(ui::Color::white());
    double count = static_cast<double>(titles.size());
    // On a 320-point screen the filter variant gives each button 320 / 4 = 80 points; the plain
    // one divides by 3.
    double width = bounds().width() / (withFilter_ ? count + 1 : count);
    for (std::size_t i = 0; i < titles.size(); ++i) {
        auto button = optionButtonWithFrame({width * static_cast<double>(i), 0, width, kHeight}, titles[i],
                                            kNormalArrow, kSelectedArrow);
        addSubview(button);
        buttons.push_back(button);
    }
    if (withFilter_) {
        auto filter = optionButtonWithFrame({width * count, 0, width, kHeight}, "筛选", kFilterImage, kFilterImage);
        addSubview(filter);
        buttons.push_back(filter);
    }
}

std::shared_ptr<ui::Button> SortBarView::optionButtonWithFrame(const ui::Rect& frame, const std::string& title,
                                                               const std::string& normalImage,
                                                               const std::string& selectedImage) {
    auto button = ui::Button::create(ui::ButtonType::Custom, frame);
    button->setTag(0);
    button->titleLabel()->setFont(ui::Font::systemFont(14));
    button->setTitle(title);
    auto selectedColor = ui::Color::fromRGB255(221, 39, 39);
    button->setTitleColor(ui::Color::fromRGB255(56, 49, 49));
    button->setTitleColor(selectedColor, ui::ControlState::Selected);
    button->setTitleColor(selectedColor, ui::ControlState::Highlighted);
    auto normal = ui::Image::named(normalImage);
    auto selected = ui::Image::named(selectedImage);
    button->setImage(normal);
    button->setImage(selected, ui::ControlState::Selected);
    button->setImage(selected, ui::ControlState::Highlighted);

    // The arrow stands after the text: the title moves left by the image's width, the image right by the
    // title's, each with a little gap that grows with the screen.
    double gap = 5 * ui::Screen::main().size().width / 320;
    // A picture that is not found counts as zero wide. With a 10-point picture and a 28-point
    // title on a 320-point screen the gap is 5, the title's left inset -25 and the image's 61.
    double imageWidth = normal ? normal->size().width : 0;
    double titleWidth = NSStringSize::sizeWithfont(title, button->titleLabel()->font(), {0, 0}).width;
    button->setTitleEdgeInsets({0, -2 * imageWidth - gap, 0, 0});
    button->setImageEdgeInsets({0, 2 * titleWidth + gap, 0, 0});

    // The bar is found from the button at tap time, so a button kept elsewhere never reaches a gone bar.
    button->addAction(ui::ControlEvent::TouchUpInside, [](ui::Control& sender) {
        if (auto* bar = dynamic_cast<SortBarView*>(sender.superviewPointer())) {
            if (auto* tapped = dynamic_cast<ui::Button*>(&sender)) bar->buttonClicked(*tapped);
        }
    });
    return button;
}

void SortBarView::buttonClicked(ui::Button& button) {
    auto found = std::find_if(buttons.begin(), buttons.end(), [&](const auto& b) { return b.get() == &button; });
    if (found == buttons.end()) return;
    auto tapped = *found;
    std::size_t index = static_cast<std::size_t>(found - buttons.begin());

    // The filter returns before the selection is touched, so the current sort button stays red and
    // keeps its arrow.
    if (withFilter_ && index == kFilterIndex) {
        if (sortBlock) sortBlock(kFilterCode);
        return;
    }
    // Moving to another button resets the old one's arrow and tag, so its next tap starts again
    // with the even code.
    if (currentButton && currentButton != tapped) {
        auto previous = currentButton;
        previous->setSelected(false);
        ui::View::animate(kArrowSeconds,
                          [previous] { previous->imageView()->setTransform(ui::AffineTransform::identity()); });
        previous->setTag(0);
    }
    // The direction comes from the tag as it was before this tap, so this has to run before the
    // tag flips below.
    double turn = tapped->tag() == 0 ? kArrowTurn : -kArrowTurn;
    ui::View::animate(kArrowSeconds, [tapped, turn] {
        tapped->imageView()->setTransform(tapped->imageView()->transform().rotate(turn));
    });
    tapped->setSelected(true);
    currentButton = tapped;

    unsigned code = 0;
    // For button 1 the first tap sets the tag to 1 and gives 2 * 1 + 2 = 4; the next sets it back
    // to 0 and gives 3.
    if (index <= 2) {
        unsigned k = static_cast<unsigned>(index);
        if (tapped->tag() != 0) {
            tapped->setTag(0);
            code = 2 * k + 1;
        } else {
            tapped->setTag(1);
            code = 2 * k + 2;
        }
    }
    // Called last, so the block already finds currentButton and the tag updated.
    if (sortBlock) sortBlock(code);
}
