/*
 * Runs a prosody process for tests, with its configuration, data and logs in a temporary folder
 * that lasts as long as the object. Starting writes the configuration and any scripts it names,
 * spawns the server and waits until its ports and console take connections. The state that ties
 * the methods together is pid_: above 0 while there is a server to signal, and it decides whether
 * accounts are made through the console or by prosodyctl. Ports and folder outlive a stop or a
 * kill, so a later start finds the same addresses and accounts.
 */
#include "platform/testing/ChatServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "platform/testing/ChatAdminSocket.h"

namespace testing {

namespace {

constexpr auto kStartDeadline = std::chrono::seconds(30);
// stop() can spend this twice, once after SIGTERM and once after SIGKILL, so up to about ten
// seconds.
constexpr auto kStopDeadline = std::chrono::seconds(5);
// How long the running server may take over a batch of accounts (or a deletion).
constexpr auto kAccountsDeadline = std::chrono::seconds(30);

// mkdtemp replaces the X's in `pattern` in place, so the string returned is the name of the new
// folder, which only its owner can enter. A failure throws, and so the constructor does too.
std::filesystem::path makeFolder() {
    std::error_code error;
    auto base = std::filesystem::temp_directory_path(error);
    if (error) base = "/tmp";
    std::string pattern = (base / "kelvora-chat-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a folder for the chat server");
    return pattern;
}

// Whether something listens on the loopback port; the connection is closed at once and carries
// nothing.
bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

// Starts `arguments` with its output in `log` (or dropped), dying with the process that started it.
pid_t spawn(const std::vector<std::string>& arguments, const std::filesystem::path& log) {
    // Taken before the fork, so the child can compare it with its parent at that moment.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    // Returns in the parent, and also when fork failed: callers must check for -1.
    if (pid != 0) return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The death signal is sent only for a parent that dies after the prctl call. If it died
    // before, the child has another parent by now and has to end by itself.
    if (::getppid() != parent) ::_exit(127);
    // The test's signal mask would otherwise keep the server from hearing SIGTERM.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Appending keeps the output of earlier starts in the same file.
    const int out = log.empty() ? ::open("/dev/null", O_WRONLY) : ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out >= 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        ::close(out);
    }
    // execvp needs an array that ends in a null pointer. It returns only on failure, and the exit
    // code 127 is then how the parent learns of it.
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

// Polls every 10 ms, as waitpid itself has no time limit. True once the process has been reaped,
// or when waitpid fails because there is no such child; false at the limit, with `status`
// untouched and the process still to be reaped.
bool waitFor(pid_t pid, std::chrono::steady_clock::duration limit, int* status = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int result = 0;
        const pid_t done = ::waitpid(pid, &result, WNOHANG);
        if (done == pid || done < 0) {
            if (status) *status = result;
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// At most the last 2000 bytes, to keep error messages short; empty for a file that cannot be read.
std::string tail(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    return all.size() > 2000 ? all.substr(all.size() - 2000) : all;
}

// The first line of `file` that holds `text`; empty for none.
std::string lineHolding(const std::filesystem::path& file, std::string_view text) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.find(text) != std::string::npos) return line;
    }
    return {};
}

// A Lua string for the configuration: a"b becomes "a\"b". Control bytes are not escaped here,
// unlike in ChatAdminSocket::luaString.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace

ChatServer::ChatServer() : ChatServer(Options{}) {}

ChatServer::ChatServer(Options options) : options_(std::move(options)), folder_(makeFolder()) {}

ChatServer::~ChatServer() {
    // The server has to be gone first, as it would go on writing into the folder while it is being
    // removed.
    stop();
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
}

std::string ChatServer::error() const {
    std::lock_guard lock(errorMutex_);
    return error_;
}

sdk::im::XmppSettings ChatServer::settings() const {
    sdk::im::XmppSettings settings;
    settings.host = host();
    settings.port = clientPort();
    settings.domain = options_.domain;
    return settings;
}

// Written anew at each start, after the scripts it refers to. The word filter and the customers'
// rules each appear in more than one place, as settings and in modules_enabled, and the same
// condition must switch all of them: settings without the module do nothing.
bool ChatServer::writeConfig() {
    const auto path = [this](const char* name) { return quoted((folder_ / name).string()); };
    if (!options_.refusedWords.empty() && !writeWordFilter()) return false;
    // Naming any shop account turns every other account into a customer, bound by the firewall
    // rules and by the limit on connection speed. The shop's own accounts are listed as unlimited.
    const bool customers = !options_.shopAccounts.empty();
    if (customers && !writeCustomerRules()) return false;
    std::string shopJids;
    for (const auto& account : options_.shopAccounts) {
        // For accounts a and b on the domain d this builds "a@d", "b@d", each in quotes; the
        // braces are added where the list is used.
        shopJids += (shopJids.empty() ? "" : ", ") + quoted(account + "@" + options_.domain);
    }
    std::ofstream out(configFile());
    out << "-- Written for one run; loopback only.\n"
        << "run_as_root = true\n"
        << "daemonize = false\n"
        << "pidfile = " << path("prosody.pid") << "\n"
        << "data_path = " << path("data") << "\n"
        << "admin_socket = " << quoted(adminSocket().string()) << "\n"
        << "certificates = " << path("certs") << "\n"
        << "log = { info = " << path("prosody.log") << " }\n"
        << "interfaces = { \"127.0.0.1\" }\n"
        << "c2s_ports = { " << clientPort() << " }\n"
        << "c2s_interfaces = { \"127.0.0.1\" }\n"
        << "s2s_ports = { }\n"
        << "component_ports = { }\n"
        << "http_ports = { " << httpPort() << " }\n"
        << "http_interfaces = { \"127.0.0.1\" }\n"
        << "https_ports = { }\n"
        << "http_external_url = \"http://127.0.0.1:" << httpPort() << "/\"\n"
        // Requests name the server by its address: they are the upload service's.
        << "http_default_host = " << quoted(uploadService()) << "\n"
        // Plain sign-in is fine on loopback; a real deployment requires TLS (see docs/chat-service.md).
        << "c2s_require_encryption = false\n"
        << "allow_unencrypted_plain_auth = true\n"
        << "allow_registration = false\n"
        << (options_.refusedWords.empty()
                ? std::string()
                : "plugin_paths = { " + path("plugins") + " }\nrefused_words = { " + refusedWordList() + " }\n")
        << (customers ? "firewall_scripts = { " + quoted(customerRulesFile().string()) + " }\n" +
                            "limits = { c2s = { rate = \"" + std::to_string(options_.customerRate.kilobytesPerSecond) +
                            "kb/s\"; burst = \"2s\" } }\n" + "unlimited_jids = { " + shopJids + " }\n"
                      : std::string())
        << "authentication = \"internal_hashed\"\n"
        << "storage = \"internal\"\n"
        << "modules_enabled = { \"roster\", \"saslauth\", \"disco\", \"ping\", \"register\", \"smacks\", "
           "\"offline\", \"posix\", \"admin_shell\""
        << (options_.refusedWords.empty() ? "" : ", \"refused_words\"")
        << (customers ? ", \"firewall\", \"limits\"" : "") << " }\n"
        << "VirtualHost " << quoted(options_.domain) << "\n"
        << "Component " << quoted(uploadService()) << " \"http_file_share\"\n"
        << "    http_file_share_size_limit = 16 * 1024 * 1024\n";
    return static_cast<bool>(out);
}

// The inside of a Lua list, such as "foo", "bar"; the caller adds the braces.
std::string ChatServer::refusedWordList() const {
    std::string list;
    for (const auto& word : options_.refusedWords) list += (list.empty() ? "" : ", ") + quoted(word);
    return list;
}

// Writes the prosody module that turns away messages with a refused word. The match is a plain
// substring with regard to case, so the word "art" also refuses "party" but not "Art". Returning
// true ends the handling of the message; returning nothing lets it go on. Messages of type error
// are let through, so an error reply is not itself answered with an error.
bool ChatServer::writeWordFilter() const {
    std::error_code error;
    std::filesystem::create_directories(folder_ / "plugins", error);
    std::ofstream out(folder_ / "plugins" / "mod_refused_words.lua");
    // Runs before delivery on the receiver's host; the sender's own session gets the message back as an error.
    out << "local st = require \"util.stanza\";\n"
           "local words = module:get_option_array(\"refused_words\", {});\n"
           "local function check(event)\n"
           "    local stanza = event.stanza;\n"
           "    if stanza.attr.type == \"error\" then return; end\n"
           "    local body = stanza:get_child_text(\"body\");\n"
           "    if not body then return; end\n"
           "    for _, word in ipairs(words) do\n"
           "        if body:find(word, 1, true) then\n"
           "            event.origin.send(st.error_reply(stanza, \"modify\", \"policy-violation\"));\n"
           "            return true;\n"
           "        end\n"
           "    end\n"
           "end\n"
           "module:hook(\"message/bare\", check, 1000);\n"
           "module:hook(\"message/full\", check, 1000);\n";
    return static_cast<bool>(out);
}

bool ChatServer::writeCustomerRules() const {
    {
        // One address on each line. The inner scope closes the list before the rules that name it
        // are written.
        std::ofstream list(shopAccountsFile());
        for (const auto& account : options_.shopAccounts) list << account << "@" << options_.domain << "\n";
        if (!list) return false;
    }
    // mod_firewall's rules, run before a stanza is delivered to an account of this server. A customer is any account
    // of the domain that is not the shop's; stanzas of the server itself and its components pass.
    const std::string customer = "FROM: <*>@" + options_.domain + "\n";
    // The rules work from top to bottom, so their order matters. A shop account's message leaves
    // at the first PASS. A customer's message to the shop is first held to the rate and then
    // passes; with those two rules swapped the rate would never apply to it. A customer's message
    // to another customer matches neither PASS and is bounced.
    std::ofstream out(customerRulesFile());
    out << "%LIST shop: file:" << shopAccountsFile().string() << "\n"
        << "%RATE customer: " << options_.customerRate.messagesPerSecond << " (burst "
        << options_.customerRate.burstSeconds << ") (entries 8192)\n"
        << "\n::deliver\n"
        // The shop's accounts write to anyone.
        << "CHECK LIST: shop contains $<@from|bare>\nPASS.\n\n"
        // A customer's chat messages (those with a text; read marks have none) are kept to the rate.
        << "KIND: message\n" << customer << "INSPECT: body\nLIMIT: customer on $<@from|bare>\n"
        << "BOUNCE=resource-constraint (Too many messages, please wait a moment)\n\n"
        // Customers write to the shop's accounts...
        << "CHECK LIST: shop contains $<@to|bare>\nPASS.\n\n"
        // ...and to nobody else: a message comes back as one to an account that does not exist, presence goes
        // nowhere. What an account sends to itself (its presence as it signs in has no addressee) is its own.
        << "KIND: message\n" << customer << "NOT TO SELF?\nBOUNCE=service-unavailable\n\n"
        << "KIND: presence\n" << customer << "NOT TO SELF?\nDROP.\n";
    return static_cast<bool>(out);
}

bool ChatServer::start() {
    // A paused server counts as running: this returns true and leaves it stopped until resume().
    if (pid_ > 0) return true;
    error_.clear();
    // Claimed on the first start only, so a restarted server comes back where its clients expect
    // it.
    if (!clientPort_.claimed()) {
        auto client = ClaimedPort::claim(error_);
        auto http = client ? ClaimedPort::claim(error_) : std::nullopt;
        // The members are filled only when both claims worked. After a failure clientPort_ stays
        // unclaimed, and the next start tries for both again.
        if (!client || !http) return false;
        clientPort_ = std::move(*client);
        httpPort_ = std::move(*http);
    }
    std::error_code fileError;
    std::filesystem::create_directories(folder_ / "data", fileError);
    std::filesystem::create_directories(folder_ / "certs", fileError);
    if (!writeConfig()) {
        error_ = "cannot write " + configFile().string();
        return false;
    }
    // -F keeps prosody in the foreground, so pid_ is the server itself. A program that cannot be
    // executed does not show here: the child ends with 127, which waitUntilListening notices.
    pid_ = spawn({options_.prosody, "--config", configFile().string(), "-F"}, folder_ / "prosody.out");
    if (pid_ < 0) {
        error_ = "cannot start " + options_.prosody;
        return false;
    }
    if (!waitUntilListening()) {
        // Read before the stop, and added to the reason that waitUntilListening has set. If the
        // server has already ended, pid_ is -1 and stop() does nothing.
        error_ += "\n" + tail(folder_ / "prosody.out") + tail(logFile());
        stop();
        return false;
    }
    // A module the configuration asks for and prosody could not load (the customers' rules need Debian's
    // prosody-modules) would leave the server running without it.
    if (const auto missing = lineHolding(logFile(), "Unable to load module"); !missing.empty()) {
        error_ = "the chat server runs without a module it needs (is prosody-modules installed?): " + missing;
        stop();
        return false;
    }
    return true;
}

bool ChatServer::waitUntilListening() {
    const auto deadline = std::chrono::steady_clock::now() + kStartDeadline;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // Notices a server that ended early instead of waiting out the deadline. This call also
        // reaps it, so pid_ must be cleared: the system may give the number to another process,
        // which stop() would then signal.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = options_.prosody + " ended while starting (is prosody installed?)";
            return false;
        }
        // The console too, through which accounts are made.
        if (accepts(clientPort()) && accepts(httpPort()) && ChatAdminSocket::isListening(adminSocket())) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    error_ = options_.prosody + " did not listen on 127.0.0.1:" + std::to_string(clientPort()) + " and " +
             std::to_string(httpPort()) + " in time";
    return false;
}

