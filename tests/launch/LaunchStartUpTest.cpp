// The start-up sequence, the life-cycle forwarding, termination with the object store and the program's
// pending-work probe.

#include <sys/xattr.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include <sqlite3.h>

#include "app/cart/MyOrderController.h"
#include "app/chat/ChatViewController.h"
#include "app/launch/KVRADPageLoader.h"
#include "app/launch/KVRObjectStore.h"
#include "app/launch/KVRTabBarController.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Bundle.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "tests/launch/LaunchTestSupport.h"

namespace {

using launchtest::storedUser;
using launchtest::userData;

// Fixture that reads the start-up back from two records: the SDK event log, where the calls to the
// vendor libraries are found by service and operation, and the test's own text log. Tests compare
// positions in the event log to prove order, and recordRequestsInTheEventLog() adds the app's
// requests to it so that they can be ordered too.
class LaunchStartUpTest : public launchtest::LaunchTest {
protected:
    // Position of the first call of `operation` of `service` in the event log; -1 when there is none.
    static int positionOf(const std::string& service, const std::string& operation) {
        const auto entries = sdk::EventLog::shared().entries();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].service == service && entries[i].operation == operation) return static_cast<int>(i);
        }
        // -1 sorts before every real position, so a test can prove that a call was not made by
        // expecting a value below 0.
        return -1;
    }
    // Arguments of the first matching call. Without one it returns an empty object, so value()
    // with a default gives that default and the comparison fails instead of the lookup.
    static base::Json argumentsOf(const std::string& service, const std::string& operation) {
        const auto entries = sdk::EventLog::shared().entriesFor(service, operation);
        return entries.empty() ? base::Json::object() : entries.front().args();
    }
    // Chat sign-ins asked for between the chat library's launch handling and the push options.
    static int signInsDuringStartUp() {
        const auto entries = sdk::EventLog::shared().entries();
        const int from = positionOf("im", "applicationDidFinishLaunching");
        const int to = positionOf("im", "updatePushOptions");
        int count = 0;
        // Counts from the launch handling up to, but not including, the push options. If either
        // marker is missing its position is -1 and the loop doesn't run, so the result is 0.
        for (int i = from; i >= 0 && i < to; ++i) {
            if (entries[static_cast<std::size_t>(i)].service == "im" &&
                entries[static_cast<std::size_t>(i)].operation == "login")
                ++count;
        }
        return count;
    }
    // The service and operation under which requests the app sends appear in the SDK event log, so that they can be
    // ordered against the vendor libraries' calls.
    static constexpr const char* kRequestService = "http";
    static constexpr const char* kRequestOperation = "request";
    // Every request the API client sends is recorded in the SDK event log as (kRequestService, kRequestOperation)
    // with its path, as well as in the test's log.
    void recordRequestsInTheEventLog() {
        const std::string prefix = "POST " + APIClient::sharedClient().baseUrl();
        // This sink fills the test's log itself, because the start-up steps are looked up there
        // afterwards. The lock covers only that push and is released before the event log is
        // called.
        ApiLog::setSink([this, prefix](const std::string& line) {
            {
                std::lock_guard lock(logMutex);
                log.push_back(line);
            }
            // Other lines, such as the start-up steps, stay in the text log alone.
            if (!line.starts_with(prefix)) return;
            // Cuts the line down to the bare path, in the form the path constants are compared in:
            // after the base URL, "/a/b rest" becomes "a/b". If no space follows, find() gives
            // npos and substr() keeps the whole remainder.
            std::string rest = line.substr(prefix.size());
            if (rest.starts_with('/')) rest.erase(0, 1);
            sdk::EventLog::shared().record(kRequestService, kRequestOperation,
                                           {{"path", rest.substr(0, rest.find(' '))}});
        });
    }
    // The navigation controller of the selected tab, or null when the root isn't a tab bar
    // controller or the tab holds something else.
    std::shared_ptr<ui::NavigationController> selectedStack() {
        auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(app->window()->rootViewController());
        return tabs ? std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController()) : nullptr;
    }
};

