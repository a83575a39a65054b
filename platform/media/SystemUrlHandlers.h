#pragma once

#include <string>
#include <vector>

namespace media {

// What the phone does with URLs the app opens: "tel:" dials, "http:"/"https:" open the browser, "weixin:"
// launches WeChat, and "kelvora:" (the app's own scheme) comes back into the app as a hand-over from itself
// (on the next run-loop turn, with the bundle identifier as source application). registerAll() installs these as
// ui::Application's URL handlers; each URL taken is recorded here by kind (the application records every URL
// opened, taken or not). Main-thread use.
class SystemUrlHandlers {
public:
    static void registerAll();

    // The number part of each "tel:" URL ("tel://10086" and "tel:10086" both give "10086").
    static const std::vector<std::string>& dialledNumbers();
    static const std::vector<std::string>& browsedUrls();
    static const std::vector<std::string>& weChatLaunches();
    static const std::vector<std::string>& appUrls();

    static void resetForTesting();
};

} // namespace media
