// Every kind of download is bounded by its cap as bytes arrive: a declared length over it fails at the headers, a
// stream past it stops there and leaves no partial file, and a file of exactly the cap is whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/RunLoop.h"
#include "platform/net/DownloadLimits.h"
#include "platform/net/HttpClient.h"
#include "tests/platform/net/NetTestSupport.h"

namespace downloadcaptest {

using net::DownloadLimits;
using net::HttpClient;
using net::HttpError;
using net::HttpTask;

// Every kind the app downloads, with the cap it runs with.
struct Kind {
    const char* name;
    std::size_t cap;
};
const Kind kKinds[] = {
    {"picture code", DownloadLimits::kPictureCodeBytes},
    {"picture", DownloadLimits::kPictureBytes},
    {"chat thumbnail", DownloadLimits::kChatThumbnailBytes},
    {"chat photo", DownloadLimits::kChatPhotoBytes},
    {"voice message", DownloadLimits::kChatVoiceBytes},
    {"chat movie", DownloadLimits::kChatMovieBytes},
    {"chat file", DownloadLimits::kChatFileBytes},
    {"sign-in reply", DownloadLimits::kSignInReplyBytes},
    {"geocoder reply", DownloadLimits::kGeocoderReplyBytes},
};

struct Outcome {
    bool done = false;
    std::optional<HttpError> error;
    std::filesystem::path file;
    std::size_t bytes = 0;
};

class DownloadCapTest : public ::testing::Test {
protected:
    void SetUp() override {
        base::RunLoop::main().resetForTesting();
        // /declared/<n>: headers that announce n bytes, then nothing (the connection closes).
        server.server.Get(R"(/declared/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content_provider(std::stoull(request.matches[1]), "application/octet-stream",
                                          [](size_t, size_t, httplib::DataSink&) { return false; });
        });
        // /exact/<n>: n bytes with their length announced.
        server.server.Get(R"(/exact/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content_provider(std::stoull(request.matches[1]), "application/octet-stream",
                                          [](size_t, size_t length, httplib::DataSink& sink) {
                return sink.write(zeros().data(), std::min(length, zeros().size()));
            });
        });
        // /stream/<n>: n bytes in chunks, their length not announced.
        server.server.Get(R"(/stream/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            const std::size_t total = std::stoull(request.matches[1]);
            response.set_chunked_content_provider(
                "application/octet-stream", [total](size_t offset, httplib::DataSink& sink) {
                    if (offset >= total) {
                        sink.done();
                        return true;
                    }
                    const std::size_t length = std::min(zeros().size(), total - offset);
                    return sink.write(zeros().data(), length);
                });
        });
        server.start();
    }
    void TearDown() override { base::RunLoop::main().resetForTesting(); }

    static const std::string& zeros() {
        static const std::string block(64 * 1024, '\0');
        return block;
    }

    nettest::LoopbackServer server;
    nettest::TemporaryFolder temporary;
};

TEST_F(DownloadCapTest, EveryKindIsCappedAsItsBytesArrive) {
    // Kinds that share a cap are checked once.
    std::map<std::size_t, std::string> caps;
    for (const Kind& kind : kKinds) caps[kind.cap] += std::string(caps[kind.cap].empty() ? "" : ", ") + kind.name;

    HttpClient client(server.base());
    struct Row {
        std::size_t cap;
        std::string kinds;
        std::filesystem::path folder;
        Outcome declared, stream, exact;
    };
    std::vector<Row> rows;
    rows.reserve(caps.size());
    for (const auto& [cap, kinds] : caps) rows.push_back({cap, kinds, temporary.path() / std::to_string(cap), {}, {}, {}});
    const auto download = [&](const std::string& path, const Row& row, Outcome& outcome) {
        client.download(
            path, row.folder / path.substr(1, path.find('/', 1) - 1), row.cap,
            [&outcome](const HttpTask&, const std::filesystem::path& file) {
                outcome.done = true;
                outcome.file = file;
                std::error_code error;
                outcome.bytes = std::filesystem::file_size(file, error);
            },
            [&outcome](const HttpTask&, const HttpError& error) {
                outcome.done = true;
                outcome.error = error;
            });
    };
    for (Row& row : rows) {
        // Far past the cap: one gigabyte announced, twice the cap streamed.
        download("/declared/" + std::to_string(std::size_t(1) << 30), row, row.declared);
        download("/stream/" + std::to_string(2 * row.cap), row, row.stream);
        download("/exact/" + std::to_string(row.cap), row, row.exact);
    }
    ASSERT_TRUE(nettest::waitFor([&] {
        return std::all_of(rows.begin(), rows.end(),
                           [](const Row& row) { return row.declared.done && row.stream.done && row.exact.done; });
    }));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kinds + ": " + std::to_string(row.cap) + " bytes");
        for (const Outcome* refused : {&row.declared, &row.stream}) {
            ASSERT_TRUE(refused->error.has_value());
            EXPECT_EQ(refused->error->kind, HttpError::Kind::Transport);
            // "larger than" at the headers too: without the cap there, the empty body would fail as cut short.
            EXPECT_NE(refused->error->message.find("larger than " + std::to_string(row.cap)), std::string::npos)
                << refused->error->message;
        }
        ASSERT_FALSE(row.exact.error.has_value()) << row.exact.error->message;
        EXPECT_EQ(row.exact.bytes, row.cap);
        // Only the whole file is left: no partial file of the refused ones.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(row.folder)) {
            names.push_back(entry.path().filename());
        }
        EXPECT_EQ(names, std::vector<std::string>{"exact"});
    }
}

// Replies kept in memory (pictures, a sign-in service's answer) stop at their client's cap the same way.
TEST_F(DownloadCapTest, DataRepliesStopAtTheirClientsCap) {
    for (const std::size_t cap : {DownloadLimits::kPictureBytes, DownloadLimits::kSignInReplyBytes}) {
        SCOPED_TRACE(cap);
        HttpClient client(server.base());
        client.setMaxDataReplyBytes(cap);
        Outcome declared, stream, exact;
        const auto get = [&](const std::string& path, Outcome& outcome) {
            client.getData(
                path,
                [&outcome](const HttpTask&, const std::string& bytes, const std::string&) {
                    outcome.done = true;
                    outcome.bytes = bytes.size();
                },
                [&outcome](const HttpTask&, const HttpError& error) {
                    outcome.done = true;
                    outcome.error = error;
                });
        };
        get("/declared/" + std::to_string(std::size_t(1) << 30), declared);
        get("/stream/" + std::to_string(2 * cap), stream);
        get("/exact/" + std::to_string(cap), exact);
        ASSERT_TRUE(nettest::waitFor([&] { return declared.done && stream.done && exact.done; }));
        for (const Outcome* refused : {&declared, &stream}) {
            ASSERT_TRUE(refused->error.has_value());
            EXPECT_NE(refused->error->message.find("larger than"), std::string::npos) << refused->error->message;
        }
        ASSERT_FALSE(exact.error.has_value()) << exact.error->message;
        EXPECT_EQ(exact.bytes, cap);
    }
}

} // namespace downloadcaptest
