/*
 * Pairs the begin and end calls of each page into timed page views. beginLogPageView queues the
 * current clock time under the page name; endLogPageView takes the oldest time from that queue and
 * files a finished view whose duration is the difference. The data lives in one static State, and
 * the public methods hold its mutex while they touch it. Start, version, begin and end calls also
 * go to the event log, outside that lock.
 */
#include "platform/sdk/analytics/Analytics.h"

#include <deque>
#include <nlohmann/json.hpp>

#include "platform/base/Clock.h"
#include "platform/sdk/EventLog.h"

namespace sdk::analytics {

namespace {

struct State {
    std::mutex mutex;
    std::optional<std::string> appKey;
    std::optional<std::string> appVersion;
    std::map<std::string, std::deque<double>> openViews; // page → begin times, oldest first
    std::vector<Analytics::PageView> finished;
};

State& state() {
    static State instance;
    return instance;
}

void record(EventLog::Name operation, base::Json arguments) {
    EventLog::shared().record("analytics", operation, std::move(arguments));
}

} // namespace

void Analytics::startWithAppKey(const std::string& appKey) {
    record("startWithAppKey", {{"appKey", appKey}});
    std::lock_guard lock(state().mutex);
    state().appKey = appKey;
}

void Analytics::setAppVersion(const std::string& version) {
    record("setAppVersion", {{"version", version}});
    std::lock_guard lock(state().mutex);
    state().appVersion = version;
}

void Analytics::beginLogPageView(const std::string& pageName) {
    record("beginLogPageView", {{"pageName", pageName}});
    std::lock_guard lock(state().mutex);
    state().openViews[pageName].push_back(base::Clock::current().now());
}

void Analytics::endLogPageView(const std::string& pageName) {
    // One clock reading serves both the stored view and the logged duration, so the two agree.
    // With begins at 10 and 14, an end at 20 gives 10 seconds and a second end at 21 gives 7.
    const double now = base::Clock::current().now();
    std::optional<double> beganAt;
    {
        std::lock_guard lock(state().mutex);
        auto it = state().openViews.find(pageName);
        if (it != state().openViews.end() && !it->second.empty()) {
            beganAt = it->second.front();
            it->second.pop_front();
            // A page's entry goes with its last open view, so openPageViews does not list pages
            // with a count of zero.
            if (it->second.empty()) state().openViews.erase(it);
            state().finished.push_back({pageName, *beganAt, now - *beganAt});
        }
    }
    base::Json arguments = {{"pageName", pageName}};
    if (beganAt) {
        arguments["duration"] = now - *beganAt;
    } else {
        arguments["unmatched"] = true;
    }
    record("endLogPageView", std::move(arguments));
}

bool Analytics::isStarted() {
    std::lock_guard lock(state().mutex);
    return state().appKey.has_value();
}

std::optional<std::string> Analytics::appKey() {
    std::lock_guard lock(state().mutex);
    return state().appKey;
}

std::optional<std::string> Analytics::appVersion() {
    std::lock_guard lock(state().mutex);
    return state().appVersion;
}

std::map<std::string, int> Analytics::openPageViews() {
    std::lock_guard lock(state().mutex);
    std::map<std::string, int> open;
    for (const auto& [page, begins] : state().openViews) open[page] = static_cast<int>(begins.size());
    return open;
}

std::vector<Analytics::PageView> Analytics::finishedPageViews() {
    std::lock_guard lock(state().mutex);
    return state().finished;
}

void Analytics::resetForTesting() {
    std::lock_guard lock(state().mutex);
    state().appKey.reset();
    state().appVersion.reset();
    state().openViews.clear();
    state().finished.clear();
}

} // namespace sdk::analytics
