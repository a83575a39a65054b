// The settings table base: how each row kind of the kit's model is drawn, and what a tap on each does.

#include "tests/rewards/ProfileTestSupport.h"

#include "app/kit/TTSettingArrowItem.h"
#include "app/kit/TTSettingImageArrowItem.h"
#include "app/kit/TTSettingLabelArrowItem.h"
#include "app/kit/TTSettingLabelItem.h"
#include "app/kit/TTSettingSwitchItem.h"
#include "app/rewards/TTBaseSettingTableViewController.h"
#include "app/rewards/TTImageArrowCell.h"
#include "app/rewards/TTSettingCell.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextMetrics.h"

namespace profiletest {
namespace {

class PlainDestination : public ui::ViewController {
public:
    std::string typeName() const override { return "PlainDestination"; }
};

class SettingsTableTest : public ProfileScreenTest {
protected:
    std::shared_ptr<TTBaseSettingTableViewController> showTable(std::vector<std::shared_ptr<TTSettingItem>> items) {
        auto table = std::make_shared<TTBaseSettingTableViewController>();
        TTSettingGroup group;
        group.header = "头部";
        group.footer = "尾部";
        group.items = std::move(items);
        table->dataList.push_back(std::move(group));
        push(table);
        table->tableView()->reloadData();
        driver.runUntilIdle();
        return table;
    }
    std::shared_ptr<TTSettingCell> cellAt(TTBaseSettingTableViewController& table, int row) {
        return std::dynamic_pointer_cast<TTSettingCell>(table.tableView()->cellForRow(ui::IndexPath::forRow(row, 0)));
    }
    void tapRow(TTBaseSettingTableViewController& table, int row) {
        auto cell = cellAt(table, row);
        ASSERT_TRUE(cell);
        ASSERT_TRUE(driver.tap(cell)) << row;
        driver.runUntilIdle();
    }
};

TEST_F(SettingsTableTest, EachRowKindShowsItsAccessory) {
    base::UserDefaults::standard().setString("12M", "缓存");
    auto arrow = TTSettingArrowItem::itemWithIcon(std::string("mine_about_item"), "箭头", std::nullopt);
    auto toggle = TTSettingItem::itemWithIcon<TTSettingSwitchItem>(std::nullopt, "开关");
    auto label = TTSettingItem::itemWithIcon<TTSettingLabelItem>(std::nullopt, "缓存");
    auto picture = TTSettingImageArrowItem::itemWithIcon(std::nullopt, "头像", std::nullopt, std::nullopt);
    auto plain = TTSettingItem::itemWithIcon(std::string(""), "普通");
    auto table = showTable({arrow, toggle, label, picture, plain});

    EXPECT_EQ(table->titleForHeader(*table->tableView(), 0), "头部");
    EXPECT_EQ(table->titleForFooter(*table->tableView(), 0), "尾部");
    auto arrowCell = cellAt(*table, 0);
    EXPECT_EQ(arrowCell->accessoryType(), ui::TableViewCellAccessoryType::DisclosureIndicator);
    EXPECT_TRUE(arrowCell->imageView()->image()) << "an icon by its name";
    EXPECT_EQ(arrowCell->textLabel()->text(), "箭头");

    auto switchCell = cellAt(*table, 1);
    EXPECT_EQ(switchCell->accessoryView(), switchCell->switchView());
    EXPECT_EQ(switchCell->selectionStyle(), ui::TableViewCellSelectionStyle::None);

    // The label row's text comes from the user defaults under its title.
    auto labelCell = cellAt(*table, 2);
    EXPECT_EQ(labelCell->accessoryView(), labelCell->labelView());
    EXPECT_EQ(labelCell->labelView()->text(), "12M");
    EXPECT_EQ(labelCell->labelView()->frame().size, (ui::Size{100, 44}));
    EXPECT_EQ(labelCell->selectionStyle(), ui::TableViewCellSelectionStyle::Default);

    // An image row without an address shows the placeholder, round, inside the title label.
    auto pictureCell = cellAt(*table, 3);
    ASSERT_TRUE(pictureCell->rightImageView());
    EXPECT_EQ(pictureCell->rightImageView()->image(), ui::Image::named("default_user"));
    EXPECT_EQ(pictureCell->rightImageView()->superview(), pictureCell->textLabel());
    EXPECT_DOUBLE_EQ(pictureCell->rightImageView()->cornerRadius(), 15);
    EXPECT_DOUBLE_EQ(pictureCell->rightImageView()->frame().origin.x, pictureCell->frame().width() - 80);
    EXPECT_EQ(pictureCell->accessoryType(), ui::TableViewCellAccessoryType::DisclosureIndicator);

    auto plainCell = cellAt(*table, 4);
    EXPECT_FALSE(plainCell->imageView()->image()) << "an empty icon shows no image";
    EXPECT_FALSE(plainCell->accessoryView());
    EXPECT_EQ(plainCell->accessoryType(), ui::TableViewCellAccessoryType::None);
}

TEST_F(SettingsTableTest, LabelArrowRowsShowTheirDetailAndHintInRightDetailCells) {
    auto row = TTSettingLabelArrowItem::itemWithIcon(std::nullopt, "昵称", std::string("小林"), std::nullopt);
    row->showTextLabelHintImage = true;
    row->textLabelHintImageName = "glass_red_check";
    auto cell = TTSettingCell::create(ui::TableViewCellStyle::Value1, TTSettingCell::kLabelArrowReuseIdentifier);
    cell->setItem(row);
    EXPECT_EQ(cell->detailTextLabel()->text(), "小林");
    EXPECT_DOUBLE_EQ(cell->detailTextLabel()->font().pointSize(), 13);
    ASSERT_TRUE(cell->hintImageView());
    EXPECT_EQ(cell->hintImageView()->superview(), cell->textLabel());
    const double titleWidth = ui::TextMetrics::size("昵称", cell->textLabel()->font()).width;
    EXPECT_EQ(cell->hintImageView()->frame(), (ui::Rect{titleWidth - 4, 0, 7, 7}));

    // The cell given another row shows none of the first row's extras.
    cell->setItem(TTSettingArrowItem::itemWithIcon(std::nullopt, "关于", std::nullopt));
    EXPECT_FALSE(cell->hintImageView());
    EXPECT_EQ(cell->detailTextLabel()->text(), "");
    // A default-style cell has no detail text to show.
    auto plain = TTSettingCell::create(ui::TableViewCellStyle::Default, "cell");
    plain->setItem(row);
    EXPECT_FALSE(plain->detailTextLabel());
}

TEST_F(SettingsTableTest, TapsRunTheBlockOrOpenArrowDestinationsOnly) {
    int options = 0;
    auto both = TTSettingArrowItem::itemWithIcon(std::nullopt, "两者", TTViewControllerClass::of<PlainDestination>("PlainDestination"));
    both->option = [&options] { ++options; };
    auto nowhere = TTSettingArrowItem::itemWithIcon(std::nullopt, "无处", std::nullopt);
    auto plainArrow = TTSettingArrowItem::itemWithIcon(
        std::nullopt, "去看看", TTViewControllerClass::of<PlainDestination>("PlainDestination"), std::string(""));
    auto labelArrow = TTSettingLabelArrowItem::itemWithIcon(
        std::nullopt, "标签", std::string("x"), TTViewControllerClass::of<PlainDestination>("PlainDestination"));
    auto table = showTable({both, nowhere, plainArrow, labelArrow});

    tapRow(*table, 0);
    EXPECT_EQ(options, 1);
    EXPECT_EQ(top(), table) << "the block alone runs";
    tapRow(*table, 1);
    EXPECT_EQ(top(), table);
    EXPECT_FALSE(table->tableView()->indexPathForSelectedRow()) << "rows are deselected";
    tapRow(*table, 3);
    EXPECT_EQ(top(), table) << "the base table follows arrow rows only";

    tapRow(*table, 2);
    auto opened = std::dynamic_pointer_cast<PlainDestination>(top());
    ASSERT_TRUE(opened) << "an empty storyboard name makes the class plainly";
    EXPECT_EQ(opened->title(), "去看看");
}

TEST_F(SettingsTableTest, ImageArrowCellLoadsItsPictureOverThePlaceholderAndIsRound) {
    const auto png = ui::Image::solid(ui::Color::fromRGB255(10, 120, 200), {40, 40}, 1.0)->pngData();
    ASSERT_TRUE(png);
    server().onExternal("/avatar.png", [picture = *png](const testing::RecordedRequest&) {
        return testing::ShopServer::raw(picture, "image/png");
    });
    auto cell = TTImageArrowCell::cellFromNib();
    cell->setFrame({0, 100, 375, 75});
    app->window()->addSubview(cell);
    cell->setItem(TTSettingImageArrowItem::itemWithIcon(std::nullopt, "头像", server().rootUrl() + "/avatar.png",
                                                        std::nullopt));
    auto picture = cell->rImageView.lock();
    ASSERT_TRUE(picture);
    EXPECT_EQ(cell->label.lock()->text(), "头像");
    EXPECT_EQ(picture->image(), ui::Image::named(TTImageArrowCell::kPlaceholderImage));
    ASSERT_TRUE(until([&] { return picture->image() && picture->image()->size().width == 40; }));
    cell->layoutSubviews();
    EXPECT_DOUBLE_EQ(picture->cornerRadius(), picture->frame().height() / 2);
    EXPECT_TRUE(picture->clipsToBounds());
}

} // namespace
} // namespace profiletest
