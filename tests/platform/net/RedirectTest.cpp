// Redirects: every hop judged by one rule, and the client following only what the rule lets it, between two
// loopback origins (127.0.0.1 and 127.0.0.2).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Bitmap.h"
#include "platform/base/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/net/RedirectRule.h"
#include "tests/platform/net/NetTestSupport.h"

namespace redirecttest {

using net::Credentials;
using net::HttpClient;
using net::HttpError;
using net::HttpTask;
using net::RedirectRule;

TEST(RedirectRuleTest, EveryHopIsJudgedByOriginSchemeStatusAndCount) {
    struct Case {
        const char* from;
        const char* to;
        long status;
        const char* method;
        bool credentials;
        int hopsSoFar;
        // Expected: followed with this method (and its body again), or refused saying this.
        const char* nextMethod;
        bool resendBody;
        const char* refusal;
    };
    const Case cases[] = {
        // Credentials stay within their origin, whatever the status.
        {"http://shop:8080/api/home", "http://other:8080/api/home", 301, "POST", true, 0, "", false, "another origin"},
        {"http://shop:8080/api/home", "http://other:8080/api/home", 302, "POST", true, 0, "", false, "another origin"},
        {"http://shop:8080/api/home", "http://other:8080/api/home", 303, "POST", true, 0, "", false, "another origin"},
        {"http://shop:8080/api/home", "http://other:8080/api/home", 307, "POST", true, 0, "", false, "another origin"},
        {"http://shop:8080/api/home", "http://other:8080/api/home", 308, "POST", true, 0, "", false, "another origin"},
        {"http://shop/picture?token=1", "http://cdn/picture", 302, "GET", true, 0, "", false, "another origin"},
        // An origin is scheme, host and port: another port or scheme is another origin, the default port is no port.
        {"http://shop:8080/a", "http://shop:8081/a", 302, "GET", true, 0, "", false, "another origin"},
        {"http://shop/a", "https://shop/a", 302, "GET", true, 0, "", false, "another origin"},
        {"http://shop/a", "http://shop:80/b", 307, "POST", true, 0, "POST", true, ""},
        {"https://shop/a", "https://SHOP:443/b", 308, "POST", true, 0, "POST", true, ""},
        // Within the origin: 301, 302 and 303 go on with a GET without a body, 307 and 308 with method and body.
        {"http://shop/a", "http://shop/b", 301, "POST", true, 0, "GET", false, ""},
        {"http://shop/a", "http://shop/b", 302, "POST", true, 0, "GET", false, ""},
        {"http://shop/a", "http://shop/b", 303, "POST", true, 0, "GET", false, ""},
        {"http://shop/a", "http://shop/b", 307, "POST", true, 0, "POST", true, ""},
        {"http://shop/a", "http://shop/b", 308, "POST", true, 0, "POST", true, ""},
        {"http://shop/a", "http://shop/b", 307, "GET", true, 0, "GET", false, ""},
        // Without credentials any http(s) origin will do, but a body is never sent to another one.
        {"http://shop/p.png", "http://cdn/p.png", 301, "GET", false, 0, "GET", false, ""},
        {"http://shop/p.png", "https://cdn/p.png", 302, "GET", false, 0, "GET", false, ""},
        {"http://shop/p.png", "http://cdn/p.png", 303, "GET", false, 0, "GET", false, ""},
        {"http://shop/p.png", "http://cdn/p.png", 307, "GET", false, 0, "GET", false, ""},
        {"http://shop/p.png", "http://cdn/p.png", 308, "GET", false, 0, "GET", false, ""},
        {"http://shop/form", "http://other/form", 307, "POST", false, 0, "", false, "another origin"},
        {"http://shop/form", "http://other/form", 308, "POST", false, 0, "", false, "another origin"},
        {"http://shop/form", "http://other/form", 303, "POST", false, 0, "GET", false, ""},
        // Never from https to http, whatever the status: not to another host, not to the same one, with or without
        // credentials.
        {"https://shop/a", "http://shop/a", 301, "GET", false, 0, "", false, "from https to http"},
        {"https://shop/a", "http://cdn/a", 302, "GET", false, 0, "", false, "from https to http"},
        {"https://shop/a", "http://shop/a", 303, "POST", true, 0, "", false, "from https to http"},
        {"https://shop/p.png", "http://cdn/p.png", 303, "GET", false, 0, "", false, "from https to http"},
        {"https://shop/a", "http://shop/a", 307, "POST", true, 0, "", false, "from https to http"},
        {"https://shop:8443/a", "http://shop:8443/a", 308, "GET", true, 0, "", false, "from https to http"},
        {"https://shop/p.png", "https://cdn/p.png", 302, "GET", false, 0, "GET", false, ""},
        // http(s) only.
        {"http://shop/a", "ftp://shop/a", 302, "GET", false, 0, "", false, "not http(s)"},
        {"http://shop/a", "file:///etc/passwd", 302, "GET", false, 0, "", false, "not http(s)"},
        {"http://shop/a", "javascript:alert(1)", 302, "GET", false, 0, "", false, "not http(s)"},
        {"http://shop/a", "", 302, "GET", false, 0, "", false, "not http(s)"},
        {"http://shop/a", "http://", 302, "GET", false, 0, "", false, "not http(s)"},
        // At most eight hops.
        {"http://shop/a", "http://shop/b", 302, "GET", false, RedirectRule::kMaxHops - 1, "GET", false, ""},
        {"http://shop/a", "http://shop/b", 302, "GET", false, RedirectRule::kMaxHops, "", false, "more than 8"},
        {"http://shop/a", "http://shop/b", 307, "POST", true, RedirectRule::kMaxHops, "", false, "more than 8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to + " " + std::to_string(c.status) + " " + c.method +
                     (c.credentials ? " with credentials" : "") + " after " + std::to_string(c.hopsSoFar));
        const auto decision = RedirectRule::judge({c.from, c.to, c.status, c.method, c.credentials, c.hopsSoFar});
        const bool follows = std::string(c.refusal).empty();
        EXPECT_EQ(decision.follow, follows) << decision.refusal;
        if (follows) {
            EXPECT_EQ(decision.method, c.nextMethod);
            EXPECT_EQ(decision.resendBody, c.resendBody);
        } else {
            EXPECT_NE(decision.refusal.find(c.refusal), std::string::npos) << decision.refusal;
        }
    }
}

TEST(RedirectRuleTest, ARefusalNamesTheAddressAsLogsShowIt) {
    const auto decision = RedirectRule::judge(
        {"http://shop/api/home", "http://someone:pa55word@evil.example:9000/steal?access_token=T0KEN#fr4gment", 307,
         "POST", true, 0});
    ASSERT_FALSE(decision.follow);
    EXPECT_NE(decision.refusal.find("redirected to another origin"), std::string::npos) << decision.refusal;
    EXPECT_NE(decision.refusal.find("evil.example"), std::string::npos) << decision.refusal;
    for (const char* hidden : {"someone", "pa55word", "T0KEN", "access_token", "fr4gment"}) {
        EXPECT_EQ(decision.refusal.find(hidden), std::string::npos) << hidden << " in " << decision.refusal;
    }
}

TEST(RedirectRuleTest, WhichRequestsCarryCredentials) {
    const std::pair<const char*, bool> addresses[] = {
        {"http://shop/images/p.png", false},
        {"https://shop:8443/images/p.png#top", false},
        {"http://shop/images/p.png?token=1", true},
        {"http://shop/api?", true},
        {"http://user:secret@shop/p.png", true},
        {"http://user@shop/p.png", true},
        // What libcurl cannot read counts as carrying them when it may.
        {"http://sh op/p.png?token=1", true},
        {"http://sh op/p.png", false},
    };
    for (const auto& [address, carries] : addresses) {
        EXPECT_EQ(RedirectRule::addressCarriesCredentials(address), carries) << address;
    }
    EXPECT_TRUE(RedirectRule::carriesCredentials(Credentials::ByRequest, true, "http://shop/api/home"));
    EXPECT_FALSE(RedirectRule::carriesCredentials(Credentials::ByRequest, false, "http://shop/p.png"));
    EXPECT_TRUE(RedirectRule::carriesCredentials(Credentials::ByRequest, false, "http://shop/p.png?token=1"));
    EXPECT_TRUE(RedirectRule::carriesCredentials(Credentials::Carried, false, "http://shop/p.png"));
    EXPECT_FALSE(RedirectRule::carriesCredentials(Credentials::None, true, "http://shop/p.png?v=2"));
}

// The same test a web page's hops go through (the page loader judges those itself).
TEST(RedirectRuleTest, OnlyHttpsToPlainHttpDowngrades) {
    const std::tuple<const char*, const char*, bool> hops[] = {
        {"https://shop/a", "http://shop/a", true},
        {"HTTPS://shop/a", "HTTP://cdn/b", true},
        {"https://shop:8443/a", "http://shop:8443/a", true},
        {"https://shop/a", "https://cdn/a", false},
        {"http://shop/a", "https://shop/a", false},
        {"http://shop/a", "http://cdn/a", false},
        {"https://shop/a", "ftp://shop/a", false},
        {"file:///pages/a.html", "http://shop/a", false},
    };
    for (const auto& [from, to, downgrades] : hops) {
        EXPECT_EQ(RedirectRule::downgrades(from, to), downgrades) << from << " -> " << to;
    }
}

// What a server of the second origin received.
struct Received {
    std::string method;
    std::string path;
    std::string body;
    std::string query;
    std::string authorization;
};

// The outcome of one request.
struct Outcome {
    bool done = false;
    bool succeeded = false;
    std::optional<HttpError> error;
    std::string finalUrl;
    long status = 0;
    std::string data;
    std::optional<base::Json> json;
    std::filesystem::path file;
};

class RedirectClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        base::RunLoop::main().resetForTesting();
        picture = *base::Bitmap::filled(2, 2, 0x336699FF).encodePng();
        other.server.set_logger([this](const httplib::Request& request, const httplib::Response&) {
            std::lock_guard lock(mutex);
            std::string query;
            for (const auto& [name, value] : request.params) query += name + "=" + value + "&";
            received.push_back({request.method, request.path, request.body, query,
                                request.get_header_value("Authorization")});
        });
        const auto answer = [this](const httplib::Request& request, httplib::Response& response) {
            if (request.path.ends_with(".png")) {
                response.set_content(picture, "image/png");
            } else {
                response.set_content(R"({"landed":"other"})", "application/json");
            }
        };
        other.server.Get(".*", answer);
        other.server.Post(".*", answer);
        other.start("127.0.0.2");

