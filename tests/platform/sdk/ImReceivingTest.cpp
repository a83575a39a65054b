// What the chat connection takes in, against a chat service of the test's own (testing::ScriptedChatServer): the
// service is told a message arrived only once the app has stored it, what waits to be stored is bounded (the
// connection is read no more past the bound), what arrives together is stored and announced together, the answers
// and log lines a service can ask for again and again come a batch or a second at a time, and the connection's thread
// sleeps while nothing happens.

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sdk/EventLog.h"
#include "platform/sdk/im/XmppTransport.h"
#include "platform/testing/ScriptedChatServer.h"
#include "tests/platform/sdk/ImTestSupport.h"

namespace {

using Connection = testing::ScriptedChatServer::Connection;
using sdk::im::XmppTransport;

constexpr auto kPatience = std::chrono::seconds(30);

// What a script and the test tell each other, waited for on a condition (never on the main loop: the tests hold it).
class Signals {
public:
    void set(const std::string& name, std::string value = "yes") {
        {
            std::lock_guard lock(mutex_);
            values_[name] = std::move(value);
        }
        changed_.notify_all();
    }
    // The value once it is set; empty after the patience ran out.
    std::string await(const std::string& name) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, kPatience, [&] { return values_.count(name) > 0; });
        const auto found = values_.find(name);
        return found == values_.end() ? std::string() : found->second;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, std::string> values_;
};

class ImReceivingTest : public imtest::ImTest {
protected:
    void TearDown() override {
        client().setTransport(nullptr);
        ImTest::TearDown();
    }

    // The app's client signed in to `server`, its session's start over and announced.
    void signIn(const testing::ScriptedChatServer& server) {
        client().setTransport(std::make_shared<XmppTransport>(server.settings(), clock_));
        bool done = false;
        client().login("alice", "pw", [&](const auto&, const auto&) { done = true; });
        ASSERT_TRUE(waitFor([&] { return done && !delegate_->offlineFinished.empty(); }));
        ASSERT_TRUE(client().isLoggedIn());
        settle();
    }

    std::vector<std::string> receivedIds() const {
        std::vector<std::string> ids;
        for (const auto& message : delegate_->received) ids.push_back(message->messageId);
        return ids;
    }

    Signals signals_;
};

// The connection's thread, as the system sees it: blocked in poll(), and for how long it asked to wait (-1: until
// something happens). Nothing while it is not in poll().
std::optional<long long> pollTimeoutOf(pid_t thread) {
    std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/syscall");
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    std::istringstream fields(line);
    long long number = -1;
    std::string fds;
    std::string count;
    std::string timeout;
    if (!(fields >> number >> fds >> count >> timeout)) return std::nullopt;
    if (number != SYS_poll) return std::nullopt;
    return static_cast<long long>(static_cast<int>(std::stoull(timeout, nullptr, 16)));
}

// A connection with nothing to do sleeps in poll() without a time limit: it wakes for its sockets and for a call
// handed to it (a message sent here, which the service gets at once), and with a message waiting for the service's
// acknowledgement it sleeps until that deadline, never on a short tick.
TEST_F(ImReceivingTest, AnIdleConnectionSleepsUntilASocketACallOrItsNextDeadline) {
    testing::ScriptedChatServer server({[&](Connection& connection) {
        if (!connection.signIn()) return;
        // Served until the client leaves, however long the test takes.
        connection.serveUntil([&] {
            for (const auto& piece : connection.received()) {
                if (piece.starts_with("<message")) signals_.set("sent", piece);
            }
            return false;
        });
    }});
    // The steady clock: the thread's waits are its own.
    auto transport = std::make_shared<XmppTransport>(server.settings());
    std::atomic<pid_t> thread = 0;
    std::atomic<bool> signedIn = false;
    transport->login("alice", "pw", [&](std::optional<std::string>, std::optional<sdk::im::Error> error) {
        thread = static_cast<pid_t>(::syscall(SYS_gettid));
        signedIn = !error;
        base::RunLoop::main().wake();
    });
    ASSERT_TRUE(waitFor([&] { return signedIn.load(); }));
    // The thread's state changes without a word to the main loop: the wait looks again every few milliseconds.
    const auto waitsFor = [&](const std::function<bool(long long)>& wanted) {
        const auto giveUp = std::chrono::steady_clock::now() + kPatience;
        for (;;) {
            const auto timeout = pollTimeoutOf(thread);
            if (timeout && wanted(*timeout)) return true;
            if (std::chrono::steady_clock::now() > giveUp) return false;
            base::RunLoop::main().runUntil([] { return false; }, 0.005);
        }
    };
    EXPECT_TRUE(waitsFor([](long long timeout) { return timeout == -1; })) << "asleep until something happens";

    std::optional<std::optional<sdk::im::Error>> acknowledged;
    transport->sendMessage(imtest::textMessage("s1", "alice", "你好"),
                           [&](std::optional<sdk::im::Error> error) { acknowledged = error; });
    EXPECT_NE(signals_.await("sent"), "") << "the call woke the thread";
    // The scripted service never acknowledges: the thread sleeps until the acknowledgement's deadline.
    EXPECT_TRUE(waitsFor([](long long timeout) {
        return timeout > 1000 && timeout <= XmppTransport::kAckTimeoutSeconds * 1000;
    }));
    transport.reset();
}

} // namespace
