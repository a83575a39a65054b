// Push notifications, chat messages, local notifications and URL hand-over as the app delegate routes them, and
// the device token sent to the server.

#include <any>
#include <atomic>

#include "app/cart/MyOrderController.h"
#include "app/chat/ChatViewController.h"
#include "app/launch/KVRPushRouter.h"
#include "app/launch/TTNotificationService.h"
#include "platform/base/UrlEscaping.h"
#include "platform/sdk/alipay/Partner.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PresentedAlert.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "tests/launch/LaunchTestSupport.h"

namespace {

using launchtest::userData;

// Launches the app with a restored user, feeds it pushes, chat messages, device tokens and URLs,
// and checks the screens, alerts, log entries and server requests that follow. Table rows pair one
// input with its expected outcome; the single tests follow a sequence of events. Each test body
// calls launchSignedIn() first, or straight after preparing state that must exist before the
// launch. Results arrive asynchronously, so a test pumps or advances the driver before it reads
// them. The chat client, the event log and the user defaults are shared objects, which is why
// checks compare with an earlier count or clear the log first.
sdk::im::Message textMessage(const std::string& id, const std::string& from, const std::string& text,
                             sdk::im::ChatType type = sdk::im::ChatType::Chat, const std::string& chatter = "") {
    sdk::im::Message message;
    message.messageId = id;
    message.from = from;
    message.to = "im_42";
    // A one-to-one conversation is named after its sender: textMessage("m1", "kf_01", "hi") gets
    // the chatter "kf_01". Group and room rows pass their own id, such as "g_1" with the sender
    // "amy".
    message.conversationChatter = chatter.empty() ? from : chatter;
    message.chatType = type;
    message.groupSenderName = type == sdk::im::ChatType::Chat ? "" : from;
    message.bodies.push_back(sdk::im::TextBody{text});
    return message;
}

// A launched app whose restored user (42) is signed in to the chat service.
class PushRoutingTest : public launchtest::LaunchTest {
protected:
    void SetUp() override {
        LaunchTest::SetUp();
        // Registered before any launch, so refreshes posted while the app starts are counted too.
        // The callback writes to this fixture, so the observer must not outlive it.
        refreshes = base::NotificationCenter::defaultCenter().addObserver(
            AppDelegate::kMessageStateRefreshNotification, nullptr,
            [this](const base::Notification&) { ++refreshCount; });
    }

    // The reply has to be in place before launch(), because the restore fetches the user as the
    // app starts. A failed ASSERT here leaves only this helper; the calling test body runs on.
    void launchSignedIn() {
        server().replyJson(KVRUserRestore::kDetailPath, userData(42, "anon-token"));
        launch();
        ASSERT_TRUE(driver.runUntil([] { return sdk::im::Client::shared().isLoggedIn(); }));
        // The launch page goes once the clock moves on; routing does not depend on it.
        driver.advance(10);
    }
    // The cast gives null for any other kind of transport, and the tests use the result unchecked,
    // so the client must be running on the scripted one.
    std::shared_ptr<sdk::im::ScriptedTransport> transport() {
        return std::dynamic_pointer_cast<sdk::im::ScriptedTransport>(sdk::im::Client::shared().transport());
    }
    // Delivers a message from the chat service and waits until the app delegate heard of it.
    void deliver(const sdk::im::Message& message) {
        // Entries of earlier messages stay in the log, so the wait is for growth and not for a
        // non-empty list: with two entries logged, it ends at the third.
        const auto before = sdk::EventLog::shared().entriesFor("im", "didReceiveMessage").size();
        transport()->deliverMessage(message);
        ASSERT_TRUE(driver.runUntil([before] {
            return sdk::EventLog::shared().entriesFor("im", "didReceiveMessage").size() > before;
        }));
    }
    // Null while the window's root is not a tab bar controller or the selected tab holds no
    // navigation controller; the lookups below pass that on as "nothing open".
    std::shared_ptr<ui::NavigationController> selectedStack() {
        auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(app->window()->rootViewController());
        return tabs ? std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController()) : nullptr;
    }
    // The chat shown over the tabs, if any.
    std::shared_ptr<ChatViewController> presentedChat() {
        // A chat counts only when it is presented inside a navigation controller of its own. One
        // pushed straight onto the tab's stack would fail the first cast and be reported as no
        // chat.
        auto stack = selectedStack();
        auto presented = stack ? std::dynamic_pointer_cast<ui::NavigationController>(stack->visibleViewController())
                               : nullptr;
        return presented ? std::dynamic_pointer_cast<ChatViewController>(presented->topViewController()) : nullptr;
    }
    // Looks only at the top of the selected tab's stack, so an order page with another page pushed
    // above it is not found.
    std::shared_ptr<MyOrderController> openOrders() {
        auto stack = selectedStack();
        return stack ? std::dynamic_pointer_cast<MyOrderController>(stack->topViewController()) : nullptr;
    }
    // Counts every vibration played so far, not those since the last call. Sounds played without
    // vibration are left out, so the tests use vibration as the sign that a message rang.
    std::size_t vibrations() {
        std::size_t count = 0;
        for (const auto& played : media::SystemSound::played()) count += played.vibration ? 1 : 0;
        return count;
    }

