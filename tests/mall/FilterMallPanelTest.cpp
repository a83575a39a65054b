/*
 * Drives the mall's sliding filter panel on a real navigation stack and checks what it posts and
 * when it leaves. An observer set up before each test records the posts, and openPanel pushes a
 * new panel whose owner is the home screen. The tests then tap options, confirm or go back, and
 * advance the driver's clock, because the panel stays on the stack until its slide-out has ended.
 * The last test skips the panel and reads hand-made notifications.
 */
#include "tests/mall/MallSearchTestSupport.h"

#include "app/mall/FilterMallViewController.h"
#include "platform/ui/Storyboard.h"

namespace {

// The mall's panel over a plain screen standing for the mall, with that screen as the owner of its result.
class FilterMallPanelTest : public MallSearchTest {
protected:
    // The observer is registered with a null object and still receives posts made for home, so it
    // does not filter by owner. That is why a test has to check the recorded object itself.
    void SetUp() override {
        MallSearchTest::SetUp();
        observation = base::NotificationCenter::defaultCenter().addObserver(
            FilterMallViewController::kPostFilterMallResultNotification, nullptr,
            [this](const base::Notification& note) {
                // The number of entries is kept next to the codes because a missing key reads as
                // 0; without it, a post that left out a group would look the same as one that sent
                // 0.
                posts.push_back({note.object, FilterMallViewController::codesOfNotification(note),
                                 note.userInfo.size()});
            });
    }
    // Returns once the driver is idle, but the clock has not been advanced for the slide-in. Tests
    // that need the resting position advance it by 0.31 s themselves. A null result means the
    // storyboard gave no such panel, so callers assert on it.
    std::shared_ptr<FilterMallViewController> openPanel() {
        auto panel = std::dynamic_pointer_cast<FilterMallViewController>(
            ui::Storyboard::named(FilterMallViewController::kStoryboardName)
                ->instantiate(FilterMallViewController::kIdentifier));
        EXPECT_TRUE(panel);
        if (!panel) return nullptr;
        // The owner is set before the push, and it is the object that the confirm notification is
        // posted for.
        panel->setOwner(home);
        panel->setHidesBottomBarWhenPushed(true);
        app->navigation()->pushViewController(panel, false);
        driver.runUntilIdle();
        return panel;
    }
    // Compares by identity, since several panels of the same class can be opened in one test.
    bool onStack(const std::shared_ptr<ui::ViewController>& screen) {
        for (const auto& candidate : app->navigation()->viewControllers()) {
            if (candidate == screen) return true;
        }
        return false;
    }

    struct Post {
        const void* object;
        FilterCodes codes;
        std::size_t entries;
    };
    std::vector<Post> posts;
    // Declared after posts, so it is destroyed first and the vector the callback writes to
    // outlives the token.
    base::ObserverToken observation;
};

TEST_F(FilterMallPanelTest, SlidesInToThirtyPointsFromTheLeftOverThePictureWithTheBarHidden) {
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(app->navigation()->isNavigationBarHidden());
    EXPECT_EQ(panel->filterButtonArray().size(), 22u);
    EXPECT_TRUE(std::none_of(panel->filterButtonArray().begin(), panel->filterButtonArray().end(),
                             [](const auto& button) { return button->isSelected(); }));
    // Just long enough for the slide-in to finish; the positions below are the resting ones.
    driver.advance(0.31);
    driver.runUntilIdle();
    EXPECT_DOUBLE_EQ(panel->leftLayoutConstraint(), FilterMallViewController::kRestingLeft);
    EXPECT_DOUBLE_EQ(panel->panelView()->frame().x(), 30);
    // The left edge of 30 and the width of 290 add up to the 320 points of the screen, while the
    // mask picture covers the full width.
    EXPECT_DOUBLE_EQ(panel->panelView()->frame().width(), 290);
    EXPECT_DOUBLE_EQ(panel->maskImageView()->frame().width(), 320);
}

TEST_F(FilterMallPanelTest, ConfirmPostsTheCodesToItsOwnerThenPopsWithoutAnimationAfterTheSlideOut) {
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    driver.advance(0.31);
    // Red and black share the colour group, so the later tap wins and the code is 5.
    for (const char* outlet : {"femaleButton", "redButton", "blackButton"}) panel->optionTapped(outlet);
    panel->sureButton();
    // The post goes out during the call to sureButton, before the clock moves, so the owner does
    // not wait for the animation.
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].object, home.get());
    EXPECT_EQ(posts[0].entries, 5u);
    EXPECT_EQ(posts[0].codes.codes, (std::array<unsigned, FilterCodes::GroupCount>{2, 0, 0, 0, 5}));
    EXPECT_EQ(panel->filterDict(), (base::Json{{"gender", 2}, {"goodsKinds", 0}, {"frameType", 0},
                                               {"frameMaterial", 0}, {"color", 5}}));
    EXPECT_TRUE(panel->isDismissing());
    // The constraint takes its end value of 320 as soon as the slide-out starts, although the
    // panel is still on the stack. It therefore cannot tell whether the panel has gone.
    EXPECT_DOUBLE_EQ(panel->leftLayoutConstraint(), 320);

    // Taps during the slide-out change nothing and send nothing more.
    panel->optionTapped("maleButton");
    panel->clearButton();
    panel->sureButton();
    panel->backButtonClicked();
    EXPECT_EQ(posts.size(), 1u);
    EXPECT_EQ(panel->code(FilterCodes::Gender), 2u);

    // After 0.2 s the slide-out is still running; the further 0.11 s bring the total to 0.31 s, by
    // which time the pop must have happened.
    driver.advance(0.2);
    EXPECT_TRUE(onStack(panel));
    driver.advance(0.11);
    driver.runUntilIdle();
    EXPECT_FALSE(onStack(panel));
    EXPECT_EQ(app->navigation()->topViewController(), home);
    EXPECT_FALSE(app->navigation()->isNavigationBarHidden());
}

