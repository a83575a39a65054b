#pragma once

// The demo shop's program (kelvora-shop-server) as a developer runs it, in a process of its own for a test: on the
// demo fixtures and a port of its own, with a limit of open files when the test gives one, its output in a folder
// of the test's. It is stopped as the test ends (SIGTERM, and waited for).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "KelvoraSourceDir.h"

namespace demoshop {

class DemoShopProgram {
public:
    // Starts the program on the demo fixtures with `arguments` besides them, under `openFiles` (RLIMIT_NOFILE) when
    // given, and waits until it listens (`port` is 0 when it never did).
    explicit DemoShopProgram(std::vector<std::string> arguments = {}, std::optional<rlimit> openFiles = std::nullopt)
        : folder_(makeFolder()) {
        std::vector<std::string> args = {KELVORA_SHOP_SERVER_PROGRAM, "--port", "0", "--fixtures",
                                         KELVORA_SOURCE_DIR "/tests/fixtures/demo"};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        const std::string out = (folder_ / "stdout.txt").string();
        const std::string err = (folder_ / "stderr.txt").string();
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only calls a child of a threaded process may make before it runs the program.
            if (openFiles && ::setrlimit(RLIMIT_NOFILE, &*openFiles) != 0) ::_exit(126);
            const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (outFd < 0 || errFd < 0 || ::dup2(outFd, STDOUT_FILENO) < 0 || ::dup2(errFd, STDERR_FILENO) < 0) {
                ::_exit(126);
            }
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        // The address it prints once it listens: "http://127.0.0.1:<port>/api".
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (pid_ > 0 && port_ == 0 && std::chrono::steady_clock::now() < until) {
            const std::string printed = output();
            const auto colon = printed.find("127.0.0.1:");
            const auto end = printed.find("/api\n");
            if (colon != std::string::npos && end != std::string::npos) {
                port_ = std::atoi(printed.c_str() + colon + 10);
                break;
            }
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_NE(port_, 0) << "the shop did not start: " << errors();
    }
    ~DemoShopProgram() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (::waitpid(pid_, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > until) {
                    ::kill(pid_, SIGKILL);
                    ::waitpid(pid_, &status, 0);
                    ADD_FAILURE() << "the shop did not stop on SIGTERM";
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    DemoShopProgram(const DemoShopProgram&) = delete;
    DemoShopProgram& operator=(const DemoShopProgram&) = delete;

    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    std::string output() const { return fileText(folder_ / "stdout.txt"); }
    std::string errors() const { return fileText(folder_ / "stderr.txt"); }

    // A line of the process's /proc status, such as VmHWM (its peak resident memory), in bytes; 0 when there is none.
    std::size_t memoryFigure(const std::string& name) const {
        std::istringstream status(fileText(procFile("status")));
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with(name + ":")) return std::stoul(line.substr(name.size() + 1)) * 1024;
        }
        return 0;
    }
    // The soft limit of open files the process runs with; 0 when it cannot be read.
    std::size_t openFilesLimit() const {
        constexpr std::string_view kLine = "Max open files";
        std::istringstream limits(fileText(procFile("limits")));
        for (std::string line; std::getline(limits, line);) {
            if (line.starts_with(kLine)) return std::stoul(line.substr(kLine.size()));
        }
        return 0;
    }

private:
    static std::filesystem::path makeFolder() {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const auto folder = std::filesystem::temp_directory_path() / ("kelvora-shop-program-" + test + "-XXXXXX");
        std::string pattern = folder.string();
        if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "no folder " << pattern;
        return pattern;
    }
    static std::string fileText(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::filesystem::path procFile(const char* name) const {
        return std::filesystem::path("/proc") / std::to_string(pid_) / name;
    }

    std::filesystem::path folder_;
    pid_t pid_ = -1;
    int port_ = 0;
};

} // namespace demoshop