    base::ObserverToken refreshes;
    // Never reset. Tests either expect an absolute number, which relies on the launch posting no
    // refresh, or take the value beforehand and compare the difference.
    int refreshCount = 0;
};

enum class Opened { Nothing, Orders, Chat };

// One push and its outcome. The order id is compared only if an order page opened and the chatter
// only if a chat opened; the alert's message and tap matter only when buttons are listed.
struct PushRow {
    std::string name;
    // Selects the entry point: true delivers the push to the running app, false opens it as a
    // notification the user tapped.
    bool active;
    base::Json payload;
    std::vector<std::string> alertButtons; // empty: no alert
    std::string alertMessage;
    std::string tap; // the alert button the user taps
    Opened opened;
    // Must be 64 bits wide: the table uses 9007199254740993, which is 2^53 + 1 and would become
    // ...992 if it passed through a double. 0 is expected when the payload holds no usable id.
    std::int64_t orderId;
    std::string chatter;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of a dump
// of its bytes.
void PrintTo(const PushRow& row, std::ostream* out) { *out << row.name; }

// A push that asks nothing and opens `opened`.
PushRow silent(std::string name, bool active, base::Json payload, Opened opened, std::int64_t orderId = 0,
               std::string chatter = "") {
    // The empty button list is what tells the test to expect no alert.
    return {std::move(name), active, std::move(payload), {}, "", "", opened, orderId, std::move(chatter)};
}

// A push received in use that shows an alert, answered with `tap`.
PushRow asking(std::string name, base::Json payload, std::vector<std::string> buttons, std::string message,
               std::string tap, Opened opened, std::int64_t orderId = 0) {
    // The chatter stays empty because no row that asks leads to a chat.
    return {std::move(name), true, std::move(payload), std::move(buttons), std::move(message), std::move(tap),
            opened, orderId, ""};
}

class PushRouteTest : public PushRoutingTest, public ::testing::WithParamInterface<PushRow> {};

// The whole list is compared, so the order of the titles counts as well as their wording.
const std::vector<std::string> kOrderButtons = {"取消", "查看"};
const std::vector<std::string> kInfoButtons = {"我知道了"};
const base::Json kShipped = {{"alert", "您的订单已发货"}};
// Copies kShipped while it is initialised, so it has to stay below it: constants in one source
// file are initialised in the order they are written.
const base::Json kOrderNotice = {{"type", 1}, {"object_id", 88}, {"aps", kShipped}};

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, PushRouteTest, ::testing::Values(
    // Opened from outside the app: nothing is asked.
    silent("InactiveOrderNotice", false, kOrderNotice, Opened::Orders, 88),
    silent("InactiveOrderNoticeAsTexts", false, {{"type", "1"}, {"object_id", "9007199254740993"}}, Opened::Orders,
           9007199254740993),
    silent("InactiveChatPush", false, {{"f", "kf_01"}, {"type", 1}, {"object_id", 88}}, Opened::Chat, 0, "kf_01"),
    silent("InactiveNumericSender", false, {{"f", 12345}}, Opened::Chat, 0, "12345"),
    silent("InactiveInformation", false, {{"type", 0}, {"aps", kShipped}}, Opened::Nothing),
    silent("InactiveListTypeIsMissing", false, {{"type", {1}}, {"object_id", 5}}, Opened::Nothing),
    silent("InactiveBadSenderAndIdAreMissing", false, {{"f", {{"id", "x"}}}, {"type", 1}, {"object_id", {7}}},
           Opened::Orders, 0),
    // An empty sender names no chat account: the push routes as an order notice.
    silent("InactiveEmptySenderIsMissing", false, {{"f", ""}, {"type", 1}, {"object_id", 88}}, Opened::Orders, 88),
    // While the app is in use.
    asking("ActiveOrderNoticeViewed", kOrderNotice, kOrderButtons, "您的订单已发货", "查看", Opened::Orders, 88),
    asking("ActiveOrderNoticeCancelled", kOrderNotice, kOrderButtons, "您的订单已发货", "取消", Opened::Nothing),
    asking("ActiveInformation", {{"type", 0}, {"aps", {{"alert", "新品上架"}}}}, kInfoButtons, "新品上架", "我知道了",
           Opened::Nothing),
    asking("ActiveChatPushIsInformation", {{"f", "kf_01"}, {"aps", {{"alert", "hi"}}}}, kInfoButtons, "hi",
           "我知道了", Opened::Nothing),
    asking("ActiveDictionaryAlertShowsItsBody",
           {{"type", 0}, {"aps", {{"alert", {{"title", "标题"}, {"body", "正文"}}}}}}, kInfoButtons, "正文",
           "我知道了", Opened::Nothing),
    asking("ActiveNullTypeIsMissing", {{"type", nullptr}, {"aps", kShipped}}, kInfoButtons, "您的订单已发货",
           "我知道了", Opened::Nothing),
    asking("ActiveObjectTypeIsMissing", {{"type", {{"v", 1}}}}, kInfoButtons, "", "我知道了", Opened::Nothing),
    silent("ActiveOtherType", true, {{"type", 2}, {"aps", kShipped}}, Opened::Nothing)),
    [](const auto& info) { return info.param.name; });
