/*
 * Builds the filter panel in code, keeps its buttons in step with the chosen codes and hands the
 * result on. A tap goes through optionTapped(), which changes codes_ first and then repaints the
 * buttons of that group from it; confirming reads the codes for the dictionary and the selected
 * buttons for the title. Button i belongs to row i of FilterCodes::options() throughout.
 * Subclasses change the panel's place, the tap check and the confirm and back actions through
 * virtual methods, while layout and option handling stay here.
 */
#include "app/mall/FilterViewController.h"

#include "app/api/ApiLog.h"
#include "app/mall/SearchResultViewController.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/NavigationController.h"

namespace {

// The top bar's controls start at y = 20 and are 44 high, which adds up to this 64.
constexpr double kFilterTopBarHeight = 64;
constexpr double kFilterBottomBarHeight = 49;

} // namespace

void FilterViewController::viewDidLoad() {
    KVRPageTrackingViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::fromRGB255(255, 255, 255));
    // The buttons belong to this controller and keep their actions, so a strong reference in an
    // action would form a cycle and the controller would never be freed.
    std::weak_ptr<FilterViewController> weakSelf = std::static_pointer_cast<FilterViewController>(shared_from_this());

    maskImageView_ = ui::ImageView::create();
    maskImageView_->setAccessibilityIdentifier("maskImageView");
    // The picture is handed to its view only here, so setImage() has to be called before the view
    // loads.
    maskImageView_->setImage(image_);
    topBar_ = ui::View::create();
    topBar_->setBackgroundColor(ui::Color::fromRGB255(255, 255, 255));
    backButton_ = ui::Button::create(ui::ButtonType::Custom);
    backButton_->setTitle("返回");
    backButton_->setTitleColor(ui::Color::fromRGB255(56, 49, 49));
    backButton_->setAccessibilityIdentifier("backButtonClicked");
    titleLabel_ = ui::Label::create();
    titleLabel_->setText("筛选");
    titleLabel_->setFont(ui::Font::systemFont(17));
    titleLabel_->setTextAlignment(ui::TextAlignment::Center);
    topBar_->addSubview(backButton_);
    topBar_->addSubview(titleLabel_);
    scrollView_ = ui::ScrollView::create();

    for (int group = 0; group < FilterCodes::GroupCount; ++group) {
        auto label = ui::Label::create();
        label->setText(FilterCodes::groupTitle(static_cast<FilterCodes::Group>(group)));
        label->setFont(ui::Font::systemFont(14));
        label->setTextColor(ui::Color::fromRGB255(56, 49, 49));
        groupLabels_.push_back(label);
        scrollView_->addSubview(label);
    }
    // Buttons are created in table order and never reordered: the index caught by the action
    // serves for the table and for filterButtonArray_ alike.
    for (std::size_t i = 0; i < FilterCodes::kOptionCount; ++i) {
        auto button = FilterBorderButton::create(FilterCodes::options()[i].title, FilterCodes::options()[i].outlet);
        button->addAction(ui::ControlEvent::TouchUpInside, [weakSelf, i](ui::Control&) {
            if (auto self = weakSelf.lock()) self->optionTapped(i);
        });
        filterButtonArray_.push_back(button);
        scrollView_->addSubview(button);
    }

    clearButton_ = ui::Button::create(ui::ButtonType::Custom);
    clearButton_->setTitle("清除");
    clearButton_->setTitleColor(ui::Color::fromRGB255(56, 49, 49));
    clearButton_->setBackgroundColor(ui::Color::fromRGB255(240, 240, 240));
    clearButton_->setAccessibilityIdentifier("clearButton");
    sureButton_ = ui::Button::create(ui::ButtonType::Custom);
    sureButton_->setTitle("确定");
    sureButton_->setTitleColor(ui::Color::fromRGB255(255, 255, 255));
    sureButton_->setBackgroundColor(ui::Color::fromRGB255(221, 39, 39));
    sureButton_->setAccessibilityIdentifier("sureButton");
    // Calling through the member pointer still dispatches virtually, so a subclass's sureButton()
    // or backButtonClicked() is the one that runs.
    auto bind = [weakSelf](const std::shared_ptr<ui::Button>& button, void (FilterViewController::*action)()) {
        button->addAction(ui::ControlEvent::TouchUpInside, [weakSelf, action](ui::Control&) {
            if (auto self = weakSelf.lock()) ((*self).*action)();
        });
    };
    bind(backButton_, &FilterViewController::backButtonClicked);
    bind(clearButton_, &FilterViewController::clearButton);
    bind(sureButton_, &FilterViewController::sureButton);

    panelView_ = ui::View::create();
    panelView_->setAccessibilityIdentifier("filterPanel");
    panelView_->setBackgroundColor(ui::Color::fromRGB255(255, 255, 255));
    for (const auto& sub : std::initializer_list<std::shared_ptr<ui::View>>{scrollView_, topBar_, clearButton_,
                                                                          sureButton_}) {
        panelView_->addSubview(sub);
    }
    // The picture goes in first so that the panel lies above it.
    view()->addSubview(maskImageView_);
    view()->addSubview(panelView_);
    p_initData();
}

void FilterViewController::p_initData() { codes_.clear(); }

