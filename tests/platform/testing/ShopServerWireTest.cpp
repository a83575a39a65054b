// What the shop server reads of a request's body from the wire: a body declared past its route's limit is refused
// before any of it is read, a head that frames its body ambiguously is refused outright, a chunked body is read by
// its own framing and no further, and whatever a refused request leaves unread never counts as a request of its own.

#include "platform/testing/ShopServer.h"
#include "tests/platform/testing/RawShopClient.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using namespace std::string_literals;
using base::Json;
using rawshop::chunkedPost;
using rawshop::clientOf;
using rawshop::post;
using rawshop::RawConnection;
using rawshop::statusOf;
using rawshop::urlEncodedBody;
using testing::ConnectionClock;
using testing::RecordedRequest;
using testing::ShopServer;

constexpr std::size_t kPhotoLimit = 10 * 1024 * 1024; // the demo shop's photo routes
const std::string kSmuggled = "GET /api/secret HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

// A server whose routes count what reaches them, with the demo shop's photo limit, and a route that must never be
// reached: it is only ever asked for by bytes inside another request's body.
class WireTest : public ::testing::Test {
protected:
    void start(ShopServer::Options options) {
        server = std::make_unique<ShopServer>(std::move(options));
        server->setVerifySignatures(false);
        const auto counted = [this](const RecordedRequest& request) {
            ++handled;
            return ShopServer::envelope(request.body);
        };
        server->on("order/create", counted);
        server->add({.path = "image/upload", .handler = counted, .bodyBytes = kPhotoLimit});
        server->on("secret", [this](const RecordedRequest&) {
            ++smuggled;
            return ShopServer::envelope(nullptr);
        });
        ASSERT_TRUE(server->start());
    }

    std::unique_ptr<ShopServer> server;
    std::atomic<int> handled{0};
    std::atomic<int> smuggled{0};
};