// clang-format on

TEST_P(PushRouteTest, RoutesByStateTypeAndSender) {
    const PushRow& row = GetParam();
    launchSignedIn();
    // Taken after the launch so that the check below sees the effect of this one push: exactly one
    // refresh, whether it opens a screen, asks or does nothing.
    const int refreshesBefore = refreshCount;
    if (row.active) {
        driver.application().receiveRemoteNotification(row.payload);
    } else {
        driver.application().openRemoteNotification(row.payload);
    }
    // Lets queued work finish before the refresh count and the alerts are read.
    driver.runUntilIdle();
    EXPECT_EQ(refreshCount, refreshesBefore + 1);

    const auto alerts = driver.alerts();
    if (row.alertButtons.empty()) {
        EXPECT_TRUE(alerts.empty());
    } else {
        // Fatal, because the next lines read the first alert and would have nothing to read from
        // an empty list.
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts.front()->alertTitle(), "提示");
        EXPECT_EQ(alerts.front()->alertMessage(), row.alertMessage);
        EXPECT_EQ(alerts.front()->alertButtonTitles(), row.alertButtons);
        // Has to be checked before the tap; afterwards an open order page is the right result for
        // the "查看" row.
        EXPECT_FALSE(openOrders()) << "nothing opens before the user answers";
        ASSERT_TRUE(driver.tapAlertButton(row.tap));
    }
    // Gives whatever was opened, by the push or by the tap, a second of clock time before the
    // screens are looked up.
    driver.advance(1);

    auto orders = openOrders();
    auto chat = presentedChat();
    // Both screens are checked for every row, so opening the wrong one as well also fails.
    // InactiveChatPush, for example, carries a sender together with type 1 and id 88, and must
    // show the chat and no order page.
    EXPECT_EQ(static_cast<bool>(orders), row.opened == Opened::Orders);
    EXPECT_EQ(static_cast<bool>(chat), row.opened == Opened::Chat);
    if (orders) {
        // InactiveBadSenderAndIdAreMissing gets here with 0: its sender is an object and its id a
        // list, so neither is used, yet type 1 still opens the page.
        EXPECT_EQ(orders->orderID(), row.orderId);
        // The tab's own first page plus one order page; a page pushed twice would make three.
        EXPECT_EQ(selectedStack()->viewControllers().size(), 2u);
    }
    if (chat) {
        EXPECT_EQ(chat->chatter(), row.chatter);
    }
}