TEST_F(FilterMallPanelTest, UntouchedOrClearedPanelPostsZerosAndBackPostsNothing) {
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    // Confirmed without waiting for the slide-in, so the panel must accept the button while it is
    // still coming in.
    panel->sureButton();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].codes, FilterCodes{});
    EXPECT_EQ(posts[0].entries, 5u);
    driver.advance(0.31);
    driver.runUntilIdle();

    panel = openPanel();
    ASSERT_TRUE(panel);
    for (const char* outlet : {"maleButton", "glassButton", "rimlessButton", "titaniumButton", "silverButton"})
        panel->optionTapped(outlet);
    panel->clearButton();
    EXPECT_TRUE(std::none_of(panel->filterButtonArray().begin(), panel->filterButtonArray().end(),
                             [](const auto& button) { return button->isSelected(); }));
    panel->sureButton();
    // The count is cumulative over the test: one post from the first panel and one from this one.
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[1].codes, FilterCodes{});
    driver.advance(0.31);
    driver.runUntilIdle();

    // A panel opened again starts with nothing chosen; back leaves without a post.
    panel = openPanel();
    ASSERT_TRUE(panel);
    panel->optionTapped("blueButton");
    panel->backButtonClicked();
    driver.advance(0.31);
    driver.runUntilIdle();
    EXPECT_EQ(posts.size(), 2u);
    EXPECT_FALSE(onStack(panel));
}

TEST_F(FilterMallPanelTest, DelayedPopNeverTakesAScreenPushedOverThePanel) {
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    // The pop is now pending. By the time it is due another screen lies on top, so popping
    // whatever is topmost would remove the wrong one; the panel has to be taken out from below it.
    panel->backButtonClicked();
    auto other = std::make_shared<ui::ViewController>();
    app->navigation()->pushViewController(other, false);
    driver.advance(0.31);
    driver.runUntilIdle();
    EXPECT_EQ(app->navigation()->topViewController(), other);
    EXPECT_FALSE(onStack(panel));
    EXPECT_TRUE(onStack(home));

    // A panel that left its stack before the pop pops nothing.
    auto second = openPanel();
    ASSERT_TRUE(second);
    second->backButtonClicked();
    // Removes both the other screen and the second panel at once while the panel's pop is still
    // pending. Only home is left, and the late pop must find nothing to do.
    app->navigation()->popToRootViewController(false);
    driver.advance(0.31);
    driver.runUntilIdle();
    EXPECT_EQ(app->navigation()->viewControllers().size(), 1u);
    EXPECT_EQ(app->navigation()->topViewController(), home);
}

// Values in userInfo can have different C++ types. A JSON number or JSON text is read by its
// number, and a plain unsigned is accepted too, while a std::string is skipped and a negative
// number gives 0.
TEST_F(FilterMallPanelTest, ReadingAResultNotificationToleratesMissingAndWrongEntries) {
    base::Notification note;
    note.userInfo["gender"] = base::Json(1);
    note.userInfo["color"] = base::Json("9");
    note.userInfo["frameType"] = std::string("3"); // not a JSON value: ignored
    note.userInfo["frameMaterial"] = base::Json(-2);
    note.userInfo["goodsKinds"] = 2u;
    EXPECT_EQ(FilterMallViewController::codesOfNotification(note).codes,
              (std::array<unsigned, FilterCodes::GroupCount>{1, 2, 0, 0, 9}));
    // A notification without entries reads like an untouched panel.
    EXPECT_EQ(FilterMallViewController::codesOfNotification(base::Notification{}), FilterCodes{});
}

} // namespace
