#include "app/account/KVRLoginMaster.h"

#include <utility>

#include "app/account/KVRBindingPhoneNumVController.h"
#include "app/account/KVRLoginViewController.h"
#include "app/account/TTAdressTool.h"
#include "app/api/records/KVRUser.h"
#include "app/kit/AppDelegate.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Regex.h"

KVRLoginMaster& KVRLoginMaster::privateInstance() {
    // A function-local static is made once, under the compiler's own lock.
    static KVRLoginMaster instance;
    return instance;
}

bool KVRLoginMaster::isLogin() const {
    auto delegate = AppDelegate::appDelegate();
    auto user = delegate ? delegate->user() : nullptr;
    return user && user->isLogin;
}

bool KVRLoginMaster::isBingdingPhoneNum() const {
    auto delegate = AppDelegate::appDelegate();
    auto user = delegate ? delegate->user() : nullptr;
    return user && judgmentUserPhoneNum(user->mobile);
}

bool KVRLoginMaster::judgmentUserPhoneNum(const std::optional<std::string>& text) {
    if (!text) return false;
    static const auto pattern = base::Regex::compile(kPhonePattern);
    return pattern && pattern->matches(*text);
}

void KVRLoginMaster::executionWithCurrentVC(const std::shared_ptr<ui::ViewController>& current, Block block) {
    auto& master = privateInstance();
    const auto finish = [block = std::move(block)](bool isLogin) {
        // Callers always pass a block; an empty one is still not called.
        if (block) block(isLogin);
    };
    if (master.isLogin()) {
        TTAdressTool::sharedAdressTool().loadDefaultAddress();
        base::NotificationCenter::defaultCenter().post(kMineLoadViewInfoNotification);
        finish(master.isLogin());
        return;
    }
    auto login = std::make_shared<KVRLoginViewController>();
    login->LoginMannger = [finish](bool succeeded) {
        if (succeeded) {
            TTAdressTool::sharedAdressTool().loadDefaultAddress();
            base::NotificationCenter::defaultCenter().post(kMineLoadViewInfoNotification);
        }
        finish(privateInstance().isLogin());
    };
    if (current) current->presentViewController(login, true);
}

void KVRLoginMaster::bingdingPhoneNumWithCurrentVC(const std::shared_ptr<ui::ViewController>& current, Block block) {
    auto& master = privateInstance();
    const auto finish = [block = std::move(block)](bool isLogin) {
        if (block) block(isLogin);
    };
    if (master.isBingdingPhoneNum()) {
        TTAdressTool::sharedAdressTool().loadDefaultAddress();
        finish(master.isLogin());
        return;
    }
    auto binding = std::make_shared<KVRBindingPhoneNumVController>();
    binding->LoginMannger = [finish](bool succeeded) {
        if (succeeded) TTAdressTool::sharedAdressTool().loadDefaultAddress();
        finish(privateInstance().isLogin());
    };
    if (current) current->presentViewController(binding, true);
}
