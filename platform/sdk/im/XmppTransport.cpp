#include "platform/sdk/im/XmppTransport.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strophe.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <random>

#include <nlohmann/json.hpp>

#include "platform/sdk/im/EventRecording.h"
#include "platform/sdk/im/NetworkThread.h"
#include "platform/sdk/im/StanzaAccess.h"
#include "platform/sdk/im/StreamRelay.h"
#include "platform/sdk/im/XmppStanzas.h"

namespace sdk::im {

namespace {

constexpr const char* kStreamManagement = "urn:xmpp:sm:3";
constexpr const char* kPing = "urn:xmpp:ping";
constexpr const char* kDiscoItems = "http://jabber.org/protocol/disco#items";
constexpr const char* kDiscoInfo = "http://jabber.org/protocol/disco#info";
constexpr const char* kUpload = "urn:xmpp:http:upload:0";
// How many times a turn lets the library read what the relay handed it (a read takes a few KiB).
constexpr int kLibraryRunsPerTurn = 16;
// A clock a test hands in moves only when the test says: the thread looks at it again this often.
constexpr int kHandedClockMilliseconds = 20;
// How long signing off may take when the connection is closed or the transport goes.
constexpr int kSignOffMilliseconds = 500;

// A text as an XML attribute value between single quotes.
std::string attributeText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\'': out += "&apos;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

void initialiseLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, [] { xmpp_initialize(); });
}

// Connections of one process that sign in at the same moment, each on its own thread, spoil each other's SCRAM
// proofs inside the library: the server refuses both ("The response provided by the client doesn't match"), and
// connections that reconnect in step (after a server restart) kept failing together for a minute or more. Only one
// connection at a time runs its event loop while signing in; connections that are online are not held up.
std::mutex& signInTurn() {
    static std::mutex turn;
    return turn;
}

// The transport whose connection the library is opening on this thread (the library reports its new socket from
// within xmpp_connect_client).
thread_local XmppTransport* connectingTransport = nullptr;

std::chrono::milliseconds seconds(double value) {
    return std::chrono::milliseconds(static_cast<std::int64_t>(value * 1000));
}

using recording::record;
using stanza::attribute;
using stanza::element;
using stanza::inNamespace;
using stanza::named;

} // namespace

// libstrophe calls these on the connection's thread.
struct XmppCallbacks {
    static void connection(xmpp_conn_t*, xmpp_conn_event_t event, int error, xmpp_stream_error_t* streamError,
                           void* self) {
        static_cast<XmppTransport*>(self)->connectionEvent(event, error, streamError ? streamError->type : 0,
                                                           streamError != nullptr);
    }
    static int stanza(xmpp_conn_t*, xmpp_stanza_t* stanza, void* self) {
        static_cast<XmppTransport*>(self)->stanzaArrived(stanza);
        return 1;
    }
    // The library's socket, before it connects to the relay: the relay takes that connection and no other.
    static int socketCreated(xmpp_conn_t*, void* socket) {
        const int fd = *static_cast<int*>(socket);
        const int noDelay = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        // Set before it connects: what waits between the relay and the library is the relay's to bound.
        const int bytes = StreamRelay::kLoopbackSocketBytes;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
        if (auto* transport = connectingTransport; transport && transport->relay_) {
            transport->librarySocket_ = fd;
            transport->relay_->expectClient(fd);
        }
        return 0;
    }
};

XmppTransport::XmppTransport(XmppSettings settings, std::shared_ptr<const base::Clock> clock)
    : settings_(std::move(settings)), clock_(std::move(clock)) {
    initialiseLibraryOnce();
    std::random_device random;
    idPrefix_ = "k" + std::to_string(random() % 1000000) + "-";
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    worker_ = std::thread([this] { run(); });
}

XmppTransport::~XmppTransport() {
    stopping_ = true;
    wakeUp();
    worker_.join();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void XmppTransport::post(std::function<void()> task) {
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        first = tasks_.empty();
        tasks_.push_back(std::move(task));
    }
    // The first call of a batch wakes the thread, which takes them all.
    if (first) wakeUp();
}

void XmppTransport::wakeUp() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
}

void XmppTransport::handled(std::uint64_t receipt) {
    post([this, receipt] {
        while (!unhandled_.empty() && unhandled_.front().receipt <= receipt) {
            unhandledBytes_ -= unhandled_.front().bytes;
            unhandled_.pop_front();
        }
        // The server hears at once of what was handled by now, when it asked.
        if (conn_ && !connectionEnded_) {
            answerAckRequest();
            flushAnswers();
        }
    });
}

void XmppTransport::setEvents(Events events) {
    std::lock_guard lock(mutex_);
    events_ = std::move(events);
}

Transport::Events XmppTransport::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

// Calls from the client -----------------------------------------------------------------------------------

void XmppTransport::login(const std::string& username, const std::string& password, LoginCompletion completion) {
    post([this, username, password, completion = std::move(completion)]() mutable {
        if (state_ != State::Idle) disconnect();
        account_ = username;
        password_ = password;
        loginCompletion_ = std::move(completion);
        loginDeadline_ = now() + seconds(kLoginTimeoutSeconds);
        reconnectAttempts_ = 0;
        connect();
    });
}

