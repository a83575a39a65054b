#include "tools/shop-server/DemoPhotoUploads.h"

#include "tools/shop-server/DemoProfile.h"

void installDemoPhotoUploads(testing::ShopServer& /*server*/, DemoProfile& profile) {
    profile.installUploads("optometry/image/upload");
}
