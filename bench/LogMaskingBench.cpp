// What the logs cost on outside input, plain and in the shapes that make a careless reader go back over its text:
// runs of one separator ("a=", "a=&", ":", "//", "@", "?"), 4 000-character keys, "\u" without digits, "%2",
// escapes, quotes, brackets, elements, headers, addresses nested in addresses, long hosts and paths (read by
// LogMasking::address within the text). The log path:
// - a line of the log (LogMasking::text), cut at the log's 64 KiB and whole on 4 MiB;
// - a reply whose text field (under a text key, so the free-text rule reads it) is written by cappedJson, cut at
//   64 KiB and whole on 4 MiB.
// Its own main prints, after the table, each shape's time against the plain text's (goal: at most 2x). Large buffers
// are kept on the heap (mallopt), so that page faults of freshly mapped memory do not blur the figures.
// Build with the release preset: build/release/bench/log_masking_bench.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/MedianTimes.h"
#include "platform/base/LogMasking.h"

namespace {

constexpr std::size_t kTextBytes = 4 * 1024 * 1024;
constexpr std::size_t kWhole = std::numeric_limits<std::size_t>::max();

struct Shape {
    const char* name;
    std::string head; // written once, before the runs
    std::string unit; // repeated up to the size
};

const std::vector<Shape>& shapes() {
    static const std::vector<Shape> all = {
        {"plain", "", "Kelvora 眼镜 order 3004 shipped, frames and lenses ready at 12:30; see you soon. "},
        // Runs of one separator and pairs.
        {"a_pairs", "", "a="},
        {"a_amp_pairs", "", "a=&"},
        {"form_pairs", "", "token=a&"},
        {"allowed_pairs", "", "order_id=3004&"},
        {"text_key_pairs", "", "title=a&"},
        {"json_pairs", "", "\"sign\":\"x\","},
        {"colons", "", ":"},
        {"header_lines", "", "X-A: b\n"},
        {"arrows", "", "[a] => b\n"},
        {"long_keys", "", std::string(4000, 'k') + "=1 "},
        {"long_cjk_keys", "", [] {
             std::string key;
             while (key.size() < 4000) key += "镜";
             return key + "=1 ";
         }()},
        // Escapes.
        {"u_without_digits", "", "\\u"},
        {"percent_2", "", "%2"},
        {"escaped_percent", "", "%25"},
        {"backslashes", "", "\\"},
        {"escaped_slashes", "", "\\/"},
        {"u002F_slashes", "", "\\u002F"},
        // Quotes, brackets, elements.
        {"quotes", "", "\""},
        {"quoted_escapes", "", "\"a\\\"b\" "},
        {"brackets", "", "["},
        {"braces_values", "", "a={"},
        {"elements", "", "<a>b</a>"},
        {"angles", "", "<"},
        // Addresses.
        {"slash_pairs", "", "a//"},
        {"slashes", "", "/"},
        {"schemes_without_slashes", "", "ab:"},
        {"at_signs", "", "@"},
        {"at_signs_in_authority", "https://", "@"},
        {"question_marks", "", "?"},
        {"question_marks_in_query", "https://h.example/", "?"},
        {"long_host", "https://", "a"},
        {"long_path", "https://h.example/", "p/"},
        {"nested_addresses", "", "https://a.example/r/"},
        {"nested_user_info", "", "https://u:p@"},
        {"addresses", "", "https://h.example/p?t=1 "},
        // Words the rule counts in.
        {"digit_groups", "", "1234 "},
        {"times", "", "12:30 "},
        {"bearer", "", "Bearer "},
        {"tokens", "", "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln "},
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

const base::Json& replyOf(std::size_t shape) {
    static std::map<std::size_t, base::Json> replies;
    auto& reply = replies[shape];
    if (reply.is_null()) reply = {{"code", 1}, {"message", "ok"}, {"data", {{"title", textOf(shape)}}}};
    return reply;
}

void BM_LineCut(benchmark::State& state, std::size_t shape) {
    const std::string& text = textOf(shape);
    for (auto _ : state) benchmark::DoNotOptimize(base::LogMasking::text(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * base::LogMasking::kMaxLoggedBytes));
}

void BM_LineWhole(benchmark::State& state, std::size_t shape) {
    const std::string& text = textOf(shape);
    for (auto _ : state) benchmark::DoNotOptimize(base::LogMasking::text(text, kWhole));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTextBytes));
}

void BM_ReplyFieldCut(benchmark::State& state, std::size_t shape) {
    const base::Json& reply = replyOf(shape);
    for (auto _ : state) benchmark::DoNotOptimize(base::LogMasking::cappedJson(reply, true));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * base::LogMasking::kMaxLoggedBytes));
}

void BM_ReplyFieldWhole(benchmark::State& state, std::size_t shape) {
    const base::Json& reply = replyOf(shape);
    for (auto _ : state) benchmark::DoNotOptimize(base::LogMasking::cappedJson(reply, true, kWhole));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTextBytes));
}

const char* const kFamilies[] = {"BM_LineCut", "BM_LineWhole", "BM_ReplyFieldCut", "BM_ReplyFieldWhole"};

void registerAll() {
    using Body = void (*)(benchmark::State&, std::size_t);
    const Body bodies[] = {BM_LineCut, BM_LineWhole, BM_ReplyFieldCut, BM_ReplyFieldWhole};
    for (std::size_t family = 0; family < std::size(bodies); ++family) {
        for (std::size_t shape = 0; shape < shapes().size(); ++shape) {
            const std::string name = std::string(kFamilies[family]) + "/" + shapes()[shape].name;
            benchmark::RegisterBenchmark(name.c_str(), bodies[family], shape)->Unit(benchmark::kMillisecond);
        }
    }
}

void printRatios(const MedianTimes& times) {
    std::printf("\nEach shape against plain text (processor time; cut: 64 KiB kept, whole: 4 MiB; goal <= 2x)\n");
    std::printf("  %-24s", "shape");
    for (const char* family : kFamilies) std::printf(" %20s", std::string(family).substr(3).c_str());
    std::printf("\n");
    for (const auto& shape : shapes()) {
        std::printf("  %-24s", shape.name);
        for (const char* family : kFamilies) {
            const double plain = times.seconds(std::string(family) + "/plain");
            const double time = times.seconds(std::string(family) + "/" + shape.name);
            if (plain > 0 && time > 0) {
                std::printf(" %11.3f ms %5.2fx", time, time / plain);
            } else {
                std::printf(" %20s", "-");
            }
        }
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv) {
    // Buffers of megabytes come from the heap and stay with it, so that no shape's figure depends on whether the
    // allocator happened to map fresh pages for it (the kernel's page faults, not the rule, would be timed).
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    registerAll();
    return runThenPrint(argc, argv, printRatios);
}
