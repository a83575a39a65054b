// The log rule's promise, checked on plantings: a marker put anywhere in a reply, a text, a pair, a header, an XML
// element or an address reaches no log unless it stands under an allowed key as a plain value of that key's kind,
// where it must show. The expectation comes from the planting (LogMarkerPlanting.h), never from the rule's code.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/base/LogLine.h"
#include "platform/base/LogMasking.h"
#include "tests/platform/base/LogMarkerPlanting.h"

namespace {

using base::LogMasking;
using logplanting::kMarker;

bool holdsMarker(const std::string& logged) { return logged.find(kMarker) != std::string::npos; }

// Checks one log of a planting: hidden where it must be, shown where it must be.
void expectMarker(const std::string& logged, bool mustShow, bool sureToShow, const std::string& where) {
    if (!mustShow) {
        EXPECT_FALSE(holdsMarker(logged)) << where << "\n  logged: " << logged;
    } else if (sureToShow) {
        EXPECT_TRUE(holdsMarker(logged)) << where << "\n  logged: " << logged;
    }
}

TEST(LogMarkerPropertyTest, AMarkerShowsOnlyUnderAnAllowedKeyInItsShape) {
    std::size_t shownCount = 0;
    std::size_t hiddenCount = 0;
    for (std::uint32_t seed = 1; seed <= 700; ++seed) {
        logplanting::RandomChoices choices(seed);
        const bool json = choices.pick(3) != 0;
        const logplanting::Planted planted = json ? logplanting::plantJson(choices, 0, true)
                                                  : logplanting::plantText(choices, 0);
        (planted.mustShow ? shownCount : hiddenCount) += 1;
        const std::string where = "seed " + std::to_string(seed) + ": " + planted.form;
        SCOPED_TRACE(where);
        if (planted.isJson) {
            const std::string written = base::writeJson(planted.json);
            expectMarker(base::writeJson(LogMasking::masked(planted.json, planted.envelope)), planted.mustShow,
                         planted.sureToShow(0), where + " (masked)");
            expectMarker(LogMasking::cappedJson(planted.json, planted.envelope), planted.mustShow,
                         planted.sureToShow(0), where + " (cappedJson)");
            expectMarker(base::LogLine("reply").json(planted.json, planted.envelope).str(), planted.mustShow,
                         planted.sureToShow(0), where + " (a log line's JSON)");
            // The same JSON as a text of its own: no envelope there.
            expectMarker(LogMasking::text(written), planted.mustShow && !planted.envelope, planted.sureToShow(0),
                         where + " (its JSON text)");
            // Cut anywhere, it never shows more.
            if (!planted.mustShow) {
                for (std::size_t limit = 0; limit <= written.size(); limit += 1 + written.size() / 40) {
                    expectMarker(LogMasking::cappedJson(planted.json, planted.envelope, limit), false, true,
                                 where + " (cut at " + std::to_string(limit) + ")");
                    expectMarker(LogMasking::text(written, limit), false, true,
                                 where + " (its text cut at " + std::to_string(limit) + ")");
                }
            }
        } else {
            expectMarker(LogMasking::text(planted.text), planted.mustShow, planted.sureToShow(0), where + " (text)");
            expectMarker(LogMasking::text(planted.text, std::numeric_limits<std::size_t>::max()), planted.mustShow,
                         planted.sureToShow(0), where + " (text, uncut)");
            expectMarker(base::LogLine("failed:").text(planted.text).str(), planted.mustShow, planted.sureToShow(0),
                         where + " (a log line's text)");
            expectMarker(LogMasking::value("title", planted.text), planted.mustShow, planted.sureToShow(1),
                         where + " (under a text key)");
            expectMarker(LogMasking::value("remark", planted.text), false, true, where + " (under another key)");
            if (!planted.mustShow) {
                for (std::size_t limit = 0; limit <= planted.text.size(); ++limit) {
                    expectMarker(LogMasking::text(planted.text, limit), false, true,
                                 where + " (cut at " + std::to_string(limit) + ")");
                }
            }
        }
    }
    // The plantings reach both sides of the rule.
    EXPECT_GT(shownCount, 70u);
    EXPECT_GT(hiddenCount, 280u);
}

// A value under a key of its own (a field of a line the app writes).
TEST(LogMarkerPropertyTest, AFieldShowsTheMarkerOnlyUnderAnAllowedKey) {
    const std::string marker(kMarker);
    auto check = [&](const logplanting::PlantingKey& key) {
        SCOPED_TRACE(key.key);
        expectMarker(LogMasking::value(key.key, marker), key.shows, true, "value()");
        expectMarker(base::LogLine("sent").field(key.key, marker).str(), key.shows, true, "a log line's field");
        expectMarker(LogMasking::value(key.key, "x " + marker + " y"), key.shows && key.text, true,
                     "value() of words");
    };
    for (const auto& key : logplanting::kShowingKeys) check(key);
    for (const auto& key : logplanting::kMisfitKeys) check(key);
    for (const auto& key : logplanting::kHiddenKeys) check(key);
    for (const auto& key : logplanting::kLookAlikeKeys) check(key);
}

} // namespace
