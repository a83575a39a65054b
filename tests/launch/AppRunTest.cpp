// The kelvora program itself, started headless against a loopback server, then ended with Ctrl-C (SIGINT):
// - every bad reply the server can give (not JSON, empty, status 500, an array, wrong kinds, 100 000-deep nesting,
//   50 MB, a reply that never ends, a reply that arrives while the app quits) fails cleanly, keeps memory and the
//   log small, and the app still quits within a second;
// - a corrupted user file or preferences file (truncated, random, wrong kinds, a key holding U+0000, a folder in
//   the file's place) never stops the app from starting, and quitting stays clean;
// - a FIFO, a link out of the home, a second name of a file outside or a folder at every file the app keeps at
//   start-up and exit, or a link or FIFO in place of the home's folders: the app starts, writes nothing outside its
//   home, and quits at once.
// Every run is bounded in time; each case prints one line of the outcome table.

#include <gtest/gtest.h>
#include <httplib.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include <sqlite3.h>

#include "platform/base/Coder.h"
#include "platform/testing/ShopServer.h"
#include "tests/PlantedFiles.h"
#include "KelvoraSourceDir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The program in a sandbox home of its own, its output in files there.
class AppProcess {
public:
    AppProcess() {
        std::string pattern = (fs::temp_directory_path() / "kelvora-run-XXXXXX").string();
        home_ = ::mkdtemp(pattern.data()) != nullptr ? fs::path(pattern) : fs::path();
    }
    ~AppProcess() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        if (!home_.empty()) fs::remove_all(home_, ignored);
    }

    const fs::path& home() const { return home_; }
    fs::path documents() const { return home_ / "Documents"; }
    fs::path preferences() const { return home_ / "Library" / "Preferences" / "com.kelvora.app.plist"; }
    fs::path logFile() const { return home_ / "kelvora.log"; }
    std::string log() const { return readFile(logFile()); }

    void start(const std::string& apiBaseUrl, double requestDeadline) {
        const std::string logPath = logFile().string();
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text(*entry);
            if (text.starts_with("KELVORA_") || text.starts_with("DISPLAY=") || text.starts_with("WAYLAND_")) continue;
            environment.push_back(text);
        }
        environment.push_back("KELVORA_HOME=" + home_.string());
        environment.push_back("KELVORA_API_BASE_URL=" + apiBaseUrl);
        environment.push_back("KELVORA_REQUEST_DEADLINE=" + std::to_string(requestDeadline));
        environment.push_back("SDL_VIDEODRIVER=dummy");
        std::vector<char*> envp;
        for (auto& text : environment) envp.push_back(text.data());
        envp.push_back(nullptr);
        std::string program = KELVORA_PROGRAM;
        std::string headless = "--headless";
        char* argv[] = {program.data(), headless.data(), nullptr};

        pid_ = ::fork();
        if (pid_ == 0) {
            std::FILE* out = std::fopen(logPath.c_str(), "w");
            if (out != nullptr) {
                ::dup2(::fileno(out), STDOUT_FILENO);
                ::dup2(::fileno(out), STDERR_FILENO);
            }
            ::execve(argv[0], argv, envp.data());
            ::_exit(127);
        }
        started_ = Clock::now();
    }

    bool running() {
        if (exited_) return false;
        rusage usage{};
        const pid_t done = ::wait4(pid_, &status_, WNOHANG, &usage);
        if (done == pid_) {
            exited_ = true;
            peakKilobytes_ = usage.ru_maxrss;
        }
        return !exited_;
    }

    // Polls `done` until it holds or `seconds` pass (false then).
    static bool waitUntil(const std::function<bool()>& done, double seconds) {
        const auto start = Clock::now();
        while (!done()) {
            if (secondsSince(start) > seconds) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    bool logContains(const std::string& text) const { return log().find(text) != std::string::npos; }
    // How many lines of the log start with `text`.
    std::size_t linesStartingWith(const std::string& text) const {
        const std::string all = "\n" + log();
        std::size_t count = 0;
        for (auto at = all.find("\n" + text); at != std::string::npos; at = all.find("\n" + text, at + 1)) ++count;
        return count;
    }

    // Sends Ctrl-C and waits for the exit; the seconds it took (or -1 when it did not end within `limit`).
    double interrupt(double limit = 10) {
        const auto sent = Clock::now();
        ::kill(pid_, SIGINT);
        if (!waitUntil([this] { return !running(); }, limit)) return -1;
        return secondsSince(sent);
    }

    bool exitedCleanly() const { return exited_ && WIFEXITED(status_) && WEXITSTATUS(status_) == 0; }
    std::string exitDescription() const {
        if (!exited_) return "still running";
        if (WIFSIGNALED(status_)) return "killed by signal " + std::to_string(WTERMSIG(status_));
        return "exit code " + std::to_string(WEXITSTATUS(status_));
    }
    double peakMegabytes() const { return double(peakKilobytes_) / 1024.0; }
    double logKilobytes() const { return double(fs::file_size(logFile())) / 1024.0; }

private:
    fs::path home_;
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = 0;
    long peakKilobytes_ = 0;
    Clock::time_point started_;
};

// Well above what the app needs, far below what the defects cost (hundreds of MB). Under the address sanitizer the
// libraries alone (the movie codecs' among them) take about 400 MB before the app does anything.
#if defined(KELVORA_ADDRESS_SANITIZER)
constexpr double kMaxPeakMegabytes = 600;
#else
constexpr double kMaxPeakMegabytes = 400;
#endif
constexpr double kMaxLogKilobytes = 512;
#if defined(KELVORA_ADDRESS_SANITIZER)
// The sanitizer's leak check at exit adds its own time to quitting.
constexpr double kMaxQuitSeconds = 3.0;
#else
constexpr double kMaxQuitSeconds = 1.0;
#endif

// A test's name made of its case's name: the letters and digits of it.
template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* p = info.param.name; *p != '\0'; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    }
    return name;
}

