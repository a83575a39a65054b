// What the demo shop's reader of client input costs on the shapes a hostile client sends beside the plain ones:
// each runs in time in proportion to its size (compare the bytes per second), and none is refused late.

#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>

#include "tools/shop-server/DemoInput.h"

namespace {

constexpr std::size_t kLarge = 1024 * 1024;

// An order's lines as the app writes them, about 1 MiB of them.
const std::string& plainList() {
    static const std::string text = [] {
        std::string list = "[";
        for (int i = 0; list.size() < kLarge; ++i) {
            if (i > 0) list += ',';
            list += R"({"items":[{"cart_item_id":")" + std::to_string(5000 + i) + R"(","selected":1}]})";
        }
        return list + "]";
    }();
    return text;
}

void BM_ClientJson(benchmark::State& state) {
    std::string text;
    switch (state.range(0)) {
    case 0: text = plainList(); break;
    case 1: text = std::string(kLarge, '['); break;                                        // unclosed nesting
    case 2: text = std::string(kLarge / 2, '[') + std::string(kLarge / 2, ']'); break;  // closed nesting
    default: text = "[\"" + std::string(kLarge, '[') + "\"]"; break;                       // brackets in a text
    }
    for (auto _ : state) {
        auto value = DemoInput::json(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ClientJson)->ArgName("plain|open|nested|quoted")->DenseRange(0, 3);

void BM_TextBound(benchmark::State& state) {
    std::string text;
    while (text.size() < static_cast<std::size_t>(state.range(0))) text += "验光单名";
    constexpr DemoInput::Text kName = {"验光单名称", 30};
    for (auto _ : state) {
        auto refusal = DemoInput::textRefusal(text, kName);
        benchmark::DoNotOptimize(refusal);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TextBound)->Arg(30)->Arg(kLarge);

void BM_Number(benchmark::State& state) {
    constexpr DemoInput::Number kSphere = {"左眼球镜", -2000, 2000, 25, 2};
    const std::string text = state.range(0) == 0 ? "-2.25" : std::string(kLarge, '9');
    for (auto _ : state) {
        auto value = DemoInput::number(text, kSphere);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Number)->ArgName("plain|digits")->Arg(0)->Arg(1);

} // namespace