// Walks two records of one start: the event log for the order of library calls and requests, and
// the text log for the steps reported. No user is stored, so the restore has to fetch one, and no
// chat sign-in may happen during the start-up itself.
TEST_F(LaunchStartUpTest, StartsTheServicesInOrderAndLogsEachStep) {
    server().replyJson(KVRUserRestore::kDetailPath, userData(42, "anon-token"));
    // Has to come before launch(), since the requests to be ordered go out while it runs.
    recordRequestsInTheEventLog();
    launch();

    // The main window with the tab bar, and nothing asked of the user.
    ASSERT_TRUE(app->window());
    EXPECT_EQ(app->window(), driver.keyWindow());
    EXPECT_TRUE(std::dynamic_pointer_cast<KVRTabBarController>(app->window()->rootViewController()));
    EXPECT_TRUE(driver.alerts().empty());

    // Steps 2 and 3 (the user restore's and the advertisement's requests) go out between the hot-patch sync
    // and the analytics start, the restore first.
    // Calls of the libraries by (service, operation), and requests by their path.
    const std::vector<std::pair<std::string, std::string>> order = {
        {"hotpatch", "startWithAppKey"},       {"hotpatch", "sync"},
        {kRequestService, KVRUserRestore::kDetailPath}, {kRequestService, KVRADPageLoader::kPath},
        {"analytics", "startWithAppKey"},      {"analytics", "setAppVersion"},
        {"im", "registerSDKWithAppKey"},       {"im", "setIsAutoFetchBuddyList"},
        {"im", "applicationDidFinishLaunching"}, {"im", "addDelegate"},
        {"im", "updatePushOptions"},           {"wechat", "registerApp"},
    };
    // In this order, whatever else the screens ask of the libraries in between.
    const auto entries = sdk::EventLog::shared().entries();
    // Each search starts where the last one ended, so other calls may lie in between but the order
    // must hold. Once an entry isn't found the position stays at the end and all later ones fail
    // too, which makes the first message the one to read.
    auto at = entries.begin();
    for (const auto& [service, operation] : order) {
        at = std::find_if(at, entries.end(), [service = service, operation = operation](const auto& e) {
            // For a request the second column of the table holds the path, as all requests share
            // one operation name.
            if (service == kRequestService) {
                return e.service == service && e.operation == kRequestOperation && e.args().value("path", "") == operation;
            }
            return e.service == service && e.operation == operation;
        });
        EXPECT_NE(at, entries.end()) << "missing or out of order: " << service << "." << operation;
    }
    EXPECT_EQ(argumentsOf("hotpatch", "startWithAppKey").value("appKey", ""), "c06074d5fd2fdff9");
    EXPECT_EQ(sdk::analytics::Analytics::appKey(), "3a43107c6646ca7e6b90fdc9");
    EXPECT_EQ(sdk::analytics::Analytics::appVersion(), base::Bundle::main().shortVersionString());
    auto& client = sdk::im::Client::shared();
    EXPECT_EQ(client.appKey(), "qumfatrexo#qumfatrexo");
    EXPECT_EQ(client.apnsCertName(), "apns_pro");
    EXPECT_TRUE(client.isAutoFetchBuddyList());
    EXPECT_EQ(client.pushNotificationOptions().displayStyle, sdk::im::PushDisplayStyle::MessageSummary);
    EXPECT_EQ(sdk::wechat::Api::registeredAppId(), "wx5fb2d83c19e0a6b4");
    EXPECT_EQ(driver.application().remoteRegistrationRequestCount(), 1);
    EXPECT_EQ(signInsDuringStartUp(), 0) << "no stored user: the sign-in waits for the restore";

    // The last step in the list below is logged when the user has been restored, so the log can't
    // be checked before that.
    ASSERT_TRUE(driver.runUntil([this] { return restore().state() == KVRUserRestore::State::Restored; }));
    const std::vector<std::string> steps = {
        "start-up: main window shown",        "start-up: hot-patch synced",
        "start-up: user restore started",     "start-up: launch advertisement requested",
        "start-up: push registration requested", "start-up: instant messaging registered",
        "start-up: WeChat registered",        "start-up: user restored: user_id=42 (anonymous)",
    };
    // Taken only after the waiting is over: the sink locks the same mutex for each line, so
    // holding it while the app runs would block the app's logging.
    std::lock_guard lock(logMutex);
    auto line = log.begin();
    for (const auto& step : steps) {
        // Compares whole lines and goes on from the last match, so the steps must appear in this
        // order with other lines allowed between them.
        line = std::find(line, log.end(), step);
        EXPECT_NE(line, log.end()) << "missing or out of order: " << step;
    }
}

// One kind of stored user and the number of chat sign-ins expected between the launch handling and
// the push options. The name becomes part of the test's name, so it must be unique and made of
// letters and digits.
struct StoredSignIn {
    const char* name;
    bool chatAlreadySignedIn;
    bool hasChatAccount;
    int signIns;
};

