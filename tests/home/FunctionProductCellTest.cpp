// The product grid cell shared by the function pages and the mall, its sold-out overlay, and the function page's
// records read from replies and archived.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/api/records/KVRPDHDetailDataModel.h"
#include "app/api/records/KVRPDHProductModel.h"
#include "app/home/KVRPDHDetailProductCell.h"
#include "app/home/KVRStockOutView.h"
#include "platform/base/Coder.h"
#include "platform/testing/UiDriver.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

// Another product kind that fills the cell through the same display interface, as the mall's products do.
class OtherShopProduct : public KVRProductCellDisplay {
public:
    std::int64_t displayProductID() const override { return 7; }
    std::optional<std::string> displayImageURL() const override { return std::nullopt; }
    std::optional<std::string> displayName() const override { return name; }
    std::optional<std::string> displayMaterial() const override { return material; }
    std::optional<std::string> displayGlassLenss() const override { return lens; }
    std::optional<std::string> displayPrice() const override { return price; }
    std::int64_t displaySales() const override { return sales; }
    std::optional<std::int64_t> displayInventory() const override { return inventory; }

    // Only the display values the cell can draw are settable. The optionals start empty, so an
    // unset inventory means an unknown stock, while sales is a plain number and has no way to say
    // missing.
    std::optional<std::string> name, material, lens, price;
    std::int64_t sales = 0;
    std::optional<std::int64_t> inventory;
};

// Gives each test its own driver and a helper for a laid-out cell. gtest builds a new fixture per
// test, so no cell or product carries over from one test to the next.
class FunctionProductCellTest : public ::testing::Test {
protected:
    // Lays the cell out by hand, because nothing here puts it in a window or a grid that would do
    // so. Without the pass the frame checks could read subviews that have no size yet. At 160 wide
    // the content ends at 221, inside the 223 points of height.
    std::shared_ptr<KVRPDHDetailProductCell> makeCell() {
        auto cell = std::make_shared<KVRPDHDetailProductCell>(ui::Rect{0, 0, 160, 223});
        cell->layoutSubviews();
        return cell;
    }
    testing::UiDriver driver;
};

// Runs all the replies through one cell, so each row checks its own texts and also that nothing of
// the previous product stays behind.
TEST_F(FunctionProductCellTest, ShowsPriceSalesAndSoldOutFromTheReply) {
    // One reply fragment with the texts and the overlay state it has to produce. The product is
    // kept as JSON so that each case passes through the record's parsing as well as the cell's
    // drawing.
    struct Case {
        const char* name;
        base::Json product;
        std::string price;
        std::string sales;
        bool soldOut;
    };
    // A price keeps up to two decimals and shows at least one: 128 becomes ¥128.0 and 99.95 stays
    // as it is. A missing, unreadable or wrongly typed price shows as ¥0.0. Only a stock of
    // exactly zero, as number or text, counts as sold out; -2, null and words do not.
    const std::vector<Case> cases = {
        {"fen digit kept", {{"product_price", "99.95"}, {"product_sales", 12}, {"inventory", 3}}, "¥99.95", "12", false},
        {"whole price", {{"product_price", 128}, {"product_sales", "40"}}, "¥128.0", "40", false},
        {"five fen", {{"product_price", "0.05"}}, "¥0.05", "0", false},
        {"one decimal", {{"product_price", "59.9"}}, "¥59.9", "0", false},
        {"missing price", {{"product_sales", 0}}, "¥0.0", "0", false},
        {"unreadable price", {{"product_price", "免费"}}, "¥0.0", "0", false},
        {"price of the wrong kind", {{"product_price", base::Json::array({1})}}, "¥0.0", "0", false},
        {"no stock", {{"product_price", "10"}, {"inventory", 0}}, "¥10.0", "0", true},
        {"negative stock", {{"product_price", "10"}, {"inventory", "-2"}}, "¥10.0", "0", false},
        {"stock as text", {{"product_price", "10"}, {"inventory", "0"}}, "¥10.0", "0", true},
        {"stock unknown", {{"product_price", "10"}, {"inventory", nullptr}}, "¥10.0", "0", false},
        {"stock not a count", {{"product_price", "10"}, {"inventory", "很多"}}, "¥10.0", "0", false},
    };
    // Made once, outside the loop, on purpose. The order of the cases matters too: "negative
    // stock" follows "no stock", so the overlay has to go away again, and "stock unknown" follows
    // "stock as text" for the same reason.
    auto cell = makeCell();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is const, so the name is added to a copy. Every case then has the same title
        // to expect.
        base::Json product = c.product;
        product["product_name"] = "圆框";
        cell->setProduct(KVRPDHProductModel::productWithDict(product));
        EXPECT_EQ(cell->priceLable()->text(), c.price);
        EXPECT_EQ(cell->salesLable()->text(), c.sales);
        EXPECT_EQ(cell->tittleLable()->text(), "圆框");
        EXPECT_EQ(cell->showsStockOut(), c.soldOut) << "a reused cell follows its latest product";
        if (c.soldOut) {
            // Checked only for sold-out products, as the overlay's frame is of no interest while
            // it is not shown.
            EXPECT_EQ(cell->stockView()->frame(), cell->imageView()->frame()) << "the overlay covers the picture";
        }
    }
}

