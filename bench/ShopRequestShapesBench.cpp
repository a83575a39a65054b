// What a request costs the loopback shop server, by the shape of what it sends. Forms of 1 MiB: a signed form of one
// long text (plain) beside the shapes that pack the most fields into the bytes (empty fields, distinct names,
// separators alone, escapes, one long name) sent unsigned, and empty fields behind a signature taken from another
// request. Multipart uploads of 10 MiB: a signed picture (plain) beside tiny parts, unsigned and behind a taken
// signature, and one part whose headers fill the body. And a head of a hundred fields against a plain one. Each
// request goes whole over loopback to a server that checks signatures and keeps no records (as the demo shop runs),
// and its answer is read.
// Its own main prints, after the table, each shape's real time and the peak of the bytes allocated during one
// request (by the server's threads and the client) against its plain one's (goal: at most 2x the time and 3x the
// body's bytes more).
// Build with the release preset: build/release/bench/shop_request_shapes_bench.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/MedianTimes.h"
#include "bench/PeakAllocation.h"
#include "platform/testing/RequestSignature.h"
#include "platform/testing/ShopServer.h"

namespace {

constexpr std::size_t kFormBytes = testing::ShopServer::kDefaultBodyLimitBytes;
constexpr std::size_t kUploadBytes = 10 * 1024 * 1024;
constexpr const char* kUrlEncoded = "application/x-www-form-urlencoded";
constexpr const char* kBoundary = "kvr-bench-boundary";

struct Shape {
    const char* name;
    const char* plain; // the shape it is compared with
    std::string request;
    std::size_t bodyBytes;
};

std::string signatureOf(const std::map<std::string, std::string>& fields) {
    return *testing::RequestSignature::sign(fields, KELVORA_SIGNING_KEY_VALUE);
}

const std::map<std::string, std::string> kCommonFields = {
    {"access_token", "0"},
    {"device_id", "6F1C2A3B-4D5E-4F60-8172-93A4B5C6D7E8"},
    {"platform_name", "apple_0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9"},
};

// `unit` repeated after `head` while the whole, `tail` included, stays within `bytes`.
std::string filled(std::string head, const std::string& unit, std::size_t bytes, const std::string& tail = "") {
    head.reserve(bytes);
    while (head.size() + unit.size() + tail.size() <= bytes) head += unit;
    return head + tail;
}

std::string request(const std::string& path, const std::string& contentType, const std::string& body,
                    const std::string& fields = "") {
    return "POST /api/" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + contentType + "\r\n" + fields +
           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

std::string part(const std::string& name, const std::string& content, const std::string& extraHeaders = "") {
    return std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n" +
           extraHeaders + "\r\n" + content + "\r\n";
}

Shape form(const char* name, const std::string& body) {
    return {name, "form_plain", request("bench/form", kUrlEncoded, body), body.size()};
}

Shape upload(const char* name, const std::string& body) {
    const std::string type = std::string("multipart/form-data; boundary=") + kBoundary;
    return {name, "upload_plain", request("bench/upload", type, body), body.size()};
}

const std::vector<Shape>& shapes() {
    static const std::vector<Shape> all = [] {
        std::vector<Shape> made;
        const std::string captured = signatureOf(kCommonFields);

        // A signed form: the text, then its signature (twice the text's length in hex) within the bytes.
        auto fields = kCommonFields;
        fields["comment"] = std::string(kFormBytes / 3 - 1024, 'k');
        fields["secret_kvr"] = signatureOf(fields);
        std::string signedForm;
        for (const auto& [key, value] : fields) signedForm += (signedForm.empty() ? "" : "&") + key + "=" + value;
        made.push_back(form("form_plain", signedForm));
        made.push_back(form("form_plain_unsigned", "comment=" + std::string(kFormBytes - 8, 'k')));
        made.push_back(form("form_empty_fields", filled("", "a&", kFormBytes)));
        made.push_back(form("form_empty_values", filled("", "a=&", kFormBytes)));
        std::string names;
        for (std::size_t i = 0; names.size() + 16 < kFormBytes; ++i) names += "n" + std::to_string(i) + "=&";
        made.push_back(form("form_distinct_names", names));
        made.push_back(form("form_separators", std::string(kFormBytes, '&')));
        made.push_back(form("form_escapes", filled("comment=", "%E9%95%9C", kFormBytes)));
        made.push_back(form("form_long_name", std::string(kFormBytes - 1, 'n') + "="));
        made.push_back(form("form_taken_signature", filled("secret_kvr=" + captured, "&a", kFormBytes)));

        // A signed picture upload: the common fields and their signature, then one JPEG part.
        std::string picture;
        for (const auto& [key, value] : kCommonFields) picture += part(key, value);
        picture += part("secret_kvr", captured);
        picture = filled(picture + std::string("--") + kBoundary +
                             "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.jpg\"\r\n"
                             "Content-Type: image/jpeg\r\n\r\n\xFF\xD8",
                         "jpegdata", kUploadBytes - 64, std::string("\r\n--") + kBoundary + "--\r\n");
        made.push_back(upload("upload_plain", picture));
        const std::string tiny = std::string("\r\n--") + kBoundary + "\r\nA:\r\n\r\n";
        const std::string close = std::string("\r\n--") + kBoundary + "--\r\n";
        made.push_back(upload("upload_tiny_parts",
                              filled(std::string("--") + kBoundary + "\r\nA:\r\n\r\n", tiny, kUploadBytes, close)));
        made.push_back(upload("upload_taken_signature",
                              filled(part("secret_kvr", captured).substr(0, part("secret_kvr", captured).size() - 2),
                                     tiny, kUploadBytes, close)));
        made.push_back(upload("upload_long_part_headers",
                              filled(std::string("--") + kBoundary + "\r\n", "X-Part: header\r\n", kUploadBytes - 64,
                                     "\r\npart\r\n--" + std::string(kBoundary) + "--\r\n")));

        // Heads: a plain one, and one of a hundred short fields (the most a head may carry).
        std::string many;
        for (int i = 0; i < 96; ++i) many += "X-" + std::to_string(i) + ": 1\r\n";
        made.push_back({"head_plain", "head_plain", request("bench/form", kUrlEncoded, ""), 0});
        made.push_back({"head_many_fields", "head_plain", request("bench/form", kUrlEncoded, "", many), 0});
        return made;
    }();
    return all;
}

// Sends all of `bytes` on a new connection and reads the answer to its end: its status, 0 when there is none.
int exchange(int port, const std::string& bytes) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int status = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t count = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (count <= 0) break;
            sent += static_cast<std::size_t>(count);
        }
        char head[16] = {};
        std::size_t received = 0;
        char chunk[4096];
        for (ssize_t count; (count = ::recv(fd, chunk, sizeof chunk, 0)) > 0;) {
            for (ssize_t i = 0; i < count && received < sizeof head - 1; ++i) head[received++] = chunk[i];
        }
        if (received >= 12) status = std::atoi(head + 9);
    }
    ::close(fd);
    return status;
}

