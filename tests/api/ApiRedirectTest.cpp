// The shop (testing::ShopServer on 127.0.0.1) redirects to a second origin (127.0.0.2): the app's signed requests
// and uploads never go there, and the log says why they failed; its pictures do go there, carrying nothing.

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "app/api/ApiLog.h"
#include "app/api/KVRAPIs.h"
#include "app/api/KvrApi.h"
#include "platform/base/Bitmap.h"
#include "platform/net/ImageLoader.h"
#include "tests/api/ApiClientTestSupport.h"
#include "tests/platform/net/NetTestSupport.h"

namespace apiredirect {

using apitest::Received;

constexpr int kRedirectStatuses[] = {301, 302, 303, 307, 308};
// Whatever travels with a signed request or names the user.
const char* const kCredentialMarks[] = {"access_token", "device_id", "secret_kvr", "sign", "token", "user-token-7f3a",
                                        "server-device-42"};

// Everything the second origin received, as text, one entry per request.
class OtherOrigin {
public:
    OtherOrigin() {
        picture = *base::Bitmap::filled(4, 3, 0x20A040FF).encodePng();
        server.server.set_logger([this](const httplib::Request& request, const httplib::Response&) {
            std::string all = request.method + " " + request.target + "\n";
            for (const auto& [name, value] : request.headers) all += name + ": " + value + "\n";
            all += request.body;
            for (const auto& [name, part] : request.files) all += "\npart " + name + "=" + part.content;
            std::lock_guard lock(mutex);
            received.push_back(std::move(all));
        });
        const auto answer = [this](const httplib::Request& request, httplib::Response& response) {
            if (request.path.ends_with(".png")) {
                response.set_content(picture, "image/png");
            } else {
                response.set_content(R"({"code":1,"message":"","data":{"landed":"other"}})", "application/json");
            }
        };
        server.server.Get(".*", answer);
        server.server.Post(".*", answer);
        server.start("127.0.0.2");
    }
    std::vector<std::string> requests() {
        std::lock_guard lock(mutex);
        return received;
    }

private:
    std::mutex mutex;
    std::vector<std::string> received;

public:
    std::string picture;
    // Last, so it stops (and its handlers end) before the members they use go.
    nettest::LoopbackServer server;
};

class ApiRedirectTest : public apitest::ApiClientTest {
protected:
    void SetUp() override {
        ApiClientTest::SetUp();
        ApiLog::setSink([this](const std::string& line) { logLines.push_back(line); });
        signIn(true);
    }
    void TearDown() override {
        ApiLog::setSink(nullptr);
        ApiClientTest::TearDown();
    }

    // The shop answers `path` with a redirect of `status` to the same path on the second origin.
    void redirectToOther(const std::string& path, int status, const std::string& otherPath) {
        testing::ShopServer::Reply reply;
        reply.status = status;
        reply.contentType = "text/plain";
        reply.headers.emplace_back("Location", other.server.url(otherPath));
        server.reply(path, reply);
    }

    // The log lines that tell of a request's failure.
    std::vector<std::string> failureLines() const {
        std::vector<std::string> lines;
        std::copy_if(logLines.begin(), logLines.end(), std::back_inserter(lines),
                     [](const std::string& line) { return line.starts_with("failed "); });
        return lines;
    }

    OtherOrigin other;
    std::vector<std::string> logLines;
};

TEST_F(ApiRedirectTest, ASignedRequestIsNeverSentToAnotherOrigin) {
    for (const int status : kRedirectStatuses) {
        SCOPED_TRACE(status);
        logLines.clear();
        redirectToOther("version_three/home", status, "/api/version_three/home");
        Received received;
        KVRAPIs::sharedKVRAPIs().getHomeDecWithParameters(base::Json::object(), received.completion());
        ASSERT_TRUE(waitFor([&] { return received.called; }));
        EXPECT_FALSE(received.data) << "the redirect's target answered";
        ASSERT_TRUE(server.lastRequest("version_three/home")) << "the shop got the signed request";
        EXPECT_TRUE(server.lastRequest("version_three/home")->form.count("secret_kvr"));
        // The log names the server that got the request and says where it was sent on.
        const auto lines = failureLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(server.baseUrl() + "/version_three/home"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("redirected to another origin"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("127.0.0.2"), std::string::npos) << lines[0];
    }
    EXPECT_EQ(other.requests().size(), 0u);
}

TEST_F(ApiRedirectTest, AnUploadIsNeverSentToAnotherOrigin) {
    for (const int status : kRedirectStatuses) {
        SCOPED_TRACE(status);
        logLines.clear();
        redirectToOther("optometry/image/upload", status, "/api/optometry/image/upload");
        Received received;
        KvrApi::sharedKvrApi().uploadOptometryImage("\xFF\xD8\xFF photo", received.completion());
        ASSERT_TRUE(waitFor([&] { return received.called; }));
        EXPECT_FALSE(received.data);
        ASSERT_TRUE(server.lastRequest("optometry/image/upload"));
        const auto lines = failureLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("redirected to another origin"), std::string::npos) << lines[0];
    }
    EXPECT_EQ(other.requests().size(), 0u);
}

// A picture carries no credential: it follows the shop's redirect to the other origin, and arrives.
TEST_F(ApiRedirectTest, APictureFollowsToAnotherOriginCarryingNothing) {
    nettest::TemporaryFolder cache;
    net::ImageLoader loader(cache.path(), net::ImageLoader::kDefaultMemoryLimitBytes);
    for (const int status : kRedirectStatuses) {
        SCOPED_TRACE(status);
        const std::string path = "images/moved-" + std::to_string(status) + ".png";
        redirectToOther(path, status, "/pictures/" + std::to_string(status) + ".png");
        std::shared_ptr<const base::Bitmap> bitmap;
        bool called = false;
        loader.load(server.baseUrl() + "/" + path, [&](std::shared_ptr<const base::Bitmap> b, auto) {
            called = true;
            bitmap = std::move(b);
        });
        ASSERT_TRUE(waitFor([&] { return called; }));
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->width(), 4);
    }
    const auto requests = other.requests();
    ASSERT_EQ(requests.size(), std::size(kRedirectStatuses));
    for (const std::string& request : requests) {
        EXPECT_TRUE(request.starts_with("GET /pictures/")) << request;
        for (const char* mark : kCredentialMarks) {
            EXPECT_EQ(request.find(mark), std::string::npos) << mark << " in " << request;
        }
    }
}

} // namespace apiredirect
