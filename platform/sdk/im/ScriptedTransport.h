#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/sdk/im/Transport.h"

namespace sdk::im {

// A transport whose remote party follows a script: it accepts, refuses or fails sign-ins on cue, hands out a
// group list with each accepted sign-in, and pushes messages, offline messages, read markers and "signed in
// elsewhere" when told. It keeps uploaded files in memory under https addresses of its own. Answers come from a
// background thread, as a real connection's would. It is also the client's default transport (accepting every
// sign-in), so the app runs without a service.
class ScriptedTransport : public Transport, public std::enable_shared_from_this<ScriptedTransport> {
public:
    enum class Answer {
        Accept, // sign-in succeeds
        Refuse, // ServerAuthenticationFailure with the given description
        Fail,   // ServerNotReachable with the given description
    };

    // The answer to sign-ins and session resumes from now on.
    void setLoginAnswer(Answer answer, std::string description = {});
    // Handed to the client after each accepted sign-in.
    void setGroups(std::vector<Group> groups);

    // The remote side's cues; each arrives at the client from a background thread.
    void deliverMessage(Message message);
    void deliverOfflineMessages(std::vector<Message> messages);
    void deliverReadAck(std::string messageId, std::string from);
    void simulateLoginFromOtherDevice();
    void simulateRemovedFromServer();
    // Drops or restores the connection (the client hears of it); sends fail while it is down.
    void setConnected(bool connected);

    // (username, password) of every sign-in asked for; resumes appear with an empty password.
    std::vector<std::pair<std::string, std::string>> loginAttempts() const;
    int logoutCount() const;

    void setEvents(Events events) override;
    void login(const std::string& username, const std::string& password, LoginCompletion completion) override;
    void resumeSession(const LoginInfo& info, LoginCompletion completion) override;
    void logout(Completion completion) override;
    bool isConnected() const override;
    void sendMessage(const Message& message, Completion completion) override;
    void sendReadAck(const std::string& messageId, const std::string& to, Completion completion) override;
    void uploadFile(const std::string& path, const std::string& contentType, UploadCompletion completion) override;
    void downloadFile(const std::string& url, const std::string& destination, std::int64_t maxBytes,
                      Progress progress, Completion completion) override;

    // Every message handed over for sending, in order.
    std::vector<Message> sentMessages() const;
    // (message id, receiver) of every read acknowledgement that went out, in order.
    std::vector<std::pair<std::string, std::string>> sentReadAcks() const;
    // Whether sends succeed from now on (a failure reports ServerNotReachable).
    void setSendSucceeds(bool succeeds);
    // Sends from now on are bounced by the service with this error (nothing: delivered again).
    void setSendRefusal(std::optional<Error> refusal);
    // Whether uploads and downloads succeed from now on.
    void setTransfersSucceed(bool succeed);
    // A file the remote side offers at `url` (https://…), as if another client had uploaded it.
    void putRemoteFile(const std::string& url, std::string bytes);
    // The content type each upload declared, in order.
    std::vector<std::string> uploadedContentTypes() const;

private:
    void answerLogin(const std::string& username, LoginCompletion completion);
    // Hands items to the client, each with a receipt of its own.
    void deliver(std::vector<Received> items);
    template <class Event, class... Args>
    void raise(Event Events::*event, Args... args);

    mutable std::mutex mutex_;
    Events events_;
    Answer answer_ = Answer::Accept;
    std::string description_;
    std::vector<Group> groups_;
    std::vector<std::pair<std::string, std::string>> attempts_;
    int logouts_ = 0;
    bool signedIn_ = false;
    bool connected_ = true;
    std::vector<Message> sent_;
    std::vector<std::pair<std::string, std::string>> readAcks_;
    bool sendSucceeds_ = true;
    std::optional<Error> refusal_;
    bool transfersSucceed_ = true;
    std::map<std::string, std::string> remoteFiles_;
    std::vector<std::string> uploadTypes_;
    int tokensIssued_ = 0;
    std::uint64_t receipts_ = 0;
};

} // namespace sdk::im