// The demo shop's fixtures on loopback (not started yet), every other request not found.
std::unique_ptr<testing::ShopServer> demoShop() {
    testing::ShopServer::Options options;
    options.fixtureRoot = (fs::path(KELVORA_SOURCE_DIR) / "tests" / "fixtures" / "demo").string();
    auto server = std::make_unique<testing::ShopServer>(options);
    server->setFallback([](const testing::RecordedRequest&) { return testing::ShopServer::notFound(); });
    return server;
}

// Starts the program against `server`, lets start-up reach the shop and settle on a user of its own, then ends it
// with Ctrl-C: the seconds quitting took, or -1 when it ended before (a failure says how) or did not end within 10 s.
double startUpThenInterrupt(AppProcess& app, const testing::ShopServer& server) {
    app.start(server.baseUrl(), 60);
    EXPECT_TRUE(AppProcess::waitUntil([&] { return app.logContains("start-up: user restored") || !app.running(); },
                                      20))
        << app.log();
    if (!app.running()) {
        ADD_FAILURE() << "the app ended by itself: " << app.exitDescription() << "\n" << app.log();
        return -1;
    }
    return app.interrupt();
}

void printRow(const std::string& table, const std::string& name, const std::string& outcome, AppProcess& app,
              double quitSeconds) {
    std::printf("%s | %s | %s | peak %.0f MB | log %.0f KB | quit in %.2f s | %s\n", table.c_str(), name.c_str(),
                outcome.c_str(), app.peakMegabytes(), app.logKilobytes(), quitSeconds, app.exitDescription().c_str());
}

// ---- Bad replies --------------------------------------------------------------------------------------------

enum class Behaviour { Text, Empty, Status500, Array, WrongKinds, DeepNesting, Huge, NeverEnds, LateDuringExit };

struct BadReplyCase {
    const char* name;
    Behaviour behaviour;
    // What the app's log says of the failure ("" when the reply decodes and screens take their failure path).
    const char* logged;
};

