// Start-up: `kelvora --headless --screenshot` until the PNG is written, against the bare program that links the
// same libraries and exits. Rounds alternate between the two; the figures are the medians of wall time and of peak
// memory (resident set), and their ratios. Two starts are measured:
// - a first launch (a fresh home each round): the guide over the Home tab;
// - a later start (the guide left before, so the Home tab shows): the Home feed laid out.
// Both run against the demo shop on loopback with its chat server, which the app signs in to at launch; the
// screenshot is taken once start-up has settled (its replies and pictures have arrived), so what is measured is the
// app and a local shop, not a network.
//
//   startup_bench [rounds]     (default 15)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

struct Run {
    double milliseconds = 0;
    double cpuMilliseconds = 0; // user and system, all threads
    double megabytes = 0;
    bool ok = false;
};

// Runs the program once with its output dropped; the peak resident set comes from the child's own usage.
Run runOnce(const std::vector<std::string>& arguments, const std::filesystem::path& home,
            const std::string& apiBaseUrl, const std::vector<std::string>& chatEnvironment,
            const std::string& outputFile = "/dev/null") {
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) environment.emplace_back(*variable);
    environment.push_back("KELVORA_HOME=" + home.string());
    environment.push_back("KELVORA_API_BASE_URL=" + apiBaseUrl);
    environment.push_back("KELVORA_GEOCODER_BASE_URL=http://127.0.0.1:1");
    environment.insert(environment.end(), chatEnvironment.begin(), chatEnvironment.end());
    std::vector<char*> envp;
    for (auto& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    Run run;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(child, &status, 0, &usage) == child) {
            run.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            run.megabytes = static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
            auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
            run.cpuMilliseconds = ms(usage.ru_utime) + ms(usage.ru_stime);
            run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The demo shop on a free loopback port, its output in a file; stopped with the object.
class DemoShop {
public:
    explicit DemoShop(const std::filesystem::path& scratch) : log_(scratch / "shop.log") {
        const std::string logPath = log_.string();
        std::vector<std::string> arguments{KELVORA_SHOP_PROGRAM, "--port", "0", "--chat", "--fixtures",
                                           KELVORA_DEMO_FIXTURES};
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        // The first line it prints is its API base address.
        for (int attempt = 0; pid_ && attempt < 500 && url_.empty(); ++attempt) {
            std::ifstream in(log_);
            std::string line;
            if (std::getline(in, line) && line.rfind("http://", 0) == 0) {
                url_ = line;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        // Then "chat <host> <port> <domain>" once its chat server is up, or "chat unavailable".
        for (int attempt = 0; pid_ && attempt < 3000 && !chatKnown_; ++attempt) {
            std::ifstream in(log_);
            std::string line;
            while (std::getline(in, line)) {
                if (line.rfind("chat ", 0) != 0) continue;
                chatKnown_ = true;
                char host[256] = {}, domain[256] = {};
                int port = 0;
                if (std::sscanf(line.c_str(), "chat %255s %d %255s", host, &port, domain) == 3) {
                    chatEnvironment_ = {std::string("KELVORA_IM_HOST=") + host,
                                        "KELVORA_IM_PORT=" + std::to_string(port),
                                        std::string("KELVORA_IM_DOMAIN=") + domain};
                }
            }
            if (!chatKnown_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~DemoShop() {
        if (!pid_) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    const std::string& url() const { return url_; }
    // The app's settings for the chat server; empty when it did not start.
    const std::vector<std::string>& chatEnvironment() const { return chatEnvironment_; }

private:
    std::filesystem::path log_;
    pid_t pid_ = 0;
    std::string url_;
    bool chatKnown_ = false;
    std::vector<std::string> chatEnvironment_;
};

struct Figures {
    std::vector<double> appTimes, appMemory, bareTimes, bareMemory, appCpu, bareCpu;

    void add(const Run& app, const Run& bare) {
        appTimes.push_back(app.milliseconds);
        appMemory.push_back(app.megabytes);
        bareTimes.push_back(bare.milliseconds);
        bareMemory.push_back(bare.megabytes);
        appCpu.push_back(app.cpuMilliseconds);
        bareCpu.push_back(bare.cpuMilliseconds);
    }

    void print(const char* title, int rounds) const {
        const double appTime = median(appTimes), bareTime = median(bareTimes);
        const double appPeak = median(appMemory), barePeak = median(bareMemory);
        std::printf("%s, median of %d rounds\n", title, rounds);
        std::printf("  time:        kelvora %7.1f ms   bare %7.1f ms   ratio %.2fx (goal <= 2x)\n", appTime, bareTime,
                    appTime / bareTime);
        std::printf("  peak memory: kelvora %7.1f MB   bare %7.1f MB   ratio %.2fx (goal <= 2x)\n", appPeak, barePeak,
                    appPeak / barePeak);
        // For reference on a busy machine, where wall time also holds the wait for a processor.
        std::printf("  processor:   kelvora %7.1f ms   bare %7.1f ms   ratio %.2fx (all threads, user + system)\n",
                    median(appCpu), median(bareCpu), median(appCpu) / median(bareCpu));
    }
};

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    namespace fs = std::filesystem;
    const fs::path scratch = fs::temp_directory_path() / ("kelvora-startup-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    const std::string screenshot = (scratch / "first-screen.png").string();
    auto fail = [&](const char* why) {
        std::fprintf(stderr, "startup_bench: %s\n", why);
        fs::remove_all(scratch);
        return 1;
    };

    DemoShop shop(scratch);
    if (shop.url().empty()) return fail("the demo shop did not start");
    if (shop.chatEnvironment().empty()) return fail("the demo shop's chat server did not start");
    const auto& chat = shop.chatEnvironment();
    const std::string bareProgram = KELVORA_BARE_PROGRAM;
    // One warm-up run of each, so that both start with the libraries in the page cache.
    runOnce({bareProgram}, scratch / "warm-bare", shop.url(), chat);
    runOnce({KELVORA_PROGRAM, "--headless", "--screenshot", screenshot}, scratch / "warm-app", shop.url(), chat);
    Figures firstLaunch;
    for (int round = 0; round < rounds; ++round) {
        const fs::path home = scratch / ("home-" + std::to_string(round));
        fs::remove(screenshot);
        const Run app = runOnce({KELVORA_PROGRAM, "--headless", "--screenshot", screenshot}, home, shop.url(), chat);
        if (!app.ok || !fs::exists(screenshot)) return fail("kelvora did not write its screenshot");
        firstLaunch.add(app, runOnce({bareProgram}, home, shop.url(), chat));
    }

    Figures homeFeed;
    {
        // Warm the sandbox: leave the guide once, as a shopper does on the first launch.
        const fs::path home = scratch / "warm-home";
        const fs::path script = scratch / "leave-guide.kvs";
        std::ofstream(script) << "swipe left\nswipe left\ntap goBtn\nwait-gone goBtn\nquit\n";
        const fs::path output = scratch / "leave-guide.out";
        if (!runOnce({KELVORA_PROGRAM, "--headless", "--script", script.string()}, home, shop.url(), chat, output).ok) {
            std::ifstream in(output);
            std::string line;
            while (std::getline(in, line)) {
                const bool traffic = line.rfind("POST ", 0) == 0 || line.rfind("reply ", 0) == 0;
                if (!traffic) std::fprintf(stderr, "%s\n", line.c_str());
            }
            return fail("kelvora could not leave the guide");
        }
        for (int round = 0; round < rounds; ++round) {
            // The advertisement fetched at the previous start would cover the Home tab; this start shows none.
            for (const auto& entry : fs::recursive_directory_iterator(home)) {
                if (entry.path().filename() == "KVRADPage.plist") fs::remove(entry.path());
            }
            fs::remove(screenshot);
            const Run app = runOnce({KELVORA_PROGRAM, "--headless", "--screenshot", screenshot}, home, shop.url(), chat);
            if (!app.ok || !fs::exists(screenshot)) return fail("kelvora did not write its Home screenshot");
            homeFeed.add(app, runOnce({bareProgram}, home, shop.url(), chat));
        }
        // KELVORA_STARTUP_SCREENSHOT=file keeps the last Home screenshot to look at.
        if (const char* keep = std::getenv("KELVORA_STARTUP_SCREENSHOT")) {
            fs::copy_file(screenshot, keep, fs::copy_options::overwrite_existing);
        }
    }
    fs::remove_all(scratch);
    firstLaunch.print("first launch (guide) to the first screen's PNG", rounds);
    homeFeed.print("later start against the demo shop to the laid-out Home feed's PNG", rounds);
    return 0;
}
