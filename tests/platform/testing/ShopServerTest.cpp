/*
 * Drives a ShopServer over real loopback HTTP and checks both what the client receives and what
 * the server records about the exchange. Most tests share one pattern: the fixture starts a server
 * on its own port, the test sets a reply or handler, sends a form through the signing helper, then
 * reads the reply and the matching RecordedRequest. Route names are written without the "/api"
 * prefix while request paths carry it, so "user/detail" is answered at "/api/user/detail".
 * Handlers and observers run while the test waits, often beside other threads, hence the atomics
 * and mutexes. Later tests use libcurl for broken transfers, gates for held replies, and servers
 * of their own where the options must differ from the fixture's.
 */
#include "platform/testing/ShopServer.h"
#include "platform/base/RunLoop.h"
#include "platform/testing/TemporaryHome.h"
#include "KelvoraSourceDir.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <nlohmann/json.hpp>
#include <thread>

namespace {

using Fields = std::map<std::string, std::string>;
using base::Json;
using testing::RecordedRequest;
using testing::RequestSignature;
using testing::ShopServer;
using testing::SignatureVerdict;

// Compared byte for byte with refused replies. The refusal travels with HTTP status 200, so the
// code 1003 in the body is what tells a client that its signature was rejected.
const std::string kBadSignatureBody = R"({"code":1003,"message":"签名错误"})";

// Takes the fields by value, so the caller's map stays unsigned and can be signed again or altered
// for another case.
Fields signedFields(Fields fields) {
    // An assignment evaluates its right side first, so sign() sees the map before "secret_kvr" is
    // inserted. Were the key put in earlier, the signature would be computed over an extra empty
    // field.
    fields["secret_kvr"] = *RequestSignature::sign(fields, KELVORA_SIGNING_KEY_VALUE);
    return fields;
}

// Both containers hold string pairs, so the range constructor is enough. httplib does the
// percent-encoding when it sends them, so values are passed in plain text.
httplib::Params params(const Fields& fields) { return httplib::Params(fields.begin(), fields.end()); }

// The result must hold a reply, which is why callers assert on it first when a transport failure
// is possible. With exceptions switched off, a body that is not JSON gives a discarded value,
// which equals no expected document, so the comparison fails instead of throwing.
Json parsed(const httplib::Result& result) { return Json::parse(result->body, nullptr, false); }

// Gives each test a fresh server, so routes, recorded requests and counters do not carry over from
// one test to the next.
class ShopServerTest : public ::testing::Test {
protected:
    // The client is made last because it needs the port, which is read from the server once it has
    // started. A failed assertion here makes googletest skip the test body, so no test runs
    // against a null client.
    void SetUp() override {
        ShopServer::Options options;
        options.fixtureRoot = KELVORA_SOURCE_DIR "/tests/fixtures/server";
        server = std::make_unique<ShopServer>(options);
        ASSERT_TRUE(server->start());
        client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
    }

    // Takes the full request path, prefix included. The default field gives the signature
    // something to cover in tests that do not care about the form's content.
    httplib::Result postSigned(const std::string& path, const Fields& fields = {{"page_index", "1"}}) {
        return client->Post(path, params(signedFields(fields)));
    }

