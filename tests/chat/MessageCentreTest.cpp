// The message centre: the server's messages beside the chat conversations with their unread marks, the empty view,
// the sign-in on the way in, failures of the server's list, and the way back.

#include "tests/chat/ChatScreenTestSupport.h"

#include "app/api/records/KVRLogisticMessage.h"
#include "app/chat/ChatStoryboards.h"
#include "app/chat/KVRChatTableViewCell.h"
#include "app/chat/KVRLogisticMessageTableViewCell.h"
#include "app/chat/MessageCenterViewController.h"
#include "app/chat/TTMessageCentreObject.h"
#include "platform/base/NotificationCenter.h"
#include "platform/testing/ShopServer.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/PresentedAlert.h"
#include "platform/ui/Toast.h"

namespace chatscreen {
namespace {

// Two server messages with the newer one first. Tests rely on this order: row 1 is the welcome
// message with id 1, and element 0 is the shipping notice.
base::Json logistics() {
    return base::Json::array({{{"message_id", 2},
                               {"from_user_name", "Kelvora物流"},
                               {"content", "您的订单已发货"},
                               {"create_time", "2025-12-11 16:20"}},
                              {{"message_id", 1},
                               {"from_user_name", "Kelvora"},
                               {"content", "欢迎来到Kelvora"},
                               {"create_time", "2025-12-10 09:00"}}});
}

// Drives the centre from both of its sources: answerList() decides what the shop server replies,
// while the peer from the base fixture sends real chat messages. A test prepares these, then calls
// openCentre(), which returns once both have been taken in.
class MessageCentreTest : public ChatScreenTest {
protected:
    void SetUp() override {
        // The base goes first because the driver, its server and the app used below come from it.
        // The default reply is a good list; a test that needs another calls answerList() before it
        // opens the centre.
        ChatScreenTest::SetUp();
        registerChatStoryboards();
        answerList(testing::ShopServer::envelope(logistics()));
        // The token is kept in a member so that the registration lasts as long as the test does.
        refreshes = base::NotificationCenter::defaultCenter().addObserver(
            MessageCenterViewController::kMessageStateNotification, nullptr,
            [this](const base::Notification&) { ++refreshCount; });
    }

    // The reply is copied into the handler and so outlives the argument. Calling this again
    // changes what later requests get, which the failure cases use in their loop.
    void answerList(testing::ShopServer::Reply reply) {
        driver.server()->on(MessageCenterViewController::kListPath,
                            [reply](const testing::RecordedRequest&) { return reply; });
    }

    // Opens the centre from the home screen through its entry, as the message buttons do, and waits for its lists.
    std::shared_ptr<MessageCenterViewController> openCentre() {
        TTMessageCentreObject::sharedMessageCentreObject().goMessageCentreWithViewController(app->home);
        std::shared_ptr<MessageCenterViewController> centre;
        // The visible controller is looked up afresh in each round, and the cast gives null while
        // another screen is in front. EXPECT is used because ASSERT cannot return from a function
        // with a result; callers therefore check the pointer themselves.
        EXPECT_TRUE(waitUntil([&] {
            centre = std::dynamic_pointer_cast<MessageCenterViewController>(driver.visibleViewController());
            return centre && centre->messages() && driver.runUntilRepliesHandled();
        })) << driver.dumpViewTree();
        // Lets the push animation end, so that later taps meet the centre at its final place.
        driver.advance(ui::ViewController::kTransitionDuration);
        return centre;
    }
    // Section 1 holds the conversations and section 0 the server's messages. Layout is settled
    // first so that the cell exists; the result is null if the row is missing or has a cell of
    // another type.
    std::shared_ptr<KVRChatTableViewCell> conversationCell(MessageCenterViewController& centre, int row = 0) {
        driver.settle();
        return std::dynamic_pointer_cast<KVRChatTableViewCell>(centre.tableView()->cellForRow({1, row}));
    }
    std::vector<std::string> toastTexts() const {
        std::vector<std::string> found;
        for (const auto& toast : driver.toasts()) found.push_back(toast->text());
        return found;
    }

