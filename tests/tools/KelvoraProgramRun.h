#pragma once

// The kelvora program run as a developer or CI runs it: its own process with its own home, against a shop address,
// headless on a phone-sized screen, in a given folder, bounded in time (a hung program is killed and the test fails).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/base/Bitmap.h"

extern char** environ;

namespace demoshop {

struct ProgramRun {
    int exitCode = -1; // -1: killed or did not start
    std::string out;
    std::string err;
};

inline std::string readWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A program run in its own process: the whole command line (the program first), the whole environment, the folder
// it starts in and where its output goes (stdout.txt and stderr.txt), bounded in time.
struct ProgramRunOptions {
    std::vector<std::string> commandLine;
    std::vector<std::string> environment;
    std::filesystem::path workFolder;
    std::filesystem::path logFolder;
    double limitSeconds = 120;
    // Called with the program's process id every time the run is looked at while it lasts (about every 20 ms):
    // for a test that acts on the running program, such as sending it a signal.
    std::function<void(pid_t)> whileRunning;
    // For a program that starts others (a script that runs a server beside the app): it runs in a process group of
    // its own, and a run past its limit ends the whole group.
    bool ownProcessGroup = false;
};

// Runs the program and waits for it to end.
inline ProgramRun runProgram(const ProgramRunOptions& options) {
    namespace fs = std::filesystem;
    std::vector<std::string> environment = options.environment;
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = options.commandLine;
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ProgramRun run;
    if (args.empty()) return run;

    fs::create_directories(options.workFolder);
    fs::create_directories(options.logFolder);
    const fs::path outFile = options.logFolder / "stdout.txt";
    const fs::path errFile = options.logFolder / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, options.workFolder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (options.ownProcessGroup) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        run.err = "could not start " + args.front();
        return run;
    }
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::duration<double>(options.limitSeconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (options.whileRunning) options.whileRunning(pid);
        if (std::chrono::steady_clock::now() > giveUp) {
            kill(options.ownProcessGroup ? -pid : pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << args.front() << " did not finish within " << options.limitSeconds << " s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    run.out = readWholeFile(outFile);
    run.err = readWholeFile(errFile);
    return run;
}

// The environment of this process without the variables `names`.
inline std::vector<std::string> environmentWithout(std::initializer_list<std::string_view> names) {
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        const std::string_view entry = *variable;
        bool dropped = false;
        for (const auto name : names) {
            dropped = dropped || (entry.starts_with(name) && entry.size() > name.size() && entry[name.size()] == '=');
        }
        if (!dropped) environment.emplace_back(entry);
    }
    return environment;
}

// The leak checker's options for the kelvora program (LSAN_OPTIONS=…, with its suppressions file in `logFolder`): in
// sanitizer builds, fontconfig keeps the fonts it matched for the life of the process, and libstrophe the state of
// a chat sign-in the server cut off (see tests/LeakSuppressions.cpp); the program's own allocations stay
// leak-checked.
inline std::string kelvoraLeakOptions(const std::filesystem::path& logFolder) {
    std::filesystem::create_directories(logFolder);
    std::ofstream(logFolder / "lsan.supp") << "leak:libfontconfig.so\nleak:libstrophe.so\n";
    return "LSAN_OPTIONS=suppressions=" + (logFolder / "lsan.supp").string();
}

struct KelvoraRunOptions {
    std::filesystem::path program;
    std::filesystem::path home;       // KELVORA_HOME
    std::string apiBaseUrl;           // KELVORA_API_BASE_URL
    std::filesystem::path workFolder; // the current folder: relative screenshot paths land here
    std::filesystem::path logFolder;  // stdout.txt and stderr.txt
    std::vector<std::string> arguments;
    double limitSeconds = 120;
    // As ProgramRunOptions::whileRunning.
    std::function<void(pid_t)> whileRunning;
};

// Runs the program with `options.arguments` after "--headless --screen 375x667" and waits for it to end.
inline ProgramRun runKelvoraProgram(const KelvoraRunOptions& options) {
    ProgramRunOptions run;
    run.environment = environmentWithout({"KELVORA_HOME", "KELVORA_API_BASE_URL", "LSAN_OPTIONS"});
    run.environment.push_back("KELVORA_HOME=" + options.home.string());
    run.environment.push_back("KELVORA_API_BASE_URL=" + options.apiBaseUrl);
    // The demo shop serves the static web pages and the courier's tracking page too.
    for (const char* variable : {"KELVORA_STATIC_WEB_HOST", "KELVORA_COURIER_TRACKING_HOST"}) {
        if (options.apiBaseUrl.ends_with("/api") && !std::getenv(variable)) {
            run.environment.push_back(std::string(variable) + "=" +
                                      options.apiBaseUrl.substr(0, options.apiBaseUrl.size() - 4));
        }
    }
    run.environment.push_back(kelvoraLeakOptions(options.logFolder));
    run.commandLine = {options.program.string(), "--headless", "--screen", "375x667"};
    run.commandLine.insert(run.commandLine.end(), options.arguments.begin(), options.arguments.end());
    run.workFolder = options.workFolder;
    run.logFolder = options.logFolder;
    run.limitSeconds = options.limitSeconds;
    run.whileRunning = options.whileRunning;
    return runProgram(run);
}

// The script's failure report, or the end of what the program wrote.
inline std::string scriptFailureOf(const ProgramRun& run) {
    if (const auto at = run.err.find("kelvora: script "); at != std::string::npos) return run.err.substr(at);
    return run.err.substr(run.err.size() > 3000 ? run.err.size() - 3000 : 0);
}

// Each named screenshot in `folder` is a PNG of the whole phone screen at twice its size (750 × 1334).
inline void expectScreenshots(const std::filesystem::path& folder, std::initializer_list<const char*> shots) {
    for (const char* shot : shots) {
        const auto picture = base::Bitmap::decode(readWholeFile(folder / (std::string(shot) + ".png")));
        ASSERT_TRUE(picture) << (folder / shot).string() << ".png";
        EXPECT_EQ(picture->width(), 750) << shot;
        EXPECT_EQ(picture->height(), 1334) << shot;
    }
}

} // namespace demoshop
