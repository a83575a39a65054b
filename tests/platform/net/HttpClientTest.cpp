#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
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

#include "platform/base/AtomicFile.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/testing/TemporaryHome.h"
#include "tests/PlantedFiles.h"
#include "tests/platform/net/NetTestSupport.h"

namespace {

using net::HttpClient;
using net::HttpError;
using net::HttpTask;
using nettest::waitFor;

// A download cap far above the small files these tests serve.
constexpr std::size_t kFileCap = 1024 * 1024;

// What one request's blocks reported.
struct Record {
    int successes = 0;
    int failures = 0;
    bool onMainThread = true;
    std::optional<base::Json> json;
    std::optional<HttpError> error;
    std::string data;
    std::string contentType;
    std::filesystem::path file;
    int calls() const { return successes + failures; }
};

HttpClient::JsonBlock jsonInto(Record& record) {
    return [&record](const HttpTask&, const base::Json& json) {
        record.onMainThread = record.onMainThread && base::RunLoop::main().isCurrentThread();
        ++record.successes;
        record.json = json;
    };
}

HttpClient::FailureBlock failureInto(Record& record) {
    return [&record](const HttpTask&, const HttpError& error) {
        record.onMainThread = record.onMainThread && base::RunLoop::main().isCurrentThread();
        ++record.failures;
        record.error = error;
    };
}

std::vector<std::string> filesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override { base::RunLoop::main().resetForTesting(); }
    void TearDown() override {
        gate.open();
        base::RunLoop::main().resetForTesting();
    }

    void startServer() {
        server.server.Post("/form", [this](const httplib::Request& request, httplib::Response& response) {
            receivedBody = request.body;
            receivedContentType = request.get_header_value("Content-Type");
            receivedUserAgent = request.get_header_value("User-Agent");
            receivedAcceptEncoding = request.get_header_value("Accept-Encoding");
            base::Json params = base::Json::object();
            for (const auto& [name, value] : request.params) params[name] = value;
            response.set_content(base::Json{{"code", 0}, {"params", params}}.dump(), "application/json");
        });
        server.server.Post("/upload", [this](const httplib::Request& request, httplib::Response& response) {
            for (const auto& [name, part] : request.files) receivedParts[name] = part;
            receivedContentType = request.get_header_value("Content-Type");
            response.set_content(base::Json{{"received", request.files.size()}}.dump(), "application/json");
        });
        server.server.Get("/json", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"list":[1,2,3],"name":"眼镜"})", "application/json");
        });
        server.server.Get("/malformed", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"list":[1,2,)", "application/json");
        });
        // Deep enough to exhaust the stack of anything that walks it recursively.
        server.server.Get("/deep", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(200000, '[') + std::string(200000, ']'), "application/json");
        });
        server.server.Get("/html", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html><body>Maintenance</body></html>", "text/html");
        });
        server.server.Get("/empty", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("", "application/json");
        });
        server.server.Get("/error", [](const httplib::Request&, httplib::Response& response) {
            response.status = 500;
            response.set_content(R"({"code":500})", "application/json");
        });
        server.server.Get("/truncated", [](const httplib::Request&, httplib::Response& response) {
            // Promises 1000 bytes, sends 10, then drops the connection.
            response.set_content_provider(1000, "application/json", [](size_t, size_t, httplib::DataSink& sink) {
                sink.write("{\"list\":[1", 10);
                return false;
            });
        });
        server.server.Get("/blocked", [this](const httplib::Request&, httplib::Response& response) {
            gate.wait();
            response.set_content("{}", "application/json");
        });
        server.server.Get("/picture", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string("\x89PNG\0\1\2", 7), "image/png");
        });
        server.server.Get(R"(/files/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
            if (!disposition.empty()) response.set_header("Content-Disposition", disposition);
            response.set_content("file body of " + request.path, "application/octet-stream");
        });
        server.server.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("not here", "text/plain");
        });
        server.server.Get(R"(/json-of/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            // A valid JSON text of the given size: {"data":"xxx…"}.
            const std::size_t size = std::stoul(request.matches[1]);
            response.set_content("{\"data\":\"" + std::string(size - 11, 'x') + "\"}", "application/json");
        });
        server.server.Get(R"(/unannounced-json-of/(\d+))", [](const httplib::Request& request,
                                                              httplib::Response& response) {
            // The same text sent in chunks, its length not announced, so only the bytes themselves reach the cap.
            auto body = std::make_shared<std::string>("{\"data\":\"" +
                                                      std::string(std::stoul(request.matches[1]) - 11, 'x') + "\"}");
            response.set_chunked_content_provider("application/octet-stream",
                                                  [body](size_t offset, httplib::DataSink& sink) {
                if (offset >= body->size()) {
                    sink.done();
                    return true;
                }
                return sink.write(body->data() + offset, std::min<std::size_t>(64 * 1024, body->size() - offset));
            });
        });
        server.server.Get("/trickle", [this](const httplib::Request&, httplib::Response& response) {
            // One byte of a never-ending reply every 50 ms (for 10 s at most), so data never stops moving.
            // Not a type the server compresses: a compressor would hold the bytes back.
            response.set_chunked_content_provider("application/octet-stream",
                                                  [this](size_t, httplib::DataSink& sink) {
                trickling = true;
                for (int i = 0; i < 200; ++i) {
                    if (!sink.write(i == 0 ? "[" : " ", 1)) return false;
                    ++trickledBytes;
                    // A test waiting on the run loop for the trickle is woken: nothing is posted for it.
                    base::RunLoop::main().wake();
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                sink.done();
                return true;
            });
        });
        server.start();
    }

    nettest::Gate gate;
    std::string receivedBody, receivedContentType, receivedUserAgent, receivedAcceptEncoding;
    std::string disposition;
    std::map<std::string, httplib::MultipartFormData> receivedParts;
    std::atomic<bool> trickling = false;
    std::atomic<int> trickledBytes = 0; // bytes of the trickle written
    // Last, so it stops (and its handlers end) before the members they use go.
    nettest::LoopbackServer server;
};

