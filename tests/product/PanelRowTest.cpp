/*
 * Checks the rows of the product page and its bottom bar on a 320-point-wide screen. One reusable
 * row type takes on several looks, each set by its own style call, and the tests compare label
 * texts, frames, separator line and arrow after that call. The tag row is inspected through its
 * subviews, found by the container's tag number. For the bottom bar, touch counters show whether
 * the buttons react in the out-of-stock and in-stock styles.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/product/DetailBottomView.h"
#include "app/product/detailCell.h"
#include "app/kit/KVRCustomBtn.h"
#include "platform/ui/Label.h"
#include "tests/kit/KitTestApp.h"

namespace {

class PanelRowTest : public ::testing::Test {
protected:
    void SetUp() override { KitTestApp::launch(driver, screen); }

    std::shared_ptr<detailCell> showCell(const std::function<void(detailCell&)>& style) {
        auto cell = std::make_shared<detailCell>();
        // The row's views are set up first, then the style is applied to them, and the frame is
        // given last, as a full-width row 55 high.
        cell->initUI();
        style(*cell);
        cell->setFrame({0, 100, 320, 55});
        screen->view()->addSubview(cell);
        return cell;
    }
    static std::vector<std::string> tagTexts(const detailCell& cell) {
        std::vector<std::string> texts;
        for (const auto& subview : cell.subviews()) {
            // The search goes three levels down: the container with the known tag, the tag views
            // in it, and the labels in those. Parts that are not labels are skipped, and the texts
            // keep the order of the subviews.
            if (subview->tag() != detailCell::kTagContainerTag) continue;
            for (const auto& tagView : subview->subviews()) {
                for (const auto& part : tagView->subviews()) {
                    if (auto label = std::dynamic_pointer_cast<ui::Label>(part)) texts.push_back(label->text());
                }
            }
        }
        return texts;
    }
    static int tagContainers(const detailCell& cell) {
        int count = 0;
        // The comparison adds 1 for a match and 0 otherwise. Counting, where a lookup would stop
        // at the first match, shows whether an old container was left beside a new one.
        for (const auto& subview : cell.subviews()) count += subview->tag() == detailCell::kTagContainerTag;
        return count;
    }

    testing::UiDriver driver{[] {
        testing::UiDriver::Options options;
        options.screenSize = {320, 568};
        return options;
    }()};
    std::shared_ptr<ui::ViewController> screen = std::make_shared<ui::ViewController>();
};

// What each row style shows; "-" marks a hidden label.
TEST_F(PanelRowTest, EachRowStyleShowsItsLabelsLineAndArrow) {
    struct Case {
        const char* name;
        std::function<void(detailCell&)> style;
        std::string left, middle, right;
        double leftWidth;
        std::optional<double> lineCenter; // nullopt: line hidden
        bool arrow;
    };
    // A chosen value is shown in quotation marks between two fixed texts. The row for a frame that
    // takes no lenses has one long sentence, so its left label grows from 40 to 200 and the other
    // two are hidden. Both prescription rows hide the line, and the tag row is the one without an
    // arrow.
    const std::vector<Case> cases = {
        {"colour", [](detailCell& c) { c.setUIStyleSelectColor("黑色"); }, "已选择", "“黑色”", "可选择其他", 40, 43,
         true},
        {"lens fittable", [](detailCell& c) { c.setUIStyleSelectGlass(true, "1.56非球面"); }, "已选择",
         "“1.56非球面”", "去升级", 40, 43, true},
        {"lens not fittable", [](detailCell& c) { c.setUIStyleSelectGlass(false, "1.56非球面"); },
         "此款眼镜不可配近视镜片", "-", "-", 200, 43, true},
        {"prescription", [](detailCell& c) { c.setUIStyleSelectOptometry(std::string("张三")); }, "已选择",
         "“张三”", "可选择其他", 40, std::nullopt, true},
        {"no prescription", [](detailCell& c) { c.setUIStyleSelectOptometry(std::nullopt); }, "-", "-", "-", 40,
         std::nullopt, true},
        {"tags", [](detailCell& c) { c.setUIStyleTag(std::vector<std::string>{"正品"}); }, "服务", "-", "-", 40, 53,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto cell = showCell(c.style);
        // A hidden label gives "-" whatever text it still holds, so it cannot be confused with a
        // visible label that is empty.
        auto shown = [](const ui::Label& label) { return label.isHidden() ? std::string("-") : label.text(); };
        EXPECT_EQ(shown(*cell->leftLable()), c.left);
        EXPECT_EQ(shown(*cell->nameLable()), c.middle);
        EXPECT_EQ(shown(*cell->rightLable()), c.right);
        EXPECT_DOUBLE_EQ(cell->leftLable()->frame().width(), c.leftWidth);
        EXPECT_EQ(cell->lineView()->isHidden(), !c.lineCenter.has_value());
        if (c.lineCenter) {
            EXPECT_DOUBLE_EQ(cell->lineView()->center().y, *c.lineCenter);
        }
        EXPECT_EQ(cell->accessoryType() == ui::TableViewCellAccessoryType::DisclosureIndicator, c.arrow);
        EXPECT_EQ(cell->selectionStyle(), ui::TableViewCellSelectionStyle::None);
        // Every case uses the same place on the screen, so the row is taken away before the next
        // one is added.
        cell->removeFromSuperview();
    }
}

TEST_F(PanelRowTest, RowLabelsFollowTheScreenWidth) {
    auto cell = showCell([](detailCell& c) { c.setUIStyleSelectColor("黑色"); });
    EXPECT_EQ(cell->leftLable()->frame(), (ui::Rect{20, 0, 40, 44}));
    // Right edge at W − 25·W/320 = 295 on a 320-point screen.
    EXPECT_EQ(cell->rightLable()->frame(), (ui::Rect{230, 0, 65, 44}));
    // The middle label fills the space between its neighbours: from 20 + 40 = 60 to the right
    // label's left edge at 295 − 65 = 230, which makes 170.
    EXPECT_EQ(cell->nameLable()->frame(), (ui::Rect{60, 0, 170, 44}));
    EXPECT_EQ(cell->lineView()->frame().width(), 300);
}

TEST_F(PanelRowTest, NoPrescriptionShowsTheTwoLineHint) {
    auto cell = showCell([](detailCell& c) { c.setUIStyleSelectOptometry(std::nullopt); });
    ASSERT_TRUE(cell->noOptometryLable());
    EXPECT_EQ(cell->noOptometryLable()->text(), "无验光单，请添加");
    EXPECT_EQ(cell->noOptometryLable()->frame(), (ui::Rect{20, 0, 280, 20}));
    EXPECT_EQ(cell->noOptometryNoteLable()->text(), "*注如无验光单，下单后客服人员会与您核实");
    EXPECT_EQ(cell->noOptometryNoteLable()->frame(), (ui::Rect{20, 20, 280, 20}));
    EXPECT_TRUE(driver.isOnScreen(cell->noOptometryLable()));
}

TEST_F(PanelRowTest, TagRowShowsAtMostThreeTagsAndNothingWithoutAList) {
    auto none = showCell([](detailCell& c) { c.setUIStyleTag(std::nullopt); });
    // No list and an empty list differ: without a list no container is added, while an empty list
    // still adds one with nothing in it.
    EXPECT_EQ(tagContainers(*none), 0);
    auto empty = showCell([](detailCell& c) { c.setUIStyleTag(std::vector<std::string>{}); });
    EXPECT_EQ(tagContainers(*empty), 1);
    EXPECT_TRUE(tagTexts(*empty).empty());

    auto four = showCell([](detailCell& c) { c.setUIStyleTag(std::vector<std::string>{"正品", "七天", "包邮", "质保"}); });
    // The fourth tag is dropped and the first three keep their order.
    EXPECT_EQ(tagTexts(*four), (std::vector<std::string>{"正品", "七天", "包邮"}));
    auto container = four->viewWithTag(detailCell::kTagContainerTag);
    // The container starts at the left label's right edge (60) and spans the rest of the width.
    EXPECT_EQ(container->frame(), (ui::Rect{60, 0, 260, 54}));
    const auto& tags = container->subviews();
    ASSERT_EQ(tags.size(), 3u);
    // Each tag takes half of the container, 260 / 2 = 130, so two stand side by side and the third
    // starts again at the left edge.
    EXPECT_EQ(tags[0]->frame(), (ui::Rect{0, 7, 130, 25}));
    EXPECT_EQ(tags[1]->frame(), (ui::Rect{130, 7, 130, 25}));
    EXPECT_EQ(tags[2]->frame(), (ui::Rect{0, 23, 130, 25}));

    // Setting a list on a row that already shows tags must not pile up views, so both the number
    // of containers and the remaining texts are checked.
    four->setTagArray(std::vector<std::string>{"换新"});
    EXPECT_EQ(tagContainers(*four), 1) << "a new list replaces the old container";
    EXPECT_EQ(tagTexts(*four), (std::vector<std::string>{"换新"}));
}

TEST_F(PanelRowTest, GuaranteeTagsSkipValuesThatAreNotTexts) {
    // Inside a list, null and the number 3 are passed over and the texts around them are kept.
    // When the value is not a list at all, the result is no list, not an empty one, which for the
    // tag row means no container.
    EXPECT_EQ(detailCell::tagsFromGuarantee(base::Json::parse(R"({"guarantee":["正品",null,3,"包邮"]})")),
              (std::vector<std::string>{"正品", "包邮"}));
    EXPECT_EQ(detailCell::tagsFromGuarantee(base::Json::parse(R"({"guarantee":null})")), std::nullopt);
    EXPECT_EQ(detailCell::tagsFromGuarantee(base::Json::parse(R"({"guarantee":"正品"})")), std::nullopt);
}

TEST_F(PanelRowTest, BottomBarLaysOutAndSwitchesStockStyles) {
    auto bar = DetailBottomView::create();
    bar->setFrame({0, 300, 320, 49});
    screen->view()->addSubview(bar);
    // The bar is split 38.2 to 61.8. The service part is 122.24 wide, so each of its buttons gets
    // 61.12, and the second starts 1 point after the first, at 62.12.
    EXPECT_DOUBLE_EQ(bar->IMServiceBtn()->frame().width(), 0.382 * 320 / 2);
    EXPECT_DOUBLE_EQ(bar->callServiceBtn()->frame().x(), 0.382 * 320 / 2 + 1);
    // The buying part is 0.618 · 320 = 197.76 wide. Less 20 for spacing and halved, that gives
    // 88.88 for each button. Counted from the right, the buy button ends at 310, and the cart
    // button ends 10 before it starts, at 211.12.
    const double actionWidth = (0.618 * 320 - 20) / 2;
    EXPECT_DOUBLE_EQ(bar->buyNowBtn()->frame().maxX(), 310);
    EXPECT_DOUBLE_EQ(bar->buyNowBtn()->frame().width(), actionWidth);
    EXPECT_DOUBLE_EQ(bar->addCartBtn()->frame().maxX(), 310 - actionWidth - 10);
    EXPECT_DOUBLE_EQ(bar->addCartBtn()->center().y, 24.5);

    int addCart = 0, buyNow = 0, chat = 0;
    bar->addCartBtn()->addAction(ui::ControlEvent::TouchUpInside, [&](ui::Control&) { ++addCart; });
    bar->buyNowBtn()->addAction(ui::ControlEvent::TouchUpInside, [&](ui::Control&) { ++buyNow; });
    bar->IMServiceBtn()->addAction(ui::ControlEvent::TouchUpInside, [&](ui::Control&) { ++chat; });

    bar->setStocklessBottomViewStyle();
    // The tap results are not checked here, since the counters tell the outcome. The chat tap
    // shows that the bar as a whole still takes touches.
    driver.tap(bar->addCartBtn());
    driver.tap(bar->buyNowBtn());
    driver.tap(bar->IMServiceBtn());
    EXPECT_EQ(addCart + buyNow, 0) << "out of stock, the buying buttons take no touches";
    EXPECT_EQ(chat, 1);
    EXPECT_EQ(bar->buyNowBtn()->backgroundColor(), ui::Color::fromRGB255(209, 210, 211));
    EXPECT_EQ(bar->buyNowBtn()->titleColor(), ui::Color::fromRGB255(134, 135, 136));
    EXPECT_EQ(bar->addCartBtn()->currentTitle(), "加入购物车");

    // Going back to the in-stock style must undo the earlier one. The counters were still 0, so a
    // count of exactly 1 comes from the taps below. Finding the buttons by title also shows that
    // both titles are on the screen.
    bar->setStockBottomViewStyle();
    EXPECT_TRUE(driver.tap(driver.find("加入购物车")));
    EXPECT_TRUE(driver.tap(driver.find("立即购买")));
    EXPECT_EQ(addCart, 1);
    EXPECT_EQ(buyNow, 1);
    EXPECT_EQ(bar->buyNowBtn()->backgroundColor(), ui::Color::fromRGB255(221, 39, 39));
    EXPECT_EQ(bar->addCartBtn()->borderWidth(), 1);
}

} // namespace
