// Pictures, voices and fetched attachments of the client library, over the scripted service.

#include "platform/base/AtomicFile.h"
#include "platform/ui/Image.h"
#include <nlohmann/json.hpp>

#include "tests/platform/sdk/ImTestSupport.h"

namespace {

using sdk::im::AttachmentDownloadStatus;
using sdk::im::DeliveryState;
using sdk::im::ImageBody;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class ImAttachmentTest : public imtest::ImTest {};

// A picture with detail in it (a solid colour compresses to the same few bytes at any quality).
std::shared_ptr<ui::Image> photo(int width, int height) {
    // Four bytes a pixel, row after row. Widening to size_t before multiplying keeps the product
    // out of int arithmetic.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            auto* pixel = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            // Each channel follows a different formula so that neighbours differ. At x = 1, y = 2
            // red is 7 + 26 = 33, green is 1 + 2 = 3 and blue is 1 ^ 2 = 3.
            pixel[0] = static_cast<std::uint8_t>((x * 7 + y * 13) % 256);
            pixel[1] = static_cast<std::uint8_t>((x * x + y) % 256);
            pixel[2] = static_cast<std::uint8_t>((x ^ y) % 256);
            // Fully opaque, so transparency plays no part in what the JPEG shows.
            pixel[3] = 255;
        }
    }
    auto bitmap = base::Bitmap::fromRgba(width, height, pixels);
    return ui::Image::fromBitmap(std::make_shared<const base::Bitmap>(std::move(*bitmap)));
}

// Follows one picture through three stages: the files written by imageBody, the message that
// reaches the service with remote addresses, and the copy read back from storage after a restart.
TEST_F(ImAttachmentTest, APictureIsWrittenWithAThumbnailUploadedAndSentWithItsAddresses) {
    ASSERT_FALSE(login("u1001"));
    auto picture = photo(800, 600);
    auto body = client().imageBody(*picture, "image.jpg", {0.6});
    ASSERT_TRUE(body);
    EXPECT_EQ(body->width, 800);
    EXPECT_EQ(body->height, 600);
    // The thumbnail keeps the 4:3 shape: 800 x 600 scaled by 0.3 is 240 x 180.
    EXPECT_EQ(body->thumbnailWidth, 240);
    EXPECT_EQ(body->thumbnailHeight, 180);
    EXPECT_EQ(body->image.displayName, "image.jpg");
    auto thumbnail = ui::Image::fromFile(body->thumbnail.localPath);
    ASSERT_TRUE(thumbnail) << "a real JPEG";
    EXPECT_EQ(thumbnail->pixelWidth(), 240);
    EXPECT_EQ(ui::Image::fromFile(body->image.localPath)->pixelHeight(), 600);
    // Same picture and name with only the quality changed, so the difference in file length can
    // come from nothing else.
    auto lower = client().imageBody(*picture, "image.jpg", {0.1});
    EXPECT_LT(lower->image.fileLength, body->image.fileLength) << "the quality given is the quality written";

    auto message = client().sendMessage(imtest::draft("9", *body));
    ASSERT_TRUE(waitFor([&] { return message->deliveryState == DeliveryState::Delivered; }));
    // Two uploads for one message, the picture and its thumbnail, both as JPEG.
    EXPECT_EQ(transport_->uploadedContentTypes(), (std::vector<std::string>{"image/jpeg", "image/jpeg"}));
    const auto sent = std::get<ImageBody>(transport_->sentMessages().at(0).bodies.at(0));
    EXPECT_FALSE(sent.image.remotePath.empty());
    EXPECT_FALSE(sent.thumbnail.remotePath.empty());
    // Distinct addresses show that the thumbnail was uploaded as a file of its own and does not
    // point at the full picture.
    EXPECT_NE(sent.image.remotePath, sent.thumbnail.remotePath);

    // After the restart the message has to come from what the client stored, not from the object
    // the test still holds.
    restart();
    ASSERT_FALSE(login("u1001"));
    auto stored = client().conversationForChatter("9")->latestMessage();
    const auto& kept = std::get<ImageBody>(stored->bodies.at(0));
    EXPECT_EQ(kept.image.localPath, body->image.localPath) << "local paths are kept";
    EXPECT_EQ(kept.image.remotePath, sent.image.remotePath);
}

