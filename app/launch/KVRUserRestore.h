#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/NotificationCenter.h"

class AppDelegate;
class KVRUser;

// Brings the current user up to date at launch: a stored user with a token is fetched again with that token, a
// stored user without one first gets a token (a refused or failed token request falls back to an anonymous user),
// and without a stored user the server hands out an anonymous one. A successful fetch replaces the delegate's user
// (and its file) and signs the chat library in.
//
// Failures never sign a member out: transport errors and server refusals alike leave the held user as it is, in
// memory and on disk; only a successful reply replaces it. A failed detail or anonymous fetch tries again from the
// decision after a growing pause (1, 2, 4 … seconds), at most kMaxFetchAttempts times; after that the restore
// waits, and a return to the foreground starts it again with the same pauses. A restore is abandoned as soon as
// someone else sets the user (a login, say): its later answers and retries change nothing.
class KVRUserRestore : public std::enable_shared_from_this<KVRUserRestore> {
public:
    static constexpr const char* kTokenPath = "RadoduDeverade/user/access_token";
    static constexpr const char* kDetailPath = "user/detail";
    // Failed detail or anonymous fetches before the restore waits for the next return to the foreground.
    static constexpr int kMaxFetchAttempts = 6;
    static constexpr double kFirstRetryDelaySeconds = 1.0;

    enum class State {
        Idle,           // not started
        Fetching,       // a request is under way
        WaitingToRetry, // paused after a failed fetch
        Restored,       // a fetched user was stored
        GaveUp,         // every attempt failed; the held user (or none) stays until the next foreground
        Superseded,     // another user was set meanwhile; the restore's results were dropped
    };

    explicit KVRUserRestore(std::weak_ptr<AppDelegate> delegate);

    // The restore decision; starts a new restore (one still under way is abandoned). From the first call on, a
    // return to the foreground after the restore gave up starts it again.
    void loadUser();
    void getAccessTokenByUserId(std::int64_t userId);
    void getUserByAccessToken(const std::string& token);
    void getAnonymousUser();

    State state() const { return state_; }
    // Failed detail and anonymous fetches of the current restore.
    int failedFetches() const { return failures_; }
    // The pause after the `failures`-th failed fetch.
    static double retryDelay(int failures);
    // Whether a stored token can be sent as it is (not missing, empty or a single blank).
    static bool isUsableToken(const std::shared_ptr<KVRUser>& user);

private:
    void decide();
    void fetchFailed();
    void watchForeground();
    void applicationWillEnterForeground();
    // True while the restore that started `run` is still the current one and nobody else has set the user;
    // otherwise marks the restore superseded (when it was overtaken by another user) and returns false.
    bool stillCurrent(std::uint64_t run);
    void storeFetchedUser(std::shared_ptr<KVRUser> user);

    std::weak_ptr<AppDelegate> delegate_;
    std::uint64_t run_ = 0;
    std::uint64_t userGeneration_ = 0;
    int failures_ = 0;
    State state_ = State::Idle;
    base::ObserverToken foregroundObservation_;
};
