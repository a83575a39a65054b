// The mall's product records and the cells that show them: the grid cell fed with mall products, the two older
// mall cells and the opener of a new mall.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/api/APIClient.h"
#include "app/api/records/KVRMallProductModel.h"
#include "app/api/records/KVRPDHProductModel.h"
#include "app/api/records/KVRProduct.h"
#include "app/home/KVRPDHDetailProductCell.h"
#include "app/home/KVRStockOutView.h"
#include "app/mall/KVRMallCell.h"
#include "app/mall/KVRMallGoodsCollectionCell.h"
#include "app/mall/KVRMallProductCell.h"
#include "app/mall/KVRMallViewController.h"
#include "app/mall/TTMallObject.h"
#include "platform/base/Coder.h"
#include "platform/testing/ShopServer.h"
#include "platform/testing/UiDriver.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "tests/kit/KitTestApp.h"

namespace {

TEST(MallProductModelTest, ReadsTheMallKeysWithTheirRenamesAndArchivesUnderFieldNames) {
    const base::Json dict = {{"product_id", "12345"}, {"image_url", "http://127.0.0.1/p.png"}, {"name", "圆框"},
                             {"price", 99.95},       {"product_material", "板材"},           {"glass_lenss", "1.56"},
                             {"sales_month", "1234"}, {"inventory", 0},                      {"delivery_fee", 8}};
    auto product = KVRMallProductModel::productWithDict(dict);
    EXPECT_EQ(product->ID, 12345);
    EXPECT_EQ(product->price, std::optional<std::string>("99.95"));
    EXPECT_EQ(product->material, std::optional<std::string>("板材"));
    EXPECT_EQ(product->sales, 1234);
    EXPECT_EQ(product->inventory, std::optional<std::int64_t>(0));
    EXPECT_EQ(product->delivery_fee, std::optional<std::string>("8"));
    EXPECT_EQ(product->keyValues().at("sales"), 1234);

    const auto restored = base::Coder::unarchive<KVRMallProductModel>(base::Coder::archivedData(*product));
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->keyValues(), product->keyValues());

    // The function page's keys are not the mall's; wrong kinds and other values read as missing.
    auto other = KVRMallProductModel::productWithDict(
        {{"product_name", "x"}, {"product_sales", 3}, {"name", base::Json::array()}, {"inventory", "many"}});
    EXPECT_FALSE(other->name);
    EXPECT_EQ(other->sales, 0);
    EXPECT_FALSE(other->inventory);
    EXPECT_EQ(KVRMallProductModel::productWithDict(base::Json("x"))->keyValues(),
              (base::Json{{"ID", 0}, {"sales", 0}}));
}

// With the loopback shop, so that a mall the opener pushes asks only 127.0.0.1.
class MallCellsTest : public ::testing::Test {
protected:
    void SetUp() override { APIClient::resetForTesting(); }
    void TearDown() override { APIClient::resetForTesting(); }

    testing::UiDriver driver{[] {
        testing::UiDriver::Options options;
        options.startShopServer = true;
        options.screenSize = {320, 568};
        return options;
    }()};
};

TEST_F(MallCellsTest, MallAndFunctionProductsWithTheSameValuesDrawTheSame) {
    auto mallProduct = KVRMallProductModel::productWithDict({{"product_id", 1}, {"name", "方框"}, {"price", "99.95"},
                                                             {"product_material", "纯钛"}, {"glass_lenss", "防蓝光"},
                                                             {"sales_month", 0}, {"image_url", ""}});
    auto functionProduct = KVRPDHProductModel::productWithDict(
        {{"product_id", 1}, {"product_name", "方框"}, {"product_price", "99.95"}, {"product_material", "纯钛"},
         {"glass_lenss", "防蓝光"}, {"product_sales", 0}, {"image_url", ""}});
    auto mallCell = std::make_shared<KVRMallProductCell>(ui::Rect{0, 0, 158, 221});
    auto functionCell = std::make_shared<KVRPDHDetailProductCell>(ui::Rect{0, 0, 158, 221});
    mallCell->setProduct(mallProduct);
    functionCell->setProduct(functionProduct);
    for (auto label : {&KVRPDHDetailProductCell::tittleLable, &KVRPDHDetailProductCell::materialLable,
                       &KVRPDHDetailProductCell::glassLenssLable, &KVRPDHDetailProductCell::priceLable,
                       &KVRPDHDetailProductCell::salesLable}) {
        EXPECT_EQ(((*mallCell).*label)()->text(), ((*functionCell).*label)()->text());
        EXPECT_EQ(((*mallCell).*label)()->frame(), ((*functionCell).*label)()->frame());
    }
    EXPECT_EQ(mallCell->priceLable()->text(), "¥99.95");
    EXPECT_EQ(mallCell->salesLable()->text(), "0");
    EXPECT_EQ(mallCell->product(), mallProduct);
}

std::shared_ptr<KVRProduct> oldMallProduct(float price, std::int64_t sales, std::int64_t inventory) {
    auto product = std::make_shared<KVRProduct>();
    product->name = "飞行员太阳镜";
    product->price = price;
    product->salesMonth = sales;
    product->productMaterial = "金属";
    product->glassLenss = "偏光镜片";
    product->inventory = inventory;
    return product;
}