// SIGCONT comes first because a paused process does not act on SIGTERM until it runs again.
// SIGKILL works on a stopped process as well and follows if the server has not ended in time.
void ChatServer::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGTERM);
    if (!waitFor(pid_, kStopDeadline)) {
        ::kill(pid_, SIGKILL);
        // Reaps the killed process, which would otherwise stay as a zombie.
        waitFor(pid_, kStopDeadline);
    }
    pid_ = -1;
}

// Freezes the server without closing its sockets: clients stay connected but get no answers, as
// with a server that hangs.
void ChatServer::pause() {
    if (pid_ > 0) ::kill(pid_, SIGSTOP);
}

void ChatServer::resume() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
}

// Ends the server as a crash would, with no chance to save or to close its streams. The folder
// stays, so start() can bring it up again on what had reached the disk.
void ChatServer::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    waitFor(pid_, kStopDeadline);
    pid_ = -1;
}

// With a server running, the accounts are console commands on one connection; without one, each is
// a run of prosodyctl, which works on the data folder named in the configuration. Either way false
// means that at least one failed, while others may have been made.
bool ChatServer::createAccounts(const std::vector<std::pair<std::string, std::string>>& accounts) {
    if (pid_ > 0) {
        // Made by the running server itself, through its console: no program is started.
        std::vector<std::string> commands;
        for (const auto& [account, password] : accounts) {
            commands.push_back("user:create(" + ChatAdminSocket::luaString(account + "@" + options_.domain) + ", " +
                               ChatAdminSocket::luaString(password) + ")");
        }
        return runConsole(commands, "could not create every account");
    }
    // prosodyctl needs a configuration to find the data folder; start() writes the file again.
    if (!std::filesystem::exists(configFile()) && !writeConfig()) return false;
    std::vector<pid_t> runs;
    for (const auto& [account, password] : accounts) {
        // All runs are started before any is waited for, so they work side by side.
        runs.push_back(spawn({options_.prosodyctl, "--config", configFile().string(), "register", account,
                              options_.domain, password},
                             {}));
    }
    bool made = true;
    for (const pid_t run : runs) {
        int status = 0;
        // A failed fork is ruled out first, because waitpid would take -1 to mean any child. A run
        // that was ended by a signal counts as failed too.
        if (run < 0 || !waitFor(run, std::chrono::seconds(30), &status) || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            made = false;
        }
    }
    if (!made) {
        std::lock_guard lock(errorMutex_);
        error_ = "prosodyctl could not create every account";
    }
    return made;
}

