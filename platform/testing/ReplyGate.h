#pragma once

#include <condition_variable>
#include <cstddef>
#include <limits>
#include <mutex>

namespace testing {

// Where a loopback server holds the replies of a route until the test lets them go (ShopServer::holdReplies), so
// that a step that must happen while a request is in flight never depends on how fast the machine answers. The
// gate holds the first `count` requests that reach it; later ones pass. Thread-safe: the server's threads wait in
// `waitUntilOpen`, the test waits for them and opens the gate.
class ReplyGate {
public:
    static constexpr std::size_t kEveryRequest = std::numeric_limits<std::size_t>::max();

    explicit ReplyGate(std::size_t count = kEveryRequest) : count_(count) {}
    ReplyGate(const ReplyGate&) = delete;
    ReplyGate& operator=(const ReplyGate&) = delete;

    // Blocks until at least `count` requests are held here, their handlers done (true), or the real time is up: a
    // generous bound that only a broken test reaches.
    bool waitUntilHeld(std::size_t count = 1, double realTimeoutSeconds = 30.0);
    // The requests held here so far (those let go included). Each one that arrives wakes the app's main run loop,
    // so a test can also run the app until a request is held.
    std::size_t held() const;
    // Lets every held reply go, and every later request through.
    void open();
    bool isOpen() const;

    // Called by the server as it records a request, in the order requests arrive: whether the gate holds its reply.
    bool admit();
    // Called by the server with an admitted request's reply ready, its handler done: the request counts as held
    // from then on, and this returns once the gate opens.
    void waitUntilOpen();

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    const std::size_t count_;
    std::size_t admitted_ = 0;
    std::size_t held_ = 0;
    bool open_ = false;
};

} // namespace testing
