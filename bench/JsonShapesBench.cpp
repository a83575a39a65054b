// What a JSON reply of 4 MiB costs to parse, by shape: a reply whose data is one long text (plain), and the shapes
// that pack the most values into the bytes (empty objects and arrays, repeated and distinct keys, short strings,
// numbers, nulls, keys with a long common start), beside a reply of the demo shop's product lists repeated to the
// size, a text of escapes, white space, a long number and deep nesting. Each goes through base::parseJson (bounded
// in depth and in values and keys) and, for comparison, through nlohmann's parser alone after the depth check on the
// bytes, as replies were parsed before their values were bounded.
// Its own main prints, after the table, each shape's time and the peak of the bytes allocated during one parse
// against plain text's (goal: at most 2x the time and 64 MiB more memory).
// Build with the release preset: build/release/bench/json_shapes_bench.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <new>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/MedianTimes.h"
#include "bench/PeakAllocation.h"
#include "platform/base/Json.h"

namespace {

using base::Json;

constexpr std::size_t kReplyBytes = 4 * 1024 * 1024;

struct Shape {
    const char* name;
    std::string text;
};

// `head`, then `unit(i)` for i = 0, 1, … while the text stays under the size, then `tail`.
template <typename Unit>
std::string filled(const std::string& head, Unit unit, const std::string& tail) {
    std::string text = head;
    text.reserve(kReplyBytes);
    for (std::size_t i = 0;; ++i) {
        const std::string next = unit(i);
        if (text.size() + next.size() + tail.size() > kReplyBytes) break;
        text += next;
    }
    return text + tail;
}

std::string repeated(const std::string& head, const std::string& unit, const std::string& last,
                     const std::string& tail) {
    return filled(head, [&unit](std::size_t) { return unit; }, last + tail);
}

// The demo shop's product list entry, as its mall grid answers it.
std::string productEntry(std::size_t i) {
    return R"({"color":4,"delivery_fee":"0","frame_material":2,"frame_type":1,"gender":0,)"
           R"("glass_lenss":"1.56非球面镜片","goods_type":2,"image_url":"http://127.0.0.1:8080/images/product-)" +
           std::to_string(10001 + i) +
           R"(-11.png","inventory":120,"name":"经典复古圆框光学镜架","price":"128","product_id":)" +
           std::to_string(10001 + i) + R"(,"product_material":"板材","sales_month":342,"size":50,"weight":18},)";
}

const std::vector<Shape>& shapes() {
    static const std::vector<Shape> all = [] {
        std::vector<Shape> made;
        made.push_back({"plain", filled(R"({"code":1,"message":"ok","data":")",
                                        [](std::size_t) {
                                            return std::string("Kelvora 眼镜 order 3004 shipped, frames and lenses "
                                                               "ready at 12:30; see you soon. ");
                                        },
                                        R"("})")});
        made.push_back({"empty_objects", repeated("[", "{},", "{}", "]")});
        made.push_back({"empty_arrays", repeated("[", "[],", "[]", "]")});
        made.push_back({"repeated_key", repeated("{", R"("a":1,)", R"("a":1)", "}")});
        made.push_back({"distinct_keys",
                        filled("{", [](std::size_t i) { return "\"a" + std::to_string(i) + "\":1,"; },
                               R"("a":1})")});
        // Keys that share a long start, so that each comparison of the object's keys reads them far.
        made.push_back({"prefixed_keys",
                        filled("{",
                               [](std::size_t i) {
                                   return "\"" + std::string(150, 'k') + std::to_string(i) + "\":1,";
                               },
                               R"("a":1})")});
        made.push_back({"short_strings", repeated("[", R"("a",)", R"("a")", "]")});
        made.push_back({"zeros", repeated("[", "0,", "0", "]")});
        made.push_back({"nulls", repeated("[", "null,", "null", "]")});
        made.push_back({"product_lists",
                        filled(R"({"code":1,"message":"ok","has_more":true,"data":[)", productEntry,
                               R"({}]})")});
        made.push_back({"escaped_text", repeated(R"({"data":")", R"(\u00e9\ud83d\ude00\n)", "", R"("})")});
        made.push_back({"whitespace", std::string(kReplyBytes - 2, ' ') + "{}"});
        made.push_back({"long_number", std::string(kReplyBytes, '7')});
        made.push_back({"deep", std::string(kReplyBytes / 2, '[') + std::string(kReplyBytes / 2, ']')});
        return made;
    }();
    return all;
}

// nlohmann's parser with only the depth checked first, as replies were parsed before their values were bounded.
std::optional<Json> parseUnbounded(const std::string& text) {
    if (!base::jsonNestingWithinLimit(text)) return std::nullopt;
    Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

using Parser = std::optional<Json> (*)(const std::string&);
std::optional<Json> parseBounded(const std::string& text) { return base::parseJson(text); }

// Peak bytes of one parse, measured outside the timed runs, by benchmark name.
std::map<std::string, double> peakMiB;
std::map<std::string, bool> accepted;

const char* const kFamilies[] = {"BM_Parse", "BM_ParseUnbounded"};
const Parser kParsers[] = {parseBounded, parseUnbounded};

void BM_Parse(benchmark::State& state, std::size_t family, std::size_t shape) {
    const Parser parse = kParsers[family];
    const std::string name = std::string(kFamilies[family]) + "/" + shapes()[shape].name;
    const std::string& text = shapes()[shape].text;
    for (auto _ : state) {
        auto parsed = parse(text);
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));

    bool parsed = false;
    const double peak = peakMiBOf([&] { parsed = parse(text).has_value(); });
    state.counters["peak_MiB"] = peak;
    state.counters["parsed"] = parsed ? 1 : 0;
    peakMiB[name] = peak;
    accepted[name] = parsed;
}

void registerAll() {
    for (std::size_t family = 0; family < std::size(kFamilies); ++family) {
        for (std::size_t shape = 0; shape < shapes().size(); ++shape) {
            const std::string name = std::string(kFamilies[family]) + "/" + shapes()[shape].name;
            benchmark::RegisterBenchmark(name.c_str(), BM_Parse, family, shape)
                ->Unit(benchmark::kMillisecond);
        }
    }
}

void printAgainstPlain(const MedianTimes& times) {
    std::printf("\nEach 4 MiB shape against plain text (processor time; peak bytes allocated during one parse)\n"
                "goal for parseJson: at most 2x plain's time and plain's peak + 64 MiB\n");
    for (const char* family : kFamilies) {
        const std::string plainName = std::string(family) + "/plain";
        const double plainTime = times.seconds(plainName);
        const double plainPeak = peakMiB[plainName];
        std::printf("\n%s\n  %-16s %10s %7s %12s %12s  %s\n", family, "shape", "time", "x plain", "peak", "+ plain",
                    "answer");
        for (const auto& shape : shapes()) {
            const std::string name = std::string(family) + "/" + shape.name;
            const double time = times.seconds(name);
            if (time <= 0 || plainTime <= 0) continue;
            std::printf("  %-16s %7.2f ms %6.2fx %8.1f MiB %+8.1f MiB  %s\n", shape.name, time,
                        time / plainTime, peakMiB[name], peakMiB[name] - plainPeak,
                        accepted[name] ? "parsed" : "refused");
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // Freed memory stays with the process for the next parse, as in a program that has run a while: otherwise
    // whether a parse's large buffers come as fresh pages from the kernel (and fault them in) or from the heap
    // depends on what ran before, and the plain text's time alone moves several times over from run to run.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    registerAll();
    return runThenPrint(argc, argv, printAgainstPlain);
}