    // Members are destroyed in reverse order, so the client goes before the server it talks to.
    std::unique_ptr<ShopServer> server;
    std::unique_ptr<httplib::Client> client;
};

// After stop() the client's result converts to false: there is no HTTP reply at all, which is
// different from a reply with an error status.
TEST_F(ShopServerTest, ListensOnLoopbackAndStopsCleanly) {
    EXPECT_GT(server->port(), 0);
    EXPECT_EQ(server->baseUrl(), "http://127.0.0.1:" + std::to_string(server->port()) + "/api");
    EXPECT_TRUE(server->isRunning());
    server->stop();
    EXPECT_FALSE(server->isRunning());
    EXPECT_FALSE(client->Get("/api/anything"));
}

// The two replies show the optional part of the envelope: an empty message leaves the "message"
// key out, while null data is still sent as "data":null. Comparing parsed documents keeps the
// order of the keys out of the test.
TEST_F(ShopServerTest, RoutedJsonReplyIsWrappedInTheEnvelope) {
    server->replyJson("user/detail", {{"nickname", "小明"}}, 1, "", true);
    server->replyJson("order/cancel", nullptr, 2001, "订单已发货");

    auto detail = postSigned("/api/user/detail");
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->status, 200);
    EXPECT_EQ(detail->get_header_value("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(parsed(detail), Json::parse(R"({"code":1,"has_more":true,"data":{"nickname":"小明"}})"));

    auto cancel = postSigned("/api/order/cancel");
    ASSERT_TRUE(cancel);
    EXPECT_EQ(parsed(cancel), Json::parse(R"({"code":2001,"message":"订单已发货","has_more":false,"data":null})"));
}

// A leading slash decides how a route is read. "/api/user/detail" already has the prefix and stays
// as it is, while "api/payment/pay" has no leading slash, so it is taken as relative and becomes
// "/api/api/payment/pay".
TEST_F(ShopServerTest, RouteSpellingsNameTheSamePathAndTheDoubledPrefixIsItsOwn) {
    struct Case {
        const char* route;
        const char* requestPath;
    };
    const Case cases[] = {
        {"user/detail", "/api/user/detail"},
        {"/user/detail", "/api/user/detail"},
        {"/api/user/detail", "/api/user/detail"},
        {"api/payment/pay", "/api/api/payment/pay"},
        {"/api/api/payment/pay", "/api/api/payment/pay"},
    };
    for (const auto& c : cases) {
        // The reply carries the route's own spelling as its data, so the check below proves which
        // registration answered, not merely that something did.
        server->replyEnvelope(c.route, {{"code", 1}, {"data", c.route}});
        auto reply = postSigned(c.requestPath);
        ASSERT_TRUE(reply) << c.route;
        EXPECT_EQ(parsed(reply)["data"], c.route) << c.route;
        // The next case may name the same path, so the route is taken away to keep an old
        // registration from answering for a new spelling that failed to register.
        server->remove(c.route);
    }

    // Only the doubled path is routed now, so the single-prefix request must not find it and ends
    // in 404.
    server->replyJson("api/payment/pay", "doubled");
    auto single = postSigned("/api/payment/pay");
    ASSERT_TRUE(single);
    EXPECT_EQ(single->status, 404);
    // The two come from the last two rows of the table, one request each. Removing a route leaves
    // the requests recorded for it in place.
    EXPECT_EQ(server->requestsTo("/api/api/payment/pay").size(), 2u);
    // Lookups accept the short spelling too: "payment/pay" finds the request whose full path has
    // one prefix, not the two doubled ones.
    EXPECT_EQ(server->lastRequest("payment/pay")->fullPath, "/api/payment/pay");
}

// A path without a route maps to a ".json" file under the fixture root, so "/api/home/list" serves
// home/list.json. The refused rows include ".." both written out and as %2E%2E, its
// percent-encoded form, so the check has to hold after decoding as well.
TEST_F(ShopServerTest, UnroutedPathsFallBackToFixturesElseNotFound) {
    struct Case {
        const char* path;
        int status;
        std::string body;
    };
    const std::string fixture = R"({"code":1,"message":"","has_more":false,"data":[{"id":7,"title":"圆框眼镜"}]})";
    const std::string notFound = R"({"code":404,"message":"not found"})";
    // The fixture file ends with a newline and is served as stored, so the expected body has one
    // too. The built-in 404 body has none.
    const Case cases[] = {
        {"/api/home/list", 200, fixture + "\n"},
        {"/api/home", 404, notFound},              // a folder, not a file
        {"/api/home/list.json", 404, notFound},    // the extension is the server's business
        {"/api/home/../home/list", 404, notFound}, // never walks the folder tree
        {"/api/%2E%2E/server/home/list", 404, notFound},
        {"/home/list", 404, notFound}, // outside the prefix
    };
    for (const auto& c : cases) {
        auto reply = postSigned(c.path);
        ASSERT_TRUE(reply) << c.path;
        EXPECT_EQ(reply->status, c.status) << c.path;
        EXPECT_EQ(reply->body, c.body) << c.path;
    }
}

// The content type follows the file's extension, and the bytes go out unchanged: the ".png" here
// is plain text, yet it is announced as image/png.
TEST_F(ShopServerTest, ReplyFixtureServesAnyFileWithItsType) {
    server->replyFixture("app/getVerifyCode", "captcha.png");
    server->replyFixture("goods/detail", "home/list.json");
    // Naming a file that does not exist is accepted at this point and shows up when the route is
    // requested: a 500 whose body names the file, so a mistyped fixture can be found from the
    // reply.
    server->replyFixture("gone", "no/such/file.json");

    // Sent without a signature, which works because GET requests are not checked.
    auto captcha = client->Get("/api/app/getVerifyCode");
    ASSERT_TRUE(captcha);
    EXPECT_EQ(captcha->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(captcha->body, "not a picture, just bytes\n");

    auto goods = postSigned("/api/goods/detail");
    ASSERT_TRUE(goods);
    EXPECT_EQ(parsed(goods)["data"][0]["id"], 7);

    auto gone = postSigned("/api/gone");
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->status, 500);
    EXPECT_NE(gone->body.find("no/such/file.json"), std::string::npos);
}

// The keyword contains "&", "=", a space and a non-ASCII character, all of which must be escaped
// in a form. Getting it back unchanged shows that the handler receives decoded values and that the
// signature was checked against those same values.
TEST_F(ShopServerTest, SignedPostReachesTheHandlerWithItsFields) {
    std::atomic<int> calls = 0;
    server->on("goods/search", [&](const RecordedRequest& request) {
        ++calls;
        // at() throws when the field is missing, so a lost keyword would become an error reply
        // instead of an empty match.
        return ShopServer::envelope(request.form.at("keyword"));
    });

    auto reply = postSigned("/api/goods/search", {{"keyword", "a&b=c 张"}, {"page_index", "1"}});
    ASSERT_TRUE(reply);
    EXPECT_EQ(parsed(reply)["data"], "a&b=c 张");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(server->badSignatureCount(), 0u);
    // The record is looked up after the reply has arrived, by the route's short name. It is an
    // optional, so it is asserted before its members are read.
    auto recorded = server->lastRequest("goods/search");
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->signature, SignatureVerdict::Valid);
    EXPECT_EQ(recorded->method, "POST");
    EXPECT_EQ(recorded->fullPath, "/api/goods/search");
}

// Five ways to fail fall into three verdicts: no signature is Missing, a well-formed signature
// over other values is Mismatch, and one in the wrong form is Malformed. The client sees the same
// body for all of them, so the verdict can be learned only from the record.
TEST_F(ShopServerTest, BadlySignedPostsAreRefusedCountedAndNeverHandled) {
    std::atomic<int> calls = 0;
    server->on("user/detail", [&](const RecordedRequest&) {
        ++calls;
        return ShopServer::envelope({});
    });
    Fields tampered = signedFields({{"page_index", "1"}});
    // The signature was computed for page_index 1. Changing the value afterwards leaves a
    // well-formed signature that no longer fits the fields.
    tampered["page_index"] = "2";
    Fields lowerCase = signedFields({{"page_index", "1"}});
    // Turns the signature's letters to lower case and leaves its digits alone. The value is then
    // Malformed, not Mismatch, so the form is judged before the content. The cast to unsigned char
    // is needed because tolower is undefined for negative char values.
    for (auto& c : lowerCase["secret_kvr"]) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    struct Case {
        const char* name;
        Fields fields;
        SignatureVerdict verdict;
    };
    const Case cases[] = {
        {"unsigned", {{"page_index", "1"}}, SignatureVerdict::Missing},
        {"no fields at all", {}, SignatureVerdict::Missing},
        {"tampered", tampered, SignatureVerdict::Mismatch},
        {"lower-case", lowerCase, SignatureVerdict::Malformed},
        {"garbage", {{"page_index", "1"}, {"secret_kvr", "NOT-HEX"}}, SignatureVerdict::Malformed},
    };
    std::size_t expectedBad = 0;
    for (const auto& c : cases) {
        auto reply = client->Post("/api/user/detail", params(c.fields));
        ASSERT_TRUE(reply) << c.name;
        EXPECT_EQ(reply->status, 200) << c.name;
        EXPECT_EQ(reply->body, kBadSignatureBody) << c.name;
        // The expected count is raised inside the comparison, so it runs from 1 to 5 over the
        // table and each refusal must add exactly one.
        EXPECT_EQ(server->badSignatureCount(), ++expectedBad) << c.name;
        EXPECT_EQ(server->lastRequest("user/detail")->signature, c.verdict) << c.name;
    }
    EXPECT_EQ(calls, 0);
    // A body the server cannot read as a form carries no signature either.
    auto json = client->Post("/api/user/detail", R"({"page_index":1})", "application/json");
    ASSERT_TRUE(json);
    EXPECT_EQ(json->body, kBadSignatureBody);
    // A POST with neither body nor content type takes the same path as an unsigned form: refused,
    // with the handler left untouched.
    auto empty = client->Post("/api/user/detail");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->body, kBadSignatureBody);
    EXPECT_EQ(calls, 0);
}

// The boundary XyZ does not occur in the body, so there are no parts to read. This is refused as a
// bad request, before any signature question arises, and the request is still recorded.
TEST_F(ShopServerTest, UnreadableMultipartBodyIsRecordedAndAnswered400) {
    auto reply = client->Post("/api/user/uploadAvatar", "no parts here", "multipart/form-data; boundary=XyZ");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 400);
    EXPECT_EQ(parsed(reply)["code"], 400);
    ASSERT_TRUE(server->lastRequest("user/uploadAvatar"));
    // An empty optional means that no check took place. It is distinct from Missing, which says a
    // check was made and found no signature.
    EXPECT_EQ(server->lastRequest("user/uploadAvatar")->signature, std::nullopt);
    // The server keeps serving.
    EXPECT_EQ(postSigned("/api/home/list")->status, 200);
}

