// The function detail's bars: the title strip's selection, the title underline, the try-on control's states and
// its drop-down menu.

#include "tests/home/FunctionMarketTestSupport.h"

#include "app/api/records/KVRPDHMoreInfo.h"
#include "app/home/KVRDropDownTryView.h"
#include "app/home/KVRPDHDetailTopTitleCell.h"
#include "app/home/KVRPDHDetailTopView.h"
#include "app/home/KVRPDHDetailTryView.h"
#include "app/kit/NSStringSize.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

// Each bar is built on its own, without opening the detail screen, and checked for what it draws
// and what it reports through its callback. The title strip and the menu are put in the app's
// window so that the driver can tap them, while the try-on control is called directly. The
// callbacks append to local vectors, so the comparisons catch a repeated or misplaced report as
// well as a wrong value.
class FunctionBarsTest : public FunctionMarketTest {};

TEST_F(FunctionBarsTest, TheTitleStripReportsEachNewSelectionOnce) {
    auto bar = KVRPDHDetailTopView::create();
    std::vector<std::shared_ptr<KVRPDHMoreInfo>> infos;
    // The list needs a name: before C++23, a temporary used in the loop header would be destroyed
    // before the first pass, and the loop would walk freed memory.
    const base::Json list = functionMarketList();
    for (const auto& entry : list["function"]) infos.push_back(KVRPDHMoreInfo::pdhMoreInfoWithDictionary(entry));
    bar->setPhdMoreInfos(infos);
    app->window()->addSubview(bar);
    bar->titlesCollectionView()->layoutSubviews();
    std::vector<std::string> reported;
    bar->block = [&](const std::shared_ptr<KVRPDHMoreInfo>& info) { reported.push_back(*info->function_tittle); };

    EXPECT_EQ(bar->titlesCollectionView()->visibleCells().size(), 3u) << "three titles fill the strip";
    // Five titles give indices 0 to 4. The first call selects 4, the next two repeat it, and 5 and
    // -1 lie outside the range, so one report is expected from five calls.
    bar->setIndexSelected(4);
    bar->setIndexSelected(4);
    bar->didSelectedAtIndex(4);
    bar->didSelectedAtIndex(5);
    bar->didSelectedAtIndex(-1);
    driver.advance(1);
    EXPECT_EQ(reported, (std::vector<std::string>{"功能5"}));
    EXPECT_GT(bar->titlesCollectionView()->contentOffset().x, 0) << "the strip scrolled to centre the title";

    // The strip has room for three titles, so item 4 has a cell to look up only after the scroll
    // has been laid out.
    bar->titlesCollectionView()->layoutSubviews();
    auto cell = std::dynamic_pointer_cast<KVRPDHDetailTopTitleCell>(
        bar->titlesCollectionView()->cellForItem(ui::IndexPath::forItem(4, 0)));
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->line()->isHidden());
    EXPECT_TRUE(cell->titleButton()->isSelected());
    // The huge bounds keep the text from being wrapped or cut, which gives its natural width.
    const double textWidth =
        NSStringSize::sizeWithfont("功能5", cell->titleButton()->titleLabel()->font(), {1e9, 1e9}).width;
    EXPECT_DOUBLE_EQ(cell->line()->frame().size.width, textWidth) << "the underline is as wide as the title";
    EXPECT_TRUE(driver.tap(cell->titleButton())) << "tapping the selected title";
    EXPECT_EQ(reported.size(), 1u) << "reports nothing";
    // Scrolling back brings item 0 into view again, so that it has a cell to tap.
    bar->titlesCollectionView()->setContentOffset({0, 0});
    bar->titlesCollectionView()->layoutSubviews();
    auto first = std::dynamic_pointer_cast<KVRPDHDetailTopTitleCell>(
        bar->titlesCollectionView()->cellForItem(ui::IndexPath::forItem(0, 0)));
    ASSERT_TRUE(first);
    EXPECT_TRUE(driver.tap(first->titleButton()));
    EXPECT_EQ(reported, (std::vector<std::string>{"功能5", "功能1"}));
    EXPECT_TRUE(first->titleButton()->isSelected());
}

TEST_F(FunctionBarsTest, TheTryOnControlFollowsItsState) {
    auto tryView = KVRPDHDetailTryView::create({0, 0, 60, 39});
    struct Case {
        std::int64_t state;
        std::string title;
        bool red;
    };
    // States from 3 upwards share one look, shown by 9. The last row goes back to 0 to prove that
    // the title and the colour are reset.
    const std::vector<Case> cases = {
        {0, "试戴", false}, {1, "取消", true}, {2, "取消", true}, {3, "完成", true}, {4, "完成", true}, {9, "完成", true},
        {0, "试戴", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        tryView->setOption(c.state);
        EXPECT_EQ(tryView->option(), c.state);
        EXPECT_EQ(tryView->titleLabel()->text(), c.title);
        EXPECT_EQ(tryView->titleLabel()->textColor(),
                  c.red ? ui::Color::fromRGB255(221, 39, 39) : ui::Color::fromRGB255(56, 49, 49));
    }
    std::vector<std::int64_t> reported;
    tryView->optionBlock = [&](std::int64_t state) { reported.push_back(state); };
    // The table ended in state 0, so that is the state before 2 and the value the click reports.
    // In state 3 the click reports 3 and leaves the title as it is.
    tryView->setOption(2);
    tryView->tryButtonClicked();
    tryView->setOption(3);
    tryView->tryButtonClicked();
    EXPECT_EQ(reported, (std::vector<std::int64_t>{0, 3})) << "state 2 returns to the previous state first";
    EXPECT_EQ(tryView->titleLabel()->text(), "完成");
}

TEST_F(FunctionBarsTest, TheTryOnMenuHangsFromItsAnchorAndClosesOnAnyChoice) {
    auto anchor = ui::View::create({200, 100, 60, 39});
    app->window()->addSubview(anchor);
    std::vector<int> reported;
    auto open = [&] {
        auto menu = KVRDropDownTryView::view();
        menu->block = [&](int choice) { reported.push_back(choice); };
        menu->showFromView(*anchor);
        return menu;
    };
    auto menu = open();
    EXPECT_EQ(menu->superview(), app->window());
    // The anchor starts at 100 and is 39 high, so the panel's top edge belongs at 139.
    EXPECT_DOUBLE_EQ(menu->popView()->frame().origin.y, 139);
    menu->tappedCancel({10, 10});
    EXPECT_TRUE(reported.empty()) << "a tap inside the panel does nothing";
    EXPECT_TRUE(driver.tapAt({10, 600}));
    EXPECT_EQ(reported, (std::vector<int>{KVRDropDownTryView::kCancelled}));
    EXPECT_FALSE(menu->superview());

    // The second menu reports into the same vector, so the earlier cancellation stays in front of
    // the new choice.
    menu = open();
    EXPECT_TRUE(driver.tap("选择试戴"));
    EXPECT_EQ(reported, (std::vector<int>{KVRDropDownTryView::kCancelled, KVRDropDownTryView::kChooseTag}));
    EXPECT_FALSE(menu->superview());
}

} // namespace
