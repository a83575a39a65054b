#pragma once

#include "platform/testing/ShopServer.h"

class DemoProfile;

// Review, after-sales and paper-prescription photos go up through "optometry/image/upload"; the demo keeps them like
// every other uploaded picture (DemoProfile: for the shopper whose token sent it, at an address nobody can guess) and
// serves them back, so a review shows the photos it was sent with; `server` is the one `profile` serves.
void installDemoPhotoUploads(testing::ShopServer& server, DemoProfile& profile);
