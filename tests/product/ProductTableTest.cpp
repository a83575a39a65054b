#include <nlohmann/json.hpp>

#include "app/product/KVRDetailView.h"
#include "app/product/KVRMerchandizeDetailView.h"
#include "app/product/detailCell.h"
#include "app/product/detailCommentView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "tests/product/PageViewTestApp.h"

namespace {

using Json = base::Json;

const std::string kFitting = KVRDetailView::kFittingPropertyName;

Json glassesProduct() {
    return Json{
        {"name", "钛架近视眼镜"},
        {"price", 199},
        {"activity_id", 0},
        {"delivery_fee", 0},
        {"default_color_id", "1"},
        {"default_color_name", "黑色"},
        {"default_lens_name", "1.56 非球面"},
        {"images",
         Json::array({Json{{"corlor_id", "1"}, {"url", "http://127.0.0.1:1/black-1.png"}},
                      Json{{"corlor_id", "2"}, {"url", "http://127.0.0.1:1/red-1.png"}},
                      Json{{"corlor_id", "1"}, {"url", "http://127.0.0.1:1/black-2.png"}},
                      Json{{"corlor_id", "1"}}, // no picture to show
                      Json{{"corlor_id", "11"}, {"url", "http://127.0.0.1:1/other.png"}}})},
        {"property", Json::array({Json{{"name", "材质"}, {"value", "钛"}},
                                  Json{{"name", kFitting}, {"value", "可配光学镜片"}}})},
        {"guarantee", Json::array({"正品保证", "七天退换"})},
        {"comments", Json{{"total_count", 12}, {"tag", Json::array({"做工好"})}}},
    };
}

std::shared_ptr<detailCell> rowCell(KVRDetailView& table, int section, int row) {
    return std::dynamic_pointer_cast<detailCell>(table.cellForRow(table, ui::IndexPath::forRow(row, section)));
}

class RecordingDelegate : public KVRDetailViewScrollDelegate, public KVRDetailDidSelectDelegate {
public:
    void detailViewDragingFromBottomToTop() override { ++pulls; }
    void detailViewDidSelectDelegateIndex(std::int64_t index) override { taps.push_back(index); }
    int pulls = 0;
    std::vector<std::int64_t> taps;
};

class ProductTableTest : public PageViewTest {
protected:
    void SetUp() override {
        PageViewTest::SetUp();
        table = KVRDetailView::create();
        table->setDelegates(delegate);
        table->setDidSelectDelegate(delegate);
        show(table);
    }
    std::shared_ptr<KVRDetailView> table;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(ProductTableTest, BeforeAnyProductTheTableShowsEmptyTextsAndThePrescriptionPrompt) {
    EXPECT_EQ(table->frame(), (ui::Rect{0, 0, 375, 667 - 113}));
    EXPECT_TRUE(table->headTop()->imageURLs().empty());
    EXPECT_FALSE(table->getImageUrlArray());
    EXPECT_EQ(table->tittleLable()->text(), "");
    EXPECT_EQ(table->price()->text(), "¥: ");
    EXPECT_EQ(table->numberOfSections(*table), 2);
    EXPECT_EQ(table->numberOfRows(*table, 0), 3);
    EXPECT_EQ(table->numberOfRows(*table, 1), 1);
    EXPECT_EQ(rowCell(*table, 0, 0)->nameLable()->text(), "“”");
    EXPECT_TRUE(rowCell(*table, 0, 2)->noOptometryLable()) << "no prescription shows the add-one prompt";
    EXPECT_FALSE(table->whetherCanMatchTheOpticalLenses());
}

TEST_F(ProductTableTest, TheFirstFittingEntryDecidesWhetherLensesFitAndWhetherTheLensRowTakesTaps) {
    struct Case {
        const char* name;
        Json property;
        bool fittable;
    };
    const Case cases[] = {
        {"allowed", Json::array({Json{{"name", kFitting}, {"value", "可配光学镜片"}}}), true},
        {"first entry refuses, a later one allows",
         Json::array({Json{{"name", "材质"}, {"value", "可配光学镜片"}}, Json{{"name", kFitting}, {"value", "不可配"}},
                      Json{{"name", kFitting}, {"value", "可配光学镜片"}}}),
         false},
        {"no such entry", Json::array({Json{{"name", "材质"}, {"value", "钛"}}}), false},
        {"entry without value", Json::array({Json{{"name", kFitting}}}), false},
        {"not a list", Json{{"name", kFitting}}, false},
        {"null", Json(), false},
    };
    for (const auto& c : cases) {
        Json product = glassesProduct();
        product["property"] = c.property;
        table->detailViewReloadData(product);
        delegate->taps.clear();
        EXPECT_EQ(table->whetherCanMatchTheOpticalLenses(), c.fittable) << c.name;
        for (int row = 0; row < 3; ++row) table->userTapRow(ui::IndexPath::forRow(row, 0));
        table->userTapRow(ui::IndexPath::forRow(0, 1));
        const std::vector<std::int64_t> expected =
            c.fittable ? std::vector<std::int64_t>{0, 1, 2} : std::vector<std::int64_t>{0, 2};
        EXPECT_EQ(delegate->taps, expected) << c.name;
        auto lensRow = rowCell(*table, 0, 1);
        EXPECT_EQ(lensRow->leftLable()->text(), c.fittable ? "已选择" : "此款眼镜不可配近视镜片") << c.name;
    }
}

TEST_F(ProductTableTest, TheCarouselShowsOnlyThePicturesOfTheChosenColour) {
    table->detailViewReloadData(glassesProduct());
    const std::vector<std::string> black{"http://127.0.0.1:1/black-1.png", "http://127.0.0.1:1/black-2.png"};
    EXPECT_EQ(table->getImageUrlArray(), black);
    EXPECT_EQ(table->headTop()->imageURLs(), black);

    table->setDefaultColorId("2");
    EXPECT_EQ(table->headTop()->imageURLs(), std::vector<std::string>{"http://127.0.0.1:1/red-1.png"});

    table->setDefaultColorId("3");
    EXPECT_TRUE(table->headTop()->imageURLs().empty()) << "a colour without pictures shows the placeholder";
    EXPECT_TRUE(table->headTop()->imageViewAtIndex(0)) << "the placeholder page";

    Json product = glassesProduct();
    product.erase("default_color_id");
    table->detailViewReloadData(product);
    EXPECT_FALSE(table->defaultColorId());
    EXPECT_TRUE(table->headTop()->imageURLs().empty());
    product["images"] = "not a list";
    table->detailViewReloadData(product);
    EXPECT_EQ(table->getImageUrlArray(), std::vector<std::string>{});
}

TEST_F(ProductTableTest, ActivityProductsShowTheDiscountPriceBigAndTheRegularPriceStruck) {
    struct Case {
        const char* name;
        Json activityId;
        Json discount;
        std::string bigPrice;
        bool discountShown;
        std::string badge;
    };
    const Case cases[] = {
        {"no activity", 0, Json{{"discount_desc", "限时"}, {"discount_price", 99}}, "¥: 199.0", false, ""},
        // 99.55 read in single precision is 99.5500030…, which rounds up.
        {"activity 7", 7, Json{{"discount_desc", "限时特惠"}, {"discount_price", 99.55}}, "¥: 99.6", true, "限时特惠"},
        {"activity as text", "7", Json{{"discount_desc", "限时"}, {"discount_price", "88"}}, "¥: 88.0", true, "限时"},
        {"activity without discount", 7, Json(), "¥: 0.0", true, ""},
        {"no activity key", Json(), Json(), "¥: 199.0", false, ""},
    };
    for (const auto& c : cases) {
        Json product = glassesProduct();
        if (c.activityId.is_null()) product.erase("activity_id");
        else product["activity_id"] = c.activityId;
        product["discount"] = c.discount;
        table->detailViewReloadData(product);
        EXPECT_EQ(table->price()->text(), c.bigPrice) << c.name;
        EXPECT_EQ(table->discountPrice()->isHidden(), !c.discountShown) << c.name;
        EXPECT_EQ(table->discountLine()->isHidden(), !c.discountShown) << c.name;
        EXPECT_EQ(table->discountDesc()->isHidden(), !c.discountShown) << c.name;
        if (c.discountShown) {
            EXPECT_EQ(table->discountPrice()->text(), "¥: 199.0") << c.name;
            EXPECT_EQ(table->discountDesc()->text(), c.badge) << c.name << ": no null marker for a missing text";
        }
        EXPECT_EQ(table->deliveryFee()->text(), "运费：¥0.0") << c.name;
    }
    EXPECT_EQ(table->tittleLable()->text(), "钛架近视眼镜");
}

TEST_F(ProductTableTest, ReloadTakesTheDefaultNamesButKeepsThePrescription) {
    table->setDefaultOptometryName(std::string("张三的验光单"));
    table->detailViewReloadData(glassesProduct());
    EXPECT_EQ(rowCell(*table, 0, 0)->nameLable()->text(), "“黑色”");
    EXPECT_EQ(rowCell(*table, 0, 1)->nameLable()->text(), "“1.56 非球面”");
    EXPECT_EQ(rowCell(*table, 0, 2)->nameLable()->text(), "“张三的验光单”");
    EXPECT_EQ(table->defaultOptometryName(), "张三的验光单");

    Json product = glassesProduct();
    product.erase("default_color_name");
    product["default_lens_name"] = nullptr;
    table->detailViewReloadData(product);
    EXPECT_EQ(rowCell(*table, 0, 0)->nameLable()->text(), "“”") << "missing names show empty, not a null marker";
    EXPECT_EQ(rowCell(*table, 0, 1)->nameLable()->text(), "“”");

    // A product record reloads the table from its copy of the detail dictionary.
    table->detailViewReloadData(*KVRGlassDetailObj::initWithDict(glassesProduct()));
    EXPECT_EQ(table->tittleLable()->text(), "钛架近视眼镜");
    EXPECT_EQ(rowCell(*table, 0, 0)->nameLable()->text(), "“黑色”");
    table->detailViewReloadData(KVRGlassDetailObj());
    EXPECT_EQ(table->tittleLable()->text(), "");
    EXPECT_EQ(table->price()->text(), "¥: 0.0");
}

TEST_F(ProductTableTest, CommentsShowOnceBothProductAndListAreHere) {
    const Json comments = Json::array({Json{{"user_name", "abcdefghijk"}, {"rate", 3}, {"comment_content", "好"}}});
    table->detailViewReloadCommentData(comments);
    EXPECT_EQ(table->footerView()->tittleLable()->text(), "暂无评价") << "held until the product arrives";

    table->detailViewReloadData(glassesProduct());
    EXPECT_EQ(table->footerView()->tittleLable()->text(), "商品评价(12)");
    EXPECT_EQ(table->tableFooterView(), table->footerView());
    table->visibleCells(); // lays the table out
    const double contentWithComments = table->contentSize().height;

    table->detailViewReloadCommentData(Json::array());
    EXPECT_EQ(table->footerView()->tittleLable()->text(), "暂无评价");
    table->visibleCells();
    EXPECT_LT(table->contentSize().height, contentWithComments) << "the table follows the footer's height";
}

TEST_F(ProductTableTest, OnlyAPullBeyondAHundredthOfTheScreenMovesToTheNextPanel) {
    table->detailViewReloadData(glassesProduct());
    table->layoutIfNeeded();
    const double bottom = table->contentSize().height - table->frame().height();
    ASSERT_GT(bottom, 0);
    const double hundredth = 667.0 / 100;
    struct Case {
        double beyondBottom;
        int pulls;
    };
    for (const Case& c : {Case{0, 0}, Case{hundredth - 1, 0}, Case{hundredth + 1, 1}, Case{80, 1}}) {
        delegate->pulls = 0;
        table->finishScrolling();
        table->setContentOffset({0, 0});
        table->simulateDrag({0, -(bottom + c.beyondBottom)});
        EXPECT_EQ(delegate->pulls, c.pulls) << "pulled " << c.beyondBottom << " past the bottom";
    }
    table->setDelegates({});
    table->setContentOffset({0, 0});
    table->simulateDrag({0, -(bottom + 80)}); // no delegate: dropped
}

TEST_F(ProductTableTest, TappingAPictureOpensTheViewerAtThatPicture) {
    Json product = glassesProduct();
    Json images = Json::array();
    for (int i = 0; i < 5; ++i) {
        images.push_back(Json{{"corlor_id", "1"}, {"url", "http://127.0.0.1:1/p" + std::to_string(i) + ".png"}});
    }
    product["images"] = images;
    table->detailViewReloadData(product);
    table->headTop()->scrollToIndex(2, false);
    ASSERT_TRUE(driver.tap(table->headTop()));

    auto viewer = table->imageViewer();
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->isShowing());
    EXPECT_EQ(viewer->imageCount(), 5);
    EXPECT_EQ(viewer->currentImageIndex(), 2);
    EXPECT_EQ(viewer->tag(), KVRDetailView::kImageViewerTag);
    EXPECT_EQ(viewer->dataSource(), table);
    EXPECT_EQ(table->highQualityImageURLForIndex(*viewer, 2), "http://127.0.0.1:1/p2.png");
    EXPECT_FALSE(table->highQualityImageURLForIndex(*viewer, 5));
    EXPECT_EQ(viewer->imageViewAtIndex(2)->imageURL(), "http://127.0.0.1:1/p2.png");
}

TEST_F(ProductTableTest, TheAccessoryTableHasOnlyTheColourRowAndAlwaysReportsItsTap) {
    auto accessory = KVRMerchandizeDetailView::create();
    accessory->setDidSelectDelegate(delegate);
    show(accessory);
    Json product = glassesProduct();
    product["property"] = Json::array({Json{{"name", kFitting}, {"value", "不可配"}}});
    accessory->detailViewReloadData(product);

    EXPECT_EQ(accessory->numberOfSections(*accessory), 2);
    EXPECT_EQ(accessory->numberOfRows(*accessory, 0), 1);
    EXPECT_EQ(accessory->numberOfRows(*accessory, 1), 1);
    EXPECT_EQ(accessory->heightForRow(*accessory, ui::IndexPath::forRow(0, 0)), 44);
    EXPECT_EQ(accessory->heightForRow(*accessory, ui::IndexPath::forRow(0, 1)), 55);
    EXPECT_EQ(rowCell(*accessory, 0, 0)->nameLable()->text(), "“黑色”");

    accessory->userTapRow(ui::IndexPath::forRow(0, 0));
    accessory->userTapRow(ui::IndexPath::forRow(0, 1));
    EXPECT_EQ(delegate->taps, std::vector<std::int64_t>{0});
}

TEST_F(ProductTableTest, TheStrikeLineSitsTwoFifthsDownOnTheAccessoryTableAndMidwayOnTheGlassesTable) {
    auto accessory = KVRMerchandizeDetailView::create();
    const auto& struck = *accessory->discountPrice();
    EXPECT_DOUBLE_EQ(accessory->discountLine()->center().y, struck.frame().maxY() - struck.frame().height() * 3 / 5);
    EXPECT_DOUBLE_EQ(table->discountLine()->center().y, table->discountPrice()->frame().midY());
    EXPECT_DOUBLE_EQ(table->discountLine()->frame().width(), table->discountPrice()->frame().width());
}

} // namespace
