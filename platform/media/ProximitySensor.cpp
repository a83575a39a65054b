/*
 * Holds the sensor's state in three flags that depend on each other: monitoring_ is true only with
 * present_, and close_ only with monitoring_.
 */
#include "platform/media/ProximitySensor.h"

#include "platform/base/NotificationCenter.h"

namespace media {

ProximitySensor& ProximitySensor::shared() {
    static ProximitySensor sensor;
    return sensor;
}

void ProximitySensor::setMonitoringEnabled(bool enabled) {
    monitoring_ = enabled && present_;
    // Forgotten without a notification, even if something was close.
    if (!monitoring_) close_ = false;
}

void ProximitySensor::setPresent(bool present) {
    present_ = present;
    // Removing the sensor goes through setMonitoringEnabled so that close_ is cleared too.
    if (!present_) setMonitoringEnabled(false);
}

void ProximitySensor::simulateProximity(bool close) {
    if (!monitoring_ || close == close_) return;
    close_ = close;
    base::NotificationCenter::defaultCenter().post(kStateDidChangeNotification, this);
}

void ProximitySensor::resetForTesting() {
    present_ = false;
    monitoring_ = false;
    close_ = false;
}

} // namespace media
