#include <fstream>
#include <iterator>
#include <utility>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/base/LogMasking.h"
#include "platform/sdk/CallbackUrl.h"
#include "tests/platform/sdk/SdkTestSupport.h"

namespace {

using sdk::EventLog;

std::vector<base::Json> fileLines() {
    std::vector<base::Json> lines;
    std::ifstream in(EventLog::filePath());
    std::string line;
    while (std::getline(in, line)) lines.push_back(base::Json::parse(line));
    return lines;
}

class EventLogTest : public sdktest::SdkTest {};

TEST_F(EventLogTest, KeepsEntriesInMemoryAndAppendsOneJsonLinePerCallToTheSandbox) {
    clock_->advance(5);
    EventLog::shared().record("wechat", "registerApp", {{"appId", "wx1"}});
    EventLog::shared().record("alipay", "payOrder", {{"orderString", "a=1"}});
    EventLog::shared().record("wechat", "sendReq", {{"sent", true}});

    EXPECT_EQ(EventLog::filePath(), home_.path() / "Library" / "Logs" / "sdk-events.jsonl");
    const auto lines = fileLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1]["service"], "alipay");
    EXPECT_EQ(lines[1]["operation"], "payOrder");
    EXPECT_EQ(lines[1]["arguments"]["orderString"], "<text 3>") << "a key no log may show";
    EXPECT_EQ(lines[2]["arguments"]["sent"], true) << "whether a call went through shows";
    EXPECT_DOUBLE_EQ(lines[1]["time"].get<double>(), clock_->now());

    const auto wechat = EventLog::shared().entriesFor("wechat");
    ASSERT_EQ(wechat.size(), 2u);
    EXPECT_EQ(wechat[1].operation, "sendReq");
    EXPECT_EQ(wechat[1].args()["sent"], true);
    EXPECT_EQ(EventLog::shared().entriesFor("wechat", "registerApp").size(), 1u);

    EventLog::shared().clear();
    EXPECT_TRUE(EventLog::shared().entries().empty());
    EXPECT_EQ(fileLines().size(), 3u) << "clearing forgets memory only";
}

// The file is a log like any other. Its service and operation are the code's own names and show as they are; the
// arguments show a value only under a key known to be safe, everything else as its kind and size: no payment
// signature, prepay id, OAuth code or token, no return address's query, nothing longer than a log line keeps. Memory
// keeps the calls whole for the tests that inspect them.
TEST_F(EventLogTest, TheFileShowsTheArgumentsByTheLogRuleAndMemoryKeepsTheCallsWhole) {
    const base::Json pay = {{"partnerId", "1900"}, {"prepayId", "wx-PREPAY-1"}, {"sign", "SIGN-1"}};
    EventLog::shared().record("wechat", "sendReq", {{"request", pay}, {"order_id", 9001}});
    EventLog::shared().record("alipay", "payOrder", {{"orderString", R"(partner="2088"&sign="SIGN-2"&sign_type="RSA")"}});
    EventLog::shared().record("alipay", "processOrderWithPaymentResult",
                              {{"url", "kelvora://safepay/?%7B%22result%22%3A%22sign%3DSIGN-3%22%7D"}});
    EventLog::shared().record("wechat", "handleOpenURL", {{"url", "wx1://oauth?code=CODE-1&state=KelvoraLogin"}});
    EventLog::shared().record("im", "didRegisterForRemoteNotificationsWithDeviceToken", {{"deviceToken", "TOKEN-1"}});

    std::ifstream in(EventLog::filePath());
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto lines = fileLines();
    ASSERT_EQ(lines.size(), 5u);
    const std::pair<const char*, const char*> names[] = {{"wechat", "sendReq"},
                                                         {"alipay", "payOrder"},
                                                         {"alipay", "processOrderWithPaymentResult"},
                                                         {"wechat", "handleOpenURL"},
                                                         {"im", "didRegisterForRemoteNotificationsWithDeviceToken"}};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i]["service"], names[i].first);
        EXPECT_EQ(lines[i]["operation"], names[i].second);
    }
    EXPECT_EQ(lines[0]["arguments"]["order_id"], 9001) << "an id shows";
    EXPECT_EQ(lines[4]["arguments"], (base::Json{{"deviceToken", "<text 7>"}}));
    for (const char* hidden : {"PREPAY", "SIGN-", "CODE-1", "TOKEN-1", "%7B", "result"}) {
        EXPECT_EQ(file.find(hidden), std::string::npos) << hidden << " in\n" << file;
    }
    EXPECT_EQ(EventLog::shared().entriesFor("wechat", "sendReq")[0].args()["request"], pay);

    // A call too long for a log line is cut, saying how much was left out, and its line stays one JSON value.
    const base::Json bulky = {{"payload", std::string(base::LogMasking::kMaxLoggedBytes, 'x')}};
    EventLog::shared().record("im", "send", bulky);
    const auto cut = fileLines().back();
    EXPECT_EQ(cut["operation"], "send");
    ASSERT_TRUE(cut["arguments"].is_string()) << cut.dump().substr(0, 200);
    const std::string arguments = cut["arguments"].get<std::string>();
    EXPECT_TRUE(arguments.ends_with(" bytes left out)")) << arguments.substr(0, 200);
    EXPECT_EQ(arguments.find("xxxxxxxx"), std::string::npos) << "the cut text shows by the rule too";
}