// The fields are signed from a map sorted by name but sent with zip first. The Valid verdict shows
// that the sending order does not matter to the signature, while formFields keeps the order of
// arrival.
TEST_F(ShopServerTest, UrlEncodedFieldsAreRecordedDecodedAndInOrder) {
    server->replyJson("address/add", nullptr);
    Fields fields = {{"name", "张 三"}, {"note", "a&b=c+d"}, {"zip", "100000"}};
    fields = signedFields(fields);
    // Written by hand to control the order and the escaping: zip first, "+" as space, %2B as plus.
    std::string body = "zip=100000&name=%E5%BC%A0+%E4%B8%89&note=a%26b%3Dc%2Bd&secret_kvr=" + fields["secret_kvr"];
    auto reply = client->Post("/api/address/add?from=test", body, "application/x-www-form-urlencoded");
    ASSERT_TRUE(reply);
    EXPECT_EQ(parsed(reply)["code"], 1);

    auto recorded = server->lastRequest("address/add");
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->signature, SignatureVerdict::Valid);
    EXPECT_EQ(recorded->body, body);
    // The query is recorded apart from the form. It was not part of the signed fields, and the
    // signature is valid all the same.
    EXPECT_EQ(recorded->query, (std::map<std::string, std::string>{{"from", "test"}}));
    // Three fields plus "secret_kvr", which is recorded like any other field.
    ASSERT_EQ(recorded->formFields.size(), 4u);
    EXPECT_EQ(recorded->formFields[0], (std::pair<std::string, std::string>{"zip", "100000"}));
    EXPECT_EQ(recorded->formFields[1], (std::pair<std::string, std::string>{"name", "张 三"}));
    EXPECT_EQ(recorded->formFields[2], (std::pair<std::string, std::string>{"note", "a&b=c+d"}));
    EXPECT_EQ(recorded->field("note"), "a&b=c+d");
    EXPECT_EQ(recorded->field("absent"), std::nullopt);
    // The name is asked for in lower case although HTTP clients usually send "Content-Type";
    // header names do not depend on case.
    EXPECT_EQ(recorded->header("content-type"), "application/x-www-form-urlencoded");
}

// The signature is made over the text fields alone. The file sits between two text parts, so the
// test also shows that splitting files off keeps the remaining fields in order.
TEST_F(ShopServerTest, MultipartTextFieldsAreSignedAndFilesRecordedApart) {
    server->replyJson("user/uploadAvatar", {{"url", "http://img/1.png"}});
    Fields textFields = signedFields({{"access_token", "0"}, {"type", "avatar"}});
    // The length is given because the bytes contain a NUL, at which a plain C string would end.
    // The ten bytes show that file content is carried as binary data.
    const std::string pictureBytes("\x89PNG\r\n\x1a\n\0\xff", 10);
    httplib::MultipartFormDataItems items = {
        {"type", "avatar", "", ""},
        {"file", pictureBytes, "avatar.png", "image/png"},
        {"access_token", "0", "", ""},
        {"secret_kvr", textFields["secret_kvr"], "", ""},
    };

    auto reply = client->Post("/api/user/uploadAvatar", items);
    ASSERT_TRUE(reply);
    EXPECT_EQ(parsed(reply)["code"], 1);
    auto recorded = server->lastRequest("user/uploadAvatar");
    ASSERT_TRUE(recorded);
    EXPECT_TRUE(recorded->isMultipart());
    EXPECT_EQ(recorded->signature, SignatureVerdict::Valid);
    ASSERT_EQ(recorded->formFields.size(), 3u);
    // "type" was sent first although "access_token" sorts first, so this is the order of arrival.
    EXPECT_EQ(recorded->formFields[0].first, "type");
    EXPECT_EQ(recorded->formFields[1].first, "access_token");
    ASSERT_EQ(recorded->files.size(), 1u);
    EXPECT_EQ(recorded->files[0].fieldName, "file");
    EXPECT_EQ(recorded->files[0].fileName, "avatar.png");
    EXPECT_EQ(recorded->files[0].contentType, "image/png");
    EXPECT_EQ(recorded->files[0].bytes, pictureBytes);

    // A signature that also covered the file would not be the server's signature.
    Fields withFile = {{"access_token", "0"}, {"type", "avatar"}, {"file", pictureBytes}};
    // back() is the "secret_kvr" part, so that part must stay last in the list above. Replacing
    // its content alone leaves the upload identical apart from the signature.
    items.back().content = *RequestSignature::sign(withFile, KELVORA_SIGNING_KEY_VALUE);
    auto refused = client->Post("/api/user/uploadAvatar", items);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->body, kBadSignatureBody);
}

// A GET gets no verdict at all, so its signature stays empty and the bad-signature count does not
// move. The query string plays no part in finding the route: "?t=1" is recorded and the reply is
// still found.
TEST_F(ShopServerTest, GetRequestsAreNotChecked) {
    auto picture = ShopServer::raw("PNG", "image/png");
    // Extra headers of a canned reply are sent along with it, here beside the content type given
    // to raw().
    picture.headers.emplace_back("Content-Disposition", "inline; filename=\"code.png\"");
    server->reply("app/getVerifyCode", picture);
    auto reply = client->Get("/api/app/getVerifyCode?t=1");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, "PNG");
    EXPECT_EQ(reply->get_header_value("Content-Disposition"), "inline; filename=\"code.png\"");
    EXPECT_EQ(server->badSignatureCount(), 0u);
    auto recorded = server->lastRequest("app/getVerifyCode");
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->method, "GET");
    EXPECT_EQ(recorded->signature, std::nullopt);
    EXPECT_EQ(recorded->query.at("t"), "1");
}

// With checking off, an unsigned form reaches the canned reply. The counter counts refusals and
// not verdicts, so it stays at 0 although the recorded verdict is Missing.
TEST_F(ShopServerTest, CheckingCanBeSwitchedOffForRawHttpTests) {
    server->replyJson("user/detail", "raw");
    server->setVerifySignatures(false);
    auto reply = client->Post("/api/user/detail", params({{"page_index", "1"}}));
    ASSERT_TRUE(reply);
    EXPECT_EQ(parsed(reply)["data"], "raw");
    EXPECT_EQ(server->badSignatureCount(), 0u);
    // The verdict is still recorded for tests that want to look.
    EXPECT_EQ(server->lastRequest("user/detail")->signature, SignatureVerdict::Missing);
}

// Without strict routes, a second reply for the same path replaces the first and takes effect from
// the next request, without a restart.
TEST_F(ShopServerTest, HandlersCanBeReplacedWhileRunning) {
    server->replyJson("cart/list", "first");
    EXPECT_EQ(parsed(postSigned("/api/cart/list"))["data"], "first");
    server->replyJson("cart/list", "second");
    EXPECT_EQ(parsed(postSigned("/api/cart/list"))["data"], "second");
}