void XmppTransport::resumeSession(const LoginInfo& info, LoginCompletion completion) {
    login(info.username, info.token, std::move(completion));
}

void XmppTransport::logout(Completion completion) {
    post([this, completion = std::move(completion)]() mutable {
        if (state_ == State::Online || state_ == State::Connecting) {
            logoutCompletion_ = std::move(completion);
            online_ = false;
            signOff(true);
            return;
        }
        state_ = State::Idle;
        if (completion) completion(std::nullopt);
    });
}

void XmppTransport::sendMessage(const Message& message, Completion completion) {
    post([this, message, completion = std::move(completion)]() mutable {
        if (state_ != State::Online) {
            if (completion) completion(Error{ErrorCode::ServerNotReachable, "not connected to the chat service"});
            return;
        }
        const std::string jid = XmppStanzas::jidOf(message.to, settings_.domain);
        auto* stanza = XmppStanzas::chatMessage(ctx_, message, jid);
        send(stanza);
        xmpp_stanza_release(stanza);
        expectAck(message.messageId, XmppStanzas::accountOf(jid, settings_.domain), std::move(completion));
    });
}

void XmppTransport::sendReadAck(const std::string& messageId, const std::string& to, Completion completion) {
    post([this, messageId, to, completion = std::move(completion)]() mutable {
        if (state_ != State::Online) {
            if (completion) completion(Error{ErrorCode::ServerNotReachable, "not connected to the chat service"});
            return;
        }
        const std::string stanzaId = nextId();
        const std::string jid = XmppStanzas::jidOf(to, settings_.domain);
        auto* stanza = XmppStanzas::displayedMarker(ctx_, messageId, stanzaId, jid);
        send(stanza);
        xmpp_stanza_release(stanza);
        expectAck(stanzaId, XmppStanzas::accountOf(jid, settings_.domain), std::move(completion));
    });
}

void XmppTransport::uploadFile(const std::string& path, const std::string& contentType, UploadCompletion completion) {
    post([this, path, contentType, completion = std::move(completion)]() mutable {
        if (state_ != State::Online) {
            completion(std::nullopt, Error{ErrorCode::ServerNotReachable, "not connected to the chat service"});
            return;
        }
        if (uploadService_ || !discovering_) {
            requestSlot(path, contentType, std::move(completion));
            return;
        }
        waitingForUploadService_.push_back([this, path, contentType, completion = std::move(completion)]() mutable {
            requestSlot(path, contentType, std::move(completion));
        });
    });
}

void XmppTransport::downloadFile(const std::string& url, const std::string& destination, std::int64_t maxBytes,
                                 Progress progress, Completion completion) {
    files_.get(url, destination, maxBytes, std::move(progress),
               [completion = std::move(completion)](std::optional<std::string> failure) {
                   if (failure) {
                       completion(Error{ErrorCode::AttachmentTransferFailed, *failure});
                   } else {
                       completion(std::nullopt);
                   }
               });
}

// The connection's thread ----------------------------------------------------------------------------------

void XmppTransport::run() {
    blockBrokenPipeSignalOnThisThread();
    ctx_ = xmpp_ctx_new(nullptr, nullptr); // no logger: stanzas hold message texts
    while (!stopping_) {
        runTasks();
        if (stopping_) break;
        if (conn_ && !connectionEnded_) {
            if (ackRequestDue_ && ackingRequested_ && !ackingRefused_ && state_ == State::Online) {
                xmpp_send_raw_string(conn_, "<r xmlns='%s'/>", kStreamManagement);
            }
            ackRequestDue_ = false;
            turn(millisecondsToNextDeadline());
        } else {
            waitForCalls(millisecondsToNextDeadline());
        }
        if (connectionEnded_) releaseConnection();
        checkDeadlines();
        logDrops(false);
    }
    // Leaving: sign off cleanly so the server keeps what arrives for the account from now on.
    if (conn_ && state_ == State::Online) {
        signOff(true);
        turnUntilEnded(kSignOffMilliseconds);
    }
    state_ = State::Idle;
    failPending({ErrorCode::ServerNotReachable, "the connection was closed"});
    logDrops(true);
    releaseConnection();
    xmpp_ctx_free(ctx_);
    ctx_ = nullptr;
}

int XmppTransport::millisecondsToNextDeadline() const {
    std::optional<Clock::time_point> next;
    const auto consider = [&next](Clock::time_point deadline) {
        if (!next || deadline < *next) next = deadline;
    };
    if (state_ == State::Connecting) consider(loginDeadline_);
    if (state_ == State::WaitingToReconnect) consider(reconnectAt_);
    if (!acks_.empty()) consider(acks_.front().deadline);
    for (const auto& [id, request] : requests_) consider(request.deadline);
    for (const auto& [reason, drops] : drops_) consider(drops.logDue);
    int wait = -1;
    if (next) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - now()).count();
        wait = static_cast<int>(std::clamp<std::int64_t>(left, 0, INT_MAX));
    }
    if (clock_ && (wait < 0 || wait > kHandedClockMilliseconds)) wait = kHandedClockMilliseconds;
    return wait;
}