// Refused from its head alone, with the route's JSON answer and the connection's end: nothing of the body is waited
// for (the server's clock stands still, so no deadline can pass), and the body's bytes are never a request. The same
// when the client asks before sending it (Expect: 100-continue): it is told 413 rather than to go on.
TEST_F(WireTest, ABodyDeclaredPastItsLimitIsRefusedAtOnceUnreadAndItsConnectionEnds) {
    ShopServer::Options options;
    options.keepAlive = true;
    options.connections.clock = ConnectionClock::manual();
    start(options);
    struct Case {
        const char* path;
        std::size_t declared;
        const char* extraHeaders;
    };
    const std::size_t limit = ShopServer::kDefaultBodyLimitBytes;
    const Case cases[] = {
        {"order/create", limit + 1, ""},
        {"order/create", 20 * 1024 * 1024, ""},
        {"order/create", limit + 1, "Expect: 100-continue\r\n"},
        {"image/upload", kPhotoLimit + 1, ""},
        {"image/upload", 20 * 1024 * 1024, "Expect: 100-continue\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " declaring " + std::to_string(c.declared) + " " + c.extraHeaders);
        RawConnection connection(server->port());
        // The body begins with what would be a request of its own, were it ever read as one.
        ASSERT_TRUE(connection.send(post(c.path, c.declared, c.extraHeaders) + kSmuggled));
        const auto refused = connection.untilClosed();
        ASSERT_TRUE(refused) << "answered and closed at once";
        EXPECT_EQ(statusOf(refused), 413) << *refused;
        EXPECT_NE(refused->find("Connection: close"), std::string::npos) << *refused;
        EXPECT_EQ(Json::parse(refused->substr(refused->find("\r\n\r\n") + 4), nullptr, false)["code"], 413);
        const auto recorded = server->lastRequest(c.path);
        ASSERT_TRUE(recorded);
        EXPECT_TRUE(recorded->body.empty());
    }
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(smuggled, 0);
    // A body within its limit is read and handled as before.
    const auto reply =
        clientOf(*server)->Post("/api/order/create", urlEncodedBody(limit), "application/x-www-form-urlencoded");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(handled, 1);
}

// RFC 9112 §6.1 and §6.3: a body declared both by length and by transfer coding, a coding other than chunked alone,
// several lengths or one that is not a plain number leave its end in doubt, so the request is refused before any of
// it is read, and its connection ends.
TEST_F(WireTest, AHeadThatFramesItsBodyAmbiguouslyIsRefused400BeforeAnyOfItIsRead) {
    ShopServer::Options options;
    options.keepAlive = true;
    start(options);
    const std::string head = "POST /api/order/create HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Content-Type: application/x-www-form-urlencoded\r\n";
    const std::string body = "5\r\nhello\r\n0\r\n\r\n" + kSmuggled;
    struct Case {
        const char* name;
        std::string framing;
    };
    const Case cases[] = {
        {"length then coding", "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n"},
        {"coding then length", "Transfer-Encoding: chunked\r\nContent-Length: 100\r\n"},
        {"a coding other than chunked", "Transfer-Encoding: gzip\r\n"},
        {"chunked after another coding", "Transfer-Encoding: gzip, chunked\r\n"},
        {"chunked twice in one header", "Transfer-Encoding: chunked, chunked\r\n"},
        {"two coding headers", "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n"},
        {"two lengths", "Content-Length: 5\r\nContent-Length: 5\r\n"},
        {"a signed length", "Content-Length: +5\r\n"},
        {"a negative length", "Content-Length: -1\r\n"},
        {"a hexadecimal length", "Content-Length: 0x5\r\n"},
        {"a length with more after it", "Content-Length: 5 5\r\n"},
        {"a length past 64 bits", "Content-Length: 99999999999999999999999\r\n"},
        // A length field with no number is no length at all, not an empty body.
        {"an empty length", "Content-Length:\r\n"},
        {"a length of spaces", "Content-Length:   \r\n"},
        {"an escaped length", "Content-Length: %35\r\n"},
        {"an empty coding", "Transfer-Encoding:\r\n"},
        // A name that is not "Content-Length" to one reader and is to another.
        {"a space before a length's colon", "Content-Length : 5\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(server->port());
        ASSERT_TRUE(connection.send(head + c.framing + "\r\n" + body));
        const auto refused = connection.untilClosed();
        ASSERT_TRUE(refused);
        EXPECT_EQ(statusOf(refused), 400) << *refused;
    }
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(smuggled, 0);

    // The coding's name in any case is chunked all the same.
    RawConnection connection(server->port());
    ASSERT_TRUE(
        connection.send(head + "Transfer-Encoding: Chunked\r\nConnection: close\r\n\r\n5\r\nhello\r\n0\r\n\r\n"));
    const auto accepted = connection.untilClosed();
    ASSERT_TRUE(accepted);
    EXPECT_EQ(statusOf(accepted), 200) << *accepted;
    EXPECT_EQ(server->lastRequest("order/create")->body, "hello");
}

// What no route takes is answered from its head alone, in the one shape every refusal has, and its connection ends:
// every method against a GET route, a POST route and a path the shop has no route for, each declaring a body of
// 16 MiB − 1 that never comes (the server's clock stands still, so a server that waited for any of it would never
// answer). A known method a path's routes do not take gets 405 naming those they do (RFC 9110 §15.5.6), a path without
// routes 404, and a method the server does not know (TRACE, which it does not implement; a name in another case,
// since methods are case-sensitive; a name longer than any it knows) 501 (§9.1, RFC 9112 §3). A route's own method is
// refused 413 for the body it does not take, from the head as well.
TEST_F(WireTest, WhatNoRouteTakesIsAnsweredFromItsHeadAloneAndItsConnectionEnds) {
    ShopServer::Options options;
    options.keepAlive = true;
    options.connections.clock = ConnectionClock::manual();
    start(options);
    server->setStrictRoutes(true);
    server->on("picture", [this](const RecordedRequest&) {
        ++handled;
        return ShopServer::raw("picture", "image/png");
    }, ShopServer::Method::Get);

    const std::string longMethod(8 * 1024, 'M');
    struct Path {
        const char* target;
        const char* allowed; // nullptr: no route at all
        const char* own;     // the routes' own methods
    };
    const Path paths[] = {
        {"/api/picture", "GET, HEAD", "GET HEAD"},
        {"/api/order/create", "POST", "POST"},
        {"/api/nowhere", nullptr, ""},
    };
    const std::string methods[] = {"GET", "POST", "HEAD", "PUT", "PATCH", "DELETE", "OPTIONS", "TRACE", "get",
                                   longMethod};
    for (const auto& path : paths) {
        for (const auto& method : methods) {
            SCOPED_TRACE(method.substr(0, 8) + " " + path.target);
            const bool known = method.size() <= 7 && std::string("GET POST HEAD PUT PATCH DELETE OPTIONS")
                                                             .find(method) != std::string::npos;
            const bool own = known && (" " + std::string(path.own) + " ").find(" " + method + " ") != std::string::npos;
            const int status = !known ? 501 : own ? 413 : path.allowed ? 405 : 404;
            RawConnection connection(server->port());
            ASSERT_TRUE(connection.send(method + " " + path.target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                                        "Content-Type: application/x-www-form-urlencoded\r\n" +
                                        "Content-Length: 16777215\r\n\r\n"));
            const auto reply = connection.untilClosed();
            ASSERT_TRUE(reply) << "answered from the head, and the connection ended";
            EXPECT_EQ(statusOf(reply), status) << reply->substr(0, 300);
            EXPECT_NE(reply->find("\r\nConnection: close\r\n"), std::string::npos);
            const auto allow = reply->find("\r\nAllow: ");
            if (status == 405) {
                EXPECT_EQ(reply->substr(allow + 9, reply->find("\r\n", allow + 2) - allow - 9), path.allowed);
            } else {
                EXPECT_EQ(allow, std::string::npos);
            }
            const std::string body = reply->substr(reply->find("\r\n\r\n") + 4);
            if (method == "HEAD") {
                EXPECT_EQ(body, "");
            } else {
                EXPECT_NE(reply->find("\r\nContent-Type: application/json; charset=utf-8\r\n"), std::string::npos);
                EXPECT_EQ(Json::parse(body, nullptr, false)["code"], status) << body;
            }
        }
    }
    EXPECT_EQ(handled, 0);
}

// A body is read only once its route will take it: a client that asks first (Expect: 100-continue) is told to go on
// only then, and is otherwise answered at once; a compressed body (any Content-Encoding but identity) is refused 415
// unread, saying what the server takes. Either way the connection ends after a refusal, and nothing of a refused body
// is read as a request.
TEST_F(WireTest, ABodyIsAskedForOnlyByARouteThatReadsItAndNeverCompressed) {
    ShopServer::Options options;
    options.keepAlive = true;
    options.connections.clock = ConnectionClock::manual();
    start(options);
    server->setStrictRoutes(true);
    const std::string body = "comment=hello";
    struct Case {
        const char* name;
        const char* method;
        const char* path;
        const char* extraHeaders;
        int status; // 100: told to go on, then answered 200
    };
    const Case cases[] = {
        {"a route's own method", "POST", "order/create", "Expect: 100-continue\r\n", 100},
        {"another method", "PUT", "order/create", "Expect: 100-continue\r\n", 405},
        {"no route", "POST", "nowhere", "Expect: 100-continue\r\n", 404},
        {"past the bound", "POST", "order/create",
         "Expect: 100-continue\r\nContent-Length: 1048577\r\n", 413},
        {"compressed", "POST", "order/create", "Content-Encoding: gzip\r\n", 415},
        {"compressed, asking first", "POST", "order/create", "Expect: 100-continue\r\nContent-Encoding: br\r\n", 415},
        {"compressed after identity", "POST", "order/create", "Content-Encoding: identity, deflate\r\n", 415},
        {"identity", "POST", "order/create", "Content-Encoding: identity\r\n", 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string extra = c.extraHeaders;
        const std::string length =
            extra.find("Content-Length") == std::string::npos ? "Content-Length: " + std::to_string(body.size()) + "\r\n" : "";
        RawConnection connection(server->port());
        ASSERT_TRUE(connection.send(std::string(c.method) + " /api/" + c.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                                    "Content-Type: application/x-www-form-urlencoded\r\n" + extra + length + "\r\n"));
        if (c.status == 200) {
            ASSERT_TRUE(connection.send(body));
        }
        if (c.status == 100) {
            const auto goOn = connection.take(25);
            ASSERT_TRUE(goOn);
            EXPECT_EQ(*goOn, "HTTP/1.1 100 Continue\r\n\r\n");
            ASSERT_TRUE(connection.send(body));
            const auto reply = connection.reply();
            EXPECT_EQ(statusOf(reply), 200);
            continue;
        }
        if (c.status == 200) {
            EXPECT_EQ(statusOf(connection.reply()), 200);
            continue;
        }
        const auto reply = connection.untilClosed();
        ASSERT_TRUE(reply);
        EXPECT_EQ(statusOf(reply), c.status) << *reply;
        EXPECT_EQ(reply->find("100 Continue"), std::string::npos) << *reply;
        if (c.status == 415) {
            EXPECT_NE(reply->find("\r\nAccept-Encoding: identity\r\n"), std::string::npos) << *reply;
        }
    }
    // An HTTP/1.0 client knows no interim answers: it is not told to go on, and its body is read all the same.
    RawConnection old(server->port());
    ASSERT_TRUE(old.send("POST /api/order/create HTTP/1.0\r\nHost: 127.0.0.1\r\n"
                         "Content-Type: application/x-www-form-urlencoded\r\nExpect: 100-continue\r\n"
                         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body));
    const auto reply = old.reply();
    EXPECT_EQ(statusOf(reply), 200);
    EXPECT_EQ(handled, 3);
}

// The request target is read by the rules and decoded by the server's own reading of escapes: the path's escapes
// (a "+" stays a "+"), the query's escapes and "+" as a space, a repeated name keeping its first value, and the
// absolute form's path; an escape that is not two hexadecimal digits, or that decodes to no UTF-8, is a bad request,
// as is a target of another form. A target past 8 KiB is answered 414, and another major version of HTTP 505.
TEST_F(WireTest, TheTargetIsDecodedByTheRulesAndAnythingElseIsRefusedFromTheHead) {
    start(ShopServer::Options());
    std::atomic<int> echoed{0};
    server->on("echo", [&echoed](const RecordedRequest& request) {
        ++echoed;
        Json query = Json::object();
        for (const auto& [name, value] : request.query) query[name] = value;
        return ShopServer::envelope({{"path", request.fullPath}, {"query", query}});
    }, ShopServer::Method::Get);
    struct Case {
        std::string target;
        std::string version;
        int status;
        const char* path;  // what the route sees, for a 200
        const char* query; // as JSON
    };
    const Case cases[] = {
        {"/api/echo?a=%E5%BC%A0+b&c&a=2&d=x%2By", "HTTP/1.1", 200, "/api/echo", R"({"a":"张 b","c":"","d":"x+y"})"},
        {"/api/ec%68o", "HTTP/1.1", 200, "/api/echo", "{}"},
        {"http://127.0.0.1/api/echo?e=1", "HTTP/1.1", 200, "/api/echo", R"({"e":"1"})"},
        {"/api/echo", "HTTP/1.0", 200, "/api/echo", "{}"},
        {"/api/echo?a=%ZZ", "HTTP/1.1", 400, nullptr, nullptr},
        {"/api/echo?a=%E5", "HTTP/1.1", 400, nullptr, nullptr},
        {"/api/ec%6", "HTTP/1.1", 400, nullptr, nullptr},
        {"/api/%FFecho", "HTTP/1.1", 400, nullptr, nullptr},
        {"api/echo", "HTTP/1.1", 400, nullptr, nullptr},
        {"*", "HTTP/1.1", 400, nullptr, nullptr},
        {"/api/echo?pad=" + std::string(8 * 1024, 'p'), "HTTP/1.1", 414, nullptr, nullptr},
        {"/api/echo", "HTTP/2.0", 505, nullptr, nullptr},
        {"/api/echo", "HTTP/0.9", 505, nullptr, nullptr},
    };
    int expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.substr(0, 40) + " " + c.version);
        RawConnection connection(server->port());
        ASSERT_TRUE(connection.send("GET " + c.target + " " + c.version + "\r\nHost: 127.0.0.1\r\n\r\n" + kSmuggled));
        const auto reply = connection.untilClosed();
        ASSERT_TRUE(reply);
        EXPECT_EQ(statusOf(reply), c.status) << *reply;
        const Json answer = Json::parse(reply->substr(reply->find("\r\n\r\n") + 4), nullptr, false);
        if (c.status != 200) {
            EXPECT_EQ(answer["code"], c.status);
            continue;
        }
        ++expected;
        EXPECT_EQ(answer["data"]["path"], c.path);
        EXPECT_EQ(answer["data"]["query"], Json::parse(c.query));
    }
    EXPECT_EQ(echoed, expected);
    EXPECT_EQ(smuggled, 0);
}

// A GET's Range field gets the one range it asks for of the whole reply (206, with its Content-Range), whether the
// reply's body is its own or shared among replies. Any other field gets the whole body (200): one the body holds no
// range of, several ranges (each would be built into the reply), another unit, ranges not to be read, two Range
// fields, a Range on a POST, or an If-Range that names no validator the reply has.
TEST_F(WireTest, ARangeFieldGetsTheOneRangeItAsksForOrTheWholeBody) {
    start(ShopServer::Options());
    std::string bytes(1000, ' ');
    for (std::size_t at = 0; at < bytes.size(); ++at) bytes[at] = static_cast<char>('a' + at % 26);
    server->on("own", [bytes](const RecordedRequest&) { return ShopServer::raw(bytes, "image/png"); });
    const auto kept = std::make_shared<const std::string>(bytes);
    server->on("shared", [kept](const RecordedRequest&) { return ShopServer::shared(kept, "image/png"); });
    struct Case {
        const char* field;
        std::size_t offset;
        std::size_t length; // 0: the whole body
    };
    const Case cases[] = {
        {"bytes=10-19", 10, 10},      {"bytes=990-", 990, 10},     {"bytes=-5", 995, 5},
        {"bytes=900-5000", 900, 100}, {"bytes=-5000", 0, 1000},    {"BYTES=0-0", 0, 1},
        {"bytes=0-99999999999999999999999", 0, 1000},              {"bytes=1000-", 0, 0},
        {"bytes=19-10", 0, 0},        {"bytes=0-1,5-6", 0, 0},     {"bytes=0-,0-,0-", 0, 0},
        {"bytes=-0", 0, 0},           {"bytes=-", 0, 0},           {"bytes=x-1", 0, 0},
        {"items=0-1", 0, 0},          {"bytes 0-1", 0, 0},         {"", 0, 0},
    };
    for (const char* path : {"/api/own", "/api/shared"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(path) + " Range: " + c.field);
            const auto reply = clientOf(*server)->Get(path, {{"Range", c.field}});
            ASSERT_TRUE(reply);
            if (c.length == 0) {
                EXPECT_EQ(reply->status, 200);
                EXPECT_EQ(reply->body, bytes);
                EXPECT_FALSE(reply->has_header("Content-Range"));
                continue;
            }
            EXPECT_EQ(reply->status, 206);
            EXPECT_EQ(reply->body, bytes.substr(c.offset, c.length));
            EXPECT_EQ(reply->get_header_value("Content-Range"), "bytes " + std::to_string(c.offset) + "-" +
                                                                     std::to_string(c.offset + c.length - 1) + "/1000");
        }
    }
    // With an If-Range field, the range only when the field names the reply's own strong entity tag (RFC 9110
    // §13.1.5): no reply here has a date to compare, and a weak tag never matches.
    auto tagged = ShopServer::raw(bytes, "image/png");
    tagged.headers.emplace_back("ETag", "\"v1\"");
    server->reply("tagged", tagged);
    struct Conditional {
        const char* path;
        std::vector<std::string> ifRanges;
        bool ranged;
    };
    const Conditional conditionals[] = {
        {"/api/own", {"\"v1\""}, false},
        {"/api/own", {"Sat, 01 Jan 2000 00:00:00 GMT"}, false},
        {"/api/shared", {"\"v1\""}, false},
        {"/api/tagged", {"\"v1\""}, true},
        {"/api/tagged", {}, true},
        {"/api/tagged", {"W/\"v1\""}, false},
        {"/api/tagged", {"\"v2\""}, false},
        {"/api/tagged", {"\"v1\"", "\"v1\""}, false},
        {"/api/tagged", {"Sat, 01 Jan 2000 00:00:00 GMT"}, false},
    };
    for (const auto& c : conditionals) {
        SCOPED_TRACE(std::string(c.path) + " with " + std::to_string(c.ifRanges.size()) + " If-Range " +
                     (c.ifRanges.empty() ? "" : c.ifRanges.front()));
        httplib::Headers fields = {{"Range", "bytes=10-19"}};
        for (const auto& value : c.ifRanges) fields.emplace("If-Range", value);
        const auto reply = clientOf(*server)->Get(c.path, fields);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, c.ranged ? 206 : 200);
        EXPECT_EQ(reply->body, c.ranged ? bytes.substr(10, 10) : bytes);
    }
    const auto twice = clientOf(*server)->Get("/api/own", {{"Range", "bytes=0-1"}, {"Range", "bytes=2-3"}});
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->status, 200);
    EXPECT_EQ(twice->body, bytes);
    const auto posted = clientOf(*server)->Post("/api/order/create", {{"Range", "bytes=0-1"}}, "comment=range",
                                                "application/x-www-form-urlencoded");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 200);
    EXPECT_EQ(Json::parse(posted->body, nullptr, false)["data"], "comment=range");
}

