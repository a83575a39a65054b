// A JSON reply is bounded in the values it holds as well as in bytes and depth: one that holds more fails with a
// Decoding error, and the client goes on answering its other requests.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/base/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "tests/platform/net/NetTestSupport.h"

namespace {

using net::HttpClient;
using net::HttpError;
using net::HttpTask;

// An array of `values` values in all, the array itself counted: [0,0,…].
std::string zerosHolding(std::size_t values) {
    std::string text = "[";
    for (std::size_t zero = 1; zero < values; ++zero) text += "0,";
    if (text.size() > 1) text.pop_back();
    return text + "]";
}

// The reply's cap in bytes filled with empty objects: [{},{},…].
std::string emptyObjectsOfTheCap() {
    std::string text = "[{}";
    while (text.size() + 4 <= HttpClient::kMaxJsonReplyBytes) text += ",{}";
    return text + "]";
}

struct Answer {
    std::optional<base::Json> json;
    std::optional<HttpError> error;
    bool done() const { return json || error; }
};

class JsonReplyBoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        base::RunLoop::main().resetForTesting();
        reply("/at-the-bound", zerosHolding(base::kMaxJsonValues));
        reply("/past-the-bound", zerosHolding(base::kMaxJsonValues + 1));
        reply("/empty-objects", emptyObjectsOfTheCap());
        reply("/small", R"({"code":1,"data":{"name":"眼镜"}})");
        server_.start();
    }
    void TearDown() override { base::RunLoop::main().resetForTesting(); }

    void reply(const std::string& path, std::string body) {
        server_.server.Get(path, [body = std::move(body)](const httplib::Request&, httplib::Response& response) {
            response.set_content(body, "application/json");
        });
    }

    std::shared_ptr<HttpTask> get(HttpClient& client, const std::string& path, Answer& answer) {
        return client.get(
            path, [&answer](const HttpTask&, const base::Json& json) { answer.json = json; },
            [&answer](const HttpTask&, const HttpError& error) { answer.error = error; });
    }

    nettest::LoopbackServer server_;
};

TEST_F(JsonReplyBoundTest, AReplyPastTheBoundFailsAsDecodingAndTheClientGoesOn) {
    HttpClient client(server_.base());
    std::vector<Answer> answers(4);
    const std::vector<std::string> paths = {"/past-the-bound", "/small", "/empty-objects", "/at-the-bound"};
    for (std::size_t i = 0; i < paths.size(); ++i) get(client, paths[i], answers[i]);
    ASSERT_TRUE(nettest::waitFor(
        [&] { return std::all_of(answers.begin(), answers.end(), [](const Answer& a) { return a.done(); }); }));

    for (const Answer* refused : {&answers[0], &answers[2]}) {
        EXPECT_FALSE(refused->json.has_value());
        ASSERT_TRUE(refused->error.has_value());
        EXPECT_EQ(refused->error->kind, HttpError::Kind::Decoding) << refused->error->message;
        EXPECT_EQ(refused->error->status, 200);
    }
    ASSERT_TRUE(answers[1].json.has_value());
    EXPECT_EQ(answers[1].json->at("data").at("name"), "眼镜");
    ASSERT_TRUE(answers[3].json.has_value());
    EXPECT_EQ(answers[3].json->size() + 1, base::kMaxJsonValues);

    // The same client answers what comes after the refusals.
    Answer after;
    get(client, "/small", after);
    ASSERT_TRUE(nettest::waitFor([&] { return after.done(); }));
    ASSERT_TRUE(after.json.has_value());
    EXPECT_EQ(after.json->at("code"), 1);
}

} // namespace
