// The app's chat connection under a flood of small stanzas. A chat service of the program's own
// (testing::ScriptedChatServer) signs the app's client in (sdk::im::Client on an XmppTransport, the relay and
// libstrophe, as the program runs them, with its store in a temporary home) and sends one kind of stanza after the
// other as fast as the client takes them, for a fixed time: plain messages of about 100 bytes, acknowledgement
// requests, iq gets, presence, read markers naming no message of ours, and messages the app drops (chat states).
// Then a plain message marks the end. For each kind it prints:
//   - stanzas a second absorbed (what the service got written while the flood lasted),
//   - the app's peak memory (resident) above the quiet app's, signed in and idle just before,
//   - the main thread's busiest second (its processor time in the second it worked most),
//   - the longest a main-loop task due during the flood waited past its time,
//   - how long after the flood the app took to take the marking message (idle again),
//   - the app's processor time per MB of the flood (both its threads), and that against plain messages'.
// A last run asks the app to quit in the middle of a flood of plain messages and times the way out (the chat
// connection ended and its thread joined, the main loop closed).
//
//   build/release/bench/chat_flood_bench [SECONDS] [KIND…]   (default 10 s; kinds: plain ack_requests iq_gets
//                                                             presence read_markers dropped quit)

#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/RunLoop.h"
#include "platform/sdk/im/Client.h"
#include "platform/sdk/im/XmppTransport.h"
#include "platform/testing/ScriptedChatServer.h"
#include "platform/testing/TemporaryHome.h"

namespace {

using Connection = testing::ScriptedChatServer::Connection;
using SteadyClock = std::chrono::steady_clock;

const std::string kFrom = "from='bob@kelvora.test/phone' to='alice@kelvora.test/kelvora'";

struct Kind {
    const char* name;
    // The flood's stanza number `n` of run `round`.
    std::function<std::string(int round, std::uint64_t n)> stanza;
};

std::string number(int round, std::uint64_t n) {
    return std::to_string(round) + "-" + std::to_string(n);
}

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> all = {
        {"plain",
         [](int round, std::uint64_t n) {
             return "<message type='chat' " + kFrom + " id='p" + number(round, n) + "'><body>hi " + std::to_string(n) +
                    "</body></message>";
         }},
        {"ack_requests", [](int, std::uint64_t) { return std::string("<r xmlns='urn:xmpp:sm:3'/>"); }},
        {"iq_gets",
         [](int round, std::uint64_t n) {
             return "<iq type='get' " + kFrom + " id='q" + number(round, n) + "'><query xmlns='jabber:iq:version'/></iq>";
         }},
        {"presence",
         [](int, std::uint64_t n) {
             return "<presence " + kFrom + "><show>away</show><status>" + std::to_string(n) + "</status></presence>";
         }},
        {"read_markers",
         [](int round, std::uint64_t n) {
             return "<message type='chat' " + kFrom + " id='m" + number(round, n) +
                    "'><displayed xmlns='urn:xmpp:chat-markers:0' id='x" + number(round, n) + "'/></message>";
         }},
        {"dropped",
         [](int round, std::uint64_t n) {
             return "<message type='chat' " + kFrom + " id='c" + number(round, n) +
                    "'><composing xmlns='http://jabber.org/protocol/chatstates'/></message>";
         }},
    };
    return all;
}