// A head is read by the rules: a field line longer than 8 KiB (with its CR LF), or more than a hundred fields, is
// answered 431 however far inside the head's own bound it stays; a control byte (a NUL, a bare CR or LF) anywhere in
// it, or a field line that is not `name: value`, is answered 400. Either way nothing after the head is read, and the
// connection ends; a head at the bounds is served.
TEST_F(WireTest, HeadLinesPastTheirBoundsAre431AndLinesTheRulesDoNotAllow400) {
    ShopServer::Options options;
    options.keepAlive = true;
    start(options);
    server->replyJson("ping", "pong");
    // A field line of exactly `bytes` bytes, its CR LF included.
    const auto line = [](std::size_t bytes) { return "X-Pad: " + std::string(bytes - 9, 'p') + "\r\n"; };
    const auto fields = [](int count) {
        std::string lines;
        for (int i = 0; i < count; ++i) lines += "X-" + std::to_string(i) + ": 1\r\n";
        return lines;
    };
    struct Case {
        const char* name;
        std::string requestLine;
        std::string fields;
        int status;
    };
    const std::string get = "GET /api/ping HTTP/1.1\r\n";
    const Case cases[] = {
        {"a line of 8 KiB", get, line(8 * 1024), 200},
        {"a line of 8 KiB and a byte", get, line(8 * 1024 + 1), 431},
        {"a line of 16 KiB", get, line(16 * 1024), 431},
        {"a line of 31 KiB", get, line(31 * 1024), 431},
        {"a hundred fields", get, fields(99), 200}, // and Host
        {"a hundred and one fields", get, fields(100), 431},
        {"a NUL in a value", get, "X-A: a\0b\r\n"s, 400},
        {"a NUL in a name", get, "X-\0A: b\r\n"s, 400},
        {"a NUL in the request line", "GET /api/ping\0 HTTP/1.1\r\n"s, "", 400},
        {"a bare LF in a value", get, "X-A: a\nContent-Length: 5\r\n", 400},
        {"a bare CR in a value", get, "X-A: a\rContent-Length: 5\r\n", 400},
        {"a folded line", get, "X-A: a\r\n b\r\n", 400},
        {"a line without a colon", get, "X-A\r\n", 400},
        {"a line without a name", get, ": a\r\n", 400},
        {"a name that is no token", get, "X(A): a\r\n", 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(server->port());
        // After a refused head comes what would be a request of its own, were it ever read as one.
        const bool refused = c.status != 200;
        ASSERT_TRUE(connection.send(c.requestLine + "Host: 127.0.0.1\r\n" + c.fields + "\r\n" +
                                    (refused ? kSmuggled : "")));
        const auto reply = connection.reply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(statusOf(reply), c.status) << *reply;
        if (refused) {
            EXPECT_EQ(connection.untilClosed(), "") << "the connection ends with the answer";
        }
    }
    EXPECT_EQ(smuggled, 0);
}

// The head's bound holds for every request of a connection: a head that came whole with the body of the request
// before it, past 32 KiB, is answered 431 as one sent on its own is, never served.
TEST_F(WireTest, AHeadThatArrivesWithThePreviousBodyIsHeldToTheHeadsBound) {
    ShopServer::Options options;
    options.keepAlive = true;
    start(options);
    server->replyJson("ping", "pong");
    std::string padded = "GET /api/ping HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (int line = 0; padded.size() < 40 * 1024; ++line) {
        padded += "X-Pad-" + std::to_string(line) + ": " + std::string(1000, 'p') + "\r\n";
    }
    padded += "\r\n";
    const std::string body = urlEncodedBody(8 * 1024);

    // While the first request's reply is held, the next request, its body and the long head after it all wait at the
    // server; the body's end then comes in one read with the whole long head.
    const auto gate = server->holdReplies("ping", 1);
    RawConnection connection(server->port());
    ASSERT_TRUE(connection.send("GET /api/ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    ASSERT_TRUE(server->waitForRequests(1));
    ASSERT_TRUE(connection.send(post("order/create", body.size()) + body + padded));
    ASSERT_TRUE(connection.delivered());
    gate->open();
    EXPECT_EQ(statusOf(connection.reply()), 200);
    EXPECT_EQ(statusOf(connection.reply()), 200);
    const auto third = connection.reply();
    EXPECT_EQ(statusOf(third), 431) << third.value_or("no reply").substr(0, 200);
    EXPECT_EQ(handled, 1);
}

// A chunked body ends where its own framing says, extensions and trailers included: a request after it on the same
// connection is the next request. A body whose framing breaks is refused and its connection ends, so nothing after
// the fault is ever read as a request.
TEST_F(WireTest, AChunkedBodyIsReadToItsOwnEndAndWhatFollowsItIsTheNextRequest) {
    ShopServer::Options options;
    options.keepAlive = true;
    start(options);
    server->replyJson("next", "after the body");

    RawConnection connection(server->port());
    ASSERT_TRUE(connection.send(chunkedPost("order/create") +
                                "8;part=1\r\ncomment=\r\n3\r\nabc\r\n0\r\nX-Sum: 11\r\n\r\n" +
                                "GET /api/next HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    const auto first = connection.reply();
    ASSERT_TRUE(first);
    EXPECT_EQ(statusOf(first), 200) << *first;
    EXPECT_NE(first->find(R"("data":"comment=abc")"), std::string::npos) << *first;
    EXPECT_EQ(server->lastRequest("order/create")->form.at("comment"), "abc");
    const auto second = connection.reply();
    ASSERT_TRUE(second);
    EXPECT_NE(second->find("after the body"), std::string::npos) << *second;

    // Data longer than its chunk's size: what follows the fault is never read.
    RawConnection broken(server->port());
    ASSERT_TRUE(broken.send(chunkedPost("order/create") + "5\r\nhelloXY\r\n0\r\n\r\n" + kSmuggled));
    const auto refused = broken.untilClosed();
    ASSERT_TRUE(refused);
    EXPECT_EQ(statusOf(refused), 400) << *refused;
    EXPECT_EQ(smuggled, 0);
    EXPECT_EQ(handled, 1);
}

std::size_t memoryFigure(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(name + ":")) return std::stoul(line.substr(name.size() + 1)) * 1024;
    }
    return 0;
}

// How far the resident memory rose above where it was while `work` ran (Linux: writing 5 to clear_refs resets the
// peak).
template <typename Work>
std::size_t peakGrowth(Work work) {
    std::ofstream("/proc/self/clear_refs") << "5";
    const std::size_t before = memoryFigure("VmRSS");
    work();
    const std::size_t peak = memoryFigure("VmHWM");
    return peak > before ? peak - before : 0;
}

// `unit` repeated to at most `bytes` after `head`, then `tail`.
std::string repeated(std::string head, const std::string& unit, std::size_t bytes, const std::string& tail = "") {
    head.reserve(bytes);
    while (head.size() + unit.size() + tail.size() <= bytes) head += unit;
    return head + tail;
}

std::string signedBy(const std::map<std::string, std::string>& fields) {
    return *testing::RequestSignature::sign(fields, KELVORA_SIGNING_KEY_VALUE);
}

// A form's fields are counted, and its signature opened, before any field is kept: a body of many tiny fields is
// refused for them, whether its signature is missing or taken from another request, one whose signature is missing
// is refused without its fields read, and a part's headers are read no further than 4 KiB; each costs no more than a
// few times its bytes (under four: the body, and the record the server keeps of it), where the tiny fields once cost
// thirty. (The client's bodies are made before the measure.)
TEST_F(WireTest, AFormCostsAFewTimesItsBytesWhateverItsShape) {
    start(ShopServer::Options());
    server->setVerifySignatures(true);
    const std::size_t formBytes = ShopServer::kDefaultBodyLimitBytes;
    const std::string captured = "secret_kvr=" + signedBy({{"access_token", "0"}});
    const std::string tinyPart = "\r\n--B\r\nA:\r\n\r\n";
    const std::string multipart = "multipart/form-data; boundary=B";
    struct Case {
        const char* name;
        const char* path;
        std::string contentType;
        std::string body;
        const char* answer; // the reply's code and message
    };
    const Case cases[] = {
        {"long fields", "order/create", "application/x-www-form-urlencoded",
         repeated("", "comment=" + std::string(8000, 'c') + "&", formBytes), R"("code":1003)"},
        {"empty fields", "order/create", "application/x-www-form-urlencoded", repeated("", "a&", formBytes),
         "too many form fields"},
        {"distinct names", "order/create", "application/x-www-form-urlencoded",
         repeated("", "abcdefghijklmnop=&", formBytes), "too many form fields"},
        {"empty fields behind a taken signature", "order/create", "application/x-www-form-urlencoded",
         repeated(captured, "&a", formBytes), "too many form fields"},
        {"tiny parts", "image/upload", multipart, repeated("--B\r\nA:\r\n\r\n", tinyPart, kPhotoLimit, "\r\n--B--"),
         "too many form fields"},
        {"tiny parts behind a taken signature", "image/upload", multipart,
         repeated("--B\r\nContent-Disposition: form-data; name=\"secret_kvr\"\r\n\r\n" + captured.substr(11),
                  tinyPart, kPhotoLimit, "\r\n--B--"),
         "too many form fields"},
        {"a part whose headers fill the body", "image/upload", multipart,
         repeated("--B\r\n", "X-Part: header\r\n", kPhotoLimit, "\r\npart\r\n--B--"), "unreadable request body"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string head = "POST /api/" + std::string(c.path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " +
                                 c.contentType + "\r\nContent-Length: " + std::to_string(c.body.size()) + "\r\n\r\n";
        std::optional<std::string> reply;
        const std::size_t growth = peakGrowth([&] {
            RawConnection connection(server->port());
            if (connection.send(head) && connection.send(c.body)) reply = connection.untilClosed();
        });
        ASSERT_TRUE(reply);
        EXPECT_NE(reply->find(c.answer), std::string::npos) << reply->substr(0, 300);
        EXPECT_LT(growth, 4 * c.body.size()) << "a body of " << c.body.size() << " bytes";
    }
    EXPECT_EQ(handled, 0);
}

// A form may carry 256 fields (or parts), its signature's among them; one with more is refused.
TEST_F(WireTest, AFormCarriesAtMost256Fields) {
    start(ShopServer::Options());
    server->setVerifySignatures(true);
    const auto signedForm = [](std::size_t count) {
        std::map<std::string, std::string> fields;
        for (std::size_t i = 0; fields.size() + 1 < count; ++i) fields["f" + std::to_string(i)] = "v";
        fields["secret_kvr"] = signedBy(fields);
        return fields;
    };
    for (const std::size_t count : {std::size_t{256}, std::size_t{257}}) {
        SCOPED_TRACE(count);
        std::string body;
        httplib::MultipartFormDataItems parts;
        for (const auto& [name, value] : signedForm(count)) {
            body += (body.empty() ? "" : "&") + name + "=" + value;
            parts.push_back({name, value, "", ""});
        }
        const bool within = count <= 256;
        const auto form = clientOf(*server)->Post("/api/order/create", body, "application/x-www-form-urlencoded");
        const auto multipart = clientOf(*server)->Post("/api/image/upload", parts);
        for (const auto& reply : {&form, &multipart}) {
            ASSERT_TRUE(*reply);
            EXPECT_EQ((*reply)->status, within ? 200 : 400) << (*reply)->body;
            if (!within) {
                EXPECT_EQ(Json::parse((*reply)->body)["message"], "too many form fields");
            }
        }
    }
    EXPECT_EQ(handled, 2);
}

// A reply that many clients ask for at once (an uploaded picture) is sent to each from its one buffer: eight
// clients that have not yet read it hold the server's workers, not eight copies of it. Each then has it whole.
TEST_F(WireTest, ALargeReplyIsSentToEveryClientFromItsOneBuffer) {
    ShopServer::Options options;
    const auto clock = ConnectionClock::manual();
    options.connections.clock = clock;
    start(options);
    constexpr std::size_t kPicture = 16 * 1024 * 1024;
    auto picture = std::make_shared<std::string>(kPicture, 'p');
    for (std::size_t at = 0; at < kPicture; at += 4096) (*picture)[at] = static_cast<char>('a' + at / 4096 % 26);
    const std::shared_ptr<const std::string> kept = picture;
    server->on("picture", [kept](const RecordedRequest&) { return ShopServer::shared(kept, "image/jpeg"); });

    constexpr int kClients = 8;
    std::vector<std::unique_ptr<RawConnection>> clients;
    const std::size_t growth = peakGrowth([&] {
        for (int i = 0; i < kClients; ++i) {
            clients.push_back(std::make_unique<RawConnection>(server->port(), 64 * 1024));
            ASSERT_TRUE(clients.back()->send("GET /api/picture HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        }
        // Every worker waits for its client to take more, beside the thread that watches the connections.
        const auto until = std::chrono::steady_clock::now() + rawshop::kBound;
        while (clock->waiting() < kClients + 1 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        ASSERT_GE(clock->waiting(), kClients + 1u);
    });
    EXPECT_LT(growth, kPicture) << "resident memory rose by " << growth;
    for (auto& client : clients) {
        const auto reply = client->untilClosed();
        ASSERT_TRUE(reply);
        EXPECT_EQ(statusOf(reply), 200);
        EXPECT_TRUE(reply->ends_with("\r\n\r\n" + *kept)) << "the picture arrives whole";
    }
}

// A chunk's size line is refused once it passes its bound, however long the client would make it: the server reads
// little of it and holds less (the library's own reader took it a byte at a time, keeping every byte).
TEST_F(WireTest, AChunkSizeLinePastItsBoundIsRefusedHavingReadLittleAndHeldLess) {
    start(ShopServer::Options());
    RawConnection connection(server->port());
    ASSERT_TRUE(connection.send(chunkedPost("order/create")));
    // The peak resident memory from here on (Linux: writing 5 to clear_refs resets it).
    std::ofstream("/proc/self/clear_refs") << "5";
    const std::size_t residentBefore = memoryFigure("VmRSS");

    constexpr std::size_t kLine = 256 * 1024 * 1024;
    std::atomic<std::size_t> sent{0};
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        const std::string zeros(64 * 1024, '0');
        while (!stop && sent < kLine && connection.send(zeros)) sent += zeros.size();
    });
    const auto refused = connection.reply();
    const std::size_t sentWhenRefused = sent;
    stop = true;
    sender.join();
    ASSERT_TRUE(refused) << "no answer after " << sentWhenRefused << " bytes of the line";
    EXPECT_EQ(statusOf(refused), 400) << *refused;
    // What the sockets hold on the way, and what the server drops while the client still sends, beside the line.
    EXPECT_LT(sentWhenRefused, kLine / 4);
    const std::size_t peak = memoryFigure("VmHWM");
    EXPECT_LT(peak, residentBefore + 16 * 1024 * 1024) << "resident before " << residentBefore;
    EXPECT_EQ(handled, 0);
}

} // namespace
