#pragma once

#include <vector>

#include "tools/image-gen/Picture.h"

namespace imagegen {

// The traffic wallet's pictures: the app's own (the signed-in mark, the wallet's and the invitation's share
// thumbnails) and the demo shop's task icons.
class RewardPictures {
public:
    static void addAppPictures(std::vector<Picture>& pictures);
    static void addDemoPictures(std::vector<Picture>& pictures);
};

} // namespace imagegen
