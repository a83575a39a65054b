/*
 * Sends profile edits and makes the user object of the reply the app's current user. send is the
 * way in: its reply callback checks the code, lets userData pick out the user object and
 * replaceCurrentUser store it, and takes the text of a refusal from message. The user is held by
 * the application delegate, so these functions keep no state of their own.
 */
#include "app/rewards/KVRUserUpdate.h"

#include <nlohmann/json.hpp>

#include "app/account/KVRLoginMaster.h"
#include "app/api/Response.h"
#include "app/api/UIViewControllerHttp.h"
#include "app/api/records/KVRUser.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/UIViewControllerToast.h"
#include "platform/base/NotificationCenter.h"

std::shared_ptr<KVRUser> KVRUserUpdate::currentUser() {
    auto delegate = AppDelegate::appDelegate();
    return delegate ? delegate->user<KVRUser>() : nullptr;
}

bool KVRUserUpdate::replaceCurrentUser(const base::Json& data, TellMine tell) {
    auto delegate = AppDelegate::appDelegate();
    if (!delegate || !data.is_object()) return false;
    auto user = KVRUser::userWithDict(data);
    // Has to be read before setUser puts the new user in its place. With no previous user the new
    // one counts as not signed in.
    auto previous = delegate->user<KVRUser>();
    user->isLogin = previous && previous->isLogin;
    delegate->setUser(user);
    if (tell == TellMine::Yes) {
        // Posted after setUser, so an observer that asks for the current user gets the new one.
        base::NotificationCenter::defaultCenter().post(KVRLoginMaster::kMineLoadViewInfoNotification);
    }
    return true;
}

const base::Json* KVRUserUpdate::userData(const base::Json& reply) {
    // A pointer into `reply` is returned, not a copy, so it must not outlive the reply.
    if (!reply.is_object() || Response::responseWithDict(reply)->code != 1) return nullptr;
    const base::Json* data = base::objectForKeyNotNull(reply, "data");
    return data && data->is_object() ? data : nullptr;
}

std::optional<std::string> KVRUserUpdate::message(const base::Json& reply) {
    const base::Json* text = reply.is_object() ? base::objectForKeyNotNull(reply, "message") : nullptr;
    // The kind is checked first because get_ref throws on a value that is not a string.
    if (!text || !text->is_string() || text->get_ref<const std::string&>().empty()) return std::nullopt;
    return text->get<std::string>();
}

void KVRUserUpdate::send(ui::ViewController& screen, const base::Json& fields, TellMine tell,
                         std::function<void()> updated, std::function<void()> finished) {
    UIViewControllerHttp::requestPath(
        screen, kUpdatePath, fields,
        [tell, updated, finished](const std::shared_ptr<Response>&, const base::Json& reply) {
            // Called before the code is checked, so that it also runs for a refusal, which returns
            // early.
            if (finished) finished();
            if (!reply.is_object() || Response::responseWithDict(reply)->code != 1) {
                UIViewControllerToast::showToast(message(reply).value_or(kNoDataText));
                return;
            }
            // The server made the change. A reply without a user object leaves the held user as it is (never an
            // empty one in its place); the screens that show the user reload it.
            const base::Json* data = userData(reply);
            // replaceCurrentUser posts the notification itself when it succeeds. This branch posts
            // only when no user was replaced, so a success is told once either way.
            if ((!data || !replaceCurrentUser(*data, tell)) && tell == TellMine::Yes) {
                base::NotificationCenter::defaultCenter().post(KVRLoginMaster::kMineLoadViewInfoNotification);
            }
            // Runs last, so the caller already finds the new user in place.
            if (updated) updated();
        },
        [finished](const net::HttpTask*, const net::HttpError&) {
            if (finished) finished();
        });
}
