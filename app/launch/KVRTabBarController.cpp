/*
 * Builds the main screen in stages and covers it with a launch page. The factory only supplies
 * empty tabs; awakeFromNib swaps in the real navigation stacks and then styles them, and
 * viewDidLoad lays the guide or the advertisement on top. The choice hangs on one stored flag,
 * which goBtnPress sets and which both prepareLaunchPage and addGuidanceView read, so the early
 * picture work and the page shown follow the same test.
 */
#include "app/launch/KVRTabBarController.h"

#include <array>

#include "app/account/MineViewController.h"
#include "app/cart/Cart3ViewController.h"
#include "app/home/KVRHomeViewController.h"
#include "app/mall/KVRMallViewController.h"
#include "app/launch/KVRADPageView.h"
#include "app/launch/KVRGuidanceView.h"
#include "app/kit/UIColorHelp.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/ValueReading.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/View.h"

namespace {

struct TabStyle {
    const char* title;
    const char* normalImage;
    const char* selectedImage;
};

// Row order is tab order: setTabBarUI pairs row n with the controller that awakeFromNib puts at
// index n, so moving a tab means changing both places.
constexpr std::array<TabStyle, KVRTabBarController::kTabCount> kTabStyles{{
    {"首页", "nav_home_normal", "nav_home_press"},
    {"商城", "nav_mall_normal", "nav_mall_press"},
    {"购物车", "nav_shop_normal", "nav_shop_press"},
    {"我的", "nav_mine_normal", "nav_mine_press"},
}};

// The scene from its storyboard, or a fresh screen of the class when the storyboard is not registered.
template <class Screen>
std::shared_ptr<ui::ViewController> sceneOrFresh(const char* storyboardName, const char* identifier) {
    // The fresh screen is also used when the storyboard exists but has no scene for the
    // identifier.
    if (auto storyboard = ui::Storyboard::named(storyboardName)) {
        if (auto scene = storyboard->instantiate(identifier)) return scene;
    }
    return std::make_shared<Screen>();
}

std::shared_ptr<ui::NavigationController> tabStack(std::shared_ptr<ui::ViewController> root, bool barHidden) {
    auto navigation = ui::NavigationController::create(std::move(root));
    navigation->setNavigationBarHidden(barHidden, false);
    return navigation;
}

} // namespace

std::shared_ptr<KVRTabBarController> KVRTabBarController::makeFromStoryboard() {
    auto controller = std::make_shared<KVRTabBarController>();
    std::vector<std::shared_ptr<ui::ViewController>> placeholders;
    for (int tab = 0; tab < kTabCount; ++tab) placeholders.push_back(std::make_shared<ui::ViewController>());
    controller->setViewControllers(std::move(placeholders));
    return controller;
}

void KVRTabBarController::awakeFromNib() {
    ui::TabBarController::awakeFromNib();
    auto controllers = viewControllers();
    // Makes the indexed assignments below valid: a list of two grows to four, and the empty
    // entries are all overwritten. A longer list keeps its extra tabs, which setTabBarUI leaves
    // unstyled.
    if (controllers.size() < kTabStyles.size()) controllers.resize(kTabStyles.size());

    controllers[0] = tabStack(sceneOrFresh<KVRHomeViewController>(KVRHomeViewController::kStoryboardName,
                                                                   KVRHomeViewController::kIdentifier),
                              true);
    controllers[1] = tabStack(std::make_shared<KVRMallViewController>(), true);
    controllers[2] = tabStack(
        sceneOrFresh<Cart3ViewController>(Cart3ViewController::kStoryboardName, Cart3ViewController::kIdentifier),
        false);
    controllers[3] = tabStack(
        sceneOrFresh<MineViewController>(MineViewController::kStoryboardName, MineViewController::kIdentifier), true);

    // `controllers` is a copy, so it has to be handed back before setTabBarUI, which reads the
    // list again to find the tab bar items.
    setViewControllers(std::move(controllers));
    setTabBarUI();
}

void KVRTabBarController::setTabBarUI() {
    // Our screens never lay out under the bars, so there are no edges to keep from extending.
    const auto& controllers = viewControllers();
    const ui::Color selectedColor = UIColorHelp::colorFromHexString(kSelectedTitleColor);
    for (std::size_t tab = 0; tab < kTabStyles.size() && tab < controllers.size(); ++tab) {
        const auto& style = kTabStyles[tab];
        auto item = controllers[tab]->tabBarItem();
        item->setTitle(style.title);
        item->setImage(ui::Image::named(style.normalImage));
        item->setSelectedImage(ui::Image::named(style.selectedImage));
        item->setTitleColor(ui::Color::black(), ui::ControlState::Normal);
        item->setTitleColor(selectedColor, ui::ControlState::Selected);
    }
    refreshTabBar();
    setSelectedIndex(0);
}

void KVRTabBarController::viewDidLoad() {
    ui::TabBarController::viewDidLoad();
    addGuidanceView();
}

namespace {

bool guideLeftBefore() {
    // A missing value means the guide has not been left. goBtnPress stores the text "1", which is
    // read here as a number, so a stored 0 would bring the guide back.
    const auto stored = base::UserDefaults::standard().objectForKey(KVRTabBarController::kFirstLaunchKey);
    return stored && base::integerValue(*stored) != 0;
}

} // namespace

void KVRTabBarController::prepareLaunchPage() {
    if (guideLeftBefore()) return;
    const auto screen = ui::Screen::main().size();
    KVRGuidanceView::preparePictures(screen.width, screen.height);
}

void KVRTabBarController::addGuidanceView() {
    if (guideLeftBefore()) {
        pageView_ = KVRADPageView::shareADPageView();
        view()->addSubview(pageView_);
        view()->bringSubviewToFront(pageView_);
    } else {
        initUIGuidanceView();
    }
}

void KVRTabBarController::initUIGuidanceView() {
    guidView_ = KVRGuidanceView::shareGuidanceView();
    view()->addSubview(guidView_);
    view()->bringSubviewToFront(guidView_);
    // The controller must already be owned by a shared_ptr here. The handler holds it weakly
    // because the controller keeps the guide, and the guide its button; a strong capture would
    // close that circle.
    std::weak_ptr<KVRTabBarController> weakSelf = std::static_pointer_cast<KVRTabBarController>(shared_from_this());
    guidView_->goBtn->addTarget(shared_from_this(), ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control&) {
        if (auto self = weakSelf.lock()) self->goBtnPress();
    });
}

// The advertisement does not follow in the same run: the tabs are simply uncovered, and the flag
// takes effect when the launch page is next chosen. `guidView_` stays set after the removal.
void KVRTabBarController::goBtnPress() {
    if (guidView_) guidView_->removeFromSuperview();
    base::UserDefaults::standard().setString("1", kFirstLaunchKey);
    base::UserDefaults::standard().synchronize();
}
