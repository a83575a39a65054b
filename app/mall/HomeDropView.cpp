/*
 * Runs a drop-down filter panel that lives in a window of its own above the app. Opening copies
 * the given codes into filterDict_, paints the buttons from it and fades the window in; taps then
 * change dictionary and buttons together, and the delegate hears of it only when the clear,
 * confirm or mask button is pressed. Each of these three hands the dictionary back and then fades
 * out. Three flags and a fade counter keep overlapping fades apart, and at the end panel and mask
 * leave the window, which is then hidden.
 */
#include "app/mall/HomeDropView.h"

#include <cstring>

#include <nlohmann/json.hpp>

#include "app/kit/UIColorHelp.h"
#include "platform/base/ValueReading.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

namespace {

// Headings and tops stand in the order of groupKeys(). The label tops equal the first row top of
// each group in options(), which puts a heading beside its first row; moving a row means changing
// both. The separator lies below the group's last row: the third group has rows at 135 and 180,
// the second ends at 210, and the line follows at 225.
constexpr const char* kDropGroupTitles[4] = {"性别", "类型", "框架", "材质"};
constexpr double kDropLabelTops[4] = {15, 75, 135, 240};
constexpr double kDropSeparatorTops[4] = {59, 119, 225, 330};
constexpr const char* kDropRed = "#fc6262";

} // namespace

// After the name and title come the group's key, the code, the row's top and the column. Within a
// group the codes have to run 1, 2, 3 in table order, because optionClicked() stores the code
// while p_reCreateUI() selects by position. The first two rows have to stay the gender options,
// since p_createUI() gives them their pictures by index.
const std::array<HomeDropView::Option, 12>& HomeDropView::options() {
    static const std::array<Option, 12> kOptions = {{
        {"maleButton", "男", kGenderKey, 1, 15, 1},
        {"femaleButton", "女", kGenderKey, 2, 15, 2},
        {"frameButton", "框架眼镜", kTypeKey, 1, 75, 1},
        {"sunnyButton", "太阳镜", kTypeKey, 2, 75, 2},
        {"fullButton", "全框", kFrameKey, 1, 135, 1},
        {"halfButton", "半框", kFrameKey, 2, 135, 2},
        {"zeroButton", "无框", kFrameKey, 3, 180, 1},
        {"eyeBrowButton", "眉毛框", kFrameKey, 4, 180, 2},
        {"plankButton", "板材", kMaterialKey, 1, 240, 1},
        {"tr90Button", "TR90", kMaterialKey, 2, 240, 2},
        {"tiMetalButton", "钛合金", kMaterialKey, 3, 285, 1},
        {"metalButton", "合金", kMaterialKey, 4, 285, 2},
    }};
    return kOptions;
}

const std::array<const char*, 4>& HomeDropView::groupKeys() {
    static const std::array<const char*, 4> kKeys = {kGenderKey, kTypeKey, kFrameKey, kMaterialKey};
    return kKeys;
}

// Each group key is present from the start, so the delegate receives all four even when nothing
// was chosen.
base::Json HomeDropView::zeroFilterDictionary() {
    base::Json dict = base::Json::object();
    for (const char* key : groupKeys()) dict[key] = 0u;
    return dict;
}

// A missing key, null, a boolean, an array or an object counts as 0, as does a negative number.
// There is no upper limit here; a code beyond the group's size is dealt with in p_reCreateUI().
unsigned long long HomeDropView::codeOf(const base::Json& filterDict, const char* key) {
    if (!filterDict.is_object()) return 0;
    auto found = filterDict.find(key);
    if (found == filterDict.end() || !(found->is_number() || found->is_string()) || found->is_boolean()) return 0;
    const long long value = base::integerValue(*found);
    return value < 0 ? 0 : static_cast<unsigned long long>(value);
}

HomeDropView::HomeDropView() : ui::View({0, 0, ui::Screen::main().bounds().width(), kPanelHeight}) {
    filterDict_ = zeroFilterDictionary();
}

HomeDropView::~HomeDropView() {
    // The transparent window waiting for the first opening goes with the panel.
    if (auto window = keyWindow_.lock()) window->setHidden(true);
}

