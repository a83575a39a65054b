// The client library against a real chat server: prosody on loopback (testing::ChatServer), the app's client on
// one side and a second account, spoken for by a bare XmppTransport, on the other.

#include <atomic>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

#include <nlohmann/json.hpp>
#include <strophe.h>

#include "platform/base/AtomicFile.h"
#include "platform/net/DownloadLimits.h"
#include "platform/sdk/EventLog.h"
#include "platform/sdk/im/XmppStanzas.h"
#include "platform/sdk/im/XmppTransport.h"
#include "platform/testing/ChatPeer.h"
#include "platform/testing/ChatServer.h"
#include "platform/ui/Image.h"
#include "tests/platform/net/NetTestSupport.h"
#include "tests/platform/sdk/ImTestSupport.h"

namespace {

using imtest::kLatest;
using sdk::im::DeliveryState;
using sdk::im::ErrorCode;
using sdk::im::ImageBody;
using sdk::im::Message;
using sdk::im::MessagePtr;
using sdk::im::TextBody;
using sdk::im::XmppTransport;

constexpr double kNetworkSeconds = 30;

// The other side of the chat: an account on its own connection, recording what reaches it.
class Peer : public testing::ChatPeer {
public:
    Peer(const sdk::im::XmppSettings& settings, std::string account)
        : ChatPeer(settings, std::move(account), kNetworkSeconds) {}
};

Message outgoing(const std::string& to, sdk::im::MessageBody body, base::Json ext = nullptr) {
    auto message = imtest::draft(to, std::move(body));
    if (!ext.is_null()) message.setExt(std::move(ext));
    return message;
}

// A message as a bare transport sends it: the caller picks the id.
Message fromPeer(const std::string& id, const std::string& to, sdk::im::MessageBody body) {
    Message message;
    message.messageId = id;
    message.to = to;
    message.bodies.push_back(std::move(body));
    return message;
}

// An account's connection that sends stanzas as the test writes them: what a hostile account can send, without the
// app's library in the way. Runs on the test's thread.
class RawXmppClient {
public:
    RawXmppClient(const sdk::im::XmppSettings& settings, const std::string& account)
        : settings_(settings), ctx_(newContext()), conn_(xmpp_conn_new(ctx_)) {
        xmpp_conn_set_flags(conn_, XMPP_CONN_FLAG_DISABLE_TLS | XMPP_CONN_FLAG_DISABLE_SM);
        xmpp_conn_set_jid(conn_, (account + "@" + settings.domain + "/raw").c_str());
        xmpp_conn_set_pass(conn_, "pw");
    }
    ~RawXmppClient() {
        if (state_ == State::Online) {
            xmpp_disconnect(conn_);
            runUntil([&] { return state_ != State::Online; });
        }
        xmpp_conn_release(conn_);
        xmpp_ctx_free(ctx_);
    }

    bool connect() {
        const auto handler = [](xmpp_conn_t*, xmpp_conn_event_t event, int, xmpp_stream_error_t*, void* self) {
            static_cast<RawXmppClient*>(self)->state_ = event == XMPP_CONN_CONNECT ? State::Online : State::Closed;
        };
        if (xmpp_connect_client(conn_, settings_.host.c_str(), static_cast<unsigned short>(settings_.port), handler,
                                this) != XMPP_EOK) {
            return false;
        }
        return runUntil([&] { return state_ != State::Connecting; }) && state_ == State::Online;
    }

    // What the account's own client is, for stanzas addressed to it.
    std::string fullJidOf(const std::string& account) const {
        return account + "@" + settings_.domain + "/" + settings_.resource;
    }

    void send(const std::string& xml) { xmpp_send_raw_string(conn_, "%s", xml.c_str()); }

    // Returns once the server has handled everything sent before.
    bool flush() {
        bool answered = false;
        const auto handler = [](xmpp_conn_t*, xmpp_stanza_t*, void* done) {
            *static_cast<bool*>(done) = true;
            return 0;
        };
        const std::string id = "flush-" + std::to_string(++flushes_);
        xmpp_id_handler_add(conn_, handler, id.c_str(), &answered);
        send("<iq type='get' id='" + id + "' to='" + settings_.domain + "'><ping xmlns='urn:xmpp:ping'/></iq>");
        return runUntil([&] { return answered; });
    }

private:
    enum class State { Connecting, Online, Closed };

    static xmpp_ctx_t* newContext() {
        xmpp_initialize();
        return xmpp_ctx_new(nullptr, nullptr);
    }

    template <class Done>
    bool runUntil(Done done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(static_cast<int>(kNetworkSeconds));
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            xmpp_run_once(ctx_, 10);
        }
        return true;
    }

    sdk::im::XmppSettings settings_;
    xmpp_ctx_t* ctx_;
    xmpp_conn_t* conn_;
    State state_ = State::Connecting;
    int flushes_ = 0;
};

