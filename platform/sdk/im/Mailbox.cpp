#include "platform/sdk/im/Mailbox.h"

#include "platform/sdk/im/MessageStore.h"

#include <limits>

#include <nlohmann/json.hpp>

namespace sdk::im {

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

void Mailbox::announceUnread() const {
    if (hooks_.unreadCountChanged) hooks_.unreadCountChanged();
}

void Mailbox::announceList() const {
    if (hooks_.conversationListChanged) hooks_.conversationListChanged();
}

// Conversations ---------------------------------------------------------------------------------------------

ConversationPtr Mailbox::conversationLocked(const std::string& chatter, ConversationType type) {
    auto& slot = conversations_[chatter];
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
    conversations_ = std::move(kept);
    return list;
}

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
    const auto row = store_->conversation(chatter);
    std::vector<Message> removed;
    if (deleteMessages) removed = store_->removeAllMessages(chatter);
    const bool gone = store_->removeConversation(chatter, false);
    for (const auto& message : removed) {
        for (const auto& body : message.bodies) files_.removeFilesOf(body);
        live_.erase(message.messageId);
    }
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

MessagePtr Mailbox::findLiveLocked(const std::string& messageId) {
    auto found = live_.find(messageId);
    if (found == live_.end()) return nullptr;
    auto live = found->second.lock();
    if (!live) live_.erase(found);
    return live;
}

MessagePtr Mailbox::liveLocked(Message stored) {
    if (auto live = findLiveLocked(stored.messageId)) return live;
    auto live = std::make_shared<Message>(std::move(stored));
    live_[live->messageId] = live;
    if (++liveInsertsSincePrune_ >= 256) {
        liveInsertsSincePrune_ = 0;
        std::erase_if(live_, [](const auto& entry) { return entry.second.expired(); });
    }
    return live;
}

MessagePtr Mailbox::add(Message message, bool* failed) {
    std::lock_guard lock(mutex_);
    if (failed) *failed = false;
    const bool newConversation = !store_->conversation(message.conversationChatter);
    if (!store_->insert(message)) {
        if (failed) *failed = !store_->message(message.messageId).has_value();
        return nullptr;
    }
    auto live = liveLocked(std::move(message));
    if (newConversation) announceList();
    if (!live->isOutgoing && !live->isRead) announceUnread();
    return live;
}

MessagePtr Mailbox::message(const std::string& messageId) {
    std::lock_guard lock(mutex_);
    if (auto live = findLiveLocked(messageId)) return live;
    auto stored = store_->message(messageId);
    return stored ? liveLocked(std::move(*stored)) : nullptr;
}

std::vector<MessagePtr> Mailbox::messagesBefore(const std::string& chatter, std::int64_t timestamp, int count) {
    std::lock_guard lock(mutex_);
    std::vector<MessagePtr> page;
    for (auto& stored : store_->messagesBefore(chatter, timestamp, count)) page.push_back(liveLocked(std::move(stored)));
    return page;
}

MessagePtr Mailbox::latestMessage(const std::string& chatter) {
    std::lock_guard lock(mutex_);
    auto stored = store_->latestMessage(chatter);
    return stored ? liveLocked(std::move(*stored)) : nullptr;
}

bool Mailbox::setDeliveryState(const MessagePtr& message, DeliveryState state) {
    if (!message) return false;
    std::lock_guard lock(mutex_);
    message->deliveryState = state;
    return store_->setDeliveryState(message->messageId, state);
}

MessagePtr Mailbox::setDeliveryState(const std::string& messageId, DeliveryState state) {
    std::lock_guard lock(mutex_);
    if (!store_->setDeliveryState(messageId, state)) return nullptr;
    auto live = message(messageId);
    if (live) live->deliveryState = state;
    return live;
}

MessagePtr Mailbox::setReadAcked(const std::string& messageId) {
    std::lock_guard lock(mutex_);
    if (!store_->setReadAcked(messageId)) return nullptr;
    auto live = message(messageId);
    if (live) live->isReadAcked = true;
    return live;
}

bool Mailbox::writeBodies(const MessagePtr& message) {
    if (!message) return false;
    std::lock_guard lock(mutex_);
    return store_->setBodies(message->messageId, message->bodies);
}

bool Mailbox::writeExt(const MessagePtr& message) {
    if (!message) return false;
    std::lock_guard lock(mutex_);
    if (!store_->setExt(message->messageId, message->ext())) return false;
    // A copy the caller made of the message: the live object takes its ext too.
    if (auto live = findLiveLocked(message->messageId); live && live != message) live->setExt(message->ext());
    return true;
}

bool Mailbox::markRead(const std::string& chatter, const std::string& messageId) {
    std::lock_guard lock(mutex_);
    auto stored = store_->message(messageId);
    if (!stored || stored->conversationChatter != chatter || stored->isRead) return false;
    const bool countDropped = store_->markRead(messageId);
    if (auto live = findLiveLocked(messageId)) live->isRead = true;
    if (countDropped) announceUnread();
    return true;
}

bool Mailbox::markAllRead(const std::string& chatter) {
    std::lock_guard lock(mutex_);
    const bool changed = store_->markAllRead(chatter);
    for (auto& [id, weak] : live_) {
        auto live = weak.lock();
        if (live && live->conversationChatter == chatter) live->isRead = true;
    }
    if (changed) announceUnread();
    return changed;
}

bool Mailbox::removeMessage(const std::string& chatter, const std::string& messageId) {
    std::lock_guard lock(mutex_);
    auto stored = store_->message(messageId);
    if (!stored || stored->conversationChatter != chatter) return false;
    auto removed = store_->removeMessage(messageId);
    if (!removed) return false;
    for (const auto& body : removed->bodies) files_.removeFilesOf(body);
    live_.erase(messageId);
    if (!removed->isOutgoing && !removed->isRead) announceUnread();
    return true;
}

bool Mailbox::removeAllMessages(const std::string& chatter) {
    std::lock_guard lock(mutex_);
    const int unreadBefore = unreadCount(chatter);
    const auto removed = store_->removeAllMessages(chatter);
    for (const auto& message : removed) {
        for (const auto& body : message.bodies) files_.removeFilesOf(body);
        live_.erase(message.messageId);
    }
    if (unreadBefore != 0) announceUnread();
    return !removed.empty();
}

int Mailbox::failInterruptedSends() {
    std::lock_guard lock(mutex_);
    return store_->failInterruptedSends();
}

bool Mailbox::queueReadAck(const std::string& messageId, const std::string& chatter) {
    std::lock_guard lock(mutex_);
    return store_->queueReadAck(messageId, chatter);
}

std::vector<std::pair<std::string, std::string>> Mailbox::queuedReadAcks() {
    std::lock_guard lock(mutex_);
    return store_->queuedReadAcks();
}

void Mailbox::removeQueuedReadAck(const std::string& messageId) {
    std::lock_guard lock(mutex_);
    store_->removeQueuedReadAck(messageId);
}

} // namespace sdk::im
