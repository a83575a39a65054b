#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/sdk/im/Transport.h"

namespace sdk::im {

// A transport whose remote party follows a script: it accepts, refuses or fails sign-ins on cue, hands out a
// group list with each accepted sign-in, and pushes messages and "signed in elsewhere" when told. Answers come
// from a background thread, as a real connection's would. It is also the client's default transport (accepting
// every sign-in), so the app runs without a service.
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
    void simulateLoginFromOtherDevice();
    void simulateRemovedFromServer();

    // (username, password) of every sign-in asked for; resumes appear with an empty password.
    std::vector<std::pair<std::string, std::string>> loginAttempts() const;
    int logoutCount() const;

    void setEvents(Events events) override;
    void login(const std::string& username, const std::string& password, LoginCompletion completion) override;
    void resumeSession(const LoginInfo& info, LoginCompletion completion) override;
    void logout(Completion completion) override;
    void sendMessage(const Message& message, Completion completion) override;

    // Every message handed over for sending, in order.
    std::vector<Message> sentMessages() const;
    // Whether sends succeed from now on (a failure reports ServerNotReachable).
    void setSendSucceeds(bool succeeds);

private:
    void answerLogin(const std::string& username, LoginCompletion completion);

    mutable std::mutex mutex_;
    Events events_;
    Answer answer_ = Answer::Accept;
    std::string description_;
    std::vector<Group> groups_;
    std::vector<std::pair<std::string, std::string>> attempts_;
    int logouts_ = 0;
    std::vector<Message> sent_;
    bool sendSucceeds_ = true;
    int tokensIssued_ = 0;
};

} // namespace sdk::im