std::shared_ptr<ui::Image> pattern(int width, int height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 255);
    for (std::size_t i = 0; i < pixels.size(); i += 4) pixels[i] = static_cast<std::uint8_t>(i / 4 % 251);
    auto bitmap = base::Bitmap::fromRgba(width, height, pixels);
    return ui::Image::fromBitmap(std::make_shared<const base::Bitmap>(std::move(*bitmap)));
}

class ImXmppTest : public imtest::ImTest {
protected:
    static void SetUpTestSuite() {
        server_ = new testing::ChatServer();
        ASSERT_TRUE(server_->start()) << "the chat server must start: " << server_->error();
        ASSERT_TRUE(server_->createAccounts({{"alice", "pw"}, {"bob", "pw"}, {"carol", "pw"}}))
            << server_->error();
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        ImTest::SetUp();
        ASSERT_TRUE(server_ && server_->isRunning()) << "the chat server is not running";
        useService();
    }

    // The client on a new connection to the server, as the app sets it up.
    void useService() { client().setTransport(std::make_shared<XmppTransport>(server_->settings())); }

    // Signs the app's client in; false, with the service's reason, when it did not.
    bool signIn(const std::string& account) {
        bool done = false;
        std::optional<sdk::im::Error> error;
        client().login(account, "pw", [&](const auto&, const auto& e) {
            error = e;
            done = true;
        });
        if (!waitFor([&] { return done; })) {
            ADD_FAILURE() << "no answer to the sign-in of " << account;
            return false;
        }
        if (error) ADD_FAILURE() << "sign-in of " << account << " failed: " << error->description;
        return !error;
    }

    void restartLibrary() {
        restart();
        useService();
    }

    static testing::ChatServer* server_;
};

testing::ChatServer* ImXmppTest::server_ = nullptr;

TEST_F(ImXmppTest, TextPictureVoiceLocationAndCardTravelBothWaysWithTheirDeliveryStates) {
    Peer bob(server_->settings(), "bob");
    ASSERT_TRUE(bob.login());
    ASSERT_TRUE(signIn("alice"));

    const auto recording = home_.path() / "voice.amr";
    ASSERT_TRUE(base::AtomicFile::write(recording, std::string("#!AMR\n") + std::string(600, '\x24')));
    auto picture = client().imageBody(*pattern(640, 480), "image.jpg", {0.6});
    ASSERT_TRUE(picture);
    const base::Json card = {{"msgtype", {{"track", {{"title", "我正在看"}, {"price", "￥:128.0元"}}}}}};
    std::vector<MessagePtr> sent = {
        client().sendMessage(outgoing("bob", TextBody{"你好 <&> \"quoted\""})),
        client().sendMessage(outgoing("bob", *picture)),
        client().sendMessage(outgoing("bob", sdk::im::Client::voiceBody(recording.string(), "audio", 4))),
        client().sendMessage(outgoing("bob", sdk::im::LocationBody{31.2304, 121.4737, "上海市黄浦区"})),
        client().sendMessage(outgoing("bob", TextBody{"客服图文混排消息"}, card)),
    };
    EXPECT_EQ(sent[0]->deliveryState, DeliveryState::Delivering);
    ASSERT_TRUE(waitFor([&] {
        return std::all_of(sent.begin(), sent.end(),
                           [](const MessagePtr& m) { return m->deliveryState == DeliveryState::Delivered; });
    })) << "acknowledged by the server";
    EXPECT_EQ(delegate_->sent.size(), 5u);

    auto received = bob.waitForMessages(5);
    ASSERT_EQ(received.size(), 5u);
    for (std::size_t i = 0; i < received.size(); ++i) EXPECT_EQ(received[i].messageId, sent[i]->messageId);
    EXPECT_EQ(std::get<TextBody>(received[0].bodies.at(0)).text, "你好 <&> \"quoted\"");
    const auto& image = std::get<ImageBody>(received[1].bodies.at(0));
    EXPECT_EQ(image.width, 640);
    EXPECT_TRUE(image.image.localPath.empty()) << "no path of the sender's device travels";
    EXPECT_EQ(bob.fetch(image.image.remotePath), base::AtomicFile::read(picture->image.localPath));
    EXPECT_EQ(bob.fetch(image.thumbnail.remotePath), base::AtomicFile::read(picture->thumbnail.localPath));
    const auto& voice = std::get<sdk::im::VoiceBody>(received[2].bodies.at(0));
    EXPECT_EQ(voice.duration, 4);
    EXPECT_EQ(bob.fetch(voice.audio.remotePath), base::AtomicFile::read(recording));
    EXPECT_EQ(std::get<sdk::im::LocationBody>(received[3].bodies.at(0)).address, "上海市黄浦区");
    EXPECT_EQ(received[4].ext(), card);

    // And back: bob's text and picture reach the app, which fetches the picture's thumbnail on demand.
    const auto bobPicture = client().imageBody(*pattern(200, 100), "photo.jpg", {0.8});
    ASSERT_FALSE(bob.send(fromPeer("b-text", "alice", TextBody{"收到"})));
    auto remotePicture = *bobPicture;
    for (auto* part : {&remotePicture.image, &remotePicture.thumbnail}) {
        part->remotePath = bob.upload(part->localPath, "image/jpeg");
        ASSERT_FALSE(part->remotePath.empty());
    }
    ASSERT_FALSE(bob.send(fromPeer("b-picture", "alice", remotePicture)));
    ASSERT_TRUE(waitFor([&] { return delegate_->received.size() == 2; }));
    EXPECT_EQ(std::get<TextBody>(delegate_->received[0]->bodies.at(0)).text, "收到");
    auto arrived = delegate_->received[1];
    EXPECT_EQ(arrived->from, "bob");
    EXPECT_EQ(client().conversationForChatter("bob")->unreadMessagesCount(), 2);
    std::optional<std::optional<sdk::im::Error>> fetched;
    client().fetchMessageThumbnail(arrived, [&](const auto&, const auto& error) { fetched = error; });
    ASSERT_TRUE(waitFor([&] { return fetched.has_value(); }));
    EXPECT_FALSE(*fetched);
    EXPECT_EQ(base::AtomicFile::read(std::get<ImageBody>(arrived->bodies[0]).thumbnail.localPath),
              base::AtomicFile::read(bobPicture->thumbnail.localPath));
}

