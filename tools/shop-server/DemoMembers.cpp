/*
 * Holds members in one map by user id and finds them through two indexes, by mobile number and by
 * WeChat key. A sign-in looks its key up, makes a member on a miss, and answers with a copy of the
 * record. One mutex guards the maps and the id counter, and the owner check is called while it is
 * held. Records leave through withoutGrant, so the traffic gift shows only where answer adds it.
 */
#include "tools/shop-server/DemoMembers.h"

#include <utility>

#include "tools/shop-server/DemoChatAccounts.h"
#include "tools/shop-server/DemoInput.h"
#include "tools/shop-server/DemoOwnerCheck.h"
#include "tools/shop-server/DemoSecret.h"
#include "tools/shop-server/DemoShopNames.h"
#include "tools/shop-server/DemoSignIn.h"
#include "tools/shop-server/DemoWallet.h"

namespace {

using base::Json;

// A member's record; `chatAccount` gives its "user_im_id" and "user_im_password".
Json memberRecord(std::int64_t userId, const std::string& token, const std::string& nickName, const std::string& mobile,
                  const Json& chatAccount) {
    Json record = {{"user_id", userId},
            {"access_token", token},
            {"nick_name", nickName},
            {"headimgurl", ""},
            {"birthday", ""},
            {"gender", 0},
            {"device_id", ""},
            {"mobile", mobile},
            {"status", 1},
            {"type", 1},
            {"weixin_unionid", ""},
            {"weixin_openid", ""},
            {"is_flow", 0},
            {"flow_count", 0}};
    record.update(chatAccount);
    return record;
}

std::string weChatKey(const std::string& openId, const std::string& unionId) {
    // The prefixes keep equal open and union ids apart in one map: union id "u1" gives "union:u1",
    // while open id "u1" without a union id gives "open:u1".
    return unionId.empty() ? "open:" + openId : "union:" + unionId;
}

} // namespace

// Ids made in the run start one above the demo member's, so none can collide with it.
DemoMembers::DemoMembers(DemoOwnerCheck& owners) : owners_(owners), nextUserId_(DemoSignIn::kMemberUserId + 1) {
    // The demo number's member, whose the seeds are, is there from the start with its own token.
    members_[DemoSignIn::kMemberUserId].record =
        memberRecord(DemoSignIn::kMemberUserId, DemoSignIn::kMemberToken, kDemoMemberName, DemoSignIn::kDemoMobile,
                     {{"user_im_id", DemoSignIn::kMemberImId}, {"user_im_password", DemoSignIn::kMemberImPassword}});
    byMobile_[DemoSignIn::kDemoMobile] = DemoSignIn::kMemberUserId;
}

Json DemoMembers::withoutGrant(Json record) {
    record["is_flow"] = 0;
    record["flow_count"] = 0;
    return record;
}

std::optional<std::int64_t> DemoMembers::make(const std::string& mobile, const std::string& weChat,
                                              Json weChatFields) {
    // The bound counts the demo member too, so a run can make 1999 more. It is tested first, so a
    // refusal uses up no id or token.
    if (members_.size() >= kMostMembers) return std::nullopt;
    const std::int64_t userId = nextUserId_++;
    const std::string token = demoSecretName();
    Json record =
        memberRecord(userId, token, "", mobile, DemoChatAccounts::newAccount(kChatAccountPrefix));
    for (const auto& [key, value] : weChatFields.items()) record[key] = value;
    members_[userId].record = std::move(record);
    // An empty key stays out of its index; otherwise all members without a number would share one
    // entry.
    if (!mobile.empty()) byMobile_[mobile] = userId;
    if (!weChat.empty()) byWeChat_[weChat] = userId;
    owners_.admitMember(userId, token);
    return userId;
}

DemoMembers::SignIn DemoMembers::answer(std::int64_t userId, bool isNew, bool announce) {
    // The lock must be held and the id must exist, since at throws for an unknown one.
    Member& member = members_.at(userId);
    Json record = withoutGrant(member.record);
    // The new member's traffic is announced once, at the member's first sign-in of the run.
    if (announce && !member.announced) {
        // The flag is set on the stored member, but the grant goes only into the copy, so the next
        // sign-in answers 0 for both fields.
        member.announced = true;
        record["is_flow"] = 1;
        record["flow_count"] = DemoWallet::kNewMemberFlow;
    }
    return {std::move(record), isNew};
}

std::optional<DemoMembers::SignIn> DemoMembers::signIn(const std::map<std::string, std::int64_t>& known,
                                                       const std::string& key, const std::string& mobile,
                                                       const std::string& weChat, Json weChatFields) {
    std::optional<SignIn> signedIn;
    {
        std::lock_guard lock(mutex_);
        // Lookup and creation happen under one lock, so two simultaneous first sign-ins with the
        // same key cannot make two members.
        if (const auto member = known.find(key); member != known.end()) return answer(member->second, false, true);
        const auto made = make(mobile, weChat, std::move(weChatFields));
        if (!made) return std::nullopt;
        signedIn = answer(*made, true, true);
    }
    // Made outside the lock: the chat server takes a moment, and the other sign-ins go on meanwhile.
    DemoChatAccounts::shared().make(signedIn->record);
    return signedIn;
}

