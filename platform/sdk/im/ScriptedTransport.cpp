/*
 * Plays the remote side of a chat connection in memory. Calls record what was asked, pick an
 * outcome from the scripted state under one mutex, and report it from a background task. The tasks
 * are queued after the lock is let go, so a handler may call back into the transport without
 * deadlocking on the non-recursive mutex. Outcomes and handlers are copied at the time of the
 * call: changing the script later does not alter answers already queued.
 */
#include "platform/sdk/im/ScriptedTransport.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Dispatch.h"

namespace sdk::im {

// Copies the handler the member pointer selects and calls that copy later. With no handler set,
// the event is dropped rather than kept for a later setEvents.
template <class Event, class... Args>
void ScriptedTransport::raise(Event Events::*event, Args... args) {
    Event handler;
    {
        std::lock_guard lock(mutex_);
        handler = events_.*event;
    }
    if (!handler) return;
    // The arguments are captured by value because the caller's are gone when the task runs;
    // `mutable` lets the task move them into the handler.
    base::dispatch::background([handler, args...]() mutable { handler(std::move(args)...); });
}

void ScriptedTransport::setLoginAnswer(Answer answer, std::string description) {
    std::lock_guard lock(mutex_);
    answer_ = answer;
    description_ = std::move(description);
}

void ScriptedTransport::setGroups(std::vector<Group> groups) {
    std::lock_guard lock(mutex_);
    groups_ = std::move(groups);
}

void ScriptedTransport::deliver(std::vector<Received> items) {
    std::function<void(std::vector<Received>)> handler;
    {
        std::lock_guard lock(mutex_);
        handler = events_.received;
        // Numbered under the lock that sendMessage also takes for refusals, so receipts are unique
        // and rise from 1. Items use up their numbers even when no handler is set: after three
        // dropped items the next one gets 4.
        for (auto& item : items) item.receipt = ++receipts_;
    }
    if (!handler) return;
    base::dispatch::background([handler, items = std::move(items)]() mutable { handler(std::move(items)); });
}

// The kind stays at its default, Received::Kind::Message, which marks the message as live.
void ScriptedTransport::deliverMessage(Message message) {
    Received item;
    item.message = std::move(message);
    deliver({std::move(item)});
}

void ScriptedTransport::deliverOfflineMessages(std::vector<Message> messages) {
    std::vector<Received> items;
    for (auto& message : messages) {
        Received item;
        item.kind = Received::Kind::KeptMessage;
        item.message = std::move(message);
        items.push_back(std::move(item));
    }
    // The end marker travels in the same batch, behind the messages, so it also has the highest
    // receipt. An empty list still delivers the marker alone.
    items.emplace_back().kind = Received::Kind::KeptEnd;
    deliver(std::move(items));
}

void ScriptedTransport::deliverReadAck(std::string messageId, std::string from) {
    Received item;
    item.kind = Received::Kind::ReadAck;
    item.messageId = std::move(messageId);
    item.peer = std::move(from);
    deliver({std::move(item)});
}

void ScriptedTransport::simulateLoginFromOtherDevice() {
    raise(&Events::loggedInFromOtherDevice);
}

void ScriptedTransport::simulateRemovedFromServer() {
    raise(&Events::removedFromServer);
}

void ScriptedTransport::setConnected(bool connected) {
    {
        std::lock_guard lock(mutex_);
        // Only a change is reported. As connected_ starts out true, a first setConnected(true)
        // raises nothing. The sign-in is untouched, so restoring the connection makes
        // isConnected() true again without a new login.
        if (connected_ == connected) return;
        connected_ = connected;
    }
    raise(&Events::connectionChanged, connected);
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

// The password is recorded but not judged; the scripted answer alone decides. The attempt is
// stored before the answer is queued, so loginAttempts() already has it when the completion runs.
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
    // Takes the same path as a login, so a resume also gets a newly issued token and the group
    // list.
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
        // The counter rises for refused and failed sign-ins too: one refusal followed by an
        // accepted login of "ann" gives "token-ann-2".
        token = "token-" + username + "-" + std::to_string(++tokensIssued_);
        // Set before the completion runs, so isConnected() can be true before the caller hears of
        // it. A refused or failed answer leaves an earlier sign-in standing.
        if (answer == Answer::Accept) signedIn_ = true;
    }
    // The body uses locals alone, so [=] copies them and does not capture `this`; the task may
    // outlive the transport.
    base::dispatch::background([=, completion = std::move(completion)] {
        switch (answer) {
        case Answer::Accept:
            completion(token, std::nullopt);
            // Comes after the completion in the same task, so the client knows it is signed in
            // before the groups arrive.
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
        // Leaves connected_ alone: the link and the sign-in are separate states, and isConnected()
        // needs both.
        signedIn_ = false;
    }
    base::dispatch::background([completion = std::move(completion)] { completion(std::nullopt); });
}

bool ScriptedTransport::isConnected() const {
    std::lock_guard lock(mutex_);
    return signedIn_ && connected_;
}

// Checks the cases in order: connection down, scripted refusal, scripted failure. A message is
// recorded in sent_ once the connection is up, even if it is then refused or fails, and a refusal
// wins over setSendSucceeds.
void ScriptedTransport::sendMessage(const Message& message, Completion completion) {
    std::optional<Error> outcome;
    std::function<void(std::vector<Received>)> refused;
    Received refusal;
    {
        std::lock_guard lock(mutex_);
        if (!connected_) {
            outcome = Error{ErrorCode::ServerNotReachable, "the scripted service is not connected"};
        } else {
            sent_.push_back(message);
            if (refusal_) {
                outcome = refusal_;
                refused = events_.received;
                refusal.kind = Received::Kind::Refusal;
                refusal.messageId = message.messageId;
                refusal.peer = message.to;
                refusal.error = *refusal_;
                refusal.receipt = ++receipts_;
            } else if (!sendSucceeds_) {
                outcome = Error{ErrorCode::ServerNotReachable, "the scripted service refuses to send"};
            }
        }
    }
    base::dispatch::background([outcome, refused, refusal = std::move(refusal),
                                completion = std::move(completion)]() mutable {
        // The returned message is handed over before the completion reports the same error.
        // Without a received handler, the completion is the one sign of the refusal.
        if (refused) refused({std::move(refusal)});
        if (completion) completion(outcome);
    });
}

void ScriptedTransport::sendReadAck(const std::string& messageId, const std::string& to, Completion completion) {
    std::optional<Error> outcome;
    {
        std::lock_guard lock(mutex_);
        // Needs both the connection and a sign-in. The send script (sendSucceeds_, refusal_) has
        // no effect on read markers.
        if (connected_ && signedIn_) {
            readAcks_.emplace_back(messageId, to);
        } else {
            outcome = Error{ErrorCode::ServerNotReachable, "the scripted service is not connected"};
        }
    }
    base::dispatch::background([outcome, completion = std::move(completion)] {
        if (completion) completion(outcome);
    });
}

void ScriptedTransport::uploadFile(const std::string& path, const std::string& contentType,
                                   UploadCompletion completion) {
    std::optional<std::string> url;
    {
        std::lock_guard lock(mutex_);
        // Recorded before the outcome is known, so failed uploads are listed too.
        uploadTypes_.push_back(contentType);
        // The file is read during the call, not in the task, so the caller may remove it once
        // uploadFile returns. Other calls wait on the mutex meanwhile.
        auto bytes = transfersSucceed_ ? base::AtomicFile::read(path) : std::nullopt;
        if (bytes) {
            // Numbered by how many files are stored, including those from putRemoteFile: after one
            // such file, the first upload ends in /2.
            url = "https://files.scripted.example/" + std::to_string(remoteFiles_.size() + 1);
            remoteFiles_[*url] = std::move(*bytes);
        }
    }
    base::dispatch::background([url, completion = std::move(completion)] {
        if (url) {
            completion(url, std::nullopt);
        } else {
            completion(std::nullopt, Error{ErrorCode::AttachmentTransferFailed, "the scripted upload failed"});
        }
    });
}

// Looks the file up now, but checks its size and writes it in the background task. `progress` may
// be empty; `completion` must be callable.
void ScriptedTransport::downloadFile(const std::string& url, const std::string& destination, std::int64_t maxBytes,
                                     Progress progress, Completion completion) {
    std::optional<std::string> bytes;
    {
        std::lock_guard lock(mutex_);
        auto found = remoteFiles_.find(url);
        if (transfersSucceed_ && found != remoteFiles_.end()) bytes = found->second;
    }
    base::dispatch::background([bytes, destination, maxBytes, progress, completion = std::move(completion)] {
        // Checked before writing, so an oversized file leaves the destination untouched. The limit
        // is inclusive: with maxBytes 100, 100 bytes pass and 101 are refused.
        if (bytes && static_cast<std::int64_t>(bytes->size()) > maxBytes) {
            completion(Error{ErrorCode::AttachmentTransferFailed, "the scripted file is too large"});
            return;
        }
        // An unknown address, transfers switched off and a failed write all end in this one error.
        if (!bytes || !base::AtomicFile::write(destination, *bytes)) {
            completion(Error{ErrorCode::AttachmentTransferFailed, "the scripted download failed"});
            return;
        }
        // Reported once, after the write succeeded and before the completion.
        if (progress) progress(1.0);
        completion(std::nullopt);
    });
}

// Returns a copy, so the caller can go through it while further sends are recorded.
std::vector<Message> ScriptedTransport::sentMessages() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

std::vector<std::pair<std::string, std::string>> ScriptedTransport::sentReadAcks() const {
    std::lock_guard lock(mutex_);
    return readAcks_;
}

void ScriptedTransport::setSendSucceeds(bool succeeds) {
    std::lock_guard lock(mutex_);
    sendSucceeds_ = succeeds;
}

// An empty value lifts the refusal, after which sendSucceeds_ decides again.
void ScriptedTransport::setSendRefusal(std::optional<Error> refusal) {
    std::lock_guard lock(mutex_);
    refusal_ = std::move(refusal);
}

void ScriptedTransport::setTransfersSucceed(bool succeed) {
    std::lock_guard lock(mutex_);
    transfersSucceed_ = succeed;
}

// Replaces a file already stored at the same address. It is stored even while transfers are
// switched off and can be downloaded once they are back on.
void ScriptedTransport::putRemoteFile(const std::string& url, std::string bytes) {
    std::lock_guard lock(mutex_);
    remoteFiles_[url] = std::move(bytes);
}

std::vector<std::string> ScriptedTransport::uploadedContentTypes() const {
    std::lock_guard lock(mutex_);
    return uploadTypes_;
}

} // namespace sdk::im
