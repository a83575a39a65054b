// The chat connection's memory under a stanza that never ends. A chat service of the program's own
// (testing::ScriptedChatServer) signs the client in and sends one <message> whose text goes on until the client ends
// the connection, the chosen amount went out or the run ends; every later connection gets the same. The client is the app's
// (sdk::im::XmppTransport, which reconnects after its usual pauses). The program runs for the chosen seconds and
// prints what the service got to send, the connections it saw, and the process's peak and resident memory (VmHWM,
// VmRSS) before and after.
//
//   build/release/bench/chat_stream_memory_bench [MiB a connection, default 64] [seconds, default 20]

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/sdk/im/XmppTransport.h"
#include "platform/testing/ScriptedChatServer.h"

namespace {

long statusKilobytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0) return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    const std::uint64_t limit = (argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 64) * 1024 * 1024;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 20;
    const std::string opening = "<message type='chat' from='bob@kelvora.test/phone' to='alice@kelvora.test/kelvora' "
                                "id='endless'><body>";
    const std::string filler(64 * 1024, 'x');

    std::atomic<std::uint64_t> sent{0};
    std::atomic<int> cut{0};
    std::atomic<bool> stop{false};
    testing::ScriptedChatServer server({[&](testing::ScriptedChatServer::Connection& connection) {
        if (!connection.signIn() || !connection.send(opening)) return;
        std::uint64_t bytes = opening.size();
        sent += bytes;
        while (!stop && bytes < limit) {
            if (!connection.send(filler)) {
                ++cut; // the client ended the connection (or read nothing for the server's patience)
                return;
            }
            bytes += filler.size();
            sent += filler.size();
        }
        // All of it went out: the connection stays open with the client holding what it read.
        while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }});

    const long peakBefore = statusKilobytes("VmHWM");
    const long residentBefore = statusKilobytes("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    {
        // Declared first, so it outlives a sign-in answer given as the transport shuts down.
        std::atomic<bool> signedIn{false};
        sdk::im::XmppTransport transport(server.settings());
        transport.login("alice", "pw", [&](std::optional<std::string>, std::optional<sdk::im::Error> error) {
            signedIn = !error;
        });
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        std::printf("chat_stream_memory_bench: an endless <message>, up to %llu MiB a connection, for %d s\n",
                    static_cast<unsigned long long>(limit >> 20), seconds);
        std::printf("  first sign-in            %s\n", signedIn ? "succeeded" : "did not succeed");
        std::printf("  connections              %d (%d cut before the amount went out)\n", server.connections(),
                    cut.load());
        std::printf("  sent by the service      %.1f MiB\n", static_cast<double>(sent.load()) / (1024 * 1024));
        std::printf("  VmHWM before / after     %.1f / %.1f MiB\n", peakBefore / 1024.0,
                    statusKilobytes("VmHWM") / 1024.0);
        std::printf("  VmRSS before / after     %.1f / %.1f MiB\n", residentBefore / 1024.0,
                    statusKilobytes("VmRSS") / 1024.0);
        stop = true;
    }
    std::printf("  run                      %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return 0;
}
