#pragma once

#include <string>

namespace sdk::im {

// Where the app's chat service is: the server's host and client port, and the XMPP domain its accounts live in
// ("<account>@<domain>"). The defaults are build settings (KELVORA_IM_HOST, KELVORA_IM_PORT, KELVORA_IM_DOMAIN);
// the environment variables of the same names override them for local runs and tests.
struct XmppSettings {
    std::string host;
    int port = 5222;
    std::string domain;
    // The resource every sign-in binds: a second sign-in of the account replaces the first ("signed in from
    // another device").
    std::string resource = "kelvora";
    // The HTTP File Upload service; empty: found through service discovery on the domain.
    std::string uploadService;

    static XmppSettings fromEnvironment();

    // Whether `host` names this machine (127.0.0.0/8, ::1, localhost): the only place a connection may go
    // without TLS.
    static bool isLoopbackHost(const std::string& host);
    bool isLoopback() const { return isLoopbackHost(host); }
};

} // namespace sdk::im
