// The request log's lines: a request as its address and its parameters, a reply as its address and its envelope,
// and the app's own lines, each showing an outside value only by the one log rule (base::LogMasking): an address by
// its scheme, host, port and path, a value only under a key known to be safe, everything else as its kind and size.

#include "app/api/ApiLog.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/LogMasking.h"

namespace {

using base::Json;

constexpr const char* kShop = "https://api.kelvora.example/api/";
// Backslashes for slashes: libcurl reads it, but not cleanly.
constexpr const char* kUnclean = "https:\\\\shopper:SECRET@api.kelvora.example/api/x";

// Collects what the log writes for the test's lifetime.
class ApiLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ApiLog::setSink([this](const std::string& line) { lines.push_back(line); });
    }
    void TearDown() override { ApiLog::setSink(nullptr); }

    std::vector<std::string> lines;
};

// The requests the app sends, as their lines show them: the address without what follows its path, the values the
// screens and records know (ids, amounts, states) as sent, the phone under its phone key shortened, and every code
// a user types or redeems, device id and union id as their kind and size.
TEST_F(ApiLogTest, RequestsShowTheirAddressAndOnlyTheValuesKnownToBeSafe) {
    const struct {
        const char* request;
        std::string url;
        Json sent;
        std::string logged;
    } cases[] = {
        {"sign-in code sent", std::string(kShop) + "user/send_code", {{"mobile", "13812345678"}, {"type", "1"}},
         R"(POST https://api.kelvora.example/api/user/send_code {"mobile":"138****5678","type":"1"})"},
        {"sign-in", std::string(kShop) + "user/verify_code",
         {{"mobile", "13812345678"}, {"code", "246810"}, {"device_id", "D-1"}},
         R"(POST https://api.kelvora.example/api/user/verify_code {"code":"<text 6>","device_id":"<text 3>","mobile":"138****5678"})"},
        {"phone binding after a WeChat sign-in", std::string(kShop) + "user/bind_mobile",
         {{"mobile", "13812345678"}, {"code", "2468"}, {"weixin_unionid", "u-1"}},
         R"(POST https://api.kelvora.example/api/user/bind_mobile {"code":"<text 4>","mobile":"138****5678","weixin_unionid":"<text 3>"})"},
        {"invitation code with the captcha", std::string(kShop) + "flow/invite",
         {{"code_invite", "KV8H2Q"}, {"code_verificate", "90817"}},
         R"(POST https://api.kelvora.example/api/flow/invite {"code_invite":"<text 6>","code_verificate":"<text 5>"})"},
        {"voucher redeemed", std::string(kShop) + "promotion/check",
         {{"promotion_code", "P-2024"}, {"order_price", "12.50"}},
         R"(POST https://api.kelvora.example/api/promotion/check {"order_price":"12.50","promotion_code":"<text 6>"})"},
        {"a token in the address and the form", std::string(kShop) + "order/create?access_token=SECRET#part",
         {{"access_token", "SECRET"}, {"order_id", 9001}},
         R"(POST https://api.kelvora.example/api/order/create {"access_token":"<text 6>","order_id":9001})"},
        {"user info in the address", "https://shopper:SECRET@api.kelvora.example/api/user/detail",
         Json::object(), R"(POST https://api.kelvora.example/api/user/detail {})"},
        {"an address libcurl does not read cleanly", kUnclean, Json::object(),
         "POST <address " + std::to_string(std::string_view(kUnclean).size()) + "> {}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        lines.clear();
        ApiLog::writeRequest(c.url, c.sent);
        EXPECT_EQ(lines, std::vector<std::string>{c.logged});
    }
}

// A reply's own code, message and has_more are its status and show; a "code" inside its data is a one-time code
// and does not, nor does anything under a key outside the allow-list, at any depth.
TEST_F(ApiLogTest, RepliesShowTheirEnvelopeAndTheirRecordsKnownValues) {
    const struct {
        const char* reply;
        Json received;
        std::string logged;
    } cases[] = {
        {"a failure", {{"code", 0}, {"message", "验证码错误"}, {"data", nullptr}},
         R"(reply https://api.kelvora.example/api/a {"code":0,"data":null,"message":"验证码错误"})"},
        {"a code inside the data", {{"code", 1}, {"message", "ok"}, {"data", {{"code", "246810"}, {"order_id", 9001}}}},
         R"(reply https://api.kelvora.example/api/a {"code":1,"data":{"code":"<text 6>","order_id":9001},"message":"ok"})"},
        {"a page of a list",
         {{"code", 1}, {"has_more", true}, {"data", {{"list", Json::array({Json{{"order_id", 7}, {"secret_kvr", "S"}}})}}}},
         R"(reply https://api.kelvora.example/api/a {"code":1,"data":{"list":[{"order_id":7,"secret_kvr":"<text 1>"}]},"has_more":true})"},
        {"keys outside the list hold lists and objects",
         {{"code", 1}, {"data", {{"pay_request", {{"prepayid", "SECRET"}}}, {"tickets", Json::array({"SECRET"})}}}},
         R"(reply https://api.kelvora.example/api/a {"code":1,"data":{"pay_request":"<object 1>","tickets":"<list 1>"}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        lines.clear();
        ApiLog::writeReply(std::string(kShop) + "a?access_token=SECRET", c.received);
        EXPECT_EQ(lines, std::vector<std::string>{c.logged});
    }
}

// The app's own lines carry outside values only through the rule: a failure's message (libcurl's, or one the
// network layer wrote with an address in it) is a free text whose plain words show and whose pairs and addresses
// show by their own rule.
TEST_F(ApiLogTest, AFailuresLineShowsItsMessageByTheFreeTextRule) {
    const std::string url = std::string(kShop) + "order/detail?access_token=SECRET";
    ApiLog::write(base::LogLine("failed").address(url).text("Operation timed out after 2001 milliseconds with 0 bytes received"));
    ApiLog::write(base::LogLine("failed").address(url).text("redirected to https://u:SECRET@b.example/p?token=SECRET"));
    ApiLog::write(base::LogLine("failed").address(url).text("the server said token=SECRET"));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "failed https://api.kelvora.example/api/order/detail Operation timed out after 2001 milliseconds with 0 bytes "
                         "received",
                         "failed https://api.kelvora.example/api/order/detail redirected to https://b.example/p",
                         "failed https://api.kelvora.example/api/order/detail the server said token=<text 6>",
                     }));
}