// Under the shop's rules a route is registered once: a second of the same method at the same path is a mistake,
// thrown where it is made, and leaves the first answering; another method at that path, or an outside route at a
// spelling of its own, is a route of its own. A test changes a canned answer with the reply helpers (or `replace`),
// which replace the route they name; a test's server lets a registration replace one.
TEST_F(ShopServerTest, UnderStrictRoutesARouteIsRegisteredOnceAndASecondOfItsMethodAndPathIsAnError) {
    // Builds a handler that answers with the given text, so each registration can be told apart by
    // the data it returns. The pointer is captured as it is, which works because the callers pass
    // string literals.
    const auto answering = [](const char* text) {
        return [text](const RecordedRequest&) { return ShopServer::envelope(text); };
    };
    // Lets the posts below send a bare "a=1" without a signature.
    server->setVerifySignatures(false);
    server->on("cart/detail", answering("before"));
    // Strict routes are still off here, so this replaces "before". Switching them on afterwards
    // keeps the routes already registered.
    server->on("cart/detail", answering("stubbed again"));
    server->setStrictRoutes(true);
    EXPECT_EQ(parsed(client->Post("/api/cart/detail", "a=1", "application/x-www-form-urlencoded"))["data"],
              "stubbed again");
    server->on("cart/list", answering("first"));
    // The same route in its long spelling: paths are compared after both spellings are brought to
    // one form.
    EXPECT_THROW(server->on("/api/cart/list", answering("second")), std::logic_error);
    // A different body limit does not make it another route; method and path alone decide.
    EXPECT_THROW(server->add({.path = "cart/list", .handler = answering("third"), .bodyBytes = 64}), std::logic_error);
    EXPECT_NO_THROW(server->on("cart/list", answering("picture"), ShopServer::Method::Get));
    EXPECT_NO_THROW(server->onExternal("/api/cart/list/page", answering("page")));
    EXPECT_THROW(server->onExternal("/api/cart/list/page", answering("again")), std::logic_error);
    EXPECT_EQ(parsed(client->Post("/api/cart/list", "a=1", "application/x-www-form-urlencoded"))["data"], "first");
    EXPECT_EQ(parsed(client->Get("/api/cart/list"))["data"], "picture");
    // Counts the routes at this path: the POST and the GET. The two registrations that threw must
    // not have left an entry behind, and the external route has a path of its own.
    std::size_t listed = 0;
    for (const auto& route : server->routes()) listed += route.path == "cart/list" ? 1 : 0;
    EXPECT_EQ(listed, 2u);

    server->replyJson("cart/list", "canned");
    EXPECT_EQ(parsed(client->Post("/api/cart/list", "a=1", "application/x-www-form-urlencoded"))["data"], "canned");
    // Removing the route frees its method and path, so the strict rule no longer objects to
    // registering it again.
    server->remove("cart/list");
    EXPECT_NO_THROW(server->on("cart/list", answering("anew")));
}

// A route's record says whom it answers, and the server asks the route's owner check before its handler runs: a
// caller the check refuses gets the check's answer and never reaches the handler, and a route for shoppers without
// a check answers nobody.
TEST_F(ShopServerTest, ARoutesOwnerCheckRunsBeforeItsHandler) {
    server->setVerifySignatures(false);
    std::atomic<int> handled{0};
    const auto handler = [&handled](const RecordedRequest&) {
        ++handled;
        return ShopServer::envelope("yours");
    };
    std::vector<ShopServer::Access> asked;
    server->add({.path = "order/list",
                 .handler = handler,
                 .access = ShopServer::Access::Members,
                 .ownerCheck = [&asked](const RecordedRequest& request,
                                        ShopServer::Access access) -> std::optional<ShopServer::Reply> {
                     asked.push_back(access);
                     // An empty optional means no objection, and the handler runs. Returning a
                     // reply instead ends the request with that reply.
                     if (request.field("access_token") == "member") return std::nullopt;
                     return ShopServer::envelope(nullptr, 1001, "请先登录");
                 }});
    // Has an access level but no owner check, which is the combination that must be refused.
    server->add({.path = "address/list", .handler = handler, .access = ShopServer::Access::Shoppers});
    const auto post = [this](const std::string& path, const std::string& token) {
        return parsed(client->Post(path, "access_token=" + token, "application/x-www-form-urlencoded"));
    };
    EXPECT_EQ(post("/api/order/list", "member")["data"], "yours");
    EXPECT_EQ(post("/api/order/list", "guest")["message"], "请先登录");
    EXPECT_EQ(post("/api/address/list", "member")["code"], 403);
    // One of the three requests was handled.
    EXPECT_EQ(handled, 1);
    // The check is given its own route's access level. Two entries for three posts show that the
    // address/list request did not reach the check belonging to order/list.
    EXPECT_EQ(asked, (std::vector<ShopServer::Access>{ShopServer::Access::Members, ShopServer::Access::Members}));
}

// A handler that throws is answered with a plain 500 in the one shape of every refusal, naming nothing of what it
// threw, and the server goes on serving. Every reply, refusals included, says it is what its type says
// (X-Content-Type-Options: nosniff), so no client reads an upload as a page.
TEST_F(ShopServerTest, AThrowingHandlerGetsAPlain500AndEveryReplyIsNeverSniffed) {
    server->setVerifySignatures(false);
    server->on("broken", [](const RecordedRequest&) -> ShopServer::Reply {
        throw std::runtime_error("secret detail of the handler");
    });
    server->onExternal("/uploads/a.jpg", [](const RecordedRequest&) {
        // The body begins with two binary bytes followed by "<html>", content a sniffing browser
        // might take for a page in spite of the image/jpeg type.
        return ShopServer::shared(std::make_shared<const std::string>("\xFF\xD8<html>"), "image/jpeg");
    });
    const auto broken = client->Post("/api/broken", "a=1", "application/x-www-form-urlencoded");
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->status, 500);
    EXPECT_EQ(parsed(broken), Json::parse(R"({"code":500,"message":"internal server error"})"));
    // The exact comparison above covers the body; the headers are searched as well, since they
    // could carry the exception's text too.
    for (const auto& [name, value] : broken->headers) {
        EXPECT_EQ(value.find("secret"), std::string::npos) << name << ": " << value;
    }
    // A served upload, a handler that throws, a path with no route and a DELETE: replies produced
    // in different ways, each of which must carry the header.
    const httplib::Result replies[] = {client->Get("/uploads/a.jpg"), client->Post("/api/broken", "a", "text/plain"),
                                       client->Get("/api/nowhere"), client->Delete("/uploads/a.jpg")};
    for (const auto& reply : replies) {
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->get_header_value("X-Content-Type-Options"), "nosniff") << reply->status;
    }
    EXPECT_EQ(replies[0]->get_header_value("Content-Type"), "image/jpeg");
}

