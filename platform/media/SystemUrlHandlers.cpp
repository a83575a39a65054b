/*
 * Ties URL schemes to handlers on the shared application and notes what each opened URL would have
 * made the phone do. Two sets of handlers exist: registerAll() installs ones that mostly just
 * record, while registerVisible() fills the schemes still unclaimed with a call prompt and a
 * browser hand-off that also write to the log. Both sets append to one process-wide Records
 * object, which the getters expose by reference. Log lines go through writeLog(), to the installed
 * sink or else to standard error.
 */
#include "platform/media/SystemUrlHandlers.h"

#include <cctype>
#include <iostream>

#include "platform/base/Bundle.h"
#include "platform/base/LogLine.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UrlEscaping.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"

namespace media {

namespace {

// Entries stay in the order they were added, duplicates included, until resetForTesting() empties
// the lists.
struct Records {
    std::vector<std::string> dialled;
    std::vector<std::string> browsed;
    std::vector<std::string> weChat;
    std::vector<std::string> app;
};

Records& records() {
    static Records instance;
    return instance;
}

// An empty sink is the default state and means standard error, which is why setLogSink(nullptr)
// restores it.
SystemUrlHandlers::LogSink& logSink() {
    static SystemUrlHandlers::LogSink sink;
    return sink;
}

void writeLog(const base::LogLine& written) {
    const std::string line = written.str();
    if (const auto& sink = logSink()) {
        sink(line);
        return;
    }
    std::cerr << "system: " << line << std::endl;
}

constexpr const char* kAppScheme = "kelvora";

// The text after "scheme:" and any "//".
std::string afterScheme(const std::string& url) {
    // A text without a colon gives an empty rest, which the "tel" handlers turn into a refusal.
    const auto colon = url.find(':');
    std::string rest = colon == std::string::npos ? std::string() : url.substr(colon + 1);
    // rfind with position 0 matches only at the very start, so "//10086" loses its slashes while a
    // "//" further in stays.
    if (rest.rfind("//", 0) == 0) rest.erase(0, 2);
    return rest;
}

// The digits of a number as it was written ("400-820-1234").
std::string digitsOf(const std::string& number) {
    std::string digits;
    for (const char c : number) {
        if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
    }
    return digits;
}

// The phone's call prompt for `number`; "呼叫" places the call.
void showCallPrompt(const std::string& number) {
    auto prompt = ui::AlertView::create(number, "", {}, std::string(SystemUrlHandlers::kCallCancelTitle),
                                        {SystemUrlHandlers::kCallTitle});
    // The number is captured by copy because the click comes after this function has returned.
    prompt->setClickHandler([number](ui::AlertView& alert, int index) {
        if (index == alert.cancelButtonIndex()) return;
        // The list keeps the number as written, such as "400-820-1234", while the log field is
        // given the bare digits "4008201234".
        records().dialled.push_back(number);
        writeLog(base::LogLine("the phone would call:").field("phone", digitsOf(number)));
    });
    prompt->show();
}

} // namespace

std::string SystemUrlHandlers::numberOf(const std::string& telUrl) {
    const std::string rest = afterScheme(telUrl);
    // When the escapes cannot be undone, the raw text is used instead, so a number is still shown.
    return base::percentUnescape(rest).value_or(rest);
}

void SystemUrlHandlers::setLogSink(LogSink sink) { logSink() = std::move(sink); }

void SystemUrlHandlers::registerAll() {
    auto& application = ui::Application::shared();
    application.registerURLHandler("tel", [](const std::string& url) {
        const std::string number = afterScheme(url);
        if (number.empty()) return false; // nothing to dial
        records().dialled.push_back(number);
        return true;
    });
    auto browse = [](const std::string& url) {
        records().browsed.push_back(url);
        return true;
    };
    application.registerURLHandler("http", browse);
    application.registerURLHandler("https", browse);
    application.registerURLHandler("weixin", [](const std::string& url) {
        records().weChat.push_back(url);
        return true;
    });
    application.registerURLHandler(kAppScheme, [](const std::string& url) {
        records().app.push_back(url);
        // The system reopens the app with its own URL after the current event.
        base::RunLoop::main().post([url] {
            // This runs after the handler has answered true, so the posted task holds its own copy
            // of the URL.
            std::string source = base::Bundle::main().bundleIdentifier();
            ui::Application::shared().handOverURL(url, source);
        });
        return true;
    });
}

void SystemUrlHandlers::registerVisible(Browser browser) {
    auto& application = ui::Application::shared();
    // Probes with the bare scheme, for example "tel:", so the answer depends on a handler being
    // there and not on a particular address.
    auto unclaimed = [&application](const char* scheme) {
        return !application.canOpenURL(std::string(scheme) + ":");
    };
    if (unclaimed("tel")) {
        application.registerURLHandler("tel", [](const std::string& url) {
            const std::string number = numberOf(url);
            if (number.empty()) return false; // nothing to dial
            showCallPrompt(number);
            return true;
        });
    }
    auto browse = [browser = std::move(browser)](const std::string& url) {
        records().browsed.push_back(url);
        // The page is already recorded at this point; a missing browser and one that answers false
        // both end in the "would open" line.
        if (browser && browser(url)) {
            writeLog(base::LogLine("opened").address(url).words(" in the computer's browser"));
        } else {
            writeLog(base::LogLine("the phone's browser would open").address(url));
        }
        return true;
    };
    for (const char* scheme : {"http", "https"}) {
        // Each scheme is checked on its own, so an existing "http" handler does not keep "https"
        // from being installed. Each registration gets its own copy of the browser function.
        if (unclaimed(scheme)) application.registerURLHandler(scheme, browse);
    }
}

const std::vector<std::string>& SystemUrlHandlers::dialledNumbers() {
    return records().dialled;
}

const std::vector<std::string>& SystemUrlHandlers::browsedUrls() {
    return records().browsed;
}

const std::vector<std::string>& SystemUrlHandlers::weChatLaunches() {
    return records().weChat;
}

const std::vector<std::string>& SystemUrlHandlers::appUrls() {
    return records().app;
}

// Handlers stay registered with the application; only the records and the sink go. The lists are
// emptied in place, so references from the getters remain valid and now show empty lists.
void SystemUrlHandlers::resetForTesting() {
    records() = Records{};
    logSink() = nullptr;
}

} // namespace media
