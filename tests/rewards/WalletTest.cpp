// The traffic wallet against the loopback shop: the header, the calendar and the tasks of a reply, what each task's
// button does, the daily sign-in (whenever the label does not say it is done), the reload on
// "kFlowRefreshNotification", the way
// to the other wallet screens, and replies of the wrong kind.

#include "tests/rewards/RewardsTestApp.h"

#include <algorithm>
#include <atomic>
#include <random>
#include <set>

#include "app/account/KVRBindingPhoneNumVController.h"
#include "app/account/ShareView.h"
#include "app/api/records/KVRFlowTable.h"
#include "app/api/records/KVRflowFunction.h"
#include "app/rewards/KVRExtractFlowViewController.h"
#include "app/rewards/KVRFlowDetailViewController.h"
#include "app/rewards/KVRHowToGetFlowViewController.h"
#include "app/rewards/KVRMineFlowViewController.h"
#include "app/rewards/KVRTrafficDetailTableViewCell.h"
#include "app/rewards/compareMethod.h"
#include "platform/base/DateFormatter.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/WebView.h"
#include "tools/shop-server/DemoMembers.h"
#include "tools/shop-server/DemoOwnerCheck.h"
#include "tools/shop-server/DemoSignIn.h"
#include "tools/shop-server/DemoWallet.h"

namespace rewardstest {
namespace {

constexpr double kDay = 24 * 3600;

// Local midnight of a date, in seconds.
double midnight(const std::string& date) { return *base::parseDate(date + " 00:00:00", "yyyy-MM-dd HH:mm:ss"); }

base::Json task(long long id, int type, bool clickable, std::optional<std::string> shareUrl = std::nullopt) {
    base::Json entry = {{"id", id},
                        {"img_url", ""},
                        {"title", "任务" + std::to_string(id)},
                        {"name", "说明" + std::to_string(id)},
                        {"action_text", "去做" + std::to_string(id)},
                        {"is_click", clickable ? 1 : 0},
                        {"type", type}};
    if (shareUrl) entry["share_url"] = *shareUrl;
    return entry;
}

// Yesterday, today and five days ahead of the manual clock's day, today's mark as given.
base::Json week(double today, bool signedToday) {
    base::Json days = base::Json::array();
    for (int offset = -1; offset <= 5; ++offset) {
        const int checked = offset == -1 || (offset == 0 && signedToday) ? 1 : 0;
        days.push_back({{"index", (today + offset * kDay) * 1000}, {"is_checked", checked}});
    }
    return days;
}

class WalletTest : public RewardsScreenTest {
protected:
    double today() const { return midnight(base::formatDate(driver.clock().now(), "yyyy-MM-dd")); }

    std::shared_ptr<KVRMineFlowViewController> openWallet(bool signUp = false) {
        auto wallet = std::dynamic_pointer_cast<KVRMineFlowViewController>(
            ui::Storyboard::named("MineSub")->instantiate(KVRMineFlowViewController::kIdentifier));
        EXPECT_TRUE(wallet);
        if (!wallet) return nullptr;
        if (signUp) wallet->setHomeRouteValue("setSignUp", "1");
        wallet->setHidesBottomBarWhenPushed(true);
        app->navigation->pushViewController(wallet, false);
        settled();
        return wallet;
    }

    std::shared_ptr<KVRTrafficDetailTableViewCell> row(KVRMineFlowViewController& wallet, int index) {
        const auto path = ui::IndexPath::forRow(index, 0);
        wallet.tableView->scrollToRow(path, ui::TableViewScrollPosition::Top, false);
        driver.settle();
        return std::dynamic_pointer_cast<KVRTrafficDetailTableViewCell>(wallet.tableView->cellForRow(path));
    }