    base::ObserverToken refreshes;
    int refreshCount = 0;
};

TEST_F(MessageCentreTest, ListsTheServersMessagesAndTheConversationWhoseUnreadMarkGoesOnceRead) {
    signIn();
    // Stored under the chatter's id before the centre opens. Both the row and the chat opened from
    // it take their title from this cache.
    TTInstantMessage::sharedInstantMessage().nickNameDictionary()[service] = "眼镜小店";
    ASSERT_TRUE(peer->sendText(customer, "您的镜片已到货[):]"));
    // Opening waits until the client has the message, so the first load already finds an unread
    // conversation.
    ASSERT_TRUE(waitUntil([] { return sdk::im::Client::shared().unreadMessagesCount() == 1; }));

    auto centre = openCentre();
    ASSERT_TRUE(centre);
    EXPECT_EQ(centre->title(), "消息中心");
    EXPECT_GE(refreshCount, 1) << "the app hears that the unread state may have changed";
    const auto requests = driver.server()->requestsTo(MessageCenterViewController::kListPath);
    // Opening the centre loads the list once. As this request left before any reply came, its
    // last_id cannot stem from the messages in the list.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].field("page_size"), "1000");
    EXPECT_EQ(requests[0].field("last_id"), "1");
    EXPECT_TRUE(centre->emptyView()->isHidden());

    driver.settle();
    // Row 1 is the second entry of the reply, so the server's order is kept.
    auto logistic =
        std::dynamic_pointer_cast<KVRLogisticMessageTableViewCell>(centre->tableView()->cellForRow({0, 1}));
    ASSERT_TRUE(logistic);
    EXPECT_EQ(logistic->messageTitleLabel->text(), "Kelvora");
    EXPECT_EQ(logistic->messageDetailLabel->text(), "欢迎来到Kelvora");
    EXPECT_EQ(logistic->messageDateLabel->text(), "2025-12-10 09:00");

    auto row = conversationCell(*centre);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->messageTitleLabel->text(), "眼镜小店");
    // The code [:] in the text sent is turned into its emoji for the preview, just as in the chat
    // itself.
    EXPECT_EQ(row->messageDetailLabel->text(), "您的镜片已到货😊");
    EXPECT_EQ(row->messageImageView->image(), ui::Image::named(KVRChatTableViewCell::kUnreadHeadImage));

    // A server message does nothing when tapped; a conversation opens its chat under the cached title.
    ASSERT_TRUE(driver.tap(logistic));
    EXPECT_EQ(driver.visibleViewController(), centre);
    ASSERT_TRUE(driver.tap(row));
    std::shared_ptr<ChatViewController> chat;
    // Waits for rows and not just for the screen, so the conversation has really been shown before
    // the test goes back.
    ASSERT_TRUE(waitUntil([&] {
        chat = visibleChat();
        return chat && !chat->rows().empty();
    }));
    driver.advance(ui::ViewController::kTransitionDuration);
    EXPECT_EQ(chat->title(), "眼镜小店");
    ASSERT_TRUE(driver.tapById("back"));
    driver.advance(ui::ViewController::kTransitionDuration);

    // Back in the centre: the lists are loaded again and the mark has gone.
    ASSERT_TRUE(waitUntil([&] { return driver.server()->requestsTo(MessageCenterViewController::kListPath).size() == 2; }));
    // A second request on the server does not mean that its reply has been handled, so that is
    // awaited as well. The cell is then fetched again, since a reload may use another one for the
    // row.
    driver.runUntilRepliesHandled();
    row = conversationCell(*centre);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->messageImageView->image(), ui::Image::named(KVRChatTableViewCell::kHeadImage));
}

TEST_F(MessageCentreTest, ANewMessageMarksItsRowWhileTheCentreIsOpen) {
    signIn();
    ASSERT_TRUE(peer->sendText(customer, "第一条"));
    ASSERT_TRUE(waitUntil([] { return sdk::im::Client::shared().unreadMessagesCount() == 1; }));
    // The first message is marked read so that the row starts without the mark; the mark seen
    // later can then come only from the second message.
    sdk::im::Client::shared().conversationForChatter(service)->markAllMessagesAsRead();
    auto centre = openCentre();
    ASSERT_TRUE(centre);
    auto row = conversationCell(*centre);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->messageTitleLabel->text(), service) << "no cached title: the chatter's id";
    EXPECT_EQ(row->messageImageView->image(), ui::Image::named(KVRChatTableViewCell::kHeadImage));

    ASSERT_TRUE(peer->sendText(customer, "第二条"));
    // The cell is looked up in each round because an update may replace it; one held from before
    // could keep the old text.
    ASSERT_TRUE(waitUntil([&] {
        auto cell = conversationCell(*centre);
        return cell && cell->messageDetailLabel->text() == "第二条";
    }));
    EXPECT_EQ(conversationCell(*centre)->messageImageView->image(),
              ui::Image::named(KVRChatTableViewCell::kUnreadHeadImage));
}

TEST_F(MessageCentreTest, TheEmptyViewShowsOnlyWhileBothListsAreEmpty) {
    signIn();
    // Replaces the default list before the centre opens. No chat message has been sent either, so
    // both lists are empty.
    answerList(testing::ShopServer::envelope(base::Json::array()));
    auto centre = openCentre();
    ASSERT_TRUE(centre);
    EXPECT_FALSE(centre->emptyView()->isHidden());
    EXPECT_TRUE(driver.isShowing(MessageCenterViewController::kEmptyText));
    // Both sections remain when empty, so section 1 means the conversations whatever the lists
    // hold.
    EXPECT_EQ(centre->tableView()->numberOfSections(), 2);

    // A conversation alone hides it.
    ASSERT_TRUE(peer->sendText(customer, "你好"));
    // The server's list is still empty, so the conversation by itself has hidden the view, and
    // this happens without reopening the centre.
    ASSERT_TRUE(waitUntil([&] { return centre->emptyView()->isHidden(); }));
}

