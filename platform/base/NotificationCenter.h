#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace base {

struct Notification {
    using UserInfo = std::map<std::string, std::any>;

    std::string name;
    const void* object = nullptr; // the sender, compared by identity only
    UserInfo userInfo;

    // The userInfo value under `key` when it holds a T, else nullptr.
    template <class T>
    const T* get(const std::string& key) const {
        auto it = userInfo.find(key);
        return it == userInfo.end() ? nullptr : std::any_cast<T>(&it->second);
    }
};

class NotificationCenter;

// Keeps an observation alive; destroying or resetting it removes the observer.
class ObserverToken {
public:
    ObserverToken() = default;
    ObserverToken(ObserverToken&& other) noexcept;
    ObserverToken& operator=(ObserverToken&& other) noexcept;
    ObserverToken(const ObserverToken&) = delete;
    ObserverToken& operator=(const ObserverToken&) = delete;
    ~ObserverToken() { reset(); }

    void reset();
    explicit operator bool() const { return id_ != 0; }

private:
    friend class NotificationCenter;
    ObserverToken(std::weak_ptr<void> centre, std::uint64_t id) : centre_(std::move(centre)), id_(id) {}
    std::weak_ptr<void> centre_;
    std::uint64_t id_ = 0;
};

// Posts are delivered synchronously on the posting thread, to the observers present when the post began.
class NotificationCenter {
public:
    using Block = std::function<void(const Notification&)>;

    NotificationCenter();
    static NotificationCenter& defaultCenter();

    // Block style: observes `name` (empty: every name) from `object` (nullptr: any sender) until the token goes.
    [[nodiscard]] ObserverToken addObserver(const std::string& name, const void* object, Block block);

    // Target style: observes until `removeObserver(target)` or until the target is destroyed.
    template <class T>
    void addObserver(const std::shared_ptr<T>& target, void (T::*selector)(const Notification&),
                     const std::string& name, const void* object = nullptr) {
        std::weak_ptr<T> weak = target;
        addTargetObserver(target.get(), weak, name, object, [weak, selector](const Notification& n) {
            if (auto strong = weak.lock()) ((*strong).*selector)(n);
        });
    }
    // Removes the target's observations of `name` (empty: all of them).
    void removeObserver(const void* target, const std::string& name = {});

    void post(const Notification& notification);
    void post(const std::string& name, const void* object = nullptr, Notification::UserInfo userInfo = {});

    void resetForTesting();

private:
    friend class ObserverToken;
    struct Entry;
    struct State;
    void addTargetObserver(const void* target, std::weak_ptr<void> alive, const std::string& name,
                           const void* object, Block block);
    std::shared_ptr<State> state_;
};

} // namespace base