TEST_F(ImAttachmentTest, VoicesAndVideosUploadTheirFilesInTurnAndAFailedUploadFailsTheMessage) {
    ASSERT_FALSE(login("u1001"));
    const auto recording = home_.path() / "voice.amr";
    // Six header bytes and 320 bytes of filler give the 326 expected as the file length below.
    ASSERT_TRUE(base::AtomicFile::write(recording, std::string("#!AMR\n") + std::string(320, '\x3c')));
    auto voice = sdk::im::Client::voiceBody(recording.string(), "audio", 3);
    EXPECT_EQ(voice.audio.fileLength, 326);
    EXPECT_EQ(voice.duration, 3);

    auto message = client().sendMessage(imtest::draft("9", voice));
    ASSERT_TRUE(waitFor([&] { return message->deliveryState == DeliveryState::Delivered; }));
    EXPECT_EQ(transport_->uploadedContentTypes(), std::vector<std::string>{"audio/amr"});

    // A video with the first-frame picture the screen made; a text typed after it waits for the video's uploads.
    const auto movie = home_.path() / "clip.mp4";
    const auto frame = home_.path() / "frame.jpg";
    ASSERT_TRUE(base::AtomicFile::write(movie, "movie-bytes") && base::AtomicFile::write(frame, "frame-bytes"));
    auto video = sdk::im::Client::videoBody(movie.string(), "video.mp4");
    // videoBody is given just the movie, so the first-frame picture is attached by hand before
    // sending.
    video.thumbnail.localPath = frame.string();
    auto clip = client().sendMessage(imtest::draft("9", video));
    // The text needs no upload and could overtake the clip, so waiting for it to be delivered also
    // proves that the clip went out before it.
    auto text = client().sendMessage(imtest::draft("9", sdk::im::TextBody{"视频收到了吗"}));
    ASSERT_TRUE(waitFor([&] { return text->deliveryState == DeliveryState::Delivered; }));
    // The transport's list keeps growing over the test: the voice from the first part is still in
    // front, then the movie, then its frame.
    EXPECT_EQ(transport_->uploadedContentTypes(), (std::vector<std::string>{"audio/amr", "video/mp4", "image/jpeg"}));
    const auto sent = transport_->sentMessages();
    ASSERT_EQ(sent.size(), 3u);
    // Index 0 is the voice message sent earlier, so the clip and the text are at 1 and 2.
    EXPECT_EQ(sent[1].messageId, clip->messageId) << "sent in the order they were made";
    EXPECT_EQ(sent[2].messageId, text->messageId);
    const auto& travelled = std::get<sdk::im::VideoBody>(sent[1].bodies.at(0));
    EXPECT_EQ(travelled.video.displayName, "video.mp4");
    EXPECT_FALSE(travelled.video.remotePath.empty());
    EXPECT_FALSE(travelled.thumbnail.remotePath.empty());

    // From here on transfers fail while sending itself is left as it was, so the failed state
    // below comes from the upload.
    transport_->setTransfersSucceed(false);
    auto failed = client().sendMessage(imtest::draft("9", voice));
    ASSERT_TRUE(waitFor([&] { return failed->deliveryState == DeliveryState::Failed; }));
    // Still the voice, the clip and the text: the message whose upload failed never reached the
    // service.
    EXPECT_EQ(transport_->sentMessages().size(), 3u) << "nothing goes out without its file";

    auto missing = client().sendMessage(imtest::draft("9", sdk::im::Client::voiceBody("/nonexistent.amr", "audio", 1)));
    ASSERT_TRUE(waitFor([&] { return missing->deliveryState == DeliveryState::Failed; }));
}

