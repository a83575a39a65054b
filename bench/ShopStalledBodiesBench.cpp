// What bodies that stall cost the loopback shop server, and whether the app is still answered meanwhile: many
// clients each declare a large body, send all of it but its last byte, and then send nothing more while keeping
// their connections open. Once every one has sent what it will (or the server takes no more of them for a second),
// the app's signed request (a form POST to a route of its own) is timed, and the server's resident memory (its peak
// since the clients began, and now) is measured against what it was before they came. The server runs in this
// process as the demo shop runs it: each route answers its own method, no requests are kept, and the photo route
// takes 10 MiB.
//
//   shop_stalled_bodies_bench [METHOD [CLIENTS [BYTES [PATH]]]]
//
// METHOD is PUT (the default), PATCH, DELETE, POST or CHUNKED (a PUT whose body comes chunked); CLIENTS defaults to
// 130; BYTES (the body each declares) to 16 MiB; PATH to the photo route, "/api/image/upload".
// Build with the release preset: build/release/bench/shop_stalled_bodies_bench.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/testing/RequestSignature.h"
#include "platform/testing/ShopServer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kPhotoBytes = 10 * 1024 * 1024;
constexpr auto kAppPatience = std::chrono::seconds(30);

std::size_t memoryFigure(const char* name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(name) + ":";
    while (std::getline(status, line)) {
        if (line.starts_with(key)) return std::stoul(line.substr(key.size())) * 1024;
    }
    return 0;
}