// Construction takes two steps because p_createUI() calls shared_from_this(), which works only
// once a shared pointer owns the panel; in the constructor it would throw.
std::shared_ptr<HomeDropView> HomeDropView::create() {
    auto panel = std::make_shared<HomeDropView>();
    panel->setBackgroundColor(ui::Color::fromRGB255(255, 255, 255));
    panel->setAlpha(1);
    panel->setHidden(false);
    panel->setAccessibilityIdentifier("dropView");
    panel->p_clearFilterDictionary();
    panel->p_createUI();
    panel->keyWindow();
    return panel;
}

std::shared_ptr<ui::Window> HomeDropView::keyWindow() {
    // The panel holds its window only weakly. After a closing has hidden it, the window may be
    // gone, and the next opening then makes a new one.
    if (auto window = keyWindow_.lock()) return window;
    const ui::Rect screen = ui::Screen::main().bounds();
    // The window starts below the top kTopBarHeight points, so it does not cover that strip of the
    // screen.
    auto window = ui::Window::create({0, kTopBarHeight, screen.width(), screen.height() - kTopBarHeight});
    window->setBackgroundColor(ui::Color::clear());
    window->setWindowLevel(ui::Window::kLevelAlert);
    window->setAccessibilityIdentifier("dropWindow");
    // Shown without taking the key role from the app's window, and transparent (so touches pass through to
    // the windows below) until the panel opens. The application keeps it while it is visible.
    window->setAlpha(0);
    window->setHidden(false);
    keyWindow_ = window;
    return window;
}

void HomeDropView::p_createUI() {
    const double w = ui::Screen::main().bounds().width();
    const double h = ui::Screen::main().bounds().height();
    std::weak_ptr<HomeDropView> weakSelf = std::static_pointer_cast<HomeDropView>(shared_from_this());
    auto bind = [weakSelf](const std::shared_ptr<ui::Button>& button, auto action) {
        button->addAction(ui::ControlEvent::TouchUpInside, [weakSelf, action](ui::Control&) {
            if (auto self = weakSelf.lock()) action(*self);
        });
    };

    for (int i = 0; i < 4; ++i) {
        auto label = ui::Label::create();
        label->setFrame({w * 35 / 320, kDropLabelTops[i], 40, 30});
        label->setText(kDropGroupTitles[i]);
        label->setTextColor(UIColorHelp::colorFromHexString("#868686"));
        label->setFont(ui::Font::systemFont(14));
        label->setBackgroundColor(ui::Color::clear());
        labelArray_.push_back(label);
        addSubview(label);
        auto line = ui::View::create();
        line->setFrame({15, kDropSeparatorTops[i], w - 30, 1});
        line->setBackgroundColor(UIColorHelp::colorFromHexString("#e9e9e9"));
        separators_.push_back(line);
        addSubview(line);
    }

    // Widths and x positions scale with the screen from a base of 320 points, while heights and
    // tops are fixed. At 320 a button is 70 wide and the columns start at 105 and at 105 + 70 + 30
    // = 205; at 640 all these values double.
    const double buttonWidth = w * 70 / 320;
    const double column1 = w * 105 / 320;
    const double column2 = column1 + buttonWidth + w * 30 / 320;
    for (std::size_t i = 0; i < options().size(); ++i) {
        const auto& option = options()[i];
        auto button = FilterButton::p_buttonWithTitle(option.title);
        button->setFrame({option.column == 1 ? column1 : column2, option.rowTop, buttonWidth, 30});
        button->setTag(static_cast<int>(i));
        button->setAccessibilityIdentifier(option.outlet);
        if (i == 0) button->p_setImageForNormalNamed("filter_male_gray", "filter_male_red");
        if (i == 1) button->p_setImageForNormalNamed("filter_female_gray", "filter_female_red");
        bind(button, [i](HomeDropView& self) { self.optionClicked(i); });
        // The position in the array has to equal the row in options(), as optionClicked() and
        // p_reCreateUI() use one index for both.
        buttonArray_.push_back(button);
        addSubview(button);
    }

    clearButton_ = ui::Button::create(ui::ButtonType::Custom);
    clearButton_->setFrame({10, 337.5, w * 115 / 320, 35});
    clearButton_->setTitle("清除选项");
    clearButton_->setTitleColor(UIColorHelp::colorFromHexString(kDropRed));
    clearButton_->setBackgroundColor(ui::Color::clear());
    clearButton_->setCornerRadius(2);
    clearButton_->setClipsToBounds(true);
    clearButton_->setBorderWidth(1);
    clearButton_->setBorderColor(UIColorHelp::colorFromHexString(kDropRed));
    clearButton_->titleLabel()->setFont(ui::Font::systemFont(14));
    clearButton_->setTag(kClearTag);
    clearButton_->setAccessibilityIdentifier("clearButton");
    bind(clearButton_, [](HomeDropView& self) { self.clearButtonClicked(); });
    addSubview(clearButton_);

    sureButton_ = ui::Button::create(ui::ButtonType::Custom);
    // Placed from the right edge: at a width of 320 it spans 145 to 310, with the clear button
    // from 10 to 125.
    sureButton_->setFrame({w - w * 165 / 320 - 10, 337.5, w * 165 / 320, 35});
    sureButton_->setTitle("确定");
    sureButton_->setTitleColor(ui::Color::fromRGB255(255, 255, 255));
    sureButton_->setBackgroundColor(UIColorHelp::colorFromHexString(kDropRed));
    sureButton_->titleLabel()->setFont(ui::Font::systemFont(14));
    sureButton_->setCornerRadius(2);
    sureButton_->setClipsToBounds(true);
    auto check = ui::Image::named("filter_check");
    sureButton_->setImage(check);
    sureButton_->setImage(check, ui::ControlState::Highlighted);
    sureButton_->setImage(check, ui::ControlState::Selected);
    sureButton_->setImageEdgeInsets({0, -20, 0, 0});
    sureButton_->setTag(kSureTag);
    sureButton_->setAccessibilityIdentifier("sureButton");
    bind(sureButton_, [](HomeDropView& self) { self.sureButtonClicked(); });
    addSubview(sureButton_);

    // The mask begins where the panel ends, outside the panel's bounds, so it is not added here;
    // p_putIntoWindow() makes it a sibling in the window. Its height is what remains of the window
    // below the panel.
    maskButton_ = ui::Button::create(ui::ButtonType::Custom);
    maskButton_->setFrame({0, kPanelHeight, w, h - kTopBarHeight - kPanelHeight});
    maskButton_->setBackgroundColor(ui::Color::fromRGB255(0, 0, 0, 0.4));
    maskButton_->setTag(kMaskTag);
    maskButton_->setAccessibilityIdentifier("maskButton");
    bind(maskButton_, [](HomeDropView& self) { self.maskButtonClicked(); });
}

