// A request's head as the shop server reads it before the HTTP library does: how its body is framed, by the rules
// alone (the library behind it refuses some of the same heads, which must not be what refuses them), and where its
// Range fields lie.

#include "platform/testing/RequestHead.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testing::RequestHead;

constexpr RequestHead::Limits kLimits = {8 * 1024, 100};

std::string headWith(const std::string& fields) {
    return "POST /api/order/create HTTP/1.1\r\nHost: 127.0.0.1\r\n" + fields + "\r\n";
}

// RFC 9112 §6.1, §6.3: a body is framed by one plain length or by chunked alone, never both, each at most once.
TEST(RequestHeadTest, ABodyIsFramedByOneLengthOrByChunkedAloneElseTheHeadIsMalformed) {
    struct Case {
        const char* name;
        const char* fields;
        RequestHead::Verdict verdict;
        RequestHead::Body body;
        std::uint64_t length;
    };
    using Verdict = RequestHead::Verdict;
    using Body = RequestHead::Body;
    const Case cases[] = {
        {"no body", "", Verdict::Readable, Body::None, 0},
        {"a length", "Content-Length: 5\r\n", Verdict::Readable, Body::Length, 5},
        {"a length in another case, spaced", "content-length:   12  \r\n", Verdict::Readable, Body::Length, 12},
        {"chunked", "Transfer-Encoding: Chunked\r\n", Verdict::Readable, Body::Chunked, 0},
        {"two equal lengths", "Content-Length: 5\r\nContent-Length: 5\r\n", Verdict::Malformed, Body::None, 0},
        {"two lengths", "Content-Length: 5\r\nContent-Length: 7\r\n", Verdict::Malformed, Body::None, 0},
        {"a length and chunked", "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n", Verdict::Malformed,
         Body::None, 0},
        {"chunked twice", "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", Verdict::Malformed,
         Body::None, 0},
        {"another coding", "Transfer-Encoding: gzip\r\n", Verdict::Malformed, Body::None, 0},
        {"a signed length", "Content-Length: +5\r\n", Verdict::Malformed, Body::None, 0},
        {"an empty length", "Content-Length:\r\n", Verdict::Malformed, Body::None, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RequestHead head = RequestHead::read(headWith(c.fields), kLimits);
        EXPECT_EQ(head.verdict(), c.verdict);
        if (c.verdict != Verdict::Readable) continue;
        EXPECT_EQ(head.body(), c.body);
        EXPECT_EQ(head.length(), c.length);
    }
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
