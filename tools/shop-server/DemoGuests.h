#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"

class DemoOwnerCheck;

// The demo shop's guests for one run. "user/detail" hands every app that has no user yet (no token, or one that
// names nobody) a guest of its own: a user id, a token nobody can guess (demoSecretName) and a chat account of its own
// (DemoChatAccounts makes it where a chat service runs) and the nickname kNickName, the rest of its record the
// fixture's guest's ("user/detail.json"). What a guest keeps (its cart, its chat) is that app's alone, and goes with the guest
// when the app signs in (DemoSignIn); addresses, orders, prescriptions, payments, uploads and the wallet wait for a
// sign-in (DemoOwnerCheck::Open::ToMembers). A run makes at most kMostGuests: past that "user/detail" refuses a new one with
// kFullText, while every guest made before keeps its token. Used from the server's threads.
class DemoGuests {
public:
    static constexpr std::size_t kMostGuests = 2000;
    static constexpr const char* kFullText = "体验人数已满，请登录后再试";
    // Every guest's nickname.
    static constexpr const char* kNickName = "游客";
    // The chat accounts of the guests: this prefix and 128 random bits.
    static constexpr const char* kChatAccountPrefix = "kvr_guest_";
    // The guests' user ids, apart from the members' (DemoMembers), which a run makes far fewer of.
    static constexpr std::int64_t kFirstUserId = 900000001;

    // Every guest's record takes the fields of the guest of `fixtures` ("user/detail.json") but its ids, token and
    // chat account.
    DemoGuests(DemoOwnerCheck& owners, const std::filesystem::path& fixtures);

    // A new guest's record, its token admitted by the owner check; nothing past kMostGuests.
    std::optional<base::Json> admit();
    // The record of the guest `userId`; nothing for a user id that is no guest's.
    std::optional<base::Json> current(std::int64_t userId) const;

private:
    DemoOwnerCheck& owners_;
    const base::Json template_;
    mutable std::mutex mutex_;
    std::map<std::int64_t, base::Json> guests_;
    std::int64_t nextUserId_ = kFirstUserId;
};
