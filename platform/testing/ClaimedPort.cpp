#include "platform/testing/ClaimedPort.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <utility>
#include <vector>

namespace testing {

namespace {

struct PortRange {
    int first = 0;
    int last = -1; // inclusive; empty when below first
    int size() const { return last >= first ? last - first + 1 : 0; }
};

// The ports a claim may take: from kLowest to 65535 without the kernel's ephemeral range.
std::vector<PortRange> claimablePorts() {
    int low = 32768;
    int high = 60999;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
    std::vector<PortRange> ranges;
    const PortRange below{ClaimedPort::kLowest, low - 1};
    const PortRange above{std::max(ClaimedPort::kLowest, high + 1), 65535};
    for (const PortRange& range : {below, above}) {
        if (range.size() > 0) ranges.push_back(range);
    }
    // A machine whose ephemeral range covers every port: claims still keep test programs apart.
    if (ranges.empty()) ranges.push_back({ClaimedPort::kLowest, 65535});
    return ranges;
}

// The shared folder of claims, made open to every user (sticky, like /tmp) when it does not exist yet.
bool claimFolderReady(std::string& error) {
    const char* folder = ClaimedPort::kFolder;
    if (::mkdir(folder, 0777) == 0) {
        ::chmod(folder, 01777);
    } else if (errno != EEXIST) {
        error = std::string("cannot make ") + folder + ": " + std::strerror(errno);
        return false;
    }
    struct stat status {};
    if (::lstat(folder, &status) != 0 || !S_ISDIR(status.st_mode)) {
        error = std::string(folder) + " is not a folder";
        return false;
    }
    return true;
}

// Whether a server could listen on the port now (bound as the servers bind, with address reuse).
bool listenable(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

std::string fileOf(int port) { return std::string(ClaimedPort::kFolder) + "/" + std::to_string(port); }

// Whether the open file is still the one the path names: a claim that ended removed the file it held, and the port's
// next claim locks a new one.
bool isNamedBy(int fd, const std::string& path) {
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

} // namespace

ClaimedPort::~ClaimedPort() { release(); }

ClaimedPort::ClaimedPort(ClaimedPort&& other) noexcept
    : port_(std::exchange(other.port_, 0)), lock_(std::exchange(other.lock_, -1)) {}

ClaimedPort& ClaimedPort::operator=(ClaimedPort&& other) noexcept {
    if (this != &other) {
        release();
        port_ = std::exchange(other.port_, 0);
        lock_ = std::exchange(other.lock_, -1);
    }
    return *this;
}

void ClaimedPort::release() {
    // The file goes while it is still locked; a claim that opened it meanwhile finds it gone once it gets the lock.
    if (lock_ >= 0) {
        ::unlink(fileOf(port_).c_str());
        ::close(lock_);
    }
    lock_ = -1;
    port_ = 0;
}

std::optional<ClaimedPort> ClaimedPort::claim(std::string& error) {
    const std::vector<PortRange> ranges = claimablePorts();
    std::vector<int> ports;
    for (const auto& range : ranges) {
        for (int port = range.first; port <= range.last; ++port) ports.push_back(port);
    }
    // Programs starting together begin at different places, so they seldom try the same files.
    std::random_device seed;
    const auto start = std::uniform_int_distribution<std::size_t>(0, ports.size() - 1)(seed);
    std::rotate(ports.begin(), ports.begin() + static_cast<std::ptrdiff_t>(start), ports.end());
    return claimAmong(ports, error);
}

std::optional<ClaimedPort> ClaimedPort::claimAmong(const std::vector<int>& ports, std::string& error) {
    if (!claimFolderReady(error)) return std::nullopt;
    for (const int port : ports) {
        const std::string file = fileOf(port);
        const int lock = ::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (lock < 0) continue;
        const bool ours = ::flock(lock, LOCK_EX | LOCK_NB) == 0 && isNamedBy(lock, file);
        if (ours && listenable(port)) return ClaimedPort(port, lock);
        // A port in use by something else leaves no file of ours behind, as a claim's end does not.
        if (ours) ::unlink(file.c_str());
        ::close(lock);
    }
    error = "no port left to claim in " + std::string(kFolder);
    return std::nullopt;
}

} // namespace testing
