#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/api/records/KVRCart3ItemInfo.h"
#include "app/cart/Cart3WithGlassesCell.h"
#include "app/cart/Cart3WithoutGlassesCell.h"
#include "app/cart/GoodsListCell.h"
#include "app/cart/Order3Cell.h"
#include "app/cart/Order3ProductCell.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/testing/TemporaryHome.h"
#include "platform/ui/TextMetrics.h"

namespace {

std::shared_ptr<KVRCart3ItemInfo> rowLine(const base::Json& overrides) {
    base::Json line = {{"cart_item_id", "5001"}, {"product_id", "10001"}, {"is_ambitus", "1"},
                       {"product_name", "经典圆框"}, {"product_price", "88"}, {"special_price", "66.5"},
                       {"color_name", "玳瑁色"}, {"size", "M"}, {"count", "2"}, {"frame_width", "136"},
                       {"use_special_price", "0"}, {"activity_tag", "秒杀"}, {"lens_product_id", "601"},
                       {"lens_product_name", "1.56非球面"}, {"p_lens_price", "88"},
                       {"eye_examine_name", "爸爸"}};
    for (const auto& [key, value] : overrides.items()) {
        if (value.is_null()) {
            line.erase(key);
        } else {
            line[key] = value;
        }
    }
    return KVRCart3ItemInfo::cart3ItemInfoWithDictionary(line);
}

// Rows ask the image loader for their pictures, whose disk cache is in the sandbox home: a home of the test's own.
class CartRowTest : public ::testing::Test {
protected:
    testing::TemporaryHome home;
};

TEST_F(CartRowTest, FrameLinesShowSizeWordPriceAndTag) {
    struct Case {
        base::Json overrides;
        std::string frame;
        bool frameShown;
        std::string price;
        bool tagShown;
    };
    const Case cases[] = {
        {{{"size", "S"}}, "尺寸:小尺寸 外框:136", true, "￥88.0", false},
        {{{"size", "M"}}, "尺寸:中尺寸 外框:136", true, "￥88.0", false},
        {{{"size", "L"}}, "尺寸:大尺寸 外框:136", true, "￥88.0", false},
        // No size: the large word, but an unsized line shows no size line.
        {{{"size", nullptr}}, "尺寸:大尺寸 外框:136", false, "￥88.0", false},
        {{{"use_special_price", "1"}}, "尺寸:中尺寸 外框:136", true, "￥66.5", true},
        {{{"product_price", "99.95"}}, "尺寸:中尺寸 外框:136", true, "￥99.95", false},
        {{{"product_price", "99.90"}}, "尺寸:中尺寸 外框:136", true, "￥99.9", false},
        {{{"product_price", "abc"}}, "尺寸:中尺寸 外框:136", true, "￥0.0", false},
        // An accessory shows its colour and no size.
        {{{"is_ambitus", "0"}}, "尺寸:中尺寸 外框:136", false, "￥88.0", false},
    };
    for (const auto& c : cases) {
        auto cell = Cart3WithoutGlassesCell::create();
        cell->setCellWithCart3ItemInfo(*rowLine(c.overrides));
        const std::string label = c.overrides.dump();
        EXPECT_EQ(cell->frameLabel->text(), c.frame) << label;
        EXPECT_EQ(cell->frameLabel->isHidden(), !c.frameShown) << label;
        EXPECT_EQ(cell->priceLabel->text(), c.price) << label;
        EXPECT_EQ(cell->tagLabel->isHidden(), !c.tagShown) << label;
        if (c.tagShown) {
            EXPECT_EQ(cell->tagLabel->text(), "秒杀");
        }
        EXPECT_EQ(cell->colorLabel->text(), "颜色:玳瑁色") << label;
        EXPECT_EQ(cell->titleLabel->text(), "经典圆框");
        EXPECT_EQ(cell->numberLabel->title(), "2");
    }
    EXPECT_EQ(Cart3WithoutGlassesCell::create()->tagLabel->cornerRadius(), 7);
    EXPECT_EQ(Cart3WithGlassesCell::create()->tagLabel->cornerRadius(), 9);
}

// The activity tag shows its whole text on a pill as wide as the text needs, inside the row and clear of the other
// views of the row, on a narrow screen too; a two-character tag keeps the look it always had. One row shows the lines
// in turn, as a reused row does.
TEST_F(CartRowTest, TheActivityTagIsAsWideAsItsText) {
    struct Row {
        const char* kind;
        std::function<std::shared_ptr<Cart3ItemCell>()> create;
        double height;
        double cornerRadius;
    };
    const Row rows[] = {
        {"frame alone", [] { return Cart3WithoutGlassesCell::create(); }, Cart3WithoutGlassesCell::kHeight, 7},
        {"frame with lens", [] { return Cart3WithGlassesCell::create(); }, Cart3WithGlassesCell::kHeight, 9},
    };
    for (const auto& row : rows) {
        for (const double width : {320.0, 375.0}) {
            auto cell = row.create();
            cell->setFrame({0, 0, width, row.height});
            for (const std::string tag : {"秒杀", "限时特价", "秒杀"}) {
                SCOPED_TRACE(std::string(row.kind) + ", " + std::to_string(static_cast<int>(width)) + " wide, " + tag);
                cell->setCellWithCart3ItemInfo(*rowLine({{"use_special_price", "1"}, {"activity_tag", tag}}));
                cell->layoutIfNeeded();
                const auto& label = *cell->tagLabel;
                ASSERT_FALSE(label.isHidden());
                const auto shown = label.textLayout();
                ASSERT_EQ(shown.lines.size(), 1U);
                EXPECT_EQ(shown.lines[0].text, tag);
                EXPECT_FALSE(shown.truncated);
                EXPECT_GE(label.frame().width(), ui::TextMetrics::width(tag, label.font()));
                EXPECT_EQ(label.cornerRadius(), row.cornerRadius);
                EXPECT_EQ(label.frame().height(), 2 * row.cornerRadius);
                const ui::Rect content = cell->contentView()->bounds();
                EXPECT_EQ(label.frame().intersection(content), label.frame()) << "inside the row";
                for (const auto& other : cell->contentView()->subviews()) {
                    if (other.get() == &label || other->isHidden()) continue;
                    EXPECT_FALSE(label.frame().intersects(other->frame()))
                        << other->accessibilityIdentifier() << " is overlapped";
                }
                if (tag == "秒杀") {
                    EXPECT_EQ(label.frame().width(), 40) << "as it always looked";
                }
            }
        }
    }
}

TEST_F(CartRowTest, LensLinesShowLensPriceAsSentAndThePrescription) {
    struct Case {
        base::Json overrides;
        std::string lensName;
        std::string lensPrice;
        std::string prescription;
    };
    const Case cases[] = {
        {base::Json::object(), "1.56非球面", "+ ￥88", "已选择爸爸的验光单"},
        {{{"lens_product_name", nullptr}, {"eye_examine_name", nullptr}}, "默认镜片", "+ ￥88", "无验光单"},
        // An empty name names nothing: not "已选择的验光单".
        {{{"lens_product_name", ""}, {"eye_examine_name", ""}}, "默认镜片", "+ ￥88", "无验光单"},
        {{{"p_lens_price", "60.50"}}, "1.56非球面", "+ ￥60.50", "已选择爸爸的验光单"},
    };
    for (const auto& c : cases) {
        auto cell = Cart3WithGlassesCell::create();
        cell->setCellWithCart3ItemInfo(*rowLine(c.overrides));
        EXPECT_EQ(cell->glassTitleLabel->text(), c.lensName) << c.overrides.dump();
        EXPECT_EQ(cell->glassPriceLabel->text(), c.lensPrice) << c.overrides.dump();
        EXPECT_EQ(cell->optometryButton->title(), c.prescription) << c.overrides.dump();
        // The frame price of the same line is reformatted.
        EXPECT_EQ(cell->priceLabel->text(), "￥88.0");
        EXPECT_EQ(cell->sizeString, "中尺寸");
    }
}

TEST_F(CartRowTest, GoodsListRowsForFrameLensAndAccessory) {
    auto lens = KVRCart3ItemInfo::init();
    lens->lens_product_id = "601";
    lens->lens_product_name = "1.56非球面";
    lens->p_lens_price = "60";
    lens->lens_thumb_url = "http://127.0.0.1/lens.png";
    lens->product_thumb_url = "http://127.0.0.1/frame.png";
    auto cell = GoodsListCell::create();
    cell->setCellWithInfo(*lens);
    EXPECT_EQ(cell->titleLabel->text(), "1.56非球面");
    EXPECT_EQ(cell->priceLabel->text(), "+￥60.0");
    EXPECT_TRUE(cell->colorLabel->isHidden());
    EXPECT_TRUE(cell->sizeLabel->isHidden());
    EXPECT_EQ(cell->imageURL, "http://127.0.0.1/lens.png");

    auto frame = KVRCart3ItemInfo::init();
    frame->product_name = "经典圆框";
    frame->color_name = "玳瑁色";
    frame->size = "S";
    frame->frame_width = "136";
    frame->product_price = "128";
    frame->special_price = "99.95";
    frame->use_special_price = "1";
    frame->is_ambitus = "1";
    frame->product_thumb_url = "http://127.0.0.1/frame.png";
    cell->setCellWithInfo(*frame);
    EXPECT_EQ(cell->priceLabel->text(), "￥99.95");
    EXPECT_EQ(cell->sizeLabel->text(), "尺寸:小尺寸      外框:136");
    EXPECT_EQ(cell->colorLabel->text(), "颜色:玳瑁色");
    EXPECT_FALSE(cell->colorLabel->isHidden());
    EXPECT_EQ(cell->imageURL, "http://127.0.0.1/frame.png");

    frame->use_special_price = "0";
    frame->is_ambitus = "0";
    cell->setCellWithInfo(*frame);
    EXPECT_EQ(cell->priceLabel->text(), "￥128.0");
    EXPECT_TRUE(cell->colorLabel->isHidden());
    EXPECT_TRUE(cell->sizeLabel->isHidden());

    // The strip's thumbnails: the lens picture for a lens entry, else the frame's.
    auto thumb = Order3ProductCell::create();
    thumb->setCellWithCart3ItemInfo(*lens);
    EXPECT_EQ(thumb->imageURL, "http://127.0.0.1/lens.png");
    thumb->setCellWithCart3ItemInfo(*frame);
    EXPECT_EQ(thumb->imageURL, "http://127.0.0.1/frame.png");
    EXPECT_EQ(thumb->cornerRadius(), 5);

    auto priceRow = Order3Cell::create();
    priceRow->setCellWithDict({{"title", "运费"}, {"price", "+  ￥10.00"}});
    EXPECT_EQ(priceRow->titleLabel->text(), "运费");
    EXPECT_EQ(priceRow->priceLabel->text(), "+  ￥10.00");
    priceRow->setCellWithDict({{"title", 5}});
    EXPECT_EQ(priceRow->titleLabel->text(), "");
}

// Where the row has room for it, the tag is exactly as wide as its text measured in the tag's font (in whole points,
// rounded up as a label sizes itself), with 6 points at each rounded end, and never narrower than the 40 points of a
// two-character tag: a Chinese character counts as the one character it is, however many bytes it takes, and Latin
// letters at their own advances.
TEST_F(CartRowTest, TheActivityTagIsItsTextsMeasuredWidthWithItsPadding) {
    constexpr double kPadding = 6;
    constexpr double kShortestTag = 40;
    const std::pair<std::function<std::shared_ptr<Cart3ItemCell>()>, double> rows[] = {
        {[] { return Cart3WithoutGlassesCell::create(); }, Cart3WithoutGlassesCell::kHeight},
        {[] { return Cart3WithGlassesCell::create(); }, Cart3WithGlassesCell::kHeight},
    };
    for (const auto& [create, height] : rows) {
        auto cell = create();
        cell->setFrame({0, 0, 375, height});
        for (const std::string tag : {"限时特价", "新人专享价", "满2件9折", "Flash Sale", "SALE", "秒杀"}) {
            SCOPED_TRACE(tag);
            cell->setCellWithCart3ItemInfo(*rowLine({{"use_special_price", "1"}, {"activity_tag", tag}}));
            cell->layoutIfNeeded();
            const auto& label = *cell->tagLabel;
            ASSERT_FALSE(label.isHidden());
            const double text = std::ceil(ui::TextMetrics::width(tag, label.font()));
            EXPECT_EQ(label.frame().width(), std::max(kShortestTag, text + 2 * kPadding));
        }
    }
}

} // namespace