// One background client sends a signed POST, a GET and an unsigned POST, one after the other, so
// their order is fixed. The unsigned one is refused but still counts as a request, is still
// observed and still satisfies the wait.
TEST_F(ShopServerTest, RecordsEveryRequestAndWaitsForFireAndForgetCalls) {
    std::vector<std::string> observed;
    std::mutex observedMutex;
    // The observer is called from the server's side while the test goes on, so the list it fills
    // is guarded here and again where it is compared.
    server->setRequestObserver([&](const RecordedRequest& request) {
        std::lock_guard lock(observedMutex);
        observed.push_back(request.path);
    });
    // With no time to wait, this only looks: nothing has arrived yet, so the answer is false at
    // once.
    EXPECT_FALSE(server->waitForRequests(1, 0.0));

    std::thread sender([port = server->port()] {
        httplib::Client background("127.0.0.1", port);
        background.Post("/api/device/register", params(signedFields({{"token", "abc"}})));
        background.Get("/api/app/getVerifyCode");
        background.Post("/api/device/register", params({{"token", "unsigned"}}));
    });
    // Waits for arrivals, not for the sender to finish, so the join below is still needed before
    // the thread object goes away.
    EXPECT_TRUE(server->waitForRequests(3, 10.0));
    sender.join();

    EXPECT_EQ(server->requestCount(), 3u);
    // Only the third request counts: the first was signed and a GET is not checked.
    EXPECT_EQ(server->badSignatureCount(), 1u);
    auto registrations = server->requestsTo("device/register");
    ASSERT_EQ(registrations.size(), 2u);
    EXPECT_EQ(registrations[0].field("token"), "abc");
    // Refused before its fields were read: recorded with its body as it came.
    EXPECT_EQ(server->lastRequest("device/register")->body, "token=unsigned");
    EXPECT_TRUE(server->lastRequest("device/register")->formFields.empty());
    // A path nobody requested gives an empty optional, not an empty record.
    EXPECT_EQ(server->lastRequest("never/called"), std::nullopt);
    {
        std::lock_guard lock(observedMutex);
        EXPECT_EQ(observed, (std::vector<std::string>{"device/register", "app/getVerifyCode", "device/register"}));
    }

    // Resets both counters along with the list of requests.
    server->clearRequests();
    EXPECT_EQ(server->requestCount(), 0u);
    EXPECT_EQ(server->badSignatureCount(), 0u);
    EXPECT_TRUE(server->requests().empty());
}

// Transport faults as our libcurl-based client meets them.
struct CurlOutcome {
    CURLcode code = CURLE_OK;
    // Stays 0 when no response status was received.
    long status = 0;
    std::string body;
};

// Sends one blocking POST on a handle of its own, so no connection or option carries over between
// calls. The received part of the body is kept even when the transfer fails.
CurlOutcome curlPost(const std::string& url, const std::string& form) {
    CurlOutcome outcome;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // libcurl makes its own copy of the form. No size is set, so the length is taken up to the
    // first NUL, and the form must not contain one.
    curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, form.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &outcome.body);
    // The plus sign turns the lambda into a plain function pointer. curl_easy_setopt is variadic,
    // so it would not make that conversion itself. This works only while the lambda captures
    // nothing, which is why the string comes in through the last argument.
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* body) {
        static_cast<std::string*>(body)->append(data, size * count);
        // libcurl treats any number other than the one it passed in as a write error and aborts
        // the transfer.
        return size * count;
    });
    outcome.code = curl_easy_perform(curl);
    // The status belongs to the handle, so it has to be read before the cleanup frees it.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &outcome.status);
    curl_easy_cleanup(curl);
    return outcome;
}

// Covers four replies: a complete 500, a complete body that is not JSON, a body cut after 10 bytes
// and a connection closed before any body. libcurl reports the first two as successful transfers
// and the last two as partial ones.
TEST_F(ShopServerTest, SimulatesServerErrorsAndBrokenTransfers) {
    auto serverError = ShopServer::raw("<html>Internal Server Error</html>", "text/html", 500);
    auto notJson = ShopServer::raw("this is not json", "application/json");
    ShopServer::Reply truncated = ShopServer::envelope({{"items", Json::array({1, 2, 3})}});
    // Affects only what is sent; the reply's own body stays whole, so the check below can take its
    // first 10 characters as the expected text.
    truncated.truncateBodyAt = 10;
    ShopServer::Reply dropped = ShopServer::envelope(nullptr);
    dropped.closeConnection = true;

    server->setVerifySignatures(false);
    server->reply("error", serverError);
    server->reply("text", notJson);
    server->reply("truncated", truncated);
    server->reply("dropped", dropped);

    auto error = curlPost(server->baseUrl() + "/error", "a=1");
    // libcurl does not turn an error status into a failed transfer unless asked to, so the 500
    // appears in the status alone.
    EXPECT_EQ(error.code, CURLE_OK);
    EXPECT_EQ(error.status, 500);
    EXPECT_EQ(error.body, serverError.body);

    auto text = curlPost(server->baseUrl() + "/text", "a=1");
    EXPECT_EQ(text.code, CURLE_OK);
    EXPECT_EQ(text.body, "this is not json");

    auto cut = curlPost(server->baseUrl() + "/truncated", "a=1");
    // libcurl gives this code when fewer bytes arrive than the reply announced, so the announced
    // length was larger than the 10 bytes sent.
    EXPECT_EQ(cut.code, CURLE_PARTIAL_FILE);
    EXPECT_EQ(cut.body, truncated.body.substr(0, 10));

    auto hungUp = curlPost(server->baseUrl() + "/dropped", "a=1");
    // The same code with an empty body: the headers arrived and promised content, then the
    // connection ended.
    EXPECT_EQ(hungUp.code, CURLE_PARTIAL_FILE);
    EXPECT_TRUE(hungUp.body.empty());

    // The server carries on after a dropped connection.
    EXPECT_EQ(curlPost(server->baseUrl() + "/text", "a=1").code, CURLE_OK);
}