void XmppTransport::waitForCalls(int milliseconds) {
    pollfd call{wakeFd_, POLLIN, 0};
    ::poll(&call, 1, milliseconds);
}
// The end of what the server kept while the account was away: the ping's answer, or the session ending before it
// came, when what did come is handed over all the same (the server counts it as delivered and keeps it no longer).
void XmppTransport::endOfKept(bool sessionEnded) {
    if (!offlineWindow_) return;
    offlineWindow_ = false;
    const std::size_t kept = keptCount_;
    keptCount_ = 0;
    if (sessionEnded && kept == 0) return;
    record("xmppOfflineMessages", {{"count", kept}});
    Received end;
    end.kind = Received::Kind::KeptEnd;
    end.bytes = sizeof end;
    handOver(std::move(end), receivedCount_);
}

void XmppTransport::handOver(Received item, std::uint32_t countBefore) {
    item.receipt = ++receipts_;
    unhandled_.push_back({item.receipt, connections_, countBefore, item.bytes});
    unhandledBytes_ += item.bytes;
    arrived_.push_back(std::move(item));
}

void XmppTransport::deliverTurn() {
    if (arrived_.empty()) return;
    auto items = std::move(arrived_);
    arrived_.clear();
    // Nobody takes them (the client let go of this connection, which is ending): nobody stores them either, so they
    // stay unacknowledged and the service keeps them for the next sign-in.
    if (auto received = events().received) received(std::move(items));
}

bool XmppTransport::receivingPaused() const {
    return unhandled_.size() >= kMaxUnhandledItems || unhandledBytes_ >= kMaxUnhandledBytes ||
           (conn_ && xmpp_conn_send_queue_len(conn_) > kMaxQueuedWrites);
}

std::uint32_t XmppTransport::handledCount() const {
    for (const auto& item : unhandled_) {
        if (item.connection == connections_) return item.countBefore;
    }
    return receivedCount_;
}

void XmppTransport::runTasks() {
    // Cleared first: a call handed over from now on wakes the next wait.
    std::uint64_t calls = 0;
    [[maybe_unused]] const auto read = ::read(wakeFd_, &calls, sizeof calls);
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard lock(mutex_);
        tasks.swap(tasks_);
    }
    for (auto& task : tasks) task();
}
std::string XmppTransport::nextId() {
    return idPrefix_ + std::to_string(++idCounter_);
}

std::string XmppTransport::ownJid() const {
    return account_ + "@" + settings_.domain + "/" + settings_.resource;
}

XmppTransport::Clock::time_point XmppTransport::now() const {
    if (!clock_) return Clock::now();
    return Clock::time_point(
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(clock_->now())));
}

bool XmppTransport::bytesForLibraryWaiting() const {
    return librarySocket_ >= 0 && hasUnreadBytes(librarySocket_);
}

void XmppTransport::turn(int milliseconds) {
    // Besides the relay's sockets, the thread wakes for a call handed over, for what the relay handed the library
    // (unless too much waits for the client already: then the library reads nothing, the relay's buffer fills and the
    // relay reads the service no more) and for room to write what the library still holds.
    const bool paused = receivingPaused() && state_ != State::Connecting;
    short library = paused ? 0 : POLLIN;
    if (xmpp_conn_send_queue_len(conn_) > 0) library |= POLLOUT;
    std::array<pollfd, 2> own{{{wakeFd_, POLLIN, 0}, {library != 0 ? librarySocket_ : -1, library, 0}}};
    if (relay_) relay_->pump(milliseconds, own);
    if (relay_ && relay_->refusing()) answerRefusal();
    std::unique_lock<std::mutex> signingIn;
    if (state_ == State::Connecting) signingIn = std::unique_lock(signInTurn());
    // The library reads a few KiB a run: a large stanza takes several. While it is paused its runs only write (and
    // read one more piece at most).
    if (!paused) {
        xmpp_run_once(ctx_, 0);
        for (int run = 1; run < kLibraryRunsPerTurn && bytesForLibraryWaiting() && !receivingPaused(); ++run) {
            xmpp_run_once(ctx_, 0);
        }
    }
    deliverTurn();
    if (conn_ && !connectionEnded_) {
        answerAckRequest();
        flushAnswers();
    }
    // A run writes what the library has queued as it begins: what the last one queued (its own stream headers and
    // sign-in steps, which its queue's length does not count, and the turn's answers) goes out now. While paused, only
    // for what there is to write: a run reads a piece too.
    if (conn_ && (!paused || xmpp_conn_send_queue_len(conn_) > 0)) xmpp_run_once(ctx_, 0);
}