    void backTo(const std::shared_ptr<ui::ViewController>& screen) {
        app->navigation->popToViewController(screen, false);
        driver.settle();
    }
};

TEST_F(WalletTest, EachTaskDoesWhatItsTypeSays) {
    signIn(7, std::nullopt); // no phone yet: the bound-phone gate has something to ask
    const std::string link = "https://www.kelvora.example/invite";
    const base::Json tasks = {task(10, 0, false),
                              task(11, 1, true),
                              task(12, 2, true, link),
                              task(13, 3, true, link),
                              task(14, 4, true, link),
                              task(15, 5, true),
                              task(16, 6, true, link),
                              task(17, 7, true),
                              "junk",
                              42,
                              task(18, 6, true)};
    server().replyJson("version_three/my_wallet", walletData(120, week(today(), false), tasks));
    server().replyJson("version_three/flow_function", walletData(130, week(today(), false), tasks));
    auto wallet = openWallet();
    ASSERT_TRUE(wallet);
    EXPECT_EQ(wallet->myFlowLabel->text(), "120M");
    EXPECT_EQ(wallet->todayFlowLabel->text(), "今天签到可领5M流量");
    ASSERT_EQ(wallet->traffics.size(), 9u) << "entries that are not dictionaries are skipped";

    struct Expectation {
        int row;
        const char* shareAction; // "" when no share starts
        bool sheet;
    };
    // Types 0 and 7 do nothing but become the last tapped task; 0's button cannot even be tapped.
    for (int index : {0, 7}) {
        SCOPED_TRACE(index);
        auto cell = row(*wallet, index);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->functionBtn->isEnabled(), index == 7);
        wallet->productCell(*cell, wallet->traffics[static_cast<std::size_t>(index)]);
        driver.settle();
        EXPECT_EQ(wallet->flowFunction, wallet->traffics[static_cast<std::size_t>(index)]);
        EXPECT_EQ(top(), wallet);
        EXPECT_FALSE(wallet->presentedViewController());
        EXPECT_TRUE(driver.findAllOfType<ShareView>().empty());
    }

    // Type 1: the bound-phone gate, which asks a member without a number to bind one.
    ASSERT_TRUE(driver.tap(row(*wallet, 1)->functionBtn));
    EXPECT_TRUE(std::dynamic_pointer_cast<KVRBindingPhoneNumVController>(driver.visibleViewController()));
    app->navigation->dismissViewController(false);
    driver.settle();

    // Types 2 to 4: the share sheet; a share from it goes to WeChat with the task's page and earns nothing.
    const std::pair<int, const char*> sheets[] = {{2, "sendCode"}, {3, "inviteCode"}, {4, "friendOrder"}};
    for (const auto& [index, action] : sheets) {
        SCOPED_TRACE(action);
        ASSERT_TRUE(driver.tap(row(*wallet, index)->functionBtn));
        EXPECT_EQ(wallet->shareAction, action);
        ASSERT_TRUE(wallet->shareMaster);
        ASSERT_TRUE(driver.isOnScreen(wallet->shareMaster->shareView()->circleBtn()));
        ASSERT_TRUE(driver.tap(wallet->shareMaster->shareView()->circleBtn()));
        settled();
        ASSERT_TRUE(lastShare());
        EXPECT_EQ(std::get<sdk::wechat::WebpageObject>(lastShare()->message.mediaObject).webpageUrl, link);
        EXPECT_EQ(lastShare()->scene, sdk::wechat::Scene::Timeline);
        EXPECT_EQ(requestsTo("version_three/flow_function"), 0u);
    }

    // Type 5: the order list, with the tab bar hidden.
    ASSERT_TRUE(driver.tap(row(*wallet, 5)->functionBtn));
    driver.settle();
    ASSERT_TRUE(std::dynamic_pointer_cast<StandInOrderList>(top()));
    EXPECT_TRUE(top()->hidesBottomBarWhenPushed());
    backTo(wallet);

    // Type 6: straight to moments, and the reward is asked for once WeChat has the request.
    const auto before = sdk::wechat::Partner::shared().receivedRequests().size();
    ASSERT_TRUE(driver.tap(row(*wallet, 6)->functionBtn));
    settled();
    EXPECT_EQ(wallet->shareAction, "friendCircle");
    ASSERT_EQ(sdk::wechat::Partner::shared().receivedRequests().size(), before + 1);
    EXPECT_EQ(lastShare()->scene, sdk::wechat::Scene::Timeline);
    EXPECT_EQ(lastShare()->message.title, KVRMineFlowViewController::kShareDescription);
    EXPECT_FALSE(lastShare()->message.thumbData.empty()) << "the wallet's share picture";
    ASSERT_EQ(requestsTo("version_three/flow_function"), 1u);
    EXPECT_EQ(server().lastRequest("version_three/flow_function")->field("flow_function_id"), "16");
    EXPECT_EQ(wallet->myFlowLabel->text(), "130M");

