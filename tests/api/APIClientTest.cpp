// The signed API client against the loopback shop server: common parameters, canonical text, signature and the
// ways a reply can fail.

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "app/api/ApiLog.h"
#include "app/api/KVRAPIs.h"
#include "app/api/KvrApi.h"
#include "platform/base/DeviceIdentifiers.h"
#include "platform/base/LogMasking.h"
#include "tests/api/ApiClientTestSupport.h"

namespace {

using apitest::ApiClientTest;
using base::Json;

// Collects what the two callbacks report about one request. done is set by either of them and
// succeeded only by the success block, so done without succeeded means a failure. The callbacks
// hold a reference to it, so it must live until done is true.
struct Outcome {
    bool done = false;
    bool succeeded = false;
    // False when the request failed before there was an HTTP task, as with values that cannot be
    // signed.
    bool hadTask = false;
    Json reply;
    net::HttpError error;
};

// Leaves error at its default, so a test should read it only after a failure.
APIClient::SuccessBlock onSuccess(Outcome& outcome) {
    return [&outcome](const net::HttpTask* task, const Json& reply) {
        outcome.done = outcome.succeeded = true;
        outcome.hadTask = task != nullptr;
        outcome.reply = reply;
    };
}

// Leaves succeeded false and reply untouched; a test that finds done set tells the two endings
// apart by succeeded.
APIClient::FailureBlock onFailure(Outcome& outcome) {
    return [&outcome](const net::HttpTask* task, const net::HttpError& error) {
        outcome.done = true;
        outcome.hadTask = task != nullptr;
        outcome.error = error;
    };
}

class APIClientRequestTest : public ApiClientTest {
protected:
    void SetUp() override {
        ApiClientTest::SetUp();
        server.replyJson("echo", {{"ok", true}});
    }