double seconds(SteadyClock::time_point from, SteadyClock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

double cpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double processCpuSeconds() {
    return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

// The process's resident memory now, in MiB.
double residentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return 0;
}

// The chat service: signs the client in, then floods it whenever the program asks, and marks each flood's end with a
// plain message.
class FloodingService {
public:
    struct Flood {
        std::size_t kind = 0;
        int round = 0;
        double seconds = 0;
        // Filled in by the service.
        SteadyClock::time_point started;
        SteadyClock::time_point ended;
        Connection::Flood sent;
        double serviceCpu = 0; // the service's own thread, which shares the process
    };

    FloodingService() : server_({[this](Connection& connection) { serve(connection); }}) {}
    ~FloodingService() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
    }

    sdk::im::XmppSettings settings() const { return server_.settings(); }

    void start(Flood flood) {
        std::lock_guard lock(mutex_);
        job_ = flood;
        jobPending_ = true;
        quit_ = false;
        done_.reset();
    }
    // Ends the flood under way early.
    void quit() { quit_ = true; }
    // The flood, once its marking message went out.
    std::optional<Flood> done() {
        std::lock_guard lock(mutex_);
        return done_;
    }
    static std::string marker(int round) { return "end-" + std::to_string(round); }

private:
    void serve(Connection& connection) {
        if (!connection.signIn()) return;
        for (;;) {
            const bool given = connection.serveUntil([this] {
                std::lock_guard lock(mutex_);
                return jobPending_ || stopping_;
            });
            Flood flood;
            {
                std::lock_guard lock(mutex_);
                if (!given || stopping_) return;
                flood = job_;
                jobPending_ = false;
            }
            clockid_t own{};
            pthread_getcpuclockid(pthread_self(), &own);
            const double cpuBefore = cpuSeconds(own);
            const Kind& kind = kinds()[flood.kind];
            flood.started = SteadyClock::now();
            const auto until = flood.started + std::chrono::duration_cast<SteadyClock::duration>(
                                                   std::chrono::duration<double>(flood.seconds));
            flood.sent = connection.flood([&](std::uint64_t n) { return kind.stanza(flood.round, n); },
                                          [&] { return quit_.load() || SteadyClock::now() >= until; });
            flood.ended = SteadyClock::now();
            flood.serviceCpu = cpuSeconds(own) - cpuBefore;
            if (flood.sent.clientLeft) return;
            connection.send("<message type='chat' " + kFrom + " id='" + marker(flood.round) +
                            "'><body>end</body></message>");
            std::lock_guard lock(mutex_);
            done_ = flood;
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    Flood job_;
    bool jobPending_ = false;
    bool stopping_ = false;
    std::atomic<bool> quit_{false};
    std::optional<Flood> done_;
    testing::ScriptedChatServer server_;
};

// Hears the marking message.
class Watcher : public sdk::im::ClientDelegate {
public:
    void didReceiveMessage(const sdk::im::MessagePtr& message) override {
        ++received;
        if (message->messageId == expected) arrivedAt = SteadyClock::now();
    }
    void didFinishedReceiveOfflineMessages(const std::vector<sdk::im::MessagePtr>&) override { sessionStarted = true; }

    std::string expected;
    std::optional<SteadyClock::time_point> arrivedAt;
    std::uint64_t received = 0;
    bool sessionStarted = false;
};

// Reads the memory and the main thread's processor time while a flood runs.
class Sampler {
public:
    explicit Sampler(clockid_t mainThread) : mainThread_(mainThread) {
        thread_ = std::thread([this] { run(); });
    }
    ~Sampler() {
        stopping_ = true;
        thread_.join();
    }
    double peakMiB() const { return peakMiB_.load(); }
    double busiestSecond() const { return busiest_.load(); }

private:
    void run() {
        double lastCpu = cpuSeconds(mainThread_);
        auto lastSecond = SteadyClock::now();
        while (!stopping_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            peakMiB_ = std::max(peakMiB_.load(), residentMiB());
            const auto now = SteadyClock::now();
            if (seconds(lastSecond, now) >= 1.0) {
                const double cpu = cpuSeconds(mainThread_);
                busiest_ = std::max(busiest_.load(), (cpu - lastCpu) / seconds(lastSecond, now));
                lastCpu = cpu;
                lastSecond = now;
            }
        }
    }

    clockid_t mainThread_;
    std::atomic<bool> stopping_{false};
    std::atomic<double> peakMiB_{0};
    std::atomic<double> busiest_{0};
    std::thread thread_;
};

struct Result {
    std::string kind;
    bool idle = false;
    double floodSeconds = 0;
    std::uint64_t stanzas = 0;
    std::uint64_t bytes = 0;
    double quietMiB = 0;
    double peakMiB = 0;
    double busiestSecond = 0;
    double latestTask = 0;
    double toIdle = 0;
    double appCpu = 0;
};

class Bench {
public:
    Bench() {
        pthread_getcpuclockid(pthread_self(), &mainThread_);
        base::RunLoop::main().resetForTesting();
        client().resetForTesting();
        client().registerSDKWithAppKey("bench#flood", "apns_pro");
        client().addDelegate(watcher_);
        signIn();
    }
    ~Bench() {
        client().setTransport(nullptr);
        client().resetForTesting();
        base::RunLoop::main().resetForTesting();
    }
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    static sdk::im::Client& client() { return sdk::im::Client::shared(); }

    Result flood(std::size_t kind, double floodSeconds, double patience) {
        auto& loop = base::RunLoop::main();
        // The quiet app: signed in, nothing arriving.
        loop.runUntil([] { return false; }, 1.0);
        Result result;
        result.kind = kinds()[kind].name;
        result.quietMiB = residentMiB();
        const int round = ++round_;
        watcher_->expected = FloodingService::marker(round);
        watcher_->arrivedAt.reset();
        const double cpuBefore = processCpuSeconds();
        std::optional<Sampler> sampler(std::in_place, mainThread_);
        Probes probes;
        probes.schedule();
        service_.start({kind, round, floodSeconds, {}, {}, {}, 0});
        const auto giveUp = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                                     std::chrono::duration<double>(floodSeconds + patience));
        while (!watcher_->arrivedAt && SteadyClock::now() < giveUp) {
            loop.runUntil([&] { return watcher_->arrivedAt.has_value(); }, 0.1);
        }
        const auto flood = service_.done();
        probes.stop();
        result.peakMiB = sampler->peakMiB();
        result.busiestSecond = sampler->busiestSecond();
        sampler.reset();
        result.idle = watcher_->arrivedAt.has_value() && flood.has_value();
        if (!flood) return result;
        result.floodSeconds = seconds(flood->started, flood->ended);
        result.stanzas = flood->sent.stanzas;
        result.bytes = flood->sent.bytes;
        result.latestTask = probes.latest(flood->ended);
        result.toIdle = result.idle ? seconds(flood->ended, *watcher_->arrivedAt) : seconds(flood->ended, giveUp);
        result.appCpu = processCpuSeconds() - cpuBefore - flood->serviceCpu;
        return result;
    }

    // Quits in the middle of a flood of plain messages: the seconds from the request to the end of the way out.
    double quitDuringFlood(double after) {
        auto& loop = base::RunLoop::main();
        service_.start({0, ++round_, 3600, {}, {}, {}, 0});
        std::atomic<bool> quitRequested{false};
        SteadyClock::time_point requestedAt;
        std::thread requester([&] {
            std::this_thread::sleep_for(std::chrono::duration<double>(after));
            requestedAt = SteadyClock::now();
            quitRequested = true;
            loop.interrupt();
        });
        while (!quitRequested) loop.runUntil([&] { return quitRequested.load(); }, 0.1);
        requester.join();
        // The program's way out: the chat connection signs off and its thread is joined, then the main loop drops
        // what is queued.
        client().setTransport(nullptr);
        loop.shutDown();
        const double took = seconds(requestedAt, SteadyClock::now());
        service_.quit();
        loop.resetForTesting();
        return took;
    }

private:
    // Main-loop tasks due every quarter of a second: how late each ran.
    class Probes {
    public:
        void schedule() { next(state_); }
        void stop() { state_->stopped = true; }
        // The latest of those due before `end`.
        double latest(SteadyClock::time_point end) const {
            double latest = 0;
            for (const auto& [due, late] : state_->lateness) {
                if (due <= end) latest = std::max(latest, late);
            }
            return latest;
        }

    private:
        struct State {
            bool stopped = false;
            std::vector<std::pair<SteadyClock::time_point, double>> lateness;
        };
        static void next(const std::shared_ptr<State>& state) {
            const auto due = SteadyClock::now() + std::chrono::milliseconds(250);
            base::RunLoop::main().postDelayed(0.25, [state, due] {
                if (state->stopped) return;
                state->lateness.emplace_back(due, seconds(due, SteadyClock::now()));
                next(state);
            });
        }
        std::shared_ptr<State> state_ = std::make_shared<State>();
    };

    void signIn() {
        client().setTransport(std::make_shared<sdk::im::XmppTransport>(service_.settings()));
        bool signedIn = false;
        client().login("alice", "pw", [&](const auto& info, const auto&) { signedIn = info.has_value(); });
        base::RunLoop::main().runUntil([&] { return signedIn && watcher_->sessionStarted; }, 30);
        if (!signedIn) {
            std::fprintf(stderr, "chat_flood_bench: the client did not sign in\n");
            std::exit(1);
        }
    }

    testing::TemporaryHome home_;
    FloodingService service_;
    std::shared_ptr<Watcher> watcher_ = std::make_shared<Watcher>();
    clockid_t mainThread_{};
    int round_ = 0;
};

void printResults(const std::vector<Result>& results) {
    std::printf("\n%-13s %9s %11s %8s %8s %9s %9s %8s %8s %9s %7s\n", "kind", "flood s", "stanzas/s", "MB", "quiet",
                "peak +MB", "busiest", "late s", "idle s", "ms/MB", "x plain");
    double plainPerMB = 0;
    for (const auto& result : results) {
        const double megabytes = static_cast<double>(result.bytes) / (1024.0 * 1024.0);
        const double perMB = megabytes > 0 ? result.appCpu * 1000 / megabytes : 0;
        if (result.kind == "plain") plainPerMB = perMB;
        std::printf("%-13s %9.1f %11.0f %8.1f %8.0f %9.0f %8.0f%% %8.3f %7.2f%s %9.1f", result.kind.c_str(),
                    result.floodSeconds,
                    result.floodSeconds > 0 ? static_cast<double>(result.stanzas) / result.floodSeconds : 0, megabytes,
                    result.quietMiB, result.peakMiB - result.quietMiB, result.busiestSecond * 100, result.latestTask,
                    result.toIdle, result.idle ? " " : "+", perMB);
        if (plainPerMB > 0) std::printf(" %7.2f", perMB / plainPerMB);
        std::printf("\n");
    }
    std::printf("(idle s with + : the marking message had not come when the program stopped waiting)\n");
}

} // namespace

