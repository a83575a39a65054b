// A full facade call (the cart detail) through the signed API client to the loopback shop server, and the
// client's signing step alone, with the share of the round trip that signing takes.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "app/api/APIClient.h"
#include "app/api/ApiLog.h"
#include "app/api/KvrApi.h"
#include "app/kit/UIDeviceExtensions.h"
#include "platform/base/RunLoop.h"
#include "platform/testing/ShopServer.h"
#include "platform/testing/TemporaryHome.h"

namespace {

using Clock = std::chrono::steady_clock;

// A cart of `lines` lines, about what the cart tab receives.
base::Json cartData(int lines) {
    base::Json items = base::Json::array();
    for (int i = 0; i < lines; ++i) {
        items.push_back({{"cart_item_id", 9000 + i}, {"product_id", 100 + i},
                         {"product_name", "轻盈钛架 " + std::to_string(i)}, {"color_name", "玳瑁"},
                         {"price", "199.00"}, {"count", 1 + i % 3}, {"selected", i % 2},
                         {"image_url", "https://img.kelvora.example/p/" + std::to_string(i) + ".jpg"}});
    }
    // The total is a fixed text, not the sum of the lines, and count is the number of lines, not
    // of pieces.
    return {{"items", items}, {"total_price", "1990.00"}, {"count", lines}};
}

// What the cart-detail call signs: the caller's field plus the common parameters.
base::Json cartRequestParameters() {
    return {{"first_request", 1},
            {"access_token", "0"},
            {"device_id", UIDeviceExtensions::uniqueIdentifier()},
            {"platform_name", APIClient::platformName()}};
}

// Mean time of one signature. A single pair of clock readings spans all rounds, so the cost of
// reading the clock is spread thin; rounds must be above zero.
double signingSeconds(const base::Json& parameters, int rounds) {
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) benchmark::DoNotOptimize(APIClient::getSecureKey(parameters));
    return std::chrono::duration<double>(Clock::now() - start).count() / rounds;
}

void BM_ApiClientSigning(benchmark::State& state) {
    testing::TemporaryHome home;
    // Built once outside the loop, so that only the signing is timed.
    const base::Json parameters = cartRequestParameters();
    for (auto _ : state) {
        auto signature = APIClient::getSecureKey(parameters);
        benchmark::DoNotOptimize(signature);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ApiClientSigning);

void BM_CartDetailRoundTrip(benchmark::State& state) {
    testing::TemporaryHome home;
    base::RunLoop::main().resetForTesting();
    // An empty sink keeps log output out of the timed calls.
    ApiLog::setSink([](const std::string&) {});
    testing::ShopServer server;
    if (!server.start()) {
        state.SkipWithError("the loopback server did not start");
        return;
    }
    server.replyJson("version_three/cart_detail", cartData(static_cast<int>(state.range(0))));
    // Set ahead of the client's reset and the first call, so that the calls go to the loopback
    // server.
    setenv("KELVORA_API_BASE_URL", server.baseUrl().c_str(), 1);
    APIClient::resetForTesting();

    // Summed by hand because the counters below need the mean round trip inside this function.
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        bool finished = false;
        bool succeeded = false;
        KvrApi::sharedKvrApi().versionThree_getCartDetailListWithFirstRequest(
            1, [&](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
                succeeded = data && !error;
                finished = true;
            });
        // The callback runs from the main loop, so the loop is driven here until it has answered
        // or ten seconds pass. After a timeout succeeded is still false and the benchmark stops
        // with an error.
        base::RunLoop::main().runUntil([&] { return finished; }, 10.0);
        total += std::chrono::duration<double>(Clock::now() - start).count();
        if (!succeeded) {
            state.SkipWithError("the cart detail call did not succeed");
            // SkipWithError only marks the run as failed; leaving the loop is up to the code.
            break;
        }
    }
    const double roundTrip = total / static_cast<double>(state.iterations());
    // Measured after the timed loop, so it adds nothing to the round trips. With a round trip of
    // 500 µs and a signature of 10 µs the share is 2 percent.
    const double signing = signingSeconds(cartRequestParameters(), 2000);
    state.counters["round_trip_us"] = roundTrip * 1e6;
    state.counters["signing_us"] = signing * 1e6;
    state.counters["signing_share_pct"] = 100.0 * signing / roundTrip;
    // The server lives for one run of this function, so this is the total over that run's calls,
    // not a figure per call.
    state.counters["bad_signatures"] = static_cast<double>(server.badSignatureCount());

    // The client, environment, log sink and main loop are shared by the whole process, so they are
    // put back for the next run.
    APIClient::resetForTesting();
    unsetenv("KELVORA_API_BASE_URL");
    ApiLog::setSink(nullptr);
    server.stop();
    base::RunLoop::main().resetForTesting();
}
// The arguments are cart sizes in lines. Real time is used because waiting for the reply takes no
// processor time and would otherwise go uncounted.
BENCHMARK(BM_CartDetailRoundTrip)->Arg(2)->Arg(40)->UseRealTime();

} // namespace