// Files another account's messages point at, on a server of its own: a thumbnail takes the thumbnails' cap whether
// it says its size or never ends, while the picture itself may be larger; and only a few attachments download at
// once, the others waiting their turn, so that a chat full of such files costs a bounded amount.
TEST_F(ImXmppTest, ThumbnailsTakeTheirCapAndAtMostFourAttachmentsDownloadAtOnce) {
    constexpr std::size_t kPictureCap = net::DownloadLimits::kChatThumbnailBytes;
    constexpr std::size_t kBound = 4;
    constexpr std::size_t kHeld = 6;
    const std::string thumbnailJpeg = *pattern(40, 30)->jpegData(0.8);
    std::atomic<std::size_t> sentEndless = 0;
    std::mutex insideMutex;
    int inside = 0;
    int maxInside = 0;
    nettest::Gate gate;
    nettest::LoopbackServer files;
    // Opened whatever happens, before the server stops.
    const std::shared_ptr<void> openAtEnd(nullptr, [&](void*) { gate.open(); });
    const auto zeros = [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        std::string piece(std::min<std::size_t>(length, 64 * 1024), '\0');
        if (offset == 0) piece.replace(0, 3, "\xFF\xD8\xFF");
        return sink.write(piece.data(), piece.size());
    };
    // One byte over the cap, said first; one that never ends (until far past any cap); one between the two caps.
    files.server.Get("/over.jpg", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(kPictureCap + 1, "image/jpeg", zeros);
    });
    files.server.Get("/endless.jpg", [&](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("image/jpeg", [&](std::size_t offset, httplib::DataSink& sink) {
            if (offset > 128u * 1024 * 1024 || !zeros(offset, 64 * 1024, sink)) return false;
            sentEndless += 64 * 1024;
            return true;
        });
    });
    files.server.Get("/large.jpg", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(kPictureCap + 2 * 1024 * 1024, "image/jpeg", zeros);
    });
    files.server.Get(R"(/held/(\d+)\.jpg)", [&](const httplib::Request&, httplib::Response& response) {
        {
            std::lock_guard lock(insideMutex);
            maxInside = std::max(maxInside, ++inside);
        }
        gate.wait();
        {
            std::lock_guard lock(insideMutex);
            --inside;
        }
        response.set_content(thumbnailJpeg, "image/jpeg");
    });
    files.start();

    auto transport = std::make_shared<XmppTransport>(server_->settings());
    client().setTransport(transport);
    Peer bob(server_->settings(), "bob");
    ASSERT_TRUE(bob.login());
    ASSERT_TRUE(signIn("alice"));
    const auto picture = client().imageBody(*pattern(64, 48), "photo.jpg", {0.8});
    ASSERT_TRUE(picture);
    const auto sendPicture = [&](const std::string& id, const std::string& image, const std::string& thumbnail) {
        ImageBody body = *picture;
        body.image.remotePath = files.url(image);
        body.thumbnail.remotePath = files.url(thumbnail);
        return bob.send(fromPeer(id, "alice", body));
    };
    const auto fetch = [&](const MessagePtr& message, bool thumbnail) {
        std::optional<std::optional<sdk::im::Error>> outcome;
        const auto done = [&](const auto&, const auto& error) { outcome = error; };
        if (thumbnail) client().fetchMessageThumbnail(message, done);
        else client().fetchMessageAttachment(message, done);
        EXPECT_TRUE(waitFor([&] { return outcome.has_value(); }));
        return outcome.value_or(sdk::im::Error{ErrorCode::AttachmentTransferFailed, "no answer"});
    };

    ASSERT_FALSE(sendPicture("over", "/large.jpg", "/over.jpg"));
    ASSERT_FALSE(sendPicture("endless", "/large.jpg", "/endless.jpg"));
    ASSERT_TRUE(waitFor([&] { return delegate_->received.size() == 2; }));
    for (const auto& message : delegate_->received) {
        SCOPED_TRACE(message->messageId);
        const auto error = fetch(message, true);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, ErrorCode::AttachmentTransferFailed);
        EXPECT_NE(error->description.find("larger than " + std::to_string(kPictureCap) + " bytes"), std::string::npos)
            << error->description;
        const auto& thumbnail = std::get<ImageBody>(message->bodies.at(0)).thumbnail;
        EXPECT_EQ(thumbnail.downloadStatus, sdk::im::AttachmentDownloadStatus::Failed);
        EXPECT_TRUE(thumbnail.localPath.empty());
    }
    // What the server managed to send of the endless one: the cap and what the connection buffered, far from the
    // 64 MB an attachment may reach.
    EXPECT_LT(sentEndless.load(), 32u * 1024 * 1024);
    // The picture itself is no thumbnail: it may be larger.
    EXPECT_FALSE(fetch(delegate_->received[0], false));
    const auto& large = std::get<ImageBody>(delegate_->received[0]->bodies.at(0)).image;
    EXPECT_EQ(std::filesystem::file_size(large.localPath), kPictureCap + 2 * 1024 * 1024);

    // Thumbnails that take their time: four come at once, the others wait their turn, and all come.
    delegate_->received.clear();
    for (std::size_t i = 0; i < kHeld; ++i) {
        const std::string n = std::to_string(i);
        ASSERT_FALSE(sendPicture("held" + n, "/large.jpg", "/held/" + n + ".jpg"));
    }
    ASSERT_TRUE(waitFor([&] { return delegate_->received.size() == kHeld; }));
    std::vector<std::optional<std::optional<sdk::im::Error>>> outcomes(kHeld);
    for (std::size_t i = 0; i < kHeld; ++i) {
        client().fetchMessageThumbnail(delegate_->received[i],
                                       [&outcomes, i](const auto&, const auto& error) { outcomes[i] = error; });
    }
    ASSERT_TRUE(gate.waitForArrivals(static_cast<int>(kBound)));
    EXPECT_EQ(transport->fileTransfer().downloadsRunning(), kBound);
    EXPECT_EQ(transport->fileTransfer().downloadsWaiting(), kHeld - kBound);
    gate.open();
    ASSERT_TRUE(waitFor([&] {
        return std::all_of(outcomes.begin(), outcomes.end(), [](const auto& outcome) { return outcome.has_value(); });
    }));
    for (std::size_t i = 0; i < kHeld; ++i) {
        EXPECT_FALSE(*outcomes[i]) << i;
        EXPECT_EQ(base::AtomicFile::read(std::get<ImageBody>(delegate_->received[i]->bodies.at(0)).thumbnail.localPath),
                  thumbnailJpeg);
    }
    std::lock_guard lock(insideMutex);
    EXPECT_EQ(maxInside, static_cast<int>(kBound));
}