// Takes one received picture through pending, downloading and succeeded, first for the thumbnail
// and then for the full image, and checks that the finished state survives a restart.
TEST_F(ImAttachmentTest, AReceivedPictureIsFetchedOnDemandWithItsStates) {
    ASSERT_FALSE(login("u1001"));
    transport_->putRemoteFile("https://files.example/full.jpg", "full-bytes");
    transport_->putRemoteFile("https://files.example/thumb.jpg", "thumb-bytes");
    auto incoming = imtest::textMessage("img1", "9", "");
    ImageBody picture;
    // The length given matches the stored content: "full-bytes" is 10 bytes and "thumb-bytes"
    // below is 11.
    picture.image = {"image.jpg", {}, "https://files.example/full.jpg", 10, AttachmentDownloadStatus::Pending};
    picture.thumbnail = {"image.jpg", {}, "https://files.example/thumb.jpg", 11, AttachmentDownloadStatus::Pending};
    incoming.bodies = {picture};
    transport_->deliverMessage(incoming);
    ASSERT_TRUE(waitFor([&] { return !delegate_->received.empty(); }));
    auto message = delegate_->received[0];

    // Two layers: the outer optional tells whether the completion has run, the inner one holds its
    // error. A plain optional error could not tell success from no answer yet.
    std::optional<std::optional<sdk::im::Error>> thumbnailOutcome;
    client().fetchMessageThumbnail(message, [&](const sdk::im::MessagePtr& fetched, const auto& error) {
        EXPECT_EQ(fetched, message);
        thumbnailOutcome = error;
    });
    // Checked before the main loop runs again: the state changes within the fetch call itself, so
    // a screen can show progress at once.
    EXPECT_EQ(std::get<ImageBody>(message->bodies[0]).thumbnail.downloadStatus, AttachmentDownloadStatus::Downloading);
    ASSERT_TRUE(waitFor([&] { return thumbnailOutcome.has_value(); }));
    EXPECT_FALSE(*thumbnailOutcome);
    const auto& thumb = std::get<ImageBody>(message->bodies[0]).thumbnail;
    EXPECT_EQ(thumb.downloadStatus, AttachmentDownloadStatus::Succeeded);
    EXPECT_EQ(base::AtomicFile::read(thumb.localPath), "thumb-bytes");
    // At least two events, since just the first and the last are pinned; what comes between is
    // left open.
    ASSERT_GE(delegate_->attachmentStates.size(), 2u);
    EXPECT_EQ(delegate_->attachmentStates.front().thumbnail, AttachmentDownloadStatus::Downloading);
    EXPECT_EQ(delegate_->attachmentStates.back().thumbnail, AttachmentDownloadStatus::Succeeded);

    client().fetchMessageAttachment(message); // without a completion: the state event tells
    ASSERT_TRUE(waitFor([&] {
        return std::get<ImageBody>(message->bodies[0]).image.downloadStatus == AttachmentDownloadStatus::Succeeded;
    }));
    EXPECT_EQ(base::AtomicFile::read(std::get<ImageBody>(message->bodies[0]).image.localPath), "full-bytes");
    EXPECT_EQ(delegate_->progresses.back(), 1.0);

    // Reads the message back from storage to show that the download state was saved along with it.
    restart();
    ASSERT_FALSE(login("u1001"));
    auto stored = client().conversationForChatter("9")->latestMessage();
    EXPECT_EQ(std::get<ImageBody>(stored->bodies[0]).image.downloadStatus, AttachmentDownloadStatus::Succeeded);
    bool answered = false;
    // Fetching an attachment that already succeeded must still answer, and without an error, so
    // callers need no special case for files they have.
    client().fetchMessageAttachment(stored, [&](const auto&, const auto& error) {
        EXPECT_FALSE(error);
        answered = true;
    });
    ASSERT_TRUE(waitFor([&] { return answered; }));
    EXPECT_EQ(transport_->uploadedContentTypes().size(), 0u);
}

