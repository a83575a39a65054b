// A chat table with a row of every kind as the renderer draws it: bubbles keep their tails, links are underlined
// where they are, the unplayed dot, the retry mark and the cards' red texts reach the screen. With
// KELVORA_RENDER_OUT set the picture is also written there ("chat-rows.png", the one under docs/images).

#include "tests/chat/ChatRowsTestSupport.h"

#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "app/chat/EMChatAudioBubbleView.h"
#include "app/chat/EMChatCustomBubbleView.h"
#include "app/chat/EMChatTextBubbleView.h"
#include "app/chat/EMChatTimeCell.h"
#include "app/chat/EMChatViewCell.h"
#include "app/chat/NSDateCategory.h"
#include "platform/base/Bitmap.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/Window.h"

namespace chattest {
namespace {

// The rows of a chat: a time row first, then messages, each cell made once per row as the chat screen would.
class ChatRows : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    // Text of row 0, the one row without a model.
    std::string time;
    // Table row r shows models[r - 1]. The list has to be complete before the table is reloaded.
    std::vector<std::shared_ptr<MessageModel>> models;
    // Message cells in the order the table asked for them, without the time cell. A row asked for
    // twice would be listed twice, which the test's size check would catch.
    std::vector<std::shared_ptr<EMChatViewCell>> cells;

    int numberOfRows(ui::TableView&, int) override { return static_cast<int>(models.size()) + 1; }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, const ui::IndexPath& path) override {
        if (path.row == 0) {
            auto cell = EMChatTimeCell::create("MessageCellTime");
            cell->textLabel()->setText(time);
            return cell;
        }
        // As the chat screen shows them: on the table's background.
        const auto& model = models.at(static_cast<std::size_t>(path.row - 1));
        // A cell is taken back only under the identifier made for its model. When none is waiting,
        // or it is of another class, the cast gives null and a new one is made.
        const std::string identifier = EMChatViewCell::cellIdentifierForMessageModel(*model);
        auto cell = std::dynamic_pointer_cast<EMChatViewCell>(table.dequeueReusableCell(identifier));
        if (!cell) {
            cell = EMChatViewCell::create(model, identifier);
            // The chat screen's head images.
            cell->headImageView()->setImage(ui::Image::named(model->isSender ? "people" : "customer"));
            cell->setBackgroundColor(ui::Color::clear());
            cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        }
        // Set on new and reused cells alike, because a reused cell still holds the model of its
        // earlier row.
        cell->setMessageModel(model);
        cells.push_back(cell);
        return cell;
    }
    // The 40 for the time row and the height function for the others are used again where the test
    // adds up the window's height; both places have to agree, or the window no longer fits the
    // rows.
    std::optional<double> heightForRow(ui::TableView& table, const ui::IndexPath& path) override {
        if (path.row == 0) return 40;
        return EMChatViewCell::tableView(&table, path, *models.at(static_cast<std::size_t>(path.row - 1)));
    }
};

// Colour channels from 0 to 255; alpha is dropped.
struct Pixel {
    int r, g, b;
};

class ChatRowsRenderTest : public ChatRowsTest {
protected:
    void SetUp() override {
        ChatRowsTest::SetUp();
        signIn();
    }