void XmppTransport::answerAckRequest() {
    if (!ackingEnabled_) return;
    const std::uint32_t handled = handledCount();
    // An answer that counted less than the server expected is followed by another once the client has caught up.
    const bool catchingUp = ackAnswered_ < ackExpected_ && handled > ackAnswered_;
    if (!ackAsked_ && !catchingUp) return;
    answers_ += "<a xmlns='" + std::string(kStreamManagement) + "' h='" + std::to_string(handled) + "'/>";
    ackAnswered_ = handled;
    ackAsked_ = false;
}

void XmppTransport::acknowledgeHandled() {
    // Said unasked before the session ends: what was stored since the last answer would otherwise be kept by the
    // service as undelivered and handed over again at the next sign-in.
    flushAnswers(); // in order: an earlier answer never follows this one
    if (!ackingEnabled_ || handledCount() == ackAnswered_) return;
    ackAnswered_ = handledCount();
    xmpp_send_raw_string(conn_, "<a xmlns='%s' h='%u'/>", kStreamManagement, ackAnswered_);
}

void XmppTransport::flushAnswers() {
    if (answers_.empty()) return;
    xmpp_send_raw(conn_, answers_.data(), answers_.size());
    if (ackingRequested_) sentCount_ += answerStanzas_;
    answers_.clear();
    answerStanzas_ = 0;
}

void XmppTransport::noteDropped(const std::string& reason, const std::string& id) {
    auto& drops = drops_[reason];
    if (drops.count == 0 && now() >= drops.logDue) {
        record("xmppMessageDropped", {{"id", id}, {"reason", reason}});
        drops.logDue = now() + seconds(kDropLogSeconds);
        return;
    }
    ++drops.count;
}

void XmppTransport::logDrops(bool all) {
    const auto current = now();
    for (auto it = drops_.begin(); it != drops_.end();) {
        auto& drops = it->second;
        if (drops.count > 0 && (all || current >= drops.logDue)) {
            record("xmppMessagesDropped", {{"reason", it->first}, {"count", drops.count}});
            drops.count = 0;
            drops.logDue = current + seconds(kDropLogSeconds);
        }
        it = drops.count == 0 && current >= drops.logDue ? drops_.erase(it) : std::next(it);
    }
}

void XmppTransport::turnUntilEnded(int milliseconds) {
    const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (!connectionEnded_) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) return;
        turn(static_cast<int>(left));
    }
}
// The relay refused what the server sent. Once the library has handled everything whole before it, a refused stanza
// is acknowledged (stream management) as handled, so that the server never hands it over again: a message larger than
// the bound would otherwise come back at every sign-in and end every connection. Then the connection ends.
void XmppTransport::answerRefusal() {
    if (!relay_->deliveredAll() || bytesForLibraryWaiting()) return;
    // The refused stanza is counted after everything before it, and those only once the client has stored them.
    for (const auto& item : unhandled_) {
        if (item.connection == connections_) return;
    }
    if (!refusalAnswered_) {
        refusalAnswered_ = true;
        if (state_ == State::Online && ackingEnabled_ && relay_->refusedStanza()) {
            ++receivedCount_;
            xmpp_send_raw_string(conn_, "<a xmlns='%s' h='%u'/>", kStreamManagement, receivedCount_);
        }
    }
    // Once the library has written it all, the connection ends.
    if (xmpp_conn_send_queue_len(conn_) == 0) relay_->finish();
}

void XmppTransport::releaseConnection() {
    if (conn_) xmpp_conn_release(conn_);
    conn_ = nullptr;
    relay_.reset();
    librarySocket_ = -1;
}

void XmppTransport::connect() {
    releaseConnection();
    connectionEnded_ = false;
    refusalAnswered_ = false;
    ++connections_;
    ackAsked_ = false;
    ackExpected_ = 0;
    ackAnswered_ = 0;
    state_ = State::Connecting;
    // Every attempt has its deadline: a server that takes the connection but never answers (one shutting down or
    // starting up) would otherwise hold a reconnection until the socket's keep-alive gives up, a minute or more.
    loginDeadline_ = now() + seconds(kLoginTimeoutSeconds);
    record("xmppConnect", {{"account", account_}, {"host", settings_.host}, {"port", settings_.port}});

    // The library connects to the relay, which connects to the server; TLS is the relay's, required for any host
    // but this machine.
    StreamRelay::Options relaying;
    relaying.host = settings_.host;
    relaying.port = settings_.port;
    relaying.domain = settings_.domain;
    relaying.requireTls = !settings_.isLoopback();
    relaying.limits = {XmppStanzas::kMaxStanzaBytes, XmppStanzas::kMaxStanzaDepth, XmppStanzas::kMaxMarkupBytes};
    relaying.parsing = {XmppStanzas::kMaxStanzaElements, XmppStanzas::kMaxElementAttributes,
                        XmppStanzas::kMaxStanzaTextPieces, XmppStanzas::kMaxStanzaTextWork,
                        XmppStanzas::kMaxNamespaceBytes, XmppStanzas::kMaxParserGrowth,
                        XmppStanzas::kFreeStanzaStructure, XmppStanzas::kStanzaStructurePerByte};
    relay_ = std::make_unique<StreamRelay>(std::move(relaying));
    if (!relay_->start()) {
        connectionEvent(XMPP_CONN_FAIL, 1, 0, false);
        return;
    }
    conn_ = xmpp_conn_new(ctx_);
    // Stream management is ours (we need to know which stanza the server acknowledged).
    xmpp_conn_set_flags(conn_, XMPP_CONN_FLAG_DISABLE_TLS | XMPP_CONN_FLAG_DISABLE_SM);
    xmpp_conn_set_jid(conn_, ownJid().c_str());
    xmpp_conn_set_pass(conn_, password_.c_str());
    xmpp_conn_set_sockopt_callback(conn_, &XmppCallbacks::socketCreated);
    xmpp_handler_add(conn_, &XmppCallbacks::stanza, nullptr, nullptr, nullptr, this);
    connectingTransport = this;
    const int started = xmpp_connect_client(conn_, "127.0.0.1", static_cast<unsigned short>(relay_->localPort()),
                                            &XmppCallbacks::connection, this);
    connectingTransport = nullptr;
    if (started != XMPP_EOK) connectionEvent(XMPP_CONN_FAIL, 1, 0, false);
}