// Every API request gets the same bad reply; pictures are not found.
class BadReplyServer {
public:
    explicit BadReplyServer(Behaviour behaviour) : behaviour_(behaviour) {
        server_.Post(R"(/api/.*)", [this](const httplib::Request&, httplib::Response& response) { answer(response); });
        server_.Get(R"(.*)", [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~BadReplyServer() {
        release();
        stopping_ = true;
        server_.stop();
        thread_.join();
    }

    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api"; }
    int requests() const { return requests_.load(); }
    int waiting() const { return waiting_.load(); }
    // Lets held replies go.
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    void answer(httplib::Response& response) {
        ++requests_;
        switch (behaviour_) {
        case Behaviour::Text:
            response.set_content("<html><body>Maintenance</body></html>", "text/html");
            break;
        case Behaviour::Empty:
            response.set_content("", "application/json");
            break;
        case Behaviour::Status500:
            response.status = 500;
            response.set_content(R"({"code":500,"message":"internal error"})", "application/json");
            break;
        case Behaviour::Array:
            response.set_content("[1,2,3]", "application/json");
            break;
        case Behaviour::WrongKinds:
            response.set_content(R"({"code":"1","message":{"text":5},"has_more":"yes","data":[null,"x",7,{"user_id":"abc",
                "access_token":12,"list":"none","image_url":[1],"price":{"p":1}}]})",
                                 "application/json");
            break;
        case Behaviour::DeepNesting:
            response.set_content(std::string(100'000, '[') + std::string(100'000, ']'), "application/json");
            break;
        case Behaviour::Huge: {
            // Made once, announced with its length and handed out in pieces as the socket takes them, of a type the
            // server does not compress: each request costs the server little and its headers go out at once.
            static const std::string body = "{\"code\":1,\"data\":\"" + std::string(50u * 1024 * 1024, 'x') + "\"}";
            response.set_content_provider(body.size(), "application/octet-stream",
                                          [](size_t offset, size_t length, httplib::DataSink& sink) {
                return sink.write(body.data() + offset, std::min<size_t>(length, 1024 * 1024));
            });
            break;
        }
        case Behaviour::NeverEnds:
            // One byte every half second, for as long as the app listens (30 s at most).
            // Not a type the server compresses: a compressor would hold the bytes back.
            response.set_chunked_content_provider("application/octet-stream",
                                                  [this](size_t, httplib::DataSink& sink) {
                for (int i = 0; i < 60 && !stopping_; ++i) {
                    if (!sink.write(i == 0 ? "[" : " ", 1)) return false;
                    std::this_thread::sleep_for(std::chrono::milliseconds(500));
                }
                return false;
            });
            break;
        case Behaviour::LateDuringExit: {
            // Held until the test has sent Ctrl-C, then a good reply at once.
            ++waiting_;
            std::unique_lock lock(mutex_);
            changed_.wait_for(lock, std::chrono::seconds(30), [this] { return released_; });
            response.set_content(R"({"code":1,"message":"","data":{"user_id":7,"access_token":"t7"}})",
                                 "application/json");
            break;
        }
        }
    }

    Behaviour behaviour_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::atomic<int> requests_ = 0;
    std::atomic<int> waiting_ = 0;
    std::atomic<bool> stopping_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
};

class BadReplyRunTest : public ::testing::TestWithParam<BadReplyCase> {};

TEST_P(BadReplyRunTest, FailsCleanlyInBoundedMemoryAndQuitsWithinASecond) {
    const BadReplyCase& c = GetParam();
    BadReplyServer server(c.behaviour);
    AppProcess app;
    constexpr double kDeadline = 2;
    app.start(server.baseUrl(), kDeadline);

    double quit = -1;
    if (c.behaviour == Behaviour::LateDuringExit) {
        ASSERT_TRUE(AppProcess::waitUntil([&] { return server.waiting() > 0 || !app.running(); }, 20)) << app.log();
        ASSERT_TRUE(app.running()) << app.log();
        // Ctrl-C, and the held replies arrive while the app quits.
        const auto sent = Clock::now();
        std::thread late([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            server.release();
        });
        quit = app.interrupt();
        late.join();
        if (quit >= 0) quit = secondsSince(sent);
    } else {
        ASSERT_TRUE(AppProcess::waitUntil([&] { return server.requests() >= 2 || !app.running(); }, 20)) << app.log();
        if (c.logged[0] != '\0') {
            // Long enough for the deadline of a reply that never ends.
            EXPECT_TRUE(AppProcess::waitUntil([&] { return app.logContains(c.logged) || !app.running(); },
                                              kDeadline + 15))
                << "expected \"" << c.logged << "\" in the log:\n" << app.log().substr(0, 20000);
        } else {
            // Nothing to look for but the replies themselves: the app has handled the first two.
            EXPECT_TRUE(AppProcess::waitUntil([&] { return app.linesStartingWith("reply ") >= 2 || !app.running(); },
                                              20))
                << app.log().substr(0, 20000);
        }
        ASSERT_TRUE(app.running()) << "the app ended by itself: " << app.exitDescription() << "\n" << app.log();
        quit = app.interrupt();
    }

    printRow("bad reply", c.name, c.logged[0] != '\0' ? std::string("fails: ") + c.logged : "no data", app, quit);
    ASSERT_GE(quit, 0) << "did not quit within 10 s";
    EXPECT_TRUE(app.exitedCleanly()) << app.exitDescription() << "\n" << app.log().substr(0, 20000);
    EXPECT_LT(quit, kMaxQuitSeconds);
    EXPECT_LT(app.peakMegabytes(), kMaxPeakMegabytes);
    EXPECT_LT(app.logKilobytes(), kMaxLogKilobytes);
    EXPECT_EQ(app.log().find("AddressSanitizer"), std::string::npos) << app.log();
}