TEST(HttpClientResolveTest, PathsJoinTheBaseUrlAndAbsoluteUrlsStayUnchanged) {
    const HttpClient client("http://h/api");
    const std::pair<const char*, const char*> cases[] = {
        {"user/detail", "http://h/api/user/detail"},
        {"/user/detail", "http://h/api/user/detail"},
        {"//double", "http://h/api//double"},
        {"", "http://h/api/"},
        {"http://other/x?y=1", "http://other/x?y=1"},
        {"https://secure/x", "https://secure/x"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(client.resolve(input), expected) << input;
    EXPECT_EQ(HttpClient("http://h/api/").resolve("/a"), "http://h/api/a");
}

TEST(HttpClientFormTest, EncodesEveryReservedByteAsUpperCaseHex) {
    EXPECT_EQ(HttpClient::formEncode({{"a&b", "x=y"}, {"plus", "1+1"}, {"space", "a b"}, {"name", "眼镜"},
                                      {"safe", "AZaz09-._~"}, {"empty", ""}}),
              "a%26b=x%3Dy&plus=1%2B1&space=a%20b&name=%E7%9C%BC%E9%95%9C&safe=AZaz09-._~&empty=");
    EXPECT_EQ(HttpClient::formEncode({}), "");
}

TEST_F(HttpClientTest, FormPostArrivesEscapedInOrderAndJsonComesBack) {
    startServer();
    HttpClient client(server.base() + "/");
    Record record;
    const HttpClient::Form fields = {{"a&b", "x=y"}, {"plus", "1+1"}, {"space", "a b"}, {"name", "眼镜"}};
    auto task = client.postForm("/form", fields, jsonInto(record), failureInto(record));
    EXPECT_EQ(record.calls(), 0) << "blocks never run inside the call";
    EXPECT_EQ(task->url(), server.url("/form"));
    EXPECT_EQ(task->method(), "POST");
    EXPECT_EQ(task->state(), HttpTask::State::Running);

    ASSERT_TRUE(waitFor([&] { return record.calls() > 0; }));
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(record.successes, 1);
    EXPECT_EQ(record.failures, 0);
    EXPECT_TRUE(record.onMainThread);
    EXPECT_EQ(task->state(), HttpTask::State::Succeeded);
    EXPECT_EQ(task->statusCode(), 200);
    EXPECT_EQ(receivedBody, "a%26b=x%3Dy&plus=1%2B1&space=a%20b&name=%E7%9C%BC%E9%95%9C");
    EXPECT_TRUE(receivedContentType.starts_with("application/x-www-form-urlencoded")) << receivedContentType;
    EXPECT_TRUE(receivedUserAgent.starts_with("Kelvora/")) << receivedUserAgent;
    EXPECT_NE(receivedAcceptEncoding.find("gzip"), std::string::npos) << receivedAcceptEncoding;
    ASSERT_TRUE(record.json.has_value());
    EXPECT_EQ((*record.json)["params"],
              (base::Json{{"a&b", "x=y"}, {"plus", "1+1"}, {"space", "a b"}, {"name", "眼镜"}}));
}

TEST_F(HttpClientTest, MultipartCarriesTextFieldsAndFileParts) {
    startServer();
    HttpClient client(server.base());
    Record record;
    const std::string photo("\x89PNG\r\n\x1a\n\0binary", 15);
    client.postMultipart("upload", {{"access_token", "0"}, {"note", "左眼 & right"}},
                         {{"image", "photo.png", "image/png", photo}, {"doc", "a b.txt", "", "plain"}},
                         jsonInto(record), failureInto(record));
    ASSERT_TRUE(waitFor([&] { return record.calls() > 0; }));
    ASSERT_EQ(record.successes, 1) << (record.error ? record.error->message : "");
    EXPECT_TRUE(receivedContentType.starts_with("multipart/form-data; boundary=")) << receivedContentType;

    EXPECT_EQ(*record.json, (base::Json{{"received", 4}}));
    auto& parts = receivedParts;
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts["access_token"].content, "0");
    EXPECT_EQ(parts["access_token"].filename, "");
    EXPECT_EQ(parts["note"].content, "左眼 & right");
    EXPECT_EQ(parts["image"].filename, "photo.png");
    EXPECT_EQ(parts["image"].content_type, "image/png");
    EXPECT_EQ(parts["image"].content, photo);
    EXPECT_EQ(parts["doc"].filename, "a b.txt");
    EXPECT_EQ(parts["doc"].content, "plain");
}

TEST_F(HttpClientTest, GetDecodesJsonAndGetDataHandsOverBytesWithContentType) {
    startServer();
    HttpClient client(server.base());
    Record json, data;
    client.get("/json", jsonInto(json), failureInto(json));
    client.getData(
        "/picture",
        [&](const HttpTask&, const std::string& bytes, const std::string& contentType) {
            ++data.successes;
            data.data = bytes;
            data.contentType = contentType;
        },
        failureInto(data));
    ASSERT_TRUE(waitFor([&] { return json.calls() > 0 && data.calls() > 0; }));
    ASSERT_EQ(json.successes, 1);
    EXPECT_EQ(*json.json, (base::Json{{"list", {1, 2, 3}}, {"name", "眼镜"}}));
    ASSERT_EQ(data.successes, 1);
    EXPECT_EQ(data.data, std::string("\x89PNG\0\1\2", 7));
    EXPECT_EQ(data.contentType, "image/png");

    // A reply without a body is an answer that carries nothing.
    Record empty;
    client.get("/empty", jsonInto(empty), failureInto(empty));
    ASSERT_TRUE(waitFor([&] { return empty.calls() > 0; }));
    ASSERT_EQ(empty.successes, 1) << (empty.error ? empty.error->message : "");
    EXPECT_TRUE(empty.json->is_null());
}

TEST_F(HttpClientTest, BadRepliesFailOnceWithTheirKind) {
    startServer();
    HttpClient client(server.base());
    struct Case {
        std::string url;
        HttpError::Kind kind;
        long status;
    };
    const std::string refused = "http://127.0.0.1:" + std::to_string(nettest::closedLoopbackPort()) + "/refused";
    const std::vector<Case> cases = {
        {"/malformed", HttpError::Kind::Decoding, 200},
        {"/html", HttpError::Kind::Decoding, 200},
        {"/deep", HttpError::Kind::Decoding, 200},
        {"/error", HttpError::Kind::HttpStatus, 500},
        {"/missing", HttpError::Kind::HttpStatus, 404},
        {"/truncated", HttpError::Kind::Transport, 0},
        {refused, HttpError::Kind::Transport, 0},
    };
    std::vector<Record> records(cases.size());
    std::vector<std::shared_ptr<HttpTask>> tasks;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        tasks.push_back(client.get(cases[i].url, jsonInto(records[i]), failureInto(records[i])));
    }
    ASSERT_TRUE(waitFor([&] {
        return std::all_of(records.begin(), records.end(), [](const Record& r) { return r.calls() > 0; });
    }));
    base::RunLoop::main().runUntilIdle();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].url);
        EXPECT_EQ(records[i].successes, 0);
        ASSERT_EQ(records[i].failures, 1);
        EXPECT_TRUE(records[i].onMainThread);
        EXPECT_EQ(records[i].error->kind, cases[i].kind) << records[i].error->message;
        EXPECT_FALSE(records[i].error->message.empty());
        EXPECT_EQ(records[i].error->status, cases[i].status);
        EXPECT_EQ(tasks[i]->state(), HttpTask::State::Failed);
    }
}

