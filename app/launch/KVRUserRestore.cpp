/*
 * Runs the launch restore as a chain of asynchronous requests. loadUser opens a numbered run and
 * decide picks the request that fits the held user; replies end in storeFetchedUser or in
 * fetchFailed, which pauses and goes back to decide. Each callback holds the object weakly and
 * passes stillCurrent before it touches anything, so answers from an older run, or from before
 * another user was set, fall away. The object must be owned by a shared_ptr, or those weak
 * references are empty and replies are ignored.
 */
#include "app/launch/KVRUserRestore.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "app/api/APIClient.h"
#include "app/api/ApiLog.h"
#include "app/api/records/KVRUser.h"
#include "app/api/Response.h"
#include "app/chat/TTInstantMessage.h"
#include "app/kit/AppDelegate.h"
#include "platform/base/Dispatch.h"
#include "platform/base/ValueReading.h"
#include "platform/ui/Application.h"

namespace {

bool isUsableTokenText(const std::string& token) { return !token.empty() && token != " "; }

// The reply's user object when the reply is a success carrying one.
const base::Json* fetchedUserObject(const base::Json& reply) {
    auto response = Response::responseWithDict(reply);
    if (response->code != 1) return nullptr;
    // The pointer is not the caller's to keep: both callers build their KVRUser from it inside the
    // callback, while the reply is still alive.
    const base::Json* data = base::objectForKeyNotNull(reply, "data");
    // A success without a user object would replace the user with an empty record: count it as refused.
    return data != nullptr && data->is_object() ? data : nullptr;
}

void signInToChat(const std::shared_ptr<KVRUser>& user) {
    // Without a chat id there is nothing to sign in with. A missing password does not stop the
    // sign-in; it is sent as an empty text.
    if (!user->userIMID || user->userIMID->empty()) return;
    TTInstantMessage::sharedInstantMessage().easeMobLoginWithUserName(*user->userIMID,
                                                                       user->userIMPassword.value_or(""));
}

} // namespace

KVRUserRestore::KVRUserRestore(std::weak_ptr<AppDelegate> delegate) : delegate_(std::move(delegate)) {}

double KVRUserRestore::retryDelay(int failures) {
    // Doubles from the first delay: failure 1 gives 1 s, failure 3 gives 1 × 2² = 4 s, failure 5
    // gives 16 s. Zero or a negative count is treated like the first failure.
    return kFirstRetryDelaySeconds * std::ldexp(1.0, std::max(0, failures - 1));
}

bool KVRUserRestore::isUsableToken(const std::shared_ptr<KVRUser>& user) {
    return user && user->access_token && isUsableTokenText(*user->access_token);
}

void KVRUserRestore::loadUser() {
    auto delegate = delegate_.lock();
    if (!delegate) return;
    watchForeground();
    // The new number makes callbacks and timers of the previous run fail stillCurrent. It and the
    // generation must be set before decide, whose requests are checked against them.
    ++run_;
    userGeneration_ = delegate->userGeneration();
    failures_ = 0;
    decide();
}

void KVRUserRestore::watchForeground() {
    // loadUser comes through here on every restart, so the observer is registered only once. The
    // constructor could not do it, because weak_from_this is still empty there.
    if (foregroundObservation_) return;
    std::weak_ptr<KVRUserRestore> weak = weak_from_this();
    foregroundObservation_ = base::NotificationCenter::defaultCenter().addObserver(
        ui::Application::kWillEnterForegroundNotification, nullptr, [weak](const base::Notification&) {
            if (auto self = weak.lock()) self->applicationWillEnterForeground();
        });
}

void KVRUserRestore::applicationWillEnterForeground() {
    // Back in front, maybe with a network again: a restore that gave up starts over. One that is still trying
    // keeps its own pace; one that ended with a user, or was overtaken by a login, has nothing left to do.
    if (state_ != State::GaveUp) return;
    ApiLog::write(base::LogLine("start-up: back in the foreground, restoring the user again"));
    loadUser();
}

void KVRUserRestore::decide() {
    auto delegate = delegate_.lock();
    if (!delegate) return;
    // The user is read afresh on each pass, so a retry can take another branch than the first try:
    // once a token has been fetched and held, a failed detail fetch is retried with that token
    // instead of asking for a new one.
    auto user = delegate->user();
    if (!user) {
        getAnonymousUser();
    } else if (!isUsableToken(user)) {
        getAccessTokenByUserId(user->userID);
    } else {
        getUserByAccessToken(*user->access_token);
    }
}

bool KVRUserRestore::stillCurrent(std::uint64_t run) {
    // Checked first and without touching `state_`, which by now belongs to the newer run.
    if (run != run_) return false;
    auto delegate = delegate_.lock();
    if (!delegate) return false;
    if (delegate->userGeneration() != userGeneration_) {
        // Several late answers may arrive after a login; only the first one writes the log line.
        if (state_ != State::Superseded) {
            ApiLog::write(base::LogLine("start-up: user restore dropped: a newer user was set"));
        }
        state_ = State::Superseded;
        return false;
    }
    return true;
}

