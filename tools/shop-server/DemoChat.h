#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/sdk/im/XmppSettings.h"
#include "platform/testing/ChatServer.h"

class DemoChatAgent;

// The demo shop's chat service: a prosody of its own on loopback (testing::ChatServer), the chat accounts the shop
// hands out in its "user/detail" and sign-in replies (the demo number's member's of DemoSignIn, and, while it runs,
// each guest's and each member's the shop makes, added as it is made: DemoChatAccounts),
// a service agent signed in as "9" and as every merchant's chat account ("merchant_im_id" in the fixtures), and a
// feedback agent signed in as the account the Mine tab's feedback row writes to. Those are the shop's accounts: the
// server delivers a shopper's message only to them and to a shopper only from them, and keeps each shopper's sending
// to a rate (testing::ChatServer::Options::shopAccounts). The server stops with this object.
class DemoChat {
public:
    static constexpr const char* kFeedbackAccount = "kvrpm";

    // `server`: how the chat server runs (its domain, its programs, the shoppers' rate); its shop accounts are this
    // service's.
    explicit DemoChat(std::filesystem::path fixtures, testing::ChatServer::Options server = {});
    ~DemoChat();
    DemoChat(const DemoChat&) = delete;
    DemoChat& operator=(const DemoChat&) = delete;

    // Starts the server, makes the accounts and signs the agents in; false with `error` when any of it fails.
    // The agents' cards show `pictureUrl` (a picture the shop serves; empty for none).
    bool start(const std::string& pictureUrl, std::string& error);
    sdk::im::XmppSettings settings() const;

    // The customers' chat accounts (account, password) the shop hands out from its start: the demo number's member's.
    std::vector<std::pair<std::string, std::string>> customerAccounts() const;
    // "9" and every "merchant_im_id" found in the fixtures' JSON files, once each.
    std::vector<std::string> serviceAccounts() const;

    // The agent signed in as `account` once started; nullptr for another account.
    DemoChatAgent* agent(const std::string& account) const;
    // The server itself (its log, its accounts).
    testing::ChatServer& server() const { return *server_; }

private:
    std::filesystem::path fixtures_;
    std::unique_ptr<testing::ChatServer> server_;
    std::vector<std::unique_ptr<DemoChatAgent>> agents_;
};
