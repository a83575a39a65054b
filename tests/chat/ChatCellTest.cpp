// Chat cells: reuse identifiers, row heights, the bubble each kind gets and the delivery state beside own messages.

#include "tests/chat/ChatRowsTestSupport.h"

#include <nlohmann/json.hpp>

#include "app/chat/EMChatAudioBubbleView.h"
#include "app/chat/EMChatCustomBubbleView.h"
#include "app/chat/EMChatCustomOderBubbleView.h"
#include "app/chat/EMChatCustomTxtOrderBubbleView.h"
#include "app/chat/EMChatImageBubbleView.h"
#include "app/chat/EMChatLocationBubbleView.h"
#include "app/chat/EMChatTextBubbleView.h"
#include "app/chat/EMChatTimeCell.h"
#include "app/chat/EMChatVideoBubbleView.h"
#include "app/chat/EMChatViewCell.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace chattest {
namespace {

// Builds rows for different kinds of message and checks their reuse identifier, height, bubble
// type, layout and the events that taps send upwards. A test makes a library message, turns it
// into a model and hands it to cellFor, which creates, fills, sizes and lays out the cell in that
// order. Delivery state is read from the library message, so a test can change that message and
// set the same model again to update the row. The card constants hold just enough fields to select
// a kind of card.
const base::Json kProductCard = {{"msgtype", {{"track", {{"title", "我正在看"}}}}}};
const base::Json kOrderCard = {{"msgtype", {{"order", {{"title", "订单详情"}, {"price", "￥:99.0元"}}}}}};
// What sets this apart from the order card above is total_number; together with the price it
// selects the text-only row and bubble.
const base::Json kTextOnlyOrderCard = {
    {"msgtype", {{"order", {{"total_number", "数量:x2"}, {"price", "总金额:￥99.0元"}}}}}};

class ChatCellTest : public ChatRowsTest {
protected:
    void SetUp() override {
        ChatRowsTest::SetUp();
        signIn();
    }

    // A row as the chat screen makes and shows it, 320 points wide.
    static std::shared_ptr<EMChatViewCell> cellFor(const std::shared_ptr<MessageModel>& model) {
        auto cell = EMChatViewCell::create(model, EMChatViewCell::cellIdentifierForMessageModel(*model));
        cell->setMessageModel(model);
        // The frame must be set before the layout, because own rows are placed from the right
        // edge: a head of 40 with a margin of 5 starts at 320 - 45 = 275. The height comes from
        // the same static function that the height tests call.
        cell->setFrame({0, 0, 320, EMChatViewCell::tableView(nullptr, {}, *model)});
        cell->layoutIfNeeded();
        return cell;
    }