TEST_F(MessageCentreTest, FailuresOfTheServersListStillShowTheConversations) {
    signIn();
    ASSERT_TRUE(peer->sendText(customer, "你好"));
    ASSERT_TRUE(waitUntil([] { return sdk::im::Client::shared().unreadMessagesCount() == 1; }));
    struct Case {
        const char* name;
        testing::ShopServer::Reply reply;
        std::string toast;
    };
    // The toast depends on where the reply fails: a refusal shows its own message, or a general
    // text if that is absent or null; an object where an array belongs counts as a failed load; a
    // body that is not JSON is reported as a network failure. A code of 0 is a refusal here too.
    const Case cases[] = {
        {"server error", testing::ShopServer::envelope(nullptr, 1003, "登录已过期"), "登录已过期"},
        // A refusal that gives no reason still says something went wrong.
        {"refusal without a message", testing::ShopServer::raw(R"({"code":2,"data":null})", "application/json"),
         "服务器错误"},
        {"refusal with a null message", testing::ShopServer::raw(R"({"code":0,"message":null})", "application/json"),
         "服务器错误"},
        {"data of the wrong kind", testing::ShopServer::envelope({{"list", logistics()}}), "加载失败，请稍后重试"},
        {"not JSON", testing::ShopServer::raw("<html>502</html>", "text/html"), "网络连接失败，请检查网络稍后重试"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answerList(c.reply);
        auto centre = openCentre();
        ASSERT_TRUE(centre);
        // The model exists even after a failure, with an empty server list and the one
        // conversation, which is also why the empty view stays hidden.
        ASSERT_TRUE(centre->messages());
        EXPECT_TRUE(centre->messages()->logisticMessages.empty());
        EXPECT_EQ(centre->messages()->conversations.size(), 1u);
        EXPECT_TRUE(centre->emptyView()->isHidden());
        // The expected text is searched among all toasts, so another one showing at the same time
        // does not disturb the case.
        const auto toasts = toastTexts();
        EXPECT_NE(std::find(toasts.begin(), toasts.end(), c.toast), toasts.end()) << testing::PrintToString(toasts);
        driver.advance(5); // the toast times out
        // Returns to the home screen, from which openCentre() starts in the next round. The
        // conversation is not opened in between, so it is the same for each case.
        ASSERT_TRUE(driver.tapById("navi_back"));
        driver.advance(ui::ViewController::kTransitionDuration);
    }

    // Entries of another kind in the list are skipped.
    answerList(testing::ShopServer::envelope(base::Json::array({"text", 7, logistics()[0]})));
    // The list holds a string, a number and one object; the object alone becomes a message, and
    // the other two do not make the whole list fail.
    auto centre = openCentre();
    ASSERT_TRUE(centre && centre->messages());
    ASSERT_EQ(centre->messages()->logisticMessages.size(), 1u);
    EXPECT_EQ(centre->messages()->logisticMessages[0]->fromUserName, "Kelvora物流");
}

TEST_F(MessageCentreTest, FromAScreenWithoutItsBarTheCentreShowsItsBarWithABackButton) {
    signIn();
    app->navigation->setNavigationBarHidden(true, false);
    auto centre = openCentre();
    ASSERT_TRUE(centre);
    // The centre turns the bar on itself; without it the back button tapped next would be out of
    // reach.
    EXPECT_FALSE(app->navigation->isNavigationBarHidden());
    ASSERT_TRUE(driver.tapById("navi_back"));
    driver.advance(ui::ViewController::kTransitionDuration);
    EXPECT_EQ(driver.visibleViewController(), app->home);
}

TEST_F(MessageCentreTest, ASignInThatFailsOnTheWayInStaysWhereTheUserWas) {
    auto user = app->user();
    // No signIn() comes before this, so entering the centre has to sign in with this password and
    // fails.
    user->userIMPassword = "wrong";
    TTMessageCentreObject::sharedMessageCentreObject().goMessageCentreWithViewController(app->home);
    // Checked before the loop runs again, so the notice must appear within the call itself. Once
    // the alert is up it has to be gone, as checked further down.
    EXPECT_FALSE(driver.findContaining(TTMessageCentreObject::kLoggingInText).empty());
    ASSERT_TRUE(waitUntil([&] { return !driver.alerts().empty(); }));
    const auto alert = driver.alerts().front();
    EXPECT_EQ(alert->alertTitle(), "Alert");
    EXPECT_EQ(alert->alertMessage(), "即时通讯登录失败");
    EXPECT_TRUE(driver.findContaining(TTMessageCentreObject::kLoggingInText).empty());
    ASSERT_TRUE(driver.tapAlertButton("OK"));
    EXPECT_EQ(driver.visibleViewController(), app->home);

    // With the right password the centre opens after the sign-in.
    user->userIMPassword = "pw";
    // The same user object now has the right password, so this attempt reads it anew; the failed
    // one must not have left anything that blocks it.
    auto centre = openCentre();
    EXPECT_TRUE(centre);
}

} // namespace
} // namespace chatscreen
