#include <tuple>

#include <nlohmann/json.hpp>

#include "app/kit/KVRCustomBtn.h"
#include "app/product/KVRDetailView.h"
#include "app/product/KVRMerchandizeDetailView.h"
#include "app/product/detailCell.h"
#include "app/product/detailCommentView.h"
#include "platform/ui/Image.h"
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
    EXPECT_EQ(table->separatorStyle(), ui::TableViewCellSeparatorStyle::None);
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
        for (int row = 0; row < 3; ++row) EXPECT_TRUE(driver.tapRow(table, ui::IndexPath::forRow(row, 0)));
        EXPECT_TRUE(driver.tapRow(table, ui::IndexPath::forRow(0, 1)));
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
        // A price with single fen keeps them: one decimal would show 99.55 wrong.
        {"activity 7", 7, Json{{"discount_desc", "限时特惠"}, {"discount_price", 99.55}}, "¥: 99.55", true, "限时特惠"},
        {"discount price as text", 7, Json{{"discount_desc", "限时"}, {"discount_price", "99.90"}}, "¥: 99.9", true,
         "限时"},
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
        EXPECT_TRUE(driver.drag(table, {0, -(bottom + c.beyondBottom)}));
        EXPECT_EQ(delegate->pulls, c.pulls) << "pulled " << c.beyondBottom << " past the bottom";
    }
    // Without a delegate (none set, or one that has gone) the pull is dropped: the former delegate hears nothing.
    delegate->pulls = 0;
    table->setDelegates({});
    table->setContentOffset({0, 0});
    EXPECT_TRUE(driver.drag(table, {0, -(bottom + 80)}));
    auto gone = std::make_shared<RecordingDelegate>();
    table->setDelegates(gone);
    gone.reset();
    table->finishScrolling();
    table->setContentOffset({0, 0});
    EXPECT_TRUE(driver.drag(table, {0, -(bottom + 80)}));
    EXPECT_EQ(delegate->pulls, 0);
    EXPECT_FALSE(table->delegates());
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

    EXPECT_EQ(accessory->separatorStyle(), ui::TableViewCellSeparatorStyle::None);
    EXPECT_EQ(accessory->numberOfSections(*accessory), 2);
    EXPECT_EQ(accessory->numberOfRows(*accessory, 0), 1);
    EXPECT_EQ(accessory->numberOfRows(*accessory, 1), 1);
    EXPECT_EQ(accessory->heightForRow(*accessory, ui::IndexPath::forRow(0, 0)), 44);
    EXPECT_EQ(accessory->heightForRow(*accessory, ui::IndexPath::forRow(0, 1)), 55);
    EXPECT_EQ(rowCell(*accessory, 0, 0)->nameLable()->text(), "“黑色”");

    EXPECT_TRUE(driver.tapRow(accessory, ui::IndexPath::forRow(0, 0)));
    EXPECT_TRUE(driver.tapRow(accessory, ui::IndexPath::forRow(0, 1)));
    EXPECT_EQ(delegate->taps, std::vector<std::int64_t>{0});
}

TEST_F(ProductTableTest, TheHeaderIsLaidOutAsDesignedOnA375PointScreen) {
    // Carousel W × W on top; below it the share button at the right edge with the title beside it; the prices
    // under the title; the badge and the delivery fee follow the struck price; a line closes the header.
    struct Part {
        const char* name;
        std::shared_ptr<ui::View> view;
        ui::Rect frame;
    };
    const Part parts[] = {
        {"carousel", table->headTop(), {0, 0, 375, 375}},
        {"share button", table->productShareBtn(), {325, 375, 50, 50}},
        {"title", table->tittleLable(), {10, 375, 314, 50}},
        {"price", table->price(), {10, 425, 100, 50}},
        {"struck price", table->discountPrice(), {110, 442, 50, 25}},
        {"badge", table->discountDesc(), {160, 442, 90, 25}},
        {"delivery fee", table->deliveryFee(), {250, 442, 125, 25}},
    };
    for (const auto& part : parts) {
        ASSERT_TRUE(part.view) << part.name;
        EXPECT_EQ(part.view->frame(), part.frame) << part.name;
    }
    EXPECT_EQ(table->productShareBtn()->title(ui::ControlState::Normal), "分享");
    EXPECT_EQ(table->productShareBtn()->image(ui::ControlState::Normal), ui::Image::named("productShare.png"));
    EXPECT_EQ(table->price()->font().pointSize(), 24);
    EXPECT_EQ(table->price()->textColor(), ui::Color::fromRGB255(253, 98, 98));
    EXPECT_EQ(table->discountPrice()->font().pointSize(), 12);
    EXPECT_EQ(table->discountDesc()->backgroundColor(), ui::Color::fromRGB255(0, 187, 136));
    EXPECT_DOUBLE_EQ(table->discountDesc()->cornerRadius(), 12.5);
    EXPECT_EQ(table->discountDesc()->textColor(), ui::Color::white());
    EXPECT_EQ(table->deliveryFee()->font().pointSize(), 12);
    // The header ends with the line 5 points below the price.
    ASSERT_TRUE(table->tableHeaderView());
    EXPECT_DOUBLE_EQ(table->tableHeaderView()->frame().height(), 481);
}

TEST_F(ProductTableTest, TheStrikeLineSitsTwoFifthsDownOnTheAccessoryTableAndMidwayOnTheGlassesTable) {
    // The struck price is 25 high with its bottom at 467: the glasses table strikes it at its middle, 454.5; the
    // accessory table three fifths of its height above its bottom, 452.
    auto accessory = KVRMerchandizeDetailView::create();
    for (const auto& [name, view, centreY] :
         {std::tuple<const char*, std::shared_ptr<KVRDetailView>, double>{"glasses", table, 454.5},
          {"accessory", accessory, 452}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(view->discountPrice()->frame(), (ui::Rect{110, 442, 50, 25}));
        EXPECT_DOUBLE_EQ(view->discountLine()->center().y, centreY);
        EXPECT_DOUBLE_EQ(view->discountLine()->frame().x(), 110);
        EXPECT_DOUBLE_EQ(view->discountLine()->frame().width(), 50);
        EXPECT_DOUBLE_EQ(view->discountLine()->frame().height(), 1);
    }
}

} // namespace
