// What a stanza costs the app's chat thread per byte, by its shape. A chat service of the program's own
// (testing::ScriptedChatServer) signs the app's client in (sdk::im::XmppTransport: the relay, then libstrophe) and
// sends a shape, each at its own size, again and again up to about the byte bound (800 KiB), then a small message:
// the shapes that make the XML library work hardest (children, attributes whose names share one bucket of its hash,
// pieces of text: newlines, references, comments and CDATA sections between them; namespaces; long markup), those
// that stop at a bound of the library's work without padding to its byte bound; and beside each, a plain message of
// its size (a body of text), sent as many times. A shape
// is delivered (the message after it arrives) or refused (the connection ends; the client comes back after its pause,
// on the program's own clock). What is timed is the processor time of the client's connection thread from the moment
// the service may send until the message after the shape arrived or the connection ended.
// Its own main prints, after the table, each shape's time per MB against its plain twin's and what became of it
// (goal: at most 2x, or refused at once).
// Build with the release preset: build/release/bench/chat_stanza_shapes_bench.

#include <pthread.h>
#include <time.h>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "bench/MedianTimes.h"
#include "platform/base/Clock.h"
#include "platform/sdk/EventLog.h"
#include "platform/sdk/im/StreamParseCheck.h"
#include "platform/sdk/im/XmppStanzas.h"
#include "platform/sdk/im/XmppTransport.h"
#include "platform/testing/ScriptedChatServer.h"

