/*
 * Keeps one member as two JSON objects, the record of the last sign-in and the profile changes
 * laid over it. Because they are apart, a new sign-in can replace the record without losing the
 * changes, which win where both hold a field. The public instance methods take the one mutex, and
 * currentLocked merges the two for those that already hold it.
 */
#include "tools/shop-server/DemoMember.h"

#include <nlohmann/json.hpp>

#include "tools/shop-server/DemoSignIn.h"
#include "tools/shop-server/DemoWallet.h"

base::Json DemoMember::signInRecord(const std::string& mobile, const std::string& unionId) {
    return {{"user_id", DemoSignIn::kMemberUserId},
            {"access_token", DemoSignIn::kMemberToken},
            {"nick_name", "演示会员"},
            {"headimgurl", ""},
            {"birthday", ""},
            {"gender", 0},
            {"device_id", ""},
            {"mobile", mobile},
            {"status", 1},
            {"type", 1},
            {"user_im_id", DemoSignIn::kMemberImId},
            {"user_im_password", DemoSignIn::kMemberImPassword},
            {"weixin_unionid", unionId},
            {"weixin_openid", unionId.empty() ? "" : "demo-openid"},
            {"is_flow", 1},
            {"flow_count", DemoWallet::kNewMemberFlow}};
}

base::Json DemoMember::remember(base::Json record) {
    std::lock_guard lock(mutex_);
    // The new member's traffic is granted once: later sign-ins of the run announce none.
    if (record.value("is_flow", 0) == 1) {
        // Only a record arriving with is_flow 1 gets here; the first uses up the grant, and a
        // later one leaves with both fields at 0.
        if (granted_) {
            record["is_flow"] = 0;
            record["flow_count"] = 0;
        }
        granted_ = true;
    }
    record_ = record;
    for (const auto& [key, value] : changes_.items()) record[key] = value;
    return record;
}

base::Json DemoMember::currentLocked() const {
    // record_ is null until the first remember, so the demo number's record stands in, without
    // being stored.
    base::Json member = record_.is_object() ? record_ : signInRecord(DemoSignIn::kDemoMobile, "");
    for (const auto& [key, value] : changes_.items()) member[key] = value;
    // Traffic is granted on a first sign-in, not on every restore.
    member["is_flow"] = 0;
    member["flow_count"] = 0;
    return member;
}

base::Json DemoMember::current() {
    std::lock_guard lock(mutex_);
    return currentLocked();
}

base::Json DemoMember::update(const base::Json& fields) {
    std::lock_guard lock(mutex_);
    if (fields.is_object()) {
        for (const auto& [key, value] : fields.items()) changes_[key] = value;
    }
    return currentLocked();
}
