/*
 * Turns a sign-in reply into a user, makes that user the app's current one, and reaches the chat
 * service and the reward popup through two registered functions. The hooks are kept for the whole
 * run, and until one is set its step is passed over.
 */
#include "app/account/KVRSignInSupport.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "app/api/records/KVRUser.h"
#include "app/kit/AppDelegate.h"

namespace {

KVRSignInSupport::ChatSignIn& signInChatHook() {
    static KVRSignInSupport::ChatSignIn hook;
    return hook;
}

KVRSignInSupport::FlowPopup& signInFlowHook() {
    static KVRSignInSupport::FlowPopup hook;
    return hook;
}

} // namespace

std::shared_ptr<KVRUser> KVRSignInSupport::userFromReply(const std::shared_ptr<const base::Json>& data) {
    if (!data || !data->is_object()) return nullptr;
    const auto token = data->find("access_token");
    if (token == data->end() || !token->is_string()) return nullptr;
    // Relies on the is_string check above, since get_ref throws on another type.
    const auto& text = token->get_ref<const std::string&>();
    if (text.empty() || text == " ") return nullptr;
    return KVRUser::userWithDict(*data);
}

void KVRSignInSupport::installUser(const std::shared_ptr<KVRUser>& user) {
    if (!user) return;
    // Set first, so the app delegate is handed a user already marked as signed in.
    user->isLogin = true;
    if (auto delegate = AppDelegate::appDelegate()) delegate->setUser(user);
    // A user without a chat id skips the chat sign-in; a missing password is passed as an empty
    // text.
    if (signInChatHook() && user->userIMID && !user->userIMID->empty()) {
        signInChatHook()(*user->userIMID, user->userIMPassword.value_or(""));
    }
}

void KVRSignInSupport::setChatSignIn(ChatSignIn signIn) { signInChatHook() = std::move(signIn); }

void KVRSignInSupport::setFlowPopup(FlowPopup popup) { signInFlowHook() = std::move(popup); }

void KVRSignInSupport::showFlowPopup(long long flowCount, std::function<void()> dismissed) {
    if (signInFlowHook()) {
        signInFlowHook()(flowCount, std::move(dismissed));
    } else if (dismissed) {
        dismissed();
    }
}