void XmppTransport::disconnect() {
    online_ = false;
    if (conn_ && !connectionEnded_) {
        signOff(false);
        turnUntilEnded(kSignOffMilliseconds);
    }
    state_ = State::Idle;
}
void XmppTransport::signOff(bool sayUnavailable) {
    if (state_ == State::Online) acknowledgeHandled();
    // Closing before the library is told: it may report the end at once.
    state_ = State::Closing;
    if (sayUnavailable) {
        auto* unavailable = xmpp_presence_new(ctx_);
        xmpp_stanza_set_type(unavailable, "unavailable");
        send(unavailable);
        xmpp_stanza_release(unavailable);
    }
    xmpp_disconnect(conn_);
}

void XmppTransport::finishLogin(std::optional<Error> error) {
    auto completion = std::move(loginCompletion_);
    loginCompletion_ = nullptr;
    if (!completion) return;
    if (error) {
        completion(std::nullopt, error);
    } else {
        completion(password_, std::nullopt);
    }
}

void XmppTransport::connectionEvent(int event, int error, int streamError, bool hasStreamError) {
    if (event == XMPP_CONN_CONNECT) {
        const bool reconnected = !loginCompletion_;
        state_ = State::Online;
        online_ = true;
        reconnectAttempts_ = 0;
        sentCount_ = 0;
        receivedCount_ = 0;
        ackingEnabled_ = false;
        ackingRefused_ = false;
        ackingRequested_ = true;
        xmpp_send_raw_string(conn_, "<enable xmlns='%s'/>", kStreamManagement);
        record("xmppConnected", {{"account", account_}, {"secured", relay_ && relay_->secured()}});
        if (reconnected) {
            if (auto changed = events().connectionChanged) changed(true);
        } else {
            finishLogin(std::nullopt);
        }
        // The initial presence makes the server hand over what it kept; the ping's answer marks the end of it.
        offlineWindow_ = true;
        keptCount_ = 0;
        auto* presence = xmpp_presence_new(ctx_);
        send(presence);
        xmpp_stanza_release(presence);
        sendPing([this](xmpp_stanza_t*) { endOfKept(false); });
        if (!uploadService_) discoverUploadService();
        return;
    }

    // The connection ended (or never came up).
    connectionEnded_ = true;
    const bool wasOnline = state_ == State::Online;
    const State previous = state_;
    online_ = false;
    // The relay's reason when it ended the connection: the server could not be reached or sent what the app does
    // not take (a stanza past its bounds, XML that is not a stream of stanzas, no TLS).
    const std::optional<std::string> ended = relay_ ? relay_->failure() : std::nullopt;
    const char* endedFor = relay_ ? relay_->failureReason() : nullptr;
    const bool signInRefused = relay_ && relay_->signInRefused();
    endOfKept(true);
    failPending({ErrorCode::ServerNotReachable, "the connection to the chat service was lost"});
    record("xmppDisconnected", {{"account", account_}, {"error", error}, {"streamError", hasStreamError ? streamError : -1}});
    // The log shows the reason by its name on the relay's list; a description is a text, which logs show as its size.
    if (endedFor) record("xmppConnectionRefused", {{"account", account_}, {"reason", endedFor}});

    if (previous == State::Closing || stopping_) {
        state_ = State::Idle;
        finishLogin(Error{ErrorCode::ServerNotReachable, "signed out before the sign-in finished"});
        if (auto completion = std::move(logoutCompletion_)) {
            logoutCompletion_ = nullptr;
            completion(std::nullopt);
        }
        return;
    }
    if (hasStreamError && streamError == XMPP_SE_CONFLICT) {
        state_ = State::Idle;
        if (auto event = events().loggedInFromOtherDevice) event();
        return;
    }
    if (wasOnline && hasStreamError && streamError == XMPP_SE_NOT_AUTHORIZED) {
        state_ = State::Idle;
        if (auto event = events().removedFromServer) event();
        return;
    }
    if (loginCompletion_) {
        // The sign-in itself failed. A stream closed during negotiation without a socket error is the server
        // refusing the account or its password.
        state_ = State::Idle;
        if (ended) {
            finishLogin(Error{ErrorCode::ServerNotReachable, *ended});
        } else if (error != 0 || event == XMPP_CONN_FAIL) {
            finishLogin(Error{ErrorCode::ServerNotReachable, "cannot reach the chat service"});
        } else {
            finishLogin(Error{ErrorCode::ServerAuthenticationFailure, "the chat service refused the account"});
        }
        return;
    }
    if (signInRefused && !wasOnline) {
        // A reconnection the service refused: it no longer takes the account (deleted, or its password changed)
        // although it may not have said so when it ended the last session. Its stream error can be lost: prosody,
        // closing with it still unwritten, drops it when the app's bytes arrive meanwhile. Trying again would be
        // refused for ever.
        state_ = State::Idle;
        if (auto event = events().removedFromServer) event();
        return;
    }
    if (wasOnline) {
        if (auto changed = events().connectionChanged) changed(false);
    }
    scheduleReconnect();
}

