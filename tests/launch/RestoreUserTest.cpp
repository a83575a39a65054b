// The current-user restore at launch: the three paths, the back-off after failed fetches and the dropping of a
// restore that another user overtook.

#include <atomic>
#include <cmath>

#include "tests/launch/LaunchTestSupport.h"

namespace {

using launchtest::Gate;
using launchtest::storedUser;
using launchtest::userData;
using State = KVRUserRestore::State;

constexpr const char* kToken = KVRUserRestore::kTokenPath;
constexpr const char* kDetail = KVRUserRestore::kDetailPath;

class RestoreUserTest : public launchtest::LaunchTest {
protected:
    std::vector<std::string> requestedPaths() {
        std::vector<std::string> paths;
        for (const auto& request : server().requests()) {
            if (request.path == kToken || request.path == kDetail) paths.push_back(request.path);
        }
        return paths;
    }
    std::vector<std::string> imLogins() {
        std::vector<std::string> names;
        for (const auto& entry : sdk::EventLog::shared().entriesFor("im", "login")) {
            names.push_back(entry.args().at("username").get<std::string>());
        }
        return names;
    }
    static testing::ShopServer::Reply dropped() {
        testing::ShopServer::Reply reply;
        reply.closeConnection = true;
        return reply;
    }
};

struct RestorePath {
    const char* name;
    std::shared_ptr<KVRUser> stored;
    base::Json tokenReply; // envelope of the token fetch
    std::vector<std::string> paths;
    // `access_token` sent with the last detail request; nothing when the field is left out.
    std::optional<std::string> detailToken;
    bool restoredIsLogin;
};

void PrintTo(const RestorePath& row, std::ostream* out) { *out << row.name; }

class RestorePathTest : public RestoreUserTest, public ::testing::WithParamInterface<RestorePath> {};

const base::Json kNewToken = {{"code", 1}, {"data", "tok-new"}};
const base::Json kRefused = {{"code", 0}, {"message", "no"}};
const base::Json kNoToken = {{"code", 1}, {"data", nullptr}};

INSTANTIATE_TEST_SUITE_P(
    Paths, RestorePathTest,
    ::testing::Values(
        RestorePath{"FirstLaunch", nullptr, kNewToken, {kDetail}, "0", false},
        RestorePath{"StoredMemberWithToken", storedUser("tok-A", true), kNewToken, {kDetail}, "tok-A", true},
        RestorePath{"TwoBlanksAreAToken", storedUser("  ", false), kNewToken, {kDetail}, "  ", false},
        RestorePath{"OneBlankIsNoToken", storedUser(" ", true), kNewToken, {kToken, kDetail}, "tok-new", true},
        RestorePath{"EmptyToken", storedUser("", false), kNewToken, {kToken, kDetail}, "tok-new", false},
        // The anonymous fetch sends the held user's token, which is missing here.
        RestorePath{"RefusedTokenFetch", storedUser(std::nullopt, true), kRefused, {kToken, kDetail}, std::nullopt,
                    false},
        RestorePath{"TokenFetchWithoutToken", storedUser(std::nullopt, true), kNoToken, {kToken, kDetail},
                    std::nullopt, false}),
    [](const ::testing::TestParamInfo<RestorePath>& info) { return std::string(info.param.name); });

TEST_P(RestorePathTest, TakesItsPathAndStoresTheFetchedUser) {
    const RestorePath& path = GetParam();
    if (path.stored) {
        ASSERT_TRUE(TTCacheUtil::writeObject(path.stored, AppDelegate::kUserFileName));
    }
    server().replyEnvelope(kToken, path.tokenReply);
    // The server says "not signed in": a detail fetch keeps the held user's own state.
    server().replyJson(kDetail, userData(42, "srv-token"));

    launch();
    ASSERT_TRUE(driver.runUntil([this] { return restore().state() == State::Restored; }));

    EXPECT_EQ(requestedPaths(), path.paths);
    if (path.paths.front() == kToken) {
        EXPECT_EQ(server().requestsTo(kToken).front().field("user_id"), "7001");
        EXPECT_FALSE(server().requestsTo(kToken).front().field("access_token"));
    }
    EXPECT_EQ(server().lastRequest(kDetail)->field("access_token"), path.detailToken);
    auto restored = fileUser();
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->userID, 42);
    EXPECT_EQ(restored->access_token, "srv-token");
    EXPECT_EQ(restored->isLogin, path.restoredIsLogin);
    EXPECT_EQ(app->user()->userID, 42);
    EXPECT_TRUE(logged(std::string("start-up: user restored: 42 ") +
                       (path.restoredIsLogin ? "(signed in)" : "(anonymous)")));
    // The chat library signs in with the fetched user's account.
    ASSERT_FALSE(imLogins().empty());
    EXPECT_EQ(imLogins().back(), "im_42");
}

struct BackOff {
    const char* name;
    std::shared_ptr<KVRUser> stored;
    int failures;     // failed user/detail answers before a success (a large number: never)
    bool refuse;      // refusals (code 0) rather than dropped connections
    int requests;     // user/detail requests in all
    State finalState;
    std::optional<std::int64_t> finalUserId; // in the file
    bool finalIsLogin;
};

