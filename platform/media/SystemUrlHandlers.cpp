#include "platform/media/SystemUrlHandlers.h"

#include "platform/base/Bundle.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"

namespace media {

namespace {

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

constexpr const char* kAppScheme = "kelvora";

// The text after "scheme:" and any "//".
std::string afterScheme(const std::string& url) {
    const auto colon = url.find(':');
    std::string rest = colon == std::string::npos ? std::string() : url.substr(colon + 1);
    if (rest.rfind("//", 0) == 0) rest.erase(0, 2);
    return rest;
}

} // namespace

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
            std::string source = base::Bundle::main().bundleIdentifier();
            ui::Application::shared().handOverURL(url, source);
        });
        return true;
    });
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

void SystemUrlHandlers::resetForTesting() {
    records() = Records{};
}

} // namespace media
