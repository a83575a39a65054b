#include "RenderTestSupport.h"

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ProgressHud.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toast.h"
#include "platform/ui/ViewController.h"

namespace rendertest {
namespace {

using RenderControlTest = RenderTest;

std::function<bool(const Rgba&)> near(const ui::Color& color, int tolerance = 8) {
    const Rgba want = Rgba::of(color);
    return [want, tolerance](const Rgba& p) { return p.near(want, tolerance); };
}

// A white root screen in a visible window, so overlays can be drawn over it.
std::shared_ptr<ui::ViewController> showWhiteScreen() {
    auto root = std::make_shared<ui::ViewController>();
    root->view()->setBackgroundColor(ui::Color::white());
    auto window = ui::Window::create();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    return root;
}

TEST_F(RenderControlTest, SelectedTabTitleShowsItsColourInTheTabBarOnly) {
    SKIP_WITHOUT_CJK_FONT();
    const ui::Color selected = *ui::Color::fromHex("#c62424");
    auto tabs = ui::TabBarController::create();
    std::vector<std::shared_ptr<ui::ViewController>> controllers;
    for (const char* title : {"首页", "商城", "购物车", "我的"}) {
        auto controller = std::make_shared<ui::ViewController>();
        controller->tabBarItem()->setTitle(title);
        controller->tabBarItem()->setTitleColor(ui::Color::gray(), ui::ControlState::Normal);
        controller->tabBarItem()->setTitleColor(selected, ui::ControlState::Selected);
        controllers.push_back(controller);
    }
    tabs->setViewControllers(controllers);
    tabs->setSelectedIndex(2);
    auto window = ui::Window::create();
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();

    const base::Bitmap picture = render::renderScreen();
    const ui::Size screen = ui::Screen::main().size();
    const ui::Rect bar{0, screen.height - ui::TabBar::kHeight, screen.width, ui::TabBar::kHeight};
    const double slot = screen.width / 4;
    EXPECT_GT(count(picture, {2 * slot, bar.y(), slot, bar.height()}, near(selected)), 10);
    EXPECT_EQ(count(picture, {2 * slot, bar.y(), slot, bar.height()}, near(selected), true), 0);
    // The other tabs' titles are drawn in their normal colour.
    EXPECT_GT(count(picture, {0, bar.y(), slot, bar.height()}, near(ui::Color::gray(), 20)), 10);
}

TEST_F(RenderControlTest, AlertViewIsCentredOverADimmedScreen) {
    SKIP_WITHOUT_CJK_FONT();
    showWhiteScreen();
    auto alert = ui::AlertView::create("提示", "确定要删除这副眼镜吗？", {}, std::string("取消"), {"确定"});
    alert->show();
    const base::Bitmap picture = render::renderScreen();
    const ui::Rect frame = alert->frame();
    const ui::Size screen = ui::Screen::main().size();
    EXPECT_NEAR(frame.midX(), screen.width / 2, 0.5);
    EXPECT_NEAR(frame.midY(), screen.height / 2, 0.5);
    const Rgba box{247, 247, 247, 255};
    EXPECT_TRUE(at(picture, frame.minX() + 8, frame.minY() + 4).near(box, 3)) << at(picture, frame.minX() + 8, frame.minY() + 4);
    EXPECT_TRUE(at(picture, frame.maxX() - 8, frame.maxY() - 4).near(box, 3));
    // Outside the box the white screen is dimmed.
    EXPECT_TRUE(at(picture, frame.minX() - 10, frame.midY()).near({153, 153, 153, 255}, 3))
        << at(picture, frame.minX() - 10, frame.midY());
    // Title, message and button titles are drawn inside the box.
    EXPECT_GT(count(picture, frame, isInk), 100);
}

TEST_F(RenderControlTest, AlertControllerBoxSitsByItsStyle) {
    for (auto style : {ui::AlertControllerStyle::Alert, ui::AlertControllerStyle::ActionSheet}) {
        auto root = showWhiteScreen();
        auto alert = ui::AlertController::create("分享", "选择分享方式", style);
        alert->addAction(ui::AlertAction::create("微信", ui::AlertActionStyle::Default));
        alert->addAction(ui::AlertAction::create("取消", ui::AlertActionStyle::Cancel));
        ASSERT_TRUE(root->presentViewController(alert, false, {}));
        clock->advance(1);
        const base::Bitmap picture = render::renderScreen();
        const ui::Size screen = ui::Screen::main().size();
        const int boxPixels = count(picture, {0, 0, screen.width, screen.height}, near(ui::Color::fromWhite(0.97), 2));
        EXPECT_GT(boxPixels, 1000);
        const int upperHalf = count(picture, {0, 0, screen.width, screen.height / 2}, near(ui::Color::fromWhite(0.97), 2));
        if (style == ui::AlertControllerStyle::Alert) {
            EXPECT_NEAR(static_cast<double>(upperHalf) / boxPixels, 0.5, 0.1);
        } else {
            EXPECT_EQ(upperHalf, 0); // an action sheet rises from the bottom
        }
        ui::Application::shared().resetForTesting();
    }
}

TEST_F(RenderControlTest, SwitchShowsItsState) {
    const ui::Color onTint = *ui::Color::fromHex("#c62424");
    for (bool on : {false, true}) {
        auto window = whiteWindow({80, 50});
        auto control = ui::Switch::create({10, 10, 0, 0});
        control->setOnTintColor(onTint);
        control->setOn(on);
        window->addSubview(control);
        const base::Bitmap picture = render::renderToBitmap(*window);
        const ui::Rect f = control->frame();
        // The track's left end is tinted when on and white when off; the thumb sits at the active end.
        EXPECT_EQ(at(picture, f.minX() + 6, f.midY()).near(Rgba::of(onTint), 4), on);
        EXPECT_EQ(at(picture, f.maxX() - 6, f.midY()).near(Rgba::of(onTint), 4), false);
        EXPECT_EQ(count(picture, f, near(onTint, 4)) > 200, on);
    }
}

class ThreeRows : public ui::TableViewDataSource {
public:
    int numberOfRows(ui::TableView&, int) override { return 3; }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, const ui::IndexPath& indexPath) override {
        auto cell = table.dequeueReusableCell("row");
        cell->textLabel()->setText("第 " + std::to_string(indexPath.row + 1) + " 行");
        cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
        return cell;
    }
};

TEST_F(RenderControlTest, TableCellsAreSeparatedByHairlines) {
    SKIP_WITHOUT_CJK_FONT();
    auto window = whiteWindow({320, 200});
    auto table = ui::TableView::create({0, 0, 320, 200});
    auto source = std::make_shared<ThreeRows>();
    table->registerCell("row", [](const std::string& id) { return ui::TableViewCell::create(ui::TableViewCellStyle::Default, id); });
    table->setDataSource(source);
    window->addSubview(table);
    const base::Bitmap picture = render::renderToBitmap(*window);
    const Rgba hairline{200, 199, 204, 255};
    for (double y : {44.0, 88.0, 132.0}) {
        EXPECT_TRUE(at(picture, 100, y - 0.25).near(hairline, 4)) << y << " " << at(picture, 100, y - 0.25);
        EXPECT_TRUE(at(picture, 5, y - 0.25).near({255, 255, 255, 255}, 2)) << y; // inset from the left edge
    }
    // Each row shows its text and its chevron.
    EXPECT_GT(count(picture, {15, 0, 100, 44}, isInk), 30);
    EXPECT_GT(count(picture, {290, 10, 30, 24}, near(ui::Color::fromRGB255(199, 199, 204), 10)), 10);
}

TEST_F(RenderControlTest, NavigationBarShowsTintAndTitle) {
    SKIP_WITHOUT_CJK_FONT();
    const ui::Color tint = *ui::Color::fromHex("#c62424");
    auto window = whiteWindow({320, 100});
    auto bar = ui::NavigationBar::create({0, 0, 320, 44});
    bar->setBarTintColor(tint);
    bar->setTitleColor(ui::Color::white());
    bar->setItems({std::make_shared<ui::NavigationItem>("购物车")});
    window->addSubview(bar);
    const base::Bitmap picture = render::renderToBitmap(*window);
    EXPECT_TRUE(at(picture, 5, 5).near(Rgba::of(tint), 3));
    // White title glyphs in the middle of the bar.
    EXPECT_GT(count(picture, {110, 0, 100, 44}, near(ui::Color::white(), 30)), 30);
    EXPECT_EQ(count(picture, {0, 0, 100, 44}, near(ui::Color::white(), 30)), 0);
}

TEST_F(RenderControlTest, TextFieldShowsPlaceholderUntilItHasText) {
    SKIP_WITHOUT_CJK_FONT();
    for (bool hasText : {false, true}) {
        auto window = whiteWindow({240, 50});
        auto field = ui::TextField::create({10, 10, 220, 30});
        field->setPlaceholder("请输入手机号");
        field->setTextColor(ui::Color::blue());
        if (hasText) field->setText("13800138000");
        window->addSubview(field);
        const base::Bitmap picture = render::renderToBitmap(*window);
        EXPECT_EQ(count(picture, field->frame(), near(ui::Color::placeholderGray(), 6)) > 20, !hasText);
        EXPECT_EQ(count(picture, field->frame(), near(ui::Color::blue(), 40)) > 20, hasText);
        EXPECT_EQ(count(picture, field->frame(), isInk, true), 0);
    }
}

TEST_F(RenderControlTest, SmallControlsDrawInTheirColours) {
    const ui::Color red = ui::Color::red();
    struct Case {
        const char* name;
        std::function<std::shared_ptr<ui::View>()> make;
        ui::Rect where;
        int minimum;
    };
    const Case cases[] = {
        {"page control current dot",
         [&] {
             auto pages = ui::PageControl::create({0, 0, 100, 37});
             pages->setNumberOfPages(3);
             pages->setCurrentPage(2);
             pages->setCurrentPageIndicatorTintColor(red);
             pages->setPageIndicatorTintColor(ui::Color::blue());
             return std::static_pointer_cast<ui::View>(pages);
         },
         {50, 0, 50, 37}, 20},
        {"spinning activity indicator",
         [&] {
             auto spinner = ui::ActivityIndicatorView::create(ui::ActivityIndicatorStyle::WhiteLarge);
             spinner->setColor(red);
             spinner->startAnimating();
             return std::static_pointer_cast<ui::View>(spinner);
         },
         {0, 0, 37, 37}, 20},
        {"stopped activity indicator",
         [&] {
             auto spinner = ui::ActivityIndicatorView::create(ui::ActivityIndicatorStyle::WhiteLarge);
             spinner->setColor(red);
             return std::static_pointer_cast<ui::View>(spinner);
         },
         {0, 0, 100, 100}, 0},
    };
    for (const auto& c : cases) {
        auto window = whiteWindow();
        window->addSubview(c.make());
        const base::Bitmap picture = render::renderToBitmap(*window);
        const int found = count(picture, c.where, near(red, 60));
        if (c.minimum == 0) {
            EXPECT_EQ(found, 0) << c.name;
        } else {
            EXPECT_GT(found, c.minimum) << c.name;
        }
    }
}

TEST_F(RenderControlTest, HudAndToastDrawDarkBoxesWithText) {
    SKIP_WITHOUT_CJK_FONT();
    auto root = showWhiteScreen();
    const ui::Size screen = ui::Screen::main().size();
    auto hud = ui::ProgressHud::showAddedTo(root->view(), false);
    hud->setLabelText("加载中");
    auto toast = ui::Toast::show(root->view(), "已加入购物车");
    root->view()->layoutIfNeeded();
    const base::Bitmap picture = render::renderScreen();
    const Rgba dark{51, 51, 51, 255}; // 80 % black over white
    const ui::Rect box = hud->convertRectTo(hud->boxFrame(), nullptr);
    EXPECT_NEAR(box.midX(), screen.width / 2, 1);
    EXPECT_TRUE(at(picture, box.minX() + 4, box.minY() + 12).near(dark, 3)) << at(picture, box.minX() + 4, box.minY() + 12);
    EXPECT_GT(count(picture, box, near(ui::Color::white(), 40)), 30); // spinner and label
    const ui::Rect toastFrame = toast->frame();
    EXPECT_GT(toastFrame.midY(), screen.height / 2);
    EXPECT_TRUE(at(picture, toastFrame.minX() + 4, toastFrame.midY()).near(dark, 3));
    EXPECT_GT(count(picture, toastFrame, near(ui::Color::white(), 40)), 30);
}

TEST_F(RenderControlTest, ButtonImageFollowsPressAndDisable) {
    struct Case {
        const char* name;
        std::function<void(ui::Button&)> state;
        Rgba expected;
    };
    const Case cases[] = {
        {"normal", [](ui::Button&) {}, {255, 0, 0, 255}},
        {"pressed darkens", [](ui::Button& b) { b.setHighlighted(true); }, {179, 0, 0, 255}},
        {"pressed without adjusting",
         [](ui::Button& b) {
             b.setAdjustsImageWhenHighlighted(false);
             b.setHighlighted(true);
         },
         {255, 0, 0, 255}},
        {"disabled fades", [](ui::Button& b) { b.setEnabled(false); }, {255, 128, 128, 255}},
    };
    for (const auto& c : cases) {
        auto window = whiteWindow({60, 60});
        auto button = ui::Button::create(ui::ButtonType::Custom, {0, 0, 60, 60});
        button->setImage(ui::Image::solid(ui::Color::red(), {20, 20}));
        c.state(*button);
        window->addSubview(button);
        const base::Bitmap picture = render::renderToBitmap(*window);
        EXPECT_TRUE(at(picture, 30, 30).near(c.expected, 3)) << c.name << " " << at(picture, 30, 30);
        EXPECT_TRUE(at(picture, 5, 5).near({255, 255, 255, 255}, 0)) << c.name; // the shade stays on the picture
    }
}

TEST_F(RenderControlTest, DeterminateHudShowsItsProgress) {
    auto root = showWhiteScreen();
    auto hud = ui::ProgressHud::showAddedTo(root->view(), false);
    hud->setMode(ui::ProgressHudMode::Determinate);
    hud->setProgress(0.25);
    const base::Bitmap picture = render::renderScreen();
    const ui::Rect box = hud->convertRectTo(hud->boxFrame(), nullptr);
    const double cx = box.midX();
    const double cy = box.minY() + hud->margin() + 18.5;
    // A quarter pie: filled up and to the right of the centre, empty in the other quarters.
    EXPECT_TRUE(at(picture, cx + 7, cy - 7).near({255, 255, 255, 255}, 3)) << at(picture, cx + 7, cy - 7);
    EXPECT_TRUE(at(picture, cx - 7, cy - 7).near({51, 51, 51, 255}, 3));
    EXPECT_TRUE(at(picture, cx + 7, cy + 7).near({51, 51, 51, 255}, 3));
}

} // namespace
} // namespace rendertest