    // Makes one round trip and returns what the server saw. The record is looked up under "echo"
    // whatever path is passed, so any other spelling must lead to the same endpoint. The checks
    // are EXPECTs because a fatal ASSERT cannot be used in a function that returns a value.
    testing::RecordedRequest send(const Json& parameters, const std::string& path = "echo") {
        Outcome outcome;
        APIClient::sharedClient().request(path, parameters, onSuccess(outcome), onFailure(outcome));
        // Also keeps outcome alive long enough: the callbacks write to this local variable, so the
        // function should not return before one has run.
        EXPECT_TRUE(waitFor([&] { return outcome.done; }));
        EXPECT_TRUE(outcome.succeeded) << outcome.error.message;
        auto recorded = server.lastRequest("echo");
        // With nothing recorded an empty request goes back, and the caller's checks on its fields
        // fail instead of a missing value being read.
        return recorded ? *recorded : testing::RecordedRequest{};
    }
};

// Tests compare the whole list of names, so a field too many fails just as a missing one does.
std::vector<std::string> namesOf(const testing::RecordedRequest& request) {
    std::vector<std::string> names;
    for (const auto& [name, value] : request.form) names.push_back(name);
    return names;
}

TEST_F(APIClientRequestTest, EmptyParametersWithoutUserSendExactlyTheCommonFields) {
    auto request = send(Json::object());

    EXPECT_EQ(namesOf(request), (std::vector<std::string>{"access_token", "device_id", "platform_name", "secret_kvr"}));
    // "0" is what the client sends as the token when there is no user.
    EXPECT_EQ(request.form["access_token"], "0");
    EXPECT_EQ(request.form["device_id"], UIDeviceExtensions::uniqueIdentifier());
    EXPECT_EQ(request.form["device_id"], base::DeviceIdentifiers::identifierForVendor());
    EXPECT_EQ(request.form["platform_name"], "apple_" + base::DeviceIdentifiers::advertisingIdentifier());
    // Without this, a platform_name with nothing useful after "apple_" would pass the line before
    // it.
    EXPECT_TRUE(base::DeviceIdentifiers::isUuidText(base::DeviceIdentifiers::advertisingIdentifier()));
    // Signed over the first three fields only.
    const std::string canonical = "access_token=0&device_id=" + request.form["device_id"] +
                                  "&platform_name=" + request.form["platform_name"];
    // The signature cannot be part of the text it signs, so the text is put together by hand from
    // the other fields in name order and signed again here. The next line adds the server's own
    // verdict.
    EXPECT_EQ(request.form["secret_kvr"], *APIClient::AES256EncryptWithKey(canonical, APIClient::kSigningKey));
    EXPECT_EQ(request.signature, testing::SignatureVerdict::Valid);
    EXPECT_EQ(server.badSignatureCount(), 0u);
}

// Which access_token and device_id each variant sends, for each kind of current user.
TEST_F(APIClientRequestTest, TokenRulesOfTheVariants) {
    enum class Variant { Request, WithAccessToken, Logout, Multipart };
    enum class UserKind { None, Anonymous, SignedIn, WithoutToken };
    struct Row {
        Variant variant;
        UserKind user;
        std::optional<std::string> accessToken; // expected; nullopt = not sent
        bool userDevice;                          // the user's device_id, else the phone's identifier
    };
    const std::string callerToken = "caller-token";
    // request() drops the caller's token: it sends the user's, "0" without a user, and nothing at
    // all for a user who has none. The access-token and logout variants keep the caller's token.
    // Multipart treats an anonymous user as nobody and sends "0" with the phone's identifier,
    // where request() sends that user's own token and device.
    const std::vector<Row> rows = {
        {Variant::Request, UserKind::None, "0", false},
        {Variant::Request, UserKind::Anonymous, "user-token-7f3a", true},
        {Variant::Request, UserKind::SignedIn, "user-token-7f3a", true},
        {Variant::Request, UserKind::WithoutToken, std::nullopt, true},
        {Variant::WithAccessToken, UserKind::None, callerToken, false},
        {Variant::WithAccessToken, UserKind::SignedIn, callerToken, true},
        {Variant::Logout, UserKind::None, callerToken, false},
        {Variant::Logout, UserKind::Anonymous, callerToken, true},
        {Variant::Multipart, UserKind::None, "0", false},
        {Variant::Multipart, UserKind::Anonymous, "0", false},
        {Variant::Multipart, UserKind::SignedIn, "user-token-7f3a", true},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE("row " + std::to_string(i));
        switch (row.user) {
        case UserKind::None: delegate->setUser<KVRUser>(nullptr); break;
        case UserKind::Anonymous: signIn(false); break;
        case UserKind::SignedIn: signIn(true); break;
        case UserKind::WithoutToken: signIn(false, std::nullopt); break;
        }
        // Without this, lastRequest could return the previous row's request if the current one
        // never arrived.
        server.clearRequests();
        Outcome outcome;
        // Every variant gets the same parameters, including a token from the caller, so a
        // difference in what is sent comes from the variant and the user alone.
        const Json parameters = {{"access_token", callerToken}, {"page_index", 1}};
        auto& client = APIClient::sharedClient();
        switch (row.variant) {
        case Variant::Request: client.request("echo", parameters, onSuccess(outcome), onFailure(outcome)); break;
        case Variant::WithAccessToken:
            client.requestWithAccessTocken("echo", parameters, onSuccess(outcome), onFailure(outcome));
            break;
        case Variant::Logout: client.requestLogout("echo", parameters, onSuccess(outcome), onFailure(outcome)); break;
        case Variant::Multipart:
            client.requestPath(
                "echo", parameters,
                [](std::vector<net::FilePart>& parts) { parts.push_back({"image", "a.jpg", "image/jpeg", "JPEG"}); },
                onSuccess(outcome), onFailure(outcome));
            break;
        }
        ASSERT_TRUE(waitFor([&] { return outcome.done; }));
        EXPECT_TRUE(outcome.succeeded);
        auto request = server.lastRequest("echo");
        ASSERT_TRUE(request);
        // Compares optionals: nullopt in the row demands that the field is absent, not that it is
        // empty.
        EXPECT_EQ(request->field("access_token"), row.accessToken);
        EXPECT_EQ(request->field("device_id"),
                  row.userDevice ? std::string("server-device-42") : UIDeviceExtensions::uniqueIdentifier());
        EXPECT_EQ(request->field("page_index"), "1");
        EXPECT_EQ(request->signature, testing::SignatureVerdict::Valid);
        if (row.variant == Variant::Multipart) {
            EXPECT_TRUE(request->isMultipart());
            // Stops before files[0] is read when the part did not arrive.
            ASSERT_EQ(request->files.size(), 1u);
            EXPECT_EQ(request->files[0].bytes, "JPEG");
        }
    }
    EXPECT_EQ(server.badSignatureCount(), 0u);
}

TEST_F(APIClientRequestTest, NumbersAndTextsWithTheSameDigitsGiveTheSameCanonicalPair) {
    struct Row {
        Json value;
        std::string text;
    };
    // true, 1 and "1" all give "1", so they sign alike. 5000000001 is above the 32-bit limit of
    // 4294967295 and would come out as 705032705 if it were cut to that size. 0.1 must stay short,
    // without the digits of its binary approximation, and an array is written as JSON without
    // blanks.
    const std::vector<Row> rows = {
        {1, "1"}, {"1", "1"}, {-2.75, "-2.75"}, {true, "1"}, {false, "0"}, {12.5, "12.5"},
        {5000000001LL, "5000000001"}, {0.1, "0.1"}, {Json::array({1, "a"}), R"([1,"a"])"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value.dump());
        // The text is checked by itself first, then through a real request, where the server has
        // to come to the same signature.
        EXPECT_EQ(APIClient::canonicalText({{"page_index", row.value}}), "page_index=" + row.text);
        auto request = send({{"page_index", row.value}});
        // The form body carries the very text that was signed.
        EXPECT_EQ(request.field("page_index"), row.text);
        EXPECT_EQ(request.signature, testing::SignatureVerdict::Valid);
    }
    EXPECT_EQ(server.badSignatureCount(), 0u);
}

TEST_F(APIClientRequestTest, CanonicalTextIsSortedAndUnescapedWhileTheBodyIsEscaped) {
    // The names sort by byte value: "U" comes before "_", and "_" before the small letters. "name"
    // comes before "name_long" because a prefix sorts first. A null value is left out of both the
    // signed text and the body.
    const Json parameters = {{"zeta", "z"}, {"_first", "f"}, {"name", "镜框 & co=1"}, {"name_long", "x"},
                             {"Upper", "u"}, {"skipped", nullptr}};
    // Signing works on the raw values, so the "&" and "=" inside "name" stand here unescaped.
    // Escaping before signing would give another signature.
    EXPECT_EQ(APIClient::canonicalText(parameters), "Upper=u&_first=f&name=镜框 & co=1&name_long=x&zeta=z");

    auto request = send(parameters);
    EXPECT_EQ(request.field("name"), "镜框 & co=1");
    EXPECT_FALSE(request.field("skipped"));
    // Looks at the raw body, since the decoded field would hide how it was written: a blank is %20
    // and not "+", and each Chinese character becomes three UTF-8 bytes.
    EXPECT_NE(request.body.find("name=%E9%95%9C%E6%A1%86%20%26%20co%3D1"), std::string::npos) << request.body;
    EXPECT_EQ(request.signature, testing::SignatureVerdict::Valid);
}

TEST_F(APIClientRequestTest, ALeadingSlashReachesTheSamePathAndAbsoluteUrlsAreUsedUnchanged) {
    // A relative path, one with a leading slash and a full URL. The base URL already ends in
    // "/api", so putting it before the full URL again, or doubling the slash, would miss the
    // expected path.
    for (const std::string& path : std::vector<std::string>{"echo", "/echo", server.baseUrl() + "/echo"}) {
        SCOPED_TRACE(path);
        server.clearRequests();
        auto request = send(Json::object(), path);
        EXPECT_EQ(request.fullPath, "/api/echo");
    }
}

// A plain TEST, since signing needs neither the server nor a user.
TEST(APIClientSignature, KnownAnswersAndLengths) {
    struct Row {
        std::string text;
        std::string hex;
    };
    // Computed independently with `openssl enc -aes-256-ecb` under the build's default key.
    const std::vector<Row> rows = {
        {"", "062A0E006F29879B93A7860732A803ED"},
        {"access_token=0", "305434EFEA8268DBD944AD5980E934C8"},
        {"device_id=abcde", "FAAF12BAA10D726E7E28928EDD087344"},                                  // 15 bytes
        {"device_id=abcdef", "CBB073057350C6F2B740C8917A612D30062A0E006F29879B93A7860732A803ED"}, // 16 bytes
        {"name=镜框&x=1", "A7003601DAFBF2D6B628715DB1DCC065"},                                   // UTF-8 bytes
    };
    // The expected texts hold for one key only, so a build with another key skips the test instead
    // of failing it.
    if (APIClient::kSigningKey != "3b7e1c9a5d2f4068ae91c7b35d0f6e24") GTEST_SKIP() << "built with another key";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        auto signature = APIClient::AES256EncryptWithKey(row.text, APIClient::kSigningKey);
        ASSERT_TRUE(signature);
        // For the 16-byte text the second half equals the answer for the empty text. Both are one
        // full block of padding, and ECB encrypts equal blocks alike.
        EXPECT_EQ(*signature, row.hex);
        // Padding always adds at least one byte. 15 bytes give 15 / 16 + 1 = 1 block, or 32 hex
        // digits; 16 bytes give 2 blocks, or 64. size() counts bytes and not characters, which
        // matters for the Chinese text.
        EXPECT_EQ(signature->size(), 32 * (row.text.size() / 16 + 1));
        EXPECT_TRUE(std::all_of(signature->begin(), signature->end(),
                                [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }));
    }
    // The length is given because the text starts with a zero byte and would otherwise be taken as
    // empty. The AB byte shows that values above 7F still come out as two digits.
    EXPECT_EQ(APIClient::hexString(std::string("\x00\xAB\x7F", 3)), "00AB7F");
    EXPECT_EQ(APIClient::hexString(""), "");
}