    // Reads the pixel under a point of the window. Points are multiplied by the screen's scale and
    // cut to whole pixels. Red is in the top byte and alpha in the lowest, so 0xC8EFA6FF gives
    // 200, 239, 166. The point has to lie inside the bitmap.
    Pixel at(const base::Bitmap& bitmap, ui::Point point) const {
        const double scale = ui::Screen::main().scale();
        const std::uint32_t p = bitmap.pixelAt(static_cast<int>(point.x * scale), static_cast<int>(point.y * scale));
        return {static_cast<int>(p >> 24 & 0xff), static_cast<int>(p >> 16 & 0xff), static_cast<int>(p >> 8 & 0xff)};
    }
    // Compares channel by channel, the tolerance included. The default of 14 is tight: the white
    // of received bubbles (255) and the table's background (240) are 15 apart, so at 15 the two
    // would pass for each other.
    static bool near(Pixel p, Pixel q, int tolerance = 14) {
        return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance && std::abs(p.b - q.b) <= tolerance;
    }
    // Pixels in a rectangle (window points) that pass `test`.
    int count(const base::Bitmap& bitmap, const ui::Rect& rect, const std::function<bool(Pixel)>& test) const {
        // The result is in pixels, not points: at scale 2 one point counts as four. The minimum
        // counts the test expects therefore depend on the screen's scale.
        const double scale = ui::Screen::main().scale();
        int found = 0;
        for (int y = static_cast<int>(rect.minY() * scale); y < static_cast<int>(rect.maxY() * scale); ++y) {
            for (int x = static_cast<int>(rect.minX() * scale); x < static_cast<int>(rect.maxX() * scale); ++x) {
                // A rectangle may reach past the picture's edge; the part outside is not counted.
                if (x < 0 || y < 0 || x >= bitmap.width() || y >= bitmap.height()) continue;
                const std::uint32_t p = bitmap.pixelAt(x, y);
                if (test({static_cast<int>(p >> 24 & 0xff), static_cast<int>(p >> 16 & 0xff),
                          static_cast<int>(p >> 8 & 0xff)})) {
                    ++found;
                }
            }
        }
        return found;
    }
    // A null target converts to window coordinates. The window starts at 0, 0 and is what gets
    // rendered, so these rectangles can be used on the bitmap directly.
    static ui::Rect inWindow(const std::shared_ptr<ui::View>& view) { return view->convertRectTo(view->bounds(), nullptr); }

    // Adds a message as the next row. The returned model is the key for cellOf, and it may still
    // be changed until the table is reloaded.
    std::shared_ptr<MessageModel> row(const sdk::im::MessagePtr& message) {
        auto made = model(message);
        rows->models.push_back(made);
        return made;
    }
    // Finds the cell by model identity, not by content. It gives null for a row without a cell,
    // and the test uses the result unchecked, so the size check after the layout has to come
    // first.
    std::shared_ptr<EMChatViewCell> cellOf(const std::shared_ptr<MessageModel>& made) const {
        for (const auto& cell : rows->cells) {
            if (cell->messageModel() == made) return cell;
        }
        return nullptr;
    }

    // Held by the fixture because row() fills it before there is a table and cellOf reads it after
    // the layout.
    std::shared_ptr<ChatRows> rows = std::make_shared<ChatRows>();
};