TEST_F(ImXmppTest, ReadMarkersGoBothWaysAndOnesAskedForOfflineGoOutAtTheNextSignIn) {
    // Ends before the server comes back, so that it cannot reconnect and take bobAgain's place.
    std::optional<Peer> bob(std::in_place, server_->settings(), "bob");
    ASSERT_TRUE(bob->login());
    ASSERT_TRUE(signIn("alice"));
    ASSERT_FALSE(bob->send(fromPeer("b1", "alice", TextBody{"一"})));
    ASSERT_FALSE(bob->send(fromPeer("b2", "alice", TextBody{"二"})));
    ASSERT_TRUE(waitFor([&] { return delegate_->received.size() == 2; }));

    client().sendReadAckForMessage(delegate_->received[0]);
    EXPECT_EQ(bob->waitForDisplayed(1), std::vector<std::string>{"b1"});
    EXPECT_TRUE(delegate_->received[0]->isReadAcked);

    auto mine = client().sendMessage(outgoing("bob", TextBody{"看到了吗"}));
    ASSERT_TRUE(waitFor([&] { return mine->deliveryState == DeliveryState::Delivered; }));
    bob->sendDisplayed(mine->messageId, "alice");
    ASSERT_TRUE(waitFor([&] { return !delegate_->receipts.empty(); }));
    EXPECT_EQ(delegate_->receipts[0].chatId, mine->messageId);
    EXPECT_EQ(delegate_->receipts[0].from, "bob");
    EXPECT_TRUE(mine->isReadAcked);

    // The server goes quiet: the acknowledgement waits in the store; a new library sends it after signing in.
    auto second = delegate_->received[1];
    server_->pause();
    server_->kill();
    ASSERT_TRUE(waitFor([&] { return !client().isConnected(); }));
    bob.reset();
    client().sendReadAckForMessage(second);
    settle();
    EXPECT_FALSE(second->isReadAcked);
    ASSERT_TRUE(server_->start()) << server_->error();
    restartLibrary();
    Peer bobAgain(server_->settings(), "bob");
    ASSERT_TRUE(bobAgain.login());
    ASSERT_TRUE(signIn("alice"));
    EXPECT_EQ(bobAgain.waitForDisplayed(1), std::vector<std::string>{"b2"});
    ASSERT_TRUE(waitFor([&] { return client().conversationForChatter("bob")->loadMessage("b2")->isReadAcked; }));
}

