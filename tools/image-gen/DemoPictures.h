#pragma once

#include <vector>

#include "tools/image-gen/Picture.h"

namespace imagegen {

// The demo shop's pictures (launch advertisement, banners, activity icons, tiles, products), served by the
// developer shop server. They stand for pictures downloaded from the web, so they are drawn at one pixel per point,
// opaque like photos.
class DemoPictures {
public:
    static std::vector<Picture> all();
};

} // namespace imagegen
