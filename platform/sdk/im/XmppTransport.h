#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/sdk/im/HttpFileTransfer.h"
#include "platform/sdk/im/Received.h"
#include "platform/sdk/im/Transport.h"
#include "platform/sdk/im/XmppSettings.h"

struct _xmpp_ctx_t;
struct _xmpp_conn_t;
struct _xmpp_stanza_t;

namespace sdk::im {

class StreamRelay;

// The app's connection to its chat service over XMPP (libstrophe), on a thread of its own: every call is handed to
// that thread, and every answer and event comes from it, but for attachments' uploads and downloads, which finish on
// the file transfers' own thread (HttpFileTransfer). The thread sleeps until one of its sockets, a call handed to it
// or its nearest deadline wakes it.
//
// - Sign-in with the account's password, in TLS for any host that is not this machine (so a password never crosses
//   a network in the clear); connections to this machine are plain.
// - What the server sends reaches the XMPP library only through a StreamRelay, which bounds each stanza as its bytes
//   arrive, before sign-in and after: its bytes and depth, and the work the library would do for it (its elements,
//   attributes, pieces of text, namespaces and markup; XmppStanzas has the bounds), and refuses XML the library's
//   parser would refuse. A server that sends such a stanza loses the connection, which is tried again after the
//   usual pause, and the library reads nothing of that stanza. A refused stanza is acknowledged first, so the server
//   does not hand it over again at the next sign-in. The relay speaks the TLS, so that the bounds hold inside it too.
// - Messages are acknowledged by the server through stream management (XEP-0198): a send completes when the server
//   has counted it, fails when the connection drops first, and a message the server returns is refused. The other
//   way, the server is told a stanza was handled only once the client has stored it (Transport::handled): one that
//   arrived but was not stored yet when the app ended is handed over again.
// - What arrives is handed to the client a turn at a time, and at most kMaxUnhandledItems items and
//   kMaxUnhandledBytes bytes wait to be handled: past either the connection is read no more until the client has
//   caught up (and so while the library holds more than kMaxQueuedWrites writes the service has not taken), so a
//   service that sends faster than the app stores waits in TCP, not in the app's memory. Answers the service asks
//   for (acknowledgements, errors to requests) are written a turn's worth at a time, and what is dropped is logged a
//   line a reason a second.
// - Read acknowledgements are chat markers (XEP-0333, "displayed").
// - After each sign-in, what the server kept while the account was away arrives as kept messages (everything stamped
//   with a delay before the answer to a ping sent right after the initial presence), then their end.
// - Attachments go through HTTP File Upload (XEP-0363) to the upload service found by service discovery (among the
//   first few items the domain lists).
// - A lost connection is retried with growing pauses; the account signing in elsewhere (stream conflict) or being
//   deleted (a not-authorized stream error, or a reconnection's sign-in refused) ends the session for good.
class XmppTransport : public Transport {
public:
    static constexpr double kLoginTimeoutSeconds = 20;
    static constexpr double kAckTimeoutSeconds = 30;
    static constexpr double kRequestTimeoutSeconds = 15;
    static constexpr double kFirstReconnectDelaySeconds = 1;
    static constexpr double kMaxReconnectDelaySeconds = 30;
    // The items of the domain asked whether they are the upload service: a domain's services are a handful (uploads,
    // rooms, proxies), and each item asked costs a question.
    static constexpr std::size_t kMaxUploadCandidates = 8;
    // What may wait for the client to handle it before the connection is read no more: a few hundred messages keep a
    // store's transaction worth its cost, and stay well inside what a server keeps for a connection that has not
    // acknowledged (prosody: 500 stanzas).
    static constexpr std::size_t kMaxUnhandledItems = 256;
    static constexpr std::size_t kMaxUnhandledBytes = 4 * 1024 * 1024;
    // Writes the library holds that the service has not taken yet (a turn's answers make one): past these the
    // connection is read no more either, so a service that asks and asks without reading the answers waits too.
    static constexpr int kMaxQueuedWrites = 8;
    // How often a reason for dropping what arrived is logged at most: the first at once, then a count.
    static constexpr double kDropLogSeconds = 1;