double mib(std::size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// All of `bytes`, or as much as the server takes before it ends the connection; `progress` counts them as they go.
bool sendAll(int fd, const char* bytes, std::size_t size, std::atomic<std::size_t>* progress = nullptr) {
    while (size > 0) {
        const ssize_t sent = ::send(fd, bytes, std::min<std::size_t>(size, 1024 * 1024), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
        if (progress) *progress += static_cast<std::size_t>(sent);
    }
    return true;
}

// The status of the reply to `request` on a new connection, and how long it took; nothing when no reply came within
// the app's patience.
std::optional<std::pair<int, double>> timedExchange(int port, const std::string& request) {
    const auto start = Clock::now();
    const int fd = connectTo(port);
    if (fd < 0) return std::nullopt;
    std::optional<std::pair<int, double>> result;
    if (sendAll(fd, request.data(), request.size())) {
        std::string received;
        char chunk[4096];
        for (;;) {
            const auto left = kAppPatience - (Clock::now() - start);
            if (left <= Clock::duration::zero()) break;
            pollfd watched{fd, POLLIN, 0};
            const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
            if (::poll(&watched, 1, static_cast<int>(milliseconds) + 1) != 1) break;
            const ssize_t count = ::recv(fd, chunk, sizeof chunk, 0);
            if (count <= 0) break;
            received.append(chunk, static_cast<std::size_t>(count));
            if (received.find("\r\n\r\n") != std::string::npos) {
                const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
                result = std::make_pair(received.size() >= 12 ? std::atoi(received.c_str() + 9) : 0, seconds);
                break;
            }
        }
    }
    ::close(fd);
    return result;
}

std::string appRequest() {
    std::map<std::string, std::string> fields = {{"access_token", "0"}, {"page_index", "1"}};
    fields["secret_kvr"] = *testing::RequestSignature::sign(fields, KELVORA_SIGNING_KEY_VALUE);
    std::string body;
    for (const auto& [name, value] : fields) body += (body.empty() ? "" : "&") + name + "=" + value;
    return "POST /api/user/detail HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace

int main(int argc, char** argv) {
    const std::string method = argc > 1 ? argv[1] : "PUT";
    const int clients = argc > 2 ? std::atoi(argv[2]) : 130;
    const std::size_t declared = argc > 3 ? std::stoul(argv[3]) : 16 * 1024 * 1024;
    const std::string path = argc > 4 ? argv[4] : "/api/image/upload";
    const bool chunked = method == "CHUNKED";
    const std::string sentMethod = chunked ? "PUT" : method;

    // One buffer holds every client's body: it is sent, never copied.
    const std::string body(declared, 'x');
    std::string head = sentMethod + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                       "Content-Type: application/x-www-form-urlencoded\r\n";
    char chunkSize[32];
    std::snprintf(chunkSize, sizeof chunkSize, "%zx\r\n", declared);
    head += chunked ? "Transfer-Encoding: chunked\r\n\r\n" + std::string(chunkSize)
                    : "Content-Length: " + std::to_string(declared) + "\r\n\r\n";
    const std::string ask = appRequest();

    testing::ShopServer::Options options;
    options.keptRequests = 0;
    testing::ShopServer server(options);
    server.setStrictRoutes(true);
    server.on("user/detail", [](const testing::RecordedRequest&) {
        return testing::ShopServer::envelope({{"user_id", 0}});
    });
    server.add({.path = "image/upload",
                .handler = [](const testing::RecordedRequest&) { return testing::ShopServer::envelope(nullptr); },
                .bodyBytes = kPhotoBytes});
    if (!server.start()) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    const int port = server.port();
    // Warm the server up with one request of the app's, so that what it costs is not counted below.
    (void)timedExchange(port, ask);

    std::ofstream("/proc/self/clear_refs") << "5";
    const std::size_t before = memoryFigure("VmRSS");

    std::mutex mutex;
    std::condition_variable changed;
    int settled = 0;
    bool release = false;
    std::vector<std::thread> senders;
    std::atomic<int> sentWhole{0};
    std::atomic<std::size_t> progress{0};
    const auto started = Clock::now();
    for (int i = 0; i < clients; ++i) {
        senders.emplace_back([&] {
            const int fd = connectTo(port);
            const bool whole = fd >= 0 && sendAll(fd, head.data(), head.size(), &progress) &&
                               sendAll(fd, body.data(), body.size() - 1, &progress);
            if (whole) ++sentWhole;
            std::unique_lock lock(mutex);
            ++settled;
            changed.notify_all();
            // Stalled: the connection stays open, its last byte never sent.
            changed.wait(lock, [&] { return release; });
            lock.unlock();
            if (fd >= 0) ::close(fd);
        });
    }
    // Until every client has sent what it will, or the server has taken nothing more for a second (it reads no more
    // of the bodies it holds, and leaves the others waiting).
    for (std::size_t last = progress, still = 0;;) {
        {
            std::unique_lock lock(mutex);
            if (changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return settled == clients; })) break;
        }
        const std::size_t now = progress;
        still = now == last ? still + 1 : 0;
        last = now;
        if (still >= 10) break;
    }
    const double sendingSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    const auto answered = timedExchange(port, ask);
    const std::size_t peak = memoryFigure("VmHWM");
    const std::size_t now = memoryFigure("VmRSS");

    std::printf("%d clients, %s %s declaring %zu bytes (%s), each stalled one byte short\n", clients,
                sentMethod.c_str(), path.c_str(), declared, chunked ? "chunked" : "Content-Length");
    std::printf("  sent all but the last byte: %d of %d (%.1f MiB in all), in %.2f s\n", sentWhole.load(), clients,
                mib(progress), sendingSeconds);
    if (answered) {
        std::printf("  the app's request: %d in %.3f s\n", answered->first, answered->second);
    } else {
        std::printf("  the app's request: no answer within %lld s\n",
                    static_cast<long long>(std::chrono::seconds(kAppPatience).count()));
    }
    std::printf("  resident memory: %.1f MiB before, peak %.1f MiB (+%.1f), now %.1f MiB (+%.1f)\n", mib(before),
                mib(peak), mib(peak > before ? peak - before : 0), mib(now), mib(now > before ? now - before : 0));
    std::fflush(stdout);

    server.stop();
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    for (auto& sender : senders) sender.join();
    return 0;
}
