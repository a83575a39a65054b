#pragma once

#include <cstdint>
#include <memory>
#include <string>

class AppDelegate;
class KVRUser;

// Brings the current user up to date at launch: a stored user with a token is fetched again with that token, a
// stored user without one first gets a token, and without a stored user the server hands out an anonymous one.
// A successful fetch replaces the delegate's user (and its file) and signs the chat library in.
//
// A refused or failed fetch tries again from the decision after a growing pause (1, 2, 4 … seconds) and at most
// kMaxFetchAttempts times; when a stored user's fetch keeps failing, one last anonymous fetch settles the matter,
// and when that fails too the held user (or none) stays. A restore is abandoned as soon as someone else sets the
// user (a login, say): its later answers and retries change nothing.
class KVRUserRestore : public std::enable_shared_from_this<KVRUserRestore> {
public:
    static constexpr const char* kTokenPath = "RadoduDeverade/user/access_token";
    static constexpr const char* kDetailPath = "user/detail";
    // Failed detail or anonymous fetches before the restore stops retrying.
    static constexpr int kMaxFetchAttempts = 6;
    static constexpr double kFirstRetryDelaySeconds = 1.0;

    enum class State {
        Idle,           // not started
        Fetching,       // a request is under way
        WaitingToRetry, // paused after a failed fetch
        Restored,       // a fetched user was stored
        GaveUp,         // every attempt failed; the held user (or none) stays
        Superseded,     // another user was set meanwhile; the restore's results were dropped
    };

    explicit KVRUserRestore(std::weak_ptr<AppDelegate> delegate);

    // The restore decision; starts a new restore (one still under way is abandoned).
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
    enum class FetchKind { Detail, Anonymous };

    void decide();
    void fetchFailed(FetchKind kind);
    // True while the restore that started `run` is still the current one and nobody else has set the user;
    // otherwise marks the restore superseded (when it was overtaken by another user) and returns false.
    bool stillCurrent(std::uint64_t run);
    void storeFetchedUser(std::shared_ptr<KVRUser> user);

    std::weak_ptr<AppDelegate> delegate_;
    std::uint64_t run_ = 0;
    std::uint64_t userGeneration_ = 0;
    int failures_ = 0;
    bool settling_ = false;
    State state_ = State::Idle;
};
