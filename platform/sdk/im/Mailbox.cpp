/*
 * Puts a layer of shared in-memory objects over the message store, guarded by one recursive mutex.
 * A call takes the mutex, works on the store, brings the object others may hold in line, and
 * announces unread or list changes while still holding the lock. Messages are tracked by weak
 * pointers, so an entry lasts only as long as someone outside uses the object, while conversation
 * objects are owned here. A batch holds the same mutex for its whole life and turns the
 * announcements into flags that its end() hands back.
 */
#include "platform/sdk/im/Mailbox.h"

#include <iterator>
#include <limits>

#include <nlohmann/json.hpp>

namespace sdk::im {

// Uses `new` because the constructor is private and out of reach of std::make_shared. The result
// has to be owned by a shared_ptr, or weak_from_this() in conversationLocked would give
// conversations an empty pointer.
std::shared_ptr<Mailbox> Mailbox::open(const std::filesystem::path& storeFile, AttachmentFiles files, Hooks hooks,
                                       std::optional<Error>& migration, Error& error) {
    auto store = MessageStore::open(storeFile, migration, error);
    if (!store) return nullptr;
    return std::shared_ptr<Mailbox>(new Mailbox(std::move(store), std::move(files), std::move(hooks)));
}

Mailbox::Mailbox(std::unique_ptr<MessageStore> store, AttachmentFiles files, Hooks hooks)
    : store_(std::move(store)), files_(std::move(files)), hooks_(std::move(hooks)) {}

Mailbox::~Mailbox() = default;

int Mailbox::storeVersionFound() const {
    std::lock_guard lock(mutex_);
    return store_->versionFound();
}

// Called with mutex_ held, so outside a batch the hook runs under the lock. It may call back into
// the mailbox on the same thread, but must not wait for another thread that needs the mailbox.
void Mailbox::announceUnread() {
    if (batching_) {
        batchChanges_.unreadCount = true;
    } else if (hooks_.unreadCountChanged) {
        hooks_.unreadCountChanged();
    }
}

void Mailbox::announceList() {
    if (batching_) {
        batchChanges_.conversationList = true;
    } else if (hooks_.conversationListChanged) {
        hooks_.conversationListChanged();
    }
}

// lock_ is taken in the initializer list, before batching_ is read. The recursive mutex lets a
// nested batch on the same thread through to the check below, while other threads wait until the
// outer batch is destroyed.
Mailbox::Batch::Batch(Mailbox& mailbox) : mailbox_(mailbox), lock_(mailbox.mutex_) {
    if (mailbox_.batching_) {
        ended_ = true; // inside another batch: that one commits and announces
        return;
    }
    mailbox_.batching_ = true;
    // Cleared at the start, so flags left by the previous batch are not reported again.
    mailbox_.batchChanges_ = {};
    mailbox_.store_->beginTransaction();
}

// Commits if end() was not called, but the changes it returns are dropped here, so an owner that
// must announce them has to call end() itself.
Mailbox::Batch::~Batch() {
    end();
}

// The lock is not released here but with the Batch object. Changes made between end() and
// destruction are therefore outside the transaction and run the hooks directly.
Mailbox::Changes Mailbox::Batch::end() {
    if (ended_) return {};
    ended_ = true;
    mailbox_.store_->endTransaction();
    mailbox_.batching_ = false;
    return mailbox_.batchChanges_;
}

// Conversations ---------------------------------------------------------------------------------------------

ConversationPtr Mailbox::conversationLocked(const std::string& chatter, ConversationType type) {
    auto& slot = conversations_[chatter];
    // `type` counts only when the object is made; an existing one is returned as it is. The weak
    // pointer keeps the conversation, which this mailbox owns, from owning the mailbox in turn.
    if (!slot) slot = std::make_shared<Conversation>(chatter, type, weak_from_this());
    return slot;
}

std::vector<ConversationPtr> Mailbox::conversations() {
    std::lock_guard lock(mutex_);
    std::vector<ConversationPtr> list;
    const auto rows = store_->conversations();
    // Conversations removed from the store lose their objects; the others keep theirs.
    std::map<std::string, ConversationPtr> kept;
    for (const auto& row : rows) {
        auto conversation = conversationLocked(row.chatter, row.type);
        kept[row.chatter] = conversation;
        list.push_back(std::move(conversation));
    }
    // With objects for a and b and rows for b and c, the map becomes b (the same object) and c
    // (new). The object for a leaves the map but lives on for anyone still holding it.
    conversations_ = std::move(kept);
    return list;
}

// For a stored conversation the type comes from its row and the argument is ignored; the argument
// is used only when the row is created here.
ConversationPtr Mailbox::conversation(const std::string& chatter, ConversationType type, bool create) {
    if (chatter.empty()) return nullptr;
    std::lock_guard lock(mutex_);
    if (auto row = store_->conversation(chatter)) return conversationLocked(chatter, row->type);
    if (!create) return nullptr;
    if (!store_->ensureConversation(chatter, type)) return nullptr;
    announceList();
    return conversationLocked(chatter, type);
}

bool Mailbox::removeConversation(const std::string& chatter, bool deleteMessages) {
    std::lock_guard lock(mutex_);
    // Read before anything is removed, because the unread count is needed at the end and the row
    // is gone by then.
    const auto row = store_->conversation(chatter);
    std::vector<Message> removed;
    if (deleteMessages) removed = store_->removeAllMessages(chatter);
    const bool gone = store_->removeConversation(chatter, false);
    for (const auto& message : removed) {
        for (const auto& body : message.bodies) files_.removeFilesOf(body);
    }
    if (deleteMessages) live_.erase(chatter);
    conversations_.erase(chatter);
    if (gone && row && row->unreadCount != 0) announceUnread();
    return gone;
}

int Mailbox::unreadCount(const std::string& chatter) {
    std::lock_guard lock(mutex_);
    auto row = store_->conversation(chatter);
    return row ? row->unreadCount : 0;
}

int Mailbox::totalUnreadCount() {
    std::lock_guard lock(mutex_);
    return store_->totalUnreadCount();
}

// Messages --------------------------------------------------------------------------------------------------

MessagePtr Mailbox::findLiveLocked(const std::string& chatter, const std::string& messageId) {
    auto conversation = live_.find(chatter);
    if (conversation == live_.end()) return nullptr;
    auto found = conversation->second.find(messageId);
    if (found == conversation->second.end()) return nullptr;
    auto live = found->second.lock();
    // The last holder has let go, so the dead entry is dropped on the way and the caller sees the
    // same nullptr as for an id never loaded.
    if (!live) conversation->second.erase(found);
    return live;
}

// Holders of the object keep it, but later lookups no longer find it.
void Mailbox::forgetLiveLocked(const std::string& chatter, const std::string& messageId) {
    if (auto conversation = live_.find(chatter); conversation != live_.end()) conversation->second.erase(messageId);
}

void Mailbox::pruneLiveLocked() {
    for (auto conversation = live_.begin(); conversation != live_.end();) {
        std::erase_if(conversation->second, [](const auto& entry) { return entry.second.expired(); });
        conversation = conversation->second.empty() ? live_.erase(conversation) : std::next(conversation);
    }
}

// An object somebody still holds wins over the freshly read copy, which is discarded, so all
// holders see the same state.
MessagePtr Mailbox::liveLocked(LiveMessages& conversation, Message stored) {
    auto& slot = conversation[stored.messageId];
    if (auto live = slot.lock()) return live;
    auto live = std::make_shared<Message>(std::move(stored));
    slot = live;
    // Only newly made objects count, so the 256th triggers a sweep of all conversations and
    // counting restarts at 0. The sweep must come after `slot = live`: the strong pointer held
    // here keeps this conversation's map non-empty, so the caller's reference to it survives the
    // pruning.
    if (++liveInsertsSincePrune_ >= 256) {
        liveInsertsSincePrune_ = 0;
        pruneLiveLocked();
    }
    return live;
}

MessagePtr Mailbox::add(Message message, bool* failed) {
    std::lock_guard lock(mutex_);
    if (failed) *failed = false;
    // Asked before the insert, so that the answer describes the store without this message.
    const bool newConversation = !store_->conversation(message.conversationChatter);
    if (!store_->insert(message)) {
        // A refused insert has two causes, told apart by looking the message up: if it is there,
        // the id was a duplicate and `failed` stays false; if not, the write itself failed.
        if (failed) *failed = !store_->message(message.conversationChatter, message.messageId).has_value();
        return nullptr;
    }
    // The conversation is looked up before the message is moved: within one call's arguments the order is unspecified.
    auto& conversation = live_[message.conversationChatter];
    auto live = liveLocked(conversation, std::move(message));
    if (newConversation) announceList();
    if (!live->isOutgoing && !live->isRead) announceUnread();
    return live;
}

MessagePtr Mailbox::message(const std::string& chatter, const std::string& messageId) {
    std::lock_guard lock(mutex_);
    if (auto live = findLiveLocked(chatter, messageId)) return live;
    auto stored = store_->message(chatter, messageId);
    return stored ? liveLocked(live_[chatter], std::move(*stored)) : nullptr;
}

std::vector<MessagePtr> Mailbox::messagesBefore(const std::string& chatter, std::int64_t timestamp, int count) {
    std::lock_guard lock(mutex_);
    return liveLocked(chatter, store_->messagesBefore(chatter, timestamp, count));
}

std::vector<MessagePtr> Mailbox::messagesBefore(const Message& message, int count) {
    std::lock_guard lock(mutex_);
    return liveLocked(message.conversationChatter,
                      store_->messagesBefore(message.conversationChatter, message.messageId, count));
}

std::vector<MessagePtr> Mailbox::liveLocked(const std::string& chatter, std::vector<Message> stored) {
    std::vector<MessagePtr> page;
    // Returning early keeps live_ from gaining an empty map for a conversation that had no
    // results.
    if (stored.empty()) return page;
    auto& conversation = live_[chatter];
    page.reserve(stored.size());
    for (auto& message : stored) page.push_back(liveLocked(conversation, std::move(message)));
    return page;
}

MessagePtr Mailbox::latestMessage(const std::string& chatter) {
    std::lock_guard lock(mutex_);
    auto stored = store_->latestMessage(chatter);
    return stored ? liveLocked(live_[chatter], std::move(*stored)) : nullptr;
}

// Changes the object passed in, whatever the store answers; the result is the store's alone.
bool Mailbox::setDeliveryState(const MessagePtr& message, DeliveryState state) {
    if (!message) return false;
    std::lock_guard lock(mutex_);
    message->deliveryState = state;
    return store_->setDeliveryState(message->conversationChatter, message->messageId, state);
}

MessagePtr Mailbox::failOutgoing(const std::string& chatter, const std::string& messageId) {
    std::lock_guard lock(mutex_);
    if (!store_->failOutgoing(chatter, messageId)) return nullptr;
    // message() locks again, which the recursive mutex allows. It may return an object held since
    // before the store changed, so the state is set on it as well.
    auto live = message(chatter, messageId);
    if (live) live->deliveryState = DeliveryState::Failed;
    return live;
}

MessagePtr Mailbox::setReadByPeer(const std::string& chatter, const std::string& messageId) {
    std::lock_guard lock(mutex_);
    // The last argument is the only difference from the store call in setReadAckSent; both
    // directions end up in the same isReadAcked field.
    if (!store_->setReadAcked(chatter, messageId, true)) return nullptr;
    auto live = message(chatter, messageId);
    if (live) live->isReadAcked = true;
    return live;
}

MessagePtr Mailbox::setReadAckSent(const std::string& chatter, const std::string& messageId) {
    std::lock_guard lock(mutex_);
    if (!store_->setReadAcked(chatter, messageId, false)) return nullptr;
    auto live = message(chatter, messageId);
    if (live) live->isReadAcked = true;
    return live;
}

// Stores the bodies as they are on the object now, so the caller edits them first and then calls
// this.
bool Mailbox::writeBodies(const MessagePtr& message) {
    if (!message) return false;
    std::lock_guard lock(mutex_);
    return store_->setBodies(message->conversationChatter, message->messageId, message->bodies);
}

bool Mailbox::writeExt(const MessagePtr& message) {
    if (!message) return false;
    std::lock_guard lock(mutex_);
    // The store goes first, so a failed write leaves the live object's ext as it was.
    if (!store_->setExt(message->conversationChatter, message->messageId, message->ext())) return false;
    // A copy the caller made of the message: the live object takes its ext too.
    if (auto live = findLiveLocked(message->conversationChatter, message->messageId); live && live != message) {
        live->setExt(message->ext());
    }
    return true;
}

bool Mailbox::markRead(const std::string& chatter, const std::string& messageId) {
    std::lock_guard lock(mutex_);
    auto stored = store_->message(chatter, messageId);
    if (!stored || stored->isRead) return false;
    // Kept apart from the return value: the message counts as newly read even when the
    // conversation's unread count did not move.
    const bool countDropped = store_->markRead(chatter, messageId);
    if (auto live = findLiveLocked(chatter, messageId)) live->isRead = true;
    if (countDropped) announceUnread();
    return true;
}

bool Mailbox::markAllRead(const std::string& chatter) {
    std::lock_guard lock(mutex_);
    const bool changed = store_->markAllRead(chatter);
    if (auto conversation = live_.find(chatter); conversation != live_.end()) {
        // Only objects still held need the flag; others are built from the store when next asked
        // for.
        for (auto& [id, weak] : conversation->second) {
            if (auto live = weak.lock()) live->isRead = true;
        }
    }
    if (changed) announceUnread();
    return changed;
}

bool Mailbox::removeMessage(const std::string& chatter, const std::string& messageId) {
    std::lock_guard lock(mutex_);
    auto removed = store_->removeMessage(chatter, messageId);
    if (!removed) return false;
    for (const auto& body : removed->bodies) files_.removeFilesOf(body);
    forgetLiveLocked(chatter, messageId);
    // Our own messages and those already read are not counted as unread, so removing them
    // announces nothing.
    if (!removed->isOutgoing && !removed->isRead) announceUnread();
    return true;
}

bool Mailbox::removeAllMessages(const std::string& chatter) {
    std::lock_guard lock(mutex_);
    // Taken before the removal, since afterwards the count no longer tells whether anything unread
    // was lost.
    const int unreadBefore = unreadCount(chatter);
    const auto removed = store_->removeAllMessages(chatter);
    for (const auto& message : removed) {
        for (const auto& body : message.bodies) files_.removeFilesOf(body);
    }
    live_.erase(chatter);
    if (unreadBefore != 0) announceUnread();
    return !removed.empty();
}

// Changes the store only. Objects already handed out keep their delivery state, so this belongs
// before messages are loaded.
int Mailbox::failInterruptedSends() {
    std::lock_guard lock(mutex_);
    return store_->failInterruptedSends();
}

bool Mailbox::queueReadAck(const MessagePtr& message) {
    if (!message || message->isOutgoing) return false;
    // Read under the lock its writers hold.
    std::lock_guard lock(mutex_);
    // setReadAckSent sets this flag, so an acknowledgement that went out is not queued a second
    // time.
    if (message->isReadAcked) return false;
    return store_->queueReadAck(message->conversationChatter, message->messageId);
}

std::vector<Mailbox::QueuedReadAck> Mailbox::queuedReadAcks() {
    std::lock_guard lock(mutex_);
    return store_->queuedReadAcks();
}

void Mailbox::removeQueuedReadAck(const std::string& chatter, const std::string& messageId) {
    std::lock_guard lock(mutex_);
    store_->removeQueuedReadAck(chatter, messageId);
}

} // namespace sdk::im
