// Every attachment a chat message carries downloads under the cap of its kind (net::DownloadLimits).

#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/net/DownloadLimits.h"
#include "tests/platform/sdk/ImTestSupport.h"

namespace imattachmentcap {

using net::DownloadLimits;
using sdk::im::AttachmentDownloadStatus;

// The scripted service, noting the cap each download was asked for by its address.
class CapRecordingTransport : public sdk::im::ScriptedTransport {
public:
    // Notes the cap, then hands the call on unchanged to the scripted transport, so the download
    // still runs and its completion still arrives.
    void downloadFile(const std::string& url, const std::string& destination, std::int64_t maxBytes,
                      Progress progress, Completion completion) override {
        {
            // The inner block releases the lock before the base call, so mutex_ is not held while
            // the transfer code or its callbacks run.
            std::lock_guard lock(mutex_);
            // Keyed by address: a second download of the same address would overwrite the first
            // cap, which is why the test gives each picture and thumbnail an address of its own.
            caps_[url] = maxBytes;
        }
        ScriptedTransport::downloadFile(url, destination, maxBytes, std::move(progress), std::move(completion));
    }
    // Returns a copy made under the lock, so a caller can compare it while downloads may still be
    // recording.
    std::map<std::string, std::int64_t> caps() const {
        std::lock_guard lock(mutex_);
        return caps_;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::int64_t> caps_;
};

class ImAttachmentCapTest : public imtest::ImTest {
protected:
    // The base fixture is set up first, then its transport is replaced, and restart() comes last
    // so that the client runs on the recording transport.
    void SetUp() override {
        ImTest::SetUp();
        recording_ = std::make_shared<CapRecordingTransport>();
        transport_ = recording_;
        restart();
    }
    // The same object as transport_, kept under its own type because caps() is not part of the
    // scripted transport.
    std::shared_ptr<CapRecordingTransport> recording_;
};

// An attachment as a receiver first sees it: no local path, length 0, still pending.
sdk::im::Attachment remote(const std::string& url) {
    return {"file", {}, url, 0, AttachmentDownloadStatus::Pending};
}

TEST_F(ImAttachmentCapTest, EachAttachmentTakesTheCapOfItsKind) {
    ASSERT_FALSE(login("u1001"));
    struct Row {
        const char* id;
        sdk::im::MessageBody body;
    };
    const Row rows[] = {
        {"picture", sdk::im::ImageBody{remote("https://files.example/photo"), remote("https://files.example/photo-thumb"),
                                       0, 0, 0, 0}},
        {"voice", sdk::im::VoiceBody{remote("https://files.example/voice"), 2}},
        {"movie", sdk::im::VideoBody{remote("https://files.example/movie"), remote("https://files.example/movie-thumb"),
                                     3, 0, 0}},
        {"file", sdk::im::FileBody{remote("https://files.example/file")}},
    };
    // The row's id becomes the message id, and the placeholder text body is replaced by the row's
    // one body.
    for (const Row& row : rows) {
        auto incoming = imtest::textMessage(row.id, "9", "");
        incoming.bodies = {row.body};
        transport_->deliverMessage(incoming);
    }
    ASSERT_TRUE(waitFor([&] { return delegate_->received.size() == std::size(rows); }));
    int answers = 0;
    int expected = 0;
    for (const auto& message : delegate_->received) {
        client().fetchMessageAttachment(message, [&](const auto&, const auto&) { ++answers; });
        // Counts the completions to wait for: four attachments plus the thumbnails of the picture
        // and the movie make 6.
        ++expected;
        if (sdk::im::thumbnailAttachment(message->bodies.at(0))) {
            client().fetchMessageThumbnail(message, [&](const auto&, const auto&) { ++answers; });
            ++expected;
        }
    }
    ASSERT_TRUE(waitFor([&] { return answers == expected; }));
    const std::map<std::string, std::int64_t> caps = {
        {"https://files.example/photo", DownloadLimits::kChatPhotoBytes},
        {"https://files.example/photo-thumb", DownloadLimits::kChatThumbnailBytes},
        {"https://files.example/voice", DownloadLimits::kChatVoiceBytes},
        {"https://files.example/movie", DownloadLimits::kChatMovieBytes},
        {"https://files.example/movie-thumb", DownloadLimits::kChatThumbnailBytes},
        {"https://files.example/file", DownloadLimits::kChatFileBytes},
    };
    // Comparing whole maps also fails on an address that was never downloaded or on one that was
    // not expected.
    EXPECT_EQ(recording_->caps(), caps);
}

} // namespace imattachmentcap
