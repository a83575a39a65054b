// The client's conversations, messages, read acknowledgements and attachments (its account and life cycle are in
// Client.cpp).

#include "platform/sdk/im/Client.h"

#include <optional>
#include <random>

#include "platform/base/Clock.h"
#include "platform/base/PrivateFiles.h"
#include "platform/base/RunLoop.h"
#include "platform/net/DownloadLimits.h"
#include "platform/sdk/im/EventRecording.h"
#include "platform/sdk/im/HttpFileTransfer.h"
#include "platform/sdk/im/Mailbox.h"
#include "platform/sdk/im/MessageBodyCoding.h"

namespace sdk::im {

namespace {

using recording::errorJson;
using recording::messageSummary;

// The most an attachment of this kind may bring (net::DownloadLimits).
std::size_t attachmentDownloadCap(MessageBodyType kind, bool thumbnail) {
    // The thumbnail test comes before the kind, so the thumbnail of a video is held to the
    // thumbnail cap and not to the much less fitting movie cap.
    if (thumbnail) return net::DownloadLimits::kChatThumbnailBytes;
    switch (kind) {
    case MessageBodyType::Image: return net::DownloadLimits::kChatPhotoBytes;
    case MessageBodyType::Voice: return net::DownloadLimits::kChatVoiceBytes;
    case MessageBodyType::Video: return net::DownloadLimits::kChatMovieBytes;
    case MessageBodyType::Text:
    case MessageBodyType::Location:
    case MessageBodyType::File:
    // These kinds share the general file cap below. They are spelled out in place of a default
    // label, so a compiler with switch warnings can point at a kind added later.
    case MessageBodyType::Command: break;
    }
    return net::DownloadLimits::kChatFileBytes;
}
using recording::record;

// The clock gives seconds as a floating-point number; the cast drops what is left below a
// millisecond, so 12.3456 s becomes 12345.
std::int64_t nowMilliseconds() {
    return static_cast<std::int64_t>(base::Clock::current().now() * 1000.0);
}

// 128 random bits as hex: ids stay unique across devices and runs, so the other side can drop a resent copy.
std::string newMessageId() {
    static std::mutex mutex;
    // One generator serves the whole process, seeded once on first use. Drawing from it changes
    // its state, and the mutex keeps two threads from doing that at the same time.
    static std::mt19937_64 generator{std::random_device{}()};
    static const char digits[] = "0123456789abcdef";
    std::lock_guard lock(mutex);
    std::string id;
    for (int half = 0; half < 2; ++half) {
        std::uint64_t bits = generator();
        // Takes four bits at a time from the low end, so a half whose value is 0x2b starts with
        // "b2" and goes on with fourteen zeros. The digit order does not matter for an id; the
        // fixed length of 32 does come from always writing 16 digits per half.
        for (int i = 0; i < 16; ++i, bits >>= 4) id.push_back(digits[bits & 0x0f]);
    }
    return id;
}

// The first body alone decides. The emptiness test must stay in front, because front() on an empty
// vector is undefined; a message without bodies counts as no command.
bool isCommand(const Message& message) {
    return !message.bodies.empty() && bodyType(message.bodies.front()) == MessageBodyType::Command;
}

} // namespace

// Store and conversations --------------------------------------------------------------------------------------

std::optional<Error> Client::migrateDatabaseToLatestSDK() {
    // Nothing is moved here: the result was kept when the store was opened, and this call reports
    // it. Being signed out takes precedence over whatever outcome is still held.
    std::optional<Error> outcome = storeOutcome_;
    if (!isLoggedIn()) outcome = Error{ErrorCode::NotLoggedIn, "not logged in"};
    record("migrateDatabaseToLatestSDK", {{"error", errorJson(outcome)}});
    return outcome;
}

bool Client::loadDataFromDatabase() {
    // The local shared pointer keeps the store object alive until this call ends, even if the
    // account is signed out on the main thread meanwhile. The other methods here that use the
    // store rely on the same pattern.
    auto box = mailbox();
    const auto list = box ? box->conversations() : std::vector<ConversationPtr>{};
    record("loadDataFromDatabase", {{"loaded", box != nullptr}, {"conversations", list.size()}});
    // An open store without conversations still gives true; the list itself is read just to be
    // counted for the record.
    return box != nullptr;
}

std::vector<ConversationPtr> Client::loadAllConversationsFromDatabase(bool append2Chat) {
    auto box = mailbox();
    auto list = box ? box->conversations() : std::vector<ConversationPtr>{};
    // The flag goes into the record and has no other effect on the result.
    record("loadAllConversationsFromDatabase", {{"append2Chat", append2Chat}, {"conversations", list.size()}});
    return list;
}

std::vector<ConversationPtr> Client::conversations() const {
    auto box = mailbox();
    return box ? box->conversations() : std::vector<ConversationPtr>{};
}

ConversationPtr Client::conversationForChatter(const std::string& chatter, ConversationType type) {
    auto box = mailbox();
    return box ? box->conversation(chatter, type, true) : nullptr;
}

bool Client::removeConversation(const std::string& chatter, bool deleteMessages, bool announce) {
    auto box = mailbox();
    // Without a store this is false, which also suppresses the announcement below.
    const bool removed = box && box->removeConversation(chatter, deleteMessages);
    record("removeConversation", {{"chatter", chatter}, {"deleteMessages", deleteMessages}, {"removed", removed}});
    if (removed && announce) {
        // The caller may be on a background queue, while delegates are called on the main loop.
        // The list is read inside the task, so it shows the conversations as they are when the
        // delegates hear of it, including changes made after this removal.
        postToMain([this] {
            const auto list = conversations();
            forEachDelegate([&](ClientDelegate& delegate) { delegate.didUpdateConversationList(list); });
        });
    }
    return removed;
}

int Client::unreadMessagesCount() const {
    auto box = mailbox();
    return box ? box->totalUnreadCount() : 0;
}

// Sending --------------------------------------------------------------------------------------------------

MessagePtr Client::sendMessage(Message message) {
    // Each of the two fields fills in for the other: a message with only `to` set to "ann" gets
    // "ann" as its conversation too, and the reverse. If both are empty they stay empty and the
    // message is refused further down.
    if (message.to.empty()) message.to = message.conversationChatter;
    if (message.conversationChatter.empty()) message.conversationChatter = message.to;
    // Overwrites whatever the caller put in the fields from here on, so a message copied from an
    // earlier one still gets its own id, time and state. The sender stays empty when nobody is
    // signed in; that case is refused below.
    message.from = loginInfo_ ? loginInfo_->username : std::string();
    message.isOutgoing = true;
    message.isRead = true;
    message.timestamp = nowMilliseconds();
    message.messageId = newMessageId();
    message.deliveryState = DeliveryState::Pending;
    record("sendMessage", messageSummary(message));

    auto box = mailbox();
    MessagePtr live;
    std::optional<Error> refusal;
    // The order of the tests picks the error: signed out comes first, then an incomplete message,
    // then the store. A command message passes through without a refusal and without being stored,
    // even when no store is open.
    if (!loginInfo_) {
        refusal = Error{ErrorCode::NotLoggedIn, "not logged in"};
    } else if (message.bodies.empty() || message.conversationChatter.empty()) {
        refusal = Error{ErrorCode::InvalidMessage, "a message needs a receiver and a body"};
    } else if (box && !isCommand(message)) {
        // Stored before it goes anywhere, so nothing the user sent is lost whatever happens next.
        bool failed = false;
        live = box->add(message, &failed);
        if (!live) refusal = Error{ErrorCode::StoreUnavailable, "the message could not be stored"};
    } else if (!box && !isCommand(message)) {
        refusal = Error{ErrorCode::StoreUnavailable, "the account's store is not open"};
    }
    // Reached by command messages and by refused ones, including a message the store could not
    // take. They get a live object of their own, found again by id in `unstored_` when an ext
    // update, a read marker or a refusal names them.
    if (!live) {
        live = std::make_shared<Message>(std::move(message));
        unstored_[live->messageId] = live;
    }
    if (refusal) {
        live->deliveryState = DeliveryState::Failed;
        if (box) box->setDeliveryState(live, DeliveryState::Failed);
        // Posted and not called directly, so the caller has the returned message in hand before
        // didSendMessage reports its failure.
        postToMain([this, live, refusal] { finishSend(live, refusal); });
        return live;
    }
    deliver(live);
    return live;
}

bool Client::resendMessage(const MessagePtr& message) {
    auto box = mailbox();
    // The null test must come first, as the later ones read the message.
    if (!message || !box || !loginInfo_ || !message->isOutgoing) return false;
    // The caller may hold a copy, so the work continues with the object the store hands out for
    // that id. Messages known only to `unstored_` are not looked up and give false.
    auto live = box->message(message->conversationChatter, message->messageId);
    // A message in state Delivering is already in the outbox and a Delivered one is done; letting
    // either through would send it again. Attachments that already have an address are not
    // uploaded a second time, since uploadNext skips them.
    if (!live || (live->deliveryState != DeliveryState::Failed && live->deliveryState != DeliveryState::Pending)) {
        return false;
    }
    record("resendMessage", {{"messageId", live->messageId}});
    deliver(live);
    return true;
}

// Messages to one chatter leave in the order they were sent: one that waits for its uploads holds back the
// later ones, so a text typed after a picture never overtakes it.
void Client::deliver(const MessagePtr& message) {
    // With a store open the state changes through it; otherwise just the live object can carry it.
    if (auto box = mailbox()) {
        box->setDeliveryState(message, DeliveryState::Delivering);
    } else {
        message->deliveryState = DeliveryState::Delivering;
    }
    auto& queue = outbox_[message->conversationChatter];
    queue.push_back(message);
    // A size of one means nothing is ahead, so this message starts now. Otherwise handOver starts
    // it later. For a picture followed by a text to the same chatter, the picture starts at size
    // 1, the text waits at size 2, and it starts once the picture has been handed over or has
    // failed. Other chatters have queues of their own and are not held up.
    if (queue.size() == 1) uploadNext(message);
}

// The message went to the transport (or failed before): the next one of its chatter may go.
void Client::handOver(const MessagePtr& message) {
    auto queue = outbox_.find(message->conversationChatter);
    if (queue == outbox_.end()) return;
    // Must be worked out before the erase below, which changes what the front is.
    const bool wasFirst = !queue->second.empty() && queue->second.front() == message;
    std::erase(queue->second, message);
    if (queue->second.empty()) {
        // An empty queue is removed, so the map holds just the chatters with messages on their
        // way.
        outbox_.erase(queue);
        return;
    }
    // If the message was not at the front, the one that is there is already being worked on;
    // starting it again would upload or send it twice.
    if (!wasFirst) return;
    // A copy and not a reference into the queue: uploadNext can come back to handOver, which
    // erases this very entry while the message is still in use.
    const MessagePtr next = queue->second.front();
    uploadNext(next);
}

// Uploads, one after the other, every attachment that has a local file and no address yet; then sends.
void Client::uploadNext(const MessagePtr& message) {
    // Starts from the first body on each call and keeps no position, because a filled `remotePath`
    // marks what is done. A picture with a local thumbnail takes three passes: the first uploads
    // the picture, the second the thumbnail, and the third finds nothing left and sends.
    for (std::size_t index = 0; index < message->bodies.size(); ++index) {
        auto& body = message->bodies[index];
        for (bool thumbnail : {false, true}) {
            const Attachment* attachment = thumbnail ? thumbnailAttachment(body) : mainAttachment(body);
            // Skips bodies without such a file, attachments with nothing local to upload, and
            // those that already have an address, for instance from an earlier attempt.
            if (!attachment || attachment->localPath.empty() || !attachment->remotePath.empty()) continue;
            std::error_code error;
            if (!std::filesystem::is_regular_file(attachment->localPath, error)) {
                // The failure is reported before handOver lets the next message start, so one
                // missing file fails this message without blocking the rest of the queue.
                finishSend(message, Error{ErrorCode::InvalidMessage, "an attachment's file is missing"});
                handOver(message);
                return;
            }
            transport_->uploadFile(
                attachment->localPath, AttachmentFiles::contentType(body, thumbnail),
                [this, message, index, thumbnail](std::optional<std::string> url, std::optional<Error> error) {
                    // The answer is moved to the main loop because the bodies, the outbox and the
                    // delegates are used there. The closure holds the message itself and an index,
                    // so it does not depend on references taken before the upload.
                    postToMain([this, message, index, thumbnail, url, error] {
                        // An empty address has to count as a failure: stored as it is, it would
                        // look like "not uploaded yet" and the next pass would upload the same
                        // file again, without end.
                        if (error || !url || url->empty()) {
                            finishSend(message, error ? error : Error{ErrorCode::AttachmentTransferFailed, "no address"});
                            handOver(message);
                            return;
                        }
                        auto& uploaded = message->bodies[index];
                        Attachment* target = thumbnail ? thumbnailAttachment(uploaded) : mainAttachment(uploaded);
                        if (target) target->remotePath = *url;
                        // Written after each upload, so an address already obtained is in the
                        // store if a later upload or the sending fails.
                        if (auto box = mailbox()) box->writeBodies(message);
                        // Goes on with the next file of the same message, or sends it when none is
                        // left. The message stays at the front of its queue meanwhile.
                        uploadNext(message);
                    });
                });
            // One upload at a time: the callback above continues the work, so the loop must not go
            // on to the next attachment here.
            return;
        }
    }
    transport_->sendMessage(*message, [this, message](std::optional<Error> error) {
        postToMain([this, message, error = std::move(error)] { finishSend(message, error); });
    });
    // The next message may start as soon as this one is with the transport, without waiting for
    // the answer. The queue therefore fixes the order of leaving, not the order in which
    // didSendMessage reports come.
    handOver(message);
}

void Client::finishSend(const MessagePtr& message, std::optional<Error> error) {
    // A refusal that came first leaves the message failed even when the service still counts it as received.
    const bool refused = message->deliveryState == DeliveryState::Failed && !error;
    // Three cases: an error gives Failed; no error on a message already Failed keeps it Failed; no
    // error on a message still Delivering gives Delivered.
    const DeliveryState state = error || refused ? DeliveryState::Failed : DeliveryState::Delivered;
    if (auto box = mailbox()) {
        box->setDeliveryState(message, state);
    } else {
        message->deliveryState = state;
    }
    record("didSendMessage", {{"messageId", message->messageId}, {"error", errorJson(error)}});
    forEachDelegate([&](ClientDelegate& delegate) { delegate.didSendMessage(message, error); });
}

bool Client::updateMessageExt(const MessagePtr& message) {
    if (!message) return false;
    auto box = mailbox();
    // Without a store this is false, and the live objects kept in `unstored_` are tried next.
    bool written = box && box->writeExt(message);
    if (!written) {
        // A message sent while signed out is not stored; its live object still takes the change.
        auto found = unstored_.find(message->messageId);
        if (found != unstored_.end()) {
            // When the caller passes the very object that is kept, it already carries the new ext.
            // Another object with the same id has its ext copied over.
            if (found->second != message) found->second->setExt(message->ext());
            written = true;
        }
    }
    record("updateMessageExt", {{"messageId", message->messageId}, {"known", written}});
    return written;
}

// Read acknowledgements -----------------------------------------------------------------------------------------

void Client::sendReadAckForMessage(const MessagePtr& message) {
    if (!message) return;
    auto box = mailbox();
    // The mailbox looks at the message under the lock its changes are made with: this may run on any thread.
    if (!box || !box->queueReadAck(message)) return;
    // Kept in the store first; marked acknowledged at once when it can go out now.
    if (connected_) box->setReadAckSent(message->conversationChatter, message->messageId);
    // Posted also without a connection: the flush then returns at once, and connectionChanged
    // starts it again when the connection is back.
    postToMain([this] { flushQueuedReadAcks(); });
}

void Client::flushQueuedReadAcks() {
    auto box = mailbox();
    // One round at a time. An entry stays queued until its answer comes, so a second round started
    // in between would send the same acknowledgements again.
    if (!box || !connected_ || flushingReadAcks_) return;
    const auto queued = box->queuedReadAcks();
    if (queued.empty()) return;
    flushingReadAcks_ = true;
    struct Round {
        std::size_t remaining;
        bool anySent = false;
    };
    // Shared by the answers of this round. They are handled on the main loop, so the plain counter
    // needs no lock. With three entries it goes 3, 2, 1, 0, and the answer that brings it to 0
    // ends the round, in whatever order they arrive.
    auto round = std::make_shared<Round>(Round{queued.size()});
    for (const auto& entry : queued) {
        record("sendReadAck", {{"messageId", entry.messageId}, {"to", entry.chatter}});
        // The closure holds the store the entries were read from, so an answer that arrives after
        // a sign-out or a change of account still updates the right one.
        transport_->sendReadAck(entry.messageId, entry.chatter, [this, box, round, entry](std::optional<Error> error) {
            postToMain([this, box, round, entry, error] {
                if (!error) {
                    // Dropped from the queue only after a success; an entry whose sending failed
                    // stays for a later round.
                    box->removeQueuedReadAck(entry.chatter, entry.messageId);
                    // Needed for acknowledgements asked for while offline, which
                    // sendReadAckForMessage queued without marking them.
                    box->setReadAckSent(entry.chatter, entry.messageId);
                    round->anySent = true;
                }
                if (--round->remaining > 0) return;
                // Must be cleared before the flush below, which would otherwise return at once.
                flushingReadAcks_ = false;
                // Acknowledgements asked for while this round went out; after a failed round the next connection
                // tries again.
                if (round->anySent) flushQueuedReadAcks();
            });
        });
    }
}

// Attachments ---------------------------------------------------------------------------------------------

void Client::fetchMessageAttachment(const MessagePtr& message, FetchCompletion completion) {
    fetch(message, false, std::move(completion));
}

void Client::fetchMessageThumbnail(const MessagePtr& message, FetchCompletion completion) {
    fetch(message, true, std::move(completion));
}

void Client::fetch(const MessagePtr& message, bool thumbnail, FetchCompletion completion) {
    // Failures are reported through the main loop as well, so the completion does not run inside
    // the caller's own call. The lambda keeps a copy of the completion, because the original is
    // moved away further down.
    const auto fail = [this, message, completion](Error error) {
        postToMain([message, completion, error] {
            if (completion) completion(message, error);
        });
    };
    auto box = mailbox();
    if (!message || message->bodies.empty()) return fail({ErrorCode::InvalidMessage, "nothing to fetch"});
    if (!box) return fail({ErrorCode::NotLoggedIn, "not logged in"});
    // Works on the store's live object, so its changes reach the screens that hold it. A message
    // the store does not hold is fetched into the object passed in.
    auto live = box->message(message->conversationChatter, message->messageId);
    if (!live) live = message;
    auto& body = live->bodies.front();
    Attachment* attachment = thumbnail ? thumbnailAttachment(body) : mainAttachment(body);
    if (!attachment) return fail({ErrorCode::InvalidMessage, "the message carries no such file"});

    const FetchKey key{live->conversationChatter, live->messageId, thumbnail};
    // A second request for the same file joins the running one and waits for its result; no second
    // transfer writes to the same destination. The picture and its thumbnail differ in the key's
    // last part and run independently.
    if (auto running = fetches_.find(key); running != fetches_.end()) {
        if (completion) running->second.completions.push_back(std::move(completion));
        return;
    }
    std::error_code fileError;
    // The state alone is not enough, since the file may have been removed from disk since then; in
    // that case it is fetched again. This comes before the address check, so a file already
    // present is served even when the message has no usable address.
    if (attachment->downloadStatus == AttachmentDownloadStatus::Succeeded && !attachment->localPath.empty() &&
        std::filesystem::is_regular_file(attachment->localPath, fileError)) {
        postToMain([live, completion] {
            if (completion) completion(live, std::nullopt);
        });
        return;
    }
    if (!isFetchableUrl(attachment->remotePath)) {
        return fail({ErrorCode::InvalidMessage, "the file has no address to fetch it from"});
    }
    const std::string destination =
        box->files()
            .downloadPath(live->conversationChatter, live->messageId, thumbnail, attachment->displayName,
                          attachment->remotePath)
            .string();
    base::PrivateFiles::makeFolders(box->files().folder(), &fileError);
    // Set and written before the delegates are called, so a screen that looks at the message sees
    // it as downloading.
    attachment->downloadStatus = AttachmentDownloadStatus::Downloading;
    box->writeBodies(live);
    // An entry is made even when the completion is empty: its presence is what tells later
    // requests that a fetch is running. finishFetch skips empty completions.
    fetches_[key].completions.push_back(std::move(completion));
    record("fetchAttachment", {{"messageId", live->messageId}, {"thumbnail", thumbnail}});
    forEachDelegate([&](ClientDelegate& delegate) { delegate.didMessageAttachmentsStatusChanged(live, std::nullopt); });

    transport_->downloadFile(
        attachment->remotePath, destination,
        static_cast<std::int64_t>(attachmentDownloadCap(bodyType(body), thumbnail)),
        [this, live](double fraction) {
            postToMain([this, live, fraction] {
                forEachDelegate([&](ClientDelegate& delegate) { delegate.didFetchingMessageAttachments(live, fraction); });
            });
        },
        [this, live, thumbnail, destination](std::optional<Error> error) {
            postToMain([this, live, thumbnail, destination, error] {
                // The body is looked up again because time has passed since the request and the
                // live message may have been changed.
                if (!live->bodies.empty()) {
                    auto& fetched = live->bodies.front();
                    if (Attachment* target = thumbnail ? thumbnailAttachment(fetched) : mainAttachment(fetched)) {
                        target->downloadStatus =
                            error ? AttachmentDownloadStatus::Failed : AttachmentDownloadStatus::Succeeded;
                        // Set on success only, so a failed fetch does not leave the message
                        // pointing at a file that did not arrive.
                        if (!error) target->localPath = destination;
                    }
                }
                // Comes after the fields are updated: finishFetch writes the bodies to the store
                // and then shows the message to the delegates.
                finishFetch(live, thumbnail, error);
            });
        });
}

void Client::finishFetch(const MessagePtr& message, bool thumbnail, std::optional<Error> error) {
    if (auto box = mailbox()) box->writeBodies(message);
    // The entry is taken out before anyone is called. A delegate or completion that asks for the
    // same file again, say to retry after an error, starts a new fetch and does not join the one
    // that has just ended.
    auto waiting = fetches_.extract(FetchKey{message->conversationChatter, message->messageId, thumbnail});
    record("didFetchAttachment", {{"messageId", message->messageId}, {"thumbnail", thumbnail}, {"error", errorJson(error)}});
    // Delegates hear first, then the completions in the order they were added.
    forEachDelegate([&](ClientDelegate& delegate) { delegate.didMessageAttachmentsStatusChanged(message, error); });
    if (waiting.empty()) return;
    for (auto& completion : waiting.mapped().completions) {
        if (completion) completion(message, error);
    }
}

std::optional<ImageBody> Client::imageBody(const ui::Image& image, const std::string& displayName,
                                           const ImageOptions& options) const {
    return AttachmentFiles(attachmentFolder()).writeImage(image, displayName, options);
}

// Events from the service -----------------------------------------------------------------------------------

// A received message as the store keeps it: in the sender's conversation, unread, with a time stamp.
Message Client::incoming(Message message, const std::string& account) const {
    // These fields are set whatever the transport filled in: they describe the message from this
    // device's side, where something just received is unread and not yet acknowledged.
    message.isOutgoing = false;
    message.isRead = false;
    message.isReadAcked = false;
    message.deliveryState = DeliveryState::Delivered;
    if (message.to.empty()) message.to = account;
    // In a one-to-one chat the conversation is named after the sender. Other chat types keep the
    // chatter they came with and fall back to the sender only when it is empty.
    if (message.chatType == ChatType::Chat || message.conversationChatter.empty()) {
        message.conversationChatter = message.from;
    }
    // A message the server kept carries the server's stamp. One ahead of this device's clock is taken as arriving
    // now: otherwise the newest page, read up to the device's now, would leave it out, and what the user sends next
    // would be stamped before it.
    const std::int64_t now = nowMilliseconds();
    // With the clock at 10000, a stamp of 12000 or 0 becomes 10000, while 9000 is kept.
    if (message.timestamp <= 0 || message.timestamp > now) message.timestamp = now;
    return message;
}

void Client::takeInbox(const std::shared_ptr<Inbox>& inbox) {
    std::vector<Received> items;
    {
        std::lock_guard lock(inbox->mutex);
        // Swapping keeps the lock short: the transport's thread can add new items while this batch
        // is being stored.
        items.swap(inbox->items);
    }
    // An earlier task may have taken everything already; back() below also needs at least one
    // item.
    if (items.empty()) return;
    // Read before the items are moved away. The last receipt is reported once for the whole batch.
    const std::uint64_t last = items.back().receipt;
    receive(std::move(items));
    // After receive, so the items have been stored and announced by then. A transport that no
    // longer exists is not told.
    if (auto transport = inbox->transport.lock()) transport->handled(last);
}

void Client::receive(std::vector<Received> items) {
    if (!loginInfo_) {
        keepForLeavingAccount(std::move(items));
        return;
    }
    const std::string account = loginInfo_->username;
    auto box = mailbox();
    recording::Lines log;
    Announcements announcements;
    Mailbox::Changes changes;
    {
        // The batch lives in this block, so it has ended before the first delegate is called. It
        // is optional because items are still announced when no store is open.
        std::optional<Mailbox::Batch> batch;
        if (box) batch.emplace(*box);
        for (auto& item : items) {
            switch (item.kind) {
            case Received::Kind::Message:
            case Received::Kind::KeptMessage: {
                // Kept messages take the same way into the store as live ones; they differ in
                // being collected for a joint report and in not being recorded one by one.
                const bool kept = item.kind == Received::Kind::KeptMessage;
                Message message = incoming(std::move(item.message), account);
                if (isCommand(message)) {
                    if (!kept) log.add("didReceiveCmdMessage", messageSummary(message));
                    auto command = std::make_shared<Message>(std::move(message));
                    // Collected and not called here, since the store's batch is still open. The
                    // closure shares ownership of the message until its turn comes. Commands the
                    // service kept are announced this way too and do not join `kept_`.
                    announcements.emplace_back([this, command] {
                        forEachDelegate([&](ClientDelegate& delegate) { delegate.didReceiveCmdMessage(command); });
                    });
                    break;
                }
                // Tells two kinds of null result apart. Null with `failed` still false means the
                // store already has this message, and it is dropped. Null with `failed` true,
                // which is also the starting value without a store, means it could not be stored,
                // and it is announced all the same.
                bool failed = !box;
                MessagePtr live = box ? box->add(message, &failed) : nullptr;
                if (!live && !failed) {
                    if (!kept) log.add("messageDropped", {{"messageId", message.messageId}, {"reason", "already received"}});
                    break;
                }
                if (!live) {
                    // Not stored, but the screens still hear of it.
                    log.add("messageNotStored", {{"messageId", message.messageId}});
                    live = std::make_shared<Message>(std::move(message));
                }
                if (kept) {
                    // A member and not a local, because the kept messages of one session may be
                    // spread over several batches before their end arrives.
                    kept_.push_back(std::move(live));
                    if (kept_.size() >= kMaxKeptPerReport) {
                        // With 2500 kept messages the delegates get 1000, 1000 and, at the end,
                        // 500.
                        announcements.emplace_back([this, part = std::move(kept_)] {
                            forEachDelegate([&](ClientDelegate& delegate) { delegate.didReceiveOfflineMessages(part); });
                        });
                        // A moved-from vector is valid but its content is unspecified, so it is
                        // cleared before new messages are added.
                        kept_.clear();
                    }
                    break;
                }
                log.add("didReceiveMessage", messageSummary(*live));
                announcements.emplace_back([this, live] {
                    forEachDelegate([&](ClientDelegate& delegate) { delegate.didReceiveMessage(live); });
                });
                break;
            }
            case Received::Kind::KeptEnd: {
                // Counts what has not been reported yet, so after earlier parts it is the size of
                // the last one. It must be read before the move below.
                log.add("didReceiveOfflineMessages", {{"count", kept_.size()}});
                announcements.emplace_back([this, part = std::move(kept_)] {
                    // With nothing left the first call is skipped, but the finished call still
                    // goes out with an empty list, so a screen waiting for the end is released.
                    if (!part.empty()) {
                        forEachDelegate([&](ClientDelegate& delegate) { delegate.didReceiveOfflineMessages(part); });
                    }
                    forEachDelegate([&](ClientDelegate& delegate) { delegate.didFinishedReceiveOfflineMessages(part); });
                });
                kept_.clear();
                break;
            }
            case Received::Kind::ReadAck: receiveReadAck(item.messageId, item.peer, log, announcements); break;
            case Received::Kind::Refusal:
                receiveRefusal(item.messageId, item.peer, item.error, log, announcements);
                break;
            }
        }
        // Ends the batch and says what it changed overall, which decides the two general notices
        // at the end.
        if (batch) changes = batch->end();
    }
    log.write();
    // Runs in the order the items came, with the store already holding them, so a delegate that
    // reads the store finds what it is told about.
    for (const auto& announce : announcements) announce();
    // Sent once per batch, however many messages touched the list; the same goes for the unread
    // count below.
    if (changes.conversationList) {
        const auto list = conversations();
        forEachDelegate([&](ClientDelegate& delegate) { delegate.didUpdateConversationList(list); });
    }
    if (changes.unreadCount) {
        forEachDelegate([](ClientDelegate& delegate) { delegate.didUnreadMessagesCountChanged(); });
    }
}

void Client::keepForLeavingAccount(std::vector<Received> items) {
    std::vector<Message> messages;
    for (auto& item : items) {
        // Read markers, refusals and the end mark are not carried over; only messages are kept for
        // the next sign-in.
        if (item.kind == Received::Kind::Message || item.kind == Received::Kind::KeptMessage) {
            messages.push_back(std::move(item.message));
        }
    }
    if (messages.empty()) return;
    if (!leavingMailbox_) {
        record("messageDropped", {{"count", messages.size()}, {"reason", "not logged in"}});
        return;
    }
    std::size_t kept = 0;
    {
        Mailbox::Batch batch(*leavingMailbox_);
        for (auto& raw : messages) {
            // The account's name comes from `leavingAccount_`, because `loginInfo_` is already
            // empty on this path.
            Message message = incoming(std::move(raw), leavingAccount_);
            // Commands are not stored, and a message the store does not add is not counted.
            if (!isCommand(message) && leavingMailbox_->add(std::move(message))) ++kept;
        }
    }
    record("keptAfterSignOut", {{"count", kept}});
}

// A marker counts only from the account the message went to, and only for a message of ours: anyone may name the
// id of any message.
void Client::receiveReadAck(const std::string& messageId, const std::string& from, recording::Lines& log,
                            Announcements& announcements) {
    bool applied = false;
    // The chatter is passed along with the id, so the store can match both.
    if (auto box = mailbox()) applied = box->setReadByPeer(from, messageId) != nullptr;
    // Tried only when the store did not apply the marker. The sender must be the chatter the
    // message went to; a matching id alone is not enough.
    if (auto found = unstored_.find(messageId);
        !applied && found != unstored_.end() && found->second->conversationChatter == from) {
        found->second->isReadAcked = true;
        applied = true;
    }
    if (!applied) {
        log.add("readAckIgnored", {{"messageId", messageId}, {"from", from}});
        return;
    }
    log.add("didReceiveHasReadResponse", {{"messageId", messageId}, {"from", from}});
    // The receipt is built now and not when announced: an earlier delegate call may sign the
    // account out, leaving `loginInfo_` empty. Reading it here relies on receive having checked it
    // first.
    announcements.emplace_back([this, receipt = ReadReceipt{messageId, from, loginInfo_->username}] {
        forEachDelegate([&](ClientDelegate& delegate) { delegate.didReceiveHasReadResponse(receipt); });
    });
}

// The same for a returned message: only the account it went to returns it, and only ours fails.
void Client::receiveRefusal(const std::string& messageId, const std::string& from, const Error& error,
                            recording::Lines& log, Announcements& announcements) {
    bool applied = false;
    if (auto box = mailbox()) applied = box->failOutgoing(from, messageId) != nullptr;
    if (auto found = unstored_.find(messageId);
        !applied && found != unstored_.end() && found->second->conversationChatter == from) {
        // The Failed state also matters to finishSend, which sees it and keeps the message failed
        // if a success answer comes afterwards.
        found->second->deliveryState = DeliveryState::Failed;
        applied = true;
    }
    if (!applied) {
        log.add("refusalIgnored", {{"messageId", messageId}, {"from", from}, {"error", errorJson(error)}});
        return;
    }
    log.add("didRefuseMessage", {{"messageId", messageId}, {"chatter", from}, {"error", errorJson(error)}});
    // Copies of the values are captured, so the announcement does not depend on the references
    // passed in.
    announcements.emplace_back([this, messageId, from, error] {
        forEachDelegate([&](ClientDelegate& delegate) { delegate.didRefuseMessage(messageId, from, error); });
    });
}

void Client::connectionChanged(bool connected) {
    if (!loginInfo_) return;
    // Set before the delegates are called, so isConnected() agrees with what they are told, and
    // before the flush, which does nothing while this is false.
    connected_ = connected;
    record("didConnectionStateChanged", {{"connected", connected}});
    forEachDelegate([&](ClientDelegate& delegate) { delegate.didConnectionStateChanged(connected); });
    // Sends the acknowledgements that were queued while the connection was down.
    if (connected) flushQueuedReadAcks();
}

} // namespace sdk::im