void FilterViewController::viewWillAppear(bool animated) {
    KVRPageTrackingViewController::viewWillAppear(animated);
    // The panel draws its own top bar, so the navigation bar is hidden while it shows.
    // viewWillDisappear() brings the bar back for the next screen, also when that is the pushed
    // result list.
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, false);
}

void FilterViewController::viewWillDisappear(bool animated) {
    KVRPageTrackingViewController::viewWillDisappear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
}

ui::Rect FilterViewController::panelFrame() { return view()->bounds(); }

// Measures come from the panel, not from the view, so a narrower panelFrame() shrinks the buttons
// with it. At a width of 320 a button is (320 - 30 - 30) / 4 = 65 wide, the columns start at 15,
// 90, 165 and 240, and the last one ends 15 points before the edge.
void FilterViewController::viewDidLayoutSubviews() {
    maskImageView_->setFrame(view()->bounds());
    panelView_->setFrame(panelFrame());
    const double w = panelView_->bounds().width();
    const double h = panelView_->bounds().height();
    topBar_->setFrame({0, 0, w, kFilterTopBarHeight});
    backButton_->setFrame({0, 20, 60, 44});
    titleLabel_->setFrame({60, 20, w - 120, 44});
    scrollView_->setFrame({0, kFilterTopBarHeight, w, h - kFilterTopBarHeight - kFilterBottomBarHeight});
    const double gap = 10;
    const double buttonWidth = (w - 30 - 3 * gap) / 4;
    double y = 10;
    for (int group = 0; group < FilterCodes::GroupCount; ++group) {
        groupLabels_[static_cast<std::size_t>(group)]->setFrame({15, y, w - 30, 24});
        y += 30;
        int column = 0;
        for (std::size_t i = 0; i < FilterCodes::kOptionCount; ++i) {
            if (FilterCodes::options()[i].group != group) continue;
            // A new row starts only when a fifth button really arrives, so a group of exactly four
            // leaves no empty row behind. The nine colours fill rows of 4, 4 and 1.
            if (column == 4) {
                column = 0;
                y += 40;
            }
            filterButtonArray_[i]->setFrame({15 + column * (buttonWidth + gap), y, buttonWidth, 30});
            ++column;
        }
        y += 46;
    }
    // y has summed up the height of the groups: 76 for one row, 116 for two, 156 for three. With
    // the present table that is 10 + 3 * 76 + 116 + 156 = 510.
    scrollView_->setContentSize({w, y});
    clearButton_->setFrame({0, h - kFilterBottomBarHeight, w / 2, kFilterBottomBarHeight});
    sureButton_->setFrame({w / 2, h - kFilterBottomBarHeight, w / 2, kFilterBottomBarHeight});
}

void FilterViewController::optionTapped(std::size_t index) {
    if (!acceptsTaps()) return;
    // The button array is empty until viewDidLoad() has run, so an earlier tap returns here and
    // leaves the codes alone.
    if (index >= filterButtonArray_.size() || index >= FilterCodes::kOptionCount) return;
    codes_.toggle(index);
    const auto group = FilterCodes::options()[index].group;
    // The whole group is repainted, since choosing one option also switches off the one chosen
    // before: with blue on, a tap on red sets the colour code from 2 to 1 and changes both
    // buttons.
    for (std::size_t i = 0; i < filterButtonArray_.size(); ++i) {
        if (FilterCodes::options()[i].group == group) filterButtonArray_[i]->p_setSelected(codes_.isChosen(i));
    }
}

// True says only that the name is known; the tap itself may still be ignored when acceptsTaps() is
// false.
bool FilterViewController::optionTapped(const std::string& outlet) {
    const std::size_t index = FilterCodes::indexOfOutlet(outlet);
    if (index >= FilterCodes::kOptionCount) return false;
    optionTapped(index);
    return true;
}

void FilterViewController::clearButton() {
    if (!acceptsTaps()) return;
    // Codes and buttons have to be reset together: the result dictionary is made from the codes,
    // the title text from the buttons.
    codes_.clear();
    for (const auto& button : filterButtonArray_) button->p_setSelected(false);
}

// With the options for men and black chosen the text is "男款  黑色  "; with none chosen it is empty.
std::string FilterViewController::p_getFilterString() const {
    std::string text;
    for (const auto& button : filterButtonArray_) {
        if (button->isSelected()) text += button->title().value_or("") + "  ";
    }
    return text;
}

void FilterViewController::p_logCodes() const {
    base::LogLine line("filter codes:");
    for (int group = 0; group < FilterCodes::GroupCount; ++group) {
        const auto key = static_cast<FilterCodes::Group>(group);
        line.ownWords(std::string(" ") + FilterCodes::resultKey(key) + "=" + std::to_string(codes_.code(key)));
    }
    ApiLog::write(line);
}

void FilterViewController::sureButton() {
    if (!acceptsTaps()) return;
    p_logCodes();
    // Stored before the navigation check, so filterDict() holds the confirmed codes even when
    // there is no stack to push on.
    filterDict_ = codes_.resultDict();
    auto navigation = navigationController();
    if (!navigation) return;
    auto results = std::make_shared<SearchResultViewController>();
    // The results screen gets all its settings before the push, so they are in place when it comes
    // on screen.
    results->setType(1);
    results->setFilterDict(filterDict_);
    results->setKeyword(p_getFilterString());
    results->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(results, true);
}

void FilterViewController::backButtonClicked() {
    if (auto navigation = navigationController()) navigation->popViewController(true);
}
