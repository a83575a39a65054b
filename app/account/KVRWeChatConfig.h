#pragma once

#include <string>

// The app's fixed WeChat values: the application id registered with the WeChat library at start-up and used by
// the OAuth calls, the secret of the code exchange, and the authorisation request's scope and state. The OAuth
// web service's address is a build setting that $KELVORA_WECHAT_OAUTH_BASE_URL overrides (tests and the demo
// shop answer it on loopback).
struct KVRWeChatConfig {
    static constexpr const char* kAppId = "wx5fb2d83c19e0a6b4";
    static constexpr const char* kAppSecret = "e4a90c1d58b26f73d0e5b9a12c4f8d06";
    static constexpr const char* kAuthScope = "snsapi_userinfo";
    static constexpr const char* kAuthState = "KelvoraLogin";
    static constexpr const char* kOAuthBaseUrlVariable = "KELVORA_WECHAT_OAUTH_BASE_URL";

    // The override when set and not empty, else the build's address; without a trailing "/".
    static std::string oauthBaseUrl();
};