        // /to-other/<status>/<path>: to the same path on the second origin.
        const auto toOther = [this](const httplib::Request& request, httplib::Response& response) {
            response.status = std::stoi(request.matches[1]);
            response.set_header("Location", other.base() + "/" + request.matches[2].str());
        };
        shop.server.Get(R"(/to-other/(\d+)/(.*))", toOther);
        shop.server.Post(R"(/to-other/(\d+)/(.*))", toOther);
        // /within/<status>: to /landing, as a relative address.
        const auto within = [](const httplib::Request& request, httplib::Response& response) {
            response.status = std::stoi(request.matches[1]);
            response.set_header("Location", "/landing");
            response.set_content("the redirect's own body", "text/plain");
        };
        shop.server.Get(R"(/within/(\d+))", within);
        shop.server.Post(R"(/within/(\d+))", within);
        const auto landing = [this](const httplib::Request& request, httplib::Response& response) {
            base::Json fields = base::Json::object();
            // The picture's bytes are no text for JSON: the part says whether it is the picture.
            for (const auto& [name, part] : request.files) {
                fields[name] = part.content == picture ? "<the picture>" : part.content;
            }
            response.set_content(base::Json{{"method", request.method},
                                            {"body", request.body},
                                            {"parts", fields}}
                                     .dump(),
                                 "application/json");
        };
        shop.server.Get("/landing", landing);
        shop.server.Post("/landing", landing);
        shop.server.Get("/loop", [this](const httplib::Request&, httplib::Response& response) {
            ++loops;
            response.status = 302;
            response.set_header("Location", "/loop");
        });
        shop.server.Get("/nowhere", [](const httplib::Request&, httplib::Response& response) {
            response.status = 302; // no address to go to
        });
        shop.start();
    }
    void TearDown() override { base::RunLoop::main().resetForTesting(); }

    std::vector<Received> receivedByOther() {
        std::lock_guard lock(mutex);
        return received;
    }

    HttpClient::JsonBlock jsonInto(Outcome& outcome) {
        return [&outcome](const HttpTask& task, const base::Json& json) {
            outcome = {true, true, std::nullopt, task.finalUrl(), task.statusCode(), {}, json, {}};
        };
    }
    HttpClient::DataBlock dataInto(Outcome& outcome) {
        return [&outcome](const HttpTask& task, const std::string& bytes, const std::string&) {
            outcome = {true, true, std::nullopt, task.finalUrl(), task.statusCode(), bytes, std::nullopt, {}};
        };
    }
    HttpClient::FileBlock fileInto(Outcome& outcome) {
        return [&outcome](const HttpTask& task, const std::filesystem::path& file) {
            outcome = {true, true, std::nullopt, task.finalUrl(), task.statusCode(), {}, std::nullopt, file};
        };
    }
    HttpClient::FailureBlock failureInto(Outcome& outcome) {
        return [&outcome](const HttpTask& task, const HttpError& error) {
            outcome = {true, false, error, task.finalUrl(), task.statusCode(), {}, std::nullopt, {}};
        };
    }
    static bool allDone(const std::vector<Outcome>& outcomes) {
        return std::all_of(outcomes.begin(), outcomes.end(), [](const Outcome& o) { return o.done; });
    }

    nettest::LoopbackServer shop;
    nettest::LoopbackServer other;
    nettest::TemporaryFolder temporary;
    std::string picture;
    std::mutex mutex;
    std::vector<Received> received;
    std::atomic<int> loops = 0;
};