namespace {

using sdk::im::XmppStanzas;
using Connection = testing::ScriptedChatServer::Connection;

constexpr std::size_t kBound = XmppStanzas::kMaxStanzaBytes;
const std::string kOpening =
    "<message type='chat' from='bob@kelvora.test/phone' to='alice@kelvora.test/kelvora' id='shape'>";
const std::string kClosing = "</message>";

// `unit` repeated while `head`, the units and `tail` stay within the bound.
std::string filled(const std::string& head, const std::string& unit, const std::string& tail,
                   std::size_t bytes = kBound) {
    std::string stanza = head;
    stanza.reserve(bytes);
    while (stanza.size() + unit.size() + tail.size() <= bytes) stanza += unit;
    return stanza + tail;
}

// A message whose body holds `unit` repeated up to the bound after `before`.
std::string bodyOf(const std::string& before, const std::string& unit) {
    return filled(kOpening + before + "<body>", unit, "</body>" + kClosing);
}

std::string repeated(const std::string& unit, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += unit;
    return text;
}

// Attribute names that libstrophe's eight-bucket hash (an XOR of the name's bytes, shifted by 0, 8, 16 and 24 bits in
// turn) puts in one bucket: every fourth byte, the only ones that reach the bucket's three bits, is 'a'; the three
// after each spell the index in the 65 characters a name may hold. A prefix of `prefixBytes` more a's lengthens them.
std::string oneBucketName(std::size_t index, std::size_t prefixBytes = 0) {
    static constexpr std::string_view kNameCharacters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-";
    std::string name(prefixBytes, 'a');
    do {
        name += 'a';
        for (int i = 0; i < 3; ++i) {
            name += kNameCharacters[index % kNameCharacters.size()];
            index /= kNameCharacters.size();
        }
    } while (index > 0);
    return name;
}

std::string oneBucketAttributes(std::size_t count, const std::string& value, std::size_t prefixBytes = 0) {
    std::string attributes;
    for (std::size_t i = 0; i < count; ++i) attributes += " " + oneBucketName(i, prefixBytes) + "='" + value + "'";
    return attributes;
}

struct Shape {
    const char* name;
    std::string stanza;
};

constexpr std::size_t kElements = XmppStanzas::kMaxStanzaElements;
constexpr std::size_t kAttributes = XmppStanzas::kMaxElementAttributes;
constexpr std::size_t kMarkup = XmppStanzas::kMaxMarkupBytes;
// Elements a message may hold beside itself and its body.
constexpr std::size_t kChildren = kElements - 2;

// A message of `bytes` bytes whose body is plain text: what a shape of that size is held against.
std::string plainOfSize(std::size_t bytes) {
    return filled(kOpening + "<body>", "您好，这副镜框有货吗？Kelvora order 3004 ready, see you at the shop. ",
                  "</body>" + kClosing, bytes);
}

// Whether the relay's parse check, as the program sets it, takes `stanza`.
bool checkTakes(const std::string& stanza) {
    sdk::im::StreamParseCheck check({XmppStanzas::kMaxStanzaElements, XmppStanzas::kMaxElementAttributes,
                                     XmppStanzas::kMaxStanzaTextPieces, XmppStanzas::kMaxStanzaTextWork,
                                     XmppStanzas::kMaxNamespaceBytes, XmppStanzas::kMaxParserGrowth,
                                     XmppStanzas::kFreeStanzaStructure, XmppStanzas::kStanzaStructurePerByte});
    return check.feed("<stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams'>") &&
           check.feed(stanza);
}

// `inner`, then a body of plain text just long enough for the structure's bound to take the stanza: the densest
// stanza of that structure the app takes.
std::string atStructureBound(const std::string& inner) {
    const auto stanzaWith = [&](std::size_t text) {
        return filled(kOpening + inner + "<body>", "plain text ", "</body>" + kClosing,
                      kOpening.size() + inner.size() + text + 24);
    };
    std::size_t low = 0;
    std::size_t high = kBound - kOpening.size() - inner.size() - 64;
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (checkTakes(stanzaWith(middle))) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return stanzaWith(low);
}

// `count` units, then a short body: the shape at its own size.
std::string counted(const std::string& unit, std::size_t count) {
    return kOpening + repeated(unit, count) + "<body>x</body>" + kClosing;
}

// A tag of the markup bound: one attribute whose value repeats `unit`.
std::string longTag(const std::string& unit) {
    const std::string opening = "<a v='";
    return filled(opening, unit, "'/>", kMarkup);
}

const std::vector<Shape>& shapes() {
    static const std::vector<Shape> all = [] {
        std::vector<Shape> list;
        const auto add = [&list](const char* name, std::string stanza) {
            if (stanza.size() > kBound) std::abort();
            list.push_back({name, std::move(stanza)});
        };
        add("plain", plainOfSize(32 * 1024));
        // Children: the library walks a parent's list of children to add one.
        add("empty_children", filled(kOpening, "<a/>", kClosing));
        add("children_at_bound", counted("<a/>", kChildren));
        add("children_with_text_at_bound", counted("<a>x</a> ", kChildren));
        add("nested_at_bound", counted(repeated("<a>", 31) + repeated("</a>", 31), kChildren / 31));
        // Attributes: kept in a hash of eight buckets keyed by an XOR of the name's bytes.
        add("attributes_one_bucket", [] {
            std::string stanza = kOpening + "<a";
            for (std::size_t i = 0; stanza.size() + 16 < kBound; ++i) stanza += " " + oneBucketName(i) + "=''";
            return stanza + "/>" + kClosing;
        }());
        add("attributes_one_bucket_at_bound",
            counted("<a" + oneBucketAttributes(kAttributes, "") + "/>", kChildren));
        add("nested_attributes_one_bucket_at_bound", [] {
            const std::size_t levels = XmppStanzas::kMaxStanzaDepth - 2;
            const std::string nest = repeated("<a" + oneBucketAttributes(kAttributes, "") + ">", levels) +
                                     repeated("</a>", levels);
            return counted(nest, kChildren / levels);
        }());
        add("attribute_names_long_one_bucket_at_bound",
            filled(kOpening,
                   "<a" + oneBucketAttributes(kAttributes, "", kMarkup / kAttributes - 16) + "/>",
                   kClosing));
        add("namespace_declarations_at_bound", counted("<a" + [] {
            std::string declarations;
            for (std::size_t i = 0; i < kAttributes; ++i) declarations += " xmlns:p" + std::to_string(i) + "='urn:x'";
            return declarations;
        }() + "/>", kChildren));
        // Namespaces: a declaration's name is copied into every element and attribute in its scope.
        add("long_namespace_in_scope",
            filled("<message type='chat' xmlns='urn:" + std::string(kBound / 2, 'u') + "'>", "<a/>", kClosing));
        add("namespaces_at_bound_in_scope", [] {
            const std::string space = "urn:" + std::string(XmppStanzas::kMaxNamespaceBytes - 4, 'u');
            std::string prefixed;
            for (std::size_t i = 0; i + 1 < kAttributes; ++i) prefixed += " p:a" + std::to_string(i) + "=''";
            return counted("<x xmlns='" + space + "' xmlns:p='" + space + "'>" +
                               repeated("<a" + prefixed + "/>", kChildren - 1) + "</x>",
                           1);
        }());
        // Markup: the library's parser reads a tag or comment again from its start with every read.
        add("one_long_attribute_value", filled(kOpening + "<a v='", "x", "'/>" + kClosing));
        add("tags_at_markup_bound", filled(kOpening, longTag("x"), kClosing));
        add("entity_values_at_markup_bound", filled(kOpening, longTag("&amp;"), kClosing));
        add("long_element_name", [] {
            const std::string name(kBound / 2 - kOpening.size() - 16, 'n');
            return kOpening + "<" + name + "></" + name + ">" + kClosing;
        }());
        add("long_comment", filled(kOpening + "<!--", "x", "-->" + kClosing));
        add("comments_at_markup_bound", filled(kOpening, filled("<!--", "x", "-->", kMarkup), kClosing));
        // Pieces of text: each is appended to the element's text so far by a walk over all of it.
        add("newlines", bodyOf("", "\n"));
        add("crlf", bodyOf("", "\r\n"));
        add("entity_references", bodyOf("", "&amp;"));
        add("quote_references", bodyOf("", "&quot;"));
        add("character_references", bodyOf("", "&#x5b57;"));
        add("comments_between_text", bodyOf("", "x<!---->"));
        add("cdata_sections", bodyOf("", "<![CDATA[x]]>"));
        add("cdata_brackets", filled(kOpening + "<body><![CDATA[", "]x", "]]></body>" + kClosing));
        add("pieces_at_bound", [] {
            const std::size_t perElement = XmppStanzas::kMaxStanzaTextPieces / kChildren + 1;
            return counted("<p>" + std::string(perElement, '\n') + "</p>",
                                    XmppStanzas::kMaxStanzaTextPieces / perElement - 1);
        }());
        add("references_at_bound", [] {
            const std::size_t perElement = XmppStanzas::kMaxStanzaTextPieces / kChildren + 1;
            return counted("<p>" + repeated("&amp;", perElement) + "</p>",
                                    XmppStanzas::kMaxStanzaTextPieces / perElement - 1);
        }());
        add("long_text_then_newlines_at_bound", [] {
            // The text, then as many line breaks as the bytes walked allow: each walks the whole text.
            const std::size_t text = kBound - 64 * 1024;
            const std::size_t breaks = XmppStanzas::kMaxStanzaTextWork / (text + 32 * 1024);
            return kOpening + "<body>" + std::string(text, 'x') + std::string(breaks, '\n') + "</body>" + kClosing;
        }());
        add("comments_between_children", filled(kOpening + "<a/>", "<!-- -->", "<a/>" + kClosing));
        // The densest the structure's bound takes: each of the packed shapes above, with as much plain text as the
        // bound asks for.
        add("children_at_structure_bound", atStructureBound(repeated("<a/>", kChildren)));
        add("children_with_text_at_structure_bound", atStructureBound(repeated("<a>x</a> ", kChildren)));
        add("nested_at_structure_bound",
            atStructureBound(repeated(repeated("<a>", 31) + repeated("</a>", 31), kChildren / 31)));
        add("attributes_one_bucket_at_structure_bound",
            atStructureBound(repeated("<a" + oneBucketAttributes(kAttributes, "") + "/>", kChildren)));
        add("namespace_declarations_at_structure_bound", atStructureBound(repeated("<a" + [] {
            std::string declarations;
            for (std::size_t i = 0; i < kAttributes; ++i) declarations += " xmlns:p" + std::to_string(i) + "='urn:x'";
            return declarations;
        }() + "/>", kChildren)));
        add("namespaces_in_scope_at_structure_bound", [] {
            const std::string space = "urn:" + std::string(XmppStanzas::kMaxNamespaceBytes - 4, 'u');
            std::string prefixed;
            for (std::size_t i = 0; i + 1 < kAttributes; ++i) prefixed += " p:a" + std::to_string(i) + "=''";
            return atStructureBound("<x xmlns='" + space + "' xmlns:p='" + space + "'>" +
                                    repeated("<a" + prefixed + "/>", kChildren - 1) + "</x>");
        }());
        add("pieces_at_structure_bound", [] {
            const std::size_t perElement = XmppStanzas::kMaxStanzaTextPieces / kChildren + 1;
            return atStructureBound(repeated("<p>" + std::string(perElement, '\n') + "</p>",
                                             XmppStanzas::kMaxStanzaTextPieces / perElement - 1));
        }());
        return list;
    }();
    return all;
}

// The app's client signed in to the program's own chat service, which sends what it is given.
class Harness {
public:
    struct Outcome {
        double seconds = 0; // processor time of the client's connection thread
        bool delivered = false;
        std::string refusal;
    };

