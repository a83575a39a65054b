#include "tools/shop-server/DemoPhotoUploads.h"

#include "tools/shop-server/DemoProfile.h"

void installDemoPhotoUploads(testing::ShopServer& server, DemoProfile& profile) {
    server.on("optometry/image/upload",
              [&profile](const testing::RecordedRequest& request) { return profile.upload(request); });
}
