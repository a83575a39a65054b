#pragma once

// The demo shop as tools/shop-server sets it up, with its reviews, after-sales service and photo uploads.

#include "tests/tools/DemoShopFixture.h"

namespace reviewtest {

using ReviewDemoFixture = demoshop::DemoShopWithServicesFixture;

} // namespace reviewtest