constexpr long kRedirectStatuses[] = {301, 302, 303, 307, 308};
constexpr std::size_t kFileCap = 1024 * 1024;

// A request that carries credentials ends at the redirect: the second origin hears nothing of it.
TEST_F(RedirectClientTest, RequestsWithCredentialsAreNeverSentToAnotherOrigin) {
    HttpClient client(shop.base());
    const HttpClient::Form signedForm = {{"access_token", "T0KEN"}, {"device_id", "D3VICE"}, {"secret_kvr", "S1GN"}};
    struct Row {
        std::string what;
        std::function<std::shared_ptr<HttpTask>(const std::string& path, Outcome&)> send;
    };
    const std::vector<Row> rows = {
        {"signed form", [&](const std::string& path, Outcome& o) {
             return client.postForm(path, signedForm, jsonInto(o), failureInto(o));
         }},
        {"multipart upload", [&](const std::string& path, Outcome& o) {
             return client.postMultipart(path, signedForm, {{"image", "a.png", "image/png", picture}}, jsonInto(o),
                                         failureInto(o));
         }},
        {"JSON GET", [&](const std::string& path, Outcome& o) { return client.get(path, jsonInto(o), failureInto(o)); }},
        {"data with a token in its address", [&](const std::string& path, Outcome& o) {
             return client.getData(path + "?token=T0KEN", dataInto(o), failureInto(o));
         }},
        {"download with a token in its address", [&](const std::string& path, Outcome& o) {
             return client.download(path + "?token=T0KEN", temporary.path() / "files" / "file", kFileCap,
                                    fileInto(o), failureInto(o));
         }},
        {"data its caller says carries them", [&](const std::string& path, Outcome& o) {
             return client.getData(path, dataInto(o), failureInto(o), Credentials::Carried);
         }},
    };
    std::vector<Outcome> outcomes(rows.size() * std::size(kRedirectStatuses));
    std::vector<std::string> paths;
    std::size_t next = 0;
    for (const Row& row : rows) {
        for (long status : kRedirectStatuses) {
            paths.push_back("/to-other/" + std::to_string(status) + "/api/picture.png");
            row.send(paths.back(), outcomes[next++]);
        }
    }
    ASSERT_TRUE(nettest::waitFor([&] { return allDone(outcomes); }));
    next = 0;
    for (const Row& row : rows) {
        for (long status : kRedirectStatuses) {
            SCOPED_TRACE(row.what + " " + std::to_string(status));
            const Outcome& outcome = outcomes[next];
            ASSERT_FALSE(outcome.succeeded);
            EXPECT_EQ(outcome.error->kind, HttpError::Kind::Transport);
            EXPECT_EQ(outcome.error->status, status);
            EXPECT_NE(outcome.error->message.find("redirected to another origin"), std::string::npos)
                << outcome.error->message;
            EXPECT_NE(outcome.error->message.find("127.0.0.2"), std::string::npos) << outcome.error->message;
            // The server that got the request is the one that answered.
            EXPECT_TRUE(outcome.finalUrl.starts_with(shop.url(paths[next]))) << outcome.finalUrl;
            ++next;
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path() / "files")) << "no partial file is left";
    EXPECT_EQ(receivedByOther().size(), 0u);
}