    Harness()
        : clock_(std::make_shared<base::ManualClock>()),
          server_({[this](Connection& connection) { serve(connection); }}) {
        sdk::EventLog::shared().setWritesFile(false);
        transport_ = std::make_unique<sdk::im::XmppTransport>(server_.settings(), clock_);
        sdk::im::Transport::Events events;
        // The transport's thread may still deliver while the harness ends: it calls the transport it came from
        // (alive until its thread is joined), never the harness's pointer, which is cleared first.
        events.received = [this, transport = transport_.get()](std::vector<sdk::im::Received> items) {
            {
                std::lock_guard lock(mutex_);
                for (const auto& item : items) {
                    if (item.message.messageId == expected_) arrived_ = true;
                }
            }
            changed_.notify_all();
            if (!items.empty()) transport->handled(items.back().receipt);
        };
        events.connectionChanged = [this](bool connected) {
            std::lock_guard lock(mutex_);
            online_ = connected;
            if (!connected) ++lost_;
            changed_.notify_all();
        };
        transport_->setEvents(std::move(events));
        transport_->login("alice", "pw", [this](std::optional<std::string>, std::optional<sdk::im::Error> error) {
            std::lock_guard lock(mutex_);
            pthread_getcpuclockid(pthread_self(), &threadClock_);
            online_ = !error;
            changed_.notify_all();
        });
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::seconds(30), [this] { return online_; })) std::abort();
    }

    ~Harness() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        transport_.reset();
    }

    // `stanza`, `copies` times, then the message that marks the end.
    Outcome send(const std::string& stanza, std::size_t copies) {
        const std::string marker = "after-" + std::to_string(++sent_);
        std::unique_lock lock(mutex_);
        const int lostBefore = lost_;
        expected_ = marker;
        arrived_ = false;
        const double start = threadSeconds();
        job_ = repeated(stanza, copies) + "<message type='chat' from='bob@kelvora.test/phone' to='alice@kelvora.test/kelvora' id='" +
               marker + "'><body>after</body></message>";
        jobPending_ = true;
        changed_.notify_all();
        if (!changed_.wait_for(lock, std::chrono::minutes(10), [&] { return arrived_ || lost_ > lostBefore; })) {
            std::abort();
        }
        Outcome outcome;
        outcome.seconds = threadSeconds() - start;
        outcome.delivered = arrived_;
        if (!outcome.delivered) {
            const auto refusals = sdk::EventLog::shared().entriesFor("im", "xmppConnectionRefused");
            outcome.refusal = refusals.empty() ? "(no refusal: the connection ended)"
                                               : refusals.back().args().value("reason", std::string("?"));
            // Back after the client's pause.
            while (!online_) {
                lock.unlock();
                clock_->advance(1);
                lock.lock();
                changed_.wait_for(lock, std::chrono::milliseconds(50), [this] { return online_; });
            }
        }
        return outcome;
    }

