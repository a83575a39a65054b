/*
 * Checks the process-wide device's model name, resetting it first and last so the change does not
 * leak out.
 */
#include <gtest/gtest.h>

#include "platform/ui/Device.h"

TEST(DeviceTest, ModelIsAPhoneUntilTheDeviceIsChanged) {
    auto& device = ui::Device::current();
    device.resetForTesting();
    EXPECT_EQ(device.model(), "iPhone");
    device.setModel("iPad");
    EXPECT_EQ(ui::Device::current().model(), "iPad");
    device.resetForTesting();
    EXPECT_EQ(device.model(), "iPhone");
}