TEST_F(EventLogTest, AnUnwritableLogFolderLosesTheLineButNeverTheCall) {
    std::filesystem::create_directories(home_.path() / "Library");
    std::ofstream(home_.path() / "Library" / "Logs") << "a file where the folder should be";

    EventLog::shared().record("hotpatch", "sync", {{"started", false}});

    EXPECT_EQ(EventLog::shared().entries().size(), 1u);
    EXPECT_TRUE(std::filesystem::is_regular_file(home_.path() / "Library" / "Logs"));
}

// A long run (or a fuzzer) records without end: memory keeps the latest calls, the file moves aside once large.
TEST_F(EventLogTest, MemoryAndFileStayBoundedInALongRun) {
    // Plain words under a text key show whole, so the lines are long.
    std::string bulky;
    while (bulky.size() < 64 * 1024) bulky += "镜架 ";
    const std::size_t calls = EventLog::kMaxEntries + 100;
    for (std::size_t i = 0; i < calls; ++i) {
        EventLog::shared().record("im", "send", {{"index", i}, {"title", i % 10 == 0 ? bulky : std::string()}});
    }
    const auto entries = EventLog::shared().entries();
    ASSERT_EQ(entries.size(), EventLog::kMaxEntries);
    EXPECT_EQ(entries.front().args()["index"], 100) << "the oldest calls go first";
    EXPECT_EQ(entries.back().args()["index"], calls - 1);

    const auto folder = EventLog::filePath().parent_path();
    EXPECT_LE(std::filesystem::file_size(EventLog::filePath()), EventLog::kMaxFileBytes);
    ASSERT_TRUE(std::filesystem::exists(folder / "sdk-events.1.jsonl"));
    EXPECT_LE(std::filesystem::file_size(folder / "sdk-events.1.jsonl"), EventLog::kMaxFileBytes);
    EXPECT_EQ(fileLines().back()["arguments"]["index"], calls - 1);
}

struct EventLogUrlCase {
    const char* url;
    bool parses;
    const char* scheme;
    const char* host;
    const char* query;
};

TEST(CallbackUrlTest, SplitsHandOverUrls) {
    const EventLogUrlCase cases[] = {
        {"wx5fb2d83c19e0a6b4://pay/?returnKey=&ret=0", true, "wx5fb2d83c19e0a6b4", "pay", "returnKey=&ret=0"},
        {"wx5fb2d83c19e0a6b4://oauth?code=abc&state=KelvoraLogin", true, "wx5fb2d83c19e0a6b4", "oauth",
         "code=abc&state=KelvoraLogin"},
        {"kelvora://safepay/?%7B%22a%22%3A1%7D", true, "kelvora", "safepay", "%7B%22a%22%3A1%7D"},
        {"KELVORA://safepay/", true, "kelvora", "safepay", ""},
        {"not a url", false, "", "", ""},
        {"", false, "", "", ""},
        {"kelvora:", false, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto url = sdk::CallbackUrl::parse(c.url);
        ASSERT_EQ(url.has_value(), c.parses);
        if (!url) continue;
        EXPECT_EQ(url->scheme, c.scheme);
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->query, c.query);
    }
}

TEST(CallbackUrlTest, DecodesQueryValuesAndSkipsBrokenEscapes) {
    const auto url = sdk::CallbackUrl::parse("wx1://oauth?state=%E7%99%BB%E5%BD%95&code=a%2Bb&bad=%G1&empty=&flag");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->queryValue("state"), "登录");
    EXPECT_EQ(url->queryValue("code"), "a+b");
    EXPECT_EQ(url->queryValue("bad"), std::nullopt);
    EXPECT_EQ(url->queryValue("empty"), "");
    EXPECT_EQ(url->queryValue("flag"), "");
    EXPECT_EQ(url->queryValue("missing"), std::nullopt);
}

class AnalyticsTest : public sdktest::SdkTest {};

TEST_F(AnalyticsTest, RecordsStartAndTimesPageViewsOnTheClock) {
    using sdk::analytics::Analytics;
    Analytics::startWithAppKey("3a8e71b06d4f92c5e8b13d70");
    Analytics::setAppVersion("2.3.0");
    Analytics::beginLogPageView("Home");
    Analytics::beginLogPageView("Cart");
    clock_->advance(2.5);
    Analytics::endLogPageView("Home");
    Analytics::endLogPageView("Mine"); // never begun

    EXPECT_TRUE(Analytics::isStarted());
    EXPECT_EQ(Analytics::appVersion(), "2.3.0");
    const auto finished = Analytics::finishedPageViews();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].pageName, "Home");
    EXPECT_DOUBLE_EQ(finished[0].duration, 2.5);
    EXPECT_EQ(Analytics::openPageViews(), (std::map<std::string, int>{{"Cart", 1}}));

    const auto ends = EventLog::shared().entriesFor("analytics", "endLogPageView");
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[1].args()["unmatched"], true);
}

TEST_F(AnalyticsTest, HotPatchSyncsOnlyAfterStart) {
    using sdk::hotpatch::HotPatch;
    HotPatch::sync();
    EXPECT_EQ(HotPatch::syncCount(), 0);
    HotPatch::startWithAppKey("c03e5b19a8d62f47");
    HotPatch::sync();
    EXPECT_EQ(HotPatch::appKey(), "c03e5b19a8d62f47");
    EXPECT_EQ(HotPatch::syncCount(), 1);
    const auto syncs = EventLog::shared().entriesFor("hotpatch", "sync");
    ASSERT_EQ(syncs.size(), 2u);
    EXPECT_EQ(syncs[0].args()["started"], false);
    EXPECT_EQ(syncs[1].args()["started"], true);
}

} // namespace
