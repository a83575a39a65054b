#include "app/mall/FilterViewController.h"

#include "app/mall/SearchResultViewController.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/NavigationController.h"

namespace {

constexpr const char* kFilterGroupTitles[FilterViewController::GroupCount] = {"性别", "类型", "镜框", "材质", "颜色"};
constexpr double kFilterTopBarHeight = 64;
constexpr double kFilterBottomBarHeight = 49;

} // namespace

const std::array<FilterViewController::Option, 22>& FilterViewController::options() {
    static const std::array<Option, 22> kOptions = {{
        {"maleButton", "男款", Gender, 1},
        {"femaleButton", "女款", Gender, 2},
        {"glassButton", "太阳镜", GoodsKinds, 1},
        {"opticalFrameButton", "光学镜架", GoodsKinds, 2},
        {"fullFrameButton", "全框", FrameType, 1},
        {"halfFrameButton", "半框", FrameType, 2},
        {"rimlessButton", "无框", FrameType, 3},
        {"titaniumSteelButton", "钛钢", FrameMaterial, 1},
        {"sheetButton", "板材", FrameMaterial, 2},
        {"metalButton", "金属", FrameMaterial, 3},
        {"plasitcButton", "塑料", FrameMaterial, 4},
        {"titaniumButton", "纯钛", FrameMaterial, 5},
        {"otherMaterialButton", "其他材质", FrameMaterial, 6},
        {"redButton", "红色", Color, 1},
        {"blueButton", "蓝色", Color, 2},
        {"greenButton", "绿色", Color, 3},
        {"blownButton", "棕色", Color, 4},
        {"blackButton", "黑色", Color, 5},
        {"gunColorButton", "枪色", Color, 6},
        {"goldenButton", "金色", Color, 7},
        {"silverButton", "银色", Color, 8},
        {"otherColorButton", "其他颜色", Color, 9},
    }};
    return kOptions;
}

const char* FilterViewController::resultKey(Group group) {
    static constexpr const char* kKeys[GroupCount] = {"gender", "goodsKinds", "frameType", "frameMaterial", "color"};
    return group < GroupCount ? kKeys[group] : "";
}

void FilterViewController::viewDidLoad() {
    KVRPageTrackingViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::fromRGB255(255, 255, 255));
    std::weak_ptr<FilterViewController> weakSelf = std::static_pointer_cast<FilterViewController>(shared_from_this());

    maskImageView_ = ui::ImageView::create();
    maskImageView_->setAccessibilityIdentifier("maskImageView");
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

    for (const char* title : kFilterGroupTitles) {
        auto label = ui::Label::create();
        label->setText(title);
        label->setFont(ui::Font::systemFont(14));
        label->setTextColor(ui::Color::fromRGB255(56, 49, 49));
        groupLabels_.push_back(label);
        scrollView_->addSubview(label);
    }
    for (std::size_t i = 0; i < options().size(); ++i) {
        auto button = FilterBorderButton::create(options()[i].title, options()[i].outlet);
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
    auto bind = [weakSelf](const std::shared_ptr<ui::Button>& button, void (FilterViewController::*action)()) {
        button->addAction(ui::ControlEvent::TouchUpInside, [weakSelf, action](ui::Control&) {
            if (auto self = weakSelf.lock()) ((*self).*action)();
        });
    };
    bind(backButton_, &FilterViewController::backButtonClicked);
    bind(clearButton_, &FilterViewController::clearButton);
    bind(sureButton_, &FilterViewController::sureButton);

    for (const auto& sub : std::initializer_list<std::shared_ptr<ui::View>>{maskImageView_, scrollView_, topBar_,
                                                                          clearButton_, sureButton_}) {
        view()->addSubview(sub);
    }
    p_initData();
}

void FilterViewController::p_initData() { codes_.fill(0); }

void FilterViewController::viewWillAppear(bool animated) {
    KVRPageTrackingViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, false);
}

void FilterViewController::viewWillDisappear(bool animated) {
    KVRPageTrackingViewController::viewWillDisappear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
}

void FilterViewController::viewDidLayoutSubviews() {
    const double w = view()->bounds().width();
    const double h = view()->bounds().height();
    maskImageView_->setFrame(view()->bounds());
    topBar_->setFrame({0, 0, w, kFilterTopBarHeight});
    backButton_->setFrame({0, 20, 60, 44});
    titleLabel_->setFrame({60, 20, w - 120, 44});
    scrollView_->setFrame({0, kFilterTopBarHeight, w, h - kFilterTopBarHeight - kFilterBottomBarHeight});
    const double gap = 10;
    const double buttonWidth = (w - 30 - 3 * gap) / 4;
    double y = 10;
    for (int group = 0; group < GroupCount; ++group) {
        groupLabels_[static_cast<std::size_t>(group)]->setFrame({15, y, w - 30, 24});
        y += 30;
        int column = 0;
        for (std::size_t i = 0; i < options().size(); ++i) {
            if (options()[i].group != group) continue;
            if (column == 4) {
                column = 0;
                y += 40;
            }
            filterButtonArray_[i]->setFrame({15 + column * (buttonWidth + gap), y, buttonWidth, 30});
            ++column;
        }
        y += 46;
    }
    scrollView_->setContentSize({w, y});
    clearButton_->setFrame({0, h - kFilterBottomBarHeight, w / 2, kFilterBottomBarHeight});
    sureButton_->setFrame({w / 2, h - kFilterBottomBarHeight, w / 2, kFilterBottomBarHeight});
}

void FilterViewController::optionTapped(std::size_t index) {
    if (index >= filterButtonArray_.size() || index >= options().size()) return;
    const auto& option = options()[index];
    auto& button = filterButtonArray_[index];
    const bool nowSelected = !button->isSelected();
    button->p_setSelected(nowSelected);
    codes_[option.group] = nowSelected ? option.code : 0;
    for (std::size_t i = 0; i < filterButtonArray_.size(); ++i) {
        if (i != index && options()[i].group == option.group) filterButtonArray_[i]->p_setSelected(false);
    }
}

bool FilterViewController::optionTapped(const std::string& outlet) {
    for (std::size_t i = 0; i < options().size(); ++i) {
        if (outlet == options()[i].outlet) {
            optionTapped(i);
            return true;
        }
    }
    return false;
}

void FilterViewController::clearButton() {
    codes_.fill(0);
    for (const auto& button : filterButtonArray_) button->p_setSelected(false);
}

std::string FilterViewController::p_getFilterString() const {
    std::string text;
    for (const auto& button : filterButtonArray_) {
        if (button->isSelected()) text += button->title().value_or("") + "  ";
    }
    return text;
}

void FilterViewController::sureButton() {
    nlohmann::json dict = nlohmann::json::object();
    for (int group = 0; group < GroupCount; ++group) dict[resultKey(static_cast<Group>(group))] = codes_[group];
    filterDict_ = dict;
    auto navigation = navigationController();
    if (!navigation) return;
    auto results = std::make_shared<SearchResultViewController>();
    results->setType(1);
    results->setFilterDict(filterDict_);
    results->setKeyword(p_getFilterString());
    results->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(results, true);
}

void FilterViewController::backButtonClicked() {
    if (auto navigation = navigationController()) navigation->popViewController(true);
}