TEST_F(HttpClientTest, SilentServerTimesOut) {
    startServer();
    HttpClient client(server.base());
    client.setTimeout(0.3);
    client.setTimeout(-1); // ignored
    EXPECT_DOUBLE_EQ(client.timeout(), 0.3);
    Record record;
    auto task = client.get("/blocked", jsonInto(record), failureInto(record));
    ASSERT_TRUE(waitFor([&] { return record.calls() > 0; }));
    // On a busy machine the server's thread may take the request only after the client gave up on it.
    EXPECT_TRUE(gate.waitForArrivals(1)) << "the request did reach the server";
    gate.open();
    ASSERT_EQ(record.failures, 1);
    EXPECT_EQ(record.error->kind, HttpError::Kind::TimedOut);
    EXPECT_EQ(task->state(), HttpTask::State::Failed);
}

TEST_F(HttpClientTest, JsonRepliesAboveTheCapFailAsTransportErrors) {
    startServer();
    HttpClient client(server.base());
    Record fits, tooLarge, huge, unannounced;
    client.get("/json-of/" + std::to_string(HttpClient::kMaxJsonReplyBytes), jsonInto(fits), failureInto(fits));
    client.get("/json-of/" + std::to_string(HttpClient::kMaxJsonReplyBytes + 1), jsonInto(tooLarge),
               failureInto(tooLarge));
    client.get("/json-of/" + std::to_string(4 * HttpClient::kMaxJsonReplyBytes), jsonInto(huge), failureInto(huge));
    client.get("/unannounced-json-of/" + std::to_string(HttpClient::kMaxJsonReplyBytes + 1), jsonInto(unannounced),
               failureInto(unannounced));
    ASSERT_TRUE(waitFor([&] {
        return fits.calls() > 0 && tooLarge.calls() > 0 && huge.calls() > 0 && unannounced.calls() > 0;
    }));
    EXPECT_EQ(fits.successes, 1);
    for (const Record* record : {&tooLarge, &huge, &unannounced}) {
        ASSERT_EQ(record->failures, 1);
        EXPECT_EQ(record->error->kind, HttpError::Kind::Transport);
        EXPECT_NE(record->error->message.find("larger than"), std::string::npos) << record->error->message;
    }
    // Data replies (pictures) keep their own, larger limit.
    Record data;
    client.getData(
        "/json-of/" + std::to_string(HttpClient::kMaxJsonReplyBytes + 1),
        [&](const HttpTask&, const std::string& bytes, const std::string&) {
            ++data.successes;
            data.data = bytes;
        },
        failureInto(data));
    ASSERT_TRUE(waitFor([&] { return data.calls() > 0; }));
    EXPECT_EQ(data.data.size(), HttpClient::kMaxJsonReplyBytes + 1);
}

