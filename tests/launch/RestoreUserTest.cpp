// The current-user restore at launch: the three paths, what failures leave behind (never a signed-out member),
// the back-off after failed fetches, the new start on return to the foreground and the dropping of a restore
// that another user overtook.

#include <atomic>
#include <cmath>

#include "tests/launch/LaunchTestSupport.h"

namespace {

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
    EXPECT_TRUE(logged(std::string("start-up: user restored: user_id=42 ") +
                       (path.restoredIsLogin ? "(signed in)" : "(anonymous)")));
    // The chat library signs in with the fetched user's account (after the stored user's sign-in under way).
    EXPECT_TRUE(driver.runUntil([] {
        return sdk::im::Client::shared().loginInfo().value_or(sdk::im::LoginInfo{}).username == "im_42";
    }));
    EXPECT_EQ(imLogins().back(), "im_42");
}

// How every user fetch of a row is answered.
enum class Answer { Dropped, RefusedCode0, RefusedCode1001, Success };
enum class Stored { Member, MemberWithoutToken, Nobody };

struct FailureRow {
    const char* name;
    Stored stored;
    Answer answer;
    State finalState;
    int tokenRequests;
    int detailRequests;
    // The user held in memory and in the file once the restore has settled; nothing for none.
    std::optional<std::int64_t> heldUserId;
    bool heldIsLogin;
    std::optional<std::int64_t> fileUserId;
    bool fileIsLogin;
    // `access_token` of the next upload (which needs a signed-in member); nothing when the field is left out.
    std::optional<std::string> uploadToken;
};

void PrintTo(const FailureRow& row, std::ostream* out) { *out << row.name; }

class RestoreFailureTest : public RestoreUserTest, public ::testing::WithParamInterface<FailureRow> {
protected:
    static testing::ShopServer::Reply answer(Answer kind, const base::Json& data) {
        switch (kind) {
        case Answer::Dropped: return dropped();
        case Answer::RefusedCode0: return testing::ShopServer::envelope(nullptr, 0, "服务器错误");
        case Answer::RefusedCode1001: return testing::ShopServer::envelope(nullptr, 1001, "token expired");
        case Answer::Success: break;
        }
        return testing::ShopServer::envelope(data);
    }
    // Sends an upload and returns the `access_token` it carried.
    std::optional<std::string> nextUploadToken() {
        server().replyJson("user/upload_avatar", nullptr);
        const std::size_t before = server().requestsTo("user/upload_avatar").size();
        bool done = false;
        APIClient::sharedClient().requestPath(
            "user/upload_avatar", base::Json::object(), [](std::vector<net::FilePart>&) {},
            [&done](const net::HttpTask*, const base::Json&) { done = true; },
            [&done](const net::HttpTask*, const net::HttpError&) { done = true; });
        EXPECT_TRUE(driver.runUntil([&done] { return done; }));
        const auto requests = server().requestsTo("user/upload_avatar");
        if (requests.size() <= before) return std::string("<no request>");
        return requests.back().field("access_token");
    }
    // Runs the restore through its pauses on the manual clock, checking that no attempt comes early, until it
    // has settled.
    void settleThroughTheBackOff() {
        ASSERT_TRUE(awaitRestoreAnswer());
        std::size_t sent = server().requestsTo(kDetail).size();
        while (restore().state() == State::WaitingToRetry) {
            const int failures = restore().failedFetches();
            EXPECT_EQ(KVRUserRestore::retryDelay(failures), std::ldexp(1.0, failures - 1));
            driver.advance(KVRUserRestore::retryDelay(failures) - 0.01);
            EXPECT_EQ(server().requestsTo(kDetail).size(), sent) << "no attempt before the pause is over";
            driver.advance(0.01);
            ++sent;
            ASSERT_TRUE(driver.runUntil([&] { return server().requestsTo(kDetail).size() >= sent; }));
            ASSERT_TRUE(awaitRestoreAnswer());
        }
    }
};

constexpr auto kMember = Stored::Member;
constexpr auto kTokenless = Stored::MemberWithoutToken;
constexpr auto kNobody = Stored::Nobody;
constexpr int kTries = KVRUserRestore::kMaxFetchAttempts;