TEST_F(APIClientRequestTest, AValueThatCannotBeSignedFailsLocallyWithoutSending) {
    // Raw bytes have no text form to sign, and NaN and infinity cannot be written as JSON numbers.
    const std::vector<Json> unsignable = {
        Json::binary({1, 2, 3}),
        std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(),
    };
    for (const auto& value : unsignable) {
        EXPECT_FALSE(APIClient::getSecureKey({{"v", value}}));
        // The parameters still come back, only without a signature, so whoever sends them has to
        // check for it.
        EXPECT_FALSE(APIClient::constructParameters({{"v", value}}).contains("secret_kvr"));
        for (bool multipart : {false, true}) {
            Outcome outcome;
            // Both ways of sending must refuse the value alike. The null block means that no file
            // parts are added.
            auto task = multipart ? APIClient::sharedClient().requestPath("echo", {{"v", value}}, nullptr,
                                                                          onSuccess(outcome), onFailure(outcome))
                                  : APIClient::sharedClient().request("echo", {{"v", value}}, onSuccess(outcome),
                                                                      onFailure(outcome));
            // No task means there is nothing to cancel, but the failure block still runs later. A
            // caller can therefore finish its own bookkeeping after the call before it hears of
            // the failure.
            EXPECT_EQ(task, nullptr);
            EXPECT_FALSE(outcome.done) << "the failure arrives on a later turn of the run loop";
            ASSERT_TRUE(waitFor([&] { return outcome.done; }));
            EXPECT_FALSE(outcome.succeeded);
            EXPECT_FALSE(outcome.hadTask);
            EXPECT_EQ(outcome.error.kind, net::HttpError::Kind::Transport);
        }
    }
    // Counted over all values and both ways of sending: nothing may leave without a signature.
    EXPECT_EQ(server.requestCount(), 0u);
}