// Pictures and other plain downloads go on to wherever they are sent, never with a body.
TEST_F(RedirectClientTest, RequestsWithoutCredentialsFollowToAnotherOrigin) {
    HttpClient client(shop.base());
    std::vector<Outcome> data(std::size(kRedirectStatuses)), files(std::size(kRedirectStatuses)),
        saidNone(std::size(kRedirectStatuses));
    for (std::size_t i = 0; i < std::size(kRedirectStatuses); ++i) {
        const std::string path = "/to-other/" + std::to_string(kRedirectStatuses[i]) + "/p" + std::to_string(i);
        client.getData(path + ".png", dataInto(data[i]), failureInto(data[i]));
        client.download(path + ".png", temporary.path() / "files" / ("p" + std::to_string(i) + ".png"), kFileCap,
                        fileInto(files[i]), failureInto(files[i]));
        // A query or user info that its caller says is no credential does not hold it back, and stays behind.
        const std::string withUser = "http://someone:pa55word@" + shop.base().substr(7) + path + "v.png?v=2";
        client.getData(withUser, dataInto(saidNone[i]), failureInto(saidNone[i]), Credentials::None);
    }
    ASSERT_TRUE(nettest::waitFor([&] { return allDone(data) && allDone(files) && allDone(saidNone); }));
    for (std::size_t i = 0; i < std::size(kRedirectStatuses); ++i) {
        SCOPED_TRACE(kRedirectStatuses[i]);
        for (const Outcome* outcome : {&data[i], &files[i], &saidNone[i]}) {
            ASSERT_TRUE(outcome->succeeded) << outcome->error->message;
            EXPECT_EQ(outcome->status, 200);
            EXPECT_TRUE(outcome->finalUrl.starts_with(other.base())) << outcome->finalUrl;
        }
        EXPECT_EQ(data[i].data, picture);
        EXPECT_EQ(saidNone[i].data, picture);
        EXPECT_EQ(files[i].file, temporary.path() / "files" / ("p" + std::to_string(i) + ".png"));
        std::ifstream in(files[i].file, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), picture) << "without the redirect's own body";
    }
    const auto arrived = receivedByOther();
    EXPECT_EQ(arrived.size(), 3 * std::size(kRedirectStatuses));
    for (const Received& request : arrived) {
        EXPECT_EQ(request.method, "GET") << request.path;
        EXPECT_TRUE(request.body.empty()) << request.path;
        EXPECT_TRUE(request.authorization.empty()) << request.path << " " << request.authorization;
        EXPECT_TRUE(request.query.empty()) << request.path << " " << request.query;
    }
}