// Two conversations' pictures with the same id each fetch into a file of their own, and removing one leaves the
// other's.
TEST_F(ImAttachmentTest, PicturesOfTwoConversationsWithOneIdKeepFilesOfTheirOwn) {
    ASSERT_FALSE(login("u1001"));
    std::vector<sdk::im::MessagePtr> messages;
    for (const std::string chatter : {"9", "shop_b"}) {
        const std::string url = "https://files.example/" + chatter + "-thumb.jpg";
        transport_->putRemoteFile(url, "thumbnail of " + chatter);
        auto incoming = imtest::textMessage("img1", chatter, "");
        ImageBody picture;
        picture.thumbnail = {"image.jpg", {}, url, 20, AttachmentDownloadStatus::Pending};
        incoming.bodies = {picture};
        transport_->deliverMessage(incoming);
        // Waiting for one message before delivering the next fixes the order: messages[0] belongs
        // to "9" and messages[1] to "shop_b".
        ASSERT_TRUE(waitFor([&] { return delegate_->received.size() == messages.size() + 1; }));
        messages.push_back(delegate_->received.back());
    }
    int fetched = 0;
    for (const auto& message : messages) {
        // Both fetches are started before either is waited for, so files sharing a path would
        // overwrite each other and show up in the contents below.
        client().fetchMessageThumbnail(message, [&](const auto&, const auto& error) {
            EXPECT_FALSE(error);
            ++fetched;
        });
    }
    ASSERT_TRUE(waitFor([&] { return fetched == 2; }));
    // Reads the path from the live message on each call, because the local path is empty until the
    // download has filled it in.
    const auto pathOf = [](const sdk::im::MessagePtr& message) {
        return std::get<ImageBody>(message->bodies[0]).thumbnail.localPath;
    };
    EXPECT_NE(pathOf(messages[0]), pathOf(messages[1]));
    EXPECT_EQ(base::AtomicFile::read(pathOf(messages[0])), "thumbnail of 9");
    EXPECT_EQ(base::AtomicFile::read(pathOf(messages[1])), "thumbnail of shop_b");

    ASSERT_TRUE(client().conversationForChatter("9")->removeMessage("img1"));
    // The test's own pointer keeps the removed message alive, so its path can still be read to
    // check that the file is gone.
    EXPECT_FALSE(std::filesystem::exists(pathOf(messages[0])));
    EXPECT_EQ(base::AtomicFile::read(pathOf(messages[1])), "thumbnail of shop_b");
}

// Nothing is stored at the voice's address at first, so the first fetch fails; putting the file
// there later lets the same message succeed.
TEST_F(ImAttachmentTest, AFetchThatFailsLeavesTheFailedStateAndCanBeTriedAgain) {
    ASSERT_FALSE(login("u1001"));
    auto incoming = imtest::textMessage("v1", "9", "");
    incoming.bodies = {sdk::im::VoiceBody{{"audio", {}, "https://files.example/v.amr", 6, {}}, 2}};
    transport_->deliverMessage(incoming);
    ASSERT_TRUE(waitFor([&] { return !delegate_->received.empty(); }));
    auto message = delegate_->received[0];

    std::optional<sdk::im::Error> error;
    bool done = false;
    client().fetchMessageAttachment(message, [&](const auto&, const auto& e) {
        // Copies the error whether or not there is one, so a later success empties what an earlier
        // failure left.
        error = e;
        done = true;
    });
    ASSERT_TRUE(waitFor([&] { return done; }));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, sdk::im::ErrorCode::AttachmentTransferFailed);
    EXPECT_EQ(std::get<sdk::im::VoiceBody>(message->bodies[0]).audio.downloadStatus, AttachmentDownloadStatus::Failed);
    EXPECT_TRUE(delegate_->attachmentStates.back().failed);

    transport_->putRemoteFile("https://files.example/v.amr", "#!AMR\n");
    // Must be cleared before the second fetch, or the wait below would end at once on the first
    // answer.
    done = false;
    client().fetchMessageAttachment(message, [&](const auto&, const auto& e) {
        error = e;
        done = true;
    });
    ASSERT_TRUE(waitFor([&] { return done; }));
    // error still held the first failure when the retry began, so finding it empty shows that the
    // second answer replaced it.
    EXPECT_FALSE(error);
    EXPECT_EQ(std::get<sdk::im::VoiceBody>(message->bodies[0]).audio.downloadStatus,
              AttachmentDownloadStatus::Succeeded);

    bool refused = false;
    // The flag turns true only on an error; an answer without one would leave the wait to fail.
    client().fetchMessageThumbnail(message, [&](const auto&, const auto& e) { refused = e.has_value(); });
    ASSERT_TRUE(waitFor([&] { return refused; })) << "a voice has no thumbnail";
}

} // namespace
