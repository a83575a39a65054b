/*
 * Drives the mall's filter popup over the home screen, where picks are collected in a working copy
 * and reach the owner's side only on confirm. The fixture presents a popup with a parameter and
 * three brands, lets the animation end and lays it out, because the buttons and brand tiles are
 * looked up in the finished view. Tests then call the touch actions, read tempParameter and
 * tempSelectBrandArray for the unconfirmed state, and parameter and selectBrandArray for the
 * confirmed one. Closing is animated too, so its results are checked after finishClosing.
 */
#include "tests/mall/MallSearchTestSupport.h"

#include "app/api/records/KVRBrand.h"
#include "app/kit/KVRPopupPresenter.h"
#include "app/mall/KVRFilterPopupView.h"
#include "app/mall/KVRMallFilterBrandCollectionViewCell.h"

namespace {

// One popup is open over home at a time; a test that presents several closes each before the next.
class FilterPopupTest : public MallSearchTest {
protected:
    // The name is made from the id and the address stays empty, so a brand is recognised by its id
    // alone. Items 0, 1 and 2 of the popup are the brands 11, 22 and 33.
    static std::shared_ptr<KVRBrand> brand(std::int64_t id) {
        return KVRBrand::brandWithDict({{"brand_id", id}, {"brandName", "B" + std::to_string(id)}, {"brand_url", ""}});
    }
    // A popup over the home screen with the owner's parameter and three brands.
    std::shared_ptr<KVRFilterPopupView> present(std::shared_ptr<KVRMallParameter> parameter) {
        auto popup = KVRFilterPopupView::create({0, 0, 320, 568});
        // The popup closes itself through this parent, so it is needed in addition to the
        // controller passed to the presenter.
        popup->parentVC = home;
        popup->setParameter(std::move(parameter));
        popup->setBrandArray({brand(11), brand(22), brand(33)});
        // Reset on each presentation; otherwise the callback of an earlier popup in the same test
        // would make a later one look closed.
        closed = false;
        EXPECT_TRUE(KVRPopupPresenter::presentPopupView(popup, home, KVRPopupPresenter::Animation::Fade,
                                                        [this] { closed = true; }));
        // Lets the fade-in end, and the layout after it puts the groups in place before a test
        // looks for buttons.
        driver.advance(1.0);
        driver.runUntilIdle();
        popup->layoutIfNeeded();
        return popup;
    }
    // The button is looked up by its tag within a group, since the same tag occurs in several
    // groups: tag 1 is a price, a gender and a frame size. The assertion leaves only this helper,
    // so after a missing button the test carries on without the tap.
    void tap(const std::shared_ptr<KVRFilterPopupView>& popup, const std::shared_ptr<ui::View>& group, int tag,
             void (KVRFilterPopupView::*action)(ui::Button&)) {
        auto button = popup->buttonInGroup(group, tag);
        ASSERT_TRUE(button) << tag;
        ((*popup).*action)(*button);
    }
    // The collection view is laid out first so that its cells exist. The cell is fetched anew on
    // each call and not kept, because a collection view may replace or reuse cells when it
    // reloads. Null means there is no such cell.
    std::shared_ptr<KVRMallFilterBrandCollectionViewCell> tile(const std::shared_ptr<KVRFilterPopupView>& popup, int item) {
        popup->collectionView()->layoutIfNeeded();
        return std::dynamic_pointer_cast<KVRMallFilterBrandCollectionViewCell>(popup->collectionView()->cellForItem({0, item}));
    }
    void finishClosing() {
        driver.advance(1.0);
        driver.runUntilIdle();
    }