INSTANTIATE_TEST_SUITE_P(
    EveryBadReply, BadReplyRunTest,
    ::testing::Values(BadReplyCase{"not JSON", Behaviour::Text, "the reply is not JSON"},
                      // No body: an answer that carries nothing, which the screens read as a refusal.
                      BadReplyCase{"empty", Behaviour::Empty, ""},
                      BadReplyCase{"status 500", Behaviour::Status500, "the server answered with status 500"},
                      BadReplyCase{"array", Behaviour::Array, ""},
                      BadReplyCase{"wrong kinds", Behaviour::WrongKinds, ""},
                      BadReplyCase{"100000-deep nesting", Behaviour::DeepNesting, "the reply is nested too deeply"},
                      BadReplyCase{"50 MB body", Behaviour::Huge, "the reply is larger than"},
                      BadReplyCase{"never ends", Behaviour::NeverEnds, "the request took longer than 2 s"},
                      BadReplyCase{"late reply during exit", Behaviour::LateDuringExit, ""}),
    caseName<BadReplyCase>);

// ---- Corrupted files ----------------------------------------------------------------------------------------

enum class Damage { Truncated, Random, WrongKinds, NulKey, Folder };

struct CorruptFileCase {
    const char* name;
    bool userFile; // else the preferences file
    Damage damage;
};

// A binary property list {"éU+0000x": 1}: libplist aborts when it hands out this key.
std::string plistWithNulKey() {
    return std::string("bplist00\xD1\x01\x02\x63\x00\xE9\x00\x00\x00\x78\x10\x01\x08\x0B\x12", 23) + std::string(6, '\0') +
           "\x01\x01" + std::string(7, '\0') + "\x03" + std::string(15, '\0') + "\x14";
}

std::string damagedBytes(Damage damage) {
    const std::string good = base::Coder::archivedValueData(
        {{"user_Id", 42}, {"access_token", "token-42"}, {"nick_name", "顾客"}, {"kHistoryList", {"眼镜", "墨镜"}}});
    switch (damage) {
    case Damage::Truncated:
        return good.substr(0, good.size() / 2);
    case Damage::Random: {
        std::mt19937 random(16);
        std::string bytes = "bplist00";
        for (int i = 0; i < 300; ++i) bytes += static_cast<char>(random() & 0xFF);
        return bytes;
    }
    case Damage::WrongKinds:
        return base::Coder::archivedValueData(base::Json::array({"user_Id", 42, base::Json::object()}));
    case Damage::NulKey:
        return plistWithNulKey();
    case Damage::Folder:
        break;
    }
    return {};
}

class CorruptFileRunTest : public ::testing::TestWithParam<CorruptFileCase> {};

TEST_P(CorruptFileRunTest, TheAppStartsAndQuitsCleanly) {
    const CorruptFileCase& c = GetParam();
    const auto server = demoShop();
    ASSERT_TRUE(server->start());

    AppProcess app;
    const fs::path file = c.userFile ? app.documents() / "com.kelvora.user.plist" : app.preferences();
    fs::create_directories(file.parent_path());
    if (c.damage == Damage::Folder) {
        fs::create_directories(file / "inside");
    } else {
        std::ofstream(file, std::ios::binary) << damagedBytes(c.damage);
    }
    const double quit = startUpThenInterrupt(app, *server);
    std::string outcome = "starts, restores a user";
    if (c.userFile && c.damage != Damage::Folder) {
        outcome += base::Coder::unarchiveValueFromFile(file) ? ", file replaced by a good one" : ", file left as is";
    } else if (c.damage == Damage::Folder) {
        outcome += fs::is_directory(file) ? ", folder left in place" : ", folder replaced";
    } else {
        outcome += readFile(file) == damagedBytes(c.damage) ? ", file left as is" : ", file rewritten";
    }
    printRow("corrupted file", c.name, outcome, app, quit);
    ASSERT_GE(quit, 0) << "did not quit within 10 s";
    EXPECT_TRUE(app.exitedCleanly()) << app.exitDescription() << "\n" << app.log().substr(0, 20000);
    EXPECT_LT(quit, kMaxQuitSeconds);
    EXPECT_EQ(app.log().find("Assertion"), std::string::npos) << app.log();
}

INSTANTIATE_TEST_SUITE_P(
    EveryDamage, CorruptFileRunTest,
    ::testing::Values(CorruptFileCase{"user file truncated", true, Damage::Truncated},
                      CorruptFileCase{"user file random", true, Damage::Random},
                      CorruptFileCase{"user file wrong kinds", true, Damage::WrongKinds},
                      CorruptFileCase{"user file NUL key", true, Damage::NulKey},
                      CorruptFileCase{"user file is a folder", true, Damage::Folder},
                      CorruptFileCase{"preferences truncated", false, Damage::Truncated},
                      CorruptFileCase{"preferences random", false, Damage::Random},
                      CorruptFileCase{"preferences wrong kinds", false, Damage::WrongKinds},
                      CorruptFileCase{"preferences NUL key", false, Damage::NulKey},
                      CorruptFileCase{"preferences is a folder", false, Damage::Folder}),
    caseName<CorruptFileCase>);

