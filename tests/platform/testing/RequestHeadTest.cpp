// A request's head as the shop server reads it: its request line, how its body is framed by the rules alone, and its
// fields.

#include "platform/testing/RequestHead.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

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

// The request line is `method SP target SP HTTP/d.d` with single spaces, the method a token (RFC 9112 §3): any other
// line is malformed, whatever a lenient reader would make of it. Its parts are read as they are, case and all.
TEST(RequestHeadTest, TheRequestLineIsAMethodTokenATargetAndAVersionBetweenSingleSpaces) {
    struct Case {
        const char* line;
        const char* method; // nullptr: malformed
        const char* target;
        int major;
        int minor;
    };
    const Case cases[] = {
        {"GET /api/ping HTTP/1.1", "GET", "/api/ping", 1, 1},
        {"get /api/ping?a=%20 HTTP/1.0", "get", "/api/ping?a=%20", 1, 0},
        {"M-SEARCH * HTTP/2.0", "M-SEARCH", "*", 2, 0},
        {"GET  /api/ping HTTP/1.1", nullptr, nullptr, 0, 0},
        {"GET  HTTP/1.1", nullptr, nullptr, 0, 0},
        {"GET /api/ping  HTTP/1.1", nullptr, nullptr, 0, 0},
        {" GET /api/ping HTTP/1.1", nullptr, nullptr, 0, 0},
        {"GET /api/ping HTTP/1.1 ", nullptr, nullptr, 0, 0},
        {"GET /api/a b HTTP/1.1", nullptr, nullptr, 0, 0},
        {"GET /api/ping", nullptr, nullptr, 0, 0},
        {"GET", nullptr, nullptr, 0, 0},
        {"", nullptr, nullptr, 0, 0},
        {"G(T /api/ping HTTP/1.1", nullptr, nullptr, 0, 0},
        {"GET /api/ping http/1.1", nullptr, nullptr, 0, 0},
        {"GET /api/ping HTTP/1.10", nullptr, nullptr, 0, 0},
        {"GET /api/ping HTTP/1", nullptr, nullptr, 0, 0},
        {"GET\t/api/ping HTTP/1.1", nullptr, nullptr, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const RequestHead head = RequestHead::read(std::string(c.line) + "\r\nHost: a\r\n\r\n", kLimits);
        if (!c.method) {
            EXPECT_EQ(head.verdict(), RequestHead::Verdict::Malformed);
            continue;
        }
        ASSERT_EQ(head.verdict(), RequestHead::Verdict::Readable);
        EXPECT_EQ(head.method(), c.method);
        EXPECT_EQ(head.target(), c.target);
        EXPECT_EQ(head.majorVersion(), c.major);
        EXPECT_EQ(head.minorVersion(), c.minor);
    }
}

// The fields are kept in order, each name as it came and each value without the spaces around it; `values` finds a
// name in any case.
TEST(RequestHeadTest, TheFieldsAreKeptInOrderAndFoundByNameInAnyCase) {
    const RequestHead head =
        RequestHead::read(headWith("Range:  bytes=0-1 \r\nAccept: */*\r\nrange: bytes=-5\r\nX-Empty:\r\n"), kLimits);
    ASSERT_EQ(head.verdict(), RequestHead::Verdict::Readable);
    ASSERT_EQ(head.fields().size(), 5u);
    EXPECT_EQ(head.fields()[0].name, "Host");
    EXPECT_EQ(head.fields()[1].name, "Range");
    EXPECT_EQ(head.fields()[1].value, "bytes=0-1");
    EXPECT_EQ(head.fields()[3].name, "range");
    EXPECT_EQ(head.fields()[4].value, "");
    EXPECT_EQ(head.values("range"), (std::vector<std::string_view>{"bytes=0-1", "bytes=-5"}));
    EXPECT_TRUE(head.values("if-range").empty());
}

} // namespace