// GoogleTest finds this by argument-dependent lookup; without it a failure would print the row as
// raw bytes.
void PrintTo(const StoredSignIn& row, std::ostream* out) { *out << row.name; }

// Takes WithParamInterface rather than TestWithParam, because the fixture already derives from the
// test base class and would otherwise inherit it twice.
class LaunchSignInTest : public LaunchStartUpTest, public ::testing::WithParamInterface<StoredSignIn> {};

INSTANTIATE_TEST_SUITE_P(StoredUser, LaunchSignInTest,
                         ::testing::Values(StoredSignIn{"ChatSignedOut", false, true, 1},
                                           StoredSignIn{"ChatAlreadySignedIn", true, true, 0},
                                           // A user stored before the server gave it a chat account has nothing
                                           // to sign in with; the restore signs it in once it has one.
                                           StoredSignIn{"NoChatAccount", false, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(LaunchSignInTest, StoredUserSignsInToChatOnlyWhenNeeded) {
    auto stored = storedUser("tok-A", true);
    if (!GetParam().hasChatAccount) {
        // Both fields are cleared on the object before it is written, so the start-up reads a user
        // without chat account from the file.
        stored->userIMID.reset();
        stored->userIMPassword.reset();
    }
    ASSERT_TRUE(TTCacheUtil::writeObject(stored, AppDelegate::kUserFileName));
    // The server's answer does carry the chat account, which is how the user stored without one
    // gets it through the restore.
    server().replyJson(KVRUserRestore::kDetailPath, userData(7001, "tok-A"));
    if (GetParam().chatAlreadySignedIn) {
        auto& client = sdk::im::Client::shared();
        // Signs in ahead of the launch with the app's own key and certificate name, and waits
        // until the library reports it. The log is then cleared so that only the launch's own
        // calls are left to look at.
        client.registerSDKWithAppKey(KVRAppServices::kInstantMessageAppKey,
                                     KVRAppServices::kInstantMessageApnsCertName);
        client.login("im_7001", "im-pass");
        ASSERT_TRUE(driver.runUntil([&client] { return client.isLoggedIn(); }));
        sdk::EventLog::shared().clear();
    }
    launch();
    EXPECT_EQ(signInsDuringStartUp(), GetParam().signIns);
    if (GetParam().signIns > 0) {
        EXPECT_EQ(sdk::EventLog::shared().entriesFor("im", "login").front().args().at("username"), "im_7001");
    }
    // Here the sign-in falls outside the counted stretch: it follows the restore. The first wait
    // is for the restored user and the second for the login call, which must use the account that
    // came from the server.
    if (!GetParam().hasChatAccount) {
        ASSERT_TRUE(driver.runUntil([this] { return restore().state() == KVRUserRestore::State::Restored; }));
        ASSERT_TRUE(driver.runUntil([] { return !sdk::EventLog::shared().entriesFor("im", "login").empty(); }));
        for (const auto& entry : sdk::EventLog::shared().entriesFor("im", "login")) {
            EXPECT_EQ(entry.args().at("username"), "im_7001");
        }
    }
}

// A push with a type and an object id belongs to the app itself. It must be routed during launch()
// and end in the order list on the selected tab's stack, with no alert put up.
TEST_F(LaunchStartUpTest, LaunchFromAnOrderPushOpensTheOrderListWithoutAsking) {
    const base::Json push = {{"type", 1}, {"object_id", "880000000001"}, {"aps", {{"alert", "您的订单已发货"}}}};
    // Routing a push announces a message-state change; the moment it happens goes into the SDK event log.
    auto routed = base::NotificationCenter::defaultCenter().addObserver(
        AppDelegate::kMessageStateRefreshNotification, nullptr,
        [](const base::Notification&) { sdk::EventLog::shared().record("launch-test", "pushRouted", {}); });
    launch({{ui::Application::kLaunchOptionsRemoteNotificationKey, push}});
    routed.reset();

    auto stack = selectedStack();
    ASSERT_TRUE(stack);
    auto orders = std::dynamic_pointer_cast<MyOrderController>(stack->topViewController());
    ASSERT_TRUE(orders) << driver.dumpViewTree();
    // The id arrives as text and is compared as a number. It is larger than 32 bits can hold, so a
    // narrower type on the way would change it.
    EXPECT_EQ(orders->orderID(), 880000000001);
    EXPECT_TRUE(orders->hidesBottomBarWhenPushed());
    EXPECT_TRUE(driver.alerts().empty());
    // Routed once, before the chat library was set up, and after the launch advertisement was asked for.
    EXPECT_EQ(sdk::EventLog::shared().entriesFor("launch-test", "pushRouted").size(), 1u);
    // Requests aren't recorded in the event log in this test, so the analytics call stands in for
    // them: the ordering test above shows that the advertisement's request goes out before it. The
    // chat library's calls bound the routing from the other side.
    const int routedAt = positionOf("launch-test", "pushRouted");
    EXPECT_GT(routedAt, positionOf("analytics", "setAppVersion"));
    EXPECT_LT(routedAt, positionOf("im", "registerSDKWithAppKey"));
    EXPECT_LT(routedAt, positionOf("im", "applicationDidFinishLaunching"));
    EXPECT_LT(positionOf("im", "didReceiveRemoteNotification"), 0) << "the push is the app's, not the chat's";
}

TEST_F(LaunchStartUpTest, LaunchFromAChatPushOpensTheChatOnceTheStoredUserIsSignedIn) {
    ASSERT_TRUE(TTCacheUtil::writeObject(storedUser("tok-A", true), AppDelegate::kUserFileName));
    server().replyJson(KVRUserRestore::kDetailPath, userData(7001, "tok-A"));
    // The "f" field names the sender, and the chat that opens must be with that same name.
    const base::Json push = {{"f", "kefu01"}, {"aps", {{"alert", "客服: 您好"}}}};
    launch({{ui::Application::kLaunchOptionsRemoteNotificationKey, push}});

    // The chat waits for the sign-in the launch started instead of being refused beside it.
    auto presentedChat = [this]() -> std::shared_ptr<ChatViewController> {
        // Looked up afresh on each poll, with null at any level meaning not there yet. The chat
        // sits in a navigation controller of its own, shown over the selected stack, hence the
        // visible controller here and its top controller after that.
        auto stack = selectedStack();
        auto presented =
            stack ? std::dynamic_pointer_cast<ui::NavigationController>(stack->visibleViewController()) : nullptr;
        return presented ? std::dynamic_pointer_cast<ChatViewController>(presented->topViewController()) : nullptr;
    };
    ASSERT_TRUE(driver.runUntil([&] { return presentedChat() != nullptr; })) << driver.dumpViewTree();
    EXPECT_EQ(presentedChat()->chatter(), "kefu01");
    EXPECT_TRUE(driver.alerts().empty());
    // Exactly one sign-in: opening the chat has to use the one the launch started and not ask for
    // another.
    EXPECT_EQ(sdk::EventLog::shared().entriesFor("im", "login").size(), 1u);
}

// Going to the background and back must give four calls, two for each direction, in the order iOS
// reports them.
TEST_F(LaunchStartUpTest, LifeCycleEventsReachTheChatLibrary) {
    launch();
    // The launch records application calls of its own, such as applicationDidFinishLaunching,
    // which would otherwise come first in the list.
    sdk::EventLog::shared().clear();
    driver.application().enterBackground();
    driver.application().enterForeground();
    std::vector<std::string> events;
    for (const auto& entry : sdk::EventLog::shared().entriesFor("im")) {
        // Keeps just the life-cycle calls; whatever else the chat library is asked during the
        // switch doesn't count.
        if (entry.operation.starts_with("application")) events.push_back(entry.operation);
    }
    const std::vector<std::string> expected = {"applicationWillResignActive", "applicationDidEnterBackground",
                                               "applicationWillEnterForeground", "applicationDidBecomeActive"};
    EXPECT_EQ(events, expected);
}

// What lies at the store's path before the start, with nullopt for no file, and whether
// termination must log an unresolved error about it.
struct StoreCase {
    const char* name;
    std::optional<std::string> existingFile;
    bool logsError;
};

// Prints the name alone, which keeps the 600 bytes of the broken store out of the test output.
void PrintTo(const StoreCase& row, std::ostream* out) { *out << row.name; }

class LaunchTerminationTest : public LaunchStartUpTest, public ::testing::WithParamInterface<StoreCase> {};

// The broken store is 600 times 'x'. It lacks the header text that an SQLite file begins with, so
// it can't be read as a database.
INSTANTIATE_TEST_SUITE_P(
    Store, LaunchTerminationTest,
    ::testing::Values(StoreCase{"NoStoreYet", std::nullopt, false},
                      StoreCase{"BrokenStoreIsLeftAlone", std::string(600, 'x'), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(LaunchTerminationTest, TerminationSavesTheStoreThenTellsTheChatLibrary) {
    const auto store = KVRObjectStore::storeURL();
    if (GetParam().existingFile) {
        std::filesystem::create_directories(store.parent_path());
        // The stream is a temporary that closes at the end of the statement, so the bytes are in
        // the file before the app starts.
        std::ofstream(store, std::ios::binary) << *GetParam().existingFile;
    }
    launch();
    // Starting must neither create the store nor remove it: after launch() the file exists exactly
    // if the row put it there.
    EXPECT_EQ(GetParam().existingFile.has_value(), std::filesystem::exists(store)) << "made at exit, not at start";

    driver.application().terminate();
    EXPECT_GE(positionOf("im", "applicationWillTerminate"), 0);
    ASSERT_TRUE(std::filesystem::exists(store));
    // Locked only after terminate() has returned, since the lines logged during it need the same
    // mutex.
    std::lock_guard lock(logMutex);
    const bool logged = std::any_of(log.begin(), log.end(),
                                    [](const auto& line) { return line.starts_with("Unresolved error"); });
    EXPECT_EQ(logged, GetParam().logsError);
    if (GetParam().existingFile) {
        // The broken file must be unchanged byte for byte. It isn't a database, so the SQLite
        // checks below apply only to the store made at exit.
        EXPECT_EQ(base::AtomicFile::read(store), GetParam().existingFile);
        return;
    }
    // An SQLite database without a single table.
    sqlite3* database = nullptr;
    // Opened read-only, so SQLite can't create or alter the file being checked. Opening alone
    // doesn't read the contents; a file that is no database shows up at the query that follows.
    ASSERT_EQ(sqlite3_open_v2(store.c_str(), &database, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(database, "SELECT count(*) FROM sqlite_master", -1, &statement, nullptr), SQLITE_OK);
    // count(*) gives one row even for an empty schema, so a row is expected here and the zero is
    // read from its first column.
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 0);
    // The statement goes first, as sqlite3_close() refuses to close a connection with unfinalized
    // statements.
    sqlite3_finalize(statement);
    sqlite3_close(database);
}

// Asks for the mark twice, before and after the file exists. The first must fail; the second may
// fail only for lack of support in the file system, so the test also runs where extended
// attributes are missing.
TEST_F(LaunchStartUpTest, SkipBackupMarkNeedsAnExistingFile) {
    const auto file = AppDelegate::applicationDocumentsDirectory() / "kept.bin";
    EXPECT_FALSE(AppDelegate::addSkipBackupAttributeToItemAtURL(file));
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "x";
    if (AppDelegate::addSkipBackupAttributeToItemAtURL(file)) {
        char value[64] = {};
        // getxattr() returns a length and adds no terminating zero, so the string is built from
        // that length. On an error the length is -1, which gives an empty string and fails the
        // comparison.
        const auto length = ::getxattr(file.c_str(), AppDelegate::kExcludeFromBackupAttribute, value, sizeof(value));
        EXPECT_EQ(std::string(value, length > 0 ? static_cast<std::size_t>(length) : 0), "com.apple.backupd");
    } else {
        // Reads the errno left by the call in the condition, so nothing that could change it may
        // be put between the two.
        EXPECT_EQ(errno, ENOTSUP) << "only a file system without extended attributes may refuse";
    }
}

// Holds back the server's reply to keep the restore's request open for as long as the test needs,
// then checks the probe on both sides of its completion.
TEST_F(LaunchStartUpTest, PendingWorkLastsWhileARequestIsInFlight) {
    server().replyJson(KVRUserRestore::kDetailPath, userData(42, "anon-token"));
    // The gate is set before launch(), because the request goes out during the start and could be
    // answered before a later hold.
    const auto gate = server().holdReplies(KVRUserRestore::kDetailPath);
    launch();
    // Waits until the server really holds the request, so the probe is asked while it is known to
    // be in flight.
    ASSERT_TRUE(driver.runUntil([&] { return gate->held() == 1; }));
    EXPECT_TRUE(KVRAppServices::hasPendingWork());
    gate->open();
    // Once the reply is let through, the probe must turn false, and by then the user must already
    // be restored: pending work may not end before the answer has been handled.
    EXPECT_TRUE(driver.runUntil([] { return !KVRAppServices::hasPendingWork(); }));
    EXPECT_EQ(restore().state(), KVRUserRestore::State::Restored);
}

} // namespace