// The client judges only whether an answer arrived whole, with a good HTTP status and readable
// JSON. What its "code" says, or whether it has one, is left to the code that reads the reply, so
// even an array is a success here.
TEST_F(APIClientRequestTest, BadRepliesReachTheFailureBlockAndAnyCodeTheSuccessBlock) {
    struct Row {
        const char* name;
        testing::ShopServer::Reply reply;
        bool succeeds;
        net::HttpError::Kind kind;
    };
    // The kind is read only for rows that fail, so succeeding rows leave it empty. The 500 row
    // holds valid JSON on purpose: the status alone has to make it fail.
    std::vector<Row> rows = {
        {"http 500", testing::ShopServer::json({{"code", 1}}, 500), false, net::HttpError::Kind::HttpStatus},
        {"not json", testing::ShopServer::raw("<html>oops</html>", "text/html"), false,
         net::HttpError::Kind::Decoding},
        {"code as text", testing::ShopServer::json({{"code", "1001"}, {"message", "no"}}), true, {}},
        {"no code", testing::ShopServer::json({{"data", 1}}), true, {}},
        {"array", testing::ShopServer::json(Json::array({1, 2})), true, {}},
        // No body at all: an answer that carries nothing, for the reply's reader to judge.
        {"empty body", testing::ShopServer::raw("", "application/json"), true, {}},
    };
    // Deep enough to exhaust the stack of anything that walks it recursively.
    rows.push_back({"nested too deeply",
                    testing::ShopServer::raw(std::string(200000, '[') + std::string(200000, ']'), "application/json"),
                    false, net::HttpError::Kind::Decoding});
    testing::ShopServer::Reply cut = testing::ShopServer::json({{"code", 1}, {"data", "xxxxxxxxxxxx"}});
    // The server stops after 5 bytes of the body. A reply that breaks off is a transport error,
    // while one that arrives whole but cannot be parsed is a decoding error.
    cut.truncateBodyAt = 5;
    rows.push_back({"cut short", cut, false, net::HttpError::Kind::Transport});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        server.reply("bad", row.reply);
        Outcome outcome;
        APIClient::sharedClient().request("bad", Json::object(), onSuccess(outcome), onFailure(outcome));
        ASSERT_TRUE(waitFor([&] { return outcome.done; }));
        EXPECT_EQ(outcome.succeeded, row.succeeds);
        // Even a failed reply has a task here, because the request did go out; compare the values
        // that cannot be signed.
        EXPECT_TRUE(outcome.hadTask);
        if (!row.succeeds) {
            EXPECT_EQ(outcome.error.kind, row.kind);
        }
    }
}