// Within the origin a signed request may be redirected: 301, 302 and 303 go on as a GET without the form, 307 and
// 308 send the same method and body again.
TEST_F(RedirectClientTest, WithinTheOriginTheStatusDecidesMethodAndBody) {
    HttpClient client(shop.base());
    std::vector<Outcome> forms(std::size(kRedirectStatuses)), uploads(std::size(kRedirectStatuses));
    for (std::size_t i = 0; i < std::size(kRedirectStatuses); ++i) {
        const std::string path = "/within/" + std::to_string(kRedirectStatuses[i]);
        client.postForm(path, {{"access_token", "T0KEN"}, {"a", "1"}}, jsonInto(forms[i]), failureInto(forms[i]));
        client.postMultipart(path, {{"access_token", "T0KEN"}}, {{"image", "a.png", "image/png", picture}},
                             jsonInto(uploads[i]), failureInto(uploads[i]));
    }
    ASSERT_TRUE(nettest::waitFor([&] { return allDone(forms) && allDone(uploads); }));
    for (std::size_t i = 0; i < std::size(kRedirectStatuses); ++i) {
        const long status = kRedirectStatuses[i];
        SCOPED_TRACE(status);
        const bool keepsMethod = status == 307 || status == 308;
        for (const Outcome* outcome : {&forms[i], &uploads[i]}) {
            ASSERT_TRUE(outcome->succeeded) << outcome->error->message;
            EXPECT_EQ(outcome->finalUrl, shop.url("/landing"));
            EXPECT_EQ((*outcome->json)["method"], keepsMethod ? "POST" : "GET");
        }
        EXPECT_EQ((*forms[i].json)["body"], keepsMethod ? "access_token=T0KEN&a=1" : "");
        const base::Json expectedParts =
            keepsMethod ? base::Json{{"access_token", "T0KEN"}, {"image", "<the picture>"}} : base::Json::object();
        EXPECT_EQ((*uploads[i].json)["parts"], expectedParts);
    }
    EXPECT_TRUE(receivedByOther().empty());
}

TEST_F(RedirectClientTest, ARedirectLoopEndsAfterEightHopsAndA3xxWithoutAnAddressIsAFailedStatus) {
    HttpClient client(shop.base());
    Outcome loop, nowhere;
    client.get("/loop", jsonInto(loop), failureInto(loop));
    client.get("/nowhere", jsonInto(nowhere), failureInto(nowhere));
    ASSERT_TRUE(nettest::waitFor([&] { return loop.done && nowhere.done; }));
    ASSERT_FALSE(loop.succeeded);
    EXPECT_EQ(loop.error->kind, HttpError::Kind::Transport);
    EXPECT_NE(loop.error->message.find("more than 8"), std::string::npos) << loop.error->message;
    EXPECT_EQ(loops, RedirectRule::kMaxHops + 1) << "the first request and eight hops";
    ASSERT_FALSE(nowhere.succeeded);
    EXPECT_EQ(nowhere.error->kind, HttpError::Kind::HttpStatus);
    EXPECT_EQ(nowhere.error->status, 302);
}

} // namespace redirecttest