int main(int argc, char** argv) {
    double floodSeconds = 10;
    std::vector<std::string> chosen;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!argument.empty() && std::isdigit(static_cast<unsigned char>(argument[0]))) {
            floodSeconds = std::strtod(argument.c_str(), nullptr);
        } else {
            chosen.push_back(argument);
        }
    }
    if (chosen.empty()) {
        for (const auto& kind : kinds()) chosen.emplace_back(kind.name);
        chosen.emplace_back("quit");
    }
    // The longest the program waits for the app to take the marking message after a flood.
    const double patience = std::max(60.0, floodSeconds * 6);
    std::vector<Result> results;
    std::optional<double> quit;
    Bench bench;
    for (const auto& name : chosen) {
        if (name == "quit") {
            quit = bench.quitDuringFlood(std::max(1.0, floodSeconds / 2));
            continue;
        }
        const auto found = std::find_if(kinds().begin(), kinds().end(), [&](const Kind& k) { return name == k.name; });
        if (found == kinds().end()) {
            std::fprintf(stderr, "chat_flood_bench: no kind %s\n", name.c_str());
            return 2;
        }
        results.push_back(bench.flood(static_cast<std::size_t>(found - kinds().begin()), floodSeconds, patience));
        std::fprintf(stderr, "%s done\n", name.c_str());
    }
    printResults(results);
    if (quit) std::printf("\nquit during a flood of plain messages: the way out took %.3f s\n", *quit);
    return 0;
}
