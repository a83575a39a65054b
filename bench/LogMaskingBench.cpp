// What the logs cost on 4 MiB of outside input, plain and in the shapes that make a careless masker go back over its
// text (runs of "//", "\/", ":", "@", "?", very long addresses, addresses nested in addresses, escapes, pairs):
// - the log path: a reply whose one field holds the text, written by the request log, and the text as a line of
//   the log (each cut, then masked, with the count of what was left out);
// - the text whole through the address masker;
// - the text whole through the whole text rule (addresses, pairs, Bearer tokens): no log masks that much at once,
//   shown for the cost of the pairs' masking, where a masked value is longer than the value.
// Its own main prints, after the table, each shape's time against the plain text's (goal: at most 2x).
// Build with the release preset: build/release/bench/log_masking_bench.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/api/ApiLog.h"
#include "bench/MedianTimes.h"
#include "platform/base/LogMasking.h"
#include "platform/base/LoggedAddresses.h"

namespace {

constexpr std::size_t kTextBytes = 4 * 1024 * 1024;

struct Shape {
    const char* name;
    std::string head; // written once, before the runs
    std::string unit; // repeated up to the size
};

const std::vector<Shape>& shapes() {
    static const std::vector<Shape> all = {
        {"plain", "", "Kelvora 眼镜 order 3004 shipped, frames and lenses ready at 12:30; see you soon. "},
        {"slash_pairs", "", "a//"},
        {"slashes", "", "/"},
        {"escaped_slashes", "", "\\/"},
        {"u002F_slashes", "", "\\u002F"},
        {"colons", "", ":"},
        {"schemes_without_slashes", "", "ab:"},
        {"at_signs", "", "@"},
        {"at_signs_in_authority", "https://", "@"},
        {"question_marks", "", "?"},
        {"question_marks_in_query", "https://h.example/", "?"},
        {"long_host", "https://", "a"},
        {"long_path", "https://h.example/", "p/"},
        {"nested_addresses", "", "https://a.example/r/"},
        {"nested_user_info", "", "https://u:p@"},
        {"backslashes", "", "\\"},
        {"escaped_percent", "", "%25"},
        {"form_pairs", "", "token=a&"},
        {"json_pairs", "", "\"sign\":\"x\","},
        {"bearer", "", "Bearer "},
        {"quotes", "", "\""},
    };
    return all;
}

const std::string& textOf(std::size_t shape) {
    static std::map<std::size_t, std::string> texts;
    auto& text = texts[shape];
    if (text.empty()) {
        const Shape& s = shapes()[shape];
        text = s.head;
        text.reserve(kTextBytes + s.unit.size());
        while (text.size() < kTextBytes) text += s.unit;
    }
    return text;
}

void BM_ReplyField(benchmark::State& state, std::size_t shape) {
    const base::Json reply = {{"code", 1}, {"message", "ok"}, {"data", {{"field", textOf(shape)}}}};
    std::size_t logged = 0;
    ApiLog::setSink([&logged](const std::string& line) { logged += line.size(); });
    for (auto _ : state) ApiLog::writeReply("https://api.kelvora.example/api/x", reply);
    ApiLog::setSink(nullptr);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTextBytes));
    benchmark::DoNotOptimize(logged);
}

void BM_LogLine(benchmark::State& state, std::size_t shape) {
    const std::string& text = textOf(shape);
    std::size_t logged = 0;
    ApiLog::setSink([&logged](const std::string& line) { logged += line.size(); });
    for (auto _ : state) ApiLog::write(base::LogLine("line").text(text));
    ApiLog::setSink(nullptr);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTextBytes));
    benchmark::DoNotOptimize(logged);
}

void BM_AddressMasker(benchmark::State& state, std::size_t shape) {
    const std::string& text = textOf(shape);
    for (auto _ : state) benchmark::DoNotOptimize(base::loggedAddresses(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTextBytes));
}

void BM_TextMasker(benchmark::State& state, std::size_t shape) {
    const std::string& text = textOf(shape);
    for (auto _ : state) benchmark::DoNotOptimize(base::LogMasking::maskedText(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTextBytes));
}

const char* const kFamilies[] = {"BM_ReplyField", "BM_LogLine", "BM_AddressMasker", "BM_TextMasker"};

void registerAll() {
    using Body = void (*)(benchmark::State&, std::size_t);
    const Body bodies[] = {BM_ReplyField, BM_LogLine, BM_AddressMasker, BM_TextMasker};
    for (std::size_t family = 0; family < std::size(bodies); ++family) {
        for (std::size_t shape = 0; shape < shapes().size(); ++shape) {
            const std::string name = std::string(kFamilies[family]) + "/" + shapes()[shape].name;
            benchmark::RegisterBenchmark(name.c_str(), bodies[family], shape)->Unit(benchmark::kMillisecond);
        }
    }
}

void printRatios(const MedianTimes& times) {
    auto figure = [&](const std::string& name) { return times.seconds(name); };
    std::printf("\nEach shape against plain text (processor time, 4 MiB; goal <= 2x for the log path and the address "
                "masker)\n");
    std::printf("  %-26s", "shape");
    for (const char* family : kFamilies) std::printf(" %18s", std::string(family).substr(3).c_str());
    std::printf("\n");
    for (const auto& shape : shapes()) {
        std::printf("  %-26s", shape.name);
        for (const char* family : kFamilies) {
            const double plain = figure(std::string(family) + "/plain");
            const double time = figure(std::string(family) + "/" + shape.name);
            if (plain > 0 && time > 0) {
                std::printf(" %9.2f ms %5.2fx", time, time / plain);
            } else {
                std::printf(" %18s", "-");
            }
        }
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv) {
    registerAll();
    MedianTimes times;
    if (!times.run(argc, argv)) return 1;
    printRatios(times);
    benchmark::Shutdown();
    return 0;
}