bool ChatServer::deleteAccount(const std::string& account) {
    if (pid_ <= 0) return false;
    return runConsole({"user:delete(" + ChatAdminSocket::luaString(account + "@" + options_.domain) + ")"},
                      "could not delete " + account);
}

// Gives one flag for each account, in the order given, true when the account exists with the given
// password. Unlike createAccounts it can be repeated, as an account that is already there is no
// failure.
std::vector<bool> ChatServer::ensureAccounts(const std::vector<std::pair<std::string, std::string>>& accounts) {
    std::vector<bool> made(accounts.size(), false);
    if (pid_ <= 0 || accounts.empty()) return made;
    // Made where missing; then each that could not be made (it exists, maybe from a try that did not hear back) is
    // given its password, which only an existing account takes.
    std::vector<std::string> commands;
    for (const auto& [account, password] : accounts) {
        commands.push_back("user:create(" + ChatAdminSocket::luaString(account + "@" + options_.domain) + ", " +
                           ChatAdminSocket::luaString(password) + ")");
    }
    const auto created = runConsoleCommands(commands);
    // All flags stay false, though the server may have made some accounts before the exchange
    // broke off. A repeated call finds those and sets their passwords.
    if (!created) return made;
    commands.clear();
    std::vector<std::size_t> existing;
    for (std::size_t at = 0; at < accounts.size(); ++at) {
        if ((*created)[at]) {
            made[at] = true;
            continue;
        }
        // Remembers which account each password command is for. If the creations gave true, false,
        // true, `existing` is {1}, and the only answer of the second batch goes to made[1].
        existing.push_back(at);
        commands.push_back("user:password(" + ChatAdminSocket::luaString(accounts[at].first + "@" + options_.domain) +
                           ", " + ChatAdminSocket::luaString(accounts[at].second) + ")");
    }
    if (commands.empty()) return made;
    const auto changed = runConsoleCommands(commands);
    // Without answers to the second batch the loop does not run: accounts just created stay true,
    // the others false.
    for (std::size_t at = 0; changed && at < existing.size(); ++at) made[existing[at]] = (*changed)[at];
    return made;
}

