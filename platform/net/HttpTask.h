#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace net {

namespace detail {
struct HttpOutcome;
class HttpEngine;
} // namespace detail

// One request of an HttpClient, from the moment it is started until its success or failure block has run.
// Exactly one of those blocks runs, once, on the main run loop.
class HttpTask : public std::enable_shared_from_this<HttpTask> {
public:
    enum class State { Running, Succeeded, Failed, Cancelled };

    HttpTask(const HttpTask&) = delete;
    HttpTask& operator=(const HttpTask&) = delete;
    ~HttpTask();

    // Tasks of every client in this process that were started and have not finished yet (a task whose client
    // went away, or that was dropped unfinished, no longer counts). Safe from any thread.
    static std::size_t inFlightCount();

    std::uint64_t identifier() const { return identifier_; }
    const std::string& method() const { return method_; }
    const std::string& url() const { return url_; }
    // The address of the server that answered last, after the redirects the request followed: known when the
    // completion block runs (a request cancelled or ended by its deadline keeps `url()`). Logs name it, so that
    // they name the server that got the request. Main run loop only.
    const std::string& finalUrl() const { return finalUrl_; }
    // Running until the completion block is called; set just before it runs.
    State state() const { return state_.load(); }
    // The reply's HTTP status, known when the completion block runs (0 when there was no reply).
    long statusCode() const { return statusCode_.load(); }

    // Stops the transfer; the failure block then receives a Cancelled error (unless the task has already finished
    // or its client is gone). Safe from any thread, any number of times.
    void cancel();

private:
    friend class HttpClient;
    friend class detail::HttpEngine;
    using Completion = std::function<void(const HttpTask&, detail::HttpOutcome&)>;

    HttpTask(std::uint64_t identifier, std::string method, std::string url, std::weak_ptr<detail::HttpEngine> engine,
             Completion completion);
    bool cancelRequested() const { return cancelRequested_.load(); }
    // Main run loop only: after `seconds` of `base::Clock::current()` time a task still running stops its transfer
    // and fails with a Transport error.
    void armDeadline(double seconds);
    void expire(double seconds);
    void disarmDeadline();
    // Main run loop only: runs the completion the first time, ignores later outcomes.
    void complete(detail::HttpOutcome& outcome);
    // Main run loop only: drops the completion block (and what it captured) without running it.
    void discard();
    // Main run loop only: leaves the in-flight count the first time.
    void markFinished();

    const std::uint64_t identifier_;
    const std::string method_;
    const std::string url_;
    std::string finalUrl_;
    const std::weak_ptr<detail::HttpEngine> engine_;
    std::atomic<State> state_{State::Running};
    std::atomic<long> statusCode_{0};
    std::atomic<bool> cancelRequested_{false};
    Completion completion_;
    bool finished_ = false;
    std::uint64_t deadlineTimer_ = 0; // a main run loop task id; 0 when none is armed
};

} // namespace net