INSTANTIATE_TEST_SUITE_P(
    StoredUserByAnswer, RestoreFailureTest,
    ::testing::Values(
        // A member stays the member, signed in, in memory and on disk, whatever goes wrong.
        FailureRow{"MemberNoNetwork", kMember, Answer::Dropped, State::GaveUp, 0, kTries, 7001, true, 7001, true,
                   "tok-A"},
        FailureRow{"MemberRefusedCode0", kMember, Answer::RefusedCode0, State::GaveUp, 0, kTries, 7001, true, 7001,
                   true, "tok-A"},
        FailureRow{"MemberRefusedCode1001", kMember, Answer::RefusedCode1001, State::GaveUp, 0, kTries, 7001, true,
                   7001, true, "tok-A"},
        FailureRow{"MemberFetched", kMember, Answer::Success, State::Restored, 0, 1, 42, true, 42, true,
                   "srv-token"},
        // Without a token the failed token request falls back to an anonymous fetch, which fails as well; the
        // stored user stays as it was (it has no token to send).
        FailureRow{"NoTokenNoNetwork", kTokenless, Answer::Dropped, State::GaveUp, kTries, kTries, 7001, true, 7001,
                   true, std::nullopt},
        FailureRow{"NoTokenRefusedCode0", kTokenless, Answer::RefusedCode0, State::GaveUp, kTries, kTries, 7001, true,
                   7001, true, std::nullopt},
        FailureRow{"NoTokenRefusedCode1001", kTokenless, Answer::RefusedCode1001, State::GaveUp, kTries, kTries, 7001,
                   true, 7001, true, std::nullopt},
        FailureRow{"NoTokenFetched", kTokenless, Answer::Success, State::Restored, 1, 1, 42, true, 42, true,
                   "srv-token"},
        // Nobody stored: nobody until an anonymous user arrives; an anonymous user is not signed in.
        FailureRow{"NobodyNoNetwork", kNobody, Answer::Dropped, State::GaveUp, 0, kTries, std::nullopt, false,
                   std::nullopt, false, "0"},
        FailureRow{"NobodyRefusedCode0", kNobody, Answer::RefusedCode0, State::GaveUp, 0, kTries, std::nullopt, false,
                   std::nullopt, false, "0"},
        FailureRow{"NobodyRefusedCode1001", kNobody, Answer::RefusedCode1001, State::GaveUp, 0, kTries, std::nullopt,
                   false, std::nullopt, false, "0"},
        FailureRow{"NobodyFetched", kNobody, Answer::Success, State::Restored, 0, 1, 42, false, 42, false, "0"}),
    [](const ::testing::TestParamInfo<FailureRow>& info) { return std::string(info.param.name); });

TEST_P(RestoreFailureTest, OnlyASuccessfulReplyReplacesTheUser) {
    const FailureRow& row = GetParam();
    if (row.stored != kNobody) {
        auto stored = storedUser(row.stored == kMember ? std::optional<std::string>("tok-A") : std::nullopt, true);
        ASSERT_TRUE(TTCacheUtil::writeObject(stored, AppDelegate::kUserFileName));
    }
    const Answer kind = row.answer;
    server().on(kToken, [kind](const testing::RecordedRequest&) { return answer(kind, "tok-new"); });
    server().on(kDetail, [kind](const testing::RecordedRequest&) { return answer(kind, userData(42, "srv-token")); });

    launch();
    settleThroughTheBackOff();
    EXPECT_EQ(restore().state(), row.finalState);
    EXPECT_EQ(server().requestsTo(kToken).size(), static_cast<std::size_t>(row.tokenRequests));
    EXPECT_EQ(server().requestsTo(kDetail).size(), static_cast<std::size_t>(row.detailRequests));

    auto held = app->user();
    ASSERT_EQ(static_cast<bool>(held), row.heldUserId.has_value());
    if (held) {
        EXPECT_EQ(held->userID, *row.heldUserId);
        EXPECT_EQ(held->isLogin, row.heldIsLogin);
    }
    auto file = fileUser();
    ASSERT_EQ(static_cast<bool>(file), row.fileUserId.has_value());
    if (file) {
        EXPECT_EQ(file->userID, *row.fileUserId);
        EXPECT_EQ(file->isLogin, row.fileIsLogin);
    }
    EXPECT_EQ(nextUploadToken(), row.uploadToken);

    // Given up, the restore waits: no endless retries while the app stays in front.
    driver.advance(3600);
    driver.runUntilIdle();
    EXPECT_EQ(server().requestsTo(kDetail).size(), static_cast<std::size_t>(row.detailRequests));
}

