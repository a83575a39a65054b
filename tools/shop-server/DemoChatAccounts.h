#pragma once

#include <cstdint>
#include <functional>
#include <shared_mutex>
#include <string>

#include "platform/base/Json.h"

// Where the chat accounts of the members and guests the shop makes in a run are made (DemoMembers, DemoGuests): on
// the demo shop's chat server while its chat service runs (DemoChat, which the program starts beside its shop),
// nowhere while none runs, so that a member made then has no chat (the app says so when it signs in). One for the process, as the program runs
// one chat service beside one shop; a test that starts a chat service gets the accounts of the members its shop makes
// while the service runs.
class DemoChatAccounts {
public:
    // Makes one account on the running chat server; false when it could not.
    using Maker = std::function<bool(const std::string& account, const std::string& password)>;

    static DemoChatAccounts& shared();

    // The running chat service's maker, or none once it stops (which waits for an account being made).
    void setMaker(Maker maker);
    // A new shopper's chat account as the fields of its record: "user_im_id", `prefix` and the user id, and
    // "user_im_password", one nobody can guess.
    static base::Json newAccount(const char* prefix, std::int64_t userId);
    // Makes the chat account of a new shopper's `record` (its "user_im_id" and "user_im_password") where a chat
    // service runs; false when none runs or it failed.
    bool make(const base::Json& record);

private:
    DemoChatAccounts() = default;

    std::shared_mutex mutex_;
    Maker maker_;
};