// The idle time-out never fires while a server trickles its reply, however long it goes on; the deadline (on the
// app's clock) ends the request all the same.
TEST_F(HttpClientTest, ATricklingReplyFailsAtTheDeadline) {
    startServer();
    auto clock = std::make_shared<base::ManualClock>();
    base::Clock::setCurrent(clock);
    {
        HttpClient client(server.base());
        EXPECT_DOUBLE_EQ(client.deadline(), HttpClient::kDefaultDeadlineSeconds);
        client.setTimeout(2.0);
        client.setDeadline(5.0);
        client.setDeadline(0); // ignored
        EXPECT_DOUBLE_EQ(client.deadline(), 5.0);
        Record record;
        auto task = client.get("/trickle", jsonInto(record), failureInto(record));
        // Twice the idle time-out of trickling (four seconds of bytes 50 ms apart) ends nothing.
        ASSERT_TRUE(waitFor([&] { return trickledBytes >= 80 || record.calls() > 0; }));
        EXPECT_EQ(record.calls(), 0) << (record.error ? record.error->message : "");
        clock->advance(5.0);
        ASSERT_EQ(record.failures, 1);
        EXPECT_EQ(record.error->kind, HttpError::Kind::Transport) << record.error->message;
        EXPECT_NE(record.error->message.find("took longer than 5 s"), std::string::npos) << record.error->message;
        EXPECT_EQ(task->state(), HttpTask::State::Failed);
        // Nothing more arrives for it, and no timer of it stays behind.
        base::RunLoop::main().runUntil([] { return false; }, 0.3);
        EXPECT_EQ(record.calls(), 1);
        EXPECT_FALSE(base::RunLoop::main().nextDeadline().has_value());
    }
    base::Clock::setCurrent(nullptr);
}

