#pragma once

// What someone else may plant where the app keeps a file or makes a temporary one: a FIFO, a link out of the home
// (to a file, or to nothing yet), a second name of a file outside, a folder, a socket. For tests that every file in the
// home is opened one way: never through a link, never waiting on a FIFO, never writing outside the home.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing {

enum class Planted { Fifo, LinkToAFile, LinkToNothing, SecondName, Folder, Socket };

inline constexpr Planted kEveryPlant[] = {Planted::Fifo,       Planted::LinkToAFile, Planted::LinkToNothing,
                                          Planted::SecondName, Planted::Folder,      Planted::Socket};

inline const char* describe(Planted planted) {
    switch (planted) {
    case Planted::Fifo: return "a FIFO";
    case Planted::LinkToAFile: return "a link to a file outside";
    case Planted::LinkToNothing: return "a link to nothing yet outside";
    case Planted::SecondName: return "a second name of a file outside";
    case Planted::Folder: return "a folder";
    case Planted::Socket: return "a socket";
    }
    return "?";
}

// A folder outside the app's home holding one file, which the plants lead to; whether anything in it changed.
class OutsideFolder {
public:
    static constexpr const char* kBytes = "bytes that live outside the home";

    OutsideFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvora-outside-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
        std::ofstream(target(), std::ios::binary) << kBytes;
        ::chmod(target().c_str(), 0644);
    }
    ~OutsideFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    OutsideFolder(const OutsideFolder&) = delete;
    OutsideFolder& operator=(const OutsideFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path target() const { return path_ / "target"; }
    // Where a link to nothing leads: what follows it would make this file.
    std::filesystem::path nothing() const { return path_ / "nothing"; }

    // Nothing was written here: the one file, with its bytes and its mode, and nothing new.
    bool untouched() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
        std::ifstream in(target(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        struct stat status {};
        return names == std::vector<std::string>{"target"} && bytes == kBytes &&
               ::stat(target().c_str(), &status) == 0 && (status.st_mode & 0777) == 0644;
    }

    // Plants `planted` at `where` (its folder must exist); false when it cannot be made.
    bool plant(const std::filesystem::path& where, Planted planted) const {
        switch (planted) {
        case Planted::Fifo: return ::mkfifo(where.c_str(), 0600) == 0;
        case Planted::LinkToAFile: return ::symlink(target().c_str(), where.c_str()) == 0;
        case Planted::LinkToNothing: return ::symlink(nothing().c_str(), where.c_str()) == 0;
        case Planted::SecondName: return ::link(target().c_str(), where.c_str()) == 0;
        case Planted::Folder: {
            std::error_code error;
            std::filesystem::create_directories(where / "inside", error);
            return !error;
        }
        case Planted::Socket: return plantSocket(where);
        }
        return false;
    }

private:
    // A Unix socket bound at `where`, left there once closed. Bound through the folder's descriptor, since a socket's
    // address is shorter than a test home's paths may be.
    static bool plantSocket(const std::filesystem::path& where) {
        const int folder = ::open(where.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const int length = std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/%s", folder,
                                         where.filename().c_str());
        const bool bound = folder >= 0 && socket >= 0 && length > 0 &&
                           static_cast<std::size_t>(length) < sizeof address.sun_path &&
                           ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        if (socket >= 0) ::close(socket);
        if (folder >= 0) ::close(folder);
        return bound;
    }

    std::filesystem::path path_;
};

// Opens the other end of FIFOs once a generous real-time bound has passed, so that a call blocked on one returns and
// the test fails instead of hanging; hadToUnblock() tells whether it came to that. The other end stays open for a
// second bound (a call woken to read waits for a writer to go), then closes.
class FifoUnblocker {
public:
    explicit FifoUnblocker(std::vector<std::filesystem::path> fifos, std::chrono::seconds bound = std::chrono::seconds(10))
        : fifos_(std::move(fifos)), thread_([this, bound] { watch(bound); }) {}
    ~FifoUnblocker() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    FifoUnblocker(const FifoUnblocker&) = delete;
    FifoUnblocker& operator=(const FifoUnblocker&) = delete;

    bool hadToUnblock() const {
        std::lock_guard lock(mutex_);
        return unblocked_;
    }

private:
    void watch(std::chrono::seconds bound) {
        std::unique_lock lock(mutex_);
        if (changed_.wait_for(lock, bound, [this] { return done_; })) return;
        unblocked_ = true;
        std::vector<int> ends;
        for (const auto& fifo : fifos_) {
            const int end = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (end >= 0) ends.push_back(end);
        }
        changed_.wait_for(lock, bound, [this] { return done_; });
        for (const int end : ends) ::close(end);
    }

    const std::vector<std::filesystem::path> fifos_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    bool unblocked_ = false;
    std::thread thread_;
};

// The entries of `folder` whose names start with `start`.
inline std::vector<std::string> entriesStartingWith(const std::filesystem::path& folder, const std::string& start) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename();
        if (name.starts_with(start)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace testing