void XmppTransport::scheduleReconnect() {
    state_ = State::WaitingToReconnect;
    const double delay =
        std::min(kMaxReconnectDelaySeconds, kFirstReconnectDelaySeconds * std::ldexp(1.0, std::min(reconnectAttempts_, 8)));
    ++reconnectAttempts_;
    reconnectAt_ = now() + seconds(delay);
    // Whole seconds, so the event log shows the pause as a count.
    record("xmppReconnectScheduled", {{"account", account_}, {"seconds", std::llround(delay)}});
}

void XmppTransport::checkDeadlines() {
    const auto now = this->now();
    if (state_ == State::WaitingToReconnect && now >= reconnectAt_) connect();
    if (state_ == State::Connecting && loginCompletion_ && now >= loginDeadline_) {
        finishLogin(Error{ErrorCode::ServerTimeout, "the chat service did not answer"});
        disconnect();
    } else if (state_ == State::Connecting && now >= loginDeadline_) {
        // A reconnection the server never answered: dropped, and tried again after the next wait.
        record("xmppConnectTimedOut", {{"account", account_}});
        disconnect();
        scheduleReconnect();
    }
    while (!acks_.empty() && now >= acks_.front().deadline) {
        auto expired = std::move(acks_.front());
        acks_.pop_front();
        if (expired.completion) expired.completion(Error{ErrorCode::ServerTimeout, "the chat service did not confirm"});
    }
    for (auto it = requests_.begin(); it != requests_.end();) {
        if (now < it->second.deadline) {
            ++it;
            continue;
        }
        auto handler = std::move(it->second.handler);
        it = requests_.erase(it);
        handler(nullptr);
    }
}

void XmppTransport::failPending(const Error& error) {
    auto acks = std::move(acks_);
    acks_.clear();
    for (auto& ack : acks) {
        if (ack.completion) ack.completion(error);
    }
    auto requests = std::move(requests_);
    requests_.clear();
    for (auto& [id, request] : requests) request.handler(nullptr);
}

// Sending and acknowledgements -----------------------------------------------------------------------------

void XmppTransport::send(xmpp_stanza_t* stanza) {
    xmpp_send(conn_, stanza);
    if (ackingRequested_) ++sentCount_;
}

void XmppTransport::expectAck(const std::string& stanzaId, const std::string& peer, Completion completion) {
    if (ackingRefused_) {
        // Without stream management, the answer to a ping sent after the stanza shows the server handled it.
        sendPing([completion = std::move(completion)](xmpp_stanza_t* reply) {
            if (!completion) return;
            if (reply) {
                completion(std::nullopt);
            } else {
                completion(Error{ErrorCode::ServerNotReachable, "the chat service did not confirm"});
            }
        });
        return;
    }
    acks_.push_back({sentCount_, stanzaId, peer, std::move(completion), now() + seconds(kAckTimeoutSeconds)});
    ackRequestDue_ = true;
}

void XmppTransport::streamManagement(xmpp_stanza_t* stanza) {
    if (named(stanza, "enabled")) {
        ackingEnabled_ = true;
    } else if (named(stanza, "failed")) {
        ackingRefused_ = true;
        auto waiting = std::move(acks_);
        acks_.clear();
        for (auto& ack : waiting) expectAck(ack.stanzaId, ack.peer, std::move(ack.completion));
    } else if (named(stanza, "r")) {
        // Answered at the end of the turn, with what the client has handled by then: requests that come in a row get
        // one answer.
        ackAsked_ = true;
        ackExpected_ = receivedCount_;
    } else if (named(stanza, "a")) {
        const auto handled = static_cast<std::uint32_t>(std::strtoul(attribute(stanza, "h").c_str(), nullptr, 10));
        while (!acks_.empty() && acks_.front().sequence <= handled) {
            auto done = std::move(acks_.front());
            acks_.pop_front();
            if (done.completion) done.completion(std::nullopt);
        }
    }
}

