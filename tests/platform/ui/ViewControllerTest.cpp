/*
 * Drives navigation, tab and modal controllers through a simulated screen and compares the order
 * of their appearance callbacks with an expected list. The fixture's controllers write into one
 * shared log, so callbacks from different screens can be compared as a single sequence. A typical
 * test builds a container, shows it in a window, triggers a transition, drains the log, advances
 * the driver's clock and drains the log again. That split separates what happens inside the call
 * from what waits for the animation. Other tests check bar layout, bar appearance settings, tab
 * behaviour and object lifetime.
 */
#include <gtest/gtest.h>

#include "platform/testing/UiDriver.h"
#include "platform/ui/BarAppearance.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/LifecycleLog.h"

namespace {

using kelvora_test::LoggingController;
using Log = std::vector<std::string>;

// Members are built in declaration order and destroyed in reverse, so the driver exists before any
// window is created and outlives the fixture's own reference to it.
class ViewControllerTest : public ::testing::Test {
protected:
    // Every controller gets the same log pointer. With separate logs, an expectation such as
    // "A.willDisappear" before "B.willAppear" could not be checked.
    std::shared_ptr<LoggingController> make(const std::string& name) {
        return std::make_shared<LoggingController>(name, log);
    }
    // Shows `root` in a key window and starts the log afresh.
    void show(const std::shared_ptr<ui::ViewController>& root) {
        // The window is kept in the fixture because a local one would lose its owner when this
        // helper returns. The final clear removes the root's load and first appearance, so tests
        // begin with their own transition.
        window = ui::Window::create();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        log->clear();
    }
    // Copies the log and then empties it, so an expectation sees just the callbacks since the last
    // take() or show(). A forgotten take() makes the next comparison fail with leftover entries.
    Log take() {
        Log copy = *log;
        log->clear();
        return copy;
    }

