// What a shopper types is theirs: the kelvora program runs one script per screen that sends typed text
// (tests/e2e/typed-text/<screen>.kvs) headless against the demo shop, with a marker typed into every field. Each
// marker reaches the shop (or, for the feedback, the shop's feedback account), and none reaches what the program
// writes to standard error (its log), to standard output, or the SDK event log's files; the log still shows each such
// field, as its kind and size.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "platform/sdk/im/MessageBody.h"
#include "tests/e2e/ProgramFixture.h"
#include "tests/tools/DemoShopFixture.h"
#include "tests/tools/KelvoraProgramRun.h"
#include "tools/shop-server/DemoChat.h"
#include "tools/shop-server/DemoChatAgent.h"
#include "KelvoraSourceDir.h"

namespace typedtextlog {
namespace {

namespace fs = std::filesystem;

// A value the script types into one field, and where the shop receives it. The markers are plain words of letters
// and digits, so they have the shape of an id, a state and a text alike: only a key off the allow-list hides them.
struct TypedField {
    const char* marker;
    const char* path; // the request that carries it (its form field `key`); nullptr: a chat message to `key`
    const char* key;
};

struct Screen {
    const char* name; // tests/e2e/typed-text/<name>.kvs
    std::vector<TypedField> fields;
    // Texts the log shows: the fields as their kind and size, beside what a reader needs.
    std::vector<const char*> logged;
};

const Screen kScreens[] = {
    {"after_sales",
     {{"Qz7vAFTERk", "afterSales/allpy", "desc"}, {"Qz7vWAYBILLk", "afterSales/addLogistics_no", "logistics_no"}},
     {R"("desc":"<text 10>")", R"("logistics_no":"<text 12>")", R"("logistics_com":"zhongtong")"}},
    {"prescription",
     {{"Qz7vPRESCk", "optometry/add_new", "name"}},
     {R"("name":"<text 10>")", R"("eye_examine_name":"<text 10>")", R"("optometry_id":"301")"}},
    {"review",
     {{"Qz7vREVIEWk", "comment/add", "comment_content"}},
     {R"("comment_content":"<text 11>")", R"("comment_star":"3")"}},
    {"checkout_remark", {{"Qz7vREMARKk", "order/create", "order_list"}}, {R"("order_list":"<text )"}},
    {"address",
     {{"Qz7vNAMEk", "address/save", "real_name"},
      {"13987654321", "address/save", "mobile"}, // a phone key's number shows only masked
      {"Qz7vZIPk", "address/save", "zip_code"},
      {"Qz7vSTREETk", "address/save", "address_detail"}},
     {R"("real_name":"<text 9>")", R"("mobile":"139****4321")", R"("address_detail":"<text 11>")"}},
    {"nickname", {{"Qz7vNICKk", "user/update", "nick_name"}}, {R"("nick_name":"<text 9>")"}},
    {"feedback", {{"Qz7vFEEDk", nullptr, DemoChat::kFeedbackAccount}}, {}},
    {"search",
     {{"Qz7vSEARCHk", "keyword/search_words_result", "keyword"}},
     {R"("keyword":"<text 11>")", R"("sort_type":"0")"}},
};

class TypedTextLogTest : public demoshop::ProgramFixture<demoshop::DemoShopWithServicesFixture>,
                         public ::testing::WithParamInterface<Screen> {
protected:
    // Whether a chat agent received a text message that is `text`; waits for it, as it may arrive after the program
    // ended.
    bool agentReceived(const std::string& account, const std::string& text) {
        const DemoChatAgent* agent = chat ? chat->agent(account) : nullptr;
        if (!agent) return false;
        return agent->waitFor(
            [&](const DemoChatAgent::Inbox& inbox) {
                for (const auto& message : inbox.received) {
                    for (const auto& body : message.bodies) {
                        const auto* typed = std::get_if<sdk::im::TextBody>(&body);
                        if (typed && typed->text == text) return true;
                    }
                }
                return false;
            },
            20);
    }

    // Every log the program wrote: its standard error and output, and the SDK event log's files in its home.
    std::vector<std::pair<std::string, std::string>> logsOf(const demoshop::ProgramRun& run) const {
        std::vector<std::pair<std::string, std::string>> logs = {{"standard error", run.err},
                                                                 {"standard output", run.out}};
        std::error_code error;
        for (fs::recursive_directory_iterator it(home / "Library" / "Logs", error), end; !error && it != end;
             it.increment(error)) {
            if (it->is_regular_file()) logs.emplace_back(it->path().string(), demoshop::readWholeFile(it->path()));
        }
        return logs;
    }
};

TEST_P(TypedTextLogTest, NoTypedValueReachesALogAndTheLogStillShowsItsField) {
    const Screen& screen = GetParam();
    const bool chats = std::any_of(screen.fields.begin(), screen.fields.end(),
                                   [](const TypedField& field) { return field.path == nullptr; });
    if (chats) startChat();

    std::string script = screen.name;
    std::replace(script.begin(), script.end(), '_', '-');
    demoshop::KelvoraRunOptions options;
    options.program = KELVORA_PROGRAM;
    options.home = home;
    options.apiBaseUrl = server->baseUrl();
    options.workFolder = home / "work";
    options.logFolder = home / "work";
    options.arguments = {"--script",
                         (fs::path(KELVORA_SOURCE_DIR) / "tests" / "e2e" / "typed-text" / (script + ".kvs")).string()};
    const auto run = demoshop::runKelvoraProgram(options);
    // A failed script names what was on screen, typed text included: only a script that went through is judged.
    ASSERT_EQ(run.exitCode, 0) << demoshop::scriptFailureOf(run);

    for (const auto& field : screen.fields) {
        SCOPED_TRACE(field.marker);
        if (field.path) {
            const auto request = server->lastRequest(field.path);
            ASSERT_TRUE(request) << field.path;
            EXPECT_NE(request->field(field.key).value_or("").find(field.marker), std::string::npos)
                << "the shop got the typed text under " << field.key;
        } else {
            EXPECT_TRUE(agentReceived(field.key, field.marker)) << "the chat carried the typed text to " << field.key;
        }
    }
    const auto logs = logsOf(run);
    ASSERT_FALSE(run.err.empty()) << "the program logs its requests to standard error";
    for (const auto& [where, text] : logs) {
        for (const auto& field : screen.fields) {
            EXPECT_EQ(text.find(field.marker), std::string::npos)
                << field.marker << " is in " << where << ":\n" << text;
        }
    }
    for (const char* logged : screen.logged) {
        EXPECT_NE(run.err.find(logged), std::string::npos) << logged << " is not in the log:\n" << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, TypedTextLogTest, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<Screen>& info) { return std::string(info.param.name); });

} // namespace
} // namespace typedtextlog