void XmppTransport::sendRequest(xmpp_stanza_t* iq, std::function<void(xmpp_stanza_t*)> handler) {
    const std::string id = nextId();
    xmpp_stanza_set_id(iq, id.c_str());
    requests_[id] = {std::move(handler), now() + seconds(kRequestTimeoutSeconds)};
    send(iq);
    xmpp_stanza_release(iq);
}

void XmppTransport::sendPing(std::function<void(xmpp_stanza_t*)> handler) {
    auto* iq = xmpp_iq_new(ctx_, "get", nullptr);
    xmpp_stanza_set_to(iq, settings_.domain.c_str());
    xmpp_stanza_add_child_ex(iq, element(ctx_, "ping", kPing), 0);
    sendRequest(iq, [handler = std::move(handler)](xmpp_stanza_t* reply) {
        const bool answered = reply && attribute(reply, "type") == "result";
        handler(answered ? reply : nullptr);
    });
}

// What arrives ------------------------------------------------------------------------------------------------

void XmppTransport::stanzaArrived(xmpp_stanza_t* stanza) {
    if (inNamespace(stanza, kStreamManagement)) {
        streamManagement(stanza);
        return;
    }
    const bool counted = named(stanza, "message") || named(stanza, "iq") || named(stanza, "presence");
    const std::uint32_t countBefore = receivedCount_;
    if (counted && ackingEnabled_) ++receivedCount_;
    if (named(stanza, "message")) {
        messageArrived(stanza, countBefore);
    } else if (named(stanza, "iq")) {
        requestArrived(stanza);
    }
}

void XmppTransport::messageArrived(xmpp_stanza_t* stanza, std::uint32_t countBefore) {
    auto incoming = XmppStanzas::read(stanza, settings_.domain);
    Received item;
    item.bytes = incoming.bytes;
    switch (incoming.kind) {
    case XmppStanzas::Incoming::Kind::Message:
        if (incoming.delayed && offlineWindow_) {
            item.kind = Received::Kind::KeptMessage;
            ++keptCount_;
        }
        item.message = std::move(incoming.message);
        handOver(std::move(item), countBefore);
        break;
    case XmppStanzas::Incoming::Kind::Displayed:
        item.kind = Received::Kind::ReadAck;
        item.messageId = std::move(incoming.markerId);
        item.peer = std::move(incoming.peer);
        handOver(std::move(item), countBefore);
        break;
    case XmppStanzas::Incoming::Kind::Bounce: {
        // Our message came back: it fails now, and its acknowledgement no longer counts. Only the account it went
        // to returns it; anyone else may name the id of any message.
        Completion completion;
        for (auto it = acks_.begin(); it != acks_.end(); ++it) {
            if (it->stanzaId == incoming.markerId && it->peer == incoming.peer) {
                completion = std::move(it->completion);
                it->completion = nullptr;
                break;
            }
        }
        // Read markers carry ids of this connection's own; only a returned chat message is a refusal.
        const bool ownStanza = incoming.markerId.rfind(idPrefix_, 0) == 0;
        if (!ownStanza) {
            item.kind = Received::Kind::Refusal;
            item.messageId = incoming.markerId;
            item.peer = incoming.peer;
            item.error = incoming.error;
            handOver(std::move(item), countBefore);
        }
        if (completion) completion(incoming.error);
        break;
    }
    case XmppStanzas::Incoming::Kind::Ignored:
        noteDropped(incoming.reason, attribute(stanza, "id"));
        break;
    }
}

void XmppTransport::requestArrived(xmpp_stanza_t* stanza) {
    const std::string type = attribute(stanza, "type");
    const std::string id = attribute(stanza, "id");
    if (type == "result" || type == "error") {
        auto found = requests_.find(id);
        if (found == requests_.end()) return;
        auto handler = std::move(found->second.handler);
        requests_.erase(found);
        handler(stanza);
        return;
    }
    if (type != "get" && type != "set") return;
    // The server's pings are answered; every other request gets the error the protocol asks for. Both are written
    // with the turn's other answers.
    const std::string from = attribute(stanza, "from");
    const std::string to = from.empty() ? std::string() : " to='" + attributeText(from) + "'";
    if (xmpp_stanza_get_child_by_name_and_ns(stanza, "ping", kPing)) {
        answers_ += "<iq type='result' id='" + attributeText(id) + "'" + to + "/>";
    } else {
        answers_ += "<iq type='error' id='" + attributeText(id) + "'" + to +
                    "><error type='cancel'><service-unavailable xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>"
                    "</error></iq>";
    }
    ++answerStanzas_;
}

// HTTP File Upload -----------------------------------------------------------------------------------------------