// The deadline runs on the app's clock: a test advances it instead of waiting a minute.
TEST_F(HttpClientTest, TheDeadlineFollowsTheManualClock) {
    startServer();
    auto clock = std::make_shared<base::ManualClock>();
    base::Clock::setCurrent(clock);
    {
        HttpClient client(server.base());
        Record trickled, quick;
        client.get("/trickle", jsonInto(trickled), failureInto(trickled));
        client.get("/json", jsonInto(quick), failureInto(quick));
        ASSERT_TRUE(waitFor([&] { return trickling.load() && quick.calls() > 0; }));
        EXPECT_EQ(quick.successes, 1);
        clock->advance(HttpClient::kDefaultDeadlineSeconds - 1);
        EXPECT_EQ(trickled.calls(), 0) << "still within the deadline";
        clock->advance(1);
        ASSERT_EQ(trickled.failures, 1);
        EXPECT_EQ(trickled.error->kind, HttpError::Kind::Transport);
        EXPECT_EQ(quick.calls(), 1) << "a finished request's deadline was disarmed";
    }
    base::Clock::setCurrent(nullptr);
}

// At the end of the process the workers stop first, then the run loop shuts down: a reply that arrives meanwhile,
// and anything posted later from any thread, is dropped; nothing runs on a loop that is going away.
TEST_F(HttpClientTest, ALateReplyDuringShutDownIsDropped) {
    startServer();
    auto client = std::make_unique<HttpClient>(server.base());
    Record pending;
    client->get("/blocked", jsonInto(pending), failureInto(pending));
    ASSERT_TRUE(gate.waitForArrivals(1));

    std::thread reply([this] { gate.open(); }); // the reply comes while the workers stop
    HttpClient::stopAll();
    reply.join();
    base::RunLoop::main().shutDown();
    EXPECT_TRUE(base::RunLoop::main().isShutDown());

    std::atomic<int> ran = 0;
    std::thread([&] { base::RunLoop::main().post([&] { ++ran; }); }).join();
    base::RunLoop::main().post([&] { ++ran; });
    base::RunLoop::main().postDelayed(0, [&] { ++ran; });
    Record after;
    client->get("/json", jsonInto(after), failureInto(after));
    EXPECT_EQ(base::RunLoop::main().runUntilIdle(), 0u);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(pending.calls(), 0);
    EXPECT_EQ(after.calls(), 0) << "a stopped client sends nothing";
    client.reset();
}

