#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Json.h"

// What every in-app web page that talks to native screens obeys: pages load over http(s) only, a command link is
// obeyed only in the main frame of a page on an allowed host, and a command's arguments are the JSON object after
// "data=". The home feed's web page and the reward pages share these rules, so both hold the line the same way.
// Pure functions, fuzzed through the home feed's bridge.
class KVRWebPageRules {
public:
    // "http://" or "https://", compared without case.
    static bool isWebURL(std::string_view url);
    // The host of an http(s) URL in lower case; nothing for anything else.
    static std::optional<std::string> webHost(std::string_view url);
    // Whether the URL is https on one of `hosts`, or plain http on one of `plainHttpHosts` (compared without case,
    // port ignored): a plain http page could be anyone's on the way, so only a local shop named for it is believed.
    static bool isAllowedOrigin(std::string_view url, const std::vector<std::string>& hosts,
                                const std::vector<std::string>& plainHttpHosts = {});
    // Whether a command in `requestURL` may be obeyed: only for the main frame, only when the page's document (the
    // page that asks, or that redirects; empty before the first page) is on an allowed host, and, when the request
    // itself is an http(s) URL, only when it is on an allowed host too. A command with no page behind it must
    // come in an allowed http(s) URL.
    static bool mayObey(std::string_view requestURL, std::string_view documentURL, bool isMainFrame,
                        const std::vector<std::string>& hosts, const std::vector<std::string>& plainHttpHosts = {});
    // The JSON object that is everything after the first "data=" of the URL, percent-decoded; nothing when there is
    // none, an escape is broken, or the text is not a JSON object.
    static std::optional<base::Json> dataArgument(std::string_view url);

    // The share-for-gift page on the API base ("%@/reward/share?access_token=%@"), the token escaped as a form value.
    static std::string rewardSharePageURL(const std::string& apiBase, const std::string& accessToken);
};
