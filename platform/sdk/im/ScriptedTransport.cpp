#include "platform/sdk/im/ScriptedTransport.h"

#include "platform/base/Dispatch.h"

namespace sdk::im {

void ScriptedTransport::setLoginAnswer(Answer answer, std::string description) {
    std::lock_guard lock(mutex_);
    answer_ = answer;
    description_ = std::move(description);
}

void ScriptedTransport::setGroups(std::vector<Group> groups) {
    std::lock_guard lock(mutex_);
    groups_ = std::move(groups);
}

void ScriptedTransport::deliverMessage(Message message) {
    std::function<void(Message)> received;
    {
        std::lock_guard lock(mutex_);
        received = events_.messageReceived;
    }
    if (!received) return;
    base::dispatch::background([received, message = std::move(message)]() mutable { received(std::move(message)); });
}

void ScriptedTransport::simulateLoginFromOtherDevice() {
    std::function<void()> event;
    {
        std::lock_guard lock(mutex_);
        event = events_.loggedInFromOtherDevice;
    }
    if (event) base::dispatch::background(event);
}

void ScriptedTransport::simulateRemovedFromServer() {
    std::function<void()> event;
    {
        std::lock_guard lock(mutex_);
        event = events_.removedFromServer;
    }
    if (event) base::dispatch::background(event);
}

std::vector<std::pair<std::string, std::string>> ScriptedTransport::loginAttempts() const {
    std::lock_guard lock(mutex_);
    return attempts_;
}

int ScriptedTransport::logoutCount() const {
    std::lock_guard lock(mutex_);
    return logouts_;
}

void ScriptedTransport::setEvents(Events events) {
    std::lock_guard lock(mutex_);
    events_ = std::move(events);
}

void ScriptedTransport::login(const std::string& username, const std::string& password,
                              LoginCompletion completion) {
    {
        std::lock_guard lock(mutex_);
        attempts_.emplace_back(username, password);
    }
    answerLogin(username, std::move(completion));
}

void ScriptedTransport::resumeSession(const LoginInfo& info, LoginCompletion completion) {
    {
        std::lock_guard lock(mutex_);
        attempts_.emplace_back(info.username, std::string());
    }
    answerLogin(info.username, std::move(completion));
}

void ScriptedTransport::answerLogin(const std::string& username, LoginCompletion completion) {
    Answer answer;
    std::string description;
    std::vector<Group> groups;
    std::function<void(std::vector<Group>)> groupsReceived;
    std::string token;
    {
        std::lock_guard lock(mutex_);
        answer = answer_;
        description = description_;
        groups = groups_;
        groupsReceived = events_.groupListReceived;
        token = "token-" + username + "-" + std::to_string(++tokensIssued_);
    }
    base::dispatch::background([=, completion = std::move(completion)] {
        switch (answer) {
        case Answer::Accept:
            completion(token, std::nullopt);
            if (groupsReceived) groupsReceived(groups);
            break;
        case Answer::Refuse:
            completion(std::nullopt,
                       Error{ErrorCode::ServerAuthenticationFailure,
                             description.empty() ? "invalid username or password" : description});
            break;
        case Answer::Fail:
            completion(std::nullopt,
                       Error{ErrorCode::ServerNotReachable, description.empty() ? "server not reachable" : description});
            break;
        }
    });
}

void ScriptedTransport::logout(Completion completion) {
    {
        std::lock_guard lock(mutex_);
        ++logouts_;
    }
    base::dispatch::background([completion = std::move(completion)] { completion(std::nullopt); });
}

void ScriptedTransport::sendMessage(const Message& message, Completion completion) {
    bool succeeds;
    {
        std::lock_guard lock(mutex_);
        sent_.push_back(message);
        succeeds = sendSucceeds_;
    }
    base::dispatch::background([succeeds, completion = std::move(completion)] {
        if (!completion) return;
        if (succeeds) {
            completion(std::nullopt);
        } else {
            completion(Error{ErrorCode::ServerNotReachable, "the scripted service refuses to send"});
        }
    });
}

std::vector<Message> ScriptedTransport::sentMessages() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

void ScriptedTransport::setSendSucceeds(bool succeeds) {
    std::lock_guard lock(mutex_);
    sendSucceeds_ = succeeds;
}

} // namespace sdk::im