// Anyone can send a returned message or a read marker naming any id. Only the account our message went to counts,
// and only for our own message of that conversation: a stranger's, or one naming the other side's message, changes
// nothing and is not reported.
TEST_F(ImXmppTest, BouncesAndReadMarkersCountOnlyFromTheAccountOurMessageWentTo) {
    Peer bob(server_->settings(), "bob");
    ASSERT_TRUE(bob.login());
    ASSERT_TRUE(signIn("alice"));
    auto mine = client().sendMessage(outgoing("bob", TextBody{"这副镜框有货吗"}));
    ASSERT_TRUE(waitFor([&] { return mine->deliveryState == DeliveryState::Delivered; }));
    ASSERT_FALSE(bob.send(fromPeer("bob-1", "alice", TextBody{"有的"})));
    ASSERT_TRUE(waitFor([&] { return delegate_->received.size() == 1; }));
    const MessagePtr theirs = delegate_->received[0];

    RawXmppClient carol(server_->settings(), "carol");
    RawXmppClient bobElsewhere(server_->settings(), "bob");
    ASSERT_TRUE(carol.connect());
    ASSERT_TRUE(bobElsewhere.connect());
    enum class Kind { Bounce, Marker };
    struct Forgery {
        RawXmppClient* sender;
        Kind kind;
        std::string messageId;
    };
    const std::vector<Forgery> forgeries = {
        {&carol, Kind::Bounce, mine->messageId},     // a stranger returns our message to bob
        {&carol, Kind::Marker, mine->messageId},     // a stranger says it read our message to bob
        {&carol, Kind::Bounce, "bob-1"},             // a stranger names bob's message to us
        {&carol, Kind::Marker, "bob-1"},
        {&bobElsewhere, Kind::Bounce, "bob-1"},      // bob names his own message: not ours to fail
        {&bobElsewhere, Kind::Marker, "bob-1"},
    };
    int stanza = 0;
    for (const auto& forgery : forgeries) {
        const std::string to = forgery.sender->fullJidOf("alice");
        if (forgery.kind == Kind::Bounce) {
            forgery.sender->send("<message type='error' id='" + forgery.messageId + "' to='" + to +
                                 "'><error type='cancel'><service-unavailable "
                                 "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></message>");
        } else {
            forgery.sender->send("<message type='chat' id='forged-" + std::to_string(++stanza) + "' to='" + to +
                                 "'><displayed xmlns='urn:xmpp:chat-markers:0' id='" + forgery.messageId +
                                 "'/></message>");
        }
    }
    // A message after them from each sender: once it has arrived, so has everything they sent before it.
    for (auto* sender : {&carol, &bobElsewhere}) {
        sender->send("<message type='chat' id='after-" + std::to_string(++stanza) + "' to='" +
                     sender->fullJidOf("alice") + "'><body>.</body></message>");
        ASSERT_TRUE(sender->flush());
    }
    ASSERT_TRUE(waitFor([&] { return delegate_->received.size() == 3; }));
    EXPECT_EQ(mine->deliveryState, DeliveryState::Delivered);
    EXPECT_FALSE(mine->isReadAcked);
    EXPECT_EQ(theirs->deliveryState, DeliveryState::Delivered);
    EXPECT_FALSE(theirs->isReadAcked);
    EXPECT_TRUE(delegate_->refusals.empty());
    EXPECT_TRUE(delegate_->receipts.empty());

    // The account the message went to: its marker and its bounce count.
    bob.sendDisplayed(mine->messageId, "alice");
    ASSERT_TRUE(waitFor([&] { return !delegate_->receipts.empty(); }));
    EXPECT_EQ(delegate_->receipts[0], (sdk::im::ReadReceipt{mine->messageId, "bob", "alice"}));
    EXPECT_TRUE(mine->isReadAcked);
    bobElsewhere.send("<message type='error' id='" + mine->messageId + "' to='" + bobElsewhere.fullJidOf("alice") +
                      "'><error type='cancel'><service-unavailable "
                      "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></message>");
    ASSERT_TRUE(bobElsewhere.flush());
    ASSERT_TRUE(waitFor([&] { return !delegate_->refusals.empty(); }));
    EXPECT_EQ(delegate_->refusals[0].messageId, mine->messageId);
    EXPECT_EQ(delegate_->refusals[0].chatter, "bob");
    EXPECT_EQ(mine->deliveryState, DeliveryState::Failed);

    // And so the store has them.
    const std::string mineId = mine->messageId;
    restartLibrary();
    ASSERT_TRUE(signIn("alice"));
    auto conversation = client().conversationForChatter("bob");
    const auto storedMine = conversation->loadMessage(mineId);
    ASSERT_TRUE(storedMine);
    EXPECT_EQ(storedMine->deliveryState, DeliveryState::Failed);
    EXPECT_TRUE(storedMine->isReadAcked);
    const auto storedTheirs = conversation->loadMessage("bob-1");
    ASSERT_TRUE(storedTheirs);
    EXPECT_EQ(storedTheirs->deliveryState, DeliveryState::Delivered);
    EXPECT_FALSE(storedTheirs->isReadAcked);
}

