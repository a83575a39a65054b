// The settings screen: the picture cache's size and its cleaning on the manual clock, log-out end to end (the
// token "0" on the wire, the guest installed, the member's files gone, the chat client signed in as the guest)
// and log-out that fails, the login gate for visitors, and the two bundled pages.

#include "tests/rewards/ProfileTestSupport.h"

#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/account/KVRLoginViewController.h"
#include "app/account/TTAdressTool.h"
#include "app/api/records/KVRShare.h"
#include "app/kit/TTCacheUtil.h"
#include "app/kit/TTSettingLabelItem.h"
#include "app/rewards/KVRAboutUsViewController.h"
#include "app/rewards/KVRContactViewController.h"
#include "app/rewards/KVRSettingViewController.h"
#include "app/rewards/MySharedViewController.h"
#include "platform/base/Dispatch.h"
#include "platform/base/UserDefaults.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Application.h"
#include "platform/ui/WebView.h"
#include "platform/web/PageDocument.h"
#include "platform/web/PageLoader.h"
#include "platform/web/PageView.h"
#include "platform/web/WebEngine.h"

namespace profiletest {
namespace {

namespace fs = std::filesystem;

// The UI driver resets the shared picture loader's cache limits after each case.
class SettingsScreenTest : public ProfileScreenTest {
protected:
    std::shared_ptr<KVRSettingViewController> openSettings() {
        return pushScene<KVRSettingViewController>(KVRSettingViewController::kIdentifier);
    }
    // A file of the picture cache, last written `age` seconds before the manual clock's now.
    void cacheFile(const std::string& name, std::size_t bytes, double age) {
        const fs::path folder = net::ImageLoader::shared().cacheFolder();
        fs::create_directories(folder);
        std::ofstream(folder / name, std::ios::binary) << std::string(bytes, 'x');
        const auto when = std::chrono::sys_time<std::chrono::duration<double>>(
            std::chrono::duration<double>(driver.clock().now() - age));
        fs::last_write_time(folder / name, std::chrono::file_clock::from_sys(
                                               std::chrono::time_point_cast<std::chrono::system_clock::duration>(when)));
    }
    std::string cacheRowText(KVRSettingViewController& screen) {
        auto row = std::dynamic_pointer_cast<TTSettingLabelItem>(screen.dataList.at(1).items.at(0));
        return row && row->text() ? *row->text() : "<none>";
    }
    void tapCacheRow(KVRSettingViewController& screen) {
        auto cell = screen.tableView.lock()->cellForRow(ui::IndexPath::forRow(0, 1));
        ASSERT_TRUE(cell);
        ASSERT_TRUE(driver.tap(cell));
        driver.runUntilIdle();
    }
    // Writes the files a member's session leaves: the share list cache and the address list cache.
    void writeMemberFiles() {
        std::vector<std::shared_ptr<KVRShare>> shares{std::make_shared<KVRShare>()};
        ASSERT_TRUE(TTCacheUtil::writeObjects(shares, MySharedViewController::kCacheFileName));
        ASSERT_TRUE(TTCacheUtil::writeJson(base::Json::array(), TTAdressTool::kAddressListCacheFileName));
    }
    bool memberFileExists(const char* name) { return fs::exists(TTCacheUtil::documentDirectory() / name); }
};

TEST_F(SettingsScreenTest, TheCacheRowShowsWholeMebibytesRoundedDown) {
    EXPECT_EQ(KVRSettingViewController::cacheSizeText(0), "0M");
    EXPECT_EQ(KVRSettingViewController::cacheSizeText(1'048'575), "0M");
    EXPECT_EQ(KVRSettingViewController::cacheSizeText(1'048'576), "1M");
    cacheFile("a", 4'194'304, 10);
    cacheFile("b", 1'572'864, 10);
    auto screen = openSettings();
    ASSERT_EQ(net::ImageLoader::shared().diskCacheSize(), 5'767'168u);
    EXPECT_EQ(cacheRowText(*screen), "5M");
    EXPECT_TRUE(driver.isShowing("5M"));
    EXPECT_EQ(base::UserDefaults::standard().stringForKey("清除缓存"), "5M") << "kept under the row's title";
    EXPECT_TRUE(driver.isShowing("联系我们"));
    EXPECT_TRUE(driver.isShowing("关于我们"));
    EXPECT_TRUE(driver.isShowing("去登录")) << "nobody is signed in";
}

TEST_F(SettingsScreenTest, BelowAMebibyteTheCacheCountsAsEmpty) {
    cacheFile("old", 1'048'575, 30 * 86400.0);
    auto screen = openSettings();
    tapCacheRow(*screen);
    EXPECT_TRUE(driver.isShowing("已清空"));
    base::dispatch::waitForBackgroundIdle();
    driver.advance(3);
    EXPECT_EQ(net::ImageLoader::shared().diskCacheSize(), 1'048'575u) << "no cleaning was started";
}

TEST_F(SettingsScreenTest, CleaningDropsExpiredFilesThenTrimsAndShowsTheNewSizeAfterTwoSeconds) {
    net::ImageLoader::shared().setMaxCacheSize(3'145'728);
    cacheFile("expired", 2'097'152, 8 * 86400.0);     // past the week
    cacheFile("oldest", 1'048'576, 5 * 86400.0);      // trimmed first
    cacheFile("older", 1'048'576, 3 * 86400.0);
    cacheFile("newest", 2'097'152, 60);
    auto screen = openSettings();
    EXPECT_EQ(cacheRowText(*screen), "6M");
    tapCacheRow(*screen);
    EXPECT_TRUE(driver.isShowing("清除中"));
    base::dispatch::waitForBackgroundIdle();
    driver.runUntilIdle();
    EXPECT_EQ(cacheRowText(*screen), "6M") << "the row waits the two seconds";
    driver.advance(2.0);
    EXPECT_EQ(cacheRowText(*screen), "3M");
    EXPECT_TRUE(driver.isShowing("清除完成"));
    EXPECT_FALSE(driver.isShowing("清除中"));
    const fs::path folder = net::ImageLoader::shared().cacheFolder();
    EXPECT_FALSE(fs::exists(folder / "expired"));
    EXPECT_FALSE(fs::exists(folder / "oldest"));
    EXPECT_TRUE(fs::exists(folder / "older"));
    EXPECT_TRUE(fs::exists(folder / "newest"));
}

TEST_F(SettingsScreenTest, ACacheOfYoungFilesWithinItsLimitKeepsItsSize) {
    cacheFile("a", 2'097'152, 86400);
    cacheFile("b", 1'048'576, 10);
    auto screen = openSettings();
    tapCacheRow(*screen);
    base::dispatch::waitForBackgroundIdle();
    driver.advance(2.0);
    EXPECT_TRUE(driver.isShowing("清除完成"));
    EXPECT_EQ(cacheRowText(*screen), "3M");
}

TEST_F(SettingsScreenTest, LogOutInstallsTheGuestDropsTheMembersFilesAndSignsTheChatInAsTheGuest) {
    signIn(7, "小林");
    writeMemberFiles();
    auto screen = openSettings();
    EXPECT_TRUE(driver.isShowing("退出登录"));
    server().replyJson("user/detail", userReply(100001, "游客", ""));
    ASSERT_TRUE(driver.tap("退出登录"));
    ASSERT_TRUE(until([&] { return requestsTo("user/detail") == 1; }));
    ASSERT_TRUE(settled());

    const auto sent = server().lastRequest("user/detail");
    EXPECT_EQ(sent->field("access_token"), "0") << "the member's token never goes with the log-out";
    EXPECT_TRUE(sent->field("platform_name"));
    EXPECT_TRUE(sent->field("secret_kvr"));

    auto guest = currentUser();
    EXPECT_EQ(guest->userID, 100001);
    EXPECT_FALSE(guest->isLogin);
    auto stored = TTCacheUtil::objectFromFile<KVRUser>(AppDelegate::kUserFileName);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->userID, 100001) << "the guest is stored";
    EXPECT_FALSE(memberFileExists(MySharedViewController::kCacheFileName));
    EXPECT_FALSE(memberFileExists(TTAdressTool::kAddressListCacheFileName));

