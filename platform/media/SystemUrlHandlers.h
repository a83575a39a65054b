#pragma once

#include <functional>
#include <string>
#include <vector>

namespace media {

// What the phone does with URLs the app opens.
//
// registerAll() installs the recording stand-ins that tests use: "tel:" dials, "http:"/"https:" open the browser,
// "weixin:" launches WeChat, and "kelvora:" (the app's own scheme) comes back into the app as a hand-over from
// itself (on the next run-loop turn, with the bundle identifier as source application); each URL taken is recorded
// here by kind (the application records every URL opened, taken or not).
//
// registerVisible() is what a running program installs, so that a person sees what the phone would do, for the
// schemes that have no handler yet (handlers installed before it, such as the recording ones, stay):
// - "tel:" shows the phone's call prompt, an alert titled with the number with "取消" and "呼叫"; "呼叫" is the
//   call the phone would place: it is recorded as dialled and logged (the number shortened to its first three and
//   last four digits, as every phone number in a log).
// - "http:"/"https:" go to `browser` (the computer's browser); when it is missing or answers that it opened
//   nothing, the log says what would have opened. The page is recorded as browsed either way. Logs show a page's
//   address without its query and fragment, which may carry tokens.
// Main-thread use.
class SystemUrlHandlers {
public:
    // Opens a web page outside the app; answers whether it did.
    using Browser = std::function<bool(const std::string& url)>;
    // Takes one line of the log.
    using LogSink = std::function<void(const std::string& line)>;

    static constexpr const char* kCallCancelTitle = "取消";
    static constexpr const char* kCallTitle = "呼叫";

    static void registerAll();
    static void registerVisible(Browser browser);

    // The number part of each "tel:" URL ("tel://10086" and "tel:10086" both give "10086"), escapes undone.
    static std::string numberOf(const std::string& telUrl);
    // Where the log lines go; standard error by default, nullptr restores it.
    static void setLogSink(LogSink sink);

    static const std::vector<std::string>& dialledNumbers();
    static const std::vector<std::string>& browsedUrls();
    static const std::vector<std::string>& weChatLaunches();
    static const std::vector<std::string>& appUrls();

    static void resetForTesting();
};

} // namespace media
