#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Json.h"

// The ten native actions a shop page may ask for, in the order the bridge looks for their names.
enum class KVRWebCommandName {
    ProductDetail,
    SpikeList,
    FunctionMore,
    FunctionDetail,
    ThemeMore,
    ThemeDetail,
    NewUser,
    MerchandiseMore,
    Share,
    Login,
};

// One command read out of a URL a page asked to load: which command, whether the keys it needs are there
// (`runnable`), and the checked values; a value of another kind than its key takes counts as missing. A command that
// is not runnable does nothing.
struct KVRWebCommand {
    KVRWebCommandName name = KVRWebCommandName::Login;
    bool runnable = false;

    std::optional<std::string> productId; // decimal text
    bool isMerchandise = false;
    std::optional<std::string> spikerId;  // decimal text
    std::int64_t functionId = 0;
    std::optional<std::string> themeId;   // decimal text
    std::optional<std::string> themeName;
    std::int64_t activityId = 0;
    std::optional<std::string> icon;      // http(s)
    std::optional<std::string> title;
    std::optional<std::string> description;
    std::optional<std::string> shareUrl;  // http(s)
};

// Reads commands out of URLs that web pages load and decides whether a request may reach the native screens.
// Pages name a command by putting its name anywhere in the URL ("kvr_client_…") and pass its arguments as a JSON
// object after "data=", with the command's keys under "params". Everything here is pure, so it is fuzzed.
class KVRWebCommandBridge {
public:
    // The name as pages write it ("kvr_client_product_detail" …).
    static const char* nameText(KVRWebCommandName name);
    // The first command (in table order) whose name the URL contains.
    static std::optional<KVRWebCommandName> commandNameInURL(std::string_view url);
    // The JSON object that is everything after the first "data=" of the URL, percent-decoded; nothing when there is
    // none, an escape is broken, or the text is not a JSON object.
    static std::optional<base::Json> getDataFromAbsoluteString(std::string_view url);
    // The command the URL names with its checked arguments; nothing for an ordinary page.
    static std::optional<KVRWebCommand> commandInURL(std::string_view url);

    // Whether the URL is https on one of `hosts`, or plain http on one of `plainHttpHosts` (a local demo shop
    // named for it, never a host of the build); hosts are compared without case, ports ignored.
    static bool isAllowedOrigin(std::string_view url, const std::vector<std::string>& hosts,
                                const std::vector<std::string>& plainHttpHosts = {});
    // Whether a command in `requestURL` may be obeyed: only for the main frame, only when the page's document (the
    // page that asks, or that redirects; empty before the first page) is an allowed origin, and, when the request
    // itself is an http(s) URL, only when it is an allowed origin too. A command with no page behind it must
    // come in an allowed web URL.
    static bool mayObey(std::string_view requestURL, std::string_view documentURL, bool isMainFrame,
                        const std::vector<std::string>& hosts, const std::vector<std::string>& plainHttpHosts = {});
    static bool isWebURL(std::string_view url);
};
