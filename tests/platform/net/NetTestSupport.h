#pragma once

// Helpers shared by the networking tests: an in-process HTTP server on 127.0.0.1 and a temporary folder.

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include <httplib.h>

#include "platform/base/RunLoop.h"
#include "platform/testing/ClaimedPort.h"

namespace nettest {

// An httplib server on a free loopback port, answering on its own thread. Register handlers on `server`
// before calling start(). Any address of 127.0.0.0/8 will do as its host (Linux routes them all to the loopback
// device), so that a test can have servers of two origins.
class LoopbackServer {
public:
    LoopbackServer() = default;
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;
    ~LoopbackServer() {
        server.stop();
        if (thread_.joinable()) thread_.join();
    }

    void start(const std::string& host = "127.0.0.1") {
        host_ = host;
        port_ = server.bind_to_any_port(host_);
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server.listen_after_bind(); });
        // stop() only reaches a running accept loop, so the destructor needs it to have started.
        while (!server.is_running()) std::this_thread::yield();
    }

    std::string base() const { return "http://" + host_ + ":" + std::to_string(port_); }
    std::string url(const std::string& path) const { return base() + path; }

    httplib::Server server;

private:
    std::string host_ = "127.0.0.1";
    int port_ = 0;
    std::thread thread_;
};

// A port on 127.0.0.1 that nothing listens on: claimed for the whole test program and never listened on, so that no
// server (of this program or another) takes it meanwhile, as one could take a port that was merely free a moment ago.
inline int closedLoopbackPort() {
    static const testing::ClaimedPort port = [] {
        std::string error;
        auto claimed = testing::ClaimedPort::claim(error);
        EXPECT_TRUE(claimed) << error;
        return claimed ? std::move(*claimed) : testing::ClaimedPort();
    }();
    return port.number();
}

// A gate a server handler waits at until the test opens it; opening is idempotent.
class Gate {
public:
    void wait() {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    int waiting() {
        std::lock_guard lock(mutex_);
        return waiting_;
    }
    // Blocks the test until `count` handlers have arrived (false after a generous limit).
    bool waitForArrivals(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return waiting_ >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int waiting_ = 0;
};

// A fresh folder under the system's temporary folder, removed with everything in it.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvora-net-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) != nullptr ? std::filesystem::path(pattern) : std::filesystem::path();
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Waits on the main run loop for `done`, with a generous wall-clock limit so a broken test fails instead of hanging.
template <class Predicate>
bool waitFor(Predicate done) {
    return base::RunLoop::main().runUntil(done, 30.0);
}

} // namespace nettest
