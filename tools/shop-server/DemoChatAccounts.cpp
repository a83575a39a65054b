/*
 * Makes chat accounts through one worker thread, which passes queued requests in batches to the
 * maker that setMaker() installs. make() queues a request and waits for its outcome, while the
 * worker puts accounts that were not made back for another try. One mutex guards the queue and the
 * flags, and one condition variable serves the worker, make() and settle(), hence notify_all
 * throughout.
 */
#include "tools/shop-server/DemoChatAccounts.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "tools/shop-server/DemoSecret.h"

DemoChatAccounts& DemoChatAccounts::shared() {
    static DemoChatAccounts accounts;
    return accounts;
}

DemoChatAccounts::~DemoChatAccounts() { stopWorking(); }

// The thread is moved out under the lock but joined without it, because work() needs the mutex to
// see `stopping_` and return. Requests still queued are then marked dropped, which wakes their
// make() calls with false. `stopping_` is reset last, or the next worker would quit at once.
void DemoChatAccounts::stopWorking() {
    std::thread worker;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        maker_ = nullptr;
        worker = std::move(worker_);
    }
    changed_.notify_all();
    if (worker.joinable()) worker.join();
    std::lock_guard lock(mutex_);
    for (const auto& pending : queue_) pending->dropped = true;
    queue_.clear();
    trying_ = 0;
    stopping_ = false;
    changed_.notify_all();
}

void DemoChatAccounts::setMaker(Maker maker) {
    // The thread of the previous service ends first: no account is made on a server that stops.
    stopWorking();
    if (!maker) return;
    std::lock_guard lock(mutex_);
    maker_ = std::move(maker);
    worker_ = std::thread([this] { work(); });
}

base::Json DemoChatAccounts::newAccount(const char* prefix) {
    return {{"user_im_id", prefix + demoSecretName()}, {"user_im_password", demoSecretName()}};
}

bool DemoChatAccounts::make(const base::Json& record) {
    auto pending = std::make_shared<Pending>();
    pending->account = {record.value("user_im_id", ""), record.value("user_im_password", "")};
    std::unique_lock lock(mutex_);
    if (!maker_ || pending->account.first.empty()) return false;
    queue_.push_back(pending);
    changed_.notify_all();
    // Running out of patience returns false but leaves the request queued, so the account may
    // still be made later; shared ownership keeps the request alive for the worker.
    changed_.wait_for(lock, kPatience, [&pending] { return pending->made || pending->dropped; });
    return pending->made;
}

std::size_t DemoChatAccounts::waiting() const {
    std::lock_guard lock(mutex_);
    // `trying_` counts the batch the worker has taken off the queue but not yet settled.
    return queue_.size() + trying_;
}

bool DemoChatAccounts::settle(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return queue_.empty() && trying_ == 0; });
}

void DemoChatAccounts::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        const std::size_t count = std::min(queue_.size(), kMostAtOnce);
        std::vector<std::shared_ptr<Pending>> batch(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(count));
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(count));
        trying_ = count;
        // A copy, since stopWorking() may clear `maker_` while the call runs unlocked.
        const Maker maker = maker_;
        lock.unlock();
        std::vector<Account> accounts;
        accounts.reserve(batch.size());
        for (const auto& pending : batch) accounts.push_back(pending->account);
        const std::vector<bool> made = maker(accounts);
        lock.lock();
        trying_ = 0;
        bool failed = false;
        // Those not made go back to the front, in their order, for the next try.
        for (std::size_t at = batch.size(); at-- > 0;) {
            if (at < made.size() && made[at]) {
                batch[at]->made = true;
            } else {
                queue_.push_front(batch[at]);
                failed = true;
            }
        }
        changed_.notify_all();
        // Only stopping cuts this pause short; new requests wait it out.
        if (failed) changed_.wait_for(lock, kRetryPause, [this] { return stopping_; });
    }
}
