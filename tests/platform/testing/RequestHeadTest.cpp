// A request's head as the shop server reads it before the HTTP library does: where its Range fields lie.

#include "platform/testing/RequestHead.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testing::RequestHead;

constexpr RequestHead::Limits kLimits = {8 * 1024, 100};

std::string headWith(const std::string& fields) {
    return "POST /api/order/create HTTP/1.1\r\nHost: 127.0.0.1\r\n" + fields + "\r\n";
}

// Each Range field is noted with where its line lies in the head and its value without the spaces around it.
TEST(RequestHeadTest, TheRangeFieldsAreNotedWhereTheyLie) {
    const std::string first = "Range:  bytes=0-1 \r\n";
    const std::string second = "range: bytes=-5\r\n";
    const std::string text = headWith(first + "Accept: */*\r\n" + second);
    const RequestHead head = RequestHead::read(text, kLimits);
    ASSERT_EQ(head.verdict(), RequestHead::Verdict::Readable);
    ASSERT_EQ(head.ranges().size(), 2u);
    EXPECT_EQ(text.substr(head.ranges()[0].at, head.ranges()[0].size), first);
    EXPECT_EQ(head.ranges()[0].value, "bytes=0-1");
    EXPECT_EQ(text.substr(head.ranges()[1].at, head.ranges()[1].size), second);
    EXPECT_EQ(head.ranges()[1].value, "bytes=-5");
    EXPECT_TRUE(RequestHead::read(headWith(""), kLimits).ranges().empty());
}

} // namespace