TEST_F(ChatRowsRenderTest, EveryKindOfRowReachesTheScreen) {
    const auto glasses = ui::Image::named("share_product_default_image");
    const auto guide = ui::Image::named("guidance1");
    // Both pictures are handed to models below, so a missing resource ends the test here.
    ASSERT_TRUE(glasses && guide);
    rows->time = NSDateCategory::formattedTimeFromTimeInterval(static_cast<std::int64_t>(kNow * 1000));

    // The checks on the blue pixels measure this text's first eleven characters, up to "有现货，", as
    // a link-free stretch. Changing the opening words means changing them there too.
    const auto link = row(text(kMerchant, "您好，这款镜框有现货，详情见 https://m.kelvora.example/d/1 或拨打 tel:4008201234"));
    auto read = text(kMe, "好的😊 今天下单明天能发货吗？");
    read->isReadAcked = true;
    const auto readRow = row(read);
    auto failed = text(kMe, "在吗？");
    failed->deliveryState = sdk::im::DeliveryState::Failed;
    const auto failedRow = row(failed);
    auto sending = text(kMe, "收到[):]");
    sending->deliveryState = sdk::im::DeliveryState::Delivering;
    // Rows whose model is not kept are only drawn and counted; none of their pixels are checked.
    row(sending);
    sdk::im::ImageBody picture;
    picture.width = 750;
    picture.height = 750;
    const auto pictureRow = row(message(kMerchant, kMe, picture));
    pictureRow->thumbnailImage = glasses;
    sdk::im::VideoBody video;
    video.width = 375;
    video.height = 667;
    const auto videoRow = row(message(kMe, kMerchant, video));
    videoRow->image = guide;
    // Without "isPlayed" in its extension this voice message gets the red dot; the next one
    // carries the flag and is drawn as playing instead.
    const auto unplayed = row(message(kMerchant, kMe, sdk::im::VoiceBody{{}, 7}));
    const auto playing = row(message(kMe, kMerchant, sdk::im::VoiceBody{{}, 15}, base::Json{{"isPlayed", true}}));
    playing->isPlaying = true;
    row(message(kMerchant, kMe, sdk::im::LocationBody{31.23, 121.47, "上海市黄浦区南京东路100号"}));
    // The body is a plain text; the key under "msgtype" says which card it is, "track" for the
    // product and "order" for the three after it. "imageName" is the picture the last check looks
    // for.
    const auto product = row(text(kMe, "客服图文混排消息",
                                  base::Json{{"imageName", "placeholder"},
                                             {"msgtype",
                                              {{"track",
                                                {{"title", "我正在看"},
                                                 {"desc", "Kelvora 经典板材镜框 黑色"},
                                                 {"price", "￥:128.0元"}}}}}}));
    row(text(kMe, "客服图文混排消息",
             base::Json{{"imageName", "placeholder"},
                        {"msgtype",
                         {{"order",
                           {{"title", "订单详情"},
                            {"order_title", "KV2023111501"},
                            {"desc", "经典板材镜框+1.56 防蓝光"},
                            {"price", "￥:428.5元"},
                            {"status", "待收货"},
                            {"time", "2023-11-15  06:13:20"}}}}}}));
    // An order without "imageName" and "desc", with "total_number" instead.
    row(text(kMe, "客服图文混排消息",
             base::Json{{"msgtype",
                         {{"order",
                           {{"title", "订单详情"},
                            {"order_title", "KV2023111502"},
                            {"total_number", "数量:x3"},
                            {"price", "总金额:￥612.0元"},
                            {"status", "已完成"},
                            {"time", "2023-11-16  10:02:45"}}}}}}));
    // The same kind of card from the other side, with neither a price nor a picture name.
    row(text(kMerchant, "客服图文混排消息",
             base::Json{{"msgtype",
                         {{"order",
                           {{"title", "售后服务单"},
                            {"order_title", "KV200"},
                            {"desc", "经典板材镜框"},
                            {"status", "审核中"},
                            {"time", "2023-11-20  09:30:00"}}}}}}));

    // The window is made exactly as tall as the time row and all message rows together. Every row
    // is then visible at once, so each gets a cell of its own and none is reused for another
    // model.
    double height = 40;
    for (const auto& made : rows->models) height += EMChatViewCell::tableView(nullptr, {}, *made);
    auto window = ui::Window::create({0, 0, 375, height});
    auto table = ui::TableView::create(window->bounds());
    table->setBackgroundColor(ui::Color::fromRGB255(240, 240, 240));
    table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    table->setDataSource(rows);
    table->setDelegate(rows);
    window->addSubview(table);
    window->makeKeyAndVisible();
    table->reloadData();
    // Lays the rows out before anything is measured; the bubble rectangles below are read from the
    // cells' final frames.
    window->layoutIfNeeded();
    clock->advance(0.6); // the voice animation moves on
    // The time cell is not in the list, so both sides count messages only. It also guards the
    // cellOf lookups below.
    ASSERT_EQ(rows->cells.size(), rows->models.size()) << "every row on screen";

    const base::Bitmap bitmap = render::renderToBitmap(*window);
    // Without the variable nothing is written. The picture is saved before the pixel checks, so it
    // is there to look at when one of them fails.
    if (const char* out = std::getenv("KELVORA_RENDER_OUT")) {
        std::filesystem::create_directories(out);
        render::writePng(bitmap, std::filesystem::path(out) / "chat-rows.png");
    }

    // The colour the table was given above; it shows around the bubbles because the cells are
    // clear.
    const Pixel background{240, 240, 240};
    const Pixel ownBubble{200, 239, 166};
    const Pixel receivedBubble{255, 255, 255};
    // Own bubbles: green, with the tail 13 to 23 points down at the right whatever the height.
    const ui::Rect readBubble = inWindow(cellOf(readRow)->bubbleView());
    EXPECT_TRUE(near(at(bitmap, {readBubble.x() + 6, readBubble.maxY() - 4}), ownBubble));
    // This and the next two samples go down the same strip, 2 points in from the right edge: green
    // at 18, inside the tail, background at 5 above it and at 30 below it. A tail stretched with
    // the bubble would colour one of the outer two.
    EXPECT_TRUE(near(at(bitmap, {readBubble.maxX() - 2, readBubble.y() + 18}), ownBubble));
    EXPECT_TRUE(near(at(bitmap, {readBubble.maxX() - 2, readBubble.y() + 5}), background));
    EXPECT_TRUE(near(at(bitmap, {readBubble.maxX() - 2, readBubble.y() + 30}), background));
    // Received bubbles: white, tail at the left, on a tall bubble too.
    const ui::Rect linkBubble = inWindow(cellOf(link)->bubbleView());
    // Makes sure that the text wrapped into a tall bubble and that the sample 32 points down still
    // lies beside it, not below it.
    ASSERT_GT(linkBubble.height(), 41);
    EXPECT_TRUE(near(at(bitmap, {linkBubble.maxX() - 8, linkBubble.maxY() - 5}), receivedBubble));
    // The strip is at the left edge here, as the tail of a received bubble points the other way.
    EXPECT_TRUE(near(at(bitmap, {linkBubble.x() + 2, linkBubble.y() + 18}), receivedBubble));
    EXPECT_TRUE(near(at(bitmap, {linkBubble.x() + 2, linkBubble.y() + 32}), background));

    // Blue link pixels lie on the links' lines and nowhere on the Chinese text before them.
    auto textBubble = std::dynamic_pointer_cast<EMChatTextBubbleView>(cellOf(link)->bubbleView());
    const auto& label = textBubble->textLabel();
    const auto layout = label->textLayout();
    // The second line is read below, so the text has to wrap.
    ASSERT_GE(layout.lines.size(), 2u);
    // The area the text really takes, which can be smaller than the label; line positions are
    // counted from its top.
    const ui::Rect textRect = label->convertRectTo(label->textRectForBounds(label->bounds(), 0), nullptr);
    // White fails on red and green, black on blue, so neither the bubble nor ordinary text is
    // counted.
    const auto blue = [](Pixel p) { return p.b > 180 && p.r < 110 && p.g < 110; };
    const std::size_t linkStart = textBubble->urlMatches().at(0).range.location;
    // At least ten positions of the first line come before the link, which leaves a stretch to
    // check for the absence of blue.
    ASSERT_GE(linkStart, layout.lines[0].range.location + 10);
    // Width of the opening words in the label's own font. They end before "详情见", and 2 points more
    // are taken off below, so the measured area stays clear of the link.
    const double beforeLink = ui::TextMetrics::width("您好，这款镜框有现货，", label->font());
    EXPECT_EQ(count(bitmap, {textRect.x(), textRect.y(), beforeLink - 2, layout.lines[0].height}, blue), 0);
    // The rectangle starts one line height down and covers the second line only. More than 40 blue
    // pixels have to be there.
    EXPECT_GT(count(bitmap, {textRect.x(), textRect.y() + layout.lines[0].height, textRect.width(),
                             layout.lines[1].height},
                    blue),
              40);

    // The red dot of the voice not yet played sits on its bubble's top edge.
    const ui::Rect dot = inWindow(std::dynamic_pointer_cast<EMChatAudioBubbleView>(cellOf(unplayed)->bubbleView())
                                      ->isReadView());
    // One pixel at the dot's centre is enough; the wider tolerance of 30 still rules out white and
    // the background.
    EXPECT_TRUE(near(at(bitmap, {dot.midX(), dot.midY()}), {255, 0, 0}, 30));
    // The failed message's retry mark beside its bubble.
    const ui::Rect retry = inWindow(cellOf(failedRow)->retryButton());
    // Counts reddish pixels over the whole button instead of sampling one point, so the check does
    // not depend on the mark's exact shape.
    EXPECT_GT(count(bitmap, retry, [](Pixel p) { return p.r > 220 && p.g < 130 && p.b < 130; }), 40);
    // The product card's price in red, its picture from the message's placeholder name.
    auto card = std::dynamic_pointer_cast<EMChatCustomBubbleView>(cellOf(product)->bubbleView());
    // Text covers little of its label, so 20 red pixels will do. The limit of 90 for green and
    // blue is stricter than the 130 used for the retry mark.
    EXPECT_GT(count(bitmap, inWindow(card->priceLabel()), [](Pixel p) { return p.r > 200 && p.g < 90 && p.b < 90; }),
              20);
    EXPECT_EQ(card->productImageView()->image(), ui::Image::named("placeholder"));
}

} // namespace
} // namespace chattest
