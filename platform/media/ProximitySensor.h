#pragma once

namespace media {

// The phone's proximity sensor, which tells when something (an ear) covers the screen. While monitoring is on,
// each change of the state is posted as kStateDidChangeNotification on the default notification centre (sender:
// the sensor). A desktop has no sensor: monitoring cannot be switched on there and nothing is ever posted; tests
// fit one with setPresent. Main-thread use.
class ProximitySensor {
public:
    static constexpr const char* kStateDidChangeNotification = "UIDeviceProximityStateDidChangeNotification";

    static ProximitySensor& shared();

    // Switching on stays off without a sensor; switching off forgets the state.
    void setMonitoringEnabled(bool enabled);
    bool isMonitoringEnabled() const { return monitoring_; }
    // Whether something is close to the screen; false while not monitoring.
    bool proximityState() const { return close_; }

    // --- The device's side, for tests and hosts.
    void setPresent(bool present);
    bool isPresent() const { return present_; }
    // Something comes close or goes away; posted only while monitoring and only on a change.
    void simulateProximity(bool close);
    // No sensor, monitoring off.
    void resetForTesting();

private:
    ProximitySensor() = default;

    bool present_ = false;
    bool monitoring_ = false;
    bool close_ = false;
};

} // namespace media