// However large a reply, its line is cut at the size every log keeps, saying how much was left out; without a sink
// the lines go to standard error.
TEST_F(ApiLogTest, ALargeReplyIsCutAndLinesGoToStandardErrorByDefault) {
    const Json reply = {{"code", 1}, {"data", {{"list", Json::array({std::string(200'000, 'k'), "眼镜"})}}}};
    ApiLog::writeReply(std::string(kShop) + "big", reply);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with(R"(reply https://api.kelvora.example/api/big {"code":1,)")) << lines[0].substr(0, 200);
    EXPECT_TRUE(lines[0].ends_with(" bytes left out)")) << lines[0].substr(lines[0].size() - 200);
    EXPECT_LE(lines[0].size(), base::LogMasking::kMaxLoggedBytes + base::LogMasking::leftOutNote(reply.dump().size()).size());

    ApiLog::setSink(nullptr);
    ::testing::internal::CaptureStderr();
    ApiLog::write(base::LogLine("网络请求失败"));
    ApiLog::writeRequest(std::string(kShop) + "user/detail?access_token=SECRET", {{"access_token", "SECRET"}});
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "网络请求失败\n"
                   R"(POST https://api.kelvora.example/api/user/detail {"access_token":"<text 6>"})"
                   "\n");
}

} // namespace
