#include "platform/base/NotificationCenter.h"

#include <algorithm>
#include <utility>

namespace base {

struct NotificationCenter::Entry {
    std::uint64_t id = 0;
    std::string name;
    const void* object = nullptr;
    Block block;
    const void* target = nullptr;     // set for target-style observers
    std::weak_ptr<void> targetAlive;  // a destroyed target stops observing
};

struct NotificationCenter::State {
    std::mutex mutex;
    std::vector<std::shared_ptr<Entry>> entries;
    std::uint64_t nextId = 1;

    void remove(std::uint64_t id) {
        std::lock_guard lock(mutex);
        std::erase_if(entries, [id](const auto& e) { return e->id == id; });
    }
};

ObserverToken::ObserverToken(ObserverToken&& other) noexcept
    : centre_(std::move(other.centre_)), id_(std::exchange(other.id_, 0)) {}

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept {
    if (this != &other) {
        reset();
        centre_ = std::move(other.centre_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void ObserverToken::reset() {
    if (id_ == 0) return;
    if (auto state = std::static_pointer_cast<NotificationCenter::State>(centre_.lock())) state->remove(id_);
    id_ = 0;
    centre_.reset();
}

NotificationCenter::NotificationCenter() : state_(std::make_shared<State>()) {}

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter centre;
    return centre;
}

ObserverToken NotificationCenter::addObserver(const std::string& name, const void* object, Block block) {
    auto entry = std::make_shared<Entry>();
    entry->name = name;
    entry->object = object;
    entry->block = std::move(block);
    std::lock_guard lock(state_->mutex);
    entry->id = state_->nextId++;
    state_->entries.push_back(entry);
    return ObserverToken(state_, entry->id);
}

void NotificationCenter::addTargetObserver(const void* target, std::weak_ptr<void> alive, const std::string& name,
                                           const void* object, Block block) {
    auto entry = std::make_shared<Entry>();
    entry->name = name;
    entry->object = object;
    entry->block = std::move(block);
    entry->target = target;
    entry->targetAlive = std::move(alive);
    std::lock_guard lock(state_->mutex);
    entry->id = state_->nextId++;
    state_->entries.push_back(entry);
}

void NotificationCenter::removeObserver(const void* target, const std::string& name) {
    std::lock_guard lock(state_->mutex);
    std::erase_if(state_->entries, [&](const auto& e) {
        return e->target != nullptr && e->target == target && (name.empty() || e->name == name);
    });
}

void NotificationCenter::post(const Notification& notification) {
    std::vector<std::shared_ptr<Entry>> matching;
    {
        std::lock_guard lock(state_->mutex);
        std::erase_if(state_->entries, [](const auto& e) { return e->target != nullptr && e->targetAlive.expired(); });
        for (const auto& e : state_->entries) {
            if ((e->name.empty() || e->name == notification.name) && (e->object == nullptr || e->object == notification.object)) {
                matching.push_back(e);
            }
        }
    }
    for (const auto& e : matching) {
        // An observer removed by an earlier one during this post is not called.
        bool stillObserving;
        {
            std::lock_guard lock(state_->mutex);
            stillObserving = std::find(state_->entries.begin(), state_->entries.end(), e) != state_->entries.end();
        }
        if (stillObserving && e->block) e->block(notification);
    }
}

void NotificationCenter::post(const std::string& name, const void* object, Notification::UserInfo userInfo) {
    post(Notification{name, object, std::move(userInfo)});
}

void NotificationCenter::resetForTesting() {
    std::vector<std::shared_ptr<Entry>> dropped;
    std::lock_guard lock(state_->mutex);
    dropped.swap(state_->entries);
}

} // namespace base