TEST_F(PushRoutingTest, AScreenAlreadyShownIsNotOpenedAgainAndNullDoesNothing) {
    launchSignedIn();
    const base::Json order = {{"type", 1}, {"object_id", 88}};
    driver.application().openRemoteNotification(order);
    driver.advance(1);
    ASSERT_TRUE(openOrders());
    // A different id on purpose: the stack must stay at two pages and the page must keep 88, which
    // shows that the second push neither adds a page nor changes the open one.
    driver.application().openRemoteNotification({{"type", 1}, {"object_id", 99}});
    driver.advance(1);
    EXPECT_EQ(selectedStack()->viewControllers().size(), 2u);
    EXPECT_EQ(openOrders()->orderID(), 88);

    // The open order page does not hold back a chat. Only the second chat push, for kf_02, is
    // dropped, because a chat is already showing.
    driver.application().openRemoteNotification({{"f", "kf_01"}});
    driver.advance(1);
    ASSERT_TRUE(presentedChat());
    driver.application().openRemoteNotification({{"f", "kf_02"}});
    driver.advance(1);
    EXPECT_EQ(presentedChat()->chatter(), "kf_01");

    const int before = refreshCount;
    // A null, a text and a list: none is a JSON object, so unlike the pushes in the table they do
    // not even post the refresh.
    for (const base::Json& notAPush : {base::Json(), base::Json("text"), base::Json::array({1, 2})}) {
        driver.application().receiveRemoteNotification(notAPush);
    }
    EXPECT_EQ(refreshCount, before);
    EXPECT_TRUE(driver.alerts().empty());
}

TEST_F(PushRoutingTest, ChatSoundPlaysAtMostOnceEveryThreeSeconds) {
    launchSignedIn();
    deliver(textMessage("m1", "kf_01", "hi"));
    EXPECT_EQ(vibrations(), 1u);
    // The clock is moved by hand, so the two sides of the three-second limit can be hit without
    // waiting.
    driver.advance(2.9);
    deliver(textMessage("m2", "kf_01", "again"));
    EXPECT_EQ(vibrations(), 1u) << "2.9 s after the first";
    // 2.9 + 0.1 reaches the limit exactly, and the limit itself is enough to ring again. It also
    // shows that the silent second message did not restart the interval; otherwise the third would
    // come only 0.1 s into it and stay silent.
    driver.advance(0.1);
    deliver(textMessage("m3", "kf_01", "third"));
    EXPECT_EQ(vibrations(), 2u) << "3.0 s after the first";
    // One refresh for each message, including the one that made no sound.
    EXPECT_EQ(refreshCount, 3);
    EXPECT_TRUE(driver.application().scheduledLocalNotifications().empty());
}

// One incoming message and its effect. Sound and notification exclude each other: the app rings in
// the foreground and notifies in the background, and an ignored group or room does neither.
struct MessageRow {
    const char* name;
    bool background;
    sdk::im::ChatType type;
    // Switches off the id "g_1" before the message arrives; the rows for rooms and one-to-one
    // chats use the same id.
    bool ignoredGroup;
    bool sound;
    bool notification;
};