    // A moments task without a page to share says so and asks for nothing.
    ASSERT_TRUE(driver.tap(row(*wallet, 8)->functionBtn));
    settled();
    EXPECT_TRUE(toastShows(KVRMineFlowViewController::kNoShareURLText));
    EXPECT_EQ(sdk::wechat::Partner::shared().receivedRequests().size(), before + 1);
    EXPECT_EQ(requestsTo("version_three/flow_function"), 1u);
}

TEST_F(WalletTest, SignsInWheneverTheLabelDoesNotSaySoAndNeverTwiceAtOnce) {
    signIn();
    // Shared with the server's thread, which may answer a late request after the test.
    const auto checks = std::make_shared<std::atomic<int>>(0);
    const auto attended = std::make_shared<std::atomic<bool>>(false);
    server().on("version_three/my_wallet", [this](const testing::RecordedRequest&) {
        // The shop's calendar never shows today as signed: the wallet's label alone says whether to ask.
        return testing::ShopServer::envelope(walletData(120, week(today(), false)));
    });
    server().on("version_three/check", [this, checks, attended](const testing::RecordedRequest&) {
        ++*checks;
        base::Json data = walletData(125, week(today(), true));
        data["is_attendance"] = attended->load();
        return testing::ShopServer::envelope(data);
    });

    // Opened from the home feed: one sign-in after the first wallet reply, even for a tap in between.
    auto wallet = openWallet(true);
    ASSERT_TRUE(wallet);
    EXPECT_EQ(checks->load(), 1);
    EXPECT_FALSE(wallet->first);
    EXPECT_EQ(wallet->checkLabel->text(), "已签到");
    EXPECT_FALSE(wallet->checkButton->isUserInteractionEnabled());
    EXPECT_TRUE(wallet->imageViews[1]->image());
    EXPECT_EQ(wallet->myFlowLabel->text(), "125M");
    EXPECT_TRUE(toastShows("签到成功"));
    wallet->signInClick();
    settled();
    EXPECT_EQ(checks->load(), 1) << "a signed-in label stops the tap";

    // A reload refreshes the header but never signs in again, and leaves the table alone.
    const auto wallets = requestsTo("version_three/my_wallet");
    base::NotificationCenter::defaultCenter().post(KVRMineFlowViewController::kFlowRefreshNotification);
    settled();
    EXPECT_EQ(requestsTo("version_three/my_wallet"), wallets + 1);
    EXPECT_EQ(wallet->myFlowLabel->text(), "120M");
    EXPECT_EQ(checks->load(), 1);

    // Another visit the same day whose calendar does not show today signed: the button asks the shop again, which
    // says it was already done (no toast), and the wallet marks the day. Nothing is kept on the phone about it.
    backTo(app->root);
    driver.advance(60);
    *attended = true;
    auto again = openWallet();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->checkLabel->text(), "签到");
    ASSERT_TRUE(driver.tap(again->checkButton));
    settled();
    EXPECT_EQ(checks->load(), 2);
    EXPECT_EQ(again->checkLabel->text(), "已签到");
    EXPECT_FALSE(again->checkButton->isUserInteractionEnabled());
    EXPECT_FALSE(base::UserDefaults::standard().objectForKey("KVRFlowSignedInDays"));

    // A second sign-in asked for while the first is on its way sends nothing (a tap would meet the loading
    // overlay).
    backTo(app->root);
    driver.advance(kDay);
    auto nextDay = openWallet();
    ASSERT_TRUE(nextDay);
    ASSERT_TRUE(driver.tap(nextDay->checkButton));
    nextDay->signInClick();
    settled();
    EXPECT_EQ(checks->load(), 3);
    EXPECT_EQ(nextDay->checkLabel->text(), "已签到");
    EXPECT_FALSE(nextDay->checkButton->isUserInteractionEnabled());
    EXPECT_FALSE(toastShows("签到成功"));
}

