/*
 * Keeps the app key and a count of syncs in one static State and reports starts and syncs to the
 * event log, with startWithAppKey needed before a sync counts.
 */
#include "platform/sdk/hotpatch/HotPatch.h"

#include <nlohmann/json.hpp>

#include "platform/sdk/EventLog.h"

namespace sdk::hotpatch {

namespace {

struct State {
    std::optional<std::string> appKey;
    int syncs = 0;
};

State& state() {
    static State instance;
    return instance;
}

} // namespace

void HotPatch::startWithAppKey(const std::string& appKey) {
    EventLog::shared().record("hotpatch", "startWithAppKey", {{"appKey", appKey}});
    state().appKey = appKey;
}

void HotPatch::sync() {
    const bool started = state().appKey.has_value();
    EventLog::shared().record("hotpatch", "sync", {{"started", started}, {"patchesApplied", 0}});
    // A sync before the start still reaches the log, with "started" false, but leaves the count
    // alone.
    if (started) ++state().syncs;
}

bool HotPatch::isStarted() {
    return state().appKey.has_value();
}

std::optional<std::string> HotPatch::appKey() {
    return state().appKey;
}

int HotPatch::syncCount() {
    return state().syncs;
}

void HotPatch::resetForTesting() {
    state() = State{};
}

} // namespace sdk::hotpatch