void HomeDropView::p_clearFilterDictionary() { filterDict_ = zeroFilterDictionary(); }

void HomeDropView::p_reCreateUI() {
    for (const char* key : groupKeys()) {
        // The group's buttons in table order; code k selects the k-th.
        std::vector<std::shared_ptr<FilterButton>> group;
        for (std::size_t i = 0; i < options().size() && i < buttonArray_.size(); ++i) {
            if (std::strcmp(options()[i].key, key) == 0) group.push_back(buttonArray_[i]);
        }
        const auto code = codeOf(filterDict_, key);
        // A code outside the group leaves the group as it was.
        if (code > group.size()) continue;
        // For code 3 in a group of four, only the button at k = 2 is selected. Code 0 matches no k
        // + 1 and so clears the group.
        for (std::size_t k = 0; k < group.size(); ++k) group[k]->p_setSelected(code == k + 1);
    }
}

void HomeDropView::optionClicked(std::size_t index) {
    if (index >= options().size() || index >= buttonArray_.size()) return;
    const auto& option = options()[index];
    auto tapped = buttonArray_[index];
    // The other buttons of the group are switched off first, which keeps at most one selected.
    // With the full-frame option on, a tap on half-frame turns the first off and stores 2; a
    // second tap on half-frame stores 0.
    for (std::size_t i = 0; i < options().size() && i < buttonArray_.size(); ++i) {
        if (i != index && std::strcmp(options()[i].key, option.key) == 0 && buttonArray_[i]->isSelected()) {
            buttonArray_[i]->p_setSelected(false);
        }
    }
    // Read once before anything changes, since the stored code and the button's new state both
    // depend on it.
    const bool wasSelected = tapped->isSelected();
    filterDict_[option.key] = wasSelected ? 0u : option.code;
    tapped->p_setSelected(!wasSelected);
}

// The button goes along so that the delegate can tell by its tag which of the three was pressed.
// The delegate is held weakly; if it is gone, nothing is handed back, but the callers still close
// the panel.
void HomeDropView::p_handBack(const std::shared_ptr<ui::Button>& button) {
    if (auto delegate = delegate_.lock()) delegate->getFilterResultDictionary(filterDict_, *button);
}