// A user the server has not yet given a chat account has nothing to sign in to chat with: the library is not
// asked to sign in with an empty account.
TEST_F(RestoreUserTest, AFetchedUserWithoutAChatAccountStartsNoChatSignIn) {
    base::Json data = userData(42, "srv-token");
    data.erase("user_im_id");
    data.erase("user_im_password");
    server().replyJson(kDetail, data);
    launch();
    ASSERT_TRUE(driver.runUntil([this] { return restore().state() == State::Restored; }));
    driver.runUntilIdle();
    ASSERT_TRUE(fileUser());
    EXPECT_FALSE(fileUser()->userIMID);
    EXPECT_TRUE(imLogins().empty());
}

TEST_F(RestoreUserTest, AGivenUpRestoreStartsAgainOnReturnToTheForeground) {
    ASSERT_TRUE(TTCacheUtil::writeObject(storedUser("tok-A", true), AppDelegate::kUserFileName));
    auto networkBack = std::make_shared<std::atomic<bool>>(false);
    server().on(kDetail, [networkBack](const testing::RecordedRequest&) {
        return networkBack->load() ? testing::ShopServer::envelope(userData(7001, "tok-B")) : dropped();
    });
    launch();
    ASSERT_TRUE(awaitRestoreAnswer());
    while (restore().state() == State::WaitingToRetry) {
        // The pauses themselves are checked by the table above; here the clock moves a second at a time until the
        // next attempt starts, so a pause that began a little later on the clock still ends.
        // A dropped connection can fail within the same idle run, so the next attempt is seen either as a fetch
        // in flight or as one more failed fetch.
        const int failures = restore().failedFetches();
        const auto nextAttemptStarted = [this, failures] {
            return restore().state() != State::WaitingToRetry || restore().failedFetches() != failures;
        };
        for (int second = 0; second <= 2 * KVRUserRestore::retryDelay(failures) && !nextAttemptStarted();
             ++second) {
            driver.advance(1);
            driver.runUntilIdle();
        }
        ASSERT_TRUE(driver.runUntil(nextAttemptStarted)) << "no new attempt after " << failures << " failed fetches";
        ASSERT_TRUE(awaitRestoreAnswer());
    }
    ASSERT_EQ(restore().state(), State::GaveUp);
    ASSERT_EQ(server().requestsTo(kDetail).size(), static_cast<std::size_t>(kTries));

    // Away and back, still without a network: the restore starts over with the same pauses.
    driver.application().enterBackground();
    driver.application().enterForeground();
    ASSERT_TRUE(driver.runUntil([this] { return server().requestsTo(kDetail).size() == kTries + 1; }));
    ASSERT_TRUE(awaitRestoreAnswer());
    EXPECT_EQ(restore().state(), State::WaitingToRetry);
    EXPECT_EQ(restore().failedFetches(), 1);
    EXPECT_EQ(server().requestsTo(kDetail).back().field("access_token"), "tok-A");

    // The network returns: the next attempt, after its first pause, restores the member.
    networkBack->store(true);
    driver.advance(KVRUserRestore::kFirstRetryDelaySeconds);
    ASSERT_TRUE(driver.runUntil([this] { return restore().state() == State::Restored; }));
    EXPECT_EQ(app->user()->access_token, "tok-B");
    EXPECT_TRUE(app->user()->isLogin);
    EXPECT_EQ(fileUser()->access_token, "tok-B");

    // A restored user is not fetched again on later returns.
    const auto fetches = server().requestsTo(kDetail).size();
    driver.application().enterBackground();
    driver.application().enterForeground();
    driver.runUntilIdle();
    EXPECT_EQ(server().requestsTo(kDetail).size(), fetches);
}

TEST_F(RestoreUserTest, AnAnswerArrivingAfterALoginIsDropped) {
    server().replyJson(kDetail, userData(42, "anon-token"));
    const auto gate = server().holdReplies(kDetail);
    launch();
    ASSERT_TRUE(driver.runUntil([&] { return gate->held() == 1; }));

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