    // `clock`: where the transport's waits read the time (the sign-in's, replies' and acknowledgements' deadlines, the
    // pauses before reconnecting); a steady clock unless a test hands in one it moves itself.
    explicit XmppTransport(XmppSettings settings, std::shared_ptr<const base::Clock> clock = nullptr);
    ~XmppTransport() override;
    XmppTransport(const XmppTransport&) = delete;
    XmppTransport& operator=(const XmppTransport&) = delete;

    const XmppSettings& settings() const { return settings_; }
    // The attachments' uploads and downloads.
    HttpFileTransfer& fileTransfer() { return files_; }

    void setEvents(Events events) override;
    void handled(std::uint64_t receipt) override;
    void login(const std::string& username, const std::string& password, LoginCompletion completion) override;
    // The session token of this transport is the account's password (what a new connection signs in with).
    void resumeSession(const LoginInfo& info, LoginCompletion completion) override;
    void logout(Completion completion) override;
    bool isConnected() const override { return online_.load(); }
    void sendMessage(const Message& message, Completion completion) override;
    void sendReadAck(const std::string& messageId, const std::string& to, Completion completion) override;
    void uploadFile(const std::string& path, const std::string& contentType, UploadCompletion completion) override;
    void downloadFile(const std::string& url, const std::string& destination, std::int64_t maxBytes,
                      Progress progress, Completion completion) override;

private:
    using Clock = std::chrono::steady_clock;
    enum class State { Idle, Connecting, Online, WaitingToReconnect, Closing };
    struct PendingAck {
        std::uint32_t sequence = 0; // the server's count once it has handled the stanza
        std::string stanzaId;
        std::string peer; // the account the stanza went to: only it can return it
        Completion completion;
        Clock::time_point deadline;
    };
    struct PendingRequest {
        std::function<void(_xmpp_stanza_t* reply)> handler; // the reply, or nullptr for no answer
        Clock::time_point deadline;
    };
    // An item handed to the client and not yet handled.
    struct Unhandled {
        std::uint64_t receipt = 0;
        std::uint64_t connection = 0;  // the connection it came on
        std::uint32_t countBefore = 0; // that connection's stanzas handled once everything before it is
        std::size_t bytes = 0;
    };
    // What was dropped for one reason since its last log line.
    struct Drops {
        std::uint64_t count = 0;
        Clock::time_point logDue;
    };

    // Any thread.
    void post(std::function<void()> task);
    void wakeUp();
    Events events() const;

    // The connection's thread from here on.
    void run();
    void runTasks();
    // How long the thread may sleep: until its nearest deadline (-1: none).
    int millisecondsToNextDeadline() const;
    // Waits up to `milliseconds` for a handed-over call while there is no connection.
    void waitForCalls(int milliseconds);
    // Marks the end of what the server kept for the account and closes the window it arrives in.
    void endOfKept(bool sessionEnded);
    // Hands an item to the client (at the end of the turn); `countBefore` is the count of the connection's stanzas
    // before the one it came in.
    void handOver(Received item, std::uint32_t countBefore);
    void deliverTurn();
    // Too much waits for the client to handle, or for the service to take: the library reads nothing more.
    bool receivingPaused() const;
    // The count of this connection's stanzas the client has handled.
    std::uint32_t handledCount() const;
    void answerAckRequest();
    // Tells the service what was handled, unasked, before the session ends.
    void acknowledgeHandled();
    // Ends the session from the app's side: an online session acknowledges what was handled first; then, when
    // `sayUnavailable`, the account says it is away (so the service keeps what comes next); then the stream closes.
    void signOff(bool sayUnavailable);
    void flushAnswers();
    void noteDropped(const std::string& reason, const std::string& id);
    void logDrops(bool all);
    Clock::time_point now() const;
    // One turn of the connection: the relay moves bytes (waiting up to `milliseconds` for the network, a call or
    // the library), then the library handles what arrived and sends what it has.
    void turn(int milliseconds);
    // Turns until the connection has ended or `milliseconds` have passed.
    void turnUntilEnded(int milliseconds);
    // Bytes the relay handed the library that it has not read yet.
    bool bytesForLibraryWaiting() const;
    void connect();
    void disconnect();
    void releaseConnection();
    void answerRefusal();
    void connectionEvent(int event, int error, int streamError, bool hasStreamError);
    void stanzaArrived(_xmpp_stanza_t* stanza);
    void messageArrived(_xmpp_stanza_t* stanza, std::uint32_t countBefore);
    void requestArrived(_xmpp_stanza_t* stanza);
    void streamManagement(_xmpp_stanza_t* stanza);
    void send(_xmpp_stanza_t* stanza);
    void expectAck(const std::string& stanzaId, const std::string& peer, Completion completion);
    void sendRequest(_xmpp_stanza_t* iq, std::function<void(_xmpp_stanza_t*)> handler);
    void sendPing(std::function<void(_xmpp_stanza_t*)> handler);
    void discoverUploadService();
    void requestSlot(const std::string& path, const std::string& contentType, UploadCompletion completion);
    void failPending(const Error& error);
    void checkDeadlines();
    void scheduleReconnect();
    void finishLogin(std::optional<Error> error);
    std::string nextId();
    std::string ownJid() const;