// In a JSON fixture, {{base}} is replaced by the server's root URL wherever it occurs, twice in a
// row included. Other files are sent untouched. The test uses a fixture folder of its own so that
// it can write files with the marker.
TEST(ShopServerFixtureTest, FixturesPointAtTheServerAndTheFallbackAnswersTheRest) {
    // Declared first, so it is destroyed after the server that reads files below it.
    testing::TemporaryHome home;
    const auto root = home.path() / "fixtures";
    std::filesystem::create_directories(root / "shop");
    auto write = [&](const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the server is asked for it. Binary mode keeps the bytes as given.
        std::ofstream(root / name, std::ios::binary) << text;
    };
    write("shop/banner.json", R"({"code":1,"data":{"image_url":"{{base}}/images/a.png","home":"{{base}}{{base}}"}})");
    write("logo.png", "{{base}} stays in pictures");

    ShopServer::Options options;
    options.fixtureRoot = root.string();
    ShopServer server(options);
    server.setFallback([](const RecordedRequest& request) {
        return ShopServer::raw("fallback for " + request.path, "text/plain");
    });
    server.replyFixture("logo", "logo.png");
    ASSERT_TRUE(server.start());
    httplib::Client client("127.0.0.1", server.port());
    // The root URL has no "/api" part, so "{{base}}/images/a.png" points outside the prefix, to
    // the same path the fallback answers below.
    const std::string rootUrl = server.rootUrl();

    auto banner = client.Post("/api/shop/banner", params(signedFields({{"page_index", "1"}})));
    ASSERT_TRUE(banner);
    EXPECT_EQ(parsed(banner)["data"]["image_url"], rootUrl + "/images/a.png");
    EXPECT_EQ(parsed(banner)["data"]["home"], rootUrl + rootUrl);

    auto logo = client.Get("/api/logo");
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->body, "{{base}} stays in pictures");

    // Routes and fixtures come first; the fallback sees only what they leave, inside or outside the prefix.
    const std::pair<const char*, const char*> unanswered[] = {{"/images/a.png", "/images/a.png"},
                                                              {"/api/shop/none", "shop/none"}};
    // The fallback sees the recorded path: inside the prefix it is shortened, so "/api/shop/none"
    // becomes "shop/none", while a path outside it stays whole.
    for (const auto& [path, recordedPath] : unanswered) {
        auto other = client.Get(path);
        ASSERT_TRUE(other) << path;
        EXPECT_EQ(other->body, std::string("fallback for ") + recordedPath) << path;
    }
}

// A held route records and handles its requests, but their replies wait at the server until the test opens the
// gate; other routes, and the route's requests past the count held, answer at once.
TEST_F(ShopServerTest, HeldRepliesWaitAtTheServerUntilTheGateOpens) {
    server->replyJson("user/detail", {{"nickname", "小明"}});
    auto gate = server->holdReplies("/api/user/detail", 2);
    std::atomic<int> answered = 0;
    std::vector<std::thread> clients;
    // A shared_ptr built from a null pointer and a deleter still runs the deleter, so this acts as
    // a scope guard. It matters when an assertion returns early: destroying a joinable thread ends
    // the program. The gate has to open before the joins, or they would wait for replies still
    // held.
    const std::shared_ptr<void> joinAtEnd(nullptr, [&](void*) {
        gate->open();
        for (auto& client : clients) client.join();
    });
    for (int i = 0; i < 3; ++i) {
        clients.emplace_back([&] {
            // Each thread has its own client, so a held reply blocks that thread's connection and
            // not the other requests.
            httplib::Client own("127.0.0.1", server->port());
            if (own.Post("/api/user/detail", params(signedFields({{"page_index", "1"}})))) ++answered;
        });
    }
    ASSERT_TRUE(gate->waitUntilHeld(2));
    ASSERT_TRUE(server->waitForRequests(3, 30));
    // No reply was set for this path. Any HTTP answer makes the result true, so this shows that
    // the server responds, whatever the status.
    EXPECT_TRUE(postSigned("/api/order/cancel")) << "another route answers";
    // Two of the three are held; the third passed, so only it can have been answered.
    EXPECT_EQ(gate->held(), 2u);
    // At most one and not exactly one, because the third reply may still be on its way to its
    // client.
    EXPECT_LE(answered, 1);
    EXPECT_EQ(server->requestsTo("user/detail").size(), 3u) << "held requests are recorded as they arrive";
    gate->open();
    for (auto& client : clients) client.join();
    // The threads are joined already, and joining one twice throws. With the list empty, the guard
    // has nothing left to join.
    clients.clear();
    EXPECT_EQ(answered, 3);
    EXPECT_TRUE(postSigned("/api/user/detail")) << "an open gate holds nothing";
}

// The gate holds the requests that arrived first, not those whose handlers happen to finish first: here the first
// request's handler finishes only after the second one has been answered, as a busy machine may have it.
TEST_F(ShopServerTest, TheGateHoldsTheFirstRequestsToArriveHoweverTheirHandlersRace) {
    std::mutex mutex;
    std::condition_variable changed;
    bool secondAnswered = false;
    server->on("user/detail", [&](const RecordedRequest& request) {
        // The field's presence is checked first because at() throws when it is absent.
        if (request.form.count("page_index") && request.form.at("page_index") == "1") {
            std::unique_lock lock(mutex);
            // Waiting releases the mutex, so the test can set the flag. The predicate covers a
            // flag set before the wait began, and the time limit lets a failing test end instead
            // of hanging.
            changed.wait_for(lock, std::chrono::seconds(30), [&] { return secondAnswered; });
        }
        return ShopServer::envelope({{"nickname", "小明"}});
    });
    auto gate = server->holdReplies("user/detail", 1);
    std::atomic<bool> firstAnswered = false;
    std::thread first([&] {
        httplib::Client own("127.0.0.1", server->port());
        firstAnswered = static_cast<bool>(own.Post("/api/user/detail", params(signedFields({{"page_index", "1"}}))));
    });
    // Releases the handler, then the gate, then joins: the request passes through these two waits
    // in this order, and joining before both are released could block. Declared after the thread,
    // so it runs before the thread object is destroyed.
    const std::shared_ptr<void> joinAtEnd(nullptr, [&](void*) {
        {
            std::lock_guard lock(mutex);
            secondAnswered = true;
        }
        changed.notify_all();
        gate->open();
        if (first.joinable()) first.join();
    });
    // Request 1 is counted on arrival, while its handler is still waiting. Sending request 2 only
    // after this fixes which of them came first.
    ASSERT_TRUE(server->waitForRequests(1, 30));
    EXPECT_EQ(gate->held(), 0u) << "a request counts as held only once its handler is done";

    EXPECT_TRUE(postSigned("/api/user/detail", {{"page_index", "2"}})) << "the second passes the gate";
    {
        std::lock_guard lock(mutex);
        secondAnswered = true;
    }
    changed.notify_all();
    ASSERT_TRUE(gate->waitUntilHeld(1)) << "the first is held, the request that arrived first";
    EXPECT_EQ(gate->held(), 1u);
    EXPECT_FALSE(firstAnswered) << "the first stays held until the gate opens";
    gate->open();
    // The join makes sure that the thread has stored its result before the flag is read.
    first.join();
    EXPECT_TRUE(firstAnswered);
}

