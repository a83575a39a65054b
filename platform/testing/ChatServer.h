#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "platform/sdk/im/XmppSettings.h"
#include "platform/testing/ClaimedPort.h"

namespace testing {

// A chat server of its own for tests and the demo shop: prosody, listening on 127.0.0.1 only, on ports claimed for
// this object's life (ClaimedPort, so that a restart gets them back whatever runs beside it), with
// its configuration, data and log in a temporary folder. The generated configuration keeps messages for accounts
// that are away (offline storage), acknowledges stanzas (stream management), offers HTTP File Upload and lets no
// one register from outside: accounts are made here, by the running server's own console over its admin socket
// (ChatAdminSocket), so making one starts no program (prosodyctl only while the server is stopped).
//
// start() runs prosody in the foreground as a child process and returns once it accepts connections; stop() ends
// it by its process id. A test that needs the server fails (it does not skip) when it cannot start.
class ChatServer {
public:
    struct Options {
        std::string domain = "kelvora.test";
        // The prosody and prosodyctl programs (found on PATH by default).
        std::string prosody = "prosody";
        std::string prosodyctl = "prosodyctl";
        // Chat messages whose text holds one of these words are returned to their sender as a policy violation,
        // as the hosted service's word filter does; none filters nothing.
        std::vector<std::string> refusedWords;
        // The shop's own accounts (without the domain), as a shop's chat service keeps its customers apart: when
        // there are any, every other account is a customer's, whose messages and presence reach only these
        // accounts and who hears only from them (a message to another customer comes back as undeliverable), and
        // whose chat messages are kept to `customerMessages` (the shop's accounts are not limited). None lets every
        // account write to every other, unlimited, as a plain server does.
        std::vector<std::string> shopAccounts;
        // A customer account's sending: chat messages (read marks are not counted) a second, up to `burst` seconds'
        // worth at once, past which a message comes back refused; and the bytes a second a customer's connection is
        // read at (prosody's own `limits`: a faster client waits in TCP).
        struct CustomerRate {
            double messagesPerSecond = 2;
            double burstSeconds = 30;
            int kilobytesPerSecond = 64;
        };
        CustomerRate customerRate;
    };

    ChatServer();
    explicit ChatServer(Options options);
    ~ChatServer(); // stops the server and removes its folder
    ChatServer(const ChatServer&) = delete;
    ChatServer& operator=(const ChatServer&) = delete;

    // Starts the server (again, after stop or kill: same ports, same data); false with error() when it does not
    // come up within a few seconds.
    bool start();
    // Ends the server cleanly (SIGTERM, then SIGKILL if it lingers) and waits for it.
    void stop();
    // Freezes the running server (SIGSTOP): connections stay open but nothing is answered.
    void pause();
    // Lets a paused server go on (SIGCONT).
    void resume();
    // Ends the server at once (SIGKILL), as a crash would: clients see their connections drop.
    void kill();
    bool isRunning() const { return pid_ > 0; }
    // Why the last call failed.
    std::string error() const;

    // Creates accounts: through the running server's console, else with prosodyctl runs side by side; false when any
    // cannot be made (one that exists already included). While the server runs, safe to call from several threads at once.
    bool createAccounts(const std::vector<std::pair<std::string, std::string>>& accounts);
    bool createAccount(const std::string& account, const std::string& password) {
        return createAccounts({{account, password}});
    }
    // Makes each account on the running server unless it exists already, giving it `password` either way: whether
    // each one exists with its password now, in the same order (all false when the server did not answer within
    // its deadline). A try that did not hear back may have made accounts anyway, so trying again is always safe.
    std::vector<bool> ensureAccounts(const std::vector<std::pair<std::string, std::string>>& accounts);
    // Deletes an account through the running server, which closes the account's connections ("removed from
    // server"); false when it could not be done.
    bool deleteAccount(const std::string& account);

    // The accounts (without the domain) whose sign-ins the server accepted, in the order it accepted them, as its
    // log tells them.
    std::vector<std::string> signedInAccounts() const;

    const std::string& domain() const { return options_.domain; }
    std::string host() const { return "127.0.0.1"; }
    int clientPort() const { return clientPort_.number(); }
    int httpPort() const { return httpPort_.number(); }
    std::string uploadService() const { return "upload." + options_.domain; }
    // Where the app's client finds this server.
    sdk::im::XmppSettings settings() const;
    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path configFile() const { return folder_ / "prosody.cfg.lua"; }
    std::filesystem::path logFile() const { return folder_ / "prosody.log"; }
    // The running server's console (mod_admin_socket).
    std::filesystem::path adminSocket() const { return folder_ / "admin.sock"; }

private:
    bool writeConfig();
    // The prosody module that returns messages holding a refused word, and the words as a Lua list.
    bool writeWordFilter() const;
    // The rules (mod_firewall) that keep customers apart and their sending to a rate, and the list of the shop's
    // accounts they read.
    bool writeCustomerRules() const;
    std::filesystem::path customerRulesFile() const { return folder_ / "customers.pfw"; }
    std::filesystem::path shopAccountsFile() const { return folder_ / "shop-accounts.txt"; }
    std::string refusedWordList() const;
    bool waitUntilListening();
    // Runs console commands on the running server; false, with error() saying `failure`, unless every one succeeded.
    bool runConsole(const std::vector<std::string>& commands, const std::string& failure);
    // The same, giving each command's result; nothing, with error() set, when the server did not answer them all.
    std::optional<std::vector<bool>> runConsoleCommands(const std::vector<std::string>& commands);

    Options options_;
    std::filesystem::path folder_;
    ClaimedPort clientPort_;
    ClaimedPort httpPort_;
    pid_t pid_ = -1;
    // Written by start() alone, or under the lock while accounts are made from several threads.
    mutable std::mutex errorMutex_;
    std::string error_;
};

} // namespace testing