TEST_F(MallCellsTest, OldMallCellsShowPriceSalesMaterialAndTheSoldOutOverlay) {
    struct Case {
        float price;
        std::string priceText;
    };
    const Case cases[] = {{99, "99.0"}, {99.95f, "99.95"}, {128.5f, "128.5"}, {0, "0.0"}};
    for (const auto& c : cases) {
        KVRMallCell cell({0, 0, 160, 230});
        cell.setProduct(oldMallProduct(c.price, 1234, 3));
        EXPECT_EQ(cell.goodsPriceLabel()->text(), c.priceText);
        KVRMallGoodsCollectionCell goods({0, 0, 160, 230});
        goods.setProduct(oldMallProduct(c.price, 1234, 3));
        EXPECT_EQ(goods.goodsPriceLabel()->text(), c.priceText);
        EXPECT_EQ(goods.goodsWearNumerLabel()->text(), "月销量:1234");
    }

    KVRMallCell cell({0, 0, 160, 230});
    cell.layoutSubviews();
    cell.setProduct(oldMallProduct(99, 1234, 0));
    EXPECT_EQ(cell.goodsSalesNumerLabel()->text(), "月销量:1234");
    EXPECT_EQ(cell.goodsMaterialLabel()->text(), "金属 偏光镜片");
    EXPECT_EQ(cell.goodsNameLabel()->text(), "飞行员太阳镜");
    auto overlay = cell.stockView();
    ASSERT_TRUE(overlay);
    EXPECT_FALSE(overlay->isHidden());
    EXPECT_EQ(overlay->superview(), cell.mallImageView()->superview());
    EXPECT_EQ(overlay->frame(), cell.mallImageView()->frame());
    const auto& siblings = overlay->superview()->subviews();
    const auto picture = std::find(siblings.begin(), siblings.end(), cell.mallImageView());
    ASSERT_NE(picture, siblings.end());
    EXPECT_EQ(*(picture + 1), overlay) << "just above the picture";
    cell.setProduct(oldMallProduct(99, 1234, 5));
    EXPECT_TRUE(overlay->isHidden());
    cell.setProduct(oldMallProduct(99, 1234, -2));
    EXPECT_FALSE(overlay->isHidden());
    // The overlay follows the picture on every layout pass.
    cell.setFrame({0, 0, 200, 280});
    cell.layoutSubviews();
    EXPECT_EQ(overlay->frame(), cell.mallImageView()->frame());
    EXPECT_EQ(overlay->frame().width(), 200);
}

TEST_F(MallCellsTest, SelectionMarkShowsOnlyForYesWithTheLastChosenImage) {
    KVRMallGoodsCollectionCell cell({0, 0, 160, 230});
    auto mark = cell.goodsSelectedImageView();
    EXPECT_TRUE(mark->isHidden());
    cell.setCanSelected(true);
    EXPECT_FALSE(mark->isHidden());
    cell.showSelectedImage();
    EXPECT_EQ(mark->image(), ui::Image::named(KVRMallGoodsCollectionCell::kSelectedImage));
    cell.setCanSelected(false);
    EXPECT_TRUE(mark->isHidden());
    cell.setCanSelected(std::nullopt);
    EXPECT_TRUE(mark->isHidden());
    cell.showUnselectedImage();
    cell.setCanSelected(true);
    EXPECT_EQ(mark->image(), ui::Image::named(KVRMallGoodsCollectionCell::kUnselectedImage));
    // A product without a picture keeps the placeholder.
    cell.setProduct(oldMallProduct(1, 1, 1));
    EXPECT_EQ(cell.goodsImageView()->image(), ui::Image::named(KVRMallGoodsCollectionCell::kPlaceholderImage));
}

TEST_F(MallCellsTest, OpenerIsOneInstanceAndPushesANewMallOnlyOntoAStack) {
    EXPECT_EQ(&TTMallObject::sharedMallObject(), &TTMallObject::sharedMallObject());
    auto root = std::make_shared<ui::ViewController>();
    auto app = KitTestApp::launch(driver, root);
    bool called = false;
    TTMallObject::sharedMallObject().goMallViewController(root, [&](const std::vector<std::int64_t>&) { called = true; });
    driver.advance(1);
    EXPECT_TRUE(driver.runUntilRepliesHandled());
    EXPECT_EQ(driver.server()->requestsTo("version_three/product_mall_filter/list").size(), 1u);
    auto mall = std::dynamic_pointer_cast<KVRMallViewController>(app->navigation()->topViewController());
    ASSERT_TRUE(mall);
    EXPECT_TRUE(mall->hidesBottomBarWhenPushed());
    EXPECT_FALSE(called);

    auto loose = std::make_shared<ui::ViewController>();
    TTMallObject::sharedMallObject().goMallViewController(loose, nullptr);
    TTMallObject::sharedMallObject().goMallViewController(nullptr, nullptr);
    driver.advance(1);
    EXPECT_EQ(app->navigation()->viewControllers().size(), 2u);
}

} // namespace