// Fills one cell from a parsed record and another from an unrelated class with the same values,
// then compares them label by label. The cell may therefore rely only on the display interface and
// not on the record type behind it.
TEST_F(FunctionProductCellTest, EveryProductKindDrawsTheSame) {
    auto model = KVRPDHProductModel::productWithDict({{"product_id", 7},
                                                      {"product_name", "飞行员"},
                                                      {"product_material", "金属"},
                                                      {"glass_lenss", "偏光镜片"},
                                                      {"product_price", "259.5"},
                                                      {"product_sales", 421},
                                                      {"inventory", 0}});
    // Filled field by field with no parsing. Its values must equal those of the record above, or
    // the comparison below fails for a reason that has nothing to do with the cell.
    auto other = std::make_shared<OtherShopProduct>();
    other->name = "飞行员";
    other->material = "金属";
    other->lens = "偏光镜片";
    other->price = "259.5";
    other->sales = 421;
    other->inventory = 0;

    auto first = makeCell();
    auto second = makeCell();
    first->setProduct(model);
    second->setProduct(other);
    // Walks the label accessors as pointers to member functions. The list deduces one common type,
    // so an accessor with a different signature would not compile here and needs a check of its
    // own.
    for (auto label : {&KVRPDHDetailProductCell::tittleLable, &KVRPDHDetailProductCell::materialLable,
                       &KVRPDHDetailProductCell::glassLenssLable, &KVRPDHDetailProductCell::priceLable,
                       &KVRPDHDetailProductCell::salesLable}) {
        EXPECT_EQ(((*first).*label)()->text(), ((*second).*label)()->text());
        EXPECT_EQ(((*first).*label)()->frame(), ((*second).*label)()->frame());
    }
    // The loop proves only that the two cells agree, which two blank cells would do as well. These
    // lines pin the actual price text and the overlay.
    EXPECT_EQ(first->priceLable()->text(), "¥259.5");
    EXPECT_TRUE(first->showsStockOut());
    EXPECT_TRUE(second->showsStockOut());

    // A grid hands out cells before giving them their size: the overlay's texts still span the picture.
    auto late = std::make_shared<KVRPDHDetailProductCell>();
    // The order is the point here: the product arrives while the cell still has its default frame,
    // and the size and the layout pass follow. The overlay's labels must take their width from
    // that later pass.
    late->setProduct(model);
    late->setFrame({0, 0, 160, 223});
    late->layoutSubviews();
    ASSERT_TRUE(late->showsStockOut());
    EXPECT_DOUBLE_EQ(late->stockView()->stockOutHintLabel()->frame().size.width, 160);
    EXPECT_DOUBLE_EQ(late->stockView()->waitingWonderfulLabel()->frame().size.width, 160);

    // The layout of a 160-point cell: picture square, texts under it, W + 61 points in all.
    EXPECT_EQ(first->imageView()->frame(), (ui::Rect{0, 0, 160, 160}));
    // The title starts one point below the 160-point picture and has a margin of 10 on both sides,
    // which leaves 160 - 20 = 140 for the text.
    EXPECT_EQ(first->tittleLable()->frame(), (ui::Rect{10, 161, 140, 20}));
    const auto price = first->priceLable()->frame();
    EXPECT_DOUBLE_EQ(price.origin.y + price.size.height, 160 + 61);
}