    testing::UiDriver driver;
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::shared_ptr<ui::Window> window;
};

TEST_F(ViewControllerTest, ViewLoadsLazilyOnceAndAppearsWithTheWindow) {
    auto a = make("A");
    EXPECT_FALSE(a->isViewLoaded());
    auto nav = ui::NavigationController::create(a);
    // Wrapping a controller in a navigation stack must not touch its view, otherwise the load
    // would happen before any window needs it.
    EXPECT_FALSE(a->isViewLoaded());
    window = ui::Window::create();
    window->setRootViewController(nav);
    // Becoming the window's root loads the view, but the appearance pair waits until the window is
    // made visible.
    EXPECT_EQ(take(), (Log{"A.didLoad"}));
    window->makeKeyAndVisible();
    EXPECT_EQ(take(), (Log{"A.willAppear", "A.didAppear"}));
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_EQ(a->view()->superview(), nav->view());
}

TEST_F(ViewControllerTest, PushAndPopRunAppearanceInOrderAndDidCallbacksAfterTheAnimation) {
    auto a = make("A");
    auto b = make("B");
    auto nav = ui::NavigationController::create(a);
    show(nav);

    nav->pushViewController(b, true);
    // An animated push loads the new view and runs both "will" callbacks before returning. The
    // stack already reports B as its top, while the "did" pair waits for the clock.
    EXPECT_EQ(take(), (Log{"B.didLoad", "A.willDisappear", "B.willAppear"}));
    EXPECT_EQ(nav->topViewController(), b);
    EXPECT_EQ(b->navigationController(), nav);
    driver.advance(ui::ViewController::kTransitionDuration);
    EXPECT_EQ(take(), (Log{"A.didDisappear", "B.didAppear"}));

    // Without animation all four callbacks have run by the time pop returns, so the clock is not
    // advanced here. The return value is the controller that was removed.
    EXPECT_EQ(nav->popViewController(false), b);
    EXPECT_EQ(take(), (Log{"B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear"}));
    EXPECT_EQ(b->navigationController(), nullptr);
    EXPECT_EQ(nav->popViewController(false), nullptr) << "the root stays";
}

TEST_F(ViewControllerTest, ANewTransitionFinishesThePendingOneFirst) {
    auto a = make("A");
    auto b = make("B");
    auto nav = ui::NavigationController::create(a);
    show(nav);
    nav->pushViewController(b, true);
    // This pop starts while the push is still in flight. The push's outstanding "did" pair is
    // delivered first, so B gets its didAppear before its willDisappear and the callbacks stay
    // paired.
    nav->popViewController(true);
    EXPECT_EQ(take(), (Log{"B.didLoad", "A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear",
                           "B.willDisappear", "A.willAppear"}));
    driver.advance(1);
    EXPECT_EQ(take(), (Log{"B.didDisappear", "A.didAppear"}));
}

TEST_F(ViewControllerTest, PopToRootAndPopToAControllerOnlyTouchTheOldAndNewTop) {
    auto a = make("A");
    auto b = make("B");
    auto c = make("C");
    auto nav = ui::NavigationController::create(a);
    show(nav);
    // The stack goes from one controller to three in one step. B lies in the middle and is neither
    // loaded nor told anything; its didLoad shows up later, when the pop makes it the top.
    nav->setViewControllers({a, b, c}, false);
    EXPECT_EQ(take(), (Log{"C.didLoad", "A.willDisappear", "C.willAppear", "A.didDisappear", "C.didAppear"}));

    // Returns the controllers taken off the stack. From A, B, C back to B that is just C.
    EXPECT_EQ(nav->popToViewController(b, false), (std::vector<std::shared_ptr<ui::ViewController>>{c}));
    EXPECT_EQ(take(), (Log{"B.didLoad", "C.willDisappear", "B.willAppear", "C.didDisappear", "B.didAppear"}));
    // A controller that is not on the stack gives an empty result and changes nothing. The stack
    // is still A, B, which is why popping to the root then removes exactly one.
    EXPECT_TRUE(nav->popToViewController(make("stranger"), false).empty());
    EXPECT_EQ(nav->popToRootViewController(false).size(), 1u);
    EXPECT_EQ(nav->viewControllers(), (std::vector<std::shared_ptr<ui::ViewController>>{a}));
}

TEST_F(ViewControllerTest, PresentAndDismissCoverThePresenterAndRunCompletionsAfterTheAnimation) {
    auto a = make("A");
    auto nav = ui::NavigationController::create(a);
    show(nav);
    auto modal = make("M");
    bool presented = false;
    // The request is made on A, but A sits inside a navigation controller, so the presentation is
    // recorded on that outer controller. The completion writes to a local by reference, which is
    // fine while the clock is advanced within this test.
    ASSERT_TRUE(a->presentViewController(modal, true, [&] { presented = true; }));
    EXPECT_EQ(take(), (Log{"M.didLoad", "A.willDisappear", "M.willAppear"}));
    EXPECT_EQ(nav->presentedViewController(), modal) << "the outermost parent presents";
    EXPECT_EQ(modal->presentingViewController(), nav);
    EXPECT_FALSE(presented);
    driver.advance(ui::ViewController::kTransitionDuration);
    EXPECT_TRUE(presented);
    // Here the arriving screen's "did" callback comes before the leaving one's, the reverse of a
    // push. Dismissal follows the same order, with A.didAppear before M.didDisappear.
    EXPECT_EQ(take(), (Log{"M.didAppear", "A.didDisappear"}));
    EXPECT_EQ(nav->view()->superview(), nullptr) << "the covered screen leaves the window";
    EXPECT_FALSE(a->presentViewController(make("N"), false)) << "one presentation at a time";

    bool dismissed = false;
    // The presented controller can dismiss itself. With no animation the completion has already
    // run when the call returns, and the covered view is back in the window.
    modal->dismissViewController(false, [&] { dismissed = true; });
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(take(), (Log{"M.willDisappear", "A.willAppear", "A.didAppear", "M.didDisappear"}));
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_EQ(nav->view()->superview(), window);
}

TEST_F(ViewControllerTest, TabSwitchesMoveAppearanceBetweenTabsAndAskTheDelegateOnUserTaps) {
    // Starts by refusing, so the first tap tests the veto and flipping `allow` tests the accepted
    // path. The raw pointers in `selected` are only compared, and the test holds the controllers
    // while it does so.
    struct Refuser : ui::TabBarControllerDelegate {
        bool shouldSelect(ui::TabBarController&, ui::ViewController&) override { return allow; }
        void didSelect(ui::TabBarController&, ui::ViewController& c) override { selected.push_back(&c); }
        bool allow = false;
        std::vector<ui::ViewController*> selected;
    };
    auto a = make("A");
    auto b = make("B");
    auto tabs = ui::TabBarController::create();
    tabs->setViewControllers({ui::NavigationController::create(a), b});
    show(tabs);
    auto delegate = std::make_shared<Refuser>();
    tabs->setDelegate(delegate);

    // A refused tap returns false, keeps index 0 and sends no appearance callbacks, so the
    // question is asked before anything moves.
    EXPECT_FALSE(tabs->userSelectTab(1));
    EXPECT_EQ(tabs->selectedIndex(), 0u);
    EXPECT_TRUE(take().empty());

    delegate->allow = true;
    EXPECT_TRUE(tabs->userSelectTab(1));
    // B's view is loaded on its first selection, after A has been told it will disappear. A tab
    // switch has no animation to wait for, so all callbacks are there at once.
    EXPECT_EQ(take(), (Log{"A.willDisappear", "B.didLoad", "B.willAppear", "A.didDisappear", "B.didAppear"}));
    EXPECT_EQ(delegate->selected, (std::vector<ui::ViewController*>{b.get()}));

    tabs->setSelectedIndex(0);
    EXPECT_EQ(take(), (Log{"B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear"}));
    // With two tabs, index 7 is out of range and leaves the selection at 0.
    tabs->setSelectedIndex(7);
    EXPECT_EQ(tabs->selectedIndex(), 0u);
}

TEST_F(ViewControllerTest, TabBarShowsItemTitlesAndHidesForScreensThatAskWhenPushed) {
    auto a = make("A");
    auto nav = ui::NavigationController::create(a);
    auto other = make("B");
    // The title goes on the navigation controller's item because that controller, not A inside it,
    // is the direct child of the tab controller.
    nav->tabBarItem()->setTitle("首页");
    nav->tabBarItem()->setTitleColor(ui::Color::fromHex("#c62424"), ui::ControlState::Selected);
    other->tabBarItem()->setTitle("商城");
    auto tabs = ui::TabBarController::create();
    tabs->setViewControllers({nav, other});
    show(tabs);
    EXPECT_TRUE(driver.find("首页"));
    auto buttons = tabs->tabBar()->itemButtons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_TRUE(buttons[0]->isSelected());
    // The first tab is selected, so the button's current colour is the one registered for the
    // Selected state.
    EXPECT_EQ(buttons[0]->currentTitleColor(), *ui::Color::fromHex("#c62424"));

    auto detail = make("D");
    // The flag belongs to the pushed screen and is set before the push, which is when the tab bar
    // is hidden.
    detail->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(detail, false);
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    // With the tab bar hidden the content takes the full window height of 667. After the pop it
    // shrinks again by the height of the bar.
    EXPECT_EQ(nav->view()->frame().height(), 667);
    nav->popViewController(false);
    EXPECT_FALSE(tabs->tabBar()->isHidden());
    EXPECT_EQ(nav->view()->frame().height(), 667 - ui::TabBar::kHeight);

    EXPECT_TRUE(driver.tap("商城"));
    EXPECT_EQ(tabs->selectedIndex(), 1u);
}

TEST_F(ViewControllerTest, BarAppearanceHoldsForBarsThatExistAndBarsBuiltLater) {
    auto before = ui::NavigationBar::create({0, 0, 375, 44});
    std::vector<std::string> order;
    // The block runs at once on the bar that already exists and is also kept for bars made later.
    // It holds a reference to the local `order`, so the reset at the end of this test must run
    // before `order` goes away. The reset also keeps the tint out of later tests.
    ui::BarAppearance::forNavigationBars([&order](ui::NavigationBar& bar) {
        bar.setBarTintColor(ui::Color::fromRGB255(51, 51, 51));
        order.push_back("tint");
    });
    ui::BarAppearance::forNavigationBars([&order](ui::NavigationBar& bar) {
        bar.setTitleShadowColor(ui::Color::black());
        order.push_back("shadow");
    });
    ui::BarAppearance::forTabBars([](ui::TabBar& bar) { bar.setNormalTitleColor(ui::Color::red()); });
    EXPECT_EQ(before->barTintColor(), ui::Color::fromRGB255(51, 51, 51));
    EXPECT_EQ(order, (std::vector<std::string>{"tint", "shadow"}));

    // Cleared so the next check counts only the replay on the new bar, once per block and in the
    // order of registration.
    order.clear();
    auto after = ui::NavigationBar::create();
    EXPECT_EQ(after->barTintColor(), ui::Color::fromRGB255(51, 51, 51));
    EXPECT_EQ(after->titleShadowColor(), ui::Color::black());
    EXPECT_EQ(order, (std::vector<std::string>{"tint", "shadow"})) << "replayed in the order they were made";
    EXPECT_EQ(ui::TabBar::create()->normalTitleColor(), ui::Color::red());

    // A destroyed bar is left alone by later settings; a reset forgets the settings for bars built afterwards.
    after.reset();
    ui::BarAppearance::forNavigationBars([](ui::NavigationBar& bar) { bar.setTitleColor(ui::Color::white()); });
    EXPECT_EQ(before->titleColor(), ui::Color::white());
    ui::BarAppearance::resetForTesting();
    EXPECT_FALSE(ui::NavigationBar::create()->barTintColor());
}

TEST_F(ViewControllerTest, NavigationBarShowsBackButtonTitleAndItemsWithEdgeSpacers) {
    auto a = make("A");
    // The title is set on A because the back button on B's screen is labelled from the screen
    // underneath.
    a->setTitle("Orders");
    auto b = make("B");
    auto nav = ui::NavigationController::create(a);
    show(nav);
    auto bar = nav->navigationBar();
    EXPECT_EQ(bar->backButton(), nullptr) << "no back button on the root";

    nav->pushViewController(b, false);
    ASSERT_TRUE(bar->backButton());
    // Searches for the title inside the button's text, which leaves room for other characters such
    // as an arrow.
    EXPECT_NE(bar->backButton()->displayedText().find("Orders"), std::string::npos);

    auto right = ui::Button::create(ui::ButtonType::Custom, {0, 0, 44, 44});
    right->setTitle("Edit");
    int taps = 0;
    right->addAction(ui::ControlEvent::TouchUpInside, [&](ui::Control&) { ++taps; });
    b->navigationItem()->setRightBarButtonItems({ui::BarButtonItem::fixedSpace(-12), ui::BarButtonItem::withCustomView(right)});
    // Right-hand items are laid out from the edge inwards, so the spacer comes before the button.
    // Its width of -12 moves the button 12 points outwards: the right end is 375 minus the margin,
    // minus -12.
    EXPECT_DOUBLE_EQ(right->frame().maxX(), 375 - ui::NavigationBar::kEdgeMargin + 12);
    EXPECT_TRUE(driver.tap("Edit"));
    EXPECT_EQ(taps, 1);

    // The bar follows changes to the top screen's item while it is on display, with no new push
    // needed.
    b->navigationItem()->setHidesBackButton(true);
    EXPECT_EQ(bar->backButton(), nullptr);
    b->navigationItem()->setHidesBackButton(false);
    EXPECT_TRUE(driver.tapBack());
    driver.advance(1);
    EXPECT_EQ(nav->topViewController(), a);

    nav->setNavigationBarHidden(true, false);
    // With the bar hidden the content starts at 0, so the status bar height is given up as well.
    EXPECT_EQ(a->view()->frame().minY(), 0);
    nav->setNavigationBarHidden(false, true);
    // The bar is shown with animation, yet the content frame has its final value straight away,
    // without advancing the clock.
    EXPECT_EQ(a->view()->frame().minY(), ui::NavigationController::kStatusBarHeight + ui::NavigationController::kBarHeight);
}

TEST_F(ViewControllerTest, ChildControllersInTheViewTreeAppearWithTheirParent) {
    auto parent = make("P");
    auto child = make("C");
    auto detached = make("D");
    parent->addChildViewController(child);
    parent->addChildViewController(detached);
    // Both children are registered with the parent, but only this one has its view in the parent's
    // view tree. That difference decides who receives appearance callbacks.
    parent->view()->addSubview(child->view());
    child->didMoveToParentViewController(parent.get());
    show(ui::NavigationController::create(parent));
    auto tabs = ui::TabBarController::create();
    // Replacing the root makes the old screens disappear. Within each phase the parent is told
    // before its child, and the new empty tab controller writes nothing to the log.
    window->setRootViewController(tabs);
    EXPECT_EQ(take(), (Log{"P.willDisappear", "C.willDisappear", "P.didDisappear", "C.didDisappear"}))
        << "a child whose view is not shown hears nothing";
    EXPECT_EQ(child->parentViewController(), parent);
    child->removeFromParentViewController();
    EXPECT_EQ(child->parentViewController(), nullptr);
    EXPECT_EQ(parent->childViewControllers().size(), 1u);
}

TEST_F(ViewControllerTest, TappingTheSelectedTabPopsItsStackToTheRoot) {
    auto a = make("A");
    auto nav = ui::NavigationController::create(a);
    auto tabs = ui::TabBarController::create();
    tabs->setViewControllers({nav, make("B")});
    show(tabs);
    nav->pushViewController(make("C"), false);
    // Index 0 is already selected, so this tap changes no tab. It is accepted and takes the stack
    // from A, C back to A; the clock is advanced to let the pop finish.
    EXPECT_TRUE(tabs->userSelectTab(0));
    driver.advance(1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(ViewControllerTest, ClosedScreensAreDestroyed) {
    std::weak_ptr<ui::ViewController> weakPushed;
    std::weak_ptr<ui::ViewController> weakPresented;
    auto a = make("A");
    auto nav = ui::NavigationController::create(a);
    show(nav);
    {
        // The strong references live in this inner block. Once it ends, only the controllers and
        // any running transitions can keep the two screens alive.
        auto pushed = make("B");
        weakPushed = pushed;
        nav->pushViewController(pushed, true);
        auto presented = make("M");
        weakPresented = presented;
        pushed->presentViewController(presented, true);
    }
    driver.advance(1);
    // Dismissal is asked of the navigation controller because it carries the presentation,
    // although the pushed screen requested it.
    nav->dismissViewController(true);
    nav->popViewController(true);
    driver.advance(1);
    // An expired pointer shows that neither the stack nor a finished transition still holds the
    // screen.
    EXPECT_TRUE(weakPushed.expired());
    EXPECT_TRUE(weakPresented.expired());
}

} // namespace

namespace {

// A screen that states whether it wants the navigation bar, and records the bar's state when its own will-appear
// code runs.
class BarWishController : public ui::ViewController {
public:
    // True hides the bar, false shows it, and an empty value leaves it as the previous screen had
    // it.
    explicit BarWishController(std::optional<bool> hidden) : hidden_(hidden) {}
    std::optional<bool> prefersNavigationBarHidden() const override { return hidden_; }
    void viewWillAppear(bool animated) override {
        ui::ViewController::viewWillAppear(animated);
        // Gains one entry per appearance inside a navigation controller. Outside of one the
        // pointer is null and nothing is recorded.
        if (auto navigation = navigationController()) seen.push_back(navigation->isNavigationBarHidden());
    }
    std::vector<bool> seen;

private:
    std::optional<bool> hidden_;
};

TEST_F(ViewControllerTest, EachScreensBarWishHoldsBeforeItsWillAppearAndNoWishLeavesTheBar) {
    auto hides = std::make_shared<BarWishController>(true);
    auto shows = std::make_shared<BarWishController>(false);
    auto indifferent = std::make_shared<BarWishController>(std::nullopt);
    auto navigation = ui::NavigationController::create(hides);
    show(navigation);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_EQ(hides->seen, std::vector<bool>{true});

    navigation->pushViewController(shows, false);
    EXPECT_EQ(shows->seen, std::vector<bool>{false});
    navigation->pushViewController(indifferent, false);
    // The false comes from the screen below, which had asked for a visible bar.
    EXPECT_EQ(indifferent->seen, std::vector<bool>{false}) << "no wish keeps the bar as it was";
    // Goes past two screens to the root, whose wish is applied again before its second
    // will-appear, hence two entries.
    navigation->popToRootViewController(false);
    EXPECT_EQ(hides->seen, (std::vector<bool>{true, true})) << "coming back hides it again";
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    // Turning off the swipe makes the simulated swipe return false and leaves the screen in place,
    // while an ordinary pop still works and restores the root's hidden bar.
    navigation->setInteractivePopEnabled(false);
    navigation->pushViewController(shows, false);
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    EXPECT_FALSE(navigation->simulateInteractivePop());
    EXPECT_TRUE(navigation->popViewController(false)) << "the back button's way back does not depend on the swipe";
    EXPECT_TRUE(navigation->isNavigationBarHidden());
}

} // namespace