testing::ShopServer& server() {
    static testing::ShopServer* const running = [] {
        testing::ShopServer::Options options;
        options.keptRequests = 0;
        auto* made = new testing::ShopServer(options);
        made->replyJson("bench/form", {{"ok", true}});
        made->add({.path = "bench/upload",
                   .handler = [](const testing::RecordedRequest&) { return testing::ShopServer::envelope({{"ok", true}}); },
                   .bodyBytes = kUploadBytes});
        if (!made->start()) std::abort();
        return made;
    }();
    return *running;
}

std::map<std::string, double> peakMiB;
std::map<std::string, int> answered;

void BM_Request(benchmark::State& state, std::size_t shape) {
    const Shape& sent = shapes()[shape];
    const int port = server().port();
    for (auto _ : state) benchmark::DoNotOptimize(exchange(port, sent.request));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sent.request.size()));

    int status = 0;
    const double peak = peakMiBOf([&] { status = exchange(port, sent.request); });
    state.counters["peak_MiB"] = peak;
    state.counters["status"] = status;
    peakMiB[sent.name] = peak;
    answered[sent.name] = status;
}

void printAgainstPlain(const MedianTimes& times) {
    std::printf("\nEach shape against its plain one (real time; peak bytes allocated during one request)\n"
                "goal: at most 2x plain's time and plain's peak + 3x the body's bytes\n\n"
                "  %-26s %10s %8s %11s %12s %8s  %s\n",
                "shape", "time", "x plain", "peak", "+ plain", "x body", "status");
    for (const auto& shape : shapes()) {
        // Names as the library reports benchmarks timed in real time.
        const double time = times.seconds(std::string("BM_Request/") + shape.name + "/real_time");
        const double plainTime = times.seconds(std::string("BM_Request/") + shape.plain + "/real_time");
        if (time <= 0 || plainTime <= 0) continue;
        const double added = peakMiB[shape.name] - peakMiB[shape.plain];
        const double body = static_cast<double>(shape.bodyBytes) / (1024.0 * 1024.0);
        std::printf("  %-26s %7.2f ms %7.2fx %7.1f MiB %+8.1f MiB %7.2fx  %d\n", shape.name, time, time / plainTime,
                    peakMiB[shape.name], added, body > 0 ? peakMiB[shape.name] / body : 0.0, answered[shape.name]);
    }
}

} // namespace

int main(int argc, char** argv) {
    // Freed memory stays with the process, as in a server that has run a while, so that each request's time does
    // not depend on whether its buffers come as fresh pages.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    for (std::size_t shape = 0; shape < shapes().size(); ++shape) {
        const std::string name = std::string("BM_Request/") + shapes()[shape].name;
        benchmark::RegisterBenchmark(name.c_str(), BM_Request, shape)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    MedianTimes times(/*realTime=*/true);
    if (!times.run(argc, argv)) return 1;
    printAgainstPlain(times);
    benchmark::Shutdown();
    return 0;
}