// Secrets are planted in the user, in the reply and in a nested object of the reply, next to
// ordinary values that must stay readable. A log that dropped everything would fail as well.
TEST_F(APIClientRequestTest, LogsNeverShowTokensPasswordsOrSignaturesInClear) {
    std::vector<std::string> lines;
    // The sink writes to a local vector, so it has to be removed before the test ends.
    ApiLog::setSink([&lines](const std::string& line) { lines.push_back(line); });
    signIn(true, "tok-SECRET-1234");
    server.replyJson("user/detail", {{"access_token", "tok-SECRET-5678"}, {"user_im_password", "im-SECRET-9"},
                                     {"nested", {{"secret_kvr", "SIG-SECRET"}}}, {"product_name", "小明"}});
    Outcome outcome;
    APIClient::sharedClient().request("user/detail", {{"product_id", 10001}}, onSuccess(outcome), onFailure(outcome));
    ASSERT_TRUE(waitFor([&] { return outcome.done; }));
    ApiLog::setSink(nullptr);

    auto request = server.lastRequest("user/detail");
    ASSERT_TRUE(request);
    // The signature is worked out while sending and not known beforehand, so it is taken from the
    // request the server recorded.
    const std::string signature = request->form["secret_kvr"];
    std::string all;
    for (const auto& line : lines) all += line + "\n";
    // The form's values are texts.
    EXPECT_NE(all.find(R"("product_id":"10001")"), std::string::npos) << "requests are logged\n" << all;
    EXPECT_NE(all.find("小明"), std::string::npos) << "replies are logged";
    // "tok-SECRET" is the common start of the token sent and the token received, so one search
    // covers both. The endings are not searched for.
    for (const std::string& secret : std::vector<std::string>{"tok-SECRET", "im-SECRET", "SIG-SECRET", signature}) {
        EXPECT_EQ(all.find(secret), std::string::npos) << secret << " in\n" << all;
    }
}