void HomeDropView::clearButtonClicked() {
    // The dictionary is reset first because the repaint reads from it; the delegate then receives
    // four zeros.
    p_clearFilterDictionary();
    p_reCreateUI();
    p_handBack(clearButton_);
    hide();
}

void HomeDropView::sureButtonClicked() {
    // The delegate is called before the fade starts. Should it call dismissNow(), the hide() that
    // follows finds a closed panel and returns.
    p_handBack(sureButton_);
    hide();
}

// A tap on the dark area is no cancel: the current choice is handed back here too, and only the
// button differs.
void HomeDropView::maskButtonClicked() {
    p_handBack(maskButton_);
    hide();
}

void HomeDropView::p_putIntoWindow(const std::shared_ptr<ui::Window>& window) {
    // Reopening may happen in a new window or in the one that still holds the panel, so the views
    // move only when their parent differs.
    if (superview().get() != window.get()) {
        removeFromSuperview();
        window->addSubview(shared_from_this());
    }
    if (maskButton_->superview().get() != window.get()) {
        maskButton_->removeFromSuperview();
        window->addSubview(maskButton_);
    }
    setFrame({0, 0, window->bounds().width(), kPanelHeight});
}

void HomeDropView::p_takeOffScreen() {
    // The lock keeps the window alive until it has been hidden below.
    auto window = keyWindow_.lock();
    // The window lets go of the panel and the mask, and a hidden window is let go by the application.
    removeFromSuperview();
    maskButton_->removeFromSuperview();
    if (window) window->setHidden(true);
}

void HomeDropView::showWithFilterDict(const base::Json& filterDict) {
    // Any running fade blocks an opening, so a call during the fade-out is dropped and not made up
    // for later. On a panel that is already open, the call loads the new codes.
    if (isAnimating_) return;
    isAnimating_ = true;
    auto window = keyWindow();
    p_putIntoWindow(window);
    window->setHidden(false);
    // Only the four group keys are taken over, each cleaned by codeOf(); other entries of the
    // caller's dictionary do not come back to the delegate.
    filterDict_ = zeroFilterDictionary();
    if (filterDict.is_object()) {
        for (const char* key : groupKeys()) filterDict_[key] = codeOf(filterDict, key);
    }
    p_reCreateUI();
    // Each fade takes a new number and its completion acts only if that number is still current.
    // If an opening holds 5 and hide() cuts in with 6, the opening's completion compares 5 with 6
    // and leaves the flags to the closing.
    const auto generation = ++fadeGeneration_;
    std::weak_ptr<HomeDropView> weakSelf = std::static_pointer_cast<HomeDropView>(shared_from_this());
    ui::View::animate(
        animateDuration_, [window] { window->setAlpha(1); },
        [weakSelf, generation](bool) {
            auto self = weakSelf.lock();
            if (!self || generation != self->fadeGeneration_) return;
            self->isDropDown_ = true;
            self->isAnimating_ = false;
        });
}

void HomeDropView::hide() {
    // A fade-out runs to its end; a closed panel has nothing to fade. A fade-in is cut short: its completion
    // no longer counts and the window fades back out from where it is.
    if (closing_ || (!isAnimating_ && !isDropDown_)) return;
    isAnimating_ = true;
    closing_ = true;
    auto window = keyWindow();
    const auto generation = ++fadeGeneration_;
    // The fade-out keeps the panel alive until it has taken itself off the screen.
    auto self = std::static_pointer_cast<HomeDropView>(shared_from_this());
    ui::View::animate(
        animateDuration_, [window] { window->setAlpha(0); },
        [self, generation](bool) {
            if (generation != self->fadeGeneration_) return;
            self->isDropDown_ = false;
            self->isAnimating_ = false;
            self->closing_ = false;
            self->p_takeOffScreen();
        });
}

// Closes at once, whatever fade is running. Raising the counter disarms pending completions, which
// is why the flags are reset here. The caller has to hold a reference to the panel, since the
// window's may be the last one and is dropped on the way.
void HomeDropView::dismissNow() {
    ++fadeGeneration_;
    isAnimating_ = false;
    isDropDown_ = false;
    closing_ = false;
    p_takeOffScreen();
}
