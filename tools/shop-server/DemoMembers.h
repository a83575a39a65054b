#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"

class DemoOwnerCheck;

// The demo shop's members for one run. Every mobile number and every WeChat account that signs in is a member of its
// own, made at its first sign-in: a user id and a token nobody can guess (demoSecretName), which the owner check
// (DemoOwnerCheck) maps to that member from then on, a chat account of its own (DemoChatAccounts makes it on the
// chat server), and nothing else yet (no orders,
// addresses, prescriptions, cart or shares: each unit keeps those by the member's user id). Signing in again gives the
// same member, token and records back. The demo number's member (DemoSignIn::kDemoMobile, "演示会员") is the one the
// seeds are for, with DemoSignIn::kMemberToken from the shop's start. A WeChat account is told apart by its union id,
// or its open id where WeChat gives none; binding a number (bindMobile) makes that number's member the account's, and
// only the account's own member (the one its WeChat sign-in made, whose token the binding carries) can bind it.
//
// Each member's record is what the sign-ins answer and "user/detail" describes, with the profile changes made in the
// run; each member's first sign-in of the run announces the new member's traffic (the gift its wallet opens with). A
// run makes at most kMostMembers: a number or an account new to the shop past that is refused with kFullText, while
// every member made before signs in as ever. Used from the server's threads.
class DemoMembers {
public:
    static constexpr std::size_t kMostMembers = 2000;
    static constexpr const char* kFullText = "体验账号已满，请用已登录过的手机号或微信登录";
    // A binding of a WeChat account that is not the one the binding's token signed in with.
    static constexpr const char* kNotYourWeChatText = "请先用该微信账号登录，再绑定手机号";
    // A binding to a number whose member has another WeChat account.
    static constexpr const char* kNumberHasWeChatText = "该手机号已绑定其他微信账号";
    // A binding to a number that is another member's: the WeChat member's records would be left behind.
    static constexpr const char* kNumberIsAMemberText = "该手机号已注册为会员，请直接用该手机号登录";
    // The demo number's member's nickname.
    static constexpr const char* kDemoMemberName = "演示会员";
    // The chat accounts of the members made in the run: this prefix and 128 random bits.
    static constexpr const char* kChatAccountPrefix = "kvr_member_";

    // A sign-in's member.
    struct SignIn {
        base::Json record; // as the sign-in answers it
        bool isNew = false; // made by this sign-in
    };
    explicit DemoMembers(DemoOwnerCheck& owners);

    // The member of the mainland number `mobile` (its 11 digits); nothing when it is new and the run has made
    // kMostMembers.
    std::optional<SignIn> signInWithMobile(const std::string& mobile);
    // The member of a WeChat account, told apart by `unionId`, else `openId` (which must not be empty); a new one
    // takes WeChat's nickname and ids.
    std::optional<SignIn> signInWithWeChat(const std::string& openId, const std::string& unionId,
                                           const std::string& nickName);
    // Binds `mobile` for the member `token` names (a WeChat member without a number) and the WeChat account `unionId`
    // (none when empty): the token's member when it has no number yet, which takes it; else a new member of the
    // number, which the account then signs in as. Announces no traffic. Without an account, a number that has a
    // member gives that member (a sign-in with the number). The account must be the token's member's own (the one its
    // WeChat sign-in made it for), and a number that is another member's is not bound to it: the account would leave
    // its member's records (wallet, cart, orders, prescriptions, addresses) behind, out of reach. Else nothing, with
    // `refusal` saying why (kNotYourWeChatText, kNumberHasWeChatText, kNumberIsAMemberText); nothing with an empty
    // `refusal` past kMostMembers.
    std::optional<SignIn> bindMobile(const std::string& token, const std::string& mobile, const std::string& unionId,
                                     std::string& refusal);

    // The member's record now, without a traffic grant; nothing for a user id that is no member's.
    std::optional<base::Json> current(std::int64_t userId) const;
    // The name other shoppers see for the member (on their reviews): the nickname, else the number with its middle
    // four digits hidden, else kNoNameText; nothing for a user id that is no member's.
    std::optional<std::string> shownName(std::int64_t userId) const;
    static constexpr const char* kNoNameText = "Kelvora会员";
    // Changes the given fields of the member's profile and returns the record now; nothing for no member's id.
    std::optional<base::Json> update(std::int64_t userId, const base::Json& fields);
    // How many members there are: the demo number's and those made in the run.
    std::size_t count() const;

private:
    struct Member {
        base::Json record;
        bool announced = false; // the new member's traffic was announced
    };

    // A new member of `mobile` and the WeChat account `weChat` (either may be empty), with the lock held; nothing
    // past kMostMembers.
    std::optional<std::int64_t> make(const std::string& mobile, const std::string& weChat, base::Json weChatFields);
    // The sign-in of the member `known` holds under `key`, else of a new one made with `make`'s arguments, whose chat
    // account is made once the lock is let go.
    std::optional<SignIn> signIn(const std::map<std::string, std::int64_t>& known, const std::string& key,
                                 const std::string& mobile, const std::string& weChat, base::Json weChatFields);
    // The sign-in's answer for member `userId`, announcing the traffic at the member's first sign-in when `announce`.
    SignIn answer(std::int64_t userId, bool isNew, bool announce);
    static base::Json withoutGrant(base::Json record);

    DemoOwnerCheck& owners_;
    mutable std::mutex mutex_;
    std::map<std::int64_t, Member> members_;
    std::map<std::string, std::int64_t> byMobile_;
    // By "union:<id>" or "open:<id>".
    std::map<std::string, std::int64_t> byWeChat_;
    std::int64_t nextUserId_;
};
