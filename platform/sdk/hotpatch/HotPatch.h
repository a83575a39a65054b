#pragma once

#include <optional>
#include <string>

namespace sdk::hotpatch {

// Stand-in for the hot-patch service client: started with the application key, then asked to sync its patches.
// No scripts exist for this app, so a sync finds nothing to apply. Calls go to the sdk::EventLog (service
// "hotpatch"). Main-thread use.
class HotPatch {
public:
    static void startWithAppKey(const std::string& appKey);
    // Before a start there is nothing to sync with: the call is recorded as refused and otherwise ignored.
    static void sync();

    static bool isStarted();
    static std::optional<std::string> appKey();
    // Syncs made after a start.
    static int syncCount();

    static void resetForTesting();
};

} // namespace sdk::hotpatch