// The Home replies are logged with their banners' links cut before the query, while the screens get every link
// whole.
TEST_F(APIClientRequestTest, LoggedHomeRepliesShowLinksWithoutTheirQueryAndTheScreensGetThemWhole) {
    const std::string link = "https://m.kelvora.example/a.html?token=SECRET&x=1";
    const Json data = {{"banner", Json::array({Json{{"image_url", "https://img.kelvora.example/b.png"},
                                                    {"link_url", link}}})},
                       {"user_phone", "13812345678"}};
    // The two home replies are loaded through different API objects, so each has to be shown to
    // cut its links in the log.
    const struct {
        const char* home;
        const char* path;
        std::function<void(KvrCompletion)> load;
    } homes[] = {
        {"the Home feed", "version_three/home",
         [](KvrCompletion done) {
             KVRAPIs::sharedKVRAPIs().getHomeDecWithParameters(Json::object(), std::move(done));
         }},
        {"the older home", "home/list",
         [](KvrCompletion done) { KvrApi::sharedKvrApi().getHomeListWithCallback(std::move(done)); }},
    };
    for (const auto& home : homes) {
        SCOPED_TRACE(home.home);
        server.replyJson(home.path, data);
        // Declared inside the loop, so each reply is judged by its own lines; a leak or a match
        // from the first cannot count for the second.
        std::vector<std::string> lines;
        ApiLog::setSink([&lines](const std::string& line) { lines.push_back(line); });
        apitest::Received received;
        home.load(received.completion());
        ASSERT_TRUE(waitFor([&] { return received.called; }));
        ApiLog::setSink(nullptr);

        ASSERT_TRUE(received.data);
        // Cutting the link is for the log only. The data handed on must still hold the query, or
        // the banner would open the wrong page.
        EXPECT_EQ((*received.data)["banner"][0]["link_url"], link) << "the screen gets the link whole";
        std::string all;
        for (const auto& line : lines) all += line + "\n";
        EXPECT_NE(all.find("https://m.kelvora.example/a.html"), std::string::npos) << all;
        EXPECT_NE(all.find("https://img.kelvora.example/b.png"), std::string::npos) << all;
        // Several pieces of the query are searched for, so a link that loses only its token value
        // still fails. The phone number must not appear whole either.
        for (const char* hidden : {"SECRET", "token=", "x=1", "13812345678"}) {
            EXPECT_EQ(all.find(hidden), std::string::npos) << hidden << " in\n" << all;
        }
        // The first three and the last four digits stay: 13812345678 is logged as 138****5678.
        EXPECT_NE(all.find("138****5678"), std::string::npos) << all;
    }
}

// A large reply costs the log one short line: its start and its size. One larger than any shop reply fails as a
// transport error without being kept.
TEST_F(APIClientRequestTest, LargeRepliesAreLoggedShortAndTooLargeOnesFail) {
    std::vector<std::string> lines;
    ApiLog::setSink([&lines](const std::string& line) { lines.push_back(line); });
    const std::string text(1'000'000, 'k');
    // The request carries the text too (three times as long, escaped), more than the server takes by default.
    server.add({.path = "big",
                .handler = [reply = testing::ShopServer::envelope({{"list", Json::array({text, "眼镜"})}})](
                               const testing::RecordedRequest&) { return reply; },
                .bodyBytes = 4 * text.size()});
    // The text alone is as long as the limit, so the JSON around it takes the reply over it.
    server.replyJson("huge", {{"text", std::string(net::HttpClient::kMaxJsonReplyBytes, 'h')}});
    Outcome big, huge;
    APIClient::sharedClient().request("big", {{"payload", text}}, onSuccess(big), onFailure(big));
    APIClient::sharedClient().request("huge", Json::object(), onSuccess(huge), onFailure(huge));
    // Both requests are under way together and may finish in either order, so the test waits for
    // the two of them.
    ASSERT_TRUE(waitFor([&] { return big.done && huge.done; }));
    ApiLog::setSink(nullptr);

    EXPECT_TRUE(big.succeeded);
    // The shortening must happen on the way to the log and not in the reply that the caller gets.
    EXPECT_EQ(big.reply["data"]["list"][0].get<std::string>().size(), text.size()) << "the reply itself is whole";
    EXPECT_FALSE(huge.succeeded);
    EXPECT_EQ(huge.error.kind, net::HttpError::Kind::Transport);
    ASSERT_FALSE(lines.empty());
    std::size_t logged = 0;
    for (const auto& line : lines) {
        logged += line.size();
        // The extra 200 bytes leave room for what a line says around the shortened text.
        EXPECT_LE(line.size(), base::LogMasking::kMaxLoggedBytes + 200) << line.substr(0, 200);
    }
    std::string all;
    for (const auto& line : lines) all += line + "\n";
    EXPECT_NE(all.find("bytes left out)"), std::string::npos);
    // The reply over the limit leaves its trace as a failure that names the size, not as a logged
    // body.
    EXPECT_NE(all.find("larger than"), std::string::npos);
    // Checks the total as well as each line. The request and the reply of "big" hold a million
    // bytes of text each, so logging either one whole, even spread over many short lines, would be
    // noticed here.
    EXPECT_LT(logged, 3 * (base::LogMasking::kMaxLoggedBytes + 200)) << "a request, a reply and a failure";
}

} // namespace