TEST_F(WalletTest, TheShareButtonOpensASheetForTheLastTaskWithoutChangingItsAction) {
    signIn();
    const std::string link = "https://www.kelvora.example/invite";
    const base::Json tasks = {task(12, 2, true, link), task(16, 6, true, link)};
    server().replyJson("version_three/my_wallet", walletData(120, week(today(), false), tasks));
    server().replyJson("version_three/flow_function", walletData(130, week(today(), false), tasks));
    auto wallet = openWallet();
    ASSERT_TRUE(wallet);
    struct Case {
        int task;          // the row tapped first
        const char* action; // the action it leaves, which the share button keeps
        std::size_t rewards;
    };
    // After a moments task, a moments share from the sheet asks for its reward again; after a sheet task, none.
    const Case cases[] = {{0, "sendCode", 0}, {1, "friendCircle", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        server().clearRequests();
        ASSERT_TRUE(driver.tap(row(*wallet, c.task)->functionBtn));
        settled();
        EXPECT_EQ(wallet->shareAction, c.action);
        const auto previous = wallet->shareMaster;
        wallet->shareBtnPress();
        driver.settle();
        ASSERT_TRUE(wallet->shareMaster);
        EXPECT_NE(wallet->shareMaster, previous) << "a new sheet";
        EXPECT_EQ(wallet->shareAction, c.action);
        ASSERT_TRUE(driver.isOnScreen(wallet->shareMaster->shareView()->circleBtn()));
        ASSERT_TRUE(driver.tap(wallet->shareMaster->shareView()->circleBtn()));
        settled();
        ASSERT_TRUE(lastShare());
        EXPECT_EQ(std::get<sdk::wechat::WebpageObject>(lastShare()->message.mediaObject).webpageUrl, link);
        EXPECT_EQ(requestsTo("version_three/flow_function"), c.rewards);
    }
}

TEST_F(WalletTest, TheOlderRewardCallNamesItsTaskAsFlowFunctionAndAppliesTheWallet) {
    signIn();
    server().replyJson("version_three/my_wallet", walletData(120, week(today(), false)));
    auto wallet = openWallet();
    ASSERT_TRUE(wallet);
    auto shared = std::make_shared<KVRflowFunction>();
    shared->ID = 16;
    struct Case {
        const char* label;
        testing::ShopServer::Reply reply;
        const char* balance;
    };
    const Case cases[] = {
        {"a wallet", testing::ShopServer::envelope(walletData(130)), "130M"},
        {"done without a wallet", testing::ShopServer::envelope(nullptr), ""},
        {"refused", testing::ShopServer::envelope(nullptr, 1001, "任务不存在"), "120M"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        wallet->myFlowLabel->setText("120M");
        server().reply("version_three/flow_function", c.reply);
        wallet->shareFriendsCircleNetWorkAcitonWithFlowFunction(shared);
        settled();
        const auto sent = server().lastRequest("version_three/flow_function");
        ASSERT_TRUE(sent);
        EXPECT_EQ(ownFieldNames(*sent), std::set<std::string>{"flow_function"});
        EXPECT_EQ(sent->field("flow_function"), "16");
        EXPECT_EQ(wallet->myFlowLabel->text(), c.balance);
        EXPECT_FALSE(toastShows(KVRMineFlowViewController::kLoadFailedText));
        driver.advance(3);
    }
    wallet->shareFriendsCircleNetWorkAcitonWithFlowFunction(nullptr);
    settled();
    EXPECT_EQ(requestsTo("version_three/flow_function"), std::size(cases)) << "no task, no request";
}

TEST_F(WalletTest, AFailedFirstReplyLeavesTheSignInToTheNextGoodOne) {
    signIn();
    const auto wallets = std::make_shared<std::atomic<int>>(0);
    server().on("version_three/my_wallet", [this, wallets](const testing::RecordedRequest&) {
        // The first two (the header's and the table's) fail.
        if (++*wallets <= 2) return testing::ShopServer::envelope(nullptr, 1001, "服务繁忙");
        return testing::ShopServer::envelope(walletData(120, week(today(), false)));
    });
    server().replyJson("version_three/check", walletData(125, week(today(), true)));
    auto wallet = openWallet(true);
    ASSERT_TRUE(wallet);
    EXPECT_EQ(requestsTo("version_three/check"), 0u);
    EXPECT_TRUE(wallet->first);
    base::NotificationCenter::defaultCenter().post(KVRMineFlowViewController::kFlowRefreshNotification);
    settled();
    EXPECT_EQ(requestsTo("version_three/check"), 1u);
}

TEST_F(WalletTest, CalendarSortsTheDaysAndMarksOnlyYesterdayAndToday) {
    signIn();
    // Seven days around the turn of the year, in shuffled order, with odd entries in between. The fourth day is
    // stamped a second after its midnight; days 0 and 3 are signed.
    const double first = midnight("2025-12-29");
    std::vector<base::Json> days;
    for (int i = 0; i < 7; ++i) {
        const double stamp = (first + i * kDay + (i == 3 ? 1 : 0)) * 1000;
        days.push_back({{"index", stamp}, {"is_checked", i == 0 || i == 3 ? 1 : 0}});
    }
    std::shuffle(days.begin(), days.end(), std::mt19937(5));
    base::Json table = base::Json::array();
    for (const auto& day : days) {
        table.push_back(day);
        table.push_back("odd");
    }
    table.push_back(nullptr);
    server().replyJson("version_three/my_wallet", walletData(1, table));
    auto wallet = openWallet();
    ASSERT_TRUE(wallet);
    const char* months[] = {"12月", "12月", "12月", "1月", "1月", "1月", "1月"};
    const char* dates[] = {"29", "30", "31", "1", "2", "3", "4"};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(wallet->monthLabels[static_cast<std::size_t>(i)]->text(), months[i]);
        EXPECT_EQ(wallet->dayLabels[static_cast<std::size_t>(i)]->text(), dates[i]);
        EXPECT_EQ(wallet->imageViews[static_cast<std::size_t>(i)]->image() != nullptr, i == 0)
            << "only the first two columns carry marks";
    }
    EXPECT_EQ(wallet->checkLabel->text(), "签到");

    // The records order by their "%f" texts, which is time order for 13-digit stamps.
    std::vector<std::shared_ptr<KVRFlowTable>> entries;
    for (double stamp : {1767196800000.0, 1767024000000.0, 1767110400000.5}) {
        auto day = std::make_shared<KVRFlowTable>();
        day->index = stamp;
        entries.push_back(day);
    }
    const auto records = KVRMineFlowViewController::calendarRecords(entries);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]->description(), "1767024000000.000000 0");
    EXPECT_EQ(records[1]->time, "1767110400000.500000");
    EXPECT_EQ(records[2]->time, "1767196800000.000000");
}