    ASSERT_TRUE(until([] { return sdk::im::Client::shared().isLoggedIn(); }));
    EXPECT_EQ(sdk::im::Client::shared().loginInfo()->username, "im-100001");
    EXPECT_TRUE(driver.isShowing("退出成功"));
    EXPECT_EQ(top(), app->root) << "the screen closes";
}

// A guest the server hands out without a chat account still ends the member's chat session: no chat account stays
// signed in.
TEST_F(SettingsScreenTest, ALogOutToAGuestWithoutAChatAccountLeavesNoChatSignedIn) {
    signIn(7, "小林");
    auto& client = sdk::im::Client::shared();
    TTInstantMessage::sharedInstantMessage().easeMobLoginWithUserName("im-7", "pw-7");
    ASSERT_TRUE(until([&] { return client.isLoggedIn(); }));
    auto screen = openSettings();
    base::Json guest = userReply(100002, "游客", "");
    guest.erase("user_im_id");
    guest.erase("user_im_password");
    server().replyJson("user/detail", guest);
    ASSERT_TRUE(driver.tap("退出登录"));
    ASSERT_TRUE(until([&] { return requestsTo("user/detail") == 1; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(currentUser()->userID, 100002);
    EXPECT_TRUE(until([&] { return !client.isLoggedIn() && !client.isLoginInProgress(); }));
    EXPECT_FALSE(client.isLoggedIn()) << "still signed in as " << client.loginInfo()->username;
}

TEST_F(SettingsScreenTest, AFailedLogOutKeepsTheMemberSignedInAndSaysSo) {
    signIn(7, "小林");
    writeMemberFiles();
    auto screen = openSettings();
    testing::ShopServer::Reply dropped;
    dropped.closeConnection = true;
    const std::pair<testing::ShopServer::Reply, const char*> failures[] = {
        {testing::ShopServer::envelope(nullptr, 0, "退出太频繁"), "退出失败"},
        {testing::ShopServer::envelope("guest", 1), "退出失败"},
        {dropped, TTBaseViewController::kNetworkNotAvailableText},
    };
    std::size_t asked = 0;
    for (const auto& [reply, text] : failures) {
        server().reply("user/detail", reply);
        ASSERT_TRUE(driver.tap("退出登录"));
        ASSERT_TRUE(until([&] { return requestsTo("user/detail") == asked + 1; }));
        ASSERT_TRUE(settled());
        ++asked;
        EXPECT_TRUE(driver.isShowing(text)) << text;
        EXPECT_EQ(currentUser()->userID, 7);
        EXPECT_TRUE(currentUser()->isLogin);
        EXPECT_TRUE(memberFileExists(MySharedViewController::kCacheFileName));
        EXPECT_FALSE(sdk::im::Client::shared().isLoggedIn());
        EXPECT_EQ(top(), screen);
        EXPECT_TRUE(driver.isShowing("退出登录"));
    }
}

TEST_F(SettingsScreenTest, AVisitorIsLedToTheLoginScreenAndTheButtonFollowsTheSignIn) {
    auto screen = openSettings();
    ASSERT_TRUE(driver.tap("去登录"));
    auto login = presentedLogin();
    ASSERT_TRUE(login);
    login->LoginMannger(false);
    login->dismissViewController(false);
    driver.runUntilIdle();
    EXPECT_TRUE(driver.isShowing("去登录"));

    ASSERT_TRUE(driver.tap("去登录"));
    login = presentedLogin();
    ASSERT_TRUE(login);
    signIn(7, "小林");
    login->LoginMannger(true);
    login->dismissViewController(false);
    driver.runUntilIdle();
    EXPECT_TRUE(driver.isShowing("退出登录"));
    EXPECT_EQ(top(), screen);
}

TEST_F(SettingsScreenTest, TheContactAndAboutPagesShowTheirBundledPagesUnderTheirOwnBar) {
    auto screen = openSettings();
    ASSERT_TRUE(driver.tap("联系我们"));
    auto contact = std::dynamic_pointer_cast<KVRContactViewController>(top());
    ASSERT_TRUE(contact);
    EXPECT_TRUE(contact->hidesBottomBarWhenPushed());
    EXPECT_TRUE(app->navigation->isNavigationBarHidden());
    EXPECT_TRUE(driver.isShowing("联系我们"));
    ASSERT_TRUE(contact->webView);
    EXPECT_NE(contact->webView->loadedHTML().find("400-820-1234"), std::string::npos) << "the bundled page";
    EXPECT_TRUE(contact->webView->currentURL().starts_with("file://"));
    EXPECT_TRUE(contact->webView->currentURL().ends_with("contactUs.html"));
    ASSERT_TRUE(driver.tapById("backBtn"));
    EXPECT_EQ(top(), screen);
    EXPECT_FALSE(app->navigation->isNavigationBarHidden()) << "the settings screen needs its bar back";

    ASSERT_TRUE(driver.tap("关于我们"));
    auto about = std::dynamic_pointer_cast<KVRAboutUsViewController>(top());
    ASSERT_TRUE(about);
    EXPECT_TRUE(driver.isShowing("关于我们"));
    ASSERT_TRUE(about->webView);
    const std::string& page = about->webView->loadedHTML();
    EXPECT_NE(page.find("30 天无理由退货"), std::string::npos) << "the return promise of the Home and product pages";
    EXPECT_EQ(page.find("7 天"), std::string::npos);
}

TEST_F(SettingsScreenTest, TheContactPagesHotlineTappedInThePageGoesToThePhone) {
    // The page engine lays the bundled page out, as in the app.
    web::WebEngine::install();
    struct EngineRemoved {
        ~EngineRemoved() { ui::WebView::setContentFactory(nullptr); }
    } engineRemoved;
    std::vector<std::string> dialled;
    ui::Application::shared().registerURLHandler("tel", [&dialled](const std::string& url) {
        dialled.push_back(url);
        return true;
    });
    struct HandlerRemoved {
        ~HandlerRemoved() { ui::Application::shared().removeURLHandler("tel"); }
    } handlerRemoved;

    openSettings();
    ASSERT_TRUE(driver.tap("联系我们"));
    auto contact = std::dynamic_pointer_cast<KVRContactViewController>(top());
    ASSERT_TRUE(contact && contact->webView);
    auto* engine = dynamic_cast<web::PageLoader*>(contact->webView->content());
    ASSERT_TRUE(driver.runUntil([&] {
        return engine && engine->document() && engine->pageView() && !contact->webView->isLoading() &&
               engine->pageView()->picturesArriving() == 0;
    }));
    const auto number = engine->document()->boxOfElement("hotline");
    ASSERT_TRUE(number);
    EXPECT_GT(number->width(), 0);

    ASSERT_TRUE(driver.tapAt(engine->pageView()->convertPointTo(number->center(), nullptr)));
    driver.runUntilIdle();
    EXPECT_EQ(dialled, (std::vector<std::string>{"tel:400-820-1234"})) << "the number goes to the phone's dialler";
    EXPECT_TRUE(contact->webView->currentURL().ends_with("contactUs.html")) << "and the page stays";
    EXPECT_FALSE(contact->webView->isLoading());
    EXPECT_EQ(top(), contact);
}

} // namespace
} // namespace profiletest
