// Arbitrary bytes through every reader of the log rule (a free text cut anywhere or not, an address, a value under a
// key of each kind, a log line, JSON parsed from the bytes masked whole and cut), which must give a text and never
// crash; then the rule's promise, on a marker planted as the bytes choose (LogMarkerPlanting.h): it reaches no log
// unless it stands under an allowed key as a plain value of that key's kind. A marker shown where it must not be
// aborts.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/base/LogLine.h"
#include "platform/base/LogMasking.h"
#include "tests/platform/base/LogMarkerPlanting.h"

namespace {

using base::LogMasking;

constexpr std::size_t kWhole = std::numeric_limits<std::size_t>::max();

void mustNotShow(const std::string& logged, const logplanting::Planted& planted, const char* where) {
    if (logged.find(logplanting::kMarker) == std::string::npos) return;
    std::fprintf(stderr, "the marker shows in %s\n  planted: %s\n  logged: %s\n", where, planted.form.c_str(),
                 logged.c_str());
    std::abort();
}

void mustShow(const std::string& logged, const logplanting::Planted& planted, std::size_t rereads,
              const char* where) {
    if (!planted.sureToShow(rereads) || logged.find(logplanting::kMarker) != std::string::npos) return;
    std::fprintf(stderr, "the marker is hidden in %s\n  planted: %s\n  logged: %s\n", where, planted.form.c_str(),
                 logged.c_str());
    std::abort();
}

// `rereads`: how many times the text is read again before the planting is reached.
void check(const std::string& logged, bool shows, const logplanting::Planted& planted, const char* where,
           std::size_t rereads = 0) {
    if (shows) {
        mustShow(logged, planted, rereads, where);
    } else {
        mustNotShow(logged, planted, where);
    }
}

void readAnyhow(std::string_view bytes) {
    (void)LogMasking::text(bytes, kWhole);
    (void)LogMasking::text(bytes, bytes.size() / 2);
    (void)LogMasking::text(bytes);
    (void)LogMasking::address(bytes);
    for (const char* key : {"title", "order_id", "price", "count", "status", "create_time", "mobile", "image_url",
                            "data", "token"}) {
        (void)LogMasking::value(key, bytes);
    }
    (void)base::LogLine("reply").field("title", bytes).address(bytes).text(bytes).str();
    const auto json = base::parseJson(bytes);
    if (!json) return;
    const std::size_t whole = base::writeJson(*json).size();
    for (const bool envelope : {false, true}) {
        (void)base::writeJson(LogMasking::masked(*json, envelope));
        std::size_t leftOut = 1;
        (void)LogMasking::cappedJson(*json, envelope, whole, &leftOut);
        if (leftOut != 0) {
            std::fprintf(stderr, "a value within its limit was cut\n");
            std::abort();
        }
        (void)LogMasking::cappedJson(*json, envelope, whole / 2, &leftOut);
        if (leftOut > whole || leftOut == 0) {
            std::fprintf(stderr, "a cut value left out %zu of its %zu bytes\n", leftOut, whole);
            std::abort();
        }
    }
}

void plantAndCheck(std::string_view bytes) {
    logplanting::ByteChoices choices(bytes);
    const bool json = choices.pick(3) != 0;
    const logplanting::Planted planted =
        json ? logplanting::plantJson(choices, 0, true) : logplanting::plantText(choices, 0);
    if (planted.isJson) {
        const std::string written = base::writeJson(planted.json);
        check(base::writeJson(LogMasking::masked(planted.json, planted.envelope)), planted.mustShow, planted,
              "masked()");
        check(LogMasking::cappedJson(planted.json, planted.envelope), planted.mustShow, planted, "cappedJson()");
        check(base::LogLine("reply").json(planted.json, planted.envelope).str(), planted.mustShow, planted,
              "a log line's JSON");
        check(LogMasking::text(written), planted.mustShow && !planted.envelope, planted, "text() of its JSON");
        if (!planted.mustShow) {
            const std::size_t limit = choices.pick(written.size() + 1);
            mustNotShow(LogMasking::cappedJson(planted.json, planted.envelope, limit), planted, "cappedJson() cut");
            mustNotShow(LogMasking::text(written, limit), planted, "text() of its JSON cut");
        }
        return;
    }
    check(LogMasking::text(planted.text, kWhole), planted.mustShow, planted, "text()");
    check(base::LogLine("failed:").text(planted.text).str(), planted.mustShow, planted, "a log line's text");
    check(LogMasking::value("title", planted.text), planted.mustShow, planted, "value() under a text key", 1);
    mustNotShow(LogMasking::value("remark", planted.text), planted, "value() under another key");
    if (!planted.mustShow) {
        mustNotShow(LogMasking::text(planted.text, choices.pick(planted.text.size() + 1)), planted, "text() cut");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    readAnyhow(bytes);
    plantAndCheck(bytes);
    return 0;
}