void KVRUserRestore::getAccessTokenByUserId(std::int64_t userId) {
    state_ = State::Fetching;
    std::weak_ptr<KVRUserRestore> weak = weak_from_this();
    const std::uint64_t run = run_;
    APIClient::sharedClient().requestWithAccessTocken(
        kTokenPath, base::Json{{"user_id", userId}},
        [weak, run](const net::HttpTask*, const base::Json& reply) {
            auto self = weak.lock();
            if (!self || !self->stillCurrent(run)) return;
            auto response = Response::responseWithDict(reply);
            // The order of the tests matters: get<std::string>() throws on a value that is not a
            // string, so is_string has to come before it.
            const bool hasToken = response->code == 1 && response->data && response->data->is_string() &&
                                  isUsableTokenText(response->data->get<std::string>());
            if (!hasToken) {
                // A failed token request is not counted in `failures_` and causes no pause; only
                // the anonymous fetch that follows can fail the attempt.
                self->getAnonymousUser();
                return;
            }
            const std::string token = response->data->get<std::string>();
            // Held in memory only; the file follows once the detail fetch succeeds.
            if (auto delegate = self->delegate_.lock()) {
                // Set on the held object rather than through setUser, so the restore does not
                // overtake itself in stillCurrent.
                if (auto user = delegate->user()) user->access_token = token;
            }
            self->getUserByAccessToken(token);
        },
        [weak, run](const net::HttpTask*, const net::HttpError&) {
            auto self = weak.lock();
            if (!self || !self->stillCurrent(run)) return;
            self->getAnonymousUser();
        });
}

void KVRUserRestore::getUserByAccessToken(const std::string& token) {
    state_ = State::Fetching;
    std::weak_ptr<KVRUserRestore> weak = weak_from_this();
    const std::uint64_t run = run_;
    APIClient::sharedClient().requestWithAccessTocken(
        kDetailPath, base::Json{{"access_token", token}},
        [weak, run](const net::HttpTask*, const base::Json& reply) {
            auto self = weak.lock();
            if (!self || !self->stillCurrent(run)) return;
            const base::Json* data = fetchedUserObject(reply);
            auto delegate = self->delegate_.lock();
            if (data == nullptr || !delegate) {
                // A refused token is retried like a transport error and does not lead to the
                // anonymous user, which would replace a member.
                self->fetchFailed();
                return;
            }
            auto fresh = KVRUser::userWithDict(*data);
            // The server does not know how the user signed in: that stays as the held user has it.
            auto held = delegate->user();
            // Must be copied before storeFetchedUser, which hands the record to the delegate.
            fresh->isLogin = held && held->isLogin;
            self->storeFetchedUser(fresh);
        },
        [weak, run](const net::HttpTask*, const net::HttpError&) {
            auto self = weak.lock();
            if (!self || !self->stillCurrent(run)) return;
            self->fetchFailed();
        });
}

void KVRUserRestore::getAnonymousUser() {
    auto delegate = delegate_.lock();
    if (!delegate) return;
    state_ = State::Fetching;
    // The held user keeps its signed-in state until an anonymous user actually replaces it: a failed fetch must
    // not sign anybody out.
    std::weak_ptr<KVRUserRestore> weak = weak_from_this();
    const std::uint64_t run = run_;
    APIClient::sharedClient().request(
        kDetailPath, base::Json::object(),
        [weak, run](const net::HttpTask*, const base::Json& reply) {
            auto self = weak.lock();
            if (!self || !self->stillCurrent(run)) return;
            const base::Json* data = fetchedUserObject(reply);
            if (data == nullptr) {
                self->fetchFailed();
                return;
            }
            // Unlike the token fetch, nothing is carried over from the held user, its `isLogin`
            // included.
            self->storeFetchedUser(KVRUser::userWithDict(*data));
        },
        [weak, run](const net::HttpTask*, const net::HttpError&) {
            auto self = weak.lock();
            if (!self || !self->stillCurrent(run)) return;
            self->fetchFailed();
        });
}

void KVRUserRestore::storeFetchedUser(std::shared_ptr<KVRUser> user) {
    auto delegate = delegate_.lock();
    if (!delegate) return;
    delegate->setUser(user);
    // Takes over the generation as it stands after our own setUser; otherwise a further fetch in
    // this run would mistake that change for someone else's login.
    userGeneration_ = delegate->userGeneration();
    state_ = State::Restored;
    // The id is the server's: it shows as the log rule shows a user's id.
    base::LogLine line("start-up: user restored:");
    line.field("user_id", std::to_string(user->userID));
    ApiLog::write(user->isLogin ? line.words(" (signed in)") : line.words(" (anonymous)"));
    signInToChat(user);
}

void KVRUserRestore::fetchFailed() {
    ++failures_;
    // With a limit of 6, failures 1 to 5 wait 1, 2, 4, 8 and 16 s, 31 s in all, and the sixth
    // gives up at once. Only loadUser resets the count.
    if (failures_ < kMaxFetchAttempts) {
        const double delay = retryDelay(failures_);
        state_ = State::WaitingToRetry;
        ApiLog::write(base::LogLine("start-up: user fetch failed, attempt")
                          .count(static_cast<std::int64_t>(failures_))
                          .words(", retrying in")
                          .count(delay)
                          .words(" s"));
        std::weak_ptr<KVRUserRestore> weak = weak_from_this();
        const std::uint64_t run = run_;
        // The timer is never cancelled; if a new run or another user comes first, stillCurrent
        // turns it into nothing.
        base::dispatch::after(delay, [weak, run] {
            auto self = weak.lock();
            if (self && self->stillCurrent(run)) self->decide();
        });
        return;
    }
    // The held user (a member stays a member) or none stays until the next return to the foreground.
    state_ = State::GaveUp;
    ApiLog::write(base::LogLine("start-up: user restore gave up after")
                      .count(static_cast<std::int64_t>(failures_))
                      .words(" failed fetches; trying again on the next return to the foreground"));
}