TEST_F(ImXmppTest, MessagesSentWhileSignedOutArriveOnceInOrderAndStayAfterARestart) {
    Peer bob(server_->settings(), "bob");
    ASSERT_TRUE(bob.login());
    for (int i = 1; i <= 25; ++i) {
        ASSERT_FALSE(bob.send(fromPeer("off" + std::to_string(i), "alice", TextBody{"第" + std::to_string(i) + "条"})));
    }

    ASSERT_TRUE(signIn("alice"));
    ASSERT_TRUE(waitFor([&] { return !delegate_->offlineFinished.empty(); }));
    ASSERT_EQ(delegate_->offline.size(), 1u);
    const auto& batch = delegate_->offline[0];
    ASSERT_EQ(batch.size(), 25u);
    for (int i = 0; i < 25; ++i) EXPECT_EQ(batch[i]->messageId, "off" + std::to_string(i + 1));
    EXPECT_TRUE(delegate_->received.empty()) << "offline messages are not reported again one by one";
    EXPECT_EQ(client().conversationForChatter("bob")->unreadMessagesCount(), 25);

    restartLibrary();
    ASSERT_TRUE(signIn("alice"));
    ASSERT_TRUE(waitFor([&] { return !delegate_->offlineFinished.empty(); }));
    EXPECT_TRUE(delegate_->offline.empty()) << "each message arrives once";
    auto conversation = client().conversationForChatter("bob");
    EXPECT_EQ(conversation->unreadMessagesCount(), 25);
    auto newest = conversation->loadMessagesBefore(kLatest, 20);
    ASSERT_EQ(newest.size(), 20u);
    EXPECT_EQ(newest.front()->messageId, "off6");
    EXPECT_EQ(newest.back()->messageId, "off25");
    // The service stamps what it kept by the second: a page before the oldest message shown skips none of its time.
    auto older = conversation->loadMessagesBefore(*newest.front(), 20);
    ASSERT_EQ(older.size(), 5u);
    EXPECT_EQ(older.front()->messageId, "off1");
}

// The app ends between a message's arrival and its storing (the main loop never got to it): the service was not told
// it arrived, so it keeps the message and hands it over at the next sign-in.
TEST_F(ImXmppTest, AMessageTheAppEndedBeforeStoringArrivesAtTheNextSignIn) {
    ASSERT_TRUE(signIn("alice"));
    ASSERT_TRUE(waitFor([&] { return !delegate_->offlineFinished.empty(); }));
    settle();
    // Sent from a connection of the test's own thread: the main loop does not run while they arrive (the service
    // asks for an acknowledgement after each, and the app's connection answers).
    RawXmppClient bob(server_->settings(), "bob");
    ASSERT_TRUE(bob.connect());
    for (const char* id : {"unstored-1", "unstored-2"}) {
        bob.send(std::string("<message type='chat' id='") + id + "' to='" + bob.fullJidOf("alice") + "'><body>" + id +
                 "</body></message>");
    }
    ASSERT_TRUE(bob.flush());
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(static_cast<int>(kNetworkSeconds));
    while (!base::RunLoop::main().hasPendingWork() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::yield();
    }
    ASSERT_TRUE(base::RunLoop::main().hasPendingWork()) << "the messages reached the app";
    // Ended as a crash would leave it: what waited for the main loop is gone.
    client().resetForTesting();
    restartLibrary();
    ASSERT_TRUE(signIn("alice"));
    ASSERT_TRUE(waitFor([&] {
        auto conversation = client().conversationForChatter("bob");
        return conversation && conversation->loadMessage("unstored-1") && conversation->loadMessage("unstored-2");
    })) << "the service handed both over again";
}

