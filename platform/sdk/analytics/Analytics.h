#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sdk::analytics {

// Stand-in for the usage-analytics client: started once with the application key and version, then told when
// each page appears and disappears. Calls go to the sdk::EventLog (service "analytics"); finished page views are
// kept with their durations on base::Clock time. Main-thread use.
class Analytics {
public:
    struct PageView {
        std::string pageName;
        double beganAt = 0;
        double duration = 0; // seconds
    };

    static void startWithAppKey(const std::string& appKey);
    static void setAppVersion(const std::string& version);
    static void beginLogPageView(const std::string& pageName);
    // Ends the oldest open view of the page; an end without a begin is recorded and otherwise ignored.
    static void endLogPageView(const std::string& pageName);

    static bool isStarted();
    static std::optional<std::string> appKey();
    static std::optional<std::string> appVersion();
    // Pages begun and not yet ended, with how many views of each are open.
    static std::map<std::string, int> openPageViews();
    static std::vector<PageView> finishedPageViews();

    static void resetForTesting();
};

} // namespace sdk::analytics
