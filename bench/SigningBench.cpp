// Cost of signing a request, and of one signed form POST through our HTTP client to the loopback shop server, also
// while 200 idle connections and 8 clients that send a header line every half second are held open.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/testing/RequestSignature.h"
#include "platform/testing/ShopServer.h"

namespace {

// The three common parameters plus caller parameters up to `count` in all.
std::map<std::string, std::string> requestFields(int count) {
    std::map<std::string, std::string> fields = {
        {"access_token", "0"},
        {"device_id", "6F1C2A3B-4D5E-4F60-8172-93A4B5C6D7E8"},
        {"platform_name", "apple_0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9"},
    };
    for (int i = 0; static_cast<int>(fields.size()) < count; ++i)
        fields["param_" + std::to_string(i)] = "value " + std::to_string(i * 7919) + " 镜框";
    return fields;
}

// Canonical text, AES-256-ECB and hex: what every API call pays before it is sent.
void BM_SignRequest(benchmark::State& state) {
    const auto fields = requestFields(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto signature = testing::RequestSignature::sign(fields, KELVORA_SIGNING_KEY_VALUE);
        benchmark::DoNotOptimize(signature);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SignRequest)->Arg(5)->Arg(50);

// Idle connections and slow-header clients held open against a server for as long as this lives.
class Crowd {
public:
    Crowd(int port, int idle, int slow) {
        for (int i = 0; i < idle + slow; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<std::uint16_t>(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                ::close(fd);
                continue;
            }
            (i < idle ? idle_ : slow_).push_back(fd);
        }
        for (int fd : slow_) send(fd, "POST /api/bench/echo HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        trickle_ = std::thread([this] {
            while (!done_) {
                for (int fd : slow_) send(fd, "X-Slow: 1\r\n");
                for (int i = 0; i < 50 && !done_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~Crowd() {
        done_ = true;
        trickle_.join();
        for (int fd : idle_) ::close(fd);
        for (int fd : slow_) ::close(fd);
    }
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;

private:
    static void send(int fd, const std::string& text) { ::send(fd, text.data(), text.size(), MSG_NOSIGNAL); }

    std::vector<int> idle_;
    std::vector<int> slow_;
    std::atomic<bool> done_{false};
    std::thread trickle_;
};

// Sign, post through net::HttpClient (libcurl worker thread), have the server check the signature and answer,
// and receive the decoded reply on the main run loop; with a crowd of idle and slow clients when the second argument
// is 1.
void BM_SignedFormPostLoopback(benchmark::State& state) {
    base::RunLoop::main().resetForTesting();
    testing::ShopServer server;
    if (!server.start()) {
        state.SkipWithError("the loopback server did not start");
        return;
    }
    server.replyJson("bench/echo", {{"ok", true}});
    net::HttpClient client(server.baseUrl());
    const auto fields = requestFields(static_cast<int>(state.range(0)));
    std::optional<Crowd> crowd;
    if (state.range(1) == 1) crowd.emplace(server.port(), 200, 8);

    for (auto _ : state) {
        auto signedFields = fields;
        signedFields["secret_kvr"] = *testing::RequestSignature::sign(fields, KELVORA_SIGNING_KEY_VALUE);
        net::HttpClient::Form form(signedFields.begin(), signedFields.end());

        bool finished = false;
        bool succeeded = false;
        client.postForm(
            "bench/echo", form,
            [&](const net::HttpTask&, const base::Json& reply) {
                succeeded = reply.value("code", 0) == 1;
                finished = true;
            },
            [&](const net::HttpTask&, const net::HttpError&) { finished = true; });
        base::RunLoop::main().runUntil([&] { return finished; }, 60.0);
        if (!succeeded) {
            state.SkipWithError("a signed request was not answered with code 1");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bad_signatures"] = static_cast<double>(server.badSignatureCount());
}
BENCHMARK(BM_SignedFormPostLoopback)->ArgNames({"fields", "crowd"})->Args({5, 0})->Args({50, 0})->Args({5, 1})->UseRealTime();

} // namespace