// Connections of one process that sign in at the same moment (the app's and a peer's reconnecting in step after a
// server restart) must not spoil each other's sign-ins.
TEST_F(ImXmppTest, ConnectionsSigningInAtTheSameMomentAllGetIn) {
    const std::vector<std::string> accounts = {"alice", "bob", "carol"};
    for (int round = 0; round < 5; ++round) {
        std::atomic<int> answered = 0;
        std::atomic<int> refused = 0;
        std::vector<std::shared_ptr<XmppTransport>> transports;
        for (std::size_t i = 0; i < accounts.size(); ++i) {
            transports.push_back(std::make_shared<XmppTransport>(server_->settings()));
        }
        for (std::size_t i = 0; i < accounts.size(); ++i) {
            // The answers come on the connections' own threads, which wake the waiting main loop.
            transports[i]->login(accounts[i], "pw", [&](std::optional<std::string>, std::optional<sdk::im::Error> error) {
                if (error) ++refused;
                ++answered;
                base::RunLoop::main().wake();
            });
        }
        ASSERT_TRUE(waitFor([&] { return answered == static_cast<int>(accounts.size()); })) << "round " << round;
        EXPECT_EQ(refused, 0) << "round " << round;
    }
}

TEST_F(ImXmppTest, AServerThatStopsMidSendFailsTheMessageAndAResendAfterARestartDeliversIt) {
    // Ends before the server comes back, so that it cannot reconnect and take bobAgain's place.
    std::optional<Peer> bob(std::in_place, server_->settings(), "bob");
    ASSERT_TRUE(bob->login());
    ASSERT_TRUE(signIn("alice"));

    server_->pause();
    auto message = client().sendMessage(outgoing("bob", TextBody{"服务器还在吗"}));
    settle();
    EXPECT_EQ(message->deliveryState, DeliveryState::Delivering) << "no acknowledgement from a frozen server";
    server_->kill();
    bob.reset();
    ASSERT_TRUE(waitFor([&] { return message->deliveryState == DeliveryState::Failed; }));
    ASSERT_FALSE(delegate_->sent.empty());
    EXPECT_EQ(delegate_->sent.back().second->code, ErrorCode::ServerNotReachable);

    ASSERT_TRUE(server_->start()) << server_->error();
    restartLibrary();
    ASSERT_TRUE(signIn("alice"));
    auto stored = client().conversationForChatter("bob")->latestMessage();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->messageId, message->messageId);
    EXPECT_EQ(stored->deliveryState, DeliveryState::Failed);
    ASSERT_TRUE(client().resendMessage(stored));
    ASSERT_TRUE(waitFor([&] { return stored->deliveryState == DeliveryState::Delivered; }));

    Peer bobAgain(server_->settings(), "bob");
    ASSERT_TRUE(bobAgain.login());
    auto received = bobAgain.waitForMessages(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].messageId, message->messageId);
}

TEST_F(ImXmppTest, TheServerRefusesMessagesToNobodyAndEndsSessionsTakenOverOrDeleted) {
    ASSERT_TRUE(signIn("alice"));
    auto refused = client().sendMessage(outgoing("nobody_here", TextBody{"?"}));
    ASSERT_TRUE(waitFor([&] { return !delegate_->refusals.empty() && refused->deliveryState == DeliveryState::Failed; }));
    EXPECT_EQ(delegate_->refusals[0].messageId, refused->messageId);
    EXPECT_EQ(delegate_->refusals[0].chatter, "nobody_here");
    EXPECT_EQ(delegate_->refusals[0].error.code, ErrorCode::MessageRefused);

    // The same account signs in elsewhere.
    Peer otherDevice(server_->settings(), "alice");
    ASSERT_TRUE(otherDevice.login());
    ASSERT_TRUE(waitFor([&] { return delegate_->otherDevice == 1; }));
    EXPECT_FALSE(client().isLoggedIn());

    // A wrong password is refused as such.
    bool done = false;
    std::optional<sdk::im::Error> error;
    client().login("carol", "wrong", [&](const auto&, const auto& e) {
        error = e;
        done = true;
    });
    ASSERT_TRUE(waitFor([&] { return done; }));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ErrorCode::ServerAuthenticationFailure);

    ASSERT_TRUE(signIn("carol"));
    ASSERT_TRUE(server_->deleteAccount("carol"));
    ASSERT_TRUE(waitFor([&] { return delegate_->removed == 1; }));
    EXPECT_FALSE(client().isLoggedIn());
}

