// A line of the app's own words, into which outside values enter only through the log rule: each value after one
// blank, and the whole line cut at the log's size with a note of what was left out.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

#include "platform/base/LogLine.h"
#include "platform/base/LogMasking.h"

namespace {

using base::LogLine;
using base::LogMasking;

TEST(LogLineTest, OutsideValuesEnterThroughTheRuleOneBlankApart) {
    EXPECT_EQ(LogLine("failed")
                  .address("http://shop.example/api/user/detail?token=S3CR3T")
                  .field("message", "not found")
                  .str(),
              "failed http://shop.example/api/user/detail message=<text 9>");
    EXPECT_EQ(LogLine("paid").field("order_id", "3004").field("total_price", 99.95).field("token", 3.0).str(),
              "paid order_id=3004 total_price=99.95 token=<number>");
    EXPECT_EQ(LogLine("reply").json({{"code", 1}, {"data", {{"token", "S"}}}}, true).str(),
              R"(reply {"code":1,"data":{"token":"<text 1>"}})");
    EXPECT_EQ(LogLine("said").text("token=S3CR3T ok").str(), "said token=<text 6> ok");
    // No blank at the start, after a blank or after a line break; the app's own words as they are.
    EXPECT_EQ(LogLine().text("x").str(), "x");
    EXPECT_EQ(LogLine("a ").count(std::int64_t{3}).str(), "a 3");
    EXPECT_EQ(LogLine("line\n").count(2.5).str(), "line\n2.5");
    EXPECT_EQ(LogLine("took").count(std::int64_t{12}).words(" ms").ownWords(" 订单").str(), "took 12 ms 订单");
}

TEST(LogLineTest, ALongLineIsCutAtACharacterSayingHowMuchWasLeftOut) {
    std::string words;
    while (words.size() < 90'000) words += "眼";
    const std::string line = LogLine("xy").ownWords(words).str();
    // "xy" and whole characters of three bytes up to the log's size.
    const std::size_t kept = 2 + (LogMasking::kMaxLoggedBytes - 2) / 3 * 3;
    EXPECT_EQ(line, "xy" + words.substr(0, kept - 2) + "… (" + std::to_string(2 + words.size() - kept) +
                        " bytes left out)");
    EXPECT_EQ(LogLine("x").ownWords(std::string(LogMasking::kMaxLoggedBytes - 1, 'a')).str().size(),
              LogMasking::kMaxLoggedBytes)
        << "a line of the log's size is not cut";
    // Values cut first, then the line: "v ", the text's first bytes and its note, " y", cut at the log's size.
    const std::string outside = std::string(100'000, ' ') + "x";
    const std::string textNote = LogMasking::leftOutNote(outside.size() - LogMasking::kMaxLoggedBytes);
    const std::size_t whole = 2 + LogMasking::kMaxLoggedBytes + textNote.size() + 2;
    EXPECT_EQ(LogLine("v").text(outside).text("y").str(),
              "v " + std::string(LogMasking::kMaxLoggedBytes - 2, ' ') +
                  LogMasking::leftOutNote(whole - LogMasking::kMaxLoggedBytes));
}

} // namespace