// Creates the overlay at 200 x 200 and then resizes it to 120 x 300. The labels keep the 200-point
// width of creation and only their position follows the new size.
TEST_F(FunctionProductCellTest, StockOutOverlayKeepsItsLabelWidthsAndCentresThem) {
    auto overlay = KVRStockOutView::create({0, 0, 200, 200});
    EXPECT_EQ(overlay->stockOutHintLabel()->text(), "[已售罄]");
    EXPECT_EQ(overlay->waitingWonderfulLabel()->text(), "更多精彩 敬请期待");
    overlay->setFrame({10, 20, 120, 300});
    const auto hint = overlay->stockOutHintLabel()->frame();
    EXPECT_DOUBLE_EQ(hint.size.width, 200);
    // Frames are relative to the overlay, so its origin of 10, 20 plays no part and the centre is
    // 120 / 2 = 60 and 300 / 2 = 150. The 200-point label therefore starts at x = -40 and hangs
    // over both sides.
    EXPECT_DOUBLE_EQ(hint.origin.x + hint.size.width / 2, 60);
    EXPECT_DOUBLE_EQ(hint.origin.y + hint.size.height / 2, 150);
    // The other two views are placed from the hint: the second text begins where the hint ends,
    // and the cup picture ends where the hint begins. Moving the hint moves all three.
    const auto waiting = overlay->waitingWonderfulLabel()->frame();
    EXPECT_DOUBLE_EQ(waiting.size.width, 200);
    EXPECT_DOUBLE_EQ(waiting.origin.y, hint.origin.y + hint.size.height);
    const auto cup = overlay->coffeeImageView()->frame();
    EXPECT_DOUBLE_EQ(cup.origin.y + cup.size.height, hint.origin.y);
    EXPECT_DOUBLE_EQ(cup.origin.x + cup.size.width / 2, 60);
}

TEST(FunctionPageRecordTest, ReadsTheReplyAndSkipsEntriesOfTheWrongKind) {
    // Four entries of which two are objects. The text and the null between them are dropped and
    // the rest close up, so the fourth entry becomes product 1.
    const base::Json data = {{"function_image", "http://img/f.png"},
                             {"function_product",
                              {{{"product_id", 12}, {"product_price", "59"}, {"product_sales", 3}},
                               "not a product",
                               nullptr,
                               {{"product_id", "13"}, {"product_price", 88.8}, {"glass_lenss", "1.56"}}}}};
    auto page = KVRPDHDetailDataModel::modelWithDict(data);
    // Asserted rather than expected, because the lines below dereference products 0 and 1.
    ASSERT_EQ(page->productCount(), 2u);
    EXPECT_EQ(page->functionImage, "http://img/f.png");
    EXPECT_EQ(page->productAt(0)->ID, 12);
    EXPECT_EQ(page->productAt(0)->price, "59");
    EXPECT_EQ(page->productAt(0)->sales, 3);
    // The id came as the text "13" and the price as the number 88.8. The record turns ids into
    // numbers and prices into text, and leaves the currency sign to the cell.
    EXPECT_EQ(page->productAt(1)->ID, 13);
    EXPECT_EQ(page->productAt(1)->price, "88.8");
    // An index past the end gives null instead of failing, so a caller has to check the result
    // before using it.
    EXPECT_EQ(page->productAt(2), nullptr);

    EXPECT_EQ(KVRPDHDetailDataModel::modelWithDict({{"function_image", "x"}})->productCount(), 0u);
    // The text "[]" is not a list. The product list then stays unset, which is not the same as
    // being empty, and productCount still has to cope with an unset list, as the line before
    // shows.
    EXPECT_FALSE(KVRPDHDetailDataModel::modelWithDict({{"function_product", "[]"}})->functionProducts);
    EXPECT_FALSE(KVRPDHDetailDataModel::modelWithDict({{"function_image", 5}})->functionImage);
    EXPECT_EQ(KVRPDHDetailDataModel::modelWithDict(base::Json::array())->productCount(), 0u);

    // Archived and read back, every field survives, a missing stock count stays missing.
    const auto restored = base::Coder::unarchive<KVRPDHDetailDataModel>(base::Coder::archivedData(*page));
    ASSERT_TRUE(restored);
    ASSERT_EQ(restored->productCount(), 2u);
    EXPECT_EQ(restored->functionImage, page->functionImage);
    EXPECT_EQ(restored->productAt(1)->glass_lenss, "1.56");
    EXPECT_EQ(restored->productAt(0)->sales, 3);
    // An archive that wrote a missing count as 0 would make the product look sold out after a
    // restart, since zero stock is what brings up the overlay.
    EXPECT_FALSE(restored->productAt(0)->inventory);
}

} // namespace
