/*
 * Feeds script text to the parser and checks both of its outcomes: a list of steps with their
 * arguments, or a message with the line it belongs to. Single-line cases go through one helper
 * that insists on exactly one step; tables then compare the fields that step fills. Later tests
 * cover whole texts, where line numbers must survive comments and blank lines, and files, where a
 * problem can arise before a line is read. No step is carried out here; parsing alone is under
 * test.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/testing/ScriptParser.h"

namespace {

using testing::ScriptParser;
using testing::ScriptStep;
using Kind = ScriptStep::Kind;

// Returns the one step a line gives. It reports with non-fatal checks, because gtest's ASSERT
// macros need a void function, and hands back a default step on failure, so the caller's
// comparisons fail instead of reading a missing script.
ScriptStep onlyStep(const std::string& line) {
    auto result = ScriptParser::parse(line);
    EXPECT_TRUE(result.script) << line << ": " << result.error;
    if (!result.script || result.script->steps.size() != 1) {
        ADD_FAILURE() << line << " does not give exactly one step";
        return {};
    }
    return result.script->steps.front();
}

TEST(ScriptParserTest, EveryStepWithItsArguments) {
    struct Case {
        const char* line;
        Kind kind;
        std::string text;
    };
    // `text` holds a step's wording, URL or path. Arguments of another type leave it empty and go
    // to fields of their own, which are checked after the loop: `tap-at 10 20.5` fills `point`,
    // `push` fills `payload`.
    const Case cases[] = {
        {"tap 首页", Kind::Tap, "首页"},
        {"tap-at 10 20.5", Kind::TapAt, ""},
        {"type 13812345678", Kind::Type, "13812345678"},
        {"clear", Kind::Clear, ""},
        {"return", Kind::Return, ""},
        {"swipe left", Kind::Swipe, ""},
        {"swipe up 商品列表", Kind::Swipe, "商品列表"},
        {"scroll-to 女士大框渐变墨镜", Kind::ScrollTo, "女士大框渐变墨镜"},
        {"wait 购物车", Kind::Wait, "购物车"},
        {"wait 购物车 2.5", Kind::Wait, "购物车"},
        {"wait-gone 加载中", Kind::WaitGone, "加载中"},
        {"wait-gone 加载中 30", Kind::WaitGone, "加载中"},
        {"expect 合计:￥188.0", Kind::Expect, "合计:￥188.0"},
        {"expect-not 删除", Kind::ExpectNot, "删除"},
        {"sleep 0.5", Kind::Sleep, ""},
        {"back", Kind::Back, ""},
        {"tab 3", Kind::Tab, ""},
        {"alert 确定", Kind::Alert, "确定"},
        {"open-url kelvora://safepay/?x=1", Kind::OpenUrl, "kelvora://safepay/?x=1"},
        {"open-url wx5fb2d83c19e0a6b4://pay/?ret=0 com.tencent.xin", Kind::OpenUrl, "wx5fb2d83c19e0a6b4://pay/?ret=0"},
        {"push {\"type\":1,\"object_id\":7}", Kind::Push, ""},
        {"partner alipay paid", Kind::Partner, ""},
        {"screenshot out/cart.png", Kind::Screenshot, "out/cart.png"},
        {"record voice/hello.wav", Kind::Record, "voice/hello.wav"},
        {"record \"my voice.wav\" 2.5", Kind::Record, "my voice.wav"},
        {"add-photo photos/frame.png", Kind::AddPhoto, "photos/frame.png"},
        {"dump", Kind::Dump, ""},
        {"quit", Kind::Quit, ""},
    };
    for (const auto& c : cases) {
        const ScriptStep step = onlyStep(c.line);
        EXPECT_EQ(step.kind, c.kind) << c.line;
        EXPECT_EQ(step.text, c.text) << c.line;
        EXPECT_EQ(step.line, 1) << c.line;
        // The source is the line as written, quotes included, not one rebuilt from the parsed
        // words.
        EXPECT_EQ(step.source, c.line);
    }

    EXPECT_EQ(onlyStep("tap-at 10 20.5").point, (ui::Point{10, 20.5}));
    EXPECT_EQ(onlyStep("swipe up 商品列表").direction, ScriptStep::Direction::Up);
    EXPECT_TRUE(onlyStep("swipe up 商品列表").hasTarget);
    // A swipe without a target is legal, so `hasTarget` tells the two forms apart.
    EXPECT_FALSE(onlyStep("swipe right").hasTarget);
    EXPECT_EQ(onlyStep("swipe right").direction, ScriptStep::Direction::Right);
    EXPECT_EQ(onlyStep("swipe down").direction, ScriptStep::Direction::Down);
    // Leaving SECONDS out gives an empty optional, not zero, so whoever runs the step can tell it
    // from a given time.
    EXPECT_FALSE(onlyStep("wait 购物车").seconds);
    EXPECT_EQ(onlyStep("wait 购物车 2.5").seconds, 2.5);
    EXPECT_EQ(onlyStep("wait-gone 加载中 30").seconds, 30);
    EXPECT_EQ(onlyStep("sleep 0.5").seconds, 0.5);
    EXPECT_FALSE(onlyStep("record voice/hello.wav").seconds) << "the file's length";
    EXPECT_EQ(onlyStep("record \"my voice.wav\" 2.5").seconds, 2.5);
    EXPECT_EQ(onlyStep("tab 3").index, 3);
    EXPECT_EQ(onlyStep("open-url kelvora://x").sourceApplication, "");
    EXPECT_EQ(onlyStep("open-url wx5fb2d83c19e0a6b4://pay/?ret=0 com.tencent.xin").sourceApplication, "com.tencent.xin");
    // The JSON needs no quotes around it: it has no spaces, and a quote inside a word is an
    // ordinary character.
    const ScriptStep push = onlyStep("push {\"type\":1,\"object_id\":7}");
    ASSERT_TRUE(push.payload);
    EXPECT_EQ(*push.payload, (base::Json{{"type", 1}, {"object_id", 7}}));
}

TEST(ScriptParserTest, PartnerAnswersPerApp) {
    using App = ScriptStep::PartnerApp;
    using Answer = ScriptStep::PartnerAnswer;
    struct Case {
        const char* line;
        App app;
        Answer answer;
    };
    // The two apps accept different answers: `ok` and `denied` belong to wechat alone, and the
    // table of problems below has both refused for alipay.
    const Case cases[] = {
        {"partner wechat ok", App::WeChat, Answer::Ok},
        {"partner wechat paid", App::WeChat, Answer::Paid},
        {"partner wechat cancelled", App::WeChat, Answer::Cancelled},
        {"partner wechat failed", App::WeChat, Answer::Failed},
        {"partner wechat denied", App::WeChat, Answer::Denied},
        {"partner wechat not-installed", App::WeChat, Answer::NotInstalled},
        {"partner alipay paid", App::Alipay, Answer::Paid},
        {"partner alipay cancelled", App::Alipay, Answer::Cancelled},
        {"partner alipay failed", App::Alipay, Answer::Failed},
        {"partner alipay not-installed", App::Alipay, Answer::NotInstalled},
    };
    for (const auto& c : cases) {
        const ScriptStep step = onlyStep(c.line);
        EXPECT_EQ(step.partnerApp, c.app) << c.line;
        EXPECT_EQ(step.partnerAnswer, c.answer) << c.line;
    }
}

TEST(ScriptParserTest, QuotingAndComments) {
    struct Case {
        const char* line;
        std::string text;
    };
    // Raw strings show the script's own characters. Inside quotes `\\` gives a backslash and `\"`
    // a quote, so `\\\"` becomes `\"`. Outside them a backslash is plain, a quote opens only at
    // the start of a word (`5"x` stays whole), and `#` starts a comment only there too (`首页#1` is
    // one word).
    const Case cases[] = {
        {R"(tap "加入 购物车")", "加入 购物车"},
        {R"(tap "  两边有空格  ")", "  两边有空格  "},
        {R"(type "say \"hi\"")", R"(say "hi")"},
        {R"(type "C:\\path")", R"(C:\path)"},
        {R"(type "\\\"")", R"(\")"},
        {R"(tap "# not a comment")", "# not a comment"},
        {"tap 首页 # a comment after the step", "首页"},
        {"tap 首页#1", "首页#1"},
        {"open-url https://www.kelvora.example/pages/a.html#top", "https://www.kelvora.example/pages/a.html#top"},
        {"\t tap \t 首页 \t", "首页"},
        {R"(tap a\b)", R"(a\b)"},
        {R"(tap 5"x)", R"(5"x)"},
    };
    for (const auto& c : cases) EXPECT_EQ(onlyStep(c.line).text, c.text) << c.line;

    // Quoting lets the JSON hold spaces; its inner quotes are then escaped, and the payload is
    // parsed after the escapes are undone.
    const auto push = onlyStep(R"(push "{\"aps\": {\"alert\": \"您的订单已发货\"}, \"type\": 1}")");
    ASSERT_TRUE(push.payload);
    EXPECT_EQ((*push.payload)["aps"]["alert"], "您的订单已发货");
    EXPECT_EQ(onlyStep(R"(open-url "kelvora://x?a=1" "com.alipay.iphoneclient")").sourceApplication,
              "com.alipay.iphoneclient");
}

TEST(ScriptParserTest, LinesKeepTheirNumbersAcrossCommentsAndBlankLines) {
    const auto result = ScriptParser::parse("# a tour\n\ntab 1\n   \n# next\r\nexpect 商城\r\nquit", "tour.kvs");
    ASSERT_TRUE(result.script) << result.error;
    EXPECT_EQ(result.script->name, "tour.kvs");
    ASSERT_EQ(result.script->steps.size(), 3u);
    EXPECT_EQ(result.script->steps[0].line, 3);
    EXPECT_EQ(result.script->steps[1].line, 6);
    EXPECT_EQ(result.script->steps[1].text, "商城");
    EXPECT_EQ(result.script->steps[2].line, 7);

    // A byte-order mark before the first step is not part of it.
    const auto marked = ScriptParser::parse("\xEF\xBB\xBFtab 0\n");
    ASSERT_TRUE(marked.script) << marked.error;
    EXPECT_EQ(marked.script->steps.front().kind, Kind::Tab);

    // A script with no steps parses successfully; it is not reported as a problem.
    const auto empty = ScriptParser::parse("# nothing to do\n");
    ASSERT_TRUE(empty.script);
    EXPECT_TRUE(empty.script->steps.empty());
}

TEST(ScriptParserTest, ProblemsNameTheirLineAndWhatIsWrong) {
    struct Case {
        std::string text;
        int line;
        const char* fragment; // part of the message
    };
    const Case cases[] = {
        {"tap 首页\nclick 首页", 2, "unknown step \"click\""},
        {"Tap 首页", 1, "unknown step"},
        {"tap", 1, "usage: tap TEXT"},
        {"tap a b", 1, "usage: tap TEXT"},
        {"clear now", 1, "usage: clear"},
        {"tap \"\"", 1, "TEXT is empty"},
        {"type \"\"", 1, "the text to type is empty"},
        {"tap-at 10", 1, "usage: tap-at X Y"},
        {"tap-at ten 20", 1, "X must be a number"},
        {"tap-at 10 -2", 1, "Y must be a number"},
        {"tap-at 10 nan", 1, "Y must be a number"},
        {"swipe sideways", 1, "left, right, up or down"},
        {"swipe", 1, "usage: swipe"},
        {"wait 首页 soon", 1, "SECONDS must be a number"},
        {"wait 首页 -1", 1, "SECONDS must be a number"},
        {"wait 首页 4000", 1, "SECONDS must be a number"},
        {"wait 首页 1e400", 1, "SECONDS must be a number"},
        {"sleep", 1, "usage: sleep SECONDS"},
        {"sleep +1", 1, "SECONDS must be a number"},
        {"tab -1", 1, "N must be a tab's index"},
        {"tab 1.5", 1, "N must be a tab's index"},
        {"tab one", 1, "N must be a tab's index"},
        {"tab 100", 1, "N must be a tab's index"},
        {"open-url www.kelvora.example", 1, "is not a URL"},
        {"open-url 1http://x", 1, "is not a URL"},
        {"open-url a b c", 1, "usage: open-url URL [SOURCE]"},
        {"push {\"type\":1", 1, "not valid JSON"},
        {"push [1,2]", 1, "is a JSON object"},
        {"push 7", 1, "is a JSON object"},
        {"partner wechat", 1, "usage: partner"},
        {"partner qq paid", 1, "wechat or alipay"},
        {"partner alipay ok", 1, "alipay answers"},
        {"partner alipay denied", 1, "alipay answers"},
        {"partner wechat maybe", 1, "wechat answers"},
        {"screenshot", 1, "usage: screenshot PATH"},
        {"record", 1, "usage: record FILE [SECONDS]"},
        {"record a.wav soon", 1, "SECONDS must be a number"},
        {"expect\n\n\ntap \"unclosed", 1, "usage: expect TEXT"},
        {"quit\n\n\ntap \"unclosed", 4, "not closed"},
        {"tap \"bad \\n escape\"", 1, "unknown escape \\n"},
        {"tap \"trailing\\", 1, "not closed"},
        {"tap ab\"c d\"", 1, "usage: tap TEXT"},
        {"tap \"a\"b", 1, "closing quote must be followed"},
        {"tap \xFF\xFE", 1, "not valid UTF-8"},
        {"tap \xC0\xAF", 1, "not valid UTF-8"},
        {"tap \xED\xA0\x80", 1, "not valid UTF-8"},
        {std::string("tap a\0b", 7), 1, "control character"},
        {"tap a\x1b[31m", 1, "control character"},
    };
    // `\xC0\xAF` is an overlong encoding and `\xED\xA0\x80` a surrogate, neither of which UTF-8
    // permits. The NUL case passes its length, 7, because a string built from the plain literal
    // would stop at the NUL.
    for (const auto& c : cases) {
        const auto result = ScriptParser::parse(c.text, "bad.kvs");
        EXPECT_FALSE(result.script) << c.text;
        EXPECT_EQ(result.errorLine, c.line) << c.text;
        EXPECT_NE(result.error.find(c.fragment), std::string::npos) << c.text << " → " << result.error;
        // `rfind(prefix, 0)` looks at position 0 only, so a result of 0 means the message starts
        // with the name and line.
        EXPECT_EQ(result.message("bad.kvs").rfind("bad.kvs:" + std::to_string(c.line) + ": ", 0), 0u)
            << result.message("bad.kvs");
    }
}

class ScriptFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep test runs that share the temporary directory
        // from using one folder.
        folder = std::filesystem::temp_directory_path() /
                 ("kelvora-script-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path write(const std::string& name, const std::string& text) {
        const auto path = folder / name;
        // Binary mode keeps line endings as given. The unnamed stream is closed at the end of this
        // statement, so the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::filesystem::path folder;
};

TEST_F(ScriptFileTest, ReadsAFileAndNamesItsProblems) {
    const auto good = ScriptParser::parseFile(write("tour.kvs", "tab 1\nexpect 商城\n"));
    ASSERT_TRUE(good.script) << good.error;
    EXPECT_EQ(good.script->steps.size(), 2u);
    EXPECT_EQ(good.script->name, (folder / "tour.kvs").string());

    const auto bad = ScriptParser::parseFile(write("bad.kvs", "tab 1\n\nfly away\n"));
    EXPECT_FALSE(bad.script);
    EXPECT_EQ(bad.errorLine, 3);

    // A file that cannot be read has no line to blame: `errorLine` is 0, and `message` then leaves
    // the number out.
    const auto missing = ScriptParser::parseFile(folder / "missing.kvs");
    EXPECT_FALSE(missing.script);
    EXPECT_EQ(missing.errorLine, 0);
    EXPECT_NE(missing.error.find("cannot be read"), std::string::npos);
    EXPECT_EQ(missing.message("missing.kvs"), "missing.kvs: " + missing.error);

    const auto folderItself = ScriptParser::parseFile(folder);
    EXPECT_FALSE(folderItself.script);
    EXPECT_NE(folderItself.error.find("folder"), std::string::npos);

    // One byte over the limit. The content is a single legal comment, so the size alone makes it
    // fail.
    const auto huge = ScriptParser::parseFile(write("huge.kvs", std::string(ScriptParser::kMaxFileBytes + 1, '#')));
    EXPECT_FALSE(huge.script);
    EXPECT_NE(huge.error.find("larger than"), std::string::npos);
}

} // namespace