private:
    double threadSeconds() const {
        timespec now{};
        clock_gettime(threadClock_, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    }

    // Each connection: signed in, then what the program gives it, until the client leaves.
    void serve(Connection& connection) {
        if (!connection.signIn()) return;
        for (;;) {
            const bool given = connection.serveUntil([this] {
                std::lock_guard lock(mutex_);
                return jobPending_ || stopping_;
            });
            if (!given) return;
            std::string job;
            {
                std::lock_guard lock(mutex_);
                if (stopping_) return;
                job = std::move(job_);
                jobPending_ = false;
            }
            if (!connection.send(job)) return;
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::string job_;
    bool jobPending_ = false;
    bool stopping_ = false;
    std::string expected_;
    bool arrived_ = false;
    bool online_ = false;
    int lost_ = 0;
    int sent_ = 0;
    clockid_t threadClock_{};
    std::shared_ptr<base::ManualClock> clock_;
    testing::ScriptedChatServer server_;
    std::unique_ptr<sdk::im::XmppTransport> transport_;
};

Harness& harness() {
    static Harness instance;
    return instance;
}

std::map<std::string, std::string> outcomes; // by shape: delivered, or the refusal's reason

// Copies of a shape sent in one go: about the byte bound's worth.
std::size_t copiesOf(const Shape& shape) {
    return std::max<std::size_t>(1, kBound / shape.stanza.size());
}

// The shape, or (`twin`) a plain message of its size, as many times.
void BM_Stanza(benchmark::State& state, std::size_t shape, bool twin) {
    const std::string stanza = twin ? plainOfSize(shapes()[shape].stanza.size()) : shapes()[shape].stanza;
    const std::size_t copies = copiesOf(shapes()[shape]);
    for (auto _ : state) {
        const auto outcome = harness().send(stanza, copies);
        state.SetIterationTime(outcome.seconds);
        if (!twin) outcomes[shapes()[shape].name] = outcome.delivered ? "delivered" : "refused: " + outcome.refusal;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stanza.size() * copies));
}

constexpr int kSendsPerRun = 3;

// The name the benchmark library gives a shape's runs.
std::string runName(const Shape& shape, bool twin) {
    return std::string(twin ? "BM_PlainOfItsSize/" : "BM_Stanza/") + shape.name + "/iterations:" +
           std::to_string(kSendsPerRun) + "/manual_time";
}

// Processor time (ms, the benchmarks' unit) per MB of what was sent.
double perMB(const MedianTimes& times, const Shape& shape, bool twin) {
    const double bytes = static_cast<double>(shape.stanza.size() * copiesOf(shape));
    return times.seconds(runName(shape, twin)) / (bytes / (1024.0 * 1024.0));
}

void printRatios(const MedianTimes& times) {
    std::printf("\nEach shape at its own size, sent again and again up to about %zu bytes, against a plain message of "
                "its size sent as often (processor time of the chat thread per MB; goal <= 2x, or refused at once)\n",
                kBound);
    std::printf("  %-40s %8s  %10s %10s %7s\n", "shape", "bytes", "ms/MB", "plain", "ratio");
    for (const auto& shape : shapes()) {
        const double time = perMB(times, shape, false);
        const double plain = perMB(times, shape, true);
        if (plain > 0 && time > 0) {
            std::printf("  %-40s %8zu  %10.2f %10.2f %6.2fx  %s\n", shape.name, shape.stanza.size(), time, plain,
                        time / plain, outcomes[shape.name].c_str());
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    for (std::size_t shape = 0; shape < shapes().size(); ++shape) {
        for (const bool twin : {false, true}) {
            const std::string name = std::string(twin ? "BM_PlainOfItsSize/" : "BM_Stanza/") + shapes()[shape].name;
            benchmark::RegisterBenchmark(name.c_str(), BM_Stanza, shape, twin)
                ->UseManualTime()
                ->Iterations(kSendsPerRun)
                ->Unit(benchmark::kMillisecond);
        }
    }
    MedianTimes times(true);
    if (!times.run(argc, argv)) return 1;
    printRatios(times);
    benchmark::Shutdown();
    return 0;
}