bool ChatServer::runConsole(const std::vector<std::string>& commands, const std::string& failure) {
    const auto results = runConsoleCommands(commands);
    if (results && std::find(results->begin(), results->end(), false) == results->end()) return true;
    // Without results, runConsoleCommands has already set error_ to the more exact reason, so it
    // is left alone.
    if (results) {
        std::lock_guard lock(errorMutex_);
        error_ = "the chat server " + failure;
    }
    return false;
}

std::optional<std::vector<bool>> ChatServer::runConsoleCommands(const std::vector<std::string>& commands) {
    // The exchange can take up to kAccountsDeadline, so it fills a local string and the lock is
    // held only to copy it; error() is not blocked meanwhile.
    std::string error;
    auto results = ChatAdminSocket::run(adminSocket(), commands, kAccountsDeadline, error);
    if (!results) {
        std::lock_guard lock(errorMutex_);
        error_ = error;
    }
    return results;
}

// One entry for each sign-in, in the log's order, so an account that signed in twice is listed
// twice. The log is read afresh on every call.
std::vector<std::string> ChatServer::signedInAccounts() const {
    // prosody logs "Authenticated as <account>@<domain>" for every accepted sign-in.
    const std::string marker = "Authenticated as ";
    const std::string suffix = "@" + options_.domain;
    std::vector<std::string> accounts;
    std::ifstream in(logFile());
    for (std::string line; std::getline(in, line);) {
        const auto at = line.find(marker);
        if (at == std::string::npos) continue;
        std::string jid = line.substr(at + marker.size());
        while (!jid.empty() && (jid.back() == '\r' || jid.back() == ' ')) jid.pop_back();
        // On the domain d, "amy@d" gives "amy". An address on another domain is left out, and so
        // is one with nothing before the @.
        if (jid.size() > suffix.size() && jid.ends_with(suffix)) accounts.push_back(jid.substr(0, jid.size() - suffix.size()));
    }
    return accounts;
}

} // namespace testing