TEST_F(WalletTest, RepliesOfTheWrongKindChangeNothing) {
    signIn();
    const base::Json replies[] = {
        {{"code", 1}, {"data", nullptr}},
        {{"code", 1}, {"data", base::Json::array({walletData(5)})}},
        {{"code", 1}, {"data", "120"}},
        {{"code", 1}, {"data", {{"flow", 9}, {"flow_table", "x"}, {"flow_function", {{"id", 1}}}}}},
        {{"code", 0}, {"message", "出错了"}, {"data", walletData(5, base::Json::array(), {task(1, 1, true)})}},
        "not an object",
    };
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply.dump());
        server().replyEnvelope("version_three/my_wallet", reply);
        auto wallet = openWallet();
        ASSERT_TRUE(wallet);
        const bool usable = reply.is_object() && reply.value("code", 0) == 1 && reply["data"].is_object();
        EXPECT_EQ(wallet->myFlowLabel->text(), usable ? "9M" : "");
        EXPECT_TRUE(wallet->traffics.empty());
        EXPECT_EQ(wallet->tableView->numberOfRows(0), 0);
        for (const auto& month : wallet->monthLabels) EXPECT_EQ(month->text(), "");
        // No how-to page came with any of these replies, so there is nothing to read up on.
        wallet->howToGetFlow();
        driver.settle();
        EXPECT_EQ(top(), wallet);
        // The extraction opens only with a balance to extract from, which it is given.
        wallet->extractFlow();
        driver.settle();
        auto extraction = std::dynamic_pointer_cast<KVRExtractFlowViewController>(top());
        EXPECT_EQ(extraction != nullptr, usable);
        if (extraction) {
            EXPECT_EQ(extraction->mineFlowCount, "9M");
        } else {
            EXPECT_EQ(top(), wallet);
        }
        backTo(app->root);
    }
}

TEST_F(WalletTest, LeadsToTheHowToPageTheExtractionAndTheHistory) {
    signIn();
    server().replyJson("version_three/my_wallet", walletData(120, week(today(), false)));
    server().replyJson("version_three/flow_detail", base::Json::array());
    auto wallet = openWallet();
    ASSERT_TRUE(wallet);

    ASSERT_TRUE(driver.tapById("howToGetFlow"));
    settled();
    auto page = std::dynamic_pointer_cast<KVRHowToGetFlowViewController>(top());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->getFlowUrl, "https://www.kelvora.example/how");
    EXPECT_EQ(page->title(), "赚取更多流量");
    EXPECT_EQ(page->webView->loadedURLs(), std::vector<std::string>{"https://www.kelvora.example/how"});
    backTo(wallet);

    ASSERT_TRUE(driver.tapById("extractFlow"));
    settled();
    auto extraction = std::dynamic_pointer_cast<KVRExtractFlowViewController>(top());
    ASSERT_TRUE(extraction);
    EXPECT_EQ(extraction->mineFlowCount, "120M");
    EXPECT_EQ(extraction->flowCountLabel->text(), "120M");
    EXPECT_TRUE(extraction->hidesBottomBarWhenPushed());
    backTo(wallet);

    ASSERT_TRUE(driver.tapById("flowDetail"));
    settled();
    EXPECT_TRUE(std::dynamic_pointer_cast<KVRFlowDetailViewController>(top()));
}

