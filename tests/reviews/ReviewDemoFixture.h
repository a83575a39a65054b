#pragma once

// The demo shop as tools/shop-server sets it up, with its reviews, after-sales service and photo uploads.

#include <memory>

#include "tests/tools/DemoShopFixture.h"
#include "tools/shop-server/DemoAfterSales.h"
#include "tools/shop-server/DemoReviews.h"
#include "tools/shop-server/DemoPhotoUploads.h"

namespace reviewtest {

class ReviewDemoFixture : public demoshop::DemoShopFixture {
protected:
    void SetUp() override {
        DemoShopFixture::SetUp();
        installDemoPhotoUploads(*server, shop->profile());
        reviews = std::make_unique<DemoReviews>(*server, store, demoshop::kDemoFolder);
        reviews->install();
        afterSales = std::make_unique<DemoAfterSales>(*server, store, demoshop::kDemoFolder);
        afterSales->install();
    }
    void TearDown() override {
        server->stop();
        DemoShopFixture::TearDown();
    }

    std::unique_ptr<DemoReviews> reviews;
    std::unique_ptr<DemoAfterSales> afterSales;
};

} // namespace reviewtest