TEST_F(HttpClientTest, CancelDeliversOneCancelledFailure) {
    startServer();
    HttpClient client(server.base());
    Record blocked, finished;
    auto task = client.get("/blocked", jsonInto(blocked), failureInto(blocked));
    ASSERT_TRUE(gate.waitForArrivals(1));
    task->cancel();
    task->cancel();
    EXPECT_EQ(blocked.calls(), 0) << "not inside cancel()";
    ASSERT_TRUE(waitFor([&] { return blocked.calls() > 0; }));
    gate.open();

    // Cancelling a task that already finished changes nothing.
    auto done = client.get("/json", jsonInto(finished), failureInto(finished));
    ASSERT_TRUE(waitFor([&] { return finished.calls() > 0; }));
    done->cancel();
    // A request made after the gate opened proves the blocked transfer is over on the worker too.
    Record after;
    client.get("/json", jsonInto(after), failureInto(after));
    ASSERT_TRUE(waitFor([&] { return after.calls() > 0; }));
    base::RunLoop::main().runUntilIdle();

    EXPECT_EQ(blocked.failures, 1);
    EXPECT_EQ(blocked.successes, 0);
    EXPECT_EQ(blocked.error->kind, HttpError::Kind::Cancelled);
    EXPECT_EQ(task->state(), HttpTask::State::Cancelled);
    EXPECT_EQ(finished.successes, 1);
    EXPECT_EQ(finished.failures, 0);
    EXPECT_EQ(done->state(), HttpTask::State::Succeeded);
}

TEST_F(HttpClientTest, ManyParallelRequestsEachCompleteExactlyOnce) {
    startServer();
    HttpClient client(server.base());
    std::vector<Record> records(24);
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i % 3 == 2) client.get("/error", jsonInto(records[i]), failureInto(records[i]));
        else client.get("/json", jsonInto(records[i]), failureInto(records[i]));
    }
    ASSERT_TRUE(waitFor([&] {
        return std::all_of(records.begin(), records.end(), [](const Record& r) { return r.calls() > 0; });
    }));
    base::RunLoop::main().runUntilIdle();
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].calls(), 1);
        EXPECT_EQ(records[i].successes, i % 3 == 2 ? 0 : 1);
    }
}

TEST_F(HttpClientTest, DestroyingTheClientDropsPendingCallbacks) {
    startServer();
    Record record;
    {
        HttpClient client(server.base());
        client.get("/blocked", jsonInto(record), failureInto(record));
        ASSERT_TRUE(gate.waitForArrivals(1));
    }
    gate.open();
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(record.calls(), 0);
}

// A download is kept where its caller says, under the caller's name: whatever the server suggests (a name, a path
// out of the folder, a hidden name, or only its address) names nothing, and a later download replaces the file.
TEST_F(HttpClientTest, ADownloadIsKeptUnderItsCallersNameWhateverTheServerSuggests) {
    startServer();
    HttpClient client(server.base());
    nettest::TemporaryFolder temporary;
    const auto folder = temporary.path() / "Documents" / "captcha";
    const auto destination = folder / "picture";
    const std::pair<const char*, const char*> cases[] = {
        {"attachment; filename=\"code.png\"", "/files/getVerifyCode"},
        {"attachment; filename=\"../../etc/passwd\"", "/files/x"},
        {"attachment; filename*=UTF-8''%E9%AA%8C%E8%AF%81.png", "/files/x"},
        {"attachment; filename=\".hidden\"", "/files/x"},
        {"", "/files/report%20final.pdf?v=2"},
    };
    for (const auto& [header, path] : cases) {
        SCOPED_TRACE(header);
        disposition = header;
        Record record;
        client.download(
            path, destination, kFileCap,
            [&](const HttpTask&, const std::filesystem::path& file) {
                ++record.successes;
                record.onMainThread = base::RunLoop::main().isCurrentThread();
                record.file = file;
            },
            failureInto(record));
        ASSERT_TRUE(waitFor([&] { return record.calls() > 0; }));
        ASSERT_EQ(record.successes, 1) << (record.error ? record.error->message : "");
        EXPECT_TRUE(record.onMainThread);
        EXPECT_EQ(record.file, destination);
        std::ifstream in(destination, std::ios::binary);
        const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(body.starts_with("file body of /files/")) << body;
        EXPECT_EQ(filesIn(folder), std::vector<std::string>{"picture"}) << "nothing else, no temporary file";
    }
    EXPECT_FALSE(std::filesystem::exists(temporary.path() / "etc"));
}

