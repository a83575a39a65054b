// Start-up: `kelvora --headless --screenshot` on a first launch (a fresh home each round) until the PNG is written,
// against the bare program that links the same libraries and exits. Rounds alternate between the two; the figures
// are the medians of wall time and of peak memory (resident set), and their ratios. The app's shop address is a
// closed loopback port, so its start-up requests fail at once: what is measured is the app, not a network.
//
//   startup_bench [rounds]     (default 15)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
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
Run runOnce(const std::vector<std::string>& arguments, const std::filesystem::path& home) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) environment.emplace_back(*variable);
    environment.push_back("KELVORA_HOME=" + home.string());
    environment.push_back("KELVORA_API_BASE_URL=http://127.0.0.1:1/api");
    environment.push_back("KELVORA_GEOCODER_BASE_URL=http://127.0.0.1:1");
    std::vector<char*> envp;
    for (auto& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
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

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    namespace fs = std::filesystem;
    const fs::path scratch = fs::temp_directory_path() / ("kelvora-startup-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    const std::string screenshot = (scratch / "first-screen.png").string();

    std::vector<double> appTimes, appMemory, bareTimes, bareMemory, appCpu, bareCpu;
    // One warm-up run of each, so that both start with the libraries in the page cache.
    runOnce({KELVORA_BARE_PROGRAM}, scratch / "warm-bare");
    runOnce({KELVORA_PROGRAM, "--headless", "--screenshot", screenshot}, scratch / "warm-app");
    for (int round = 0; round < rounds; ++round) {
        const fs::path home = scratch / ("home-" + std::to_string(round));
        fs::remove(screenshot);
        const Run app = runOnce({KELVORA_PROGRAM, "--headless", "--screenshot", screenshot}, home);
        if (!app.ok || !fs::exists(screenshot)) {
            std::fprintf(stderr, "startup_bench: kelvora did not write its screenshot\n");
            fs::remove_all(scratch);
            return 1;
        }
        const Run bare = runOnce({KELVORA_BARE_PROGRAM}, home);
        appTimes.push_back(app.milliseconds);
        appMemory.push_back(app.megabytes);
        bareTimes.push_back(bare.milliseconds);
        bareMemory.push_back(bare.megabytes);
        appCpu.push_back(app.cpuMilliseconds);
        bareCpu.push_back(bare.cpuMilliseconds);
    }
    fs::remove_all(scratch);

    const double appTime = median(appTimes), bareTime = median(bareTimes);
    const double appPeak = median(appMemory), barePeak = median(bareMemory);
    std::printf("start-up to the first screen's PNG, median of %d rounds\n", rounds);
    std::printf("  time:        kelvora %7.1f ms   bare %7.1f ms   ratio %.2fx (goal <= 2x)\n", appTime, bareTime,
                appTime / bareTime);
    std::printf("  peak memory: kelvora %7.1f MB   bare %7.1f MB   ratio %.2fx (goal <= 2x)\n", appPeak, barePeak,
                appPeak / barePeak);
    // For reference on a busy machine, where wall time also holds the wait for a processor.
    std::printf("  processor:   kelvora %7.1f ms   bare %7.1f ms   ratio %.2fx (all threads, user + system)\n",
                median(appCpu), median(bareCpu), median(appCpu) / median(bareCpu));
    return 0;
}