// The app signs out right after its automatic sign-in at launch and in again: what the server handed over to that
// short session (and no longer keeps) is stored all the same, once.
TEST_F(ImXmppTest, MessagesKeptWhileAwayStayWhenTheSessionEndsAsSoonAsItBegan) {
    ASSERT_TRUE(server_->createAccount("erin", "pw")) << server_->error();
    Peer bob(server_->settings(), "bob");
    ASSERT_TRUE(bob.login());
    for (int i = 1; i <= 3; ++i) {
        ASSERT_FALSE(bob.send(fromPeer("away" + std::to_string(i), "erin", TextBody{"留言" + std::to_string(i)})));
    }

    bool signedOut = false;
    client().login("erin", "pw", [&](const auto& info, const auto&) {
        if (info) client().logout(false, [&](const auto&) { signedOut = true; });
    });
    ASSERT_TRUE(waitFor([&] { return signedOut; }));
    EXPECT_TRUE(delegate_->offline.empty()) << "nobody is told while signed out";

    ASSERT_TRUE(signIn("erin"));
    ASSERT_TRUE(waitFor([&] { return !delegate_->offlineFinished.empty(); }));
    auto conversation = client().conversationForChatter("bob");
    ASSERT_TRUE(conversation);
    EXPECT_EQ(conversation->unreadMessagesCount(), 3);
    const auto stored = conversation->loadMessagesBefore(kLatest, 20);
    ASSERT_EQ(stored.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(stored[i]->messageId, "away" + std::to_string(i + 1));
}


// The service writes out what another account sent as it likes: a text of apostrophes (within the service's own bound
// for what an account sends) becomes six times larger, and nothing stops elements nested past the app's levels. Such
// a stanza ends the app's connection once; it is acknowledged as handled, so the service does not hand it over again
// (as it would, at every sign-in, a stanza its receiver never acknowledged), and the app stays connected.
TEST_F(ImXmppTest, AStanzaTheServiceWritesPastTheBoundEndsOneConnectionAndIsNotHandedOverAgain) {
    client().setTransport(std::make_shared<XmppTransport>(server_->settings(), clock_));
    // The connection's thread records without waking the main loop: the wait looks again every few milliseconds.
    const auto recorded = [](const char* operation, std::size_t count) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(static_cast<int>(kNetworkSeconds));
        while (sdk::EventLog::shared().entriesFor("im", operation).size() < count) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            base::RunLoop::main().runUntil([] { return false; }, 0.005);
        }
        return true;
    };
    // Each message goes to an available session, not to what the service keeps for an account that is away: sent once
    // the session's start (its presence, then what was kept) is over.
    const auto sessionStarted = [&](std::size_t sessions) {
        return waitFor([&] { return delegate_->offlineFinished.size() == sessions; });
    };
    ASSERT_TRUE(signIn("alice"));
    ASSERT_TRUE(sessionStarted(1));
    RawXmppClient bob(server_->settings(), "bob");
    ASSERT_TRUE(bob.connect());

    std::string nested = "<body>x</body>";
    for (std::size_t level = 0; level <= sdk::im::XmppStanzas::kMaxStanzaDepth; ++level) nested += "<a>";
    for (std::size_t level = 0; level <= sdk::im::XmppStanzas::kMaxStanzaDepth; ++level) nested += "</a>";
    const std::vector<std::string> contents = {"<body>" + std::string(200 * 1024, '\'') + "</body>", nested};
    for (std::size_t i = 0; i < contents.size(); ++i) {
        SCOPED_TRACE(i);
        bob.send("<message type='chat' id='past-" + std::to_string(i) + "' to='alice@" + server_->domain() + "'>" +
                 contents[i] + "</message>");
        ASSERT_TRUE(bob.flush());
        ASSERT_TRUE(recorded("xmppConnectionRefused", i + 1));
        ASSERT_TRUE(recorded("xmppReconnectScheduled", i + 1));
        clock_->advance(XmppTransport::kFirstReconnectDelaySeconds);
        ASSERT_TRUE(recorded("xmppConnected", i + 2));
        ASSERT_TRUE(sessionStarted(i + 2));
    }
    ASSERT_TRUE(bob.flush());
    bob.send("<message type='chat' id='after' to='alice@" + server_->domain() + "'><body>后来</body></message>");
    ASSERT_TRUE(bob.flush());
    ASSERT_TRUE(waitFor([&] {
        auto conversation = client().conversationForChatter("bob");
        return conversation && conversation->loadMessage("after");
    }));
    EXPECT_EQ(sdk::EventLog::shared().entriesFor("im", "xmppConnectionRefused").size(), 2u)
        << "neither stanza was handed over again";
    EXPECT_FALSE(client().conversationForChatter("bob")->loadMessage("past-0"));
    EXPECT_FALSE(client().conversationForChatter("bob")->loadMessage("past-1"));
}

} // namespace