TEST_F(HttpClientTest, FailedDownloadsLeaveNothingBehind) {
    startServer();
    HttpClient client(server.base());
    nettest::TemporaryFolder temporary;
    const auto folder = temporary.path() / "downloads";
    const auto notAFolder = temporary.path() / "plain-file";
    std::ofstream(notAFolder) << "x";
    struct Case {
        std::string url;
        std::filesystem::path destination;
        HttpError::Kind kind;
    };
    const std::vector<Case> cases = {
        {"/missing", folder / "file", HttpError::Kind::HttpStatus},
        {"/truncated", folder / "file", HttpError::Kind::Transport},
        {"/files/a.png", notAFolder / "file", HttpError::Kind::Transport},
        {"/files/a.png", folder / "..", HttpError::Kind::Transport},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Record record;
        client.download(c.url, c.destination, kFileCap,
                        [&](const HttpTask&, const std::filesystem::path&) { ++record.successes; },
                        failureInto(record));
        EXPECT_EQ(record.calls(), 0);
        ASSERT_TRUE(waitFor([&] { return record.calls() > 0; }));
        ASSERT_EQ(record.failures, 1);
        EXPECT_EQ(record.error->kind, c.kind) << record.error->message;
    }
    EXPECT_TRUE(filesIn(folder).empty());
}

// A download that fails half-way (cut off, refused by its cap, answered with an error) leaves the file already at its
// destination as it was: what arrives goes elsewhere until it is whole.
TEST_F(HttpClientTest, ADownloadThatFailsHalfWayLeavesTheFileAlreadyThereUntouched) {
    startServer();
    HttpClient client(server.base());
    nettest::TemporaryFolder temporary;
    const auto folder = temporary.path() / "Documents";
    std::filesystem::create_directories(folder);
    const auto destination = folder / "picture";
    const std::string kept = "the picture kept before";
    const struct {
        const char* url;
        std::size_t cap;
    } cases[] = {{"/truncated", kFileCap}, {"/files/a.png", 5}, {"/missing", kFileCap}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::ofstream(destination, std::ios::binary) << kept;
        Record record;
        client.download(c.url, destination, c.cap,
                        [&](const HttpTask&, const std::filesystem::path&) { ++record.successes; },
                        failureInto(record));
        ASSERT_TRUE(waitFor([&] { return record.calls() > 0; }));
        ASSERT_EQ(record.failures, 1);
        std::ifstream in(destination, std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), kept);
        EXPECT_EQ(filesIn(folder), std::vector<std::string>{"picture"}) << "nothing of the failed download is left";
    }
}

// A download's temporary file has a name nobody can choose for it and is made by the download itself: whatever
// stands at the name a download's temporary file once had (a FIFO, a link out of the home, a folder …) is never
// written through nor waited on, and the download arrives whole.
TEST_F(HttpClientTest, ADownloadWritesNothingThroughWhatIsPlantedAtTemporaryNames) {
    startServer();
    HttpClient client(server.base());
    for (const auto planted : testing::kEveryPlant) {
        SCOPED_TRACE(testing::describe(planted));
        testing::TemporaryHome home;
        testing::OutsideFolder outside;
        const auto folder = home.path() / "Documents";
        std::filesystem::create_directories(folder);
        const auto destination = folder / "picture";
        // Tasks are numbered in the order they are made: the download is the next one.
        Record probe;
        const auto before = client.get("/json", jsonInto(probe), failureInto(probe))->identifier();
        ASSERT_TRUE(waitFor([&] { return probe.calls() > 0; }));
        const auto predictable = folder / (".download-" + std::to_string(::getpid()) + "-" +
                                           std::to_string(before + 1) + ".part");
        ASSERT_TRUE(outside.plant(predictable, planted));

        Record record;
        {
            const testing::FifoUnblocker unblocker({predictable});
            client.download(
                "/files/a.png", destination, kFileCap,
                [&](const HttpTask&, const std::filesystem::path& file) {
                    ++record.successes;
                    record.file = file;
                },
                failureInto(record));
            ASSERT_TRUE(waitFor([&] { return record.calls() > 0; }));
            EXPECT_FALSE(unblocker.hadToUnblock()) << "waited on the FIFO";
        }
        ASSERT_EQ(record.successes, 1) << (record.error ? record.error->message : "");
        // Read without waiting, whatever stands there.
        EXPECT_EQ(base::AtomicFile::read(destination).value_or("<no file>"), "file body of /files/a.png");
        EXPECT_TRUE(outside.untouched()) << "wrote through what was planted";
        EXPECT_EQ(filesIn(folder), (std::vector<std::string>{predictable.filename(), "picture"}));
    }
}

} // namespace