void PrintTo(const BackOff& row, std::ostream* out) { *out << row.name; }

class RestoreBackOffTest : public RestoreUserTest, public ::testing::WithParamInterface<BackOff> {};

INSTANTIATE_TEST_SUITE_P(
    Failures, RestoreBackOffTest,
    ::testing::Values(
        BackOff{"AnonymousFetchRecovers", nullptr, 2, false, 3, State::Restored, 42, false},
        BackOff{"RefusedMemberSettlesOnAnonymousUser", storedUser("tok-A", true), 6, true, 7, State::Restored, 42,
                false},
        BackOff{"NoNetworkNoUser", nullptr, 1000, false, 6, State::GaveUp, std::nullopt, false},
        // Nothing is lost: the stored member stays in the file.
        BackOff{"NoNetworkKeepsStoredMember", storedUser("tok-A", true), 1000, false, 7, State::GaveUp, 7001, true}),
    [](const ::testing::TestParamInfo<BackOff>& info) { return std::string(info.param.name); });

TEST_P(RestoreBackOffTest, RetriesWithGrowingPausesThenSettles) {
    const BackOff& c = GetParam();
    if (c.stored) {
        ASSERT_TRUE(TTCacheUtil::writeObject(c.stored, AppDelegate::kUserFileName));
    }
    auto answered = std::make_shared<std::atomic<int>>(0);
    server().on(kDetail, [answered, c](const testing::RecordedRequest&) {
        if (++*answered <= c.failures) return c.refuse ? testing::ShopServer::envelope(nullptr, 0) : dropped();
        return testing::ShopServer::envelope(userData(42, "srv-token"));
    });

    launch();
    std::size_t sent = 1;
    ASSERT_TRUE(awaitRestoreAnswer());
    while (restore().state() == State::WaitingToRetry) {
        const double pause = KVRUserRestore::retryDelay(restore().failedFetches());
        EXPECT_EQ(pause, std::ldexp(1.0, restore().failedFetches() - 1));
        driver.advance(pause - 0.01);
        EXPECT_EQ(server().requestsTo(kDetail).size(), sent) << "no attempt before the pause is over";
        driver.advance(0.01);
        ++sent;
        ASSERT_TRUE(driver.runUntil([&] { return server().requestsTo(kDetail).size() >= sent; }));
        ASSERT_TRUE(awaitRestoreAnswer());
    }
    EXPECT_EQ(restore().state(), c.finalState);
    EXPECT_EQ(server().requestsTo(kDetail).size(), static_cast<std::size_t>(c.requests));
    driver.advance(3600);
    driver.runUntilIdle();
    EXPECT_EQ(server().requestsTo(kDetail).size(), static_cast<std::size_t>(c.requests)) << "no endless retries";
    auto user = fileUser();
    ASSERT_EQ(static_cast<bool>(user), c.finalUserId.has_value());
    if (user) {
        EXPECT_EQ(user->userID, *c.finalUserId);
        EXPECT_EQ(user->isLogin, c.finalIsLogin);
    }
}

TEST_F(RestoreUserTest, AnAnswerArrivingAfterALoginIsDropped) {
    auto gate = std::make_shared<Gate>();
    server().on(kDetail, [gate](const testing::RecordedRequest&) {
        gate->wait();
        return testing::ShopServer::envelope(userData(42, "anon-token"));
    });
    launch();
    ASSERT_TRUE(driver.runUntil([this] { return !server().requestsTo(kDetail).empty(); }));

    // A login screen sets its member while the anonymous fetch is under way.
    auto member = storedUser("member-token", true, 9001);
    app->setUser(member);
    gate->open();
    ASSERT_TRUE(driver.runUntil([this] { return restore().state() == State::Superseded; }));
    driver.runUntilIdle();

    EXPECT_EQ(app->user(), member);
    ASSERT_TRUE(fileUser());
    EXPECT_EQ(fileUser()->userID, 9001);
    EXPECT_TRUE(fileUser()->isLogin);
    for (const auto& name : imLogins()) EXPECT_NE(name, "im_42");
}

TEST_F(RestoreUserTest, APendingRetryIsDroppedAfterALogin) {
    ASSERT_TRUE(TTCacheUtil::writeObject(storedUser("tok-A", false), AppDelegate::kUserFileName));
    server().replyJson(kDetail, nullptr, 0, "token expired");
    launch();
    ASSERT_TRUE(awaitRestoreAnswer());
    ASSERT_EQ(restore().state(), State::WaitingToRetry);

    auto member = storedUser("member-token", true, 9001);
    app->setUser(member);
    driver.advance(60);
    driver.runUntilIdle();
    EXPECT_EQ(server().requestsTo(kDetail).size(), 1u);
    EXPECT_EQ(restore().state(), State::Superseded);
    EXPECT_EQ(app->user(), member);
    EXPECT_EQ(fileUser()->userID, 9001);
}

} // namespace