// A reply held at the gate wakes the app's run loop, so a test that runs the app until a request is held (as screen
// tests do) looks again at once instead of sleeping until its time-out. The reply is held only after the loop below
// has looked and gone to sleep; without the wake it would sleep on until the case watch ends the program.
TEST_F(ShopServerTest, AHeldReplyWakesTheAppsRunLoop) {
    // Two flags for two handshakes: "started" tells the test that the handler is running, and
    // "released" lets the handler finish.
    struct Handover {
        std::mutex mutex;
        std::condition_variable changed;
        bool started = false;
        bool released = false;
    };
    // Shared ownership, because the handler registered with the server keeps a reference, and the
    // fixture's server outlives the local variables of this test.
    const auto handover = std::make_shared<Handover>();
    // May run twice, once from the loop below and once from the guard. It only sets a flag to true
    // and notifies, so the repeat changes nothing.
    const auto release = [handover] {
        {
            std::lock_guard lock(handover->mutex);
            handover->released = true;
        }
        handover->changed.notify_all();
    };
    server->on("user/detail", [handover](const RecordedRequest&) {
        std::unique_lock lock(handover->mutex);
        handover->started = true;
        handover->changed.notify_all();
        handover->changed.wait_for(lock, std::chrono::seconds(30), [&] { return handover->released; });
        return ShopServer::envelope({{"nickname", "小明"}});
    });
    auto gate = server->holdReplies("user/detail", 1);
    std::thread waiting([&] { postSigned("/api/user/detail"); });
    const std::shared_ptr<void> joinAtEnd(nullptr, [&](void*) {
        release();
        gate->open();
        waiting.join();
    });
    {
        std::unique_lock lock(handover->mutex);
        // Once this returns, the handler is known to be inside its wait, so the arrival's wake-up
        // has already been given and can be used up below.
        ASSERT_TRUE(handover->changed.wait_for(lock, std::chrono::seconds(30), [&] { return handover->started; }));
    }
    // The request's arrival woke the loop before its handler ran; that wake is spent here.
    base::RunLoop::main().runUntil([] { return false; }, 0.001);

    // 24 * 3600 = 86400, long enough that the loop cannot pass the test by running into its time
    // limit.
    constexpr double kLongerThanAnyCase = 24 * 3600;
    bool handlerReleased = false;
    EXPECT_TRUE(base::RunLoop::main().runUntil(
        [&] {
            // On the first look the handler is released and the answer is false, so the loop goes
            // to sleep. On a later look the count is compared: 1 ends the loop, while 0 after some
            // other wake-up sends it back to waiting. Releasing from inside the condition
            // guarantees that the reply was not held before the loop had looked.
            if (handlerReleased) return gate->held() == 1;
            release();
            handlerReleased = true;
            return false;
        },
        kLongerThanAnyCase));
    EXPECT_EQ(gate->held(), 1u);
}

// Stopping the server, or holding the route anew, lets the replies held go.
TEST_F(ShopServerTest, StoppingOrHoldingAgainOpensTheGate) {
    auto first = server->holdReplies("user/detail");
    std::thread waiting([&] { postSigned("/api/user/detail"); });
    // On the normal path stop() has already been called when this runs, so this is a second call,
    // followed by the join of the second thread.
    const std::shared_ptr<void> joinAtEnd(nullptr, [&](void*) {
        server->stop();
        if (waiting.joinable()) waiting.join();
    });
    ASSERT_TRUE(first->waitUntilHeld());
    auto second = server->holdReplies("user/detail");
    EXPECT_TRUE(first->isOpen());
    // Returns only because the first gate let its reply go. The join is also needed before the
    // thread variable is used again, since assigning to a joinable thread ends the program.
    waiting.join();

    waiting = std::thread([&] { postSigned("/api/user/detail"); });
    ASSERT_TRUE(second->waitUntilHeld());
    server->stop();
    EXPECT_TRUE(second->isOpen());
}

// Servers with default options can run side by side because each gets a port of its own. Asking
// for a port already in use makes start() return false instead of throwing.
TEST(ShopServerPortTest, TwoServersGetTheirOwnPorts) {
    ShopServer first;
    ShopServer second;
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(second.start());
    EXPECT_NE(first.port(), second.port());

    ShopServer::Options taken;
    taken.port = first.port();
    ShopServer clash(taken);
    EXPECT_FALSE(clash.start());
}

// Either a filename parameter, even an empty one, or a binary content type makes a part a file.
// The first file part has the type text/plain, so there the filename decides; the second has no
// filename, so there the type decides.
TEST_F(ShopServerTest, PartsNamingAnEmptyFileOrCarryingBinaryContentAreFiles) {
    server->replyJson("image/upload", {{"url", "http://img/2.jpg"}});
    // Signs "access_token" alone. If either picture were taken for a text field, it would be drawn
    // into the signature check and the verdict would not be Valid.
    Fields textFields = signedFields({{"access_token", "0"}});
    // The ten bytes are not valid text, so a conversion on the way would show up in the comparison
    // of the recorded bytes.
    const std::string jpeg("\xff\xd8\xff\xe0jpeg\xff\xd9", 10);
    // As libcurl writes them: a part with filename="" and one with a binary type and no file name at all.
    const std::string body = "--XyZ\r\nContent-Disposition: form-data; name=\"access_token\"\r\n\r\n0\r\n"
                             "--XyZ\r\nContent-Disposition: form-data; name=\"secret_kvr\"\r\n\r\n" +
                             textFields["secret_kvr"] +
                             "\r\n--XyZ\r\nContent-Disposition: form-data; name=\"image\"; filename=\"\"\r\n"
                             "Content-Type: text/plain\r\n\r\n" + jpeg +
                             "\r\n--XyZ\r\nContent-Disposition: form-data; name=\"photo\"\r\n"
                             "Content-Type: image/jpeg\r\n\r\n" + jpeg + "\r\n--XyZ--\r\n";
    auto reply = client->Post("/api/image/upload", body, "multipart/form-data; boundary=XyZ");
    ASSERT_TRUE(reply);
    EXPECT_EQ(parsed(reply)["code"], 1);
    auto recorded = server->lastRequest("image/upload");
    ASSERT_TRUE(recorded);
    EXPECT_TRUE(recorded->isMultipart());
    EXPECT_EQ(recorded->signature, SignatureVerdict::Valid);
    // The two are "access_token" and "secret_kvr".
    ASSERT_EQ(recorded->formFields.size(), 2u);
    ASSERT_EQ(recorded->files.size(), 2u);
    EXPECT_EQ(recorded->files[0].fieldName, "image");
    EXPECT_EQ(recorded->files[0].fileName, "");
    EXPECT_EQ(recorded->files[0].bytes, jpeg);
    EXPECT_EQ(recorded->files[1].fieldName, "photo");
    EXPECT_EQ(recorded->files[1].contentType, "image/jpeg");
}

// A url-encoded body of exactly `bytes` bytes: one long field.
std::string formBodyOf(std::size_t bytes) {
    const std::string name = "comment=";
    return name + std::string(bytes - name.size(), 'x');
}

