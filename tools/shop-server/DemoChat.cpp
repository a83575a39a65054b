/*
 * Sets up the shop's side of the demo chat: it gathers the shop's account names from the fixtures,
 * gives them to a chat server and signs in one agent for each. The constructor only prepares the
 * server; start() runs it, creates the accounts, signs the agents in and last gives
 * DemoChatAccounts a maker that works on this server. The destructor takes that maker back first,
 * since it holds a plain pointer to the server.
 */
#include "tools/shop-server/DemoChat.h"

#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tools/shop-server/DemoChatAccounts.h"
#include "tools/shop-server/DemoChatAgent.h"
#include "tools/shop-server/DemoSecret.h"
#include "tools/shop-server/DemoSignIn.h"

namespace {

constexpr const char* kServiceAccount = "9";

// A file that cannot be opened leaves the stream failed and gives nothing, so the walk passes over
// it.
std::optional<base::Json> readJsonFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return in ? base::parseJson(text.str()) : std::nullopt;
}

// Goes down through objects and lists to any depth, so the key counts wherever it is nested. An
// empty string under it adds nothing.
void collectMerchants(const base::Json& value, std::set<std::string>& accounts) {
    if (value.is_object()) {
        for (const auto& [key, item] : value.items()) {
            if (key == "merchant_im_id" && item.is_string() && !item.get<std::string>().empty()) {
                accounts.insert(item.get<std::string>());
            } else {
                collectMerchants(item, accounts);
            }
        }
    } else if (value.is_array()) {
        for (const auto& item : value) collectMerchants(item, accounts);
    }
}

std::string randomPassword() { return "agent-" + demoSecretName(); }

} // namespace

// `fixtures_` has to be set before the body runs, as serviceAccounts() reads it; shop accounts the
// caller put into `server` are replaced.
DemoChat::DemoChat(std::filesystem::path fixtures, testing::ChatServer::Options server)
    : fixtures_(std::move(fixtures)) {
    // The service, merchant and feedback accounts are the shop's; every other account is a shopper's, who talks to
    // them and to nobody else.
    server.shopAccounts = serviceAccounts();
    server.shopAccounts.emplace_back(kFeedbackAccount);
    server_ = std::make_unique<testing::ChatServer>(std::move(server));
}

// Clearing the maker joins the thread that calls it, so a call still running ends while the server
// exists.
DemoChat::~DemoChat() {
    // No member's account is made on a server that stops.
    DemoChatAccounts::shared().setMaker({});
    agents_.clear(); // they sign off before the server stops
    server_.reset();
}

sdk::im::XmppSettings DemoChat::settings() const {
    return server_->settings();
}

std::vector<std::pair<std::string, std::string>> DemoChat::customerAccounts() const {
    return {{DemoSignIn::kMemberImId, DemoSignIn::kMemberImPassword}};
}

// Walks the folder anew at each call. The set sorts the names and drops repeats; an error ends the
// walk with the names found so far, at least "9".
std::vector<std::string> DemoChat::serviceAccounts() const {
    std::set<std::string> accounts = {kServiceAccount};
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(fixtures_, error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().extension() != ".json") continue;
        if (auto json = readJsonFile(it->path())) collectMerchants(*json, accounts);
    }
    return {accounts.begin(), accounts.end()};
}

DemoChatAgent* DemoChat::agent(const std::string& account) const {
    for (const auto& agent : agents_) {
        if (agent->account() == account) return agent.get();
    }
    return nullptr;
}

bool DemoChat::start(const std::string& pictureUrl, std::string& error) {
    if (!server_->start()) {
        error = "the chat server did not start: " + server_->error();
        return false;
    }
    auto accounts = customerAccounts();
    std::vector<std::pair<std::string, std::string>> agents;
    const auto service = serviceAccounts();
    std::set<std::string> agentAccounts(service.begin(), service.end());
    agentAccounts.insert(kFeedbackAccount);
    // The same list creates the accounts and signs the agents in, so the random passwords agree on
    // both sides.
    for (const auto& account : agentAccounts) agents.emplace_back(account, randomPassword());
    accounts.insert(accounts.end(), agents.begin(), agents.end());
    if (!server_->createAccounts(accounts)) {
        error = server_->error();
        return false;
    }
    for (const auto& [account, password] : agents) {
        const auto role = account == kFeedbackAccount ? DemoChatAgent::Role::Feedback : DemoChatAgent::Role::Service;
        auto agent = std::make_unique<DemoChatAgent>(server_->settings(), account, password, pictureUrl, agentAccounts,
                                                     role);
        // When one agent fails, those before it stay in `agents_` and the server keeps running
        // until the destructor; no maker is set.
        if (!agent->start(error)) return false;
        agents_.push_back(std::move(agent));
    }
    // The members the sign-in makes from now on have their chat accounts on this server.
    DemoChatAccounts::shared().setMaker([server = server_.get()](const std::vector<DemoChatAccounts::Account>& accounts) {
        return server->ensureAccounts(accounts);
    });
    return true;
}
