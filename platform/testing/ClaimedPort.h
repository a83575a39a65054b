#pragma once

#include <optional>
#include <string>
#include <vector>

namespace testing {

// A TCP port on 127.0.0.1 held for this object's whole life, so that a server can stop and start again on it while
// other programs run beside it. A claimed port lies outside the kernel's ephemeral range, which outgoing connections
// take their ports from, and is claimed across the machine with an flock'ed file named after it in one folder that
// every test program shares (kFolder, whichever checkout or build it runs from): no two claims hold the same port,
// and none is handed out while something listens on it. The claim ends when the object (or its process) does, and
// the programs it starts do not inherit it.
class ClaimedPort {
public:
    static constexpr const char* kFolder = "/tmp/kelvora-ports";
    // Claimed ports come from here up to the ephemeral range (or above it up to 65535, when this side is empty);
    // the ports below are left to the machine's own services.
    static constexpr int kLowest = 20000;

    // No port (0).
    ClaimedPort() = default;
    ~ClaimedPort();
    ClaimedPort(ClaimedPort&& other) noexcept;
    ClaimedPort& operator=(ClaimedPort&& other) noexcept;
    ClaimedPort(const ClaimedPort&) = delete;
    ClaimedPort& operator=(const ClaimedPort&) = delete;

    // A port no other claim holds and nothing listens on now; nothing, with `error` set, when none is left or the
    // folder cannot be used.
    static std::optional<ClaimedPort> claim(std::string& error);
    // The same among `ports` alone, tried in their order.
    static std::optional<ClaimedPort> claimAmong(const std::vector<int>& ports, std::string& error);

    int number() const { return port_; }
    bool claimed() const { return lock_ >= 0; }

private:
    ClaimedPort(int port, int lock) : port_(port), lock_(lock) {}
    void release();

    int port_ = 0;
    int lock_ = -1; // the open, flock'ed file of the claim
};

} // namespace testing