// ---- Planted files -------------------------------------------------------------------------------------------

// The files the app opens at start-up and at exit, relative to its home: the member, the launch page, the settings,
// the device's identifiers, the SDK's event log, and the rollback journal of the object store (which SQLite reads
// back by name when the store has pages).
const char* const kKeptFiles[] = {
    "Documents/com.kelvora.user.plist",      "Documents/KVRADPage.plist",
    "Documents/Kelvora.sqlite-journal",      "Library/Preferences/com.kelvora.app.plist",
    "Library/Preferences/device-identifiers.json", "Library/Logs/sdk-events.jsonl",
};
// The folders that hold them.
const char* const kKeptFolders[] = {"Documents", "Library/Preferences", "Library/Logs", "Library/Caches"};

struct PlantedCase {
    const char* name;
    testing::Planted planted;
    bool atFolders; // in place of the folders, else of the files
};

void PrintTo(const PlantedCase& c, std::ostream* out) { *out << c.name; }

class PlantedFileRunTest : public ::testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedFileRunTest, TheAppStartsWritesNothingOutsideItsHomeAndQuitsAtOnce) {
    const PlantedCase& c = GetParam();
    const auto server = demoShop();
    ASSERT_TRUE(server->start());

    AppProcess app;
    testing::OutsideFolder outside;
    if (c.atFolders) {
        for (const char* folder : kKeptFolders) {
            const fs::path where = app.home() / folder;
            fs::create_directories(where.parent_path());
            if (c.planted == testing::Planted::Fifo) {
                ASSERT_EQ(::mkfifo(where.c_str(), 0600), 0) << folder;
            } else {
                fs::create_directory_symlink(outside.path(), where);
            }
        }
    } else {
        // A store with pages, so that SQLite looks for its journal.
        fs::create_directories(app.documents());
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((app.documents() / "Kelvora.sqlite").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE kept (x); INSERT INTO kept VALUES (1);", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        for (const char* file : kKeptFiles) {
            const fs::path where = app.home() / file;
            fs::create_directories(where.parent_path());
            ASSERT_TRUE(outside.plant(where, c.planted)) << file;
        }
    }
    const double quit = startUpThenInterrupt(app, *server);
    printRow("planted", c.name, outside.untouched() ? "nothing written outside" : "WROTE OUTSIDE", app, quit);
    ASSERT_GE(quit, 0) << "did not quit within 10 s";
    EXPECT_TRUE(app.exitedCleanly()) << app.exitDescription() << "\n" << app.log().substr(0, 20000);
    EXPECT_LT(quit, kMaxQuitSeconds);
    EXPECT_TRUE(outside.untouched()) << "the app wrote through what was planted";
    if (c.planted != testing::Planted::Folder) {
        // What was planted is out of the way and the member is kept in a file of the app's own.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(app.documents() / "com.kelvora.user.plist")));
    }
    if (!c.atFolders && c.planted != testing::Planted::Folder) {
        // Each kept file the app reads at start (all but the launch page, which a reply may only replace) was seen
        // and set aside, not taken for a missing file.
        for (const std::string file : kKeptFiles) {
            if (file == "Documents/KVRADPage.plist") continue;
            const fs::path where = app.home() / file;
            const std::string setAside = where.filename().string() + ".unreadable-";
            EXPECT_EQ(testing::entriesStartingWith(where.parent_path(), setAside).size(), 1u) << file;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryPlant, PlantedFileRunTest,
    ::testing::Values(PlantedCase{"FIFO at every kept file", testing::Planted::Fifo, false},
                      PlantedCase{"link to a file outside at every kept file", testing::Planted::LinkToAFile, false},
                      PlantedCase{"link to nothing outside at every kept file", testing::Planted::LinkToNothing, false},
                      PlantedCase{"second name of a file outside at every kept file", testing::Planted::SecondName,
                                  false},
                      PlantedCase{"folder at every kept file", testing::Planted::Folder, false},
                      PlantedCase{"socket at every kept file", testing::Planted::Socket, false},
                      PlantedCase{"link out of the home at every folder", testing::Planted::LinkToAFile, true},
                      PlantedCase{"FIFO at every folder", testing::Planted::Fifo, true}),
    caseName<PlantedCase>);

} // namespace
