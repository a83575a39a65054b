// What bounding the chat service's stream costs (sdk::im::StreamScanner with the app's bounds: 800 KiB and 32 levels
// a stanza, 16 KiB a tag), on 8 MiB of stanzas as a service writes them and in the shapes that make a reader of XML
// work hardest: the smallest elements, nesting at the bound, quotes of both kinds with '>' and "/>" inside them,
// comments full of dashes, CDATA sections full of brackets, many attributes, entity references, whitespace between
// stanzas. Every stanza stays within the bounds, so each shape is read to its end. Its own main prints, after the
// table, each shape's time against the plain stream's (goal: at most 2x).
// Build with the release preset: build/release/bench/chat_stream_bench.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/MedianTimes.h"
#include "platform/sdk/im/StreamScanner.h"
#include "platform/sdk/im/XmppStanzas.h"

namespace {

using sdk::im::StreamScanner;

constexpr std::size_t kStreamBytes = 8 * 1024 * 1024;
constexpr StreamScanner::Limits kLimits{sdk::im::XmppStanzas::kMaxStanzaBytes, sdk::im::XmppStanzas::kMaxStanzaDepth,
                                        sdk::im::XmppStanzas::kMaxMarkupBytes};
// What fills a tag or comment to near the bound of markup.
constexpr std::size_t kMarkupFill = sdk::im::XmppStanzas::kMaxMarkupBytes - 64;

std::string repeat(const std::string& unit, std::size_t bytes) {
    std::string text;
    text.reserve(bytes + unit.size());
    while (text.size() < bytes) text += unit;
    return text;
}

struct Shape {
    const char* name;
    std::string stanza; // repeated up to the stream's size
};

const std::vector<Shape>& shapes() {
    static const std::vector<Shape> all = {
        {"plain", "<message type='chat' from='bob@kelvora.test/phone' to='alice@kelvora.test/kelvora' id='m1'><body>" +
                      repeat("您好，这副镜框有货吗？Kelvora order 3004 ready. ", 2048) +
                      "</body><markable xmlns='urn:xmpp:chat-markers:0'/></message>"},
        {"tiny_elements", "<a/>"},
        {"nested_at_the_bound", repeat("<a>", 3 * 32) + repeat("</a>", 4 * 32)},
        {"quotes", "<m" + repeat(" a='\">/>' b=\"'>/>\"", kMarkupFill) + "/>"},
        {"comment_dashes", "<m><!--" + repeat("- -> ", kMarkupFill) + "--></m>"},
        {"cdata_brackets", "<m><![CDATA[" + repeat("] ]> ", 64 * 1024) + "]]></m>"},
        {"attributes", "<m" + repeat(" a='x'", kMarkupFill) + "/>"},
        {"entities", "<m>" + repeat("&amp;&#x5b57;", 32 * 1024) + "</m>"},
        {"whitespace", repeat(" ", 64 * 1024) + "<a/>"},
    };
    return all;
}

const std::string& streamOf(std::size_t shape) {
    static std::vector<std::string> streams(shapes().size());
    auto& stream = streams[shape];
    if (stream.empty()) {
        const auto& stanza = shapes()[shape].stanza;
        if (stanza.size() > kLimits.maxItemBytes) std::abort();
        stream = "<?xml version='1.0'?><stream:stream xmlns='jabber:client'>";
        stream.reserve(kStreamBytes + stanza.size());
        while (stream.size() < kStreamBytes) stream += stanza;
    }
    return stream;
}

void BM_Scan(benchmark::State& state, std::size_t shape) {
    const std::string& stream = streamOf(shape);
    for (auto _ : state) {
        StreamScanner scanner(kLimits);
        std::string_view rest = stream;
        while (!rest.empty()) {
            rest.remove_prefix(scanner.feed(rest));
            if (scanner.failed()) {
                state.SkipWithError("the stream failed its bounds");
                return;
            }
        }
        benchmark::DoNotOptimize(scanner.elementsCompleted());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}

void printRatios(const MedianTimes& times) {
    std::printf("\nEach shape against the plain stream (processor time for 8 MiB; goal <= 2x)\n");
    const double plain = times.seconds("BM_Scan/plain");
    for (const auto& shape : shapes()) {
        const double time = times.seconds(std::string("BM_Scan/") + shape.name);
        if (plain > 0 && time > 0) std::printf("  %-22s %9.3f ms %5.2fx\n", shape.name, time, time / plain);
    }
}

} // namespace

int main(int argc, char** argv) {
    for (std::size_t shape = 0; shape < shapes().size(); ++shape) {
        const std::string name = std::string("BM_Scan/") + shapes()[shape].name;
        benchmark::RegisterBenchmark(name.c_str(), BM_Scan, shape)->Unit(benchmark::kMillisecond);
    }
    return runThenPrint(argc, argv, printRatios);
}