std::optional<DemoMembers::SignIn> DemoMembers::signInWithMobile(const std::string& mobile) {
    return signIn(byMobile_, mobile, mobile, "", Json::object());
}

std::optional<DemoMembers::SignIn> DemoMembers::signInWithWeChat(const std::string& openId, const std::string& unionId,
                                                                 const std::string& nickName) {
    const std::string account = weChatKey(openId, unionId);
    // A WeChat nickname the shop uses for itself, or one that would not show as itself on one line, is not taken:
    // the member has none yet.
    const bool usable = !DemoShopNames::isShops(nickName) && !DemoInput::holdsControlCharacters(nickName);
    return signIn(byWeChat_, account, "", account,
                  {{"nick_name", usable ? nickName : std::string()},
                   {"weixin_unionid", unionId},
                   {"weixin_openid", openId}});
}

std::optional<DemoMembers::SignIn> DemoMembers::bindMobile(const std::string& token, const std::string& mobile,
                                                           const std::string& unionId, std::string& refusal) {
    std::optional<SignIn> signedIn;
    {
        std::lock_guard lock(mutex_);
        const auto asking = owners_.shopperOfToken(token);
        // An unknown token, or one whose shopper is no member, leaves caller at end(). A non-empty
        // unionId is then refused below, which is why later code may use caller->first once it has
        // tested unionId.
        const auto caller = asking && asking->isMember() ? members_.find(asking->id()) : members_.end();
        // The account bound is the caller's own: the shop signed the caller in with it (or bound it to the caller).
        const std::string account = weChatKey("", unionId);
        if (!unionId.empty()) {
            const auto owner = byWeChat_.find(account);
            if (caller == members_.end() || owner == byWeChat_.end() || owner->second != caller->first) {
                refusal = kNotYourWeChatText;
                return std::nullopt;
            }
        }
        std::int64_t userId = 0;
        bool isNew = false;
        if (const auto number = byMobile_.find(mobile); number != byMobile_.end()) {
            userId = number->second;
            const std::string other = members_.at(userId).record.value("weixin_unionid", "");
            if (!unionId.empty() && userId != caller->first) {
                // If the number's member holds union id "a" while "b" is being bound, the answer
                // is kNumberHasWeChatText; with no union id there, it is kNumberIsAMemberText.
                refusal = !other.empty() && other != unionId ? kNumberHasWeChatText : kNumberIsAMemberText;
                return std::nullopt;
            }
        } else if (caller != members_.end() && caller->second.record.value("mobile", "").empty()) {
            // The member who asks takes the number, unless it has one already.
            userId = caller->first;
            // Record and index change together, so the next sign-in with this number finds this
            // member.
            caller->second.record["mobile"] = mobile;
            byMobile_[mobile] = userId;
        } else {
            // Reached when the caller is unknown or already has a number. Insertion leaves
            // std::map iterators valid, so caller can still be used after make.
            const auto made = make(mobile, "", Json::object());
            if (!made) return std::nullopt;
            userId = *made;
            isNew = true;
        }
        // The account goes with the number to its member, and the caller no longer has it.
        if (!unionId.empty() && userId != caller->first) {
            // Only a member just made gets here, as an existing one other than the caller was
            // refused above. The open id must be copied before the old record is cleared.
            byWeChat_[account] = userId;
            Json& from = caller->second.record;
            Json& to = members_.at(userId).record;
            to["weixin_unionid"] = unionId;
            to["weixin_openid"] = from.value("weixin_openid", "");
            from["weixin_unionid"] = "";
            from["weixin_openid"] = "";
        }
        // The announced flag is left alone, so a member made here still gets the grant at its
        // first sign-in.
        signedIn = answer(userId, isNew, false);
    }
    if (signedIn->isNew) DemoChatAccounts::shared().make(signedIn->record);
    return signedIn;
}

std::optional<Json> DemoMembers::current(std::int64_t userId) const {
    std::lock_guard lock(mutex_);
    const auto member = members_.find(userId);
    if (member == members_.end()) return std::nullopt;
    return withoutGrant(member->second.record);
}

std::optional<Json> DemoMembers::update(std::int64_t userId, const Json& fields) {
    std::lock_guard lock(mutex_);
    const auto member = members_.find(userId);
    if (member == members_.end()) return std::nullopt;
    // Fields not named keep their values, and anything but an object changes nothing.
    if (fields.is_object()) {
        for (const auto& [key, value] : fields.items()) member->second.record[key] = value;
    }
    return withoutGrant(member->second.record);
}

std::optional<std::string> DemoMembers::shownName(std::int64_t userId) const {
    // current takes the lock itself, so it must not be held here: one thread cannot lock a
    // std::mutex twice.
    const auto record = current(userId);
    if (!record) return std::nullopt;
    const std::string nickName = record->value("nick_name", "");
    if (!nickName.empty()) return nickName;
    const std::string mobile = record->value("mobile", "");
    // The first three and last four digits stay, so "13800001234" shows as "138****1234"; any
    // other length, an empty number included, falls through to kNoNameText.
    if (mobile.size() == 11) return mobile.substr(0, 3) + "****" + mobile.substr(7);
    return std::string(kNoNameText);
}

std::size_t DemoMembers::count() const {
    std::lock_guard lock(mutex_);
    return members_.size();
}
