// Cost of signing a request, and of one signed form POST through our HTTP client to the loopback shop server.

#include <benchmark/benchmark.h>

#include <map>
#include <string>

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

// Sign, post through net::HttpClient (libcurl worker thread), have the server check the signature and answer,
// and receive the decoded reply on the main run loop.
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
        base::RunLoop::main().runUntil([&] { return finished; }, 10.0);
        if (!succeeded) {
            state.SkipWithError("a signed request was not answered with code 1");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bad_signatures"] = static_cast<double>(server.badSignatureCount());
}
BENCHMARK(BM_SignedFormPostLoopback)->Arg(5)->Arg(50)->UseRealTime();

} // namespace