    // libstrophe's callbacks, which reach the members above.
    friend struct XmppCallbacks;

    const XmppSettings settings_;
    mutable std::mutex mutex_;
    Events events_;
    std::deque<std::function<void()>> tasks_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> online_{false};
    // Written to hand a call over (or to stop): it is in the poll set of the connection's thread.
    int wakeFd_ = -1;
    HttpFileTransfer files_;

    const std::shared_ptr<const base::Clock> clock_;

    // Owned by the connection's thread.
    _xmpp_ctx_t* ctx_ = nullptr;
    _xmpp_conn_t* conn_ = nullptr;
    std::unique_ptr<StreamRelay> relay_; // the bytes of conn_'s connection
    int librarySocket_ = -1;             // conn_'s own socket, connected to the relay
    bool connectionEnded_ = false;
    State state_ = State::Idle;
    std::string account_;
    std::string password_;
    LoginCompletion loginCompletion_;
    Completion logoutCompletion_;
    Clock::time_point loginDeadline_;
    Clock::time_point reconnectAt_;
    int reconnectAttempts_ = 0;
    std::uint32_t sentCount_ = 0;
    std::uint32_t receivedCount_ = 0;
    bool ackingRequested_ = false; // <enable/> sent on this connection
    bool ackingEnabled_ = false;   // the server agreed
    bool ackingRefused_ = false;   // the server did not: pings acknowledge instead
    bool ackRequestDue_ = false;
    bool refusalAnswered_ = false; // the refused stanza was acknowledged (or could not be)
    // The server asked how many stanzas were handled (<r/>) and has no answer yet; it expected at least
    // `ackExpected_`, and the last answer counted `ackAnswered_`.
    bool ackAsked_ = false;
    std::uint32_t ackExpected_ = 0;
    std::uint32_t ackAnswered_ = 0;
    std::deque<PendingAck> acks_;
    std::map<std::string, PendingRequest> requests_;
    bool offlineWindow_ = false;
    std::size_t keptCount_ = 0; // kept messages handed over in this window
    // This turn's items for the client, those it has not handled yet, and what they weigh.
    std::vector<Received> arrived_;
    std::deque<Unhandled> unhandled_;
    std::size_t unhandledBytes_ = 0;
    std::uint64_t receipts_ = 0;
    std::uint64_t connections_ = 0;
    // Answers written at the end of the turn, in one piece, and the stanzas among them.
    std::string answers_;
    std::uint32_t answerStanzas_ = 0;
    std::map<std::string, Drops> drops_;
    std::optional<std::string> uploadService_;
    bool discovering_ = false;
    std::vector<std::function<void()>> waitingForUploadService_;
    std::uint64_t idCounter_ = 0;
    std::string idPrefix_;

    std::thread worker_; // last: starts once everything above exists
};

} // namespace sdk::im