    static sdk::im::MessagePtr picture(const std::string& from, ui::Size size) {
        sdk::im::ImageBody body;
        body.width = size.width;
        body.height = size.height;
        // The receiver is whichever side is not the sender, so `from` alone decides between an own
        // and a received row. The other builders below do the same.
        return message(from, from == kMe ? kMerchant : kMe, body);
    }
    static sdk::im::MessagePtr voice(const std::string& from) {
        return message(from, from == kMe ? kMerchant : kMe, sdk::im::VoiceBody{{}, 5});
    }
    static sdk::im::MessagePtr location(const std::string& from) {
        return message(from, from == kMe ? kMerchant : kMe, sdk::im::LocationBody{31.2, 121.5, "上海"});
    }
    static sdk::im::MessagePtr video(const std::string& from) {
        sdk::im::VideoBody body;
        body.width = 400;
        body.height = 300;
        return message(from, from == kMe ? kMerchant : kMe, body);
    }
};

TEST_F(ChatCellTest, IdentifierBubbleAndHeightPerKind) {
    // A message without bodies gives the plain identifier with no kind at its end and no bubble,
    // yet its row still has a height.
    auto bodiless = std::make_shared<sdk::im::Message>();
    bodiless->from = kMerchant;
    struct Case {
        const char* name;
        sdk::im::MessagePtr message;
        const char* identifier;
        std::string bubble; // the bubble's type name; empty for none
        double height;
    };
    // Heights follow from the planned bubble plus 33. A 400 by 300 picture is scaled to a width of
    // 120, so 300 × 120 / 400 + 16 = 106 and the row is 139. In portrait the height itself becomes
    // 120, giving 120 + 16 + 33 = 169.
    const Case cases[] = {
        {"own text", text(kMe, "好的"), "MessageCellSenderText", "EMChatTextBubbleView", 66},
        {"received text", text(kMerchant, "好的"), "MessageCellReceiverText", "EMChatTextBubbleView", 66},
        {"product card", text(kMerchant, "客服图文混排消息", kProductCard), "MessageCellReceiverCustomTrack",
         "EMChatCustomBubbleView", 139},
        {"order card", text(kMe, "客服图文混排消息", kOrderCard), "MessageCellSenderCustomOrder",
         "EMChatCustomOderBubbleView", 195},
        {"text-only order card", text(kMe, "客服图文混排消息", kTextOnlyOrderCard), "MessageCellSenderCustomTxtOrder",
         "EMChatCustomTxtOrderBubbleView", 145},
        {"picture", picture(kMerchant, {400, 300}), "MessageCellReceiverImage", "EMChatImageBubbleView", 139},
        {"own portrait picture", picture(kMe, {300, 400}), "MessageCellSenderImage", "EMChatImageBubbleView", 169},
        {"video", video(kMe), "MessageCellSenderVideo", "EMChatVideoBubbleView", 139},
        {"location", location(kMerchant), "MessageCellReceiverLocation", "EMChatLocationBubbleView", 144},
        {"received voice", voice(kMerchant), "MessageCellReceiverAudio", "EMChatAudioBubbleView", 74},
        {"own voice", voice(kMe), "MessageCellSenderAudio", "EMChatAudioBubbleView", 74},
        {"a kind without a bubble", bodiless, "MessageCellReceiver", "", 73},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto made = model(c.message);
        EXPECT_EQ(EMChatViewCell::cellIdentifierForMessageModel(*made), c.identifier);
        EXPECT_EQ(EMChatViewCell::tableView(nullptr, {0, 0}, *made), c.height);
        auto cell = cellFor(made);
        EXPECT_EQ(cell->reuseIdentifier(), c.identifier);
        // A missing bubble is compared as an empty name, so the case without one goes through the
        // same check without using a null pointer.
        EXPECT_EQ(cell->bubbleView() ? cell->bubbleView()->typeName() : std::string(), c.bubble);
    }
    // The base class has its own static height function, reached by naming the class. Its 48 just
    // holds the head image, which starts at 8 and is 40 high, where the full cell needs 74 for the
    // same voice message.
    EXPECT_EQ(EMChatViewBaseCell::tableView(nullptr, {}, *model(voice(kMe))), 48);
}

TEST_F(ChatCellTest, HeightsCutThePlannedBubbleAndKeepTheMinimum) {
    auto planned = [](double bubble, bool own, std::int64_t chatType) {
        // A picture model whose planned height is `bubble` (landscape: h × 120 / w + 16).
        auto made = std::make_shared<MessageModel>();
        made->type = MessageModel::kTypePicture;
        // Solves that formula for the picture's height: a bubble of 33.7 needs 17.7 × 1000 / 120 =
        // 147.5. The largest case, 100.99, needs about 708, still below the width of 1000, so the
        // landscape rule applies throughout.
        made->size = {1000, (bubble - 16) * 1000 / 120};
        made->isSender = own;
        made->messageType = chatType;
        return EMChatViewCell::tableView(nullptr, {}, *made);
    };
    EXPECT_DOUBLE_EQ(planned(33.7, true, 0), 66);  // 33 + 25 = 58, then 8 more
    EXPECT_DOUBLE_EQ(planned(20, false, 0), 58);   // the minimum of 50
    EXPECT_DOUBLE_EQ(planned(20, false, 1), 78);   // received group messages keep 70
    // The higher minimum needs both a group and a received message. An own group message keeps the
    // ordinary one: 20 + 25 = 45 is raised to 50, and 8 more gives 58.
    EXPECT_DOUBLE_EQ(planned(20, true, 1), 58);
    // The fraction is cut, not rounded: 100 + 25 + 8 = 133, where rounding would give 134.
    EXPECT_DOUBLE_EQ(planned(100.99, false, 0), 133);
}

TEST_F(ChatCellTest, ReceivedRowsPutTheHeadLeftAndTheBubbleAtFifty) {
    auto cell = cellFor(model(voice(kMerchant)));
    EXPECT_EQ(cell->headImageView()->frame(), ui::Rect(5, 8, 40, 40));
    // The bubble starts 5 points after the head, which ends at 5 + 40 = 45. Its height of 41 plus
    // 33 is the 74 expected for voice rows.
    EXPECT_EQ(cell->bubbleView()->frame(), ui::Rect(50, 8, 81, 41));
    EXPECT_FALSE(cell->activityView()) << "no status views beside received messages";
    EXPECT_TRUE(cell->nameLabel()->isHidden());
    EXPECT_EQ(cell->headImageView()->cornerRadius(), 3);
    EXPECT_TRUE(cell->headImageView()->clipsToBounds());
    EXPECT_TRUE(cell->canBecomeFirstResponder());

    // In a group the sender's name shows and the bubble moves below it.
    auto groupMessage = voice("group-1");
    groupMessage->chatType = sdk::im::ChatType::GroupChat;
    groupMessage->groupSenderName = "眼镜店小王";
    auto groupModel = model(groupMessage);
    // The nickname differs from groupSenderName on purpose, so the check below shows that the
    // label takes its text from the model's nickName.
    groupModel->nickName = "小王";
    auto group = cellFor(groupModel);
    EXPECT_FALSE(group->nameLabel()->isHidden());
    EXPECT_EQ(group->nameLabel()->text(), "小王");
    EXPECT_EQ(group->nameLabel()->frame().origin, (ui::Point{55, 8}));
    EXPECT_EQ(group->bubbleView()->frame().origin, (ui::Point{50, 25}));
}

TEST_F(ChatCellTest, OwnRowsShowTheDeliveryStateLeftOfTheBubble) {
    auto live = text(kMe, "在吗");
    auto made = model(live);
    struct Case {
        sdk::im::DeliveryState state;
        bool readAcked;
        bool containerShown, spinning, retryShown, readShown;
    };
    // The container hides only when there is nothing to show, which is a delivered message that is
    // not yet read. Pending counts as failed here: it offers the retry button and does not spin.
    const Case cases[] = {
        {sdk::im::DeliveryState::Delivering, false, true, true, false, false},
        {sdk::im::DeliveryState::Delivered, false, false, false, false, false},
        {sdk::im::DeliveryState::Delivered, true, true, false, false, true},
        {sdk::im::DeliveryState::Failed, false, true, false, true, false},
        {sdk::im::DeliveryState::Pending, false, true, false, true, false},
    };
    // One cell serves all the states, as a reused row would, so views shown for one state must be
    // hidden again for the next.
    auto cell = cellFor(made);
    for (const auto& c : cases) {
        // Doubling the state leaves room for the read flag, so the two Delivered cases get
        // different trace numbers.
        SCOPED_TRACE(static_cast<int>(c.state) * 2 + c.readAcked);
        live->deliveryState = c.state;
        live->isReadAcked = c.readAcked;
        cell->setMessageModel(made); // the chat screen reloads the row
        cell->layoutIfNeeded();
        EXPECT_EQ(!cell->activityView()->isHidden(), c.containerShown);
        EXPECT_EQ(cell->activtiy()->isAnimating(), c.spinning);
        EXPECT_EQ(!cell->retryButton()->isHidden(), c.retryShown);
        EXPECT_EQ(!cell->hasRead()->isHidden(), c.readShown);

        const ui::Rect head = cell->headImageView()->frame();
        const ui::Rect bubble = cell->bubbleView()->frame();
        EXPECT_EQ(head, ui::Rect(275, 8, 40, 40));
        EXPECT_EQ(bubble.maxX(), head.x() - 5);
        EXPECT_EQ(bubble.y(), 8);
        const ui::Rect status = cell->activityView()->frame();
        // The status area is as wide as the read label when that shows and 20 otherwise. It ends 5
        // points left of the bubble and is centred on it, hence midY - 10 for a height of 20.
        const double width = c.readShown ? cell->hasRead()->frame().width() : 20;
        EXPECT_EQ(status, ui::Rect(bubble.x() - width - 5, bubble.midY() - 10, width, 20));
    }
    EXPECT_EQ(cell->hasRead()->text(), "已读");
    // The last case was Pending, so the label is hidden by now; its text and fitted size must hold
    // all the same.
    EXPECT_EQ(cell->hasRead()->frame().size, cell->hasRead()->sizeThatFits({}));
    EXPECT_EQ(cell->retryButton()->buttonType(), ui::ButtonType::System);
    EXPECT_EQ(cell->retryButton()->frame().size, (ui::Size{20, 20}));
}

TEST_F(ChatCellTest, RetryAndHeadTapsClimbToTheScreen) {
    auto window = ui::Window::create({0, 0, 320, 480});
    auto catcher = std::make_shared<EventCatcher>();
    catcher->setFrame(window->bounds());
    // The catcher has to be an ancestor of the cell, since the events climb through the views
    // above the one that was tapped.
    window->addSubview(catcher);
    window->makeKeyAndVisible();
    auto live = text(kMe, "在吗");
    // Set before the cell is built, because the retry button is shown only for failed or pending
    // messages.
    live->deliveryState = sdk::im::DeliveryState::Failed;
    auto cell = cellFor(model(live));
    catcher->addSubview(cell);
    // The cell has just gained a parent, so the window is laid out before positions are converted
    // to its coordinates for the touches.
    window->layoutIfNeeded();

    const ui::Rect retry = cell->retryButton()->convertRectTo(cell->retryButton()->bounds(), nullptr);
    window->sendTouch({{retry.midX(), retry.midY()}});
    // An ASSERT, because the next lines index into the list and would read past its end if no
    // event had arrived.
    ASSERT_EQ(catcher->caught.size(), 1u);
    EXPECT_EQ(catcher->caught[0].name, kResendButtonTapEventName);
    const auto* resend = routerValue<std::shared_ptr<EMChatViewCell>>(catcher->caught[0].userInfo, "kShouldResendCell");
    ASSERT_TRUE(resend);
    EXPECT_EQ(*resend, cell) << "the cell itself, not its model";

    const ui::Rect head = cell->headImageView()->convertRectTo(cell->headImageView()->bounds(), nullptr);
    window->sendTouch({{head.midX(), head.midY()}});
    ASSERT_EQ(catcher->caught.size(), 2u);
    EXPECT_EQ(catcher->caught[1].name, kRouterEventChatHeadImageTapEventName);
    const auto* message = routerValue<std::shared_ptr<MessageModel>>(catcher->caught[1].userInfo, "message");
    ASSERT_TRUE(message);
    // Unlike the retry event, a head tap carries the model and not the cell.
    EXPECT_EQ(*message, cell->messageModel());
}

TEST_F(ChatCellTest, AHeadImageIsKeptUnlessTheModelHasAnAvatar) {
    auto made = model(text(kMerchant, "你好"));
    auto cell = cellFor(made);
    cell->headImageView()->setImage(ui::Image::named("customer"));
    // Setting a model without an avatar must leave the head alone, so a picture the screen has put
    // there survives a reload of the row.
    cell->setMessageModel(made);
    EXPECT_EQ(cell->headImageView()->image(), ui::Image::named("customer"));
    made->headImageURL = "http://127.0.0.1:9/avatar.png";
    cell->setMessageModel(made);
    EXPECT_EQ(cell->headImageView()->imageURL(), "http://127.0.0.1:9/avatar.png");
    EXPECT_EQ(cell->headImageView()->image(), ui::Image::named("chatListCellHead")) << "the placeholder meanwhile";
}

TEST_F(ChatCellTest, TheTimeRowIsCentredGreyAndNotSelectable) {
    auto cell = EMChatTimeCell::create("MessageCellTime");
    // No table or screen is involved, so the look checked below must come from create itself.
    cell->textLabel()->setText("10:15");
    EXPECT_EQ(cell->textLabel()->textAlignment(), ui::TextAlignment::Center);
    EXPECT_EQ(cell->textLabel()->font(), ui::Font::systemFont(14));
    EXPECT_EQ(cell->textLabel()->textColor(), ui::Color::gray());
    EXPECT_EQ(cell->selectionStyle(), ui::TableViewCellSelectionStyle::None);
    EXPECT_TRUE(cell->backgroundColor().isClear());
}

} // namespace
} // namespace chattest