void PrintTo(const MessageRow& row, std::ostream* out) { *out << row.name; }

class MessageRouteTest : public PushRoutingTest, public ::testing::WithParamInterface<MessageRow> {};

INSTANTIATE_TEST_SUITE_P(
    Table, MessageRouteTest,
    ::testing::Values(MessageRow{"ActiveChat", false, sdk::im::ChatType::Chat, false, true, false},
                      MessageRow{"BackgroundChat", true, sdk::im::ChatType::Chat, false, false, true},
                      MessageRow{"ActiveGroup", false, sdk::im::ChatType::GroupChat, false, true, false},
                      MessageRow{"ActiveIgnoredGroup", false, sdk::im::ChatType::GroupChat, true, false, false},
                      MessageRow{"BackgroundIgnoredGroup", true, sdk::im::ChatType::GroupChat, true, false, false},
                      MessageRow{"BackgroundIgnoredRoom", true, sdk::im::ChatType::ChatRoom, true, false, false},
                      // Only groups can be switched off; a one-to-one chat with the same id still rings.
                      MessageRow{"ActiveChatNamedLikeIgnoredGroup", false, sdk::im::ChatType::Chat, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The ignored id and the app state are both set after the sign-in and before the delivery, since
// the routing decision is made when the message arrives.
TEST_P(MessageRouteTest, SoundOrNotificationByStateAndGroup) {
    const MessageRow& row = GetParam();
    launchSignedIn();
    if (row.ignoredGroup) sdk::im::Client::shared().ignoreGroupPushNotification("g_1", true);
    if (row.background) driver.application().enterBackground();
    // The conversation is "g_1" in every row. For a one-to-one chat the sender is "g_1" too, so
    // its id matches the ignored one and only the chat type can explain why it still rings.
    deliver(textMessage("m1", row.type == sdk::im::ChatType::Chat ? "g_1" : "kf_01", "hi", row.type, "g_1"));
    driver.runUntilIdle();
    // An absolute count: the one message is the only thing that may have posted a refresh since
    // the fixture was set up.
    EXPECT_EQ(refreshCount, 1) << "posted whatever happens next";
    EXPECT_EQ(vibrations(), row.sound ? 1u : 0u);
    EXPECT_EQ(driver.application().deliveredLocalNotifications().size(), row.notification ? 1u : 0u);
}

TEST_F(PushRoutingTest, BackgroundMessageSchedulesANotificationThatOpensTheChat) {
    launchSignedIn();
    // The stored nickname takes the place of the sender's id in the alert text, giving "A:hi" and
    // not "kf_01:hi".
    TTInstantMessage::sharedInstantMessage().nickNameDictionary()["kf_01"] = "A";
    driver.application().enterBackground();
    deliver(textMessage("m1", "kf_01", "hi"));
    driver.runUntilIdle();

    const auto& delivered = driver.application().deliveredLocalNotifications();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered.front().alertBody, "A:hi");
    EXPECT_EQ(delivered.front().alertAction, "打开");
    EXPECT_EQ(delivered.front().soundName, KVRPushRouter::kDefaultSoundName);
    const auto& info = delivered.front().userInfo;
    // Fatal, because at() throws for a missing key and would end the test with an exception
    // instead of a readable failure.
    ASSERT_TRUE(info.count("MessageType") && info.count("ConversationChatter"));
    // any_cast needs the exact stored type: the value must have been put in as an int, as any
    // other integer type throws bad_any_cast.
    EXPECT_EQ(std::any_cast<int>(info.at("MessageType")), 0);
    EXPECT_EQ(std::any_cast<std::string>(info.at("ConversationChatter")), "kf_01");
    EXPECT_EQ(vibrations(), 0u);

    // Cleared so that the count below covers only the notification opened next.
    sdk::EventLog::shared().clear();
    ASSERT_TRUE(driver.application().openDeliveredLocalNotification(0));
    driver.advance(1);
    ASSERT_TRUE(presentedChat());
    EXPECT_EQ(presentedChat()->chatter(), "kf_01");
    EXPECT_EQ(sdk::EventLog::shared().entriesFor("im", "didReceiveLocalNotification").size(), 1u);

    // A notification without its conversation opens nothing.
    presentedChat()->dismissViewController(false);
    // The first chat has to be gone before the bare notification is tried, or the final check
    // would find the old one.
    driver.advance(1);
    ui::LocalNotification bare;
    // Only the message type is set; with no "ConversationChatter" entry there is no conversation
    // to open.
    bare.userInfo["MessageType"] = 0;
    driver.application().presentLocalNotificationNow(bare);
    driver.advance(1);
    EXPECT_FALSE(presentedChat());
}

TEST_F(PushRoutingTest, NotificationTextsFollowTheDisplayStyleAndBodyKind) {
    // The groups are in place before the sign-in, so the client can know the name of g_1 when the
    // texts are built.
    transport()->setGroups({sdk::im::Group{"g_1", "镜友群", "owner", {}}});
    launchSignedIn();
    // Room names come from the user defaults, as a map from id to name under a key that ends in
    // the signed-in chat account, here im_42.
    base::UserDefaults::standard().setObject(base::Json{{"room_1", "直播间"}}, "OnceJoinedChatrooms_im_42");
    TTInstantMessage::sharedInstantMessage().nickNameDictionary()["kf_01"] = "客服";

    auto withBody = [](sdk::im::MessageBody body) {
        auto message = textMessage("m", "kf_01", "");
        message.bodies = {std::move(body)};
        return message;
    };
    // A message with no body at all, unlike one with an empty text; its expected text ends in
    // "(null)".
    auto noBody = textMessage("m", "kf_01", "");
    noBody.bodies.clear();
    // The sender appears by nickname if there is one, else by id (kf_02). A group or room adds its
    // name in brackets only when that name is known, so g_9 and room_9 give plain "amy:hi".
    const std::vector<std::pair<sdk::im::Message, std::string>> rows = {
        {textMessage("m", "kf_01", "hi"), "客服:hi"},
        {textMessage("m", "kf_02", "hi"), "kf_02:hi"},
        {withBody(sdk::im::ImageBody{}), "客服:[图片]"},
        {withBody(sdk::im::VoiceBody{}), "客服:[语音]"},
        {withBody(sdk::im::VideoBody{}), "客服:[视频]"},
        {withBody(sdk::im::LocationBody{}), "客服:[位置]"},
        {noBody, "客服:(null)"},
        {textMessage("m", "amy", "hi", sdk::im::ChatType::GroupChat, "g_1"), "amy(镜友群):hi"},
        {textMessage("m", "amy", "hi", sdk::im::ChatType::GroupChat, "g_9"), "amy:hi"},
        {textMessage("m", "amy", "hi", sdk::im::ChatType::ChatRoom, "room_1"), "amy(直播间):hi"},
        {textMessage("m", "amy", "hi", sdk::im::ChatType::ChatRoom, "room_9"), "amy:hi"},
    };
    for (const auto& [message, body] : rows) EXPECT_EQ(KVRPushRouter::alertBody(message), body) << body;

    // Read, changed and written back, so the other push options keep their values. This comes
    // after the table because the style is held by the shared client and would change every text
    // above.
    auto options = sdk::im::Client::shared().pushNotificationOptions();
    options.displayStyle = sdk::im::PushDisplayStyle::SimpleBanner;
    sdk::im::Client::shared().updatePushOptions(options);
    // The same message gave "客服:hi" before; the simple style shows neither sender nor text.
    EXPECT_EQ(KVRPushRouter::alertBody(textMessage("m", "kf_01", "hi")), "您有一条新消息");
}

TEST_F(PushRoutingTest, DeviceTokenIsRegisteredAfterRegistrationAndOnEveryReturn) {
    // The length is passed because the sixth byte is zero: without it the string would end there
    // and the token would have five bytes instead of eight.
    driver.application().setDeviceToken(std::string("\x0a\x1b\x2c\x3d\xff\x00\x10\x20", 8));
    launchSignedIn();
    ASSERT_TRUE(driver.runUntil([this] { return !server().requestsTo("device/register").empty(); }));
    const auto request = server().requestsTo("device/register").front();
    // Two lower-case hex digits for each byte, leading zeros kept: 0x0a gives "0a" and the zero
    // byte "00". Dropping the zeros would shorten the token.
    EXPECT_EQ(request.field("device_token"), "0a1b2c3dff001020");
    EXPECT_EQ(request.field("device_type"), "1");
    EXPECT_EQ(request.field("notification"), "1");
    // Saved as well as sent, which is what lets a later launch send a token even if its own
    // registration fails.
    EXPECT_EQ(base::UserDefaults::standard().stringForKey(TTNotificationService::kDeviceTokenKey), "0a1b2c3dff001020");
    EXPECT_EQ(driver.application().userNotificationTypes(), 7u);
    EXPECT_EQ(sdk::im::Client::shared().deviceToken(), "0a1b2c3dff001020");

    // A non-zero badge first, so the 0 below shows that entering the background cleared it.
    driver.application().setApplicationIconBadgeNumber(5);
    driver.application().enterBackground();
    EXPECT_EQ(driver.application().applicationIconBadgeNumber(), 0);
    driver.application().enterForeground();
    // The request from the launch is still recorded, so two in all means the return sent exactly
    // one more.
    ASSERT_TRUE(driver.runUntil([this] { return server().requestsTo("device/register").size() == 2; }));
    EXPECT_EQ(server().requestsTo("device/register").back().field("device_token"), "0a1b2c3dff001020");
}

TEST_F(PushRoutingTest, FailedRegistrationStillSendsTheTokenOfAnEarlierLaunch) {
    // Set before the launch, because the app registers for pushes while starting. The saved token
    // below must likewise exist before the app looks for it.
    driver.application().setRemoteRegistrationFailure(ui::Error{"push", 3010, "no push service"});
    base::UserDefaults::standard().setString("feedbeef", TTNotificationService::kDeviceTokenKey);
    launchSignedIn();
    // The failed registration sends nothing by itself, although a saved token exists; that token
    // goes out only on the return to the foreground below.
    EXPECT_TRUE(server().requestsTo("device/register").empty());
    EXPECT_TRUE(logged("failedRegisterWithError: error = push 3010 no push service"));

    driver.application().enterBackground();
    driver.application().enterForeground();
    ASSERT_TRUE(driver.runUntil([this] { return !server().requestsTo("device/register").empty(); }));
    EXPECT_EQ(server().requestsTo("device/register").front().field("device_token"), "feedbeef");

    // Parameters come out in key order, so "a" precedes "b" although it was given second. A space
    // becomes %20 and not a plus sign, and é is escaped as its two UTF-8 bytes, C3 and A9.
    EXPECT_EQ(TTNotificationService::encodeFormPostParameters({{"b", "1"}, {"a", "x y/=:é"}}),
              "a=x%20y%2F%3D%3A%C3%A9&b=1");
}

struct UrlRow {
    const char* name;
    std::string source;
    std::string url;
    // What the hand-over must return to the system. It is separate from whether a library was
    // called: OtherSourceIgnored is answered true with none involved.
    bool answer;
    const char* library; // the vendor library that was handed the URL, "" for none
    // Rows that leave this out run with the user signed out of Alipay.
    bool alipaySignedIn = false;
};

void PrintTo(const UrlRow& row, std::ostream* out) { *out << row.name; }

class UrlHandOverTest : public PushRoutingTest, public ::testing::WithParamInterface<UrlRow> {};

// The JSON travels as the query of the URL, so braces, quotes, colons and commas are
// percent-escaped; only unreserved characters stay as they are.
const std::string kAlipayResult =
    "kelvora://safepay/?" +
    base::percentEscape(R"({"resultStatus":"9000","memo":"","result":"ok"})", base::UrlAllowedCharacters::unreserved());

INSTANTIATE_TEST_SUITE_P(
    Table, UrlHandOverTest,
    // Alipay's URLs are answered with whether a user is signed in to Alipay, whatever the URL holds.
    ::testing::Values(UrlRow{"AlipayResult", "com.alipay.iphoneclient", kAlipayResult, true, "alipay", true},
                      UrlRow{"AlipayResultSignedOut", "com.alipay.iphoneclient", kAlipayResult, false, "alipay"},
                      UrlRow{"AlipayNonResult", "com.alipay.iphoneclient", "kelvora://safepay/", true, "alipay", true},
                      UrlRow{"WeChatPayAnswer", "com.tencent.xin", "wx5fb2d83c19e0a6b4://pay/?returnKey=&ret=0", true,
                             "wechat"},
                      UrlRow{"WeChatForeignUrl", "com.tencent.xin", "other://pay/?ret=0", false, "wechat"},
                      UrlRow{"OtherSourceIgnored", "com.example.browser", kAlipayResult, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(UrlHandOverTest, DispatchesBySourceApplication) {
    const UrlRow& row = GetParam();
    launchSignedIn();
    // The only difference between AlipayResult and AlipayResultSignedOut, whose URLs are
    // identical, so it alone turns the answer from true to false.
    sdk::alipay::Partner::shared().setLoggedIn(row.alipaySignedIn);
    // Drops what the launch and sign-in logged, so the two checks below see only this hand-over.
    sdk::EventLog::shared().clear();
    EXPECT_EQ(driver.application().handOverURL(row.url, row.source), row.answer);
    const bool toAlipay = !sdk::EventLog::shared().entriesFor("alipay", "processOrderWithPaymentResult").empty();
    const bool toWeChat = !sdk::EventLog::shared().entriesFor("wechat", "handleOpenURL").empty();
    // Both libraries are checked for every row: OtherSourceIgnored passes a valid Alipay URL from
    // a browser, and neither may receive it, since the sender decides and not the URL.
    EXPECT_EQ(toAlipay, std::string(row.library) == "alipay");
    EXPECT_EQ(toWeChat, std::string(row.library) == "wechat");
    // Only an accepted URL leaves a pay response to look at; WeChatForeignUrl reaches the library
    // too but is answered false.
    if (row.answer && std::string(row.library) == "wechat") {
        EXPECT_TRUE(TTPayObject::sharedPayObject().lastPayResponse());
    }
    // The one-URL form always asks WeChat.
    EXPECT_EQ(app->handleOpenURL(driver.application(), row.url), row.library == std::string("wechat") && row.answer);
}

// Messages the service kept while the app was closed come in after the sign-in: the unread marks refresh once for
// the lot, with neither sound nor alert.
TEST_F(PushRoutingTest, MessagesKeptWhileAwayRefreshTheUnreadMarksQuietly) {
    launchSignedIn();
    const int before = refreshCount;
    // Both messages are handed over as one batch, which is what makes a single refresh the right
    // result; delivered singly they would post one each.
    transport()->deliverOfflineMessages({textMessage("m1", "kf_01", "hi"), textMessage("m2", "kf_01", "again")});
    ASSERT_TRUE(driver.runUntil([&] { return refreshCount > before; }));
    // The wait above ends at the first refresh. Draining the remaining work gives a second one the
    // chance to show up before the exact count is checked.
    driver.runUntilIdle();
    EXPECT_EQ(refreshCount, before + 1);
    EXPECT_EQ(vibrations(), 0u);
    EXPECT_TRUE(driver.application().scheduledLocalNotifications().empty());
    EXPECT_TRUE(driver.application().deliveredLocalNotifications().empty());
}

} // namespace
