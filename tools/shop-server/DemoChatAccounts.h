#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/Json.h"

// Where the chat accounts of the members and guests the shop makes in a run are made (DemoMembers, DemoGuests): on
// the demo shop's chat server while its chat service runs (DemoChat, which the program starts beside its shop),
// nowhere while none runs, so that a member made then has no chat (the app says so when it signs in). One for the
// process, as the program runs one chat service beside one shop; a test that starts a chat service gets the accounts
// of the members its shop makes while the service runs.
//
// A shopper's account is named and given its password at once, so the shop's answer carries them whatever the chat
// server does; the account itself is made by a thread of its own, several at a time, and a request waits for its own
// at most kPatience: a chat server that is slow or stopped never holds a sign-in longer than that, and an account it
// did not make is tried again (every kRetryPause) until it is made or the chat service stops. Meanwhile the app's chat
// sign-in fails as for a server that is away, and succeeds once the account is there.
class DemoChatAccounts {
public:
    using Account = std::pair<std::string, std::string>; // name, password
    // Makes accounts on the running chat server, each unless it exists, with its password either way: whether each
    // one exists with its password now, in the same order.
    using Maker = std::function<std::vector<bool>(const std::vector<Account>& accounts)>;

    // How long a request waits for its shopper's account, and how long after a failed try the next one starts.
    static constexpr std::chrono::milliseconds kPatience{3000};
    static constexpr std::chrono::milliseconds kRetryPause{1000};
    // The most accounts one try makes.
    static constexpr std::size_t kMostAtOnce = 256;

    static DemoChatAccounts& shared();
    ~DemoChatAccounts();
    DemoChatAccounts(const DemoChatAccounts&) = delete;
    DemoChatAccounts& operator=(const DemoChatAccounts&) = delete;

    // The running chat service's maker, or none once it stops: the accounts not made yet are dropped, and the thread
    // that makes them has ended when this returns (after the try under way, if any).
    void setMaker(Maker maker);
    // A new shopper's chat account as the fields of its record: "user_im_id", `prefix` and a name nobody can guess
    // (128 bits of demoSecretName), and "user_im_password", one nobody can guess either.
    static base::Json newAccount(const char* prefix);
    // Makes the chat account of a new shopper's `record` (its "user_im_id" and "user_im_password") where a chat
    // service runs, waiting for it at most kPatience: whether it was made by then (false when none runs).
    bool make(const base::Json& record);

    // How many accounts are still to be made, and a wait of at most `limit` until there are none; for tests.
    std::size_t waiting() const;
    bool settle(std::chrono::milliseconds limit);

private:
    struct Pending {
        Account account;
        bool made = false;
        bool dropped = false; // the chat service stopped first
    };

    DemoChatAccounts() = default;
    // The thread that makes the accounts in the queue, trying again those it could not make.
    void work();
    // Ends the thread and drops what it had still to make; with no lock held.
    void stopWorking();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Maker maker_;
    std::thread worker_;
    bool stopping_ = false;
    std::deque<std::shared_ptr<Pending>> queue_;
    // Taken off the queue by the try under way.
    std::size_t trying_ = 0;
};
