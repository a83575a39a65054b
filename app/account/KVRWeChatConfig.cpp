/*
 * Picks the base address for the WeChat OAuth calls, reading the environment afresh on every call;
 * with its end slashes cut, a path can be appended.
 */
#include "app/account/KVRWeChatConfig.h"

#include <cstdlib>

#ifndef KELVORA_WECHAT_OAUTH_BASE_URL_VALUE
#define KELVORA_WECHAT_OAUTH_BASE_URL_VALUE "https://api.weixin.qq.com"
#endif

std::string KVRWeChatConfig::oauthBaseUrl() {
    const char* overridden = std::getenv(kOAuthBaseUrlVariable);
    std::string base = overridden && *overridden ? overridden : KELVORA_WECHAT_OAUTH_BASE_URL_VALUE;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}