void XmppTransport::discoverUploadService() {
    if (!settings_.uploadService.empty()) {
        uploadService_ = settings_.uploadService;
        return;
    }
    discovering_ = true;
    const auto finish = [this](std::optional<std::string> service) {
        discovering_ = false;
        if (service) uploadService_ = service;
        record("xmppUploadService", {{"found", service.has_value()}});
        auto waiting = std::move(waitingForUploadService_);
        waitingForUploadService_.clear();
        for (auto& task : waiting) task();
    };
    auto* items = xmpp_iq_new(ctx_, "get", nullptr);
    xmpp_stanza_set_to(items, settings_.domain.c_str());
    xmpp_stanza_add_child_ex(items, element(ctx_, "query", kDiscoItems), 0);
    sendRequest(items, [this, finish](xmpp_stanza_t* reply) {
        std::vector<std::string> candidates;
        auto* query = reply ? xmpp_stanza_get_child_by_name_and_ns(reply, "query", kDiscoItems) : nullptr;
        for (auto* item = query ? xmpp_stanza_get_children(query) : nullptr; item; item = xmpp_stanza_get_next(item)) {
            if (named(item, "item") && !attribute(item, "jid").empty()) candidates.push_back(attribute(item, "jid"));
            if (candidates.size() == kMaxUploadCandidates) break;
        }
        if (candidates.empty()) {
            finish(std::nullopt);
            return;
        }
        // Asks each item what it offers; the first with HTTP File Upload is the service.
        auto remaining = std::make_shared<std::size_t>(candidates.size());
        auto found = std::make_shared<std::optional<std::string>>();
        for (const auto& jid : candidates) {
            auto* info = xmpp_iq_new(ctx_, "get", nullptr);
            xmpp_stanza_set_to(info, jid.c_str());
            xmpp_stanza_add_child_ex(info, element(ctx_, "query", kDiscoInfo), 0);
            sendRequest(info, [jid, remaining, found, finish](xmpp_stanza_t* answer) {
                auto* result = answer ? xmpp_stanza_get_child_by_name_and_ns(answer, "query", kDiscoInfo) : nullptr;
                for (auto* child = result ? xmpp_stanza_get_children(result) : nullptr; child;
                     child = xmpp_stanza_get_next(child)) {
                    if (named(child, "feature") && attribute(child, "var") == kUpload && !*found) *found = jid;
                }
                if (--*remaining == 0) finish(*found);
            });
        }
    });
}

void XmppTransport::requestSlot(const std::string& path, const std::string& contentType, UploadCompletion completion) {
    if (!uploadService_) {
        completion(std::nullopt, Error{ErrorCode::AttachmentTransferFailed, "the chat service offers no uploads"});
        return;
    }
    std::error_code sizeError;
    const auto size = std::filesystem::file_size(path, sizeError);
    if (sizeError) {
        completion(std::nullopt, Error{ErrorCode::InvalidMessage, "cannot read the file to upload"});
        return;
    }
    // The file's name on the server says nothing about the device: a fresh id and the file's extension.
    std::string extension = std::filesystem::path(path).extension().string();
    if (extension.size() > 9) extension.clear();
    const std::string fileName = nextId() + extension;
    auto* iq = xmpp_iq_new(ctx_, "get", nullptr);
    xmpp_stanza_set_to(iq, uploadService_->c_str());
    auto* request = element(ctx_, "request", kUpload);
    xmpp_stanza_set_attribute(request, "filename", fileName.c_str());
    xmpp_stanza_set_attribute(request, "size", std::to_string(size).c_str());
    xmpp_stanza_set_attribute(request, "content-type", contentType.c_str());
    xmpp_stanza_add_child_ex(iq, request, 0);
    sendRequest(iq, [this, path, contentType, completion = std::move(completion)](xmpp_stanza_t* reply) {
        auto* slot = reply && attribute(reply, "type") == "result"
                         ? xmpp_stanza_get_child_by_name_and_ns(reply, "slot", kUpload)
                         : nullptr;
        auto* put = slot ? xmpp_stanza_get_child_by_name(slot, "put") : nullptr;
        auto* get = slot ? xmpp_stanza_get_child_by_name(slot, "get") : nullptr;
        const std::string putUrl = attribute(put, "url");
        const std::string getUrl = attribute(get, "url");
        if (putUrl.empty() || getUrl.empty() || !HttpFileTransfer::isAllowedUrl(putUrl) ||
            !HttpFileTransfer::isAllowedUrl(getUrl)) {
            completion(std::nullopt, Error{ErrorCode::AttachmentTransferFailed, "the chat service gave no usable slot"});
            return;
        }
        HttpFileTransfer::Headers headers;
        for (auto* header = xmpp_stanza_get_children(put); header; header = xmpp_stanza_get_next(header)) {
            if (!named(header, "header")) continue;
            const char* text = xmpp_stanza_get_text_ptr(xmpp_stanza_get_children(header));
            headers.emplace_back(attribute(header, "name"), text ? text : "");
        }
        files_.put(putUrl, std::move(headers), path, contentType,
                   [getUrl, completion](std::optional<std::string> failure) {
                       if (failure) {
                           completion(std::nullopt, Error{ErrorCode::AttachmentTransferFailed, *failure});
                       } else {
                           completion(getUrl, std::nullopt);
                       }
                   });
    });
}

} // namespace sdk::im