    bool closed = false;
};

// The steps run on one popup and build on each other, so a row's expected value depends on the
// rows before it.
TEST_F(FilterPopupTest, OptionTapsFollowTheToggleTable) {
    auto popup = present(std::make_shared<KVRMallParameter>());
    // A reference to the working copy, so the readers below see the state after each tap.
    const auto& temp = popup->tempParameter();
    struct Step {
        std::shared_ptr<ui::View> group;
        int tag;
        void (KVRFilterPopupView::*action)(ui::Button&);
        // Reads the fields that the step may change. For a price these are the option and both
        // bounds, which have to move together.
        std::function<std::vector<std::optional<std::string>>()> read;
        std::vector<std::optional<std::string>> expected;
    };
    auto price = [&] { return std::vector<std::optional<std::string>>{temp.option, temp.priceMin, temp.priceMax}; };
    auto gender = [&] { return std::vector<std::optional<std::string>>{temp.gender}; };
    auto type = [&] { return std::vector<std::optional<std::string>>{temp.type}; };
    auto size = [&] { return std::vector<std::optional<std::string>>{temp.size}; };
    // Price 5 sets the bounds 100 and 199, and tapping it again empties the three fields. Price 1
    // has no lower bound and price 10 no upper one. Switching off is not uniform: gender goes back
    // to "0", while price and size go back to an empty text. Frame sizes are stored as letters, so
    // tag 3 gives "s" and tag 1 gives "l".
    const std::vector<Step> steps = {
        {popup->priceView(), 5, &KVRFilterPopupView::priceTouchDownAction, price, {"5", "100", "199"}},
        {popup->priceView(), 5, &KVRFilterPopupView::priceTouchDownAction, price, {"", "", ""}},
        {popup->priceView(), 1, &KVRFilterPopupView::priceTouchDownAction, price, {"1", "", "30"}},
        {popup->priceView(), 10, &KVRFilterPopupView::priceTouchDownAction, price, {"10", "1000", ""}},
        {popup->genderView(), 2, &KVRFilterPopupView::genderTouchDownAction, gender, {"2"}},
        {popup->genderView(), 1, &KVRFilterPopupView::genderTouchDownAction, gender, {"1"}},
        {popup->genderView(), 1, &KVRFilterPopupView::genderTouchDownAction, gender, {"0"}},
        {popup->glassSpeciesView(), 20, &KVRFilterPopupView::glassSpeciesTouchDownAction, type, {"20"}},
        {popup->glassFrameUnitView(), 3, &KVRFilterPopupView::glassFrameSizeTouchDownAction, size, {"s"}},
        {popup->glassFrameUnitView(), 3, &KVRFilterPopupView::glassFrameSizeTouchDownAction, size, {""}},
        {popup->glassFrameUnitView(), 1, &KVRFilterPopupView::glassFrameSizeTouchDownAction, size, {"l"}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        tap(popup, steps[i].group, steps[i].tag, steps[i].action);
        EXPECT_EQ(steps[i].read(), steps[i].expected) << "step " << i;
    }
    // One button per group: price 1 and gender 2 were deselected by the later taps.
    EXPECT_FALSE(popup->buttonInGroup(popup->priceView(), 1)->isSelected());
    // Price 10 was the last price tapped and stays on. Gender 1 was tapped twice, so no gender
    // button is left selected.
    EXPECT_TRUE(popup->buttonInGroup(popup->priceView(), 10)->isSelected());
    EXPECT_FALSE(popup->buttonInGroup(popup->genderView(), 2)->isSelected());
    EXPECT_FALSE(popup->buttonInGroup(popup->genderView(), 1)->isSelected());
}

TEST_F(FilterPopupTest, PicksSurviveLayoutAndUnfoldingAndReachTheOwnerOnlyOnConfirm) {
    // Only the sort type and the size are set. The other fields stay unset, which lets the end of
    // the test tell an untouched field from one that was written.
    auto owner = std::make_shared<KVRMallParameter>();
    owner->sortType = "3";
    owner->size = "s";
    auto popup = present(owner);
    EXPECT_TRUE(popup->buttonInGroup(popup->glassFrameUnitView(), 3)->isSelected()) << "the confirmed size is shown";

    tap(popup, popup->priceView(), 6, &KVRFilterPopupView::priceTouchDownAction);
    tap(popup, popup->genderView(), 2, &KVRFilterPopupView::genderTouchDownAction);
    ASSERT_TRUE(tile(popup, 0));
    tile(popup, 0)->brandTouchUpInsideAction();
    // The first brand is held alone when the second is tapped, so it gives way.
    tile(popup, 1)->brandTouchUpInsideAction();
    EXPECT_FALSE(tile(popup, 0)->buttonSelected()) << "one brand at a time";
    EXPECT_TRUE(tile(popup, 1)->buttonSelected());

    // Layout passes and unfolding keep every pick; the fold heights stay the same on every unfold.
    const double folded = popup->filterPriceView()->frame().height();
    popup->unfoldAction(*popup->priceUnfoldButton());
    const double unfolded = popup->filterPriceView()->frame().height();
    EXPECT_GT(unfolded, folded);
    popup->unfoldAction(*popup->priceUnfoldButton());
    EXPECT_EQ(popup->filterPriceView()->frame().height(), folded);
    popup->unfoldAction(*popup->priceUnfoldButton());
    EXPECT_EQ(popup->filterPriceView()->frame().height(), unfolded);
    // Unfolding another section and forcing a layout are the moments at which a popup that rebuilt
    // its buttons from the owner's parameter would lose the picks.
    popup->unfoldAction(*popup->brandUnfoldButton());
    popup->setNeedsLayout();
    popup->layoutIfNeeded();
    EXPECT_TRUE(popup->buttonInGroup(popup->priceView(), 6)->isSelected());
    EXPECT_TRUE(popup->buttonInGroup(popup->genderView(), 2)->isSelected());
    EXPECT_EQ(popup->tempParameter().option, "6");
    ASSERT_EQ(popup->tempSelectBrandArray().size(), 1u);
    EXPECT_EQ(popup->tempSelectBrandArray()[0]->brandID, 22);
    // Gender and option were never set on the owner, so they must still hold no value although
    // both have been picked in the popup.
    EXPECT_FALSE(owner->gender) << "untouched until confirm";
    EXPECT_FALSE(owner->option);
}

TEST_F(FilterPopupTest, ConfirmHandsTheWorkingCopyToTheOwnerAndCloses) {
    auto owner = std::make_shared<KVRMallParameter>();
    // Two fields the popup has no button for in this test. They must come through the confirm, so
    // the working copy has to start from the owner's parameter and not from an empty one.
    owner->sortType = "3";
    owner->activityID = "9";
    auto popup = present(owner);
    tap(popup, popup->priceView(), 5, &KVRFilterPopupView::priceTouchDownAction);
    tap(popup, popup->glassSpeciesView(), 10, &KVRFilterPopupView::glassSpeciesTouchDownAction);
    tile(popup, 2)->brandTouchUpInsideAction();
    // Confirm applies the copy and starts the closing animation; the callback is checked after the
    // clock has moved on.
    popup->confirmButtonClicked();
    finishClosing();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(KVRPopupPresenter::popupViewOf(home));
    EXPECT_TRUE(popup->isConfirm());
    // Read from the popup after the confirm, as the owner would do once it is told that the popup
    // closed.
    const auto& confirmed = *popup->parameter();
    EXPECT_EQ(confirmed.option, "5");
    EXPECT_EQ(confirmed.priceMin, "100");
    EXPECT_EQ(confirmed.priceMax, "199");
    EXPECT_EQ(confirmed.type, "10");
    // The brand id comes from the tapped tile, item 2, and is stored as text like the other
    // fields.
    EXPECT_EQ(confirmed.brandId, "33");
    EXPECT_EQ(confirmed.sortType, "3");
    EXPECT_EQ(confirmed.activityID, "9");
    ASSERT_EQ(popup->selectBrandArray().size(), 1u);
}

// One held brand is replaced by the tapped one, but with two held the tapped brand joins them. Two
// can be held only because the choice is set from outside; taps starting from an empty choice
// leave one at a time.
TEST_F(FilterPopupTest, ABrandHeldAloneGivesWayAndOtherwiseTheTappedBrandIsAdded) {
    struct Case {
        const char* label;
        std::vector<int> held; // items the owner's confirmed choice holds
        std::vector<std::int64_t> after;
    };
    // With item 0 held, tapping item 2 turns {11} into {33}. With items 0 and 1 held, the same tap
    // turns {11, 22} into {11, 22, 33}.
    const std::vector<Case> cases = {{"none held", {}, {33}}, {"one held", {0}, {33}}, {"two held", {0, 1}, {11, 22, 33}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto popup = present(std::make_shared<KVRMallParameter>());
        std::vector<std::shared_ptr<KVRBrand>> held;
        for (int item : c.held) held.push_back(popup->brandArray()[static_cast<std::size_t>(item)]);
        // Set after presenting, so the tiles that are already on screen have to take over the new
        // selection, as the next line checks.
        popup->setSelectBrandArray(held);
        for (int item : c.held) ASSERT_TRUE(tile(popup, item)->buttonSelected());
        tile(popup, 2)->brandTouchUpInsideAction();
        std::vector<std::int64_t> ids;
        for (const auto& brand : popup->tempSelectBrandArray()) ids.push_back(brand->brandID);
        EXPECT_EQ(ids, c.after);
        // Brand 11 stays selected only in the case with two held brands. With none held it was
        // never selected, and with one held it gave way.
        EXPECT_EQ(tile(popup, 0)->buttonSelected(), c.held.size() > 1) << "a brand given way shows unselected";
        // Closes without confirming, so home is free for the next case.
        popup->leftViewTouchDownAction();
        finishClosing();
    }
}

TEST_F(FilterPopupTest, ResetClearsThePicksButLeavesTheOwnersParameterUntilConfirm) {
    auto owner = std::make_shared<KVRMallParameter>();
    owner->gender = "1";
    owner->option = "2";
    owner->priceMin = "30";
    owner->priceMax = "100";
    owner->brandId = "11";
    auto popup = present(owner);
    // The brand tiles follow this array, so the held brand is handed over separately from the
    // brandId text in the parameter.
    popup->setSelectBrandArray({popup->brandArray()[0]});
    EXPECT_TRUE(popup->buttonInGroup(popup->genderView(), 1)->isSelected());
    // This button resets the working copy and does not close the popup. It also does not count as
    // a confirm.
    popup->cancelButtonClicked();
    EXPECT_FALSE(popup->buttonInGroup(popup->genderView(), 1)->isSelected());
    EXPECT_FALSE(popup->buttonInGroup(popup->priceView(), 2)->isSelected());
    EXPECT_TRUE(popup->tempSelectBrandArray().empty());
    EXPECT_FALSE(popup->isConfirm());
    EXPECT_TRUE(KVRPopupPresenter::popupViewOf(home)) << "reset keeps the popup open";

    // Leaving without confirming reports no change and the owner's parameter is as it was.
    popup->leftViewTouchDownAction();
    finishClosing();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(popup->isConfirm());
    // The same object, not just equal values: without a confirm the popup still refers to the
    // parameter it was given.
    EXPECT_EQ(popup->parameter(), owner);
    EXPECT_EQ(owner->gender, "1");
    EXPECT_EQ(owner->option, "2");
    EXPECT_EQ(owner->brandId, "11");

    // Reset then confirm applies the cleared choice.
    auto again = present(owner);
    again->cancelButtonClicked();
    again->confirmButtonClicked();
    finishClosing();
    EXPECT_TRUE(again->isConfirm());
    // The cleared values differ by field: gender and type become "0", while option, lowest price
    // and brand become an empty text. None of them goes back to holding no value.
    EXPECT_EQ(again->parameter()->gender, "0");
    EXPECT_EQ(again->parameter()->type, "0");
    EXPECT_EQ(again->parameter()->option, "");
    EXPECT_EQ(again->parameter()->priceMin, "");
    EXPECT_EQ(again->parameter()->brandId, "");
    EXPECT_TRUE(again->selectBrandArray().empty());
}

// The closing styles differ in their animation but must end alike: the callback runs and the view
// has left its parent view.
TEST_F(FilterPopupTest, EveryClosingAnimationRemovesThePopupAndWithoutAParentNothingCloses) {
    using Close = void (KVRFilterPopupView::*)();
    // Member function pointers let one loop cover the four named styles and the plain dismiss. A
    // new popup is presented for each, since closing removes the view.
    for (Close close : {&KVRFilterPopupView::dismissViewFadeAction, &KVRFilterPopupView::dismissViewSlideAction,
                        &KVRFilterPopupView::dismissViewSpringAction, &KVRFilterPopupView::dismissViewDropAction,
                        &KVRFilterPopupView::dismissAction}) {
        auto popup = present(std::make_shared<KVRMallParameter>());
        ((*popup).*close)();
        finishClosing();
        // Proves this round's closing, because present set the flag back to false.
        EXPECT_TRUE(closed);
        EXPECT_FALSE(popup->superview());
    }
    auto orphan = present(nullptr);
    // The popup was presented over home but now has lost the parent it closes through. The confirm
    // still takes over the working copy, yet nothing is dismissed and the callback does not run.
    orphan->parentVC.reset();
    orphan->confirmButtonClicked();
    finishClosing();
    EXPECT_FALSE(closed);
    EXPECT_TRUE(orphan->parameter()) << "confirm without a parameter gives the popup the working copy";
    // The popup is still shown over home, so it is removed through the presenter, which needs only
    // the controller.
    KVRPopupPresenter::dismissPopupView(home);
    finishClosing();
}

} // namespace