// The limit is inclusive and belongs to the route: a body of exactly the limit passes and one byte
// more is refused. A refused request is still recorded, but without body or fields.
TEST_F(ShopServerTest, ABodyPastItsRoutesLimitIsRefusedWith413AndNeverKept) {
    server->setVerifySignatures(false);
    std::atomic<int> handled{0};
    auto counting = [&handled](const RecordedRequest&) {
        ++handled;
        return ShopServer::envelope(nullptr);
    };
    // 4 * 1024 * 1024 = 4194304 bytes, more than the default limit, so limit + 1 bytes are refused
    // on one route and accepted on the other.
    constexpr std::size_t kPhotoLimit = 4 * 1024 * 1024;
    server->on("order/create", counting);
    server->add({.path = "/api/image/upload", .handler = counting, .bodyBytes = kPhotoLimit});
    const std::size_t limit = ShopServer::kDefaultBodyLimitBytes;

    struct Case {
        const char* path;
        std::size_t bytes;
        int status;
    };
    const Case cases[] = {
        {"/api/order/create", limit, 200},
        {"/api/order/create", limit + 1, 413},
        {"/api/image/upload", limit + 1, 200},   // a photo route takes more
        {"/api/image/upload", kPhotoLimit, 200},
        {"/api/image/upload", kPhotoLimit + 1, 413},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " with " + std::to_string(c.bytes) + " bytes");
        // The counter runs on through the table, so each case compares with its value just before
        // the request.
        const int before = handled;
        auto reply = client->Post(c.path, formBodyOf(c.bytes), "application/x-www-form-urlencoded");
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, c.status);
        const auto recorded = server->lastRequest(c.path);
        ASSERT_TRUE(recorded);
        if (c.status == 200) {
            EXPECT_EQ(handled, before + 1);
            EXPECT_EQ(recorded->body.size(), c.bytes);
        } else {
            EXPECT_EQ(parsed(reply)["code"], 413);
            EXPECT_EQ(handled, before) << "no handler sees a refused body";
            EXPECT_TRUE(recorded->body.empty());
            EXPECT_TRUE(recorded->form.empty());
        }
    }

    // A chunked body, whose length nobody declared, is refused once it runs past the limit; so is a multipart one.
    auto chunked = client->Post(
        "/api/order/create",
        [](std::size_t offset, httplib::DataSink& sink) {
            // The offset is the number of bytes sent so far. The body ends only after the default
            // limit has been passed, so the refusal cannot be avoided by the sender stopping
            // early.
            if (offset > ShopServer::kDefaultBodyLimitBytes) {
                sink.done();
                return true;
            }
            // The first piece carries the field's name in addition to its 64 * 1024 = 65536
            // characters, making 65544 bytes; later pieces continue the same value.
            const std::string piece = offset == 0 ? "comment=" + std::string(64 * 1024, 'x') : std::string(64 * 1024, 'x');
            return sink.write(piece.data(), piece.size());
        },
        "application/x-www-form-urlencoded");
    ASSERT_TRUE(chunked);
    EXPECT_EQ(chunked->status, 413);
    // The field's value alone fills the limit, so the boundaries and headers around it push the
    // whole body past it.
    const std::string part(limit, 'p');
    auto multipart = client->Post("/api/order/create",
                                  "--XyZ\r\nContent-Disposition: form-data; name=\"comment\"\r\n\r\n" + part +
                                      "\r\n--XyZ--\r\n",
                                  "multipart/form-data; boundary=XyZ");
    ASSERT_TRUE(multipart);
    EXPECT_EQ(multipart->status, 413);
    EXPECT_TRUE(server->lastRequest("order/create")->formFields.empty());
    // The three rows of the table with status 200. The chunked and the multipart request added
    // nothing.
    EXPECT_EQ(handled, 3);
    EXPECT_EQ(client->Post("/api/order/create", formBodyOf(100), "application/x-www-form-urlencoded")->status, 200)
        << "the server keeps serving";
}

// The server's largest body is 2 MiB and caps what a route may ask for. The route asks for 64 MiB,
// yet 2097153 bytes are refused and 2097152 are accepted.
TEST(ShopServerBodyTest, ABodyLongerThanAnyRouteTakesIsSkippedUnread) {
    ShopServer::Options options;
    options.largestBodyBytes = 2 * 1024 * 1024;
    ShopServer server(options);
    server.setVerifySignatures(false);
    int handled = 0;
    // A route cannot be given more than the largest.
    server.add({.path = "image/upload",
                .handler =
                    [&handled](const RecordedRequest&) {
                        ++handled;
                        return ShopServer::envelope(nullptr);
                    },
                .bodyBytes = 64 * 1024 * 1024});
    ASSERT_TRUE(server.start());
    httplib::Client client("127.0.0.1", server.port());
    // One body just past the cap and one three times its size, 6291456 bytes. Both must come back
    // as a readable 413 and not as a broken connection.
    for (const std::size_t bytes : {options.largestBodyBytes + 1, 3 * options.largestBodyBytes}) {
        auto reply = client.Post("/api/image/upload", formBodyOf(bytes), "application/x-www-form-urlencoded");
        ASSERT_TRUE(reply) << bytes;
        EXPECT_EQ(reply->status, 413) << bytes;
    }
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(client.Post("/api/image/upload", formBodyOf(options.largestBodyBytes), "application/x-www-form-urlencoded")
                  ->status,
              200);
    EXPECT_EQ(handled, 1);
}

// The limit applies to the stored records alone: the total count, the observer and the waiting all
// cover three requests in every case, even when none is kept.
TEST(ShopServerRecordTest, KeepsOnlyAsManyRequestsAsItIsToldWhileCountingAndObservingThemAll) {
    struct Case {
        // With 2, the oldest request is dropped: after a, b and c the list holds b and c. The
        // largest size_t value stands for no practical limit.
        std::size_t kept;
        std::vector<std::string> paths; // what `requests` keeps of three requests
    };
    const Case cases[] = {
        {2, {"b", "c"}},
        {0, {}},
        {std::numeric_limits<std::size_t>::max(), {"a", "b", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("kept " + std::to_string(c.kept));
        ShopServer::Options options;
        options.keptRequests = c.kept;
        ShopServer server(options);
        std::atomic<int> observed{0};
        server.setRequestObserver([&observed](const RecordedRequest&) { ++observed; });
        ASSERT_TRUE(server.start());
        httplib::Client client("127.0.0.1", server.port());
        // The requests are sent one after another, so the order of arrival is known. They need no
        // routes, since a request is recorded whatever the answer.
        for (const char* path : {"a", "b", "c"}) client.Get(std::string("/api/") + path);
        EXPECT_TRUE(server.waitForRequests(3, 10.0));
        EXPECT_EQ(server.requestCount(), 3u);
        EXPECT_EQ(observed, 3);
        std::vector<std::string> kept;
        for (const auto& request : server.requests()) kept.push_back(request.path);
        EXPECT_EQ(kept, c.paths);
        // "a" is the oldest request, so it can be found only when all three were kept. With fewer
        // kept, a lookup gives nothing although the request was counted.
        EXPECT_EQ(server.lastRequest("a").has_value(), c.paths.size() == 3);
        server.clearRequests();
        EXPECT_EQ(server.requestCount(), 0u);
        // Waiting goes by the count, which is 0 again after clearing, so a single request is not
        // yet met.
        EXPECT_FALSE(server.waitForRequests(1, 0.0));
    }
}

} // namespace