// Both ways the wallet asks for the moments reward earn it from the demo shop's wallet: the task's own share, which
// names the task by "flow_function_id", and the share offered beside the task list, which names it by
// "flow_function". Each member's wallet shows the reward once it comes. A guest that reaches the wallet (no screen
// opens it without a sign-in) is told to sign in and shown no balance and no task, and nothing is asked again.
TEST_F(WalletTest, BothWaysOfAskingForTheMomentsRewardEarnItFromTheDemoShop) {
    DemoOwnerCheck owners;
    owners.admitGuest(4242, "demo-guest-token");
    owners.admitMember(4343, "second-member-token");
    DemoWallet shop(server(), std::make_shared<DemoMembers>(owners), owners);
    shop.install();
    const std::string rewarded = std::to_string(DemoWallet::kNewMemberFlow + DemoWallet::kMomentsFlow) + "M";
    // The moments task's row, and its record as the wallet read it.
    const auto momentsRow = [](const KVRMineFlowViewController& wallet) {
        for (std::size_t at = 0; at < wallet.traffics.size(); ++at) {
            if (wallet.traffics[at] && wallet.traffics[at]->type == 6) return static_cast<int>(at);
        }
        return -1;
    };
    const auto signInAs = [this](std::int64_t id, const std::string& token, bool member) {
        auto user = std::make_shared<KVRUser>();
        user->userID = id;
        user->access_token = token;
        user->isLogin = member;
        app->setUser(user);
    };

    // The member shares from the task's row.
    signInAs(DemoSignIn::kMemberUserId, DemoSignIn::kMemberToken, true);
    auto wallet = openWallet();
    ASSERT_TRUE(wallet);
    EXPECT_EQ(wallet->myFlowLabel->text(), std::to_string(DemoWallet::kNewMemberFlow) + "M");
    const int moments = momentsRow(*wallet);
    ASSERT_GE(moments, 0);
    ASSERT_TRUE(driver.tap(row(*wallet, moments)->functionBtn));
    settled();
    ASSERT_TRUE(server().lastRequest("version_three/flow_function"));
    EXPECT_TRUE(server().lastRequest("version_three/flow_function")->field("flow_function_id"));
    EXPECT_EQ(wallet->myFlowLabel->text(), rewarded);
    backTo(app->root);

    // Another member's wallet asks the other way.
    signInAs(4343, "second-member-token", true);
    wallet = openWallet();
    ASSERT_TRUE(wallet);
    EXPECT_EQ(wallet->myFlowLabel->text(), std::to_string(DemoWallet::kNewMemberFlow) + "M");
    ASSERT_GE(momentsRow(*wallet), 0);
    wallet->shareFriendsCircleNetWorkAcitonWithFlowFunction(wallet->traffics[static_cast<std::size_t>(momentsRow(*wallet))]);
    settled();
    EXPECT_TRUE(server().lastRequest("version_three/flow_function")->field("flow_function"));
    EXPECT_EQ(wallet->myFlowLabel->text(), rewarded);
    backTo(app->root);

    signInAs(4242, "demo-guest-token", false);
    const std::size_t asked = requestsTo("version_three/my_wallet");
    wallet = openWallet();
    ASSERT_TRUE(wallet);
    EXPECT_TRUE(toastShows(DemoOwnerCheck::kSignInFirst));
    EXPECT_EQ(wallet->myFlowLabel->text(), "");
    EXPECT_TRUE(wallet->traffics.empty());
    driver.advance(60);
    settled();
    EXPECT_EQ(requestsTo("version_three/my_wallet"), asked + 2) << "the two of the wallet's loading, nothing more";
    EXPECT_EQ(top(), wallet);
}

} // namespace
} // namespace rewardstest
